/*
 * A switcher window over the query windows. TEditListForm turns the window list from its callback
 * into one node per window, keeping each node's window by row in m_nodeForms. When the list
 * closes, it hides, empties itself and brings the selected window to the front. TEditListTree
 * draws its rows through the delegate, marks the row under the mouse, wraps Ctrl+Up and Ctrl+Down,
 * and asks to close on Enter; a click or a loss of activation also closes the list, and m_closing
 * keeps the hide inside closeEvent from closing it again. ShowPreviews makes one preview per
 * window, laid out on a grid, and HidePreviews deletes them.
 */
#include "app/editlistform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>

#include "app/previewform.h"
#include "app/windowtiling.h"
#include "editor/editform.h"

namespace {

// The width of the green border drawn by paintEvent, and the inset of the tree on every side;
// FitToNodes adds it twice to the width and the height.
constexpr int kFrame = 2;
// The tree's default node height, added to what a node's text needs.
constexpr int kNodeExtra = 18;
// The row colours: the selected row, the row under the mouse when it is not selected, and the line
// under every row.
const QColor kSelected(0xCC, 0xFF, 0xFF);
const QColor kHot(0xEF, 0xFF, 0xFF);
const QColor kGridLine(0x80, 0x00, 0x00);

// Both sizeHint and paint use this font, so a row's measured height matches the text it draws; if
// they differed, text would be cut off or rows left too tall.
QFont listFont() {
  QFont f(QStringLiteral("Courier New"));
  f.setPixelSize(13);
  f.setBold(true);
  return f;
}

// Draws each row itself and makes each row as tall as its text, which may span several lines.
class TEditListDelegate : public QStyledItemDelegate {
public:
  TEditListDelegate(TEditListTree* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QFontMetrics fm(listFont());
    // The huge rectangle with no wrap flag measures the text's own line breaks only. With three
    // lines of 15 px each, the row is 45 + 18 = 63 px high.
    const QRect text = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop,
                                       index.data(Qt::DisplayRole).toString());
    return {option.rect.width(), text.height() + kNodeExtra};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Every node is top-level, so the row number picks the node, which is compared with HotNode.
    const QTreeWidgetItem* node = m_tree->topLevelItem(index.row());
    const bool selected = option.state & QStyle::State_Selected;
    p->save();
    // Selection wins over the mouse colour, which wins over plain white.
    p->fillRect(option.rect, selected ? kSelected : node == m_tree->HotNode ? kHot : Qt::white);
    p->setPen(kGridLine);
    p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    p->setPen(Qt::black);
    p->setFont(listFont());
    // The text is inset 4 px at the sides and half of kNodeExtra (9 px) from the top; sizeHint
    // adds the whole kNodeExtra, so the other 9 px remain below the text.
    p->drawText(option.rect.adjusted(4, kNodeExtra / 2, -4, 0), Qt::AlignLeft | Qt::AlignTop,
                index.data(Qt::DisplayRole).toString());
    p->restore();
  }

private:
  TEditListTree* m_tree;
};

} // namespace

// A minimised window is restored first; raise and activateWindow then put it in front and give it
// the focus.
void ShowForm(QWidget* form) {
  if (form->isMinimized()) form->showNormal();
  form->show();
  form->raise();
  form->activateWindow();
}

TEditListTree::TEditListTree(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("EditListVT"));
  setColumnCount(1);
  setHeaderLabels({QStringLiteral("Текст")});
  header()->hide();
  // With the header hidden and no horizontal scroll bar, the one column is as wide as the tree's
  // starting width of 1000 px.
  header()->resizeSection(0, 1000);
  setRootIsDecorated(false);
  // Rows differ in height because each follows its own number of lines.
  setUniformRowHeights(false);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // Tracking delivers mouse moves with no button held, which the hot row needs.
  setMouseTracking(true);
  setItemDelegate(new TEditListDelegate(this));
}

