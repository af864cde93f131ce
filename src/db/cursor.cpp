#include "db/cursor.h"

#include <cstring>
#include <vector>

#include "db/cellreader.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "db/odbc.h"

namespace db {

// Marks a statement handle as busy for the length of one ODBC call, so that
// Connection::cancel() can reach it.
class StatementCall {
public:
  StatementCall(Connection& c, void* stmt) : m_c(c), m_stmt(stmt), m_start(c.beginCall(stmt)) {}
  ~StatementCall() {
    if (m_start == Connection::CallStart::Started) m_c.endCall(m_stmt);
  }
  // Why the call must not be made; nothing when it may.
  std::optional<Error> refusal() const {
    switch (m_start) {
    case Connection::CallStart::Started: return std::nullopt;
    case Connection::CallStart::Cancelled: return Error(QStringLiteral("Operation canceled"), QStringLiteral("HY008"));
    case Connection::CallStart::Closed:
      return Error(QStringLiteral("The connection is closed."), QStringLiteral("08003"));
    }
    return std::nullopt;
  }

private:
  Connection& m_c;
  void* m_stmt;
  Connection::CallStart m_start;
};

namespace {

QString describeText(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field) {
  SQLWCHAR buffer[256] = {};
  SQLSMALLINT bytes = 0;
  if (!odbc::succeeded(SQLColAttributeW(stmt, column, field, buffer, sizeof(buffer), &bytes, nullptr))) return {};
  return odbc::fromWide(buffer, odbc::wideLength(buffer, std::size(buffer)));
}

bool isNumeric(short sqlType) {
  switch (sqlType) {
  case SQL_TINYINT:
  case SQL_SMALLINT:
  case SQL_INTEGER:
  case SQL_BIGINT:
  case SQL_REAL:
  case SQL_FLOAT:
  case SQL_DOUBLE:
  case SQL_NUMERIC:
  case SQL_DECIMAL: return true;
  default: return false;
  }
}

} // namespace

Cursor::Cursor(Connection& connection, const QString& batch, int timeoutSeconds)
    : m_connection(connection),
      m_statements(connection.dialect().splitBatch(batch)),
      m_split(connection.dialect().splitsBatches()),
      m_timeoutSeconds(timeoutSeconds) {
  connection.clearCancel();
}

Cursor::~Cursor() {
  if (m_stmt) m_connection.freeStatement(m_stmt);
}

void* Cursor::statement() {
  if (!m_stmt) {
    m_stmt = m_connection.allocateStatement();
    if (m_timeoutSeconds > 0)
      SQLSetStmtAttr(m_stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(m_timeoutSeconds)), 0);
  }
  return m_stmt;
}

Cursor::Event Cursor::next() {
  for (;;) {
    if (!m_pendingMessages.isEmpty()) {
      m_message = m_pendingMessages.takeFirst();
      return Event::Message;
    }
    if (m_pendingError) {
      Error error = *m_pendingError;
      m_pendingError.reset();
      throw error;
    }
    if (m_pendingEvent) {
      Event e = *m_pendingEvent;
      m_pendingEvent.reset();
      return e;
    }
    if (m_state == State::Finished) return Event::Done;
    advance();
  }
}

void Cursor::advance() {
  m_columns.clear();
  m_cellKinds.clear();
  m_row.clear();
  m_rowBuilt = false;
  m_rowCount = -1;
  if (m_state == State::OnResultSet || m_state == State::AfterResult) {
    moreResults();
  } else if (m_nextStatement < m_statements.size()) {
    execute(m_statements[m_nextStatement++]);
  } else {
    m_state = State::Finished;
  }
}

void Cursor::execute(const QString& text) {
  SQLHSTMT stmt = statement();
  StatementCall call(m_connection, stmt);
  if (auto refused = call.refusal()) return fail(*refused);
  SQLRETURN rc;
  if (m_connection.m_utf8Statements && !odbc::isAscii(text)) {
    QByteArray utf8 = text.toUtf8();
    rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(utf8.data()), SQL_NTS);
  } else {
    rc = SQLExecDirectW(stmt, odbc::wide(text), SQL_NTS);
  }
  stepFinished(rc, "SQLExecDirect");
}

