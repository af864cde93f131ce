#include "db/types.h"

#include "db/odbc.h"

namespace db {
namespace {

// SQL Server's own types, as its drivers report them.
constexpr short kSsVariant = -150;
constexpr short kSsXml = -152;
constexpr short kSsTime2 = -154;
constexpr short kSsTimestampOffset = -155;

// Type codes (see FieldTypeName).
enum Code {
  kSmallInt = 2, kInteger = 3, kSingle = 4, kDouble = 5, kCurrency = 6, kBoolean = 11,
  kVariant = 12, kUnsignedTinyInt = 17, kBigInt = 20, kGUID = 72, kBinary = 128, kChar = 129,
  kWChar = 130, kNumeric = 131, kDBDate = 133, kDBTime = 134, kDBTimeStamp = 135,
  kVarChar = 200, kLongVarChar = 201, kVarWChar = 202, kLongVarWChar = 203, kVarBinary = 204,
  kLongVarBinary = 205,
};

bool isMoney(const QString& typeName) {
  return typeName.compare(QLatin1String("money"), Qt::CaseInsensitive) == 0 ||
         typeName.compare(QLatin1String("smallmoney"), Qt::CaseInsensitive) == 0;
}

} // namespace

TypeMapping mapSqlType(short sqlType, const QString& typeName) {
  switch (sqlType) {
  case SQL_CHAR: return {kChar, CellKind::Text};
  case SQL_WCHAR: return {kWChar, CellKind::Text};
  case SQL_VARCHAR: return {kVarChar, CellKind::Text};
  case SQL_LONGVARCHAR: return {kLongVarChar, CellKind::Text};
  case SQL_WVARCHAR: return {kVarWChar, CellKind::Text};
  case SQL_WLONGVARCHAR: return {kLongVarWChar, CellKind::Text};
  case kSsXml: return {kLongVarWChar, CellKind::Text};
  case kSsVariant: return {kVariant, CellKind::Text};

  case SQL_TINYINT: return {kUnsignedTinyInt, CellKind::Integer};
  case SQL_SMALLINT: return {kSmallInt, CellKind::Integer};
  case SQL_INTEGER: return {kInteger, CellKind::Integer};
  case SQL_BIGINT: return {kBigInt, CellKind::Integer};
  case SQL_REAL: return {kSingle, CellKind::Real};
  case SQL_FLOAT:
  case SQL_DOUBLE: return {kDouble, CellKind::Real};
  case SQL_NUMERIC:
  case SQL_DECIMAL: return {isMoney(typeName) ? kCurrency : kNumeric, CellKind::Decimal};
  case SQL_BIT: return {kBoolean, CellKind::Boolean};
  case SQL_GUID: return {kGUID, CellKind::Guid};

  case SQL_BINARY: return {kBinary, CellKind::Bytes};
  case SQL_VARBINARY: return {kVarBinary, CellKind::Bytes};
  case SQL_LONGVARBINARY: return {kLongVarBinary, CellKind::Bytes};

  case SQL_TYPE_DATE:
  case SQL_DATE: return {kDBDate, CellKind::Date};
  case SQL_TYPE_TIME:
  case SQL_TIME: return {kDBTime, CellKind::Time};
  case kSsTime2: return {kDBTime, CellKind::DateTimeText};
  case SQL_TYPE_TIMESTAMP:
  case SQL_TIMESTAMP: return {kDBTimeStamp, CellKind::Timestamp};
  case kSsTimestampOffset: return {kDBTimeStamp, CellKind::DateTimeText};

  default:
    // Intervals, user-defined types and those only one driver knows: the driver's text is the most
    // faithful thing we can show.
    return {kVarWChar, CellKind::Text};
  }
}

} // namespace db
