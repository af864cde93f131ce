#include "db/connection.h"

#include <QMutex>

#include "db/cursor.h"
#include "db/dialect.h"
#include "db/odbc.h"

namespace db {

Connection::Connection() : m_dialect(&dialectFor(QString())) {}

Connection::~Connection() { close(); }

namespace {

SQLRETURN connect(SQLHDBC dbc, const QString& connectionString) {
  // The PostgreSQL driver sets and restores the process's locale while it connects, which
  // is not safe from two threads at once (query windows open their sessions on their own
  // workers): one connect at a time.
  static QMutex connecting;
  QMutexLocker lock(&connecting);
  if (odbc::isAscii(connectionString)) {
    return SQLDriverConnectW(dbc, nullptr, odbc::wide(connectionString), SQL_NTS, nullptr, 0, nullptr,
                             SQL_DRIVER_NOPROMPT);
  }
  // The driver manager hands a wide connection string to a driver without wide functions
  // (the SQLite one) cut down to Latin-1, so a file "Grüße.db" would be opened, or created,
  // under a garbled name. As UTF-8 bytes the text reaches every driver here intact.
  QByteArray utf8 = connectionString.toUtf8();
  return SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(utf8.data()), SQL_NTS, nullptr, 0, nullptr,
                          SQL_DRIVER_NOPROMPT);
}

} // namespace

void Connection::open(const QString& connectionString, int loginTimeoutSeconds) {
  close();
  SQLHDBC dbc = SQL_NULL_HDBC;
  odbc::check(SQLAllocHandle(SQL_HANDLE_DBC, odbc::environment(), &dbc), SQL_HANDLE_ENV, odbc::environment(),
              "SQLAllocHandle");
  // Without these, drivers wait minutes for a server that accepts and never answers. Not
  // every driver knows both attributes; one it does not know is no reason to fail.
  auto timeout = reinterpret_cast<SQLPOINTER>(SQLULEN(qMax(loginTimeoutSeconds, 0)));
  SQLSetConnectAttrW(dbc, SQL_ATTR_LOGIN_TIMEOUT, timeout, 0);
  SQLSetConnectAttrW(dbc, SQL_ATTR_CONNECTION_TIMEOUT, timeout, 0);

  SQLRETURN rc = connect(dbc, connectionString);
  if (!odbc::succeeded(rc)) {
    Error error = odbc::makeError(odbc::diagnostics(SQL_HANDLE_DBC, dbc), "SQLDriverConnect");
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    throw error;
  }

  SQLWCHAR name[256] = {};
  SQLSMALLINT nameLength = 0;
  if (odbc::succeeded(SQLGetInfoW(dbc, SQL_DBMS_NAME, name, sizeof(name), &nameLength)))
    m_dbmsName = odbc::fromWide(name, odbc::wideLength(name, std::size(name)));
  m_dbc = dbc;
  m_connectionString = connectionString;
  m_dialect = &dialectFor(m_dbmsName);
  // The SQLite driver has no wide functions. The driver manager converts wide statements
  // for it as if every character were one UTF-16 unit, which garbles those outside the
  // Basic Multilingual Plane (emoji); the driver reads UTF-8, so it gets UTF-8.
  m_utf8Statements = m_dialect->kind() == Dialect::Kind::SQLite;
  m_cancelRequested = false;
}

void Connection::close() {
  if (!m_dbc) return;
  {
    std::lock_guard lock(m_mutex);
    for (void* stmt : std::as_const(m_statements)) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    m_statements.clear();
    m_running.clear();
  }
  SQLDisconnect(m_dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
  m_dbc = nullptr;
  m_dbmsName.clear();
  m_dialect = &dialectFor(QString());
}

void Connection::cancel() {
  std::lock_guard lock(m_mutex);
  m_cancelRequested = true;
  for (void* stmt : std::as_const(m_running)) SQLCancel(stmt);
}

void* Connection::allocateStatement() {
  if (!m_dbc) throw Error(QStringLiteral("The connection is not open."), QStringLiteral("08003"));
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  odbc::check(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt), SQL_HANDLE_DBC, m_dbc, "SQLAllocHandle");
  std::lock_guard lock(m_mutex);
  m_statements.append(stmt);
  return stmt;
}

void Connection::freeStatement(void* stmt) {
  std::lock_guard lock(m_mutex);
  // close() may have freed it already.
  if (m_statements.removeOne(stmt)) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  m_running.removeOne(stmt);
}

Connection::CallStart Connection::beginCall(void* stmt) {
  std::lock_guard lock(m_mutex);
  // After close() the handle is gone, and its address may already belong to another one.
  if (!m_statements.contains(stmt)) return CallStart::Closed;
  if (m_cancelRequested) return CallStart::Cancelled;
  m_running.append(stmt);
  return CallStart::Started;
}

void Connection::endCall(void* stmt) {
  std::lock_guard lock(m_mutex);
  m_running.removeOne(stmt);
}

QList<QList<Value>> Connection::query(const QString& sql, int timeoutSeconds) {
  Cursor cursor(*this, sql, timeoutSeconds);
  QList<QList<Value>> rows;
  bool first = true;
  for (Cursor::Event e; (e = cursor.next()) != Cursor::Event::Done;) {
    if (e != Cursor::Event::ResultSet || !first) continue;
    first = false;
    while (cursor.fetch()) rows.append(cursor.row());
  }
  return rows;
}

void Connection::execute(const QString& sql) {
  Cursor cursor(*this, sql);
  while (cursor.next() != Cursor::Event::Done) {
  }
}

} // namespace db