void Cursor::moreResults() {
  StatementCall call(m_connection, m_stmt);
  if (auto refused = call.refusal()) return fail(*refused);
  SQLRETURN rc = SQLMoreResults(m_stmt);
  if (rc == SQL_NO_DATA) {
    closeResults();
    m_state = State::NextStatement;
    return;
  }
  stepFinished(rc, "SQLMoreResults");
}

// After a statement ran or the driver moved on to the next result of the batch.
void Cursor::stepFinished(short rc, const char* call) {
  bool failed = !odbc::succeeded(rc) && rc != SQL_NO_DATA;
  if (rc != SQL_SUCCESS) takeDiagnostics(failed, call);
  if (failed) return;

  SQLSMALLINT columns = 0;
  odbc::check(SQLNumResultCols(m_stmt, &columns), SQL_HANDLE_STMT, m_stmt, "SQLNumResultCols");
  if (columns > 0) {
    describeColumns(columns);
    m_block = bindColumns();
    m_state = State::OnResultSet;
    m_pendingEvent = Event::ResultSet;
    return;
  }
  SQLLEN count = -1;
  if (odbc::succeeded(SQLRowCount(m_stmt, &count)) && count >= 0) {
    m_rowCount = count;
    m_pendingEvent = Event::RowCount;
  }
  m_state = State::AfterResult;
}

void Cursor::takeDiagnostics(bool failed, const char* call) {
  QList<odbc::Diagnostic> errors;
  for (const odbc::Diagnostic& d : odbc::diagnostics(SQL_HANDLE_STMT, m_stmt)) {
    if (m_dropTruncation && d.sqlState == QLatin1String("01004")) continue;
    if (d.isInfo()) addMessage(d.text);
    else
      errors.append(d);
  }
  if (!failed) {
    // Servers also report harmless states outside class 01 with a successful call (a
    // changed database context, for one); they are messages like the rest.
    for (const odbc::Diagnostic& d : std::as_const(errors)) addMessage(d.text);
    return;
  }
  if (errors.isEmpty() && !m_pendingMessages.isEmpty()) {
    // A failed call whose records all look informational: the last one is the failure.
    QString text = m_pendingMessages.takeLast();
    errors.append({QString(), 0, text});
  }
  fail(odbc::makeError(errors, call));
}

// Errors after which nothing more can come from the statement: the connection is gone
// (class 08), the driver has no results left (HY010, 24000), or it was cancelled.
static bool endsTheBatch(const Error& e) {
  const QString state = e.sqlState();
  return e.isCancelled() || state.startsWith(QLatin1String("08")) || state == QLatin1String("HY010") ||
         state == QLatin1String("24000");
}

void Cursor::addMessage(const QString& text) { m_pendingMessages.append(m_connection.dialect().splitMessages(text)); }

void Cursor::fail(const Error& error) {
  m_pendingError = error;
  // A script cut into statements stops at its first error, as it would stop in a
  // transaction. A batch the server runs as a whole goes on: the server decides what still
  // runs after an error.
  if (m_split || endsTheBatch(error) || m_connection.m_cancelRequested) {
    closeResults();
    m_state = State::Finished;
  } else {
    m_state = State::AfterResult;
  }
}

void Cursor::closeResults() {
  if (m_stmt) SQLFreeStmt(m_stmt, SQL_CLOSE);
}

