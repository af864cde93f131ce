#include "common/utils.h"

#include <algorithm>
#include <iterator>

namespace {

enum TypeClass { None, Number, Text, Decimal };

struct FieldType {
  int code;
  const char* name;
  TypeClass cls;
};

// Sorted by code, for the binary search below.
constexpr FieldType kFieldTypes[] = {
    {0, "Empty", None},         {2, "SmallInt", Number},       {3, "Integer", Number},
    {4, "Single", Number},      {5, "Double", Number},         {6, "Currency", Number},
    {7, "Date", None},          {8, "BSTR", Text},             {9, "IDispatch", None},
    {10, "Error", None},        {11, "Boolean", None},         {12, "Variant", None},
    {14, "Decimal", Number},    {16, "TinyInt", Number},       {17, "UnsignedTinyInt", Number},
    {18, "UnsignedSmallInt", Number}, {19, "UnsignedInt", Number}, {20, "BigInt", Number},
    {21, "UnsignedBigInt", Number}, {64, "FileTime", None},    {72, "GUID", None},
    {128, "Binary", None},      {129, "Char", Text},           {130, "WChar", Text},
    {131, "Numeric", Decimal},  {132, "UserDefined", None},    {133, "DBDate", None},
    {134, "DBTime", None},      {135, "DBTimeStamp", None},    {136, "Chapter", None},
    {137, "DBFileTime", None},  {138, "PropVariant", None},    {139, "VarNumeric", None},
    {200, "VarChar", Text},     {201, "LongVarChar", Text},    {202, "VarWChar", Text},
    {203, "LongVarWChar", Text}, {204, "VarBinary", None},     {205, "LongVarBinary", None},
    {8192, "Array", None},
};

const FieldType* find(int code) {
  auto it = std::lower_bound(std::begin(kFieldTypes), std::end(kFieldTypes), code,
                             [](const FieldType& t, int c) { return t.code < c; });
  return it != std::end(kFieldTypes) && it->code == code ? it : nullptr;
}

} // namespace

QString FieldTypeName(int code) {
  const FieldType* t = find(code);
  return QString::fromLatin1(t ? t->name : "NoDef");
}

bool IsNumberType(int code) {
  const FieldType* t = find(code);
  return t && (t->cls == Number || t->cls == Decimal);
}

bool IsTextType(int code) {
  const FieldType* t = find(code);
  return t && t->cls == Text;
}

bool IsDecimalType(int code) {
  const FieldType* t = find(code);
  return t && t->cls == Decimal;
}
