// The catalogue panel's narrowing: the owner box, the filter and its dialog, and the name
// box's search.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <optional>

#include "catalogue/catalogue.h"
#include "catalogue/cataloguepanel.h"
#include "catalogue/filter.h"
#include "catalogue/filterform.h"
#include "catalogue/prctreemodel.h"
#include "platform/cursorguard.h"
#include "platform/ui.h"

namespace {

// The name box's keys, focus and drops: Enter goes on to the tree, leaving the box empties
// it, and only a text dragged from the query window's editor may be dropped. Keys and focus
// reach the box (its edit gets them passed on directly), drops reach its edit.
class NameBoxEvents : public QObject {
public:
  // search: the panel's search for the box's text.
  NameBoxEvents(TCataloguePanel* panel, std::function<void()> search)
      : QObject(panel), m_panel(panel), m_search(std::move(search)) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
          (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        m_panel->PrcVT->setFocus();
        return true;
      }
      return false;
    }
    case QEvent::FocusOut:
      // Opening the box's own list is no leaving. The box also loses the focus while the
      // window is being destroyed: only the box itself is touched, and only while it is one.
      if (auto* box = qobject_cast<QComboBox*>(watched))
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) box->clearEditText();
      return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (!FromEditor(drag->source()) || !drag->mimeData()->hasText()) {
        drag->ignore();
        return true;
      }
      // A copy: the text stays in the editor.
      drag->setDropAction(Qt::CopyAction);
      drag->accept();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!FromEditor(drop->source())) return true;
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      m_panel->cbPrcName->setEditText(drop->mimeData()->text());
      m_panel->cbPrcName->setFocus();
      m_search();
      return true;
    }
    default: return false;
    }
  }

private:
  bool FromEditor(QObject* source) const {
    QWidget* editor = m_panel->NameDropSource;
    auto* widget = qobject_cast<QWidget*>(source);
    return editor && widget && (widget == editor || editor->isAncestorOf(widget));
  }

  TCataloguePanel* m_panel;
  std::function<void()> m_search;
};

} // namespace

void TCataloguePanel::SetupNameBox() {
  // Bookmarks are whole names to jump to, not completions typed into the text.
  cbPrcName->setCompleter(nullptr);
  QLineEdit* edit = cbPrcName->lineEdit();
  auto* events = new NameBoxEvents(this, [this] { IncrementalSearch(); });
  cbPrcName->installEventFilter(events);
  edit->installEventFilter(events);
  edit->setAcceptDrops(true);
  connect(edit, &QLineEdit::textEdited, this, &TCataloguePanel::IncrementalSearch);
  connect(cbPrcName, &QComboBox::textActivated, this, &TCataloguePanel::IncrementalSearch);
  connect(cbOwner, &QComboBox::activated, this, &TCataloguePanel::cbOwnerChange);
}

void TCataloguePanel::ApplyFilter() {
  std::optional<platform::CursorGuard> wait(std::in_place, Qt::BusyCursor);
  const QString owner = cbOwner->currentIndex() > 0 ? cbOwner->currentText() : QString();
  TPrcInfo* const focusedBefore = FocusedPrcInfo();
  m_revealed = nullptr;
  QString error;
  // One pass over the entries, hidden ones too; the tree then shows the new set at once.
  try {
    MarkHidden(Catalogue.PrcList, Catalogue.Filter, owner);
  } catch (const TextMatcher::Error& e) {
    error = QString::fromStdString(e.what());
    // The filter goes off; the owner choice still holds.
    Catalogue.Filter.IsOn = false;
    ShowFilterButton();
    MarkHidden(Catalogue.PrcList, Catalogue.Filter, owner);
  }
  PrcModel->ApplyHidden();
  // The focus stays on a row that still shows (its row went with its entry otherwise).
  const QModelIndex focused = PrcVT->currentIndex();
  if (focused.isValid()) PrcVT->scrollTo(focused, QAbstractItemView::PositionAtCenter);
  else
    FocusFirstVisible(focusedBefore);
  ShowStatusBarInfo();
  wait.reset();
  if (!error.isEmpty()) platform::showError(this, QStringLiteral("Ошибка при наложении фильтра:"), error);
  if (isVisible()) window()->activateWindow();
}