void TEditListTree::keyPressEvent(QKeyEvent* event) {
  // The keypad flag is dropped, so the arrow keys of the number pad count like the others.
  const auto mods = event->modifiers() & ~Qt::KeypadModifier;
  const int count = topLevelItemCount();
  if (mods == Qt::ControlModifier && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) && count > 0) {
    QTreeWidgetItem* cur = currentItem();
    const bool down = event->key() == Qt::Key_Down;
    // With a selected current node, the next or previous row is taken; otherwise Down starts at
    // the first row and Up at the last. With 3 rows, Down from row 2 gives 3 and Up from row 0
    // gives -1; the next line turns these into 0 and 2.
    int row = cur && cur->isSelected() ? indexOfTopLevelItem(cur) + (down ? 1 : -1) : (down ? 0 : count - 1);
    row = (row + count) % count;
    setCurrentItem(topLevelItem(row));
    topLevelItem(row)->setSelected(true);
    return;
  }
  // Ctrl is still held while the list is open.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit CloseRequested();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void TEditListTree::SetHotNode(QTreeWidgetItem* node) {
  // An unchanged node skips the repaint, so moving within a row does not redraw the view on every
  // move.
  if (node == HotNode) return;
  HotNode = node;
  viewport()->update();
}

void TEditListTree::mouseMoveEvent(QMouseEvent* event) {
  // itemAt gives null outside the nodes, which clears the hot colour.
  SetHotNode(itemAt(event->position().toPoint()));
  QTreeWidget::mouseMoveEvent(event);
}

void TEditListTree::leaveEvent(QEvent* event) {
  SetHotNode(nullptr);
  QTreeWidget::leaveEvent(event);
}

TEditListForm::TEditListForm(std::function<QList<TEditForm*>()> Forms, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_forms(std::move(Forms)) {
  setObjectName(QStringLiteral("EditListForm"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::Base, Qt::white);
  setPalette(pal);
  EditListVT = new TEditListTree(this);
  // The tree sits inside the border: 1000 + 2 × 2 = 1004 and 100 + 4 = 104. This is the size until
  // FitToNodes sets another.
  EditListVT->setGeometry(kFrame, kFrame, 1000, 100);
  resize(1004, 104);
  // Enter closes through closeEvent, which switches to the selected window.
  connect(EditListVT, &TEditListTree::CloseRequested, this, &QWidget::close);
  // The press has selected the node by the time the click arrives; the list empties itself
  // as it closes, which waits until the view is done with the click.
  connect(EditListVT, &QTreeWidget::itemClicked, this, &QWidget::close, Qt::QueuedConnection);
}

// Previews still alive are deleted with the list.
TEditListForm::~TEditListForm() { HidePreviews(); }

void TEditListForm::ClearNodes() {
  // HotNode is cleared before clear() deletes the nodes, so no dangling pointer is left to compare
  // in paint.
  EditListVT->HotNode = nullptr;
  EditListVT->clear();
  m_nodeForms.clear();
}

bool TEditListForm::FillEditList() {
  ClearNodes();
  QWidget* active = QApplication::activeWindow();
  for (TEditForm* form : m_forms()) {
    // m_nodeForms grows in the same order as the nodes, so a row number gives its window in
    // SelectedForm.
    auto* node = new QTreeWidgetItem(EditListVT, {form->GetFormDescr()});
    m_nodeForms << form;
    if (form == active) {
      EditListVT->setCurrentItem(node);
      node->setSelected(true);
    }
  }
  // When the active window is not listed, nothing stays selected, and SelectNext then starts at
  // row 0.
  if (!EditListVT->currentItem() || !EditListVT->currentItem()->isSelected()) EditListVT->clearSelection();
  return EditListVT->topLevelItemCount() > 0;
}

void TEditListForm::FitToNodes() {
  QScreen* screen = ActiveScreen();
  int width = 1004, height = 2 * kFrame;
  // The height is both borders plus every row's hint. Three rows of 63 px give 4 + 189 = 193.
  for (int i = 0; i < EditListVT->topLevelItemCount(); ++i) height += EditListVT->sizeHintForRow(i);
  const QRect area = screen ? screen->geometry() : QRect();
  // Many windows, or a small monitor: the list keeps to the monitor and scrolls.
  if (screen) {
    width = std::min(width, area.width());
    height = std::min(height, area.height());
  }
  resize(width, height);
  EditListVT->setGeometry(kFrame, kFrame, width - 2 * kFrame, height - 2 * kFrame);
  // The list is centred on the screen's whole geometry, not on its available area.
  if (screen && CanPlaceWindows())
    move(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2);
}

void TEditListForm::SelectNext() {
  const int count = EditListVT->topLevelItemCount();
  if (count == 0) return;
  QTreeWidgetItem* cur = EditListVT->currentItem();
  // With 3 rows, a selected row 1 moves to 2 and row 2 goes back to 0; with no selected row, row 0
  // is taken.
  int row = 0;
  if (cur && cur->isSelected() && EditListVT->indexOfTopLevelItem(cur) < count - 1)
    row = EditListVT->indexOfTopLevelItem(cur) + 1;
  EditListVT->setCurrentItem(EditListVT->topLevelItem(row));
  EditListVT->topLevelItem(row)->setSelected(true);
}

TEditForm* TEditListForm::SelectedForm() const {
  QTreeWidgetItem* cur = EditListVT->currentItem();
  if (!cur || !cur->isSelected()) return nullptr;
  const int row = EditListVT->indexOfTopLevelItem(cur);
  // The QPointer gives null for a window closed since the list was filled; the range check covers
  // rows without an entry.
  return row >= 0 && row < m_nodeForms.size() ? m_nodeForms[row].data() : nullptr;
}

void TEditListForm::closeEvent(QCloseEvent* event) {
  // Hiding deactivates the list, which would close it a second time.
  if (m_closing) return;
  m_closing = true;
  QWidget::closeEvent(event);
  // The window is read before ClearNodes drops the rows it depends on, and it is shown only after
  // the list has hidden.
  TEditForm* form = SelectedForm();
  hide();
  ClearNodes();
  if (form) ShowForm(form);
  m_closing = false;
}

void TEditListForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Activating another window closes the list; during closeEvent's own hide, m_closing stops this.
  if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() && !m_closing) close();
}

