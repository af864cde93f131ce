#pragma once
// How result columns of every ODBC SQL type are described to the rest of the program (the
// type codes of common/utils.h) and read into Values.
#include <QString>

namespace db {

// The way a cell is fetched from the driver.
enum class CellKind {
  Integer,      // SQL_C_SBIGINT
  Real,         // SQL_C_DOUBLE
  Decimal,      // text, kept exact
  Text,         // UTF-16 text, read in chunks
  Bytes,        // binary, read in chunks
  Timestamp,    // SQL_C_TYPE_TIMESTAMP -> OLE date
  Date,         // SQL_C_TYPE_DATE -> OLE date
  Time,         // SQL_C_TYPE_TIME -> OLE date on day 0
  DateTimeText, // text such as "2024-05-01 10:00:00.1234567 +02:00" -> OLE date (wall clock)
  Boolean,      // SQL_C_BIT
  Guid,         // SQL_C_GUID
};

struct TypeMapping {
  int code; // type code as in common/utils.h
  CellKind cell;
};

// typeName is the driver's SQL_DESC_TYPE_NAME; it tells money apart from other decimals.
TypeMapping mapSqlType(short sqlType, const QString& typeName);

} // namespace db
