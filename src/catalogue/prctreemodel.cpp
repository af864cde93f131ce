/*
 * Presents the catalogue entry list as a Qt tree and paints its rows. Each top-level row is a Node
 * in m_top that points at a list entry; callee rows are Nodes owned by their parent Node, created
 * by FetchCallees. Every QModelIndex carries its Node as internal pointer, so index, parent and
 * RowOf find rows without searching. The shown top-level rows come from index vectors kept in step
 * (m_order, m_rows, m_rowOf, m_position); Reset builds them, and sort and ApplyHidden rebuild them
 * through Relayout inside layout-change signals. The delegate sets the highlighted text colour of
 * function rows and draws a vertical grid line after each cell.
 */
#include "catalogue/prctreemodel.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QPainter>
#include <QTreeView>

#include <algorithm>
#include <cmath>

#include "db/value.h"

namespace {

const QColor kFunctionText(0x80, 0x00, 0x00);
const QColor kFocusedFunctionText(0xFF, 0xFF, 0x00);
const QColor kGridLine(0xF0, 0xF0, 0xF0);

// Day numbers of 01.01.0100 and 31.12.9999: beyond them a stored date is garbage, not a
// date to show.
constexpr double kFirstDay = -657434;
// The fraction lets any time of the last day pass the upper bound test in DateText.
constexpr double kLastDay = 2958465.99999;

} // namespace

// m_list is held by reference, so the list must outlive the model unless Clear runs first; no rows
// exist until Reset.
TPrcTreeModel::TPrcTreeModel(const TPrcList& list, QObject* parent) : QAbstractItemModel(parent), m_list(list) {}

TPrcTreeModel::~TPrcTreeModel() = default;

// Rebuilds every top-level node, dropping all fetched children, and makes m_order and m_position
// the identity, so an earlier sort is lost. Hidden entries still get a node and a place in the
// order, but m_rowOf -1. Example: entries A, hidden B, C give m_rows {0,2} and m_rowOf {0,-1,1}.
void TPrcTreeModel::Reset(bool lazyChildren) {
  beginResetModel();
  m_lazy = lazyChildren;
  const size_t n = m_list.size();
  m_top.clear();
  // Clearing before resizing makes each Node a fresh default one, unfetched and childless, rather
  // than keeping old children.
  m_top.resize(n);
  m_order.resize(n);
  m_rows.clear();
  m_rows.reserve(n);
  m_rowOf.assign(n, -1);
  m_position.resize(n);
  for (size_t i = 0; i < n; ++i) {
    m_top[i].info = m_list[i].get();
    m_top[i].row = int(i);
    m_order[i] = m_position[i] = int(i);
    if (m_top[i].info->Hidden) continue;
    m_rowOf[i] = int(m_rows.size());
    m_rows.push_back(int(i));
  }
  endResetModel();
}

void TPrcTreeModel::Clear() {
  beginResetModel();
  m_top.clear();
  m_order.clear();
  m_rows.clear();
  m_rowOf.clear();
  m_position.clear();
  endResetModel();
}

void TPrcTreeModel::setFont(const QFont& font) {
  m_font = font;
  m_boldFont = font;
  m_boldFont.setBold(true);
}

// An index of another model would carry a foreign internal pointer, hence the model check.
TPrcInfo* TPrcTreeModel::Entry(const QModelIndex& index) const {
  return index.isValid() && index.model() == this ? NodeOf(index)->info : nullptr;
}

// The entry may show under several callers, so every top-level subtree is walked, down to all
// fetched nodes.
void TPrcTreeModel::PrcInfoChanged(TPrcInfo* info) {
  for (Node& node : m_top) NotifyChanged(&node, info);
}

void TPrcTreeModel::NotifyChanged(Node* node, TPrcInfo* info) {
  if (node->info == info) {
    const int row = RowOf(node);
    emit dataChanged(createIndex(row, 0, node), createIndex(row, ColumnCount - 1, node));
  }
  for (auto& child : node->children) NotifyChanged(child.get(), info);
}

QString TPrcTreeModel::DateText(double days) {
  // Zero means no date; the negated range test also turns NaN into empty text, since every
  // comparison with NaN is false.
  if (days == 0 || !(days >= kFirstDay && days <= kLastDay)) return {};
  return db::formatOleDate(days);
}

// Top-level rows go through m_rows to their node in m_top; child rows index the parent's children
// directly, so a child's row equals its Node::row.
QModelIndex TPrcTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= ColumnCount) return {};
  if (!parent.isValid()) {
    if (size_t(row) >= m_rows.size()) return {};
    return createIndex(row, column, const_cast<Node*>(&m_top[size_t(m_rows[size_t(row)])]));
  }
  const Node* p = NodeOf(parent);
  if (size_t(row) >= p->children.size()) return {};
  return createIndex(row, column, p->children[size_t(row)].get());
}

