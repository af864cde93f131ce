#include "db/cursor.h"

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
    case Connection::CallStart::Closed: return Error(QStringLiteral("The connection is closed."), QStringLiteral("08003"));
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
  case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT: case SQL_REAL:
  case SQL_FLOAT: case SQL_DOUBLE: case SQL_NUMERIC: case SQL_DECIMAL:
    return true;
  default:
    return false;
  }
}

} // namespace

Cursor::Cursor(Connection& connection, const QString& batch)
    : m_connection(connection),
      m_statements(connection.dialect().splitBatch(batch)),
      m_split(connection.dialect().splitsBatches()) {
  connection.clearCancel();
}

Cursor::~Cursor() {
  if (m_stmt) m_connection.freeStatement(m_stmt);
}

void* Cursor::statement() {
  if (!m_stmt) m_stmt = m_connection.allocateStatement();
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
    if (d.isInfo()) addMessage(d.text);
    else errors.append(d);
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

void Cursor::addMessage(const QString& text) {
  m_pendingMessages.append(m_connection.dialect().splitMessages(text));
}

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
      return SQLDescribeColW(m_stmt, i, name.data(), SQLSMALLINT(name.size()), &nameLength, &sqlType, &size,
                             &digits, &nullable);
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
  StatementCall call(m_connection, m_stmt);
  if (auto refused = call.refusal()) {
    fail(*refused);
  } else {
    SQLRETURN rc = SQLFetch(m_stmt);
    if (rc == SQL_NO_DATA) {
      m_state = State::AfterResult;
      return false;
    }
    if (rc != SQL_SUCCESS) takeDiagnostics(!odbc::succeeded(rc), "SQLFetch");
  }
  if (m_pendingError) {
    if (!m_pendingMessages.isEmpty()) return false;
    Error error = *m_pendingError;
    m_pendingError.reset();
    throw error;
  }
  m_row.resize(m_columns.size());
  for (qsizetype i = 0; i < m_columns.size(); ++i)
    m_row[i] = readCell(m_stmt, SQLUSMALLINT(i + 1), m_cellKinds[i]);
  return true;
}

} // namespace db
