/*
 * Presents a held result set as an editable Qt table whose changes go to the server one row at a
 * time. Row numbers map to source numbers: held rows first, then rows added by posted inserts.
 * That mapping stays the identity until an insert or delete materializes it into m_rows. A held
 * row reads from m_replaced once it has been posted, otherwise from the set; the row in Edit or
 * Insert reads from m_buffer instead. Edit, Insert and SetValue post another pending row first,
 * and Post or Cancel return to Browse, which drops the edit's copies.
 */
#include "results/livemodel.h"

#include <QBrush>
#include <QLocale>

#include "common/utils.h"
#include "db/connection.h"
#include "db/cursor.h"
#include "results/setbuilder.h"

namespace {

// What a cell shows at most: a long value costs no more to paint than a word.
constexpr qsizetype kShownChars = 300;
// Binary values longer than this show as a marker: their hex text would be twice their size.
constexpr qsizetype kShownBytes = 64;

} // namespace

TLiveModel::TLiveModel(db::Connection& DB, std::unique_ptr<THeldSet> set, QList<db::ColumnInfo> columns,
                       db::EditableTable table, QObject* parent)
    : QAbstractTableModel(parent),
      m_db(DB),
      m_set(std::move(set)),
      m_columns(std::move(columns)),
      m_table(std::move(table)) {}

// For example, VarChar of size 8000 is not a large object, but size 8001, 0 or -1 is.
bool TLiveModel::IsLargeObject(int column) const {
  const db::ColumnInfo c = m_columns.value(column);
  switch (c.type) {
  case typecode::LongVarChar:
  case typecode::LongVarWChar:
  case typecode::LongVarBinary: return true;
  case typecode::VarBinary:
  case typecode::VarChar:
  case typecode::VarWChar: return c.size <= 0 || c.size > 8000; // (max), or no limit
  default: return false;
  }
}

// With 100 held rows, source 42 is held row 42 (or its replacement), and source 102 is m_added[2].
QList<db::Value> TLiveModel::SourceValues(qint32 source) const {
  // An inserted row that has not been posted has source -1 and no stored values.
  if (source < 0) return {};
  if (source >= m_set->RowCount()) return m_added[size_t(source - m_set->RowCount())];
  if (auto it = m_replaced.constFind(source); it != m_replaced.constEnd()) return *it;
  QList<db::Value> out;
  out.reserve(m_set->ColCount());
  for (int j = 0; j < m_set->ColCount(); ++j) out.append(m_set->Cell(source, j).toValue());
  return out;
}

QList<db::Value> TLiveModel::RowValues(int row) const {
  // The edited row is answered from the buffer before the range check, so an unposted insert still
  // has values.
  if (m_state != TState::Browse && row == m_editRow) return m_buffer;
  if (row < 0 || row >= rowCount()) return {};
  return SourceValues(Source(row));
}

// Done lazily, so a set that is only browsed never holds an array of a million row numbers. The
// array starts as the identity.
void TLiveModel::Materialize() {
  if (m_materialized) return;
  m_materialized = true;
  m_rows.resize(size_t(m_set->RowCount()));
  for (qint32 i = 0; i < qint32(m_rows.size()); ++i) m_rows[size_t(i)] = i;
}

void TLiveModel::SetState(TState state, int row) {
  const int old = m_editRow;
  m_state = state;
  m_editRow = state == TState::Browse ? -1 : row;
  if (state == TState::Browse) {
    // The edit's copies go with it: a large value read for the edit is not kept twice.
    m_read.clear();
    m_buffer.clear();
    m_assigned.clear();
    m_files.clear();
  }
  // The row's colour follows the state.
  for (int r : {old, m_editRow})
    if (r >= 0 && r < rowCount()) emit dataChanged(index(r, 0), index(r, columnCount() - 1));
  emit StateChanged();
}