// A parent index is always in column 0; RowOf maps a top-level parent through m_rowOf.
QModelIndex TPrcTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  Node* p = NodeOf(child)->parent;
  return p ? createIndex(RowOf(p), 0, p) : QModelIndex();
}

int TPrcTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return int(m_rows.size());
  if (parent.column() != 0) return 0;
  return int(NodeOf(parent)->children.size());
}

int TPrcTreeModel::columnCount(const QModelIndex&) const { return ColumnCount; }

bool TPrcTreeModel::hasChildren(const QModelIndex& parent) const {
  if (!parent.isValid()) return !m_rows.empty();
  if (parent.column() != 0) return false;
  const Node* node = NodeOf(parent);
  // Until a row is expanded nobody knows whether the object calls anything.
  return node->fetched ? !node->children.empty() : m_lazy;
}

bool TPrcTreeModel::CalleesPending(const QModelIndex& index) const {
  return index.isValid() && index.column() == 0 && m_lazy && !NodeOf(index)->fetched;
}

bool TPrcTreeModel::FetchCallees(const QPersistentModelIndex& index) {
  if (!CalleesPending(index)) return true;
  TPrcInfo* info = NodeOf(index)->info;
  if (!info->SubPrcList && FindSubPrcs && !FindSubPrcs(info)) return false;
  // The rows may have changed while the server answered.
  if (!CalleesPending(index)) return index.isValid();
  Node* node = NodeOf(index);
  // Marked before any signal, so that hasChildren, asked again by the view, answers from the
  // children.
  node->fetched = true;
  const QModelIndex parent = index;
  const auto* callees = node->info->SubPrcList.get();
  if (!callees || callees->empty()) {
    // The row had an expand button on trust; now that it is known to have no children the
    // view must ask again, and paint the whole row anew: the button lies left of the first
    // cell, where a change of that cell alone is not repainted.
    const QModelIndex last = parent.siblingAtColumn(ColumnCount - 1);
    // With no last column the row's own index closes the range.
    emit dataChanged(parent.siblingAtColumn(0), last.isValid() ? last : parent);
    return true;
  }
  // All callees are inserted in one batch as rows 0 to n-1, each child's row being its place in
  // SubPrcList, which index() relies on.
  beginInsertRows(parent, 0, int(callees->size()) - 1);
  node->children.reserve(callees->size());
  for (size_t i = 0; i < callees->size(); ++i) {
    // A new child is unfetched, so in lazy mode it gets its own expand button.
    auto child = std::make_unique<Node>();
    child->info = (*callees)[i];
    child->parent = node;
    child->row = int(i);
    node->children.push_back(std::move(child));
  }
  endInsertRows();
  return true;
}

QVariant TPrcTreeModel::data(const QModelIndex& index, int role) const {
  const TPrcInfo* e = Entry(index);
  if (!e) return {};
  switch (role) {
  case Qt::DisplayRole:
    switch (index.column()) {
    case ColName: return e->Name;
    case ColOwner: return e->Owner;
    case ColCreated: return DateText(e->CreateDate);
    case ColModified: return DateText(e->ModifyDate);
    }
    return {};
  // Only functions get a colour; the delegate leaves rows with no valid colour alone.
  case Qt::ForegroundRole: return e->IsFunc ? QVariant(kFunctionText) : QVariant();
  case Qt::FontRole: return e->Selected ? QVariant(m_boldFont) : QVariant(m_font);
  }
  return {};
}

QVariant TPrcTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  // Views that start a sort from the header begin ascending.
  if (role == Qt::InitialSortOrderRole) return int(Qt::AscendingOrder);
  if (role != Qt::DisplayRole) return {};
  switch (section) {
  case ColName: return QStringLiteral("Name");
  case ColOwner: return QStringLiteral("Owner");
  case ColCreated: return QStringLiteral("Created");
  case ColModified: return QStringLiteral("Modified");
  }
  return {};
}