void Cursor::describeColumns(short count) {
  m_columns.reserve(count);
  m_cellKinds.reserve(count);
  std::vector<SQLWCHAR> name(256);
  for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(count); ++i) {
    SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
    SQLULEN size = 0;
    auto describe = [&] {
      return SQLDescribeColW(m_stmt, i, name.data(), SQLSMALLINT(name.size()), &nameLength, &sqlType, &size, &digits,
                             &nullable);
    };
    odbc::check(describe(), SQL_HANDLE_STMT, m_stmt, "SQLDescribeCol");
    if (nameLength >= SQLSMALLINT(name.size())) {
      name.resize(size_t(nameLength) + 1);
      odbc::check(describe(), SQL_HANDLE_STMT, m_stmt, "SQLDescribeCol");
    }
    ColumnInfo c;
    c.name = odbc::fromWide(name.data(), odbc::wideLength(name.data(), qsizetype(name.size())));
    c.sqlType = sqlType;
    c.typeName = describeText(m_stmt, i, SQL_DESC_TYPE_NAME);
    TypeMapping mapping = mapSqlType(sqlType, c.typeName);
    c.type = mapping.code;
    c.size = qint64(size);
    c.precision = isNumeric(sqlType) ? int(size) : 0;
    c.scale = digits;
    c.nullable = nullable != SQL_NO_NULLS;
    m_columns.append(c);
    m_cellKinds.append(mapping.cell);
  }
}

bool Cursor::fetch() {
  if (m_state != State::OnResultSet) return false;
  if (m_block) return fetchBlock();
  StatementCall call(m_connection, m_stmt);
  if (auto refused = call.refusal()) {
    fail(*refused);
  } else {
    SQLRETURN rc = SQLFetch(m_stmt);
    if (rc != SQL_SUCCESS) takeDiagnostics(!odbc::succeeded(rc) && rc != SQL_NO_DATA, "SQLFetch");
    if (rc == SQL_NO_DATA) {
      m_state = State::AfterResult;
      return false;
    }
  }
  if (m_pendingError) {
    if (!m_pendingMessages.isEmpty()) return false;
    Error error = *m_pendingError;
    m_pendingError.reset();
    throw error;
  }
  // The last row's values go before the new ones are read: a long text then takes the block
  // its predecessor had, instead of new memory each row.
  m_row.clear();
  m_row.resize(m_columns.size());
  for (qsizetype i = 0; i < m_columns.size(); ++i) m_row[i] = readCell(m_stmt, SQLUSMALLINT(i + 1), m_cellKinds[i]);
  m_rowBuilt = true;
  return true;
}

const QList<Value>& Cursor::row() const {
  if (!m_rowBuilt) {
    m_row.resize(m_columns.size());
    for (qsizetype i = 0; i < m_columns.size(); ++i) m_row[i] = cell(int(i)).toValue();
    m_rowBuilt = true;
  }
  return m_row;
}

namespace {

CellRef rowsetCell(CellKind kind, qint64 width, const std::vector<char>& data, const std::vector<qint64>& indicators,
                   const QHash<qint64, Value>& longCells, qint64 row, qsizetype columns, int column) {
  if (!longCells.isEmpty()) {
    auto it = longCells.constFind(row * columns + column);
    if (it != longCells.cend()) return CellRef::of(*it);
  }
  return boundCell(kind, data.data() + row * width, indicators[size_t(row)]);
}

} // namespace

CellRef Rowset::cell(qint64 row, int column) const {
  const Column& c = columns[size_t(column)];
  return rowsetCell(c.kind, c.width, c.data, c.indicators, longCells, row, qsizetype(columns.size()), column);
}

CellRef Cursor::cell(int column) const {
  if (column < 0 || column >= m_columns.size()) return {};
  if (!m_block) return CellRef::of(m_row[column]);
  const BoundColumn& b = m_bound[size_t(column)];
  return rowsetCell(b.kind, b.layout.width, b.data, b.indicators, m_longCells, m_blockRow, m_columns.size(), column);
}

bool Cursor::fetchRowset(Rowset& out) {
  if (m_state != State::OnResultSet || !m_block) return false;
  m_blockRow = qint64(m_rowsFetched) - 1; // the rows of the rowset in hand are taken
  if (!fetchBlock()) return false;
  out.rows = qint64(m_rowsFetched);
  out.columns.resize(m_bound.size());
  for (size_t c = 0; c < m_bound.size(); ++c) {
    const BoundColumn& b = m_bound[c];
    Rowset::Column& to = out.columns[c];
    to.kind = b.kind;
    to.width = b.layout.width;
    to.data.assign(b.data.begin(), b.data.begin() + out.rows * b.layout.width);
    to.indicators.assign(b.indicators.begin(), b.indicators.begin() + out.rows);
  }
  out.longCells = m_longCells;
  m_blockRow = out.rows - 1;
  return true;
}