bool TLiveModel::Edit(int row) {
  if (!Editable() || row < 0 || row >= rowCount()) return false;
  // A pending row is posted before another is edited. If Post throws, no new edit starts and the
  // old row stays in edit.
  if (m_state != TState::Browse) {
    if (row == m_editRow) return true;
    Post();
  }
  // The values as read are kept apart from the buffer, so the post can compare them with the row
  // on the server.
  m_read = RowValues(row);
  m_buffer = m_read;
  SetState(TState::Edit, row);
  return true;
}

int TLiveModel::Insert(int row, const QList<db::Value>& values) {
  if (!Editable()) return -1;
  if (m_state != TState::Browse) Post();
  // A position past the end appends: row 5 on a 3-row grid becomes 3.
  row = qBound(0, row, rowCount());
  Materialize();
  beginInsertRows({}, row, row);
  // The placeholder -1 marks a row with no source until its insert is posted.
  m_rows.insert(m_rows.begin() + row, -1);
  endInsertRows();
  m_read.clear();
  m_buffer.clear();
  m_assigned.clear();
  for (int j = 0; j < columnCount(); ++j) {
    // A column the server fills, or that cannot take the copied value, keeps its default.
    const bool take = j < values.size() && Writable(j) && !m_table.key.contains(j);
    m_buffer.append(take ? values[j] : db::Value());
    // Only a copied non-null value counts as assigned here; SetValue marks a column later, even
    // for null.
    m_assigned.append(take && !values[j].isNull());
  }
  SetState(TState::Insert, row);
  return row;
}

db::Value TLiveModel::TypedValue(int column, const QString& text) const {
  const db::ColumnInfo c = m_columns.value(column);
  // Text types take the text as typed, so an empty entry stays an empty string rather than null.
  if (IsTextType(c.type)) return db::Value::text(text);
  // For every other type, an empty entry means null.
  if (text.isEmpty()) return {};
  switch (c.type) {
  case typecode::Binary:
  case typecode::VarBinary:
  case typecode::LongVarBinary:
    // A "0x" prefix means hex; any other text is sent as its UTF-8 bytes.
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
      return db::Value::bytes(QByteArray::fromHex(text.mid(2).toLatin1()));
    return db::Value::bytes(text.toUtf8());
  case typecode::DBTime: {
    // A time shows alone, in the user's format; it is held on the calendar's first day.
    const QLocale locale;
    QString ownFormat = locale.timeFormat(QLocale::LongFormat);
    // 't' is Qt's time-zone field and cannot be parsed here; simplified() then closes the gap it
    // leaves.
    ownFormat.remove(QLatin1Char('t'));
    for (const QString& format : {ownFormat.simplified(), QStringLiteral("hh:mm:ss.zzz"), QStringLiteral("hh:mm:ss"),
                                  QStringLiteral("hh:mm")}) {
      const QTime time = locale.toTime(text.trimmed(), format);
      // 1899-12-30 is day zero of OLE dates, so the value holds only the time.
      if (time.isValid()) return db::Value::dateTime(db::toOleDate(QDate(1899, 12, 30), time));
    }
    // Text that no format parses is sent as typed, for the server to accept or refuse.
    return db::Value::text(text);
  }
  case typecode::DBTimeStamp:
  case typecode::DBDate: {
    // The grid shows dates in the user's format; the server reads its own.
    const QLocale locale;
    // The formats are tried in order, and the first that parses wins.
    for (const QString& format : {locale.dateTimeFormat(QLocale::ShortFormat), locale.dateFormat(QLocale::ShortFormat),
                                  QStringLiteral("dd.MM.yyyy hh:mm:ss"), QStringLiteral("dd.MM.yyyy")}) {
      const QDateTime dt = locale.toDateTime(text.trimmed(), format);
      if (dt.isValid()) return db::Value::dateTime(db::toOleDate(dt));
    }
    return db::Value::text(text);
  }
  default: break;
  }
  if (IsNumberType(c.type)) {
    // A decimal comma of the user's locale becomes the server's point.
    const QLocale locale;
    QString s = text.trimmed();
    // In a locale with a space as the group separator and a comma as the decimal point, "1 234,5"
    // becomes "1234.5".
    s.remove(locale.groupSeparator());
    s.replace(locale.decimalPoint(), QStringLiteral("."));
    return db::Value::text(s);
  }
  return db::Value::text(text);
}

