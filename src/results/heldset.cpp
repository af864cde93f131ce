/*
 * Stores rows as fixed-size records in blocks of 8192 rows. Variable-length values are copied into
 * an append-only arena, and each record's address goes into the cell's eight payload bytes.
 * AppendRow must come before SetLast, which fills only the newest row. Cell decodes a record back
 * into a view that points into the arena. No block is freed before the set is destroyed, so stored
 * pointers and returned views stay valid while the set lives.
 */
#include "results/heldset.h"

#include <cstring>

namespace {

// A record needing more than a quarter block (262144 bytes) gets a block of its own, and the
// current shared block keeps filling.
constexpr qsizetype kArenaBlock = 1 << 20;
// Records start at multiples of 4: a 4-byte size, then the data (UTF-16 needs 2).
constexpr qsizetype kAlign = 4;

using Kind = db::Value::Kind;

// A payload slot sits 1 + columns + 8 × column bytes into a row, so it is not aligned to eight;
// values go through memcpy rather than a typed pointer.
template <typename T>
T load(const std::byte* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
void save(std::byte* p, const T& v) {
  std::memcpy(p, &v, sizeof v);
}

} // namespace

void THeldSet::AppendRow() {
  const qsizetype columns = ColCount();
  // The first row fixes the stride: 3 columns give 1 + 3 + 24 = 28 bytes. The column count must
  // not change after that.
  if (m_rowCount == 0) m_stride = 1 + columns + 8 * columns;
  // A new block starts every 8192 rows. Its payload bytes stay uninitialised and are read only for
  // kinds that SetLast wrote.
  if (m_rowCount % kRowsPerBlock == 0)
    m_rowBlocks.push_back(std::make_unique_for_overwrite<std::byte[]>(size_t(kRowsPerBlock * m_stride)));
  ++m_rowCount;
  std::memset(RowData(m_rowCount - 1), 0, size_t(1 + columns)); // unmarked, all null
}

const std::byte* THeldSet::Store(const void* data, qsizetype bytes, quint32 header) {
  // The size is the header plus the data, rounded up to 4. A 5-character text is 10 bytes, 14 with
  // the header, so 16 are reserved.
  const qsizetype need = (qsizetype(sizeof header) + bytes + kAlign - 1) / kAlign * kAlign;
  std::byte* at;
  if (need > kArenaBlock / 4) {
    m_arena.push_back(std::make_unique_for_overwrite<std::byte[]>(size_t(need)));
    at = m_arena.back().get();
  } else {
    // Whatever is left of the current block is abandoned.
    if (need > m_arenaLeft) {
      m_arena.push_back(std::make_unique_for_overwrite<std::byte[]>(size_t(kArenaBlock)));
      m_arenaFree = m_arena.back().get();
      m_arenaLeft = kArenaBlock;
    }
    at = m_arenaFree;
    m_arenaFree += need;
    m_arenaLeft -= need;
  }
  // The header is the caller's count: characters for text, bytes for binary and GUID values.
  save(at, header);
  if (bytes) std::memcpy(at + sizeof header, data, size_t(bytes));
  return at;
}

void THeldSet::SetLast(int column, const db::CellRef& cell) {
  std::byte* row = RowData(m_rowCount - 1);
  std::byte* payload = row + 1 + ColCount() + 8 * column;
  const std::byte* stored = nullptr;
  switch (cell.kind) {
  case Kind::Null: break;
  case Kind::Integer:
  case Kind::Boolean: save(payload, cell.integer); break;
  case Kind::Real:
  case Kind::DateTime: save(payload, cell.real); break;
  case Kind::Text:
  case Kind::Decimal:
    // An empty text stores a null pointer but keeps its kind, so it reads back as empty text, not
    // as null.
    if (!cell.text.isEmpty())
      stored = Store(cell.text.data(), cell.text.size() * qsizetype(sizeof(char16_t)), quint32(cell.text.size()));
    save(payload, stored);
    break;
  case Kind::Bytes:
    if (!cell.bytes.isEmpty()) stored = Store(cell.bytes.data(), cell.bytes.size(), quint32(cell.bytes.size()));
    save(payload, stored);
    break;
  case Kind::Guid: save(payload, Store(&cell.guid, sizeof cell.guid, sizeof cell.guid)); break;
  }
  row[1 + column] = std::byte(cell.kind);
}

db::CellRef THeldSet::Cell(qsizetype row, int column) const {
  db::CellRef c;
  if (row < 0 || row >= m_rowCount || column < 0 || column >= ColCount()) return c;
  const std::byte* r = RowData(row);
  const std::byte* payload = r + 1 + ColCount() + 8 * column;
  c.kind = Kind(r[1 + column]);
  switch (c.kind) {
  case Kind::Null: break;
  case Kind::Integer:
  case Kind::Boolean: c.integer = load<qint64>(payload); break;
  case Kind::Real:
  case Kind::DateTime: c.real = load<double>(payload); break;
  case Kind::Text:
  case Kind::Decimal:
  case Kind::Bytes:
  case Kind::Guid: {
    const auto* stored = load<const std::byte*>(payload);
    if (!stored) break;
    const quint32 size = load<quint32>(stored);
    const std::byte* data = stored + sizeof size;
    if (c.kind == Kind::Bytes) c.bytes = QByteArrayView(reinterpret_cast<const char*>(data), size);
    else if (c.kind == Kind::Guid)
      c.guid = load<QUuid>(data);
    else
      c.text = QStringView(reinterpret_cast<const char16_t*>(data), size);
    break;
  }
  }
  return c;
}

bool THeldSet::Selected(qsizetype row) const { return RowData(row)[0] != std::byte(0); }

void THeldSet::SetSelected(qsizetype row, bool on) { RowData(row)[0] = std::byte(on ? 1 : 0); }
