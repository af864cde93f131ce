#include "db/cellreader.h"

#include <QRegularExpression>

#include "db/odbc.h"

namespace db {
namespace {

// Big enough that typical cells come in one call, small enough to stay on the stack.
constexpr SQLLEN kFirstChunkBytes = 4096;

double secondsOfDay(int hour, int minute, int second, double fraction = 0) {
  return hour * 3600.0 + minute * 60.0 + second + fraction;
}

template <typename T>
bool readFixed(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, T& out) {
  SQLLEN indicator = 0;
  SQLRETURN rc = SQLGetData(stmt, column, cType, &out, sizeof(T), &indicator);
  odbc::check(rc, SQL_HANDLE_STMT, stmt, "SQLGetData");
  return rc != SQL_NO_DATA && indicator != SQL_NULL_DATA;
}

bool readText(SQLHSTMT stmt, SQLUSMALLINT column, QString& out) {
  // The driver appends a terminating zero to every chunk; the text goes straight into the
  // string, which grows to the size the driver announces.
  constexpr qsizetype unit = sizeof(SQLWCHAR);
  out.clear();
  qsizetype have = 0;
  qsizetype room = kFirstChunkBytes / unit;
  for (;;) {
    out.resize(have + room);
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLGetData(stmt, column, SQL_C_WCHAR, out.data() + have, SQLLEN(room * unit), &indicator);
    if (rc == SQL_NO_DATA) break;
    odbc::check(rc, SQL_HANDLE_STMT, stmt, "SQLGetData");
    if (indicator == SQL_NULL_DATA) {
      out.clear();
      return false;
    }
    if (indicator == SQL_NO_TOTAL && rc == SQL_SUCCESS) {
      have += odbc::wideLength(reinterpret_cast<const SQLWCHAR*>(out.utf16()) + have, room);
      break;
    }
    if (indicator != SQL_NO_TOTAL && indicator / unit < room) {
      have += indicator / unit;
      break;
    }
    // Cut: the chunk is full but for its terminator.
    have += room - 1;
    room = indicator == SQL_NO_TOTAL ? room * 2 : indicator / unit - (room - 1) + 1;
    if (room < 2) room = 2;
  }
  out.truncate(have);
  return true;
}

bool readBytes(SQLHSTMT stmt, SQLUSMALLINT column, QByteArray& out) {
  out.clear();
  qsizetype have = 0;
  qsizetype room = kFirstChunkBytes;
  for (;;) {
    out.resize(have + room);
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLGetData(stmt, column, SQL_C_BINARY, out.data() + have, SQLLEN(room), &indicator);
    if (rc == SQL_NO_DATA) break;
    odbc::check(rc, SQL_HANDLE_STMT, stmt, "SQLGetData");
    if (indicator == SQL_NULL_DATA) {
      out.clear();
      return false;
    }
    if (indicator != SQL_NO_TOTAL && indicator <= room) {
      have += indicator;
      break;
    }
    have += room;
    room = indicator == SQL_NO_TOTAL ? room * 2 : indicator - room;
  }
  out.truncate(have);
  return true;
}

} // namespace

Value readCell(void* stmt, unsigned short column, CellKind kind) {
  switch (kind) {
  case CellKind::Integer: {
    SQLBIGINT v = 0;
    return readFixed(stmt, column, SQL_C_SBIGINT, v) ? Value::integer(v) : Value();
  }
  case CellKind::Real: {
    SQLDOUBLE v = 0;
    return readFixed(stmt, column, SQL_C_DOUBLE, v) ? Value::real(v) : Value();
  }
  case CellKind::Boolean: {
    SQLCHAR v = 0;
    return readFixed(stmt, column, SQL_C_BIT, v) ? Value::boolean(v != 0) : Value();
  }
  case CellKind::Guid: {
    SQLGUID g{};
    if (!readFixed(stmt, column, SQL_C_GUID, g)) return {};
    return Value::guid(QUuid(g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                             g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]));
  }
  case CellKind::Timestamp: {
    SQL_TIMESTAMP_STRUCT t{};
    if (!readFixed(stmt, column, SQL_C_TYPE_TIMESTAMP, t)) return {};
    return Value::dateTime(toOleDate(QDate(t.year, t.month, t.day),
                                     secondsOfDay(t.hour, t.minute, t.second, t.fraction / 1e9)));
  }
  case CellKind::Date: {
    SQL_DATE_STRUCT d{};
    if (!readFixed(stmt, column, SQL_C_TYPE_DATE, d)) return {};
    return Value::dateTime(toOleDate(QDate(d.year, d.month, d.day), 0.0));
  }
  case CellKind::Time: {
    SQL_TIME_STRUCT t{};
    if (!readFixed(stmt, column, SQL_C_TYPE_TIME, t)) return {};
    return Value::dateTime(secondsOfDay(t.hour, t.minute, t.second) / 86400.0);
  }
  case CellKind::Bytes: {
    QByteArray b;
    return readBytes(stmt, column, b) ? Value::bytes(b) : Value();
  }
  case CellKind::Decimal:
  case CellKind::Text:
  case CellKind::DateTimeText: {
    QString s;
    if (!readText(stmt, column, s)) return {};
    if (kind == CellKind::Decimal) return Value::decimal(s);
    double ole = 0;
    if (kind == CellKind::DateTimeText && parseDateTimeText(s, ole)) return Value::dateTime(ole);
    return Value::text(s);
  }
  }
  return {};
}

bool parseDateTimeText(const QString& text, double& oleDate) {
  static const QRegularExpression re(QStringLiteral(
      "^\\s*(?:(\\d{1,4})-(\\d{1,2})-(\\d{1,2}))?[ T]?(?:(\\d{1,2}):(\\d{2})(?::(\\d{2})(\\.\\d+)?)?)?"));
  QRegularExpressionMatch m = re.match(text);
  if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(4) == 0)) return false;
  double seconds = 0;
  if (m.capturedLength(4))
    seconds = secondsOfDay(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                           m.captured(7).isEmpty() ? 0.0 : m.captured(7).toDouble());
  if (m.capturedLength(1) == 0) {
    oleDate = seconds / 86400.0;
    return true;
  }
  QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!date.isValid()) return false;
  oleDate = toOleDate(date, seconds);
  return true;
}

} // namespace db