bool TLiveModel::SetValue(int row, int column, const db::Value& value) {
  if (!Writable(column)) return false;
  // Changing a cell of another row posts the pending row first, through Edit.
  if (m_state == TState::Browse || row != m_editRow) {
    if (!Edit(row)) return false;
  }
  m_buffer[column] = value;
  // A typed value replaces any file waiting for this cell.
  m_files.remove(column);
  if (m_state == TState::Insert) m_assigned[column] = true;
  emit dataChanged(index(row, column), index(row, column));
  return true;
}

bool TLiveModel::LoadFile(int row, int column, const QString& path, qint64 size) {
  // The cell holds nothing of its own until the post: the file stands for its value.
  if (!SetValue(row, column, db::Value())) return false;
  m_files.insert(column, db::FileValue{path, size});
  return true;
}

const db::FileValue* TLiveModel::PendingFile(int row, int column) const {
  if (m_state == TState::Browse || row != m_editRow) return nullptr;
  auto it = m_files.constFind(column);
  return it == m_files.constEnd() ? nullptr : &*it;
}

db::CellRef TLiveModel::CellAt(int row, int column) const {
  if (column < 0 || column >= columnCount() || row < 0 || row >= rowCount()) return {};
  // The returned view points into the buffer or the posted copies, so it must not outlive their
  // next change.
  if (m_state != TState::Browse && row == m_editRow) return db::CellRef::of(m_buffer[column]);
  const qint32 source = Source(row);
  if (source >= m_set->RowCount()) return db::CellRef::of(m_added[size_t(source - m_set->RowCount())][column]);
  if (auto it = m_replaced.constFind(source); it != m_replaced.constEnd()) return db::CellRef::of((*it)[column]);
  return m_set->Cell(source, column);
}

void TLiveModel::Post() {
  if (m_state == TState::Browse) return;
  const int row = m_editRow;
  if (m_state == TState::Edit) {
    // If the server refuses, the call throws before any state changes, and the edit stays open.
    const QList<db::Value> posted = db::postUpdate(m_db, m_table, m_read, m_buffer, m_files);
    const qint32 source = Source(row);
    // An edited row that was itself inserted here updates its m_added slot.
    if (source >= m_set->RowCount()) m_added[size_t(source - m_set->RowCount())] = posted;
    else
      m_replaced[source] = posted;
  } else {
    const QList<db::Value> posted = db::postInsert(m_db, m_table, m_buffer, m_assigned, m_files);
    m_added.push_back(posted);
    // With 100 held rows and this as the first insert, the row's source becomes 100.
    m_rows[size_t(row)] = qint32(m_set->RowCount() + qsizetype(m_added.size()) - 1);
  }
  SetState(TState::Browse, row);
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TLiveModel::Cancel() {
  if (m_state == TState::Browse) return;
  const int row = m_editRow;
  if (m_state == TState::Insert) {
    // The state is left first so that no edit row points at a removed index; SetState repaints the
    // row while it still exists.
    SetState(TState::Browse, -1);
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    // Emitted again because the row count changed.
    emit StateChanged();
    return;
  }
  // Dropping the buffer shows the row's stored values again.
  SetState(TState::Browse, row);
}

void TLiveModel::Delete(int row) {
  if (!Editable() || row < 0 || row >= rowCount()) return;
  // An unposted insert exists only here, so nothing goes to the server.
  if (m_state == TState::Insert && row == m_editRow) return Cancel();
  // The row is matched on the server by its values as read, not by the unposted edits.
  const QList<db::Value> read = (m_state == TState::Edit && row == m_editRow) ? m_read : RowValues(row);
  // If this throws, nothing below runs, so the row and the edit stay as they were.
  db::postDelete(m_db, m_table, read);
  if (m_state != TState::Browse) SetState(TState::Browse, -1);
  Materialize();
  beginRemoveRows({}, row, row);
  m_rows.erase(m_rows.begin() + row);
  endRemoveRows();
  emit StateChanged();
}

int TLiveModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // Before materializing, the grid row count is the held row count.
  return m_materialized ? int(m_rows.size()) : int(m_set->RowCount());
}

int TLiveModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant TLiveModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int row = index.row(), column = index.column();
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  // A pending file has no value to show until it is posted.
  if (PendingFile(row, column)) return role == Qt::DisplayRole ? QStringLiteral("(BLOB)") : QString();
  const db::CellRef cell = CellAt(row, column);
  // Null and empty text both show as an empty cell.
  if (cell.kind == db::Value::Kind::Null) return QString();
  if (role == Qt::EditRole) {
    // The editor gets the whole value; a binary one is edited as hex.
    return cell.kind == db::Value::Kind::Text ? cell.text.toString() : m_text.Text(cell, m_columns.value(column).type);
  }
  // Display shows at most 300 characters; the edit role above returns the whole text.
  if (cell.kind == db::Value::Kind::Text && cell.text.size() > kShownChars)
    return cell.text.left(kShownChars).toString();
  if (cell.kind == db::Value::Kind::Bytes && cell.bytes.size() > kShownBytes) return QStringLiteral("(BLOB)");
  return m_text.Text(cell, m_columns.value(column).type);
}

QVariant TLiveModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return {};
  return m_columns.value(section).name;
}

Qt::ItemFlags TLiveModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (Writable(index.column())) f |= Qt::ItemIsEditable;
  return f;
}

bool TLiveModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid()) return false;
  const db::Value typed = TypedValue(index.column(), value.toString());
  // An editor closed without a change leaves the row as it was.
  if (typed == RowValues(index.row()).value(index.column())) return false;
  return SetValue(index.row(), index.column(), typed);
}

TLiveRows FetchLiveRows(db::Connection& DB, const QString& sql, const std::atomic<bool>& stop,
                        std::atomic<qint64>& received) {
  TLiveRows out;
  db::Cursor cursor(DB, sql);
  // Only the first result set is read and returned; other events are skipped.
  for (db::Cursor::Event e; (e = cursor.next()) != db::Cursor::Event::Done;) {
    if (e != db::Cursor::Event::ResultSet) continue;
    out.Columns = cursor.columns();
    out.Set = std::make_unique<THeldSet>();
    // The held set needs its columns before the builder appends any row.
    for (const db::ColumnInfo& c : std::as_const(out.Columns)) {
      out.Set->TypeList.append(c.type);
      out.Set->ColList.append(c.name);
    }
    // Nothing trimmed, no null made empty: the values must match the server's.
    TSetBuilder builder(*out.Set, std::vector<char>(size_t(out.Columns.size()), 0));
    try {
      if (cursor.fetchesRowsets()) {
        for (;;) {
          if (stop) break;
          db::Rowset rows = builder.Spare();
          if (!cursor.fetchRowset(rows)) break;
          // The count is raised before the push, so a watching thread sees progress per rowset.
          received += rows.rows;
          builder.Push(std::move(rows));
        }
      } else {
        while (!stop && cursor.fetch()) {
          builder.StoreRow([&](int j) { return cursor.cell(j); });
          ++received;
        }
      }
    } catch (const db::Error&) {
      // A stop also cancels the statement; the rows read until then are what was asked for.
      builder.Finish();
      // After a stop, the error from the cancelled statement is expected, and the rows read are
      // kept.
      if (!stop) throw;
    }
    builder.Finish();
    builder.RethrowFailure();
    out.Stopped = stop;
    return out;
  }
  // Reached only when the cursor ends without any result set.
  throw db::Error(QStringLiteral("Запрос не вернул набора данных."));
}
