/*
 * Shows one held set as a Qt table view, painted by its own delegate and tuned once in TuneVT
 * before the model is attached. The horizontal header's viewport is watched by an event filter. A
 * mouse move there shows a type hint over a column title. A right press opens the panel's shared
 * header menu. A left drag released outside the header hands the column's name to the panel. The
 * panel holds the state the grids share: the one hint label (stHint), the header menu and the
 * status text, which the focus and current-cell handlers keep up to date.
 */
#include "results/resultgrid.h"

#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QWidgetAction>

#include <algorithm>

#include "results/columnpicker.h"
#include "results/resultpanel.h"

namespace {

const QColor kNavy(0x00, 0x00, 0x80);
const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kAqua(0x00, 0xFF, 0xFF);
const QColor kFocusedRow(0xCC, 0xFF, 0xFF);
const QColor kFocusedMarkedRow(0xC9, 0xBC, 0xFF);
const QColor kMarkedRow(0xFF, 0xDF, 0xFF);
constexpr int kTextMargin = 2;
// Upper bound, in pixels, on any width SetColumnWidths gives a column, however long its values
// are.
constexpr int kMaxColumnWidth = 400;

// Paints a cell as the grids show them: the row's mark colour, the focused cell blended in
// aqua while the grid has the focus, the text with its margin.
class TResultDelegate : public QStyledItemDelegate {
public:
  explicit TResultDelegate(TResultGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

  // Paints in three layers: the row colour, then the focused cell's half-transparent aqua over it,
  // then the elided text. A model foreground (a null's silver) beats both the black of the focused
  // cell and the navy used elsewhere.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QModelIndex current = m_grid->currentIndex();
    const bool focusedRow = current.isValid() && current.row() == index.row();
    // The mark is looked up by held row, not view row, so it stays on the same record after a sort
    // or filter moves it.
    const bool marked = m_grid->RecList().Selected(m_grid->Model()->HeldRow(index.row()));
    if (focusedRow) p->fillRect(option.rect, marked ? kFocusedMarkedRow : kFocusedRow);
    else if (marked)
      p->fillRect(option.rect, kMarkedRow);
    // Depends on hasFocus, which is why the focus handlers repaint the whole viewport.
    const bool focusedCell = index == current && m_grid->hasFocus();
    if (focusedCell) {
      QColor blend = kAqua;
      blend.setAlpha(128);
      p->fillRect(option.rect, blend);
    }
    const QVariant foreground = index.data(Qt::ForegroundRole);
    p->setPen(foreground.isValid() ? foreground.value<QColor>() : focusedCell ? QColor(Qt::black) : kNavy);
    p->setFont(option.font);
    const QRect text = option.rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
    const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    p->drawText(text, int(align) | Qt::TextSingleLine,
                option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
  }

  // The editor lets the user select and copy the shown text; what is typed there is dropped.
  void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

private:
  TResultGrid* m_grid;
};

} // namespace

// The model is parented to the grid, so it is deleted with it, and the model's unique_ptr takes
// the held set along.
TResultGrid::TResultGrid(TResultPanel* panel, std::unique_ptr<THeldSet> set, const QStringList& hints, QWidget* parent)
    : QTableView(parent), m_panel(panel), m_model(new TResultModel(std::move(set), hints, this)) {
  TuneVT();
  setModel(m_model);
}

void TResultGrid::TuneVT() {
  setItemDelegate(new TResultDelegate(this));
  QFont font(QStringLiteral("MS Sans Serif"), 8);
  font.setBold(true);
  setFont(font);
  QPalette pal = palette();
  pal.setColor(QPalette::Text, kNavy);
  pal.setColor(QPalette::Mid, kSilver); // the grid lines
  setPalette(pal);
  setStyleSheet(QStringLiteral("QTableView { gridline-color: #C0C0C0; }"));
  setShowGrid(true);
  setGridStyle(Qt::SolidLine);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  setWordWrap(false);
  setTextElideMode(Qt::ElideRight);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumSectionSize(1);
  // RowHeight reads the widget's font metrics, so this must come after setFont above to size rows
  // for the bold font.
  verticalHeader()->setDefaultSectionSize(RowHeight());

  QHeaderView* header = horizontalHeader();
  QFont headerFont(QStringLiteral("MS Sans Serif"), 8);
  header->setFont(headerFont);
  QPalette headerPal = header->palette();
  headerPal.setColor(QPalette::ButtonText, Qt::black);
  headerPal.setColor(QPalette::WindowText, Qt::black);
  header->setPalette(headerPal);
  header->setSectionsMovable(true);
  header->setSectionsClickable(true);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The header's titles are drawn on its viewport, and that is where the mouse's events
  // arrive: the header widget itself never sees them.
  header->viewport()->setMouseTracking(true);
  header->setContextMenuPolicy(Qt::PreventContextMenu);
  header->viewport()->installEventFilter(this);
  viewport()->setMouseTracking(true);
  // The sort runs first, so the recentring in VTHeaderClick sees the current cell where the sort
  // left it.
  connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
    VTSortBy(column);
    VTHeaderClick(column, Qt::LeftButton);
  });
}