void TCataloguePanel::FocusFirstVisible(TPrcInfo* left) {
  if (PrcModel->rowCount() > 0) {
    FocusNode(PrcModel->index(0, 0));
    PrcVT->scrollTo(PrcVT->currentIndex(), QAbstractItemView::PositionAtCenter);
    return;
  }
  // Nothing shows: nothing is focused, and the preview empties. The row that had the focus
  // went without the view saying so.
  PrcVT->selectionModel()->clear();
  if (left) emit FocusChanged(left, nullptr);
}

void TCataloguePanel::FocusEntry(TPrcInfo* entry) {
  if (entry != m_revealed) {
    const bool changed = m_revealed || entry->Hidden;
    if (m_revealed) m_revealed->Hidden = true;
    m_revealed = entry->Hidden ? entry : nullptr;
    entry->Hidden = false;
    if (changed) {
      PrcModel->ApplyHidden();
      ShowStatusBarInfo();
    }
  }
  const QModelIndex index = PrcModel->TopIndexOf(entry);
  FocusNode(index);
  PrcVT->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void TCataloguePanel::ShowFilterButton() { btnFilter->setChecked(Catalogue.Filter.IsOn); }

void TCataloguePanel::btnFilterClick() {
  ShowFilterButton();
  if (!FilterForm) {
    FilterForm = new TFilterForm(this);
    FilterForm->ResetFilter = [this] { ResetFilter(); };
  }
  TFilter& filter = Catalogue.Filter;
  FilterForm->Show(filter);
  const int result = platform::ui().exec(FilterForm);
  if (result == QDialog::Accepted) {
    FilterForm->Read(filter);
    filter.IsOn = !filter.StrInCode.isEmpty() || !filter.StrInName.isEmpty();
    ApplyFilter();
    if (filter.IsOn && !filter.StrInCode.isEmpty() && !filter.UseRegExpr) emit SearchTextChosen(filter.StrInCode);
    PrcVT->setFocus();
  } else if (result == TFilterForm::Abort) {
    // "Снять" has switched the filter off and applied that already.
    PrcVT->setFocus();
  }
  ShowFilterButton();
}

void TCataloguePanel::ResetFilter() {
  Catalogue.Filter.IsOn = false;
  ShowFilterButton();
  ApplyFilter();
}

void TCataloguePanel::MakeFilter(const QString& AStr) {
  if (AStr.isEmpty()) return;
  TFilter& filter = Catalogue.Filter;
  filter.StrInCode = AStr;
  filter.StrInName.clear();
  filter.UseRegExpr = false;
  filter.IsOn = true;
  ApplyFilter();
  emit SearchTextChosen(AStr);
  ShowFilterButton();
  PrcVT->setFocus();
}

void TCataloguePanel::cbOwnerChange() {
  ApplyFilter();
  cbPrcName->setFocus();
}

void TCataloguePanel::IncrementalSearch() {
  const QString text = cbPrcName->currentText();
  // Hidden entries count too: the one found shows, so that the focus can be seen.
  for (int i = 0; i < PrcModel->EntryCount(); ++i) {
    TPrcInfo* entry = PrcModel->EntryInOrder(i);
    if (!entry->Name.startsWith(text, Qt::CaseInsensitive)) continue;
    FocusEntry(entry);
    return;
  }
}

void TCataloguePanel::SetComboWidth(QComboBox* ACombo) {
  const QFontMetrics metrics(ACombo->font());
  int widest = 0;
  for (int i = 0; i < ACombo->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(ACombo->itemText(i)));
  if (ACombo->width() < widest + 24) ACombo->view()->setMinimumWidth(widest + 24);
}
