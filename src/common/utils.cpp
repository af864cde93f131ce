/*
 * Maps a column type code to its name and class through one table sorted by code and searched by
 * binary search; an unknown code has the name "NoDef" and belongs to no class. Each class answers
 * one of the type questions, except that Decimal types count as numbers too.
 */
#include "common/utils.h"

#include <algorithm>
#include <iterator>

namespace {

// Decimal is its own class so that IsDecimalType can pick out Numeric, while IsNumberType takes it
// together with Number.
enum TypeClass { None, Number, Text, Decimal };

struct FieldType {
  int code;
  const char* name;
  TypeClass cls;
};

// Sorted by code, for the binary search below.
constexpr FieldType kFieldTypes[] = {
    {typecode::Empty, "Empty", None},
    {typecode::SmallInt, "SmallInt", Number},
    {typecode::Integer, "Integer", Number},
    {typecode::Single, "Single", Number},
    {typecode::Double, "Double", Number},
    {typecode::Currency, "Currency", Number},
    {typecode::Date, "Date", None},
    {typecode::BSTR, "BSTR", Text},
    {typecode::IDispatch, "IDispatch", None},
    {typecode::Error, "Error", None},
    {typecode::Boolean, "Boolean", None},
    {typecode::Variant, "Variant", None},
    {typecode::Decimal, "Decimal", Number},
    {typecode::TinyInt, "TinyInt", Number},
    {typecode::UnsignedTinyInt, "UnsignedTinyInt", Number},
    {typecode::UnsignedSmallInt, "UnsignedSmallInt", Number},
    {typecode::UnsignedInt, "UnsignedInt", Number},
    {typecode::BigInt, "BigInt", Number},
    {typecode::UnsignedBigInt, "UnsignedBigInt", Number},
    {typecode::FileTime, "FileTime", None},
    {typecode::GUID, "GUID", None},
    {typecode::Binary, "Binary", None},
    {typecode::Char, "Char", Text},
    {typecode::WChar, "WChar", Text},
    {typecode::Numeric, "Numeric", Decimal},
    {typecode::UserDefined, "UserDefined", None},
    {typecode::DBDate, "DBDate", None},
    {typecode::DBTime, "DBTime", None},
    {typecode::DBTimeStamp, "DBTimeStamp", None},
    {typecode::Chapter, "Chapter", None},
    {typecode::DBFileTime, "DBFileTime", None},
    {typecode::PropVariant, "PropVariant", None},
    {typecode::VarNumeric, "VarNumeric", None},
    {typecode::VarChar, "VarChar", Text},
    {typecode::LongVarChar, "LongVarChar", Text},
    {typecode::VarWChar, "VarWChar", Text},
    {typecode::LongVarWChar, "LongVarWChar", Text},
    {typecode::VarBinary, "VarBinary", None},
    {typecode::LongVarBinary, "LongVarBinary", None},
    {typecode::Array, "Array", None},
};
// Checked at compile time: a code put out of order fails the build instead of making find miss it.
static_assert(std::is_sorted(std::begin(kFieldTypes), std::end(kFieldTypes),
                             [](const FieldType& a, const FieldType& b) { return a.code < b.code; }));

// Returns the entry for an exact code, or null: for 15, lower_bound stops at TinyInt (16), whose
// code differs.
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

QStringView trimmedRight(QStringView s) {
  // Drops every trailing character at or below U+0020, control characters included; a non-breaking
  // space stays. "ab \t" gives "ab", and an all-blank text gives an empty view. The result views s
  // itself, so s must outlive it.
  qsizetype n = s.size();
  while (n > 0 && s[n - 1].unicode() <= ' ') --n;
  return s.left(n);
}
