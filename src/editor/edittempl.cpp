// The query window's template commands: the popup at the caret or the pointer, and saving
// the caret's line or the whole text as a template.

#include "editor/editform.h"
#include "editor/editshared.h"
#include "editor/synedit.h"
#include "editor/templates.h"
#include "platform/ui.h"

TTemplForm* TEditForm::TemplForm() {
  if (m_shared) return m_shared->Templates();
  if (!m_templForm) m_templForm = new TTemplForm(this);
  return m_templForm;
}

void TEditForm::ShowTemplates(const QPoint& Point) { TemplForm()->Popup(this, Point); }

void TEditForm::mnSaveTemplClick() { TemplForm()->SaveTempl(SynEdit->LineText(SynEdit->CaretLine())); }

void TEditForm::mnReloadTemplClick() { TemplForm()->LoadTemple(); }

void TEditForm::actSaveTemplExecute() {
  const QString name = platform::ui()
                           .input(this, QStringLiteral("Tarvenix"), QStringLiteral("Имя шаблона"), QString())
                           .value_or(QString());
  if (name.toLower() == QStringLiteral("template")) {
    platform::ui().message(this, QStringLiteral("Tarvenix"), QStringLiteral("Нельзя переписать template.sql."),
                           QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok);
    return;
  }
  if (name.isEmpty()) return;
  sqlfile::Format format = m_fileFormat;
  TemplForm()->SaveTempl(SynEdit->Utf8Text(), format, name);
}