// A font 13 px high gives max(18, 17) = 18; one 16 px high gives 20.
int TResultGrid::RowHeight() const { return qMax(18, fontMetrics().height() + 4); }

// Scroll bar, header, the rows and a fixed 22 px, added in 64 bits and capped at QWIDGETSIZE_MAX.
// A million rows of 18 px come to 18,000,000 and more, so the cap gives 16777215 rather than an
// overflowed int.
int TResultGrid::HeightFor(int rows) const {
  const qint64 height = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) +
                        horizontalHeader()->sizeHint().height() + qint64(rows) * RowHeight() + 22;
  return int(qMin<qint64>(height, QWIDGETSIZE_MAX));
}

// Each width is the larger of the values' estimate (characters times the advance of 'O') and the
// caption plus 32 px, capped at kMaxColumnWidth. For example, 10 characters at 9 px give 90 and a
// 40 px caption gives 72, so the width is 90. A column past the end of longest counts as 0
// characters and gets its caption's width.
void TResultGrid::SetColumnWidths(const std::vector<qsizetype>& longest) {
  const QFontMetrics headerMetrics(horizontalHeader()->font());
  const int letterO = fontMetrics().horizontalAdvance(QLatin1Char('O'));
  for (int i = 0; i < m_model->columnCount(); ++i) {
    const int caption = headerMetrics.horizontalAdvance(m_model->RecList().ColList.value(i)) + 32;
    const qsizetype chars = i < int(longest.size()) ? longest[size_t(i)] : 0;
    const qint64 values = qint64(chars) * letterO;
    setColumnWidth(i, int(qMin<qint64>(qMax<qint64>(values, caption), kMaxColumnWidth)));
  }
}

int TResultGrid::HeaderColumnAt(const QPoint& headerPos) const {
  const QHeaderView* header = horizontalHeader();
  // A point above or below the header strip matches no column even if its x lies over a section;
  // past the last section logicalIndexAt also gives -1.
  if (headerPos.y() < 0 || headerPos.y() >= header->height()) return -1;
  return header->logicalIndexAt(headerPos.x());
}

