/*
 * Shows a borderless popup of catalogue tables or procedures for name completion, and it is made
 * so it does not take the keyboard from the editor. Two table models read the first given number
 * of entries of the catalogue's lists in place, and SetRowCounts sets those numbers. Popup picks
 * which list is visible, places the window near the caret and records the calling form. The editor
 * then drives it: VTSearch selects the first prefix match, ForwardKey passes keys to the visible
 * list, and MakeChoice hides the popup and hands the selected owner and name to the calling form's
 * InsertChoice, as a double click on a row also does.
 */
#include "editor/objlistform.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include "catalogue/catalogue.h"
#include "editor/editform.h"
#include "editor/synedit.h"

namespace {

// The height of each row, returned by the delegate's sizeHint.
constexpr int kRowHeight = 20;
// Width in pixels of the owner column; the name column stretches over the rest.
constexpr int kOwnerWidth = 100;
constexpr int kGripSize = 20;
// Views and functions are drawn in their own colour; the delegate asks for it by this role.
constexpr int kSpecialRole = Qt::UserRole + 1;

// The first of the first count entries whose name begins with text, letter case ignored;
// -1 when none does. The one scan per keystroke.
template <class List>
int findPrefix(const List& list, int count, const QString& text) {
  // Clamped to the list's size, so a count above it never reads past the end, and a count of 0
  // finds nothing.
  const int n = std::min<int>(count, int(list.size()));
  for (int i = 0; i < n; ++i)
    if (list[i]->Name.startsWith(text, Qt::CaseInsensitive)) return i;
  return -1;
}

} // namespace

// Rows over the first m_count entries of a catalogue list; they are read where they lie.
template <class List>
class TObjRowsModel : public QAbstractTableModel {
public:
  // The list is held by reference and must outlive the model; there are no rows until SetCount.
  explicit TObjRowsModel(const List& list, QObject* parent) : QAbstractTableModel(parent), m_list(list) {}

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_count; }
  int columnCount(const QModelIndex& = {}) const override { return 2; }
  QVariant data(const QModelIndex& index, int role) const override {
    // Rows past the list's end give no data, which covers a count larger than the list.
    if (!index.isValid() || index.row() >= int(m_list.size())) return {};
    const auto& entry = *m_list[index.row()];
    if (role == Qt::DisplayRole) return index.column() == 0 ? entry.Name : entry.Owner;
    if (role == kSpecialRole) return IsSpecial(entry);
    return {};
  }
  void SetCount(int count) {
    // A full reset is used because the count may grow or shrink; a negative count becomes 0.
    beginResetModel();
    m_count = std::max(0, count);
    endResetModel();
  }
  const List& Entries() const { return m_list; }
  int Count() const { return m_count; }

protected:
  // Subclasses choose which entries are drawn in the special colour.
  virtual bool IsSpecial(const typename List::value_type::element_type& entry) const = 0;

private:
  const List& m_list;
  int m_count = 0;
};

class TObjListForm::TableModel : public TObjRowsModel<TTableList> {
public:
  using TObjRowsModel::TObjRowsModel;

protected:
  bool IsSpecial(const TTableInfo& entry) const override { return entry.IsView; }
};

class TObjListForm::PrcModel : public TObjRowsModel<TPrcList> {
public:
  using TObjRowsModel::TObjRowsModel;

protected:
  bool IsSpecial(const TPrcInfo& entry) const override { return entry.IsFunc; }
};

namespace {

// The lists' colours: the owner in olive, views (blue, aqua when focused) and functions
// (maroon, yellow when focused) apart from the rest; vertical grid lines.
class TObjListDelegate : public QStyledItemDelegate {
public:
  TObjListDelegate(QColor plain, QColor special, QColor specialFocused, QObject* parent)
      : QStyledItemDelegate(parent), m_plain(plain), m_special(special), m_specialFocused(specialFocused) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt(option);
    // The selected state stands for focus here: selected cells turn white except special names,
    // which take their focused colour, and the owner column is olive only when not selected.
    const bool focused = opt.state & QStyle::State_Selected;
    QColor color = focused ? QColor(Qt::white) : m_plain;
    if (index.column() == 1) {
      if (!focused) color = QColor(0x80, 0x80, 0x00);
    } else if (index.data(kSpecialRole).toBool()) {
      color = focused ? m_specialFocused : m_special;
    }
    // Text and HighlightedText are set in the active and inactive groups, so the colours hold
    // whether or not the popup is the active window.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
      opt.palette.setColor(group, QPalette::Text, color);
      opt.palette.setColor(group, QPalette::HighlightedText, color);
    }
    QStyledItemDelegate::paint(painter, opt, index);
    painter->save();
    painter->setPen(QColor(0xA4, 0xA0, 0xA0));
    // Each cell gets a line on its right edge, giving the vertical grid lines.
    painter->drawLine(opt.rect.topRight(), opt.rect.bottomRight());
    painter->restore();
  }