Qt::ItemFlags TPrcTreeModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// Sorts places in the list, not shown rows, so hidden entries are ordered too and appear in place
// when shown again. An unknown column leaves the identity, which restores list order.
void TPrcTreeModel::sort(int column, Qt::SortOrder order) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> sorted(m_top.size());
  for (size_t i = 0; i < sorted.size(); ++i) sorted[i] = int(i);

  auto entry = [&](int i) { return m_list[size_t(i)].get(); };
  auto sortBy = [&](auto less) {
    // Equal rows keep the list order in both directions.
    if (order == Qt::AscendingOrder) std::stable_sort(sorted.begin(), sorted.end(), less);
    else
      std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) { return less(b, a); });
  };
  if (column == ColName || column == ColOwner) {
    QCollator collator; // the user's locale
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Keys of folded texts: in the C locale a key is the text's bytes and would keep the case.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(sorted.size());
    for (int i : sorted)
      keys.push_back(collator.sortKey((column == ColName ? entry(i)->Name : entry(i)->Owner).toCaseFolded()));
    // sorted is still the identity here, so keys[i] belongs to entry i, which is what the
    // comparator's indexes expect.
    sortBy([&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
  } else if (column == ColCreated || column == ColModified) {
    // Whatever a file holds, the order must stay strict: dates that are not numbers first.
    auto day = [&](int i) {
      const double d = column == ColCreated ? entry(i)->CreateDate : entry(i)->ModifyDate;
      // NaN becomes -HUGE_VAL, so it sorts before every date and comparisons stay a strict weak
      // order.
      return std::isnan(d) ? -HUGE_VAL : d;
    };
    sortBy([&](int a, int b) { return day(a) < day(b); });
  }

  m_order = std::move(sorted);
  // m_position is the inverse of m_order: m_order {2,0,1} gives m_position {1,2,0}.
  for (size_t i = 0; i < m_order.size(); ++i) m_position[size_t(m_order[i])] = int(i);
  Relayout();
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TPrcTreeModel::ApplyHidden() {
  emit layoutAboutToBeChanged();
  Relayout();
  emit layoutChanged();
}

// Walks m_order and keeps the entries that are not Hidden, so the shown rows follow the sorted
// order.
void TPrcTreeModel::Relayout() {
  m_rows.clear();
  std::fill(m_rowOf.begin(), m_rowOf.end(), -1);
  for (int place : m_order) {
    if (m_top[size_t(place)].info->Hidden) continue;
    m_rowOf[size_t(place)] = int(m_rows.size());
    m_rows.push_back(place);
  }
  // Rows of the view that are kept (the current one, the expanded ones) follow their
  // entries; those of hidden entries, and everything below them, go.
  const QModelIndexList before = persistentIndexList();
  QModelIndexList from, to;
  // Each persistent index is traced to its top node. A child under a still-shown top row keeps its
  // index, as its row under its parent does not change; a top-level index moves to its top row's
  // new place; any index under a now hidden entry becomes invalid.
  for (const QModelIndex& old : before) {
    const Node* node = NodeOf(old);
    const Node* top = node;
    while (top->parent) top = top->parent;
    const int topRow = m_rowOf[size_t(top->row)];
    if (topRow >= 0 && node->parent) continue;
    from.append(old);
    // The same node pointer and column carry over; only the row changes.
    to.append(topRow < 0 ? QModelIndex() : createIndex(topRow, old.column(), old.internalPointer()));
  }
  changePersistentIndexList(from, to);
}

// A top-level Node::row is its place in the list, which is what m_position is indexed by.
int TPrcTreeModel::PositionOf(const QModelIndex& topLevel) const { return m_position[size_t(NodeOf(topLevel)->row)]; }

// Linear scan over every entry; the index is invalid while the entry is hidden.
QModelIndex TPrcTreeModel::TopIndexOf(const TPrcInfo* entry) const {
  for (const Node& node : m_top)
    if (node.info == entry) {
      const int row = m_rowOf[size_t(node.row)];
      return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<Node*>(&node));
    }
  return {};
}

TPrcTreeDelegate::TPrcTreeDelegate(QTreeView* view) : QStyledItemDelegate(view), m_view(view) {}

// Only rows with a foreground colour get a highlighted text colour, set in both the active and
// inactive palette groups: the focused colour while the view has the focus, the function's colour
// otherwise.
void TPrcTreeDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  const QVariant colour = index.data(Qt::ForegroundRole);
  if (!colour.isValid()) return;
  // The selected row is the focused one: yellow on blue while the tree has the focus.
  const QColor text = m_view->hasFocus() ? kFocusedFunctionText : colour.value<QColor>();
  option->palette.setColor(QPalette::Active, QPalette::HighlightedText, text);
  option->palette.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
}

void TPrcTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The line is drawn after the base painting so that the cell background does not cover it; save
  // and restore keep the pen from reaching later items.
  QStyledItemDelegate::paint(painter, option, index);
  painter->save();
  painter->setPen(kGridLine);
  painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
  painter->restore();
}