// Binds every column for block fetching when all of them have a bounded size; otherwise
// the rows are read cell by cell, which is what long text and binary need.
bool Cursor::bindColumns() {
  static_assert(sizeof(SQLLEN) == sizeof(qint64) && sizeof(SQLULEN) == sizeof(quint64));
  // Rowsets of up to 1000 rows, a few megabytes at most.
  constexpr qint64 kMaxRows = 1000;
  constexpr qint64 kMaxBytes = 4 << 20;
  unbindColumns();
  // SQLite keeps any value in any column, whatever its declared size, and its driver cannot
  // position on a row of a rowset to read a longer one again.
  const bool sizesKept = m_connection.dialect().kind() != Dialect::Kind::SQLite;
  std::vector<BoundColumn> bound;
  qint64 rowBytes = 0;
  for (qsizetype i = 0; i < m_columns.size(); ++i) {
    std::optional<BoundLayout> layout = boundLayout(m_cellKinds[i], m_columns[i].size, sizesKept);
    if (!layout) return false;
    bound.push_back({m_cellKinds[i], *layout, {}, {}});
    rowBytes += layout->width + qint64(sizeof(SQLLEN));
  }
  const qint64 rows = qBound<qint64>(1, kMaxBytes / qMax<qint64>(rowBytes, 1), kMaxRows);
  // A SQL Server batch mixes messages with result sets, and a driver may drop the messages
  // that follow a result set when a rowset fetch runs into its end (FreeTDS does): there the
  // driver fetches one row at a time into a spare row behind the rowset, which fetchBlock()
  // copies into place.
  m_rowAtATime = m_connection.dialect().kind() == Dialect::Kind::SqlServer;
  const qint64 arraySize = m_rowAtATime ? 1 : rows;
  const qint64 bindAt = m_rowAtATime ? rows : 0;
  if (!odbc::succeeded(
          SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(arraySize)), 0)) ||
      !odbc::succeeded(SQLSetStmtAttr(m_stmt, SQL_ATTR_ROWS_FETCHED_PTR, &m_rowsFetched, 0)))
    return unbindColumns(), false;
  for (size_t i = 0; i < bound.size(); ++i) {
    BoundColumn& b = bound[i];
    const qint64 capacity = m_rowAtATime ? rows + 1 : rows;
    b.data.resize(size_t(b.layout.width * capacity));
    b.indicators.resize(size_t(capacity));
    if (!odbc::succeeded(SQLBindCol(m_stmt, SQLUSMALLINT(i + 1), b.layout.cType,
                                    b.data.data() + bindAt * b.layout.width, SQLLEN(b.layout.width),
                                    reinterpret_cast<SQLLEN*>(b.indicators.data() + bindAt))))
      return unbindColumns(), false;
  }
  m_bound = std::move(bound);
  m_blockRows = rows;
  m_rowsFetched = 0;
  m_blockRow = 0;
  m_resultEnded = false;
  return true;
}

