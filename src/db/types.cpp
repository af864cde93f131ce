/*
 * Maps an ODBC SQL type code to a pair: the type code the results report, and the kind of cell
 * used to read each value. The driver's type name only tells money types apart from the other
 * decimals. Any code without its own case is shown as wide text.
 */
#include "db/types.h"

#include "common/utils.h"
#include "db/odbc.h"

namespace db {
namespace {

// SQL Server's own types, as its drivers report them.
constexpr short kSsVariant = -150;
constexpr short kSsXml = -152;
constexpr short kSsTime2 = -154;
constexpr short kSsTimestampOffset = -155;

// The match ignores case, so "MONEY" counts as well.
bool isMoney(const QString& typeName) {
  return typeName.compare(QLatin1String("money"), Qt::CaseInsensitive) == 0 ||
         typeName.compare(QLatin1String("smallmoney"), Qt::CaseInsensitive) == 0;
}

} // namespace

TypeMapping mapSqlType(short sqlType, const QString& typeName) {
  switch (sqlType) {
  case SQL_CHAR: return {typecode::Char, CellKind::Text};
  case SQL_WCHAR: return {typecode::WChar, CellKind::Text};
  case SQL_VARCHAR: return {typecode::VarChar, CellKind::Text};
  case SQL_LONGVARCHAR: return {typecode::LongVarChar, CellKind::Text};
  case SQL_WVARCHAR: return {typecode::VarWChar, CellKind::Text};
  case SQL_WLONGVARCHAR: return {typecode::LongVarWChar, CellKind::Text};
  // XML is read and reported like a long wide text.
  case kSsXml: return {typecode::LongVarWChar, CellKind::Text};
  case kSsVariant: return {typecode::Variant, CellKind::Text};

  // TINYINT maps to the unsigned code.
  case SQL_TINYINT: return {typecode::UnsignedTinyInt, CellKind::Integer};
  case SQL_SMALLINT: return {typecode::SmallInt, CellKind::Integer};
  case SQL_INTEGER: return {typecode::Integer, CellKind::Integer};
  case SQL_BIGINT: return {typecode::BigInt, CellKind::Integer};
  case SQL_REAL: return {typecode::Single, CellKind::Real};
  case SQL_FLOAT:
  case SQL_DOUBLE: return {typecode::Double, CellKind::Real};
  case SQL_NUMERIC:
  // NUMERIC named "smallmoney" gives Currency and one named "decimal" gives Numeric; both are read
  // as Decimal cells.
  case SQL_DECIMAL: return {isMoney(typeName) ? typecode::Currency : typecode::Numeric, CellKind::Decimal};
  case SQL_BIT: return {typecode::Boolean, CellKind::Boolean};
  case SQL_GUID: return {typecode::GUID, CellKind::Guid};

  case SQL_BINARY: return {typecode::Binary, CellKind::Bytes};
  case SQL_VARBINARY: return {typecode::VarBinary, CellKind::Bytes};
  case SQL_LONGVARBINARY: return {typecode::LongVarBinary, CellKind::Bytes};

  case SQL_TYPE_DATE:
  case SQL_DATE: return {typecode::DBDate, CellKind::Date};
  case SQL_TYPE_TIME:
  case SQL_TIME: return {typecode::DBTime, CellKind::Time};
  // The type code stays DBTime, but the cell is read as text and not as a time structure; the
  // offset timestamp below is read the same way.
  case kSsTime2: return {typecode::DBTime, CellKind::DateTimeText};
  case SQL_TYPE_TIMESTAMP:
  case SQL_TIMESTAMP: return {typecode::DBTimeStamp, CellKind::Timestamp};
  case kSsTimestampOffset: return {typecode::DBTimeStamp, CellKind::DateTimeText};

  default:
    // Intervals, user-defined types and those only one driver knows: the driver's text is the most
    // faithful thing we can show.
    return {typecode::VarWChar, CellKind::Text};
  }
}

} // namespace db