private:
  QColor m_plain, m_special, m_specialFocused;
};

QTreeView* makeList(QWidget* parent, const char* name, QAbstractItemModel* model, QStyledItemDelegate* delegate) {
  auto* view = new QTreeView(parent);
  view->setObjectName(QString::fromLatin1(name));
  view->setModel(model);
  view->setItemDelegate(delegate);
  // Reparented to the view so the delegate is deleted with it.
  delegate->setParent(view);
  view->setRootIsDecorated(false);
  view->setItemsExpandable(false);
  view->setUniformRowHeights(true);
  view->setAllColumnsShowFocus(true);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The list never takes focus; keys reach it only through ForwardKey, so the editor keeps the
  // caret.
  view->setFocusPolicy(Qt::NoFocus);
  view->setFrameShape(QFrame::NoFrame);
  view->header()->hide();
  view->header()->setStretchLastSection(false);
  // The name column stretches while the owner column keeps its fixed width.
  view->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  view->header()->setSectionResizeMode(1, QHeaderView::Fixed);
  view->header()->resizeSection(1, kOwnerWidth);
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(13);
  view->setFont(font);
  QPalette pal = view->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(group, QPalette::Base, Qt::white);
    pal.setColor(group, QPalette::Highlight, QColor(0x00, 0x78, 0xD7));
  }
  view->setPalette(pal);
  return view;
}

} // namespace

TObjListForm::TObjListForm(const TCatalogue& catalogue, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("ObjListForm"));
  // Together with the flags above, this keeps the popup from taking focus from the editor when it
  // is shown.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  m_tables = new TableModel(catalogue.TableList, this);
  m_procedures = new PrcModel(catalogue.PrcList, this);
  TVT = makeList(
      this, "TVT", m_tables,
      new TObjListDelegate(QColor(0x00, 0x00, 0x80), QColor(0x00, 0x00, 0xFF), QColor(0x00, 0xFF, 0xFF), this));
  PVT = makeList(this, "PVT", m_procedures,
                 new TObjListDelegate(Qt::black, QColor(0x80, 0x00, 0x00), QColor(0xFF, 0xFF, 0x00), this));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(TVT);
  layout->addWidget(PVT);
  PVT->hide();
  // Both lists' scroll bars and viewports are watched: a scroll bar showing or hiding moves the
  // grip, and a double click in a viewport makes a choice.
  for (QTreeView* view : {TVT, PVT}) {
    view->verticalScrollBar()->installEventFilter(this);
    view->viewport()->installEventFilter(this);
  }
  // The system resizes the borderless popup from this corner while it is dragged.
  auto* grip = new QSizeGrip(this);
  grip->setObjectName(QStringLiteral("lbGrip"));
  grip->setFixedSize(kGripSize, kGripSize);
  grip->setCursor(Qt::SizeFDiagCursor);
  lbGrip = grip;
  setMinimumSize(40, 22);
  resize(322, 363);
}

TObjListForm::~TObjListForm() = default;

void TObjListForm::SetRowCounts(int tables, int procedures) {
  m_tables->SetCount(tables);
  m_procedures->SetCount(procedures);
  // An empty visible list closes the popup.
  if (RowCount(ObjType) == 0) Close();
}

int TObjListForm::RowCount(int objType) const { return objType == Tables ? m_tables->Count() : m_procedures->Count(); }

QTreeView* TObjListForm::GetActiveVT() const { return ObjType == Tables ? TVT : PVT; }