void Cursor::unbindColumns() {
  if (m_bound.empty() && !m_block) return;
  SQLFreeStmt(m_stmt, SQL_UNBIND);
  SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
  SQLSetStmtAttr(m_stmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
  m_bound.clear();
  m_longCells.clear();
  m_block = false;
}

bool Cursor::fetchBlock() {
  m_rowBuilt = false;
  // Rows already in the buffers obey a close or a cancel as a fetch from the driver would.
  const bool buffered = ++m_blockRow < qint64(m_rowsFetched);
  if (buffered && m_connection.isOpen() && !m_connection.m_cancelRequested) return true;
  m_longCells.clear();
  m_blockRow = 0;
  m_rowsFetched = 0;
  StatementCall call(m_connection, m_stmt);
  SQLRETURN rc = SQL_SUCCESS;
  if (auto refused = call.refusal()) {
    fail(*refused);
  } else if (buffered) {
    fail(Error(QStringLiteral("Operation canceled"), QStringLiteral("HY008")));
  } else if (m_rowAtATime) {
    rc = fetchRowByRow();
    // The end or an error after these rows waits for the next call.
    if (m_rowsFetched > 0) return true;
  } else {
    rc = SQLFetch(m_stmt);
    takeFetchDiagnostics(rc);
  }
  if (m_pendingError) {
    m_rowsFetched = 0;
    if (!m_pendingMessages.isEmpty()) return false;
    Error error = *m_pendingError;
    m_pendingError.reset();
    throw error;
  }
  if (rc == SQL_NO_DATA || m_rowsFetched == 0) {
    m_state = State::AfterResult;
    return false;
  }
  if (rc == SQL_SUCCESS_WITH_INFO) rereadTruncated();
  return true;
}

// The fetch that finds the end of a result set may already have read what the server sent
// after it (a PRINT between two selects): its messages are taken with the end, not later.
void Cursor::takeFetchDiagnostics(short rc) {
  if (rc == SQL_SUCCESS) return;
  m_dropTruncation = true;
  takeDiagnostics(!odbc::succeeded(rc) && rc != SQL_NO_DATA, "SQLFetch");
  m_dropTruncation = false;
}

// Fills the rowset with one driver fetch a row (see bindColumns): each row arrives in the
// spare row and is copied into its place, a cell longer than its buffer read again at once.
// The end of the result set or an error stops it; the rows before stay.
short Cursor::fetchRowByRow() {
  if (m_resultEnded) return SQL_NO_DATA;
  SQLRETURN rc = SQL_SUCCESS;
  qint64 row = 0;
  for (; row < m_blockRows; ++row) {
    rc = SQLFetch(m_stmt);
    takeFetchDiagnostics(rc);
    if (rc == SQL_NO_DATA || m_pendingError) break;
    for (size_t c = 0; c < m_bound.size(); ++c) {
      BoundColumn& b = m_bound[c];
      const qint64 width = b.layout.width, indicator = b.indicators[size_t(m_blockRows)];
      // What the driver wrote: the value and its terminator, nothing for a null.
      const qint64 used = indicator == SQL_NULL_DATA ? 0
                        : indicator == SQL_NO_TOTAL || indicator + qint64(sizeof(SQLWCHAR)) > width
                            ? width
                            : indicator + qint64(sizeof(SQLWCHAR));
      std::memcpy(b.data.data() + row * width, b.data.data() + m_blockRows * width, size_t(used));
      b.indicators[size_t(row)] = indicator;
      if (rc == SQL_SUCCESS_WITH_INFO && cutShort(b, indicator))
        m_longCells.insert(row * m_columns.size() + qint64(c), readCell(m_stmt, SQLUSMALLINT(c + 1), b.kind));
    }
  }
  m_rowsFetched = quint64(row);
  if (row < m_blockRows) m_resultEnded = true;
  return rc;
}

// Whether a bound cell of this indicator did not fit its buffer.
bool Cursor::cutShort(const BoundColumn& b, qint64 indicator) {
  const bool wide = b.layout.cType == SQL_C_WCHAR;
  if (!wide && b.layout.cType != SQL_C_BINARY) return false;
  const qint64 room = wide ? b.layout.width - qint64(sizeof(SQLWCHAR)) : b.layout.width;
  return indicator == SQL_NO_TOTAL || indicator > room;
}

// A cell longer than its buffer (a driver that reports a smaller size than its values can
// have) is read again whole, through the row's position in the rowset.
void Cursor::rereadTruncated() {
  for (size_t c = 0; c < m_bound.size(); ++c) {
    const BoundColumn& b = m_bound[c];
    for (quint64 r = 0; r < m_rowsFetched; ++r) {
      if (!cutShort(b, b.indicators[r])) continue;
      odbc::check(SQLSetPos(m_stmt, SQLSETPOSIROW(r + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE), SQL_HANDLE_STMT, m_stmt,
                  "SQLSetPos");
      m_longCells.insert(qint64(r) * m_columns.size() + qint64(c), readCell(m_stmt, SQLUSMALLINT(c + 1), b.kind));
    }
  }
}

} // namespace db
