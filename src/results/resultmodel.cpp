/*
 * Serves the cells of a held set to the grid without copying them: display texts are formatted per
 * cell on request and cut to a fixed length. Three row vectors describe the view. m_order is every
 * held row in sort order, m_hidden is one mark per held row, and m_rows is the visible rows in
 * order. All are empty while the set shows as held. Sort, filter and reset each change them inside
 * Relayout, which emits the layout signals and moves persistent indexes, such as the view's
 * current cell, onto the same held rows.
 */
#include "results/resultmodel.h"

#include <QColor>

#include <algorithm>

#include <numeric>

#include "common/parallel.h"
#include "common/utils.h"
#include "results/gridorder.h"

namespace {

constexpr qsizetype kShownChars = 300;
// Rows the filter looks at in one go; a set of more is split over the cores.
constexpr size_t kFilterBlock = 65536;
// Appended after the first kShownChars characters, so a 500-character text shows as 306.
const QString kCut = QStringLiteral(" <...>");

} // namespace

TResultModel::TResultModel(std::unique_ptr<THeldSet> set, QStringList hints, QObject* parent)
    : QAbstractTableModel(parent), m_set(std::move(set)), m_hints(std::move(hints)) {}

QString TResultModel::ShownText(qsizetype heldRow, int column) const {
  const db::CellRef cell = m_set->Cell(heldRow, column);
  if (cell.kind == db::Value::Kind::Null) return QStringLiteral("null");
  // A long text is cut before it is copied: a 10 MB value costs no more to paint than a word.
  if (cell.kind == db::Value::Kind::Text && cell.text.size() > kShownChars)
    return cell.text.left(kShownChars).toString() + kCut;
  // Non-text values are formatted in full first and cut afterwards.
  QString text = m_text.Text(cell, Type(column));
  if (text.size() > kShownChars) text = text.left(kShownChars) + kCut;
  return text;
}

QString TResultModel::FullText(qsizetype heldRow, int column) const {
  return m_text.Text(m_set->Cell(heldRow, column), Type(column));
}

// A linear search of m_rows, so each call costs up to one pass over the visible rows.
qsizetype TResultModel::ViewRow(qsizetype heldRow) const {
  if (!m_permuted) return heldRow;
  const auto it = std::find(m_rows.begin(), m_rows.end(), qint32(heldRow));
  return it == m_rows.end() ? -1 : it - m_rows.begin();
}

qsizetype TResultModel::OrderPosition(qsizetype heldRow) const {
  if (m_order.empty()) return heldRow;
  const auto it = std::find(m_order.begin(), m_order.end(), qint32(heldRow));
  return it == m_order.end() ? -1 : it - m_order.begin();
}

void TResultModel::Relayout(const std::function<bool()>& change) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Held rows are read before change runs, since afterwards the same view rows may point at other
  // records.
  const QModelIndexList before = persistentIndexList();
  std::vector<qsizetype> held;
  held.reserve(size_t(before.size()));
  for (const QModelIndex& i : before) held.push_back(HeldRow(i.row()));
  const bool rowsMade = change();
  const qsizetype total = m_set->RowCount();
  // Permuted while either a sort order or a hidden mark exists; otherwise view rows are held rows
  // and m_rows is dropped.
  m_permuted = !m_order.empty() || !m_hidden.empty();
  if (!m_permuted) m_rows.clear();
  else if (!rowsMade) {
    m_rows.clear();
    m_rows.reserve(size_t(total));
    for (qsizetype p = 0; p < total; ++p) {
      const qint32 r = qint32(OrderedRow(p));
      if (!Hidden(r)) m_rows.push_back(r);
    }
    m_rows.shrink_to_fit();
  }
  if (!before.isEmpty()) {
    // Where each held row shows now: one pass, however many indexes there are.
    std::vector<qint32> where(size_t(total), -1);
    // A table over all held rows, filled in one pass. For example, visible held rows 7, 2 and 9
    // set where[7]=0, where[2]=1 and where[9]=2. Every other entry stays -1, so an index whose row
    // is now hidden becomes invalid.
    for (size_t v = 0; v < size_t(rowCount()); ++v) where[size_t(HeldRow(qsizetype(v)))] = qint32(v);
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i) {
      const qint32 v = where[size_t(held[size_t(i)])];
      after.append(v < 0 ? QModelIndex() : index(v, before[i].column()));
    }
    changePersistentIndexList(before, after);
  }
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TResultModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= columnCount()) return;
  // The first sort starts from the identity order; later sorts start from the current order, which
  // makes the stability span sorts on several columns. Returning false has Relayout rebuild the
  // visible rows from the new order and the hidden marks.
  Relayout([&] {
    if (m_order.empty()) {
      m_order.resize(size_t(m_set->RowCount()));
      std::iota(m_order.begin(), m_order.end(), 0);
    }
    gridorder::SortRows(*m_set, column, order == Qt::DescendingOrder, m_order);
    m_sortColumn = column;
    m_sortOrder = order;
    return false;
  });
}