void TObjListForm::Popup(TEditForm* form, int objType, const QPoint& at, int lineHeight) {
  CallingForm = form;
  ObjType = objType;
  TVT->setVisible(objType == Tables);
  PVT->setVisible(objType != Tables);
  // Kept on the screen the caret is on: moved left where it would stick out, and above the
  // caret's line where it does not fit below.
  QPoint pos = at;
  if (QScreen* screen = QApplication::screenAt(at)) {
    const QRect area = screen->availableGeometry();
    // Clamped so the right edge stays inside the area: with an area whose right is 1919, a width
    // of 322 and x at 1800, x becomes 1598.
    pos.setX(std::max(area.left(), std::min(pos.x(), area.right() + 1 - width())));
    // Borderless: the window's own rectangle is all there is of it.
    const int above = at.y() - lineHeight - height();
    // Goes above only when the window overflows below and the top still fits; with the caret at y
    // 1000, a line height of 16 and a height of 363, above is 621. Otherwise y is clamped into the
    // area.
    if (at.y() + height() > area.bottom() + 1 && above >= area.top()) pos.setY(above);
    else
      pos.setY(std::max(area.top(), std::min(pos.y(), area.bottom() + 1 - height())));
  }
  move(pos);
  show();
  raise();
  // The grip is placed after the show, once the scroll bar's visibility is settled.
  PlaceGrip();
}

void TObjListForm::VTSearch(const QString& SearchStr) {
  QTreeView* view = GetActiveVT();
  int row = -1;
  // Empty text or no match clears the selection and scrolls to the top, so MakeChoice then inserts
  // nothing; a match is selected and centred.
  if (!SearchStr.isEmpty())
    row = ObjType == Tables ? findPrefix(m_tables->Entries(), m_tables->Count(), SearchStr)
                            : findPrefix(m_procedures->Entries(), m_procedures->Count(), SearchStr);
  if (row >= 0) {
    const QModelIndex index = view->model()->index(row, 0);
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(index, QAbstractItemView::PositionAtCenter);
  } else {
    view->selectionModel()->clear();
    view->scrollToTop();
  }
}

std::optional<TObjChoice> TObjListForm::FocusedChoice() const {
  const QModelIndex index = GetActiveVT()->currentIndex();
  // Only a current index that is also selected counts, so after VTSearch's clear there is no
  // choice.
  if (!index.isValid() || !GetActiveVT()->selectionModel()->isSelected(index)) return std::nullopt;
  if (ObjType == Tables) {
    const TTableInfo& e = *m_tables->Entries()[index.row()];
    return TObjChoice{e.Owner, e.Name, true, false};
  }
  const TPrcInfo& e = *m_procedures->Entries()[index.row()];
  return TObjChoice{e.Owner, e.Name, false, e.IsFunc};
}

void TObjListForm::MakeChoice() {
  // The choice and the form are read before hiding, and InsertChoice runs only when both exist.
  const std::optional<TObjChoice> choice = FocusedChoice();
  TEditForm* form = CallingForm;
  Close();
  if (form && choice) form->InsertChoice(*choice);
}

void TObjListForm::Close() { hide(); }

void TObjListForm::ForwardKey(QKeyEvent* event) {
  QTreeView* view = GetActiveVT();
  // With no row focused the list's own keys would all start at the first row; End goes to
  // the last.
  if (!view->currentIndex().isValid()) {
    const int rows = view->model()->rowCount();
    const QModelIndex index = view->model()->index(event->key() == Qt::Key_End ? rows - 1 : 0, 0);
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(index);
    return;
  }
  // The list gets its own event with the same type, key, modifiers and text.
  QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
  QApplication::sendEvent(view, &copy);
}

void TObjListForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The popup never keeps the keyboard: where the window system activates it all the same
  // (some do on show, some on a click), the calling window gets it back.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && CallingForm) {
    CallingForm->activateWindow();
    CallingForm->SynEdit->setFocus();
  }
}

void TObjListForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceGrip();
}

void TObjListForm::PlaceGrip() {
  // The grip never covers the list's scroll bar.
  const QScrollBar* bar = GetActiveVT()->verticalScrollBar();
  // The bar's width is allowed for only while the bar is shown.
  const int barWidth = bar->isVisible() ? bar->width() : 0;
  // For a 322 by 363 window with a 17-pixel bar, the grip goes to 284, 342.
  lbGrip->move(width() - kGripSize - barWidth - 1, height() - kGripSize - 1);
  // Raised so the lists never draw over it.
  lbGrip->raise();
}

bool TObjListForm::eventFilter(QObject* watched, QEvent* event) {
  if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && qobject_cast<QScrollBar*>(watched))
    PlaceGrip();
  // A double click on a row chooses it, whatever state the view's own press handling is in.
  if (event->type() == QEvent::MouseButtonDblClick && watched == GetActiveVT()->viewport()) {
    QTreeView* view = GetActiveVT();
    const QModelIndex index = view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    if (index.isValid()) {
      view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      MakeChoice();
      // True stops the view from handling the double click itself.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