// Points are in the header viewport's coordinates, which are the header's own (it has no
// frame), so they serve the header's section look-ups directly.
bool TResultGrid::eventFilter(QObject* watched, QEvent* event) {
  QHeaderView* header = horizontalHeader();
  // While the synthetic release below is being sent, events pass straight on, so it is not taken
  // for a new drop.
  if (watched != header->viewport() || m_replaying) return QTableView::eventFilter(watched, event);
  QWidget* area = header->viewport();
  switch (event->type()) {
  case QEvent::ContextMenu:
    // The right button's press has opened the header menu already.
    return true;
  // Falls through to the base filter afterwards, so the header still sees every move.
  case QEvent::MouseMove: VTHeaderMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint()); break;
  case QEvent::MouseButtonPress: {
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() == Qt::RightButton) {
      VTHeaderMenuPopup(me->position().toPoint());
      return true;
    }
    // Only a left press arms a drag-out; any other button disarms it.
    m_pressedSection = me->button() == Qt::LeftButton ? header->logicalIndexAt(me->position().toPoint()) : -1;
    m_pressPos = me->position().toPoint();
    break;
  }
  case QEvent::MouseButtonRelease: {
    auto* me = static_cast<QMouseEvent*>(event);
    const QPoint pos = me->position().toPoint();
    // A drop counts only when the release lands outside the header viewport's own rect.
    if (me->button() == Qt::LeftButton && m_pressedSection >= 0 && !area->rect().contains(pos)) {
      VTHeaderDraggedOut(pos);
      // Let the header end its drag where it began, so the columns keep their order.
      QMouseEvent back(QEvent::MouseButtonRelease, m_pressPos, area->mapToGlobal(m_pressPos), Qt::LeftButton,
                       Qt::NoButton, me->modifiers());
      m_replaying = true;
      QApplication::sendEvent(area, &back);
      m_replaying = false;
      m_pressedSection = -1;
      // The real release is swallowed; the header has already ended its drag through the replayed
      // one.
      return true;
    }
    m_pressedSection = -1;
    break;
  }
  default: break;
  }
  return QTableView::eventFilter(watched, event);
}

// While a hint exists, a move only frees it when it belongs to another grid or column, or the
// pointer left the sections; the new hint appears on the next move. Going from column 2 to column
// 3 thus frees on one move and creates on the following one.
void TResultGrid::VTHeaderMouseMove(const QPoint& headerPos) {
  const int column = HeaderColumnAt(headerPos);
  if (m_panel->stHint) {
    if (m_panel->stHint->parent() != this || m_panel->stHint->property("column").toInt() != column || column < 0)
      m_panel->FreeHint();
    return;
  }
  if (column < 0) return;
  auto* hint = new QLabel(m_model->headerData(column, Qt::Horizontal, TResultModel::HintRole).toString(), this);
  hint->setProperty("column", column);
  // It lies over the title: the clicks, the right click and the moves on it are the title's.
  hint->setAttribute(Qt::WA_TransparentForMouseEvents);
  hint->setAutoFillBackground(true);
  QPalette pal = hint->palette();
  pal.setColor(QPalette::Window, QApplication::palette().color(QPalette::ToolTipBase));
  pal.setColor(QPalette::WindowText, Qt::black);
  hint->setPalette(pal);
  hint->setFrameShape(QFrame::Box);
  hint->adjustSize();
  // sectionViewportPosition already counts the horizontal scroll, so the label sits on the title
  // as it is shown.
  hint->move(horizontalHeader()->sectionViewportPosition(column) + 1, 1);
  hint->show();
  // The panel owns the label from here on; FreeHint deletes it.
  m_panel->stHint = hint;
}

void TResultGrid::VTHeaderClick(int column, Qt::MouseButton button) {
  setFocus();
  m_panel->VTShowStatus(this);
  if (button == Qt::LeftButton && currentIndex().isValid())
    scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
}

// Uses the section recorded at press time, not the one under the release point, and maps the point
// to global coordinates for the panel's drop target.
bool TResultGrid::VTHeaderDraggedOut(const QPoint& headerPos) {
  return m_panel->DropColumnName(m_model->RecList().ColList.value(m_pressedSection),
                                 horizontalHeader()->viewport()->mapToGlobal(headerPos));
}

void TResultGrid::focusInEvent(QFocusEvent* e) {
  QTableView::focusInEvent(e);
  // Repaints so the focused cell's aqua blend appears.
  viewport()->update();
  m_panel->VTShowStatus(this);
}