void TEditListForm::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter p(this);
  p.setPen(QPen(QColor(0x00, 0x80, 0x00), kFrame));
  p.setBrush(Qt::NoBrush);
  // The rectangle is inset by half the pen width, so the whole 2 px stroke falls inside the
  // widget.
  p.drawRect(QRectF(rect()).adjusted(kFrame / 2.0, kFrame / 2.0, -kFrame / 2.0, -kFrame / 2.0));
}

void TEditListForm::ShowPreviews() {
  QList<TPreviewForm*> previews;
  for (TEditForm* form : m_forms()) {
    auto* preview = new TPreviewForm(form);
    // The click arrives inside the preview's own event handling, which must end before
    // the preview goes.
    connect(preview, &TPreviewForm::ImageClick, this, &TEditListForm::HidePreviews, Qt::QueuedConnection);
    previews << preview;
    FormList << preview;
  }
  if (previews.isEmpty()) return;
  QScreen* screen = ActiveScreen();
  if (!screen) return;
  // One rectangle per preview, in the same order as previews.
  const QList<QRect> rects =
      GridRects(int(previews.size()), screen->availableGeometry().size(), screen->virtualGeometry().topLeft(), 100);
  for (int i = 0; i < previews.size(); ++i) {
    previews[i]->resize(rects[i].size());
    if (CanPlaceWindows()) previews[i]->move(rects[i].topLeft());
    previews[i]->show();
  }
}

void TEditListForm::HidePreviews() {
  // The list is copied and emptied first, so PreviewsShown is false while the previews are
  // deleted, and a call made meanwhile finds nothing left to delete.
  const QList<QPointer<TPreviewForm>> previews = FormList;
  FormList.clear();
  for (const QPointer<TPreviewForm>& preview : previews) {
    // Previews already destroyed are skipped through their null QPointer.
    if (!preview) continue;
    // A preview with a non-zero BorderWidth brings its Tag window to the front before it is
    // deleted.
    if (preview->BorderWidth() != 0 && preview->Tag) ShowForm(preview->Tag);
    delete preview.data();
  }
}
