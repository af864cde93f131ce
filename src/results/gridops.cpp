// What the user does with a result grid beyond looking at it: the grid's keys, its cell
// menu, sorting, the filter by value, search, row marks and copying. None of it changes a
// held value; sorting and filtering only reorder and hide the model's row numbers.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include "platform/cursorguard.h"
#include "platform/ui.h"
#include "results/resultgrid.h"
#include "results/resultpanel.h"

namespace {

// The grid switches between these two families, and the current one is read back from the font's
// family name.
const QString kSansSerif = QStringLiteral("MS Sans Serif");
const QString kMonoSpaced = QStringLiteral("Courier New");

// Only Shift, Ctrl and Alt count. Meta and the keypad flag are masked off, so Enter on the keypad
// still compares equal to no modifiers.
Qt::KeyboardModifiers Modifiers(const QInputEvent* e) {
  return e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

// The menu's short-cut column shows what follows the tab.
QString WithKey(const char* caption, const char* key) {
  return QString::fromUtf8(caption) + QLatin1Char('\t') + QString::fromUtf8(key);
}

} // namespace

// Maps the current view row to its held row through the model. With no current index, it returns
// the row a search parked behind the filter; a negative value means there is no focused row.
qsizetype TResultGrid::FocusedHeldRow() const {
  if (currentIndex().isValid()) return m_model->HeldRow(currentIndex().row());
  return m_hiddenRow;
}

// The parked column counts only while a parked row exists, so callers see -1 for both row and
// column when no cell is focused.
int TResultGrid::FocusedColumn() const {
  if (currentIndex().isValid()) return currentIndex().column();
  return m_hiddenRow >= 0 ? m_hiddenColumn : -1;
}

// Each combination must match its modifiers exactly, so Ctrl+Shift+C matches nothing and goes to
// the view. Handled keys fall through to the accept at the end, and all other keys return through
// QTableView. Any hint is freed on every key.
void TResultGrid::keyPressEvent(QKeyEvent* e) {
  m_panel->FreeHint();
  const Qt::KeyboardModifiers mods = Modifiers(e);
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
  const Qt::KeyboardModifiers none;
  const int key = e->key();
  auto is = [&](int k, Qt::KeyboardModifiers m) { return key == k && mods == m; };
  if (is(Qt::Key_C, ctrl)) VTCopyValue();
  else if (is(Qt::Key_C, ctrl | alt))
    VTCopySel();
  else if (is(Qt::Key_F, ctrl))
    VTStartSearch();
  else if (is(Qt::Key_F3, none))
    VTFindStr(false);
  else if (is(Qt::Key_F3, shift))
    VTFindStr(true);
  else if (is(Qt::Key_F4, shift))
    emit ExportRequested();
  else if (is(Qt::Key_Space, none)) {
    // Space marks or unmarks the focused row and then moves down by passing a synthetic Down key
    // to the view, so repeated presses mark consecutive rows.
    VTSelectFocusedNode();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QTableView::keyPressEvent(&down);
  } else if (is(Qt::Key_Space, ctrl))
    VTSelectAll(true);
  else if (is(Qt::Key_Space, shift))
    VTSelectAll(false);
  else if (is(Qt::Key_E, ctrl | alt)) {
    // The window's live query action takes the key first; the view must not type it.
  } else if ((is(Qt::Key_Return, none) || is(Qt::Key_Enter, none)))
    VTNodeDblClick();
  else if (is(Qt::Key_PageUp, ctrl))
    VTFocusEdgeRow(false);
  else if (is(Qt::Key_PageDown, ctrl))
    VTFocusEdgeRow(true);
  else if (key == Qt::Key_Space)
    ; // with other modifiers the view would toggle its own selection
  else
    return QTableView::keyPressEvent(e);
  e->accept();
}

void TResultGrid::VTCopyValue() {
  const qsizetype row = FocusedHeldRow();
  const int column = FocusedColumn();
  if (row < 0 || column < 0) return;
  QApplication::clipboard()->setText(m_model->ShownText(row, column));
}

// Marked rows are copied in the model's current order, and p runs over every held row, so marked
// rows the filter hides are copied too. Every cell, the last included, is followed by a semicolon,
// and each row ends with CR LF.
void TResultGrid::VTCopySel() {
  const THeldSet& set = RecList();
  QString text;
  for (qsizetype p = 0; p < set.RowCount(); ++p) {
    const qsizetype row = m_model->OrderedRow(p);
    if (!set.Selected(row)) continue;
    // The held set's column order, whatever order the header shows.
    for (int c = 0; c < set.ColCount(); ++c) {
      text += m_model->FullText(row, c);
      text += QLatin1Char(';');
    }
    text += QLatin1String("\r\n");
  }
  // When no row is marked, the clipboard keeps its previous content.
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void TResultGrid::VTSelectFocusedNode() {
  const qsizetype row = FocusedHeldRow();
  if (row < 0) return;
  RecList().SetSelected(row, !RecList().Selected(row));
  viewport()->update();
}

// Runs over the held set rather than the view, so rows the filter hides are marked or unmarked
// too.
void TResultGrid::VTSelectAll(bool on) {
  THeldSet& set = RecList();
  for (qsizetype r = 0; r < set.RowCount(); ++r) set.SetSelected(r, on);
  viewport()->update();
}

// The prompt starts from the panel's last search text. When the input yields no text, both the
// stored text and the focus stay as they are.
void TResultGrid::VTStartSearch() {
  const std::optional<QString> text =
      platform::ui().input(this, QStringLiteral("Tarvenix"), QStringLiteral("Строка для поиска"), m_panel->SearchStr);
  if (!text) return;
  m_panel->SearchStr = *text;
  VTFindStr(false);
}

// Cells are matched on their whole text ("null" for a null), in the grid's current order,
// hidden rows included; no wrap-around at either end.
void TResultGrid::VTFindStr(bool Back) {
  const QString& needle = m_panel->SearchStr;
  const THeldSet& set = RecList();
  const int columns = set.ColCount();
  const qsizetype rows = set.RowCount();
  if (needle.isEmpty() || columns == 0) return;
  const qsizetype focused = FocusedHeldRow();
  // The search resumes after the focused cell in the direction of travel. It starts from the first
  // or last position and column only when nothing is focused.
  qsizetype position = focused >= 0 ? m_model->OrderPosition(focused) : -1;
  int column = FocusedColumn();
  if (position < 0) position = Back ? rows - 1 : 0;
  if (column < 0) column = Back ? columns - 1 : 0;
  // Null cells are tested against the word null, text cells against their held text, and other
  // kinds against the model's full text. Every test is a case-insensitive substring match.
  auto matches = [&](qsizetype row, int c) {
    const db::CellRef cell = set.Cell(row, c);
    if (cell.kind == db::Value::Kind::Null) return QStringLiteral("null").contains(needle, Qt::CaseInsensitive);
    if (cell.kind == db::Value::Kind::Text) return cell.text.contains(needle, Qt::CaseInsensitive);
    return m_model->FullText(row, c).contains(needle, Qt::CaseInsensitive);
  };
  const int step = Back ? -1 : 1;
  for (qsizetype p = position; p >= 0 && p < rows; p += step) {
    const qsizetype row = m_model->OrderedRow(p);
    // Only the starting row skips past the focused column. For example, with 5 columns and the
    // focus at column 2, a forward search tests columns 3 and 4, then the next row from column 0.
    int c = p == position ? column + step : (Back ? columns - 1 : 0);
    for (; c >= 0 && c < columns; c += step) {
      if (!matches(row, c)) continue;
      // A hidden row has no view row. Its position is parked in m_hiddenRow and m_hiddenColumn,
      // which FocusedHeldRow and FocusedColumn read while no index is current.
      const qsizetype view = m_model->Hidden(row) ? -1 : m_model->ViewRow(row);
      if (view >= 0) {
        setCurrentIndex(m_model->index(int(view), c));
        scrollTo(currentIndex());
      } else {
        // The filter hides the row: the focus goes there all the same, out of sight.
        selectionModel()->clear();
        setCurrentIndex(QModelIndex());
        m_hiddenRow = row;
        m_hiddenColumn = c;
        viewport()->update();
      }
      // The status line is updated only while the grid holds the keyboard focus.
      if (hasFocus()) m_panel->VTShowStatus(this);
      return;
    }
  }
  platform::ui().message(this, QStringLiteral("Tarvenix"), QStringLiteral("Строка не найдена."),
                         QMessageBox::Information);
}

// The model filters on the focused cell's column and held row. Painting is suspended across both
// the filter and the refocus, so the view redraws once.
void TResultGrid::VTFilterByValue() {
  const qsizetype row = FocusedHeldRow();
  const int column = FocusedColumn();
  if (row < 0 || column < 0) return;
  {
    platform::CursorGuard wait;
    setUpdatesEnabled(false);
    m_model->FilterByValue(column, row);
    // A focused cell the filter hides moves to the first row that shows, so that the keys
    // never act on a value the user cannot see.
    if (!currentIndex().isValid() && m_model->rowCount() > 0) setCurrentIndex(m_model->index(0, column));
    setUpdatesEnabled(true);
    m_panel->VTShowStatus(this);
  }
  setFocus();
}

void TResultGrid::VTResetFilter() {
  {
    platform::CursorGuard wait;
    // The parked focus is copied before the model changes. Once every row shows again, it becomes
    // a real current cell at its view row, centred in sight.
    const qsizetype hidden = m_hiddenRow;
    const int hiddenColumn = m_hiddenColumn;
    m_model->ResetFilter();
    if (hidden >= 0) setCurrentIndex(m_model->index(int(m_model->ViewRow(hidden)), hiddenColumn));
    if (currentIndex().isValid()) scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
    m_panel->VTShowStatus(this);
  }
  setFocus();
}

// A click on the sorted column reverses its order; another column sorts ascending.
void TResultGrid::VTSortBy(int column) {
  // An out-of-range column is ignored. The header indicator is set only after the model has
  // sorted, so it shows the order the rows are actually in.
  if (column < 0 || column >= m_model->columnCount()) return;
  const Qt::SortOrder order = m_model->SortColumn() == column && m_model->SortOrder() == Qt::AscendingOrder
                                ? Qt::DescendingOrder
                                : Qt::AscendingOrder;
  {
    platform::CursorGuard wait;
    m_model->sort(column, order);
  }
  horizontalHeader()->setSortIndicatorShown(true);
  horizontalHeader()->setSortIndicator(column, order);
}

void TResultGrid::VTMonoSpaced() {
  QFont f = font();
  // Any family other than the sans-serif one switches back to it, so the toggle always lands on
  // one of the two.
  f.setFamily(f.family() == kSansSerif ? kMonoSpaced : kSansSerif);
  setFont(f);
}

// Ctrl+PageUp and Ctrl+PageDown jump to the first or last shown row. They keep the focused column,
// or column 0 when none is focused, and do nothing on an empty view.
void TResultGrid::VTFocusEdgeRow(bool last) {
  const int rows = m_model->rowCount();
  if (rows == 0) return;
  const int column = qMax(FocusedColumn(), 0);
  setCurrentIndex(m_model->index(last ? rows - 1 : 0, column));
  scrollTo(currentIndex());
}

// Emits the column's name, its header hint and the cell's full text for a viewer. Without a
// focused cell, nothing is emitted.
void TResultGrid::VTNodeDblClick() {
  const qsizetype row = FocusedHeldRow();
  const int column = FocusedColumn();
  if (row < 0 || column < 0) return;
  emit ViewCellRequested(RecList().ColList.value(column),
                         m_model->headerData(column, Qt::Horizontal, TResultModel::HintRole).toString(),
                         m_model->FullText(row, column));
}

void TResultGrid::mouseDoubleClickEvent(QMouseEvent* e) {
  const QModelIndex at = indexAt(e->position().toPoint());
  // Only a left double-click on a cell opens its value. Other buttons and clicks on empty space
  // keep the view's own behaviour.
  if (e->button() != Qt::LeftButton || !at.isValid()) return QTableView::mouseDoubleClickEvent(e);
  setCurrentIndex(at);
  VTNodeDblClick();
  e->accept();
}

// The menu is built once and kept. Each call refreshes only the check and enabled states from the
// current focus, font and filter. Items are found again by object name, so the names given to add
// must match the lookups below.
QMenu* TResultGrid::VTPopupMenu() {
  if (!m_popup) {
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("VTPopupMenu"));
    auto add = [&](const char* name, const QString& caption, void (TResultGrid::*slot)()) {
      QAction* a = m_popup->addAction(caption);
      a->setObjectName(QString::fromLatin1(name));
      if (slot) connect(a, &QAction::triggered, this, slot);
      return a;
    };
    add("mnVTFilter", QStringLiteral("Фильтр по значению"), &TResultGrid::VTFilterByValue);
    add("mnVTCopy", WithKey("Копировать значение", "Ctrl+C"), &TResultGrid::VTCopyValue);
    add("mnVTCopySel", WithKey("Копировать выделенное", "Ctrl+Alt+C"), &TResultGrid::VTCopySel);
    add("mnVTFind", WithKey("Найти", "Ctrl+F"), &TResultGrid::VTStartSearch);
    add("mnVTResetFilter", QStringLiteral("Снять фильтр"), &TResultGrid::VTResetFilter);
    m_popup->addSeparator();
    add("mnVTSelect", WithKey("Выделить", "Space"), &TResultGrid::VTSelectFocusedNode);
    // Select all and clear selection take an argument, so they are connected through lambdas and
    // add gets no slot.
    connect(add("mnVTSelectAll", WithKey("Выделить всё", "Ctrl+Space"), nullptr), &QAction::triggered, this,
            [this] { VTSelectAll(true); });
    connect(add("mnVTClearSelection", WithKey("Отменить выделение", "Shift+Space"), nullptr), &QAction::triggered, this,
            [this] { VTSelectAll(false); });
    m_popup->addSeparator();
    // The check mark is not driven by the toggle itself; it is set from the font family each time
    // the menu is requested.
    add("mnVTMonoSpaced", kMonoSpaced, &TResultGrid::VTMonoSpaced)->setCheckable(true);
  }
  auto item = [&](const char* name) { return m_popup->findChild<QAction*>(QString::fromLatin1(name)); };
  const bool cell = FocusedHeldRow() >= 0 && FocusedColumn() >= 0;
  item("mnVTMonoSpaced")->setChecked(font().family() != kSansSerif);
  item("mnVTCopy")->setEnabled(cell);
  item("mnVTFilter")->setEnabled(cell);
  item("mnVTResetFilter")->setEnabled(m_model->Filtered());
  return m_popup;
}

void TResultGrid::contextMenuEvent(QContextMenuEvent* e) {
  // As on a key press, any hint is freed before the menu opens at the pointer.
  m_panel->FreeHint();
  VTPopupMenu()->popup(e->globalPos());
  e->accept();
}