void TResultGrid::focusOutEvent(QFocusEvent* e) {
  QTableView::focusOutEvent(e);
  // Repaints so the blend disappears, then clears the status and any header hint.
  viewport()->update();
  m_panel->VTShowStatus(nullptr);
  m_panel->FreeHint();
}

void TResultGrid::mousePressEvent(QMouseEvent* e) {
  // A Ctrl+Alt left click lets the panel remove this grid; the base handler must not run on a
  // control already queued for deletion.
  if (m_panel->ControlMouseDown(this, e)) return;
  QTableView::mousePressEvent(e);
}

void TResultGrid::mouseMoveEvent(QMouseEvent* e) {
  // Moving over the cells means the pointer left the header, so its hint goes.
  m_panel->FreeHint();
  QTableView::mouseMoveEvent(e);
}

void TResultGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  // A valid current cell replaces any search position on a hidden row.
  if (current.isValid()) m_hiddenRow = m_hiddenColumn = -1;
  // The focused row has a colour of its own.
  viewport()->update();
  if (hasFocus()) m_panel->VTShowStatus(this);
}

// The window's header menu serves every grid of the window: its items are tied to the grid
// that opens it, and it remembers the point it was opened at.
void TResultGrid::VTHeaderMenuPopup(const QPoint& headerPos) {
  QMenu* menu = m_panel->VTHeaderMenu;
  m_panel->FreeHint();
  m_menuPos = headerPos;
  QAction* copy = menu->findChild<QAction*>(QStringLiteral("mnVTHeaderCopy"));
  if (!copy) {
    copy = new QAction(QStringLiteral("Копировать"), menu);
    copy->setObjectName(QStringLiteral("mnVTHeaderCopy"));
  }
  disconnect(copy, &QAction::triggered, nullptr, nullptr);
  connect(copy, &QAction::triggered, this, &TResultGrid::mnVTHeaderCopyClick);
  for (QAction* a : menu->actions()) {
    if (a == copy) continue;
    menu->removeAction(a);
    a->deleteLater();
  }
  // After the removals only the copy action can remain, so the menu is empty exactly when the
  // action was just created.
  if (menu->actions().isEmpty()) menu->addAction(copy);
  menu->setDefaultAction(copy);

  QList<TColumnPicker::Item> items;
  for (int i = 0; i < m_model->columnCount(); ++i) items.append({m_model->RecList().ColList.value(i), i});
  QCollator collator(QLocale::system());
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // The comparison ignores case and follows the system locale. The sort is stable, so captions
  // that compare equal keep their column order. Each item keeps its logical column, so a pick is
  // independent of the sorted position.
  std::stable_sort(items.begin(), items.end(),
                   [&](const auto& a, const auto& b) { return collator.compare(a.caption, b.caption) < 0; });
  auto* picker = new TColumnPicker(items);
  picker->setObjectName(QStringLiteral("VTHeaderColumns"));
  connect(picker, &TColumnPicker::Picked, this, &TResultGrid::VTHeaderMenuClick);
  auto* columns = new QWidgetAction(menu);
  columns->setDefaultWidget(picker);
  menu->addAction(columns);
  menu->popup(horizontalHeader()->viewport()->mapToGlobal(headerPos));
}

// Keeps the current row (row 0 when there is none) and moves to the picked column; an empty grid
// returns since row 0 is not below a row count of 0.
void TResultGrid::VTHeaderMenuClick(int column) {
  const int row = currentIndex().isValid() ? currentIndex().row() : 0;
  if (row >= m_model->rowCount()) return;
  setCurrentIndex(m_model->index(row, column));
  scrollTo(currentIndex());
}

void TResultGrid::mnVTHeaderCopyClick() {
  // Uses the point the menu was opened at, so the title right-clicked is copied, not the one under
  // the pointer when the item is chosen.
  const int column = horizontalHeader()->logicalIndexAt(m_menuPos.x());
  if (column >= 0) QApplication::clipboard()->setText(m_model->RecList().ColList.value(column));
}
