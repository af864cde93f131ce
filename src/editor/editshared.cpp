/*
 * Holds what the query windows share: the completion popup, the search history and one template
 * popup, created on the first Templates call with whatever owner is set by then.
 */
#include "editor/editshared.h"

#include "editor/objlistform.h"
#include "editor/templates.h"

TEditShared::~TEditShared() {
  // A popup made without an owner window is nobody else's to free.
  if (m_templates && !m_templates->parent()) delete m_templates;
}

TObjListForm* TEditShared::Completion() const { return m_completion; }

void TEditShared::SetCompletion(TObjListForm* popup) { m_completion = popup; }

void TEditShared::AddSearch(const QString& text) {
  // A repeat, in any letter case, keeps its old place and emits nothing.
  if (m_history.contains(text, Qt::CaseInsensitive)) return;
  m_history.prepend(text);
  while (m_history.size() > kHistorySize) m_history.removeLast();
  emit SearchAdded(text);
}

void TEditShared::SetTemplatesOwner(QWidget* window) { m_templatesOwner = window; }

TTemplForm* TEditShared::Templates() {
  if (!m_templates) m_templates = new TTemplForm(m_templatesOwner);
  return m_templates;
}
