#pragma once
// Names and classes of the column type codes the grids, exports and scripts work with. The
// codes are the ones of the classic data access type list, which the whole program uses
// to describe a column independently of the database it came from.
#include <QString>
#include <QStringView>

// The codes by name; the database layer maps every ODBC SQL type onto one of them.
namespace typecode {
enum : int {
  Empty = 0,
  SmallInt = 2,
  Integer = 3,
  Single = 4,
  Double = 5,
  Currency = 6,
  Date = 7,
  BSTR = 8,
  IDispatch = 9,
  Error = 10,
  Boolean = 11,
  Variant = 12,
  Decimal = 14,
  TinyInt = 16,
  UnsignedTinyInt = 17,
  UnsignedSmallInt = 18,
  UnsignedInt = 19,
  BigInt = 20,
  UnsignedBigInt = 21,
  FileTime = 64,
  GUID = 72,
  Binary = 128,
  Char = 129,
  WChar = 130,
  Numeric = 131,
  UserDefined = 132,
  DBDate = 133,
  DBTime = 134,
  DBTimeStamp = 135,
  Chapter = 136,
  DBFileTime = 137,
  PropVariant = 138,
  VarNumeric = 139,
  VarChar = 200,
  LongVarChar = 201,
  VarWChar = 202,
  LongVarWChar = 203,
  VarBinary = 204,
  LongVarBinary = 205,
  Array = 8192,
};
} // namespace typecode

QString FieldTypeName(int code);
bool IsNumberType(int code);
bool IsTextType(int code);
// Exact numbers kept as text, so that nothing is lost on the way to the screen or a file.
bool IsDecimalType(int code);

// s without the characters up to the space at its end: blanks, tabs, line breaks, and the
// padding of fixed-width character columns.
QStringView trimmedRight(QStringView s);