void TResultModel::FilterByValue(int column, qsizetype heldRow) {
  if (column < 0 || column >= columnCount() || heldRow < 0 || heldRow >= m_set->RowCount()) return;
  const int type = Type(column);
  const db::CellRef value = m_set->Cell(heldRow, column);
  // The value's whole text, made once; a text is compared where it is held.
  const QString made = value.kind == db::Value::Kind::Text ? QString() : m_text.Text(value, type);
  const QStringView whole = value.kind == db::Value::Kind::Text ? value.text : QStringView(made);
  // A text cell is compared with the value's text as it is held. Two integers compare as numbers;
  // any other pair compares the cell's formatted text. So an integer 5 equals a text cell holding
  // "5".
  auto equal = [&](const db::CellRef& cell, const TValueText& texts) {
    using K = db::Value::Kind;
    if (value.kind == K::Null || cell.kind == K::Null) return value.kind == cell.kind;
    if (cell.kind == K::Text) return cell.text == whole;
    if (cell.kind == K::Integer && value.kind == K::Integer) return cell.integer == value.integer;
    return texts.Text(cell, type) == whole;
  };
  Relayout([&] {
    // One pass in the current order, whose rows that stay are the new visible rows. A large
    // set is split over the cores in blocks. Each thread formats with its own texts (they
    // keep caches); every row's mark belongs to one block.
    const qsizetype total = m_set->RowCount();
    const bool first = m_hidden.empty(); // nothing hidden yet: no mark to look at
    // The first filter marks every row visible; later filters skip rows already hidden, which stay
    // hidden and are not kept.
    if (first) m_hidden.assign(size_t(total), 0);
    quint8* hidden = m_hidden.data();
    // Rounds up: 150,000 rows give 3 blocks, the last holding 18,928 rows.
    const size_t blocks = size_t((total + kFilterBlock - 1) / kFilterBlock);
    std::vector<std::vector<qint32>> kept(blocks);
    // One formatter for each helper worker; worker 0 uses the model's own.
    const std::vector<TValueText> helperTexts(size_t(parallel::workerCount(size_t(total), kFilterBlock) - 1));
    parallel::forChunks(size_t(total), kFilterBlock, [&, hidden](int worker, size_t from, size_t to) {
      const TValueText& texts = worker == 0 ? m_text : helperTexts[size_t(worker - 1)];
      std::vector<qint32>& out = kept[from / kFilterBlock];
      for (size_t p = from; p < to; ++p) {
        const qsizetype r = OrderedRow(qsizetype(p));
        if (!first && hidden[r]) continue;
        const bool same = equal(m_set->Cell(r, column), texts);
        hidden[r] = !same;
        if (same) out.push_back(qint32(r));
      }
    });
    std::vector<qint32> front;
    // Blocks are joined in order, so the kept rows come out in the current sort order. Returning
    // true stops Relayout from rebuilding them.
    for (const std::vector<qint32>& k : kept) front.insert(front.end(), k.begin(), k.end());
    m_rows = std::move(front);
    return true;
  });
}

void TResultModel::ResetFilter() {
  if (m_hidden.empty()) return;
  Relayout([&] {
    // Swapping with an empty vector frees the marks' memory. Relayout then rebuilds the rows from
    // the order alone, or drops them if there is no sort.
    std::vector<quint8>().swap(m_hidden);
    return false;
  });
}

int TResultModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return int(m_permuted ? qsizetype(m_rows.size()) : m_set->RowCount());
}

int TResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_set->ColCount(); }

QVariant TResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
  case Qt::DisplayRole:
  // The editor gets the same cut text as the cell, not the full value.
  case Qt::EditRole: return VTGetText(index.row(), index.column());
  case Qt::TextAlignmentRole:
    return QVariant::fromValue(Qt::AlignVCenter |
                               (IsNumberType(m_set->TypeList.value(index.column())) ? Qt::AlignRight : Qt::AlignLeft));
  case Qt::ForegroundRole:
    // "null" shows grey, so it cannot be taken for a text.
    if (m_set->IsNull(HeldRow(index.row()), index.column())) return QColor(0xC0, 0xC0, 0xC0);
    // No colour for other cells, so the delegate picks navy or black.
    return {};
  default: return {};
  }
}

QVariant TResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= m_set->ColCount()) return {};
  switch (role) {
  case Qt::DisplayRole: return m_set->ColList.value(section);
  case HintRole: return m_hints.value(section);
  case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  case Qt::InitialSortOrderRole: return int(Qt::AscendingOrder);
  default: return {};
  }
}

Qt::ItemFlags TResultModel::flags(const QModelIndex& index) const {
  // Editable only so the in-place editor opens for selecting and copying; setData refuses every
  // change.
  return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}
