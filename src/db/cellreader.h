#pragma once
// Reads the cells of the current row one at a time with SQLGetData. Long text and binary
// come in chunks, so a value of any size arrives whole. Cells of bound columns (block
// fetching) are decoded in place from the driver's buffers.
#include <QByteArrayView>
#include <QStringView>
#include <QUuid>

#include <optional>

#include "db/types.h"
#include "db/value.h"

namespace db {

// One cell seen where it lies (a bound buffer, a Value), without a copy: valid until the
// cursor moves on. Lets a caller keep millions of cells without a heap block per cell.
struct CellRef {
  Value::Kind kind = Value::Kind::Null;
  qint64 integer = 0;   // Integer; Boolean as 0 or 1
  double real = 0;      // Real; DateTime as an OLE date
  QStringView text;     // Text, Decimal
  QByteArrayView bytes; // Bytes
  QUuid guid;           // Guid

  // A view of v's own storage; v must outlive it.
  static CellRef of(const Value& v);
  Value toValue() const;
};

// The layout of a column bound for block fetching: the C type and the bytes one cell takes.
struct BoundLayout {
  short cType = 0;
  qint64 width = 0;
};
// How to bind a column of this kind and defined size (characters, digits or bytes); nothing
// when the column cannot be bound, because its values have no useful upper size. Where the
// server does not keep values within the declared size (sizesKept false), only fixed-size
// kinds are bound.
std::optional<BoundLayout> boundLayout(CellKind kind, qint64 size, bool sizesKept);
// The cell at data, as the driver left it in a bound buffer with this indicator.
CellRef boundCell(CellKind kind, const void* data, qint64 indicator);

// stmt is the SQLHSTMT positioned on a row; columns count from 1.
Value readCell(void* stmt, unsigned short column, CellKind kind);

// "2024-05-01 10:00:00.1234567 +02:00", "10:00:00.5" and the like as an OLE date of the
// wall-clock time written; false when the text is not a date or a time.
bool parseDateTimeText(const QString& text, double& oleDate);

} // namespace db
