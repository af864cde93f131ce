/*
 * Presents the catalogue's table list as a flat four-column model through three index maps.
 * m_order holds list positions in the current sort order, all entries; m_rows holds, for each
 * shown row, its place in m_order; m_rowOf maps each list position back to its row or -1.
 * BuildRows derives the last two from m_order and the entries' Hidden flags, letting m_revealed
 * through, and runs only inside Reset's model reset or Relayout's layout change. Relayout carries
 * the view's persistent indexes from entry to entry, so sorting, filtering and revealing keep the
 * focused row.
 */
#include "tables/tabletreemodel.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QColor>
#include <QLocale>

#include <algorithm>

#include "catalogue/prctreemodel.h"

TTableTreeModel::TTableTreeModel(const TTableList& list, QObject* parent) : QAbstractTableModel(parent), m_list(list) {}

void TTableTreeModel::Reset() {
  beginResetModel();
  m_order.resize(m_list.size());
  for (size_t i = 0; i < m_order.size(); ++i) {
    m_order[i] = int(i);
    // The list is held const, but the entries it points to are not: Reset writes the flags the
    // filter shares.
    m_list[i]->Hidden = false;
  }
  m_revealed = -1;
  BuildRows();
  endResetModel();
}

void TTableTreeModel::Clear() {
  beginResetModel();
  m_order.clear();
  m_rows.clear();
  m_rowOf.clear();
  m_revealed = -1;
  endResetModel();
}

void TTableTreeModel::BuildRows() {
  m_rows.clear();
  // Indexed by list position, so it is as long as m_order.
  m_rowOf.assign(m_order.size(), -1);
  for (size_t pos = 0; pos < m_order.size(); ++pos) {
    const int item = m_order[pos];
    // Order [2,0,1] with entry 0 hidden gives m_rows [0,2] and m_rowOf [-1,1,0].
    if (m_list[size_t(item)]->Hidden && item != m_revealed) continue;
    m_rowOf[size_t(item)] = int(m_rows.size());
    m_rows.push_back(int(pos));
  }
}

template <typename F>
void TTableTreeModel::Relayout(F&& change) {
  emit layoutAboutToBeChanged();
  const QModelIndexList before = persistentIndexList();
  std::vector<int> items;
  items.reserve(size_t(before.size()));
  // Read before change(), so m_rows and m_order still describe the old rows.
  for (const QModelIndex& i : before) items.push_back(m_order[size_t(m_rows[size_t(i.row())])]);
  change();
  BuildRows();
  QModelIndexList after;
  after.reserve(before.size());
  for (qsizetype k = 0; k < before.size(); ++k) {
    const int row = m_rowOf[size_t(items[size_t(k)])];
    // An entry that is now hidden loses its index, whether current or selected.
    after.append(row < 0 ? QModelIndex() : index(row, before[k].column()));
  }
  changePersistentIndexList(before, after);
  emit layoutChanged();
}

TTableInfo* TTableTreeModel::Entry(const QModelIndex& index) const {
  // Indexes of any other model, or past the last row, give null.
  if (!index.isValid() || index.model() != this || size_t(index.row()) >= m_rows.size()) return nullptr;
  return m_list[size_t(m_order[size_t(m_rows[size_t(index.row())])])].get();
}

TTableInfo* TTableTreeModel::EntryInOrder(int position) const {
  if (position < 0 || size_t(position) >= m_order.size()) return nullptr;
  return m_list[size_t(m_order[size_t(position)])].get();
}

int TTableTreeModel::PositionOf(const QModelIndex& index) const {
  if (!index.isValid() || size_t(index.row()) >= m_rows.size()) return -1;
  return m_rows[size_t(index.row())];
}

QModelIndex TTableTreeModel::IndexOfPosition(int position) const {
  if (position < 0 || size_t(position) >= m_order.size()) return {};
  const int row = m_rowOf[size_t(m_order[size_t(position)])];
  return row < 0 ? QModelIndex() : index(row, 0);
}

void TTableTreeModel::ApplyHidden() {
  // Clearing m_revealed lets a revealed entry fall back to its Hidden flag within the same
  // relayout.
  Relayout([this] { m_revealed = -1; });
}

void TTableTreeModel::Reveal(int position) {
  if (position < 0 || size_t(position) >= m_order.size()) return;
  // One entry at a time: revealing another lets the former one fall back to its flag.
  Relayout([&] { m_revealed = m_order[size_t(position)]; });
}

void TTableTreeModel::EntriesChanged() {
  // Nothing is emitted on an empty model, where index(-1, …) would be invalid.
  if (!m_rows.empty()) emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
}

int TTableTreeModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int TTableTreeModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TTableTreeModel::data(const QModelIndex& index, int role) const {
  const TTableInfo* e = Entry(index);
  if (!e) return {};
  switch (role) {
  case Qt::DisplayRole:
    switch (index.column()) {
    case ColName: return e->Name;
    case ColOwner: return e->Owner;
    case ColCreated: return TPrcTreeModel::DateText(e->CreateDate);
    case ColRows: return QLocale().toString(e->RecCount);
    }
    break;
  case Qt::TextAlignmentRole:
    if (index.column() == ColRows) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    break;
  case Qt::ForegroundRole:
    if (e->IsView) return QColor(Qt::blue);
    break;
  case Qt::BackgroundRole:
    if (e->Selected) return QColor(0xC0, 0xFC, 0x67);
    break;
  }
  return {};
}

QVariant TTableTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::TextAlignmentRole && section == ColRows)
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  static const char* const titles[] = {"Name", "Owner", "Created", "Rows"};
  return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

Qt::ItemFlags TTableTreeModel::flags(const QModelIndex& index) const {
  // ItemNeverHasChildren lets the tree skip asking rows for children.
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

void TTableTreeModel::sort(int column, Qt::SortOrder order) {
  // The entries the model shows (none once cleared, while the list may still hold them).
  std::vector<int> sorted(m_order.size());
  for (size_t i = 0; i < sorted.size(); ++i) sorted[i] = int(i);
  auto entry = [this](int i) { return m_list[size_t(i)].get(); };
  // Descending swaps the comparator's arguments instead of reversing the result, so equal keys
  // keep list order in both directions.
  auto sortBy = [&](auto less) {
    if (order == Qt::AscendingOrder) std::stable_sort(sorted.begin(), sorted.end(), less);
    else
      std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) { return less(b, a); });
  };
  switch (column) {
  case ColName:
  case ColOwner: {
    // Case-insensitive in the user's locale; one key per entry, not one per comparison.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(sorted.size());
    // sorted is still 0..n-1 here, so keys[i] belongs to list position i, as the comparator below
    // expects.
    for (int i : sorted)
      keys.push_back(collator.sortKey((column == ColName ? entry(i)->Name : entry(i)->Owner).toCaseFolded()));
    sortBy([&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    break;
  }
  case ColCreated: sortBy([&](int a, int b) { return entry(a)->CreateDate < entry(b)->CreateDate; }); break;
  case ColRows: sortBy([&](int a, int b) { return entry(a)->RecCount < entry(b)->RecCount; }); break;
  default: break;
  }
  // The rows are rebuilt and the focused entry followed inside one layout change.
  Relayout([&] { m_order = std::move(sorted); });
}
