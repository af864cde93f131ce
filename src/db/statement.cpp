/*
 * Wraps one ODBC statement handle that the connection allocates in the constructor (after clearing
 * its cancel flag) and takes back in the destructor. Values are bound by index into Param records
 * that m_params owns, because the driver reads their buffers only when execute runs. execute
 * either runs the prepared text or sends it directly, feeds each file parameter in pieces when the
 * driver asks for data, and then describes the result columns that fetch reads one row at a time.
 * describeOrigins prepares the text without running it. Each server call is bracketed by the
 * connection's beginCall and endCall.
 */
#include "db/statement.h"

#include <QDir>
#include <QFile>

#include "db/cellreader.h"
#include "db/connection.h"
#include "db/odbc.h"
#include "db/types.h"
#include "platform/regularfile.h"

namespace db {

// Each Param sits on the heap behind a unique_ptr, so its address does not move when m_params
// grows; the driver keeps the addresses of data, indicator and fixed until the statement runs.
struct Statement::Param {
  QByteArray data;
  // The byte length of data, SQL_NULL_DATA, or the data-at-execution mark of a file parameter.
  SQLLEN indicator = 0;
  // A value sent from a file while the statement runs.
  std::unique_ptr<QFile> file;
  qint64 fileSize = 0;
  // Holds the value of a fixed-size kind; bind uses the member that matches the value's kind.
  union {
    SQLBIGINT integer;
    SQLDOUBLE real;
    SQL_TIMESTAMP_STRUCT timestamp;
  } fixed{};
};

namespace {

// What one SQLPutData call carries: large enough that the calls cost nothing beside the
// bytes, small enough that the buffer does not count.
constexpr qint64 kFileChunk = 1 << 20;

// Returns an empty string when the driver cannot give the attribute. The buffer length is passed
// in bytes and the result is cut at the first zero.
QString describeText(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field) {
  SQLWCHAR buffer[512] = {};
  SQLSMALLINT bytes = 0;
  if (!odbc::succeeded(SQLColAttributeW(stmt, column, field, buffer, sizeof(buffer), &bytes, nullptr))) return {};
  return odbc::fromWide(buffer, odbc::wideLength(buffer, std::size(buffer)));
}

} // namespace

Statement::Statement(Connection& connection, const QString& text) : m_connection(connection), m_text(text) {
  connection.clearCancel();
  m_stmt = connection.allocateStatement();
}

Statement::~Statement() { m_connection.freeStatement(m_stmt); }

// check throws the driver's diagnostics for a failing rc; the second throw covers a code check
// lets pass (SQL_NO_DATA), so the function never returns.
void Statement::fail(short rc, const char* call) {
  odbc::check(rc, SQL_HANDLE_STMT, m_stmt, call);
  throw Error(QStringLiteral("%1 failed").arg(QLatin1String(call)));
}

void Statement::bind(int index, const Value& value) {
  // Indices may be bound in any order. Binding an index again replaces its Param once the new
  // binding has succeeded.
  if (size_t(index) >= m_params.size()) m_params.resize(size_t(index) + 1);
  auto param = std::make_unique<Param>();
  Param& p = *param;
  const bool utf8 = m_connection.m_utf8Statements;
  SQLSMALLINT cType = utf8 ? SQL_C_CHAR : SQL_C_WCHAR;
  SQLSMALLINT sqlType = utf8 ? SQL_VARCHAR : SQL_WVARCHAR;
  SQLULEN size = 1;
  SQLSMALLINT digits = 0;
  SQLPOINTER buffer = nullptr;
  // For "abc" on a wide connection this gives 6 bytes in data and indicator, and a column size of
  // 3 characters; an empty text gets column size 1.
  auto setText = [&](const QString& text) {
    p.data = utf8 ? text.toUtf8()
                  : QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
    p.indicator = SQLLEN(p.data.size());
    size = SQLULEN(qMax<qsizetype>(text.size(), 1));
    // A buffer of length zero has no address some drivers accept.
    if (p.data.isEmpty()) p.data.reserve(2);
    buffer = p.data.data();
  };
  switch (value.kind()) {
  case Value::Kind::Null:
    p.indicator = SQL_NULL_DATA;
    buffer = &p.fixed;
    break;
  case Value::Kind::Integer:
    p.fixed.integer = value.toInt();
    cType = SQL_C_SBIGINT;
    sqlType = SQL_BIGINT;
    size = 19;
    buffer = &p.fixed.integer;
    break;
  case Value::Kind::Real:
    p.fixed.real = value.toDouble();
    cType = SQL_C_DOUBLE;
    sqlType = SQL_DOUBLE;
    size = 15;
    buffer = &p.fixed.real;
    break;
  case Value::Kind::Bytes:
    p.data = value.toBytes();
    p.indicator = SQLLEN(p.data.size());
    if (p.data.isEmpty()) p.data.reserve(2);
    cType = SQL_C_BINARY;
    // A value above 8000 bytes, such as 9000, is sent as SQL_LONGVARBINARY.
    sqlType = p.data.size() > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
    size = SQLULEN(qMax<qsizetype>(p.data.size(), 1));
    buffer = p.data.data();
    break;
  case Value::Kind::DateTime: {
    const QDateTime dt = fromOleDate(value.toOleDate());
    SQL_TIMESTAMP_STRUCT& ts = p.fixed.timestamp;
    ts.year = SQLSMALLINT(dt.date().year());
    ts.month = SQLUSMALLINT(dt.date().month());
    ts.day = SQLUSMALLINT(dt.date().day());
    ts.hour = SQLUSMALLINT(dt.time().hour());
    ts.minute = SQLUSMALLINT(dt.time().minute());
    ts.second = SQLUSMALLINT(dt.time().second());
    // The fraction is in nanoseconds: 250 ms becomes 250000000.
    ts.fraction = SQLUINTEGER(dt.time().msec()) * 1000000u;
    cType = SQL_C_TYPE_TIMESTAMP;
    sqlType = SQL_TYPE_TIMESTAMP;
    // 23 is the length of "yyyy-mm-dd hh:mm:ss.fff", and 3 is the number of fractional digits.
    size = 23;
    digits = 3;
    buffer = &ts;
    break;
  }
  case Value::Kind::Boolean:
    // As text the server converts it to its own truth type (bool, bit, an integer).
    setText(value.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
    break;
  case Value::Kind::Guid: setText(value.toUuid().toString(QUuid::WithoutBraces)); break;
  case Value::Kind::Decimal:
  case Value::Kind::Text: setText(value.toString()); break;
  }
  // ODBC numbers parameters from 1. The buffer length is 0 for the fixed kinds, whose length
  // follows from the C type.
  odbc::check(SQLBindParameter(m_stmt, SQLUSMALLINT(index + 1), SQL_PARAM_INPUT, cType, sqlType, size, digits, buffer,
                               SQLLEN(p.data.size()), &p.indicator),
              SQL_HANDLE_STMT, m_stmt, "SQLBindParameter");
  m_params[size_t(index)] = std::move(param);
}

void Statement::bindFile(int index, const QString& path, qint64 expectedSize) {
  if (size_t(index) >= m_params.size()) m_params.resize(size_t(index) + 1);
  auto param = std::make_unique<Param>();
  Param& p = *param;
  p.file = std::make_unique<QFile>(path);
  const QString shown = QDir::toNativeSeparators(path);
  QString why;
  if (!platform::openRegularFile(*p.file, why))
    throw Error(QStringLiteral("Не удалось открыть файл %1: %2").arg(shown, why));
  p.fileSize = p.file->size();
  // A file loaded at 1000 bytes that now has 1200 throws here, before the server sees anything.
  if (expectedSize >= 0 && p.fileSize != expectedSize)
    throw Error(QStringLiteral("Файл %1 изменился после загрузки (было %2 байт, стало %3); загрузите его снова.")
                    .arg(shown)
                    .arg(expectedSize)
                    .arg(p.fileSize));
  // The value comes later through SQLParamData and SQLPutData; the total length is given now.
  p.indicator = SQL_LEN_DATA_AT_EXEC(SQLLEN(p.fileSize));
  // The parameter's buffer address is what SQLParamData hands back: it names the parameter.
  odbc::check(SQLBindParameter(m_stmt, SQLUSMALLINT(index + 1), SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY,
                               SQLULEN(qMax<qint64>(p.fileSize, 1)), 0, &p, 0, &p.indicator),
              SQL_HANDLE_STMT, m_stmt, "SQLBindParameter");
  m_params[size_t(index)] = std::move(param);
}

// SQLCancel ends the need-data sequence, and endCall clears the connection's call before the
// throw.
void Statement::abandon(const QString& why) {
  // Ends the data-at-execution sequence: the statement is not run, nothing is written.
  SQLCancel(m_stmt);
  m_connection.endCall(m_stmt);
  throw Error(why);
}

void Statement::sendFile(Param& p) {
  QFile& file = *p.file;
  const QString shown = QDir::toNativeSeparators(file.fileName());
  // Rewinding lets a statement that is run again send the file from its start.
  if (!file.seek(0)) abandon(QStringLiteral("Ошибка при чтении файла %1: %2").arg(shown, file.errorString()));
  // The buffer is 1 MiB at most and 1 byte at least: a 300-byte file gets a 300-byte buffer, and a
  // 5 MiB file goes in five calls.
  QByteArray chunk(qMin(kFileChunk, qMax<qint64>(p.fileSize, 1)), Qt::Uninitialized);
  for (qint64 left = p.fileSize; left > 0;) {
    const qint64 got = file.read(chunk.data(), qMin(left, qint64(chunk.size())));
    // A read of 0 bytes while bytes are still owed means the file got shorter after it was opened.
    if (got <= 0)
      abandon(
          got < 0
              ? QStringLiteral("Ошибка при чтении файла %1: %2").arg(shown, file.errorString())
              : QStringLiteral("Файл %1 стал короче, пока его значение отправлялось; ничего не записано.").arg(shown));
    const SQLRETURN rc = SQLPutData(m_stmt, chunk.data(), SQLLEN(got));
    // endCall comes before fail because fail always throws.
    if (!odbc::succeeded(rc)) {
      m_connection.endCall(m_stmt);
      fail(rc, "SQLPutData");
    }
    left -= got;
  }
  // An empty value still has to be given.
  if (p.fileSize == 0) {
    const SQLRETURN rc = SQLPutData(m_stmt, chunk.data(), 0);
    if (!odbc::succeeded(rc)) {
      m_connection.endCall(m_stmt);
      fail(rc, "SQLPutData");
    }
  }
  // A file that grew while it was sent is caught here, before SQLParamData lets the statement run.
  if (file.size() != p.fileSize)
    abandon(QStringLiteral("Файл %1 изменился, пока его значение отправлялось; ничего не записано.").arg(shown));
}

void Statement::prepare() {
  if (m_prepared) return;
  SQLRETURN rc;
  // Narrow text goes out only when the connection takes UTF-8 and the text has non-ASCII
  // characters; any other text goes out as UTF-16.
  if (m_connection.m_utf8Statements && !odbc::isAscii(m_text)) {
    QByteArray utf8 = m_text.toUtf8();
    rc = SQLPrepare(m_stmt, reinterpret_cast<SQLCHAR*>(utf8.data()), SQL_NTS);
  } else {
    rc = SQLPrepareW(m_stmt, odbc::wide(m_text), SQL_NTS);
  }
  if (!odbc::succeeded(rc)) fail(rc, "SQLPrepare");
  m_prepared = true;
}

void Statement::execute() {
  m_columns.clear();
  m_kinds.clear();
  // The HY008 state makes Error::isCancelled true for a call stopped before it started.
  if (m_connection.beginCall(m_stmt) != Connection::CallStart::Started)
    throw Error(QStringLiteral("Operation canceled"), QStringLiteral("HY008"));
  SQLRETURN rc;
  if (m_prepared) {
    rc = SQLExecute(m_stmt);
  } else if (m_connection.m_utf8Statements && !odbc::isAscii(m_text)) {
    QByteArray utf8 = m_text.toUtf8();
    rc = SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(utf8.data()), SQL_NTS);
  } else {
    rc = SQLExecDirectW(m_stmt, odbc::wide(m_text), SQL_NTS);
  }
  // SQLParamData hands back the buffer address of the parameter it needs. For a file parameter
  // bound by bindFile, that address is the Param itself, so the cast finds it. The loop ends with
  // the statement's own result.
  if (rc == SQL_NEED_DATA) {
    SQLPOINTER asked = nullptr;
    while ((rc = SQLParamData(m_stmt, &asked)) == SQL_NEED_DATA) sendFile(*static_cast<Param*>(asked));
  }
  // The call is ended before any failure is thrown, so the connection is never left inside a call.
  m_connection.endCall(m_stmt);
  if (!odbc::succeeded(rc) && rc != SQL_NO_DATA) fail(rc, "SQLExecute");
  // A write that touched no row has no cursor, even with a returning clause.
  if (rc != SQL_NO_DATA) describeColumns();
}

qint64 Statement::rowCount() const {
  SQLLEN count = -1;
  if (!odbc::succeeded(SQLRowCount(m_stmt, &count))) return -1;
  return count;
}

void Statement::describeColumns() {
  SQLSMALLINT count = 0;
  odbc::check(SQLNumResultCols(m_stmt, &count), SQL_HANDLE_STMT, m_stmt, "SQLNumResultCols");
  // Result columns are numbered from 1.
  for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(count); ++i) {
    SQLWCHAR name[512] = {};
    SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
    SQLULEN size = 0;
    odbc::check(SQLDescribeColW(m_stmt, i, name, SQLSMALLINT(std::size(name)), &nameLength, &sqlType, &size, &digits,
                                &nullable),
                SQL_HANDLE_STMT, m_stmt, "SQLDescribeCol");
    ColumnInfo c;
    c.name = odbc::fromWide(name, odbc::wideLength(name, std::size(name)));
    c.sqlType = sqlType;
    c.typeName = describeText(m_stmt, i, SQL_DESC_TYPE_NAME);
    // The same mapping gives the column's type code and the cell kind that fetch reads it as.
    const TypeMapping mapping = mapSqlType(sqlType, c.typeName);
    c.type = mapping.code;
    c.size = qint64(size);
    c.scale = digits;
    // A column of unknown nullability counts as nullable.
    c.nullable = nullable != SQL_NO_NULLS;
    m_columns.append(c);
    m_kinds.append(mapping.cell);
  }
}

