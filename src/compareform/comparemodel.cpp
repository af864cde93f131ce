/*
 * Holds the compare list as a vector of indexes into the comparison's rows, so no row is copied
 * and the comparison must outlive the model's use of it. SetComparison, SetShow and SetNamePart
 * each rebuild that vector from the kind and name filters and then re-apply the last sort, all
 * inside one model reset. sort() only reorders the vector and moves the view's persistent indexes
 * to the rows' new places, so the current row and selection follow their objects. The view and
 * Text read cells through the same CellText, so a copy shows what the list shows.
 */
#include "compareform/comparemodel.h"

#include <QBrush>
#include <QCollator>
#include <QColor>

#include <algorithm>

#include "catalogue/prctreemodel.h"

TCompareModel::TCompareModel(QObject* parent) : QAbstractTableModel(parent) {}

QString TCompareModel::KindText(TChangeKind kind) {
  switch (kind) {
  case TChangeKind::Added: return QStringLiteral("Добавлен");
  case TChangeKind::Removed: return QStringLiteral("Удалён");
  case TChangeKind::Changed: return QStringLiteral("Изменён");
  }
  return {};
}

void TCompareModel::SetComparison(const TComparison* comparison) {
  m_comparison = comparison;
  Refill();
}

void TCompareModel::SetShow(Show show) {
  m_show = show;
  Refill();
}

void TCompareModel::SetNamePart(const QString& part) {
  // Trimmed, so a name box holding only blanks filters nothing.
  m_namePart = part.trimmed();
  Refill();
}

void TCompareModel::Refill() {
  beginResetModel();
  m_shown.clear();
  if (m_comparison) {
    const auto& rows = m_comparison->Rows;
    for (size_t i = 0; i < rows.size(); ++i) {
      const TCompareRow& r = rows[i];
      // A row passes when the filter is All or when its kind equals the one chosen.
      const bool kindShown = m_show == Show::All || (m_show == Show::Added && r.Kind == TChangeKind::Added) ||
                             (m_show == Show::Removed && r.Kind == TChangeKind::Removed) ||
                             (m_show == Show::Changed && r.Kind == TChangeKind::Changed);
      if (!kindShown) continue;
      // The part is looked for anywhere in the key of the row's Any() object, ignoring case; an
      // empty part keeps every row.
      if (!m_namePart.isEmpty() && !r.Any().GetKey().contains(m_namePart, Qt::CaseInsensitive)) continue;
      m_shown.push_back(int(i));
    }
  }
  Order();
  endResetModel();
}

void TCompareModel::Order() {
  // A sort column below 0 means no sort was chosen, so m_shown keeps the comparison's order as
  // Refill built it.
  if (m_sortColumn < 0 || !m_comparison) return;
  const auto& rows = m_comparison->Rows;
  // The comparison's own order (owner, name) settles ties, so equal keys keep a stable place.
  auto date = [](const TPrcInfo* e) { return e ? (e->ModifyDate != 0 ? e->ModifyDate : e->CreateDate) : -1e300; };
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  auto less = [&](int x, int y) {
    const TCompareRow& a = rows[size_t(x)];
    const TCompareRow& b = rows[size_t(y)];
    int c = 0;
    switch (m_sortColumn) {
    case ColKind: c = int(a.Kind) - int(b.Kind); break;
    case ColOwner: c = collator.compare(a.Any().Owner, b.Any().Owner); break;
    case ColName: c = collator.compare(a.Any().Name, b.Any().Name); break;
    // (x > y) - (x < y) yields -1, 0 or 1 without subtracting the doubles.
    case ColDateA: c = (date(a.Left) > date(b.Left)) - (date(a.Left) < date(b.Left)); break;
    case ColDateB: c = (date(a.Right) > date(b.Right)) - (date(a.Right) < date(b.Right)); break;
    }
    // Ties compare the indexes themselves, which is the comparison's order, and stay ascending
    // whichever direction was chosen.
    if (c == 0) return x < y;
    return m_sortOrder == Qt::AscendingOrder ? c < 0 : c > 0;
  };
  std::sort(m_shown.begin(), m_shown.end(), less);
}

