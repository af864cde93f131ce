/*
 * Turns ODBC result cells into Values in two ways. readCell fetches one cell with SQLGetData, by
 * its CellKind, reading long text and bytes in chunks. boundLayout picks the C type and buffer
 * size for a bound column, or refuses so the column is read cell by cell, and boundCell reads a
 * filled bound buffer into a CellRef whose text and bytes are views of that buffer. toValue turns
 * a CellRef into an owned Value; dates and times become day numbers with the time of day as a
 * fraction.
 */
#include "db/cellreader.h"

#include <QRegularExpression>

#include <algorithm>
#include <iterator>

#include "db/odbc.h"

namespace db {
namespace {

// Big enough that typical cells come in one call, small enough to stay on the stack.
constexpr SQLLEN kFirstChunkBytes = 4096;

// 1:30:15 with fraction 0.5 gives 3600 + 1800 + 15 + 0.5 = 5415.5 seconds.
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
  // The first chunk goes to the stack; the string is then made once, in the size the driver
  // reports, and the rest is read straight into it. A short name so holds no chunk-sized
  // block and a long text is never moved. Every chunk ends in a terminating zero.
  constexpr qsizetype unit = sizeof(SQLWCHAR);
  // kFirstChunkBytes on the stack, counted in SQLWCHAR units.
  SQLWCHAR first[kFirstChunkBytes / unit];
  SQLWCHAR* chunk = first;
  qsizetype room = qsizetype(std::size(first));
  qsizetype have = 0;
  out.clear();
  for (;;) {
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLGetData(stmt, column, SQL_C_WCHAR, chunk, SQLLEN(room * unit), &indicator);
    if (rc == SQL_NO_DATA) break;
    odbc::check(rc, SQL_HANDLE_STMT, stmt, "SQLGetData");
    if (indicator == SQL_NULL_DATA) {
      out.clear();
      return false;
    }
    // With a known length the cell is whole when it fits with its terminator; with SQL_NO_TOTAL
    // only plain success means whole.
    const bool whole = indicator == SQL_NO_TOTAL ? rc == SQL_SUCCESS : indicator / unit < room;
    // A cut chunk holds room - 1 characters before its terminator.
    const qsizetype got = !whole                    ? room - 1
                        : indicator == SQL_NO_TOTAL ? odbc::wideLength(chunk, room)
                                                    : indicator / unit;
    if (chunk == first) {
      if (whole) {
        out = QString(reinterpret_cast<const QChar*>(first), got);
        return true;
      }
      // Sized for the whole text plus a terminator: 10000 bytes of 2-byte units give 5001; with no
      // total, twice the first chunk.
      out.resize(indicator == SQL_NO_TOTAL ? 2 * room : indicator / unit + 1);
      std::copy_n(first, got, reinterpret_cast<SQLWCHAR*>(out.data()));
    }
    have += got;
    if (whole) break;
    // Cut: room for what the driver says is left and its terminator, or twice as much.
    room = indicator == SQL_NO_TOTAL ? 2 * (have + 1) : indicator / unit - got + 1;
    // At least one character and its terminator.
    if (room < 2) room = 2;
    // The string only grows; with no total the room doubles as the text lengthens.
    if (out.size() < have + room) out.resize(have + room);
    chunk = reinterpret_cast<SQLWCHAR*>(out.data()) + have;
  }
  // Drops the terminator and any unused room.
  out.truncate(have);
  return true;
}

// Binary data has no terminator, so each chunk is filled to its last byte.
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
    // The rest fitted: the indicator is the byte count read by this call.
    if (indicator != SQL_NO_TOTAL && indicator <= room) {
      have += indicator;
      break;
    }
    have += room;
    // 10000 bytes read with room 4096 leave 5904 for the next call, which takes the rest; with no
    // total the room doubles.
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
    // A NULL cell gives the empty Value, here and in every case below.
    return readFixed(stmt, column, SQL_C_SBIGINT, v) ? Value::integer(v) : Value();
  }
  case CellKind::Real: {
    SQLDOUBLE v = 0;
    return readFixed(stmt, column, SQL_C_DOUBLE, v) ? Value::real(v) : Value();
  }
  case CellKind::Boolean: {
    SQLCHAR v = 0;
    // Any nonzero bit byte is true.
    return readFixed(stmt, column, SQL_C_BIT, v) ? Value::boolean(v != 0) : Value();
  }
  case CellKind::Guid: {
    SQLGUID g{};
    if (!readFixed(stmt, column, SQL_C_GUID, g)) return {};
    return Value::guid(QUuid(g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                             g.Data4[5], g.Data4[6], g.Data4[7]));
  }
  case CellKind::Timestamp: {
    SQL_TIMESTAMP_STRUCT t{};
    if (!readFixed(stmt, column, SQL_C_TYPE_TIMESTAMP, t)) return {};
    // The fraction is in nanoseconds, so dividing by 1e9 gives seconds.
    return Value::dateTime(
        toOleDate(QDate(t.year, t.month, t.day), secondsOfDay(t.hour, t.minute, t.second, t.fraction / 1e9)));
  }
  case CellKind::Date: {
    SQL_DATE_STRUCT d{};
    if (!readFixed(stmt, column, SQL_C_TYPE_DATE, d)) return {};
    // A date alone stands at midnight.
    return Value::dateTime(toOleDate(QDate(d.year, d.month, d.day), 0.0));
  }
  case CellKind::Time: {
    SQL_TIME_STRUCT t{};
    if (!readFixed(stmt, column, SQL_C_TYPE_TIME, t)) return {};
    // A time alone is only a fraction of a day: 12:00:00 gives 0.5.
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
    // A decimal stays as its text, so no digits are lost to a double.
    if (kind == CellKind::Decimal) return Value::decimal(s);
    double ole = 0;
    // A date-time text that does not parse stays plain text.
    if (kind == CellKind::DateTimeText && parseDateTimeText(s, ole)) return Value::dateTime(ole);
    return Value::text(s);
  }
  }
  return {};
}