bool Statement::fetch() {
  // A statement without result columns reports no row and makes no call to the server.
  if (m_columns.isEmpty()) return false;
  if (m_connection.beginCall(m_stmt) != Connection::CallStart::Started)
    throw Error(QStringLiteral("Operation canceled"), QStringLiteral("HY008"));
  const SQLRETURN rc = SQLFetch(m_stmt);
  m_connection.endCall(m_stmt);
  if (rc == SQL_NO_DATA) return false;
  if (!odbc::succeeded(rc)) fail(rc, "SQLFetch");
  m_row.clear();
  for (int i = 0; i < m_columns.size(); ++i) m_row.append(readCell(m_stmt, SQLUSMALLINT(i + 1), m_kinds[i]));
  return true;
}

QList<ColumnOrigin> Statement::describeOrigins() {
  // prepare does nothing when the statement is already prepared. A later execute then runs the
  // prepared text with SQLExecute.
  prepare();
  SQLSMALLINT count = 0;
  odbc::check(SQLNumResultCols(m_stmt, &count), SQL_HANDLE_STMT, m_stmt, "SQLNumResultCols");
  QList<ColumnOrigin> out;
  for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(count); ++i) {
    ColumnOrigin o;
    o.schema = describeText(m_stmt, i, SQL_DESC_SCHEMA_NAME);
    o.table = describeText(m_stmt, i, SQL_DESC_BASE_TABLE_NAME);
    o.column = describeText(m_stmt, i, SQL_DESC_BASE_COLUMN_NAME);
    // Some drivers leave the base names empty but fill the plain ones.
    if (o.table.isEmpty()) o.table = describeText(m_stmt, i, SQL_DESC_TABLE_NAME);
    // An empty table leaves the column empty too, so an expression has no origin at all.
    if (o.table.isEmpty()) o.column.clear();
    out.append(o);
  }
  return out;
}

} // namespace db