void TCompareModel::sort(int column, Qt::SortOrder order) {
  // Stored even with no comparison, so the next Refill applies this sort.
  m_sortColumn = column;
  m_sortOrder = order;
  if (!m_comparison) return;
  emit layoutAboutToBeChanged();
  // For each persistent index the view keeps (current row, selection), remember which comparison
  // row it stands on before the positions change.
  const QModelIndexList before = persistentIndexList();
  std::vector<int> rowsBefore;
  for (const QModelIndex& i : before) rowsBefore.push_back(m_shown[size_t(i.row())]);
  // Column -1 clears the sort: sorting the indexes restores the comparison's own order.
  if (column < 0) std::sort(m_shown.begin(), m_shown.end());
  else
    Order();
  // Inverse map from comparison row to its new position; sorting neither adds nor drops rows, so
  // each remembered row is found. Example: m_shown {4,1,7} sorted to {1,4,7} gives positionOf[4] =
  // 1, so an index on row 0 moves to row 1.
  std::vector<int> positionOf(m_comparison->Rows.size(), -1);
  for (size_t p = 0; p < m_shown.size(); ++p) positionOf[size_t(m_shown[p])] = int(p);
  QModelIndexList after;
  for (qsizetype i = 0; i < before.size(); ++i)
    after << index(positionOf[size_t(rowsBefore[size_t(i)])], before[i].column());
  changePersistentIndexList(before, after);
  emit layoutChanged();
}

// Only shown positions are searched, so an object hidden by the filters gives -1.
int TCompareModel::Find(const QString& key) const {
  for (size_t p = 0; p < m_shown.size(); ++p) {
    const TCompareRow& r = Row(int(p));
    if ((r.Left && r.Left->GetKey() == key) || (r.Right && r.Right->GetKey() == key)) return int(p);
  }
  return -1;
}

QString TCompareModel::CellText(const TCompareRow& row, int column) const {
  switch (column) {
  case ColKind: return KindText(row.Kind);
  case ColOwner: return row.Any().Owner;
  case ColName:
    // A name whose spelling changed shows both.
    if (row.Left && row.Right && row.Left->Name != row.Right->Name)
      return row.Left->Name + QStringLiteral(" → ") + row.Right->Name;
    return row.Any().Name;
  case ColDateA:
    // Each date column shows that side's modify date, or its create date when the modify date is
    // 0, and stays empty when that side has no object.
    return row.Left ? TPrcTreeModel::DateText(row.Left->ModifyDate != 0 ? row.Left->ModifyDate : row.Left->CreateDate)
                    : QString();
  case ColDateB:
    return row.Right
             ? TPrcTreeModel::DateText(row.Right->ModifyDate != 0 ? row.Right->ModifyDate : row.Right->CreateDate)
             : QString();
  }
  return {};
}

QString TCompareModel::Text() const {
  QStringList lines;
  QStringList header;
  // The captions come from headerData, so the copied text is headed as the view is.
  for (int c = 0; c < ColumnCount; ++c) header << headerData(c, Qt::Horizontal).toString();
  lines << header.join(QLatin1Char('\t'));
  for (int p = 0; p < rowCount(); ++p) {
    QStringList cells;
    for (int c = 0; c < ColumnCount; ++c) cells << CellText(Row(p), c);
    lines << cells.join(QLatin1Char('\t'));
  }
  // Ends with a newline, so the last row is a full line too.
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

int TCompareModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_shown.size()); }

int TCompareModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TCompareModel::data(const QModelIndex& index, int role) const {
  // Rows past m_shown give nothing, so Row is never asked for a position it does not hold.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TCompareRow& row = Row(index.row());
  if (role == Qt::DisplayRole) return CellText(row, index.column());
  // Only the kind column is coloured, one colour per kind.
  if (role == Qt::ForegroundRole && index.column() == ColKind) {
    switch (row.Kind) {
    case TChangeKind::Added: return QBrush(QColor(0x00, 0x80, 0x00));
    case TChangeKind::Removed: return QBrush(QColor(0xC0, 0x00, 0x00));
    case TChangeKind::Changed: return QBrush(QColor(0x00, 0x00, 0xC0));
    }
  }
  return {};
}

QVariant TCompareModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only the horizontal header has captions.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
  case ColKind: return QStringLiteral("Изменение");
  case ColOwner: return QStringLiteral("Владелец");
  case ColName: return QStringLiteral("Имя");
  case ColDateA: return QStringLiteral("Дата в A");
  case ColDateB: return QStringLiteral("Дата в B");
  }
  return {};
}