CellRef CellRef::of(const Value& v) {
  CellRef c;
  c.kind = v.kind();
  switch (c.kind) {
  case Value::Kind::Integer: c.integer = v.toInt(); break;
  // A boolean is kept as 1 or 0 in the integer field.
  case Value::Kind::Boolean: c.integer = v.toBool() ? 1 : 0; break;
  case Value::Kind::Real: c.real = v.toDouble(); break;
  case Value::Kind::DateTime: c.real = v.toOleDate(); break;
  // The copies share v's storage, so the views stay valid as long as v does.
  case Value::Kind::Text:
  case Value::Kind::Decimal: c.text = QStringView(v.toString()); break;
  case Value::Kind::Bytes: c.bytes = QByteArrayView(v.toBytes()); break;
  case Value::Kind::Guid: c.guid = v.toUuid(); break;
  case Value::Kind::Null: break;
  }
  return c;
}

// Text and bytes are copied out of the views, so the Value outlives the CellRef's source.
Value CellRef::toValue() const {
  switch (kind) {
  case Value::Kind::Null: return {};
  case Value::Kind::Integer: return Value::integer(integer);
  case Value::Kind::Real: return Value::real(real);
  case Value::Kind::Decimal: return Value::decimal(text.toString());
  case Value::Kind::Text: return Value::text(text.toString());
  case Value::Kind::Bytes: return Value::bytes(bytes.toByteArray());
  case Value::Kind::DateTime: return Value::dateTime(real);
  case Value::Kind::Boolean: return Value::boolean(integer != 0);
  case Value::Kind::Guid: return Value::guid(guid);
  }
  return {};
}

// Fixed-size kinds are bound whatever the size; text, decimals and bytes only when column sizes
// are kept and fall in range.
std::optional<BoundLayout> boundLayout(CellKind kind, qint64 size, bool sizesKept) {
  // Beyond these sizes a column is read cell by cell: its buffers would be mostly air.
  constexpr qint64 kMaxTextChars = 2000;
  constexpr qint64 kMaxBytes = 4000;
  switch (kind) {
  case CellKind::Integer: return BoundLayout{SQL_C_SBIGINT, sizeof(SQLBIGINT)};
  case CellKind::Real: return BoundLayout{SQL_C_DOUBLE, sizeof(SQLDOUBLE)};
  case CellKind::Boolean: return BoundLayout{SQL_C_BIT, sizeof(SQLCHAR)};
  case CellKind::Guid: return BoundLayout{SQL_C_GUID, sizeof(SQLGUID)};
  case CellKind::Timestamp: return BoundLayout{SQL_C_TYPE_TIMESTAMP, sizeof(SQL_TIMESTAMP_STRUCT)};
  case CellKind::Date: return BoundLayout{SQL_C_TYPE_DATE, sizeof(SQL_DATE_STRUCT)};
  case CellKind::Time: return BoundLayout{SQL_C_TYPE_TIME, sizeof(SQL_TIME_STRUCT)};
  default: break;
  }
  if (!sizesKept) return std::nullopt;
  switch (kind) {
  case CellKind::Decimal:
    // Digits, sign, point and a leading zero, then the terminator.
    if (size <= 0 || size > 100) return std::nullopt;
    // A precision of 18 gives 22 units.
    return BoundLayout{SQL_C_WCHAR, (size + 4) * qint64(sizeof(SQLWCHAR))};
  case CellKind::Text:
  case CellKind::DateTimeText:
    // A character outside the Basic Multilingual Plane takes two UTF-16 units.
    if (size <= 0 || size > kMaxTextChars) return std::nullopt;
    // A size of 100 characters gives 201 units.
    return BoundLayout{SQL_C_WCHAR, (2 * size + 1) * qint64(sizeof(SQLWCHAR))};
  case CellKind::Bytes:
    if (size <= 0 || size > kMaxBytes) return std::nullopt;
    // Bytes need no terminator.
    return BoundLayout{SQL_C_BINARY, size};
  default: return std::nullopt;
  }
}

