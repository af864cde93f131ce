/*
 * Implements the tables tree and the mask line edit. TTableVT paints rows through TableVTDelegate
 * and swaps its highlight colours as it gains and loses focus. It keeps a typed-prefix search over
 * the name column and hands Space, Ctrl+C and Alt+Up/Down to the owning TTableForm's mark and copy
 * methods; every other key goes to QTreeView. TMaskEdit emits DoubleClicked after the normal
 * double-click handling, and the form answers by clearing it.
 */
#include "tables/tableview.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "tables/tableform.h"
#include "tables/tabletreemodel.h"

namespace {

// Pause after which typed text starts a new search.
constexpr int kSearchMs = 2000;
constexpr int kRowHeight = 20;

// Rows 20 pixels high between grid lines; a view's focused row is aqua while the tree has
// the keyboard focus.
class TableVTDelegate : public QStyledItemDelegate {
public:
  explicit TableVTDelegate(QTreeView* view) : QStyledItemDelegate(view), m_view(view) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt(option);
    // The delegate assumes its view's model is a TTableTreeModel.
    const auto* model = static_cast<const TTableTreeModel*>(index.model());
    const TTableInfo* entry = model->Entry(index);
    // Both colours are set, so the focused view row stays cyan whether drawn selected or not; only
    // the row is compared, so every column of it is coloured.
    if (entry && entry->IsView && m_view->hasFocus() && index.row() == m_view->currentIndex().row()) {
      opt.palette.setColor(QPalette::Text, Qt::cyan);
      opt.palette.setColor(QPalette::HighlightedText, Qt::cyan);
    } else if (entry && entry->IsView) {
      // Other view rows draw blue text when selected too; unselected, they are blue through the
      // model's ForegroundRole.
      opt.palette.setColor(QPalette::HighlightedText, Qt::blue);
    }
    QStyledItemDelegate::paint(painter, opt, index);
    // Drawn after the item, so the right and bottom lines lie on top of the highlight.
    painter->save();
    painter->setPen(QColor(0xD8, 0xD8, 0xD0));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
  }

private:
  QTreeView* m_view;
};

} // namespace

TTableVT::TTableVT(TTableForm* form, QWidget* parent) : QTreeView(parent), m_form(form) {
  setObjectName(QStringLiteral("TableVT"));
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setItemsExpandable(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAllColumnsShowFocus(true);
  setItemDelegate(new TableVTDelegate(this));
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(13);
  font.setBold(true);
  setFont(font);
  QPalette pal = palette();
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(group, QPalette::Base, QColor(0xFA, 0xFA, 0xF5));
    pal.setColor(group, QPalette::Text, QColor(0x00, 0x00, 0x80));
  }
  setPalette(pal);
  ShowFocus(false);
  // Invalid, so the first key starts a fresh search.
  m_lastKey.invalidate();
}

void TTableVT::ShowFocus(bool focused) {
  QPalette pal = palette();
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(group, QPalette::Highlight, focused ? QColor(0x00, 0x78, 0xD7) : QColor(0xA0, 0xA0, 0xA0));
    pal.setColor(group, QPalette::HighlightedText, focused ? Qt::white : Qt::black);
  }
  // Only Highlight and HighlightedText change; the Base and Text colours from the constructor
  // stay, since palette() is read first.
  setPalette(pal);
}

void TTableVT::keyboardSearch(const QString& search) {
  if (search.isEmpty() || !model()) return;
  // Typing "em" quickly searches "em"; a "d" more than 2000 ms later searches "d" alone.
  if (!m_lastKey.isValid() || m_lastKey.elapsed() > kSearchMs) m_search.clear();
  m_lastKey.start();
  m_search += search;
  for (int row = 0; row < model()->rowCount(); ++row) {
    const QModelIndex i = model()->index(row, TTableTreeModel::ColName);
    if (!i.data().toString().startsWith(m_search, Qt::CaseInsensitive)) continue;
    setCurrentIndex(i);
    scrollTo(i);
    return;
  }
}

void TTableVT::keyPressEvent(QKeyEvent* event) {
  // Keypad keys count as their main ones; any further modifier, as in Ctrl+Shift+Space, sends the
  // key on to the tree.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  bool handled = true;
  switch (event->key()) {
  case Qt::Key_Space:
    if (mods == Qt::NoModifier) m_form->SelectCurNode();
    else if (mods == Qt::ControlModifier)
      m_form->SelectNodes(true);
    else if (mods == Qt::ShiftModifier)
      m_form->SelectNodes(false);
    else
      handled = false;
    break;
  case Qt::Key_C:
    if (mods == Qt::ControlModifier) m_form->CopyKey();
    else
      handled = false;
    break;
  case Qt::Key_Up:
  case Qt::Key_Down:
    if (mods == Qt::AltModifier) m_form->FindSelectedNode(event->key() == Qt::Key_Up);
    else
      handled = false;
    break;
  default: handled = false;
  }
  if (handled) event->accept();
  else
    QTreeView::keyPressEvent(event);
}

void TTableVT::focusInEvent(QFocusEvent* event) {
  QTreeView::focusInEvent(event);
  ShowFocus(true);
  // Repaints so the new palette and the delegate's focus test take effect at once.
  viewport()->update();
}

void TTableVT::focusOutEvent(QFocusEvent* event) {
  QTreeView::focusOutEvent(event);
  ShowFocus(false);
  viewport()->update();
}

void TMaskEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  // The base handling runs first; the form's slot then empties the text.
  QLineEdit::mouseDoubleClickEvent(event);
  emit DoubleClicked();
}