CellRef boundCell(CellKind kind, const void* data, qint64 indicator) {
  CellRef c;
  // A NULL cell leaves the CellRef as it was constructed.
  if (indicator == SQL_NULL_DATA) return c;
  switch (kind) {
  case CellKind::Integer:
    c.kind = Value::Kind::Integer;
    c.integer = *static_cast<const SQLBIGINT*>(data);
    break;
  case CellKind::Real:
    c.kind = Value::Kind::Real;
    c.real = *static_cast<const SQLDOUBLE*>(data);
    break;
  case CellKind::Boolean:
    c.kind = Value::Kind::Boolean;
    c.integer = *static_cast<const SQLCHAR*>(data) != 0;
    break;
  case CellKind::Guid: {
    const auto& g = *static_cast<const SQLGUID*>(data);
    c.kind = Value::Kind::Guid;
    c.guid = QUuid(g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                   g.Data4[6], g.Data4[7]);
    break;
  }
  case CellKind::Timestamp: {
    const auto& t = *static_cast<const SQL_TIMESTAMP_STRUCT*>(data);
    c.kind = Value::Kind::DateTime;
    c.real = toOleDate(QDate(t.year, t.month, t.day), secondsOfDay(t.hour, t.minute, t.second, t.fraction / 1e9));
    break;
  }
  case CellKind::Date: {
    const auto& d = *static_cast<const SQL_DATE_STRUCT*>(data);
    c.kind = Value::Kind::DateTime;
    c.real = toOleDate(QDate(d.year, d.month, d.day), 0.0);
    break;
  }
  case CellKind::Time: {
    const auto& t = *static_cast<const SQL_TIME_STRUCT*>(data);
    c.kind = Value::Kind::DateTime;
    c.real = secondsOfDay(t.hour, t.minute, t.second) / 86400.0;
    break;
  }
  case CellKind::Bytes:
    c.kind = Value::Kind::Bytes;
    // For bytes the indicator is the length read.
    c.bytes = QByteArrayView(static_cast<const char*>(data), indicator);
    break;
  case CellKind::Decimal:
  case CellKind::Text:
  case CellKind::DateTimeText: {
    // The indicator counts bytes, so it is divided into units; the view points into the bound
    // buffer and holds only while that buffer is unchanged.
    c.text = QStringView(static_cast<const char16_t*>(data), indicator / qint64(sizeof(SQLWCHAR)));
    c.kind = kind == CellKind::Decimal ? Value::Kind::Decimal : Value::Kind::Text;
    double ole = 0;
    // A date-time text that parses becomes a number and drops its view.
    if (kind == CellKind::DateTimeText && parseDateTimeText(c.text.toString(), ole)) {
      c.kind = Value::Kind::DateTime;
      c.real = ole;
      c.text = {};
    }
    break;
  }
  }
  return c;
}

bool parseDateTimeText(const QString& text, double& oleDate) {
  // An optional Y-M-D date, an optional space or T, then an optional H:MM time with optional
  // seconds and fraction; the match is anchored only at the start, so trailing text is ignored.
  static const QRegularExpression re(QStringLiteral(
      "^\\s*(?:(\\d{1,4})-(\\d{1,2})-(\\d{1,2}))?[ T]?(?:(\\d{1,2}):(\\d{2})(?::(\\d{2})(\\.\\d+)?)?)?"));
  QRegularExpressionMatch m = re.match(text);
  // At least a date or a time must be present.
  if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(4) == 0)) return false;
  double seconds = 0;
  if (m.capturedLength(4))
    seconds = secondsOfDay(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                           m.captured(7).isEmpty() ? 0.0 : m.captured(7).toDouble());
  if (m.capturedLength(1) == 0) {
    // A time alone is a fraction of a day: "10:20" gives 37200 / 86400.
    oleDate = seconds / 86400.0;
    return true;
  }
  QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  // A date such as month 13 fails, and the caller keeps the text.
  if (!date.isValid()) return false;
  oleDate = toOleDate(date, seconds);
  return true;
}

} // namespace db
