#pragma once
// Reads the cells of the current row one at a time with SQLGetData. Long text and binary
// come in chunks, so a value of any size arrives whole.
#include "db/types.h"
#include "db/value.h"

namespace db {

// stmt is the SQLHSTMT positioned on a row; columns count from 1.
Value readCell(void* stmt, unsigned short column, CellKind kind);

// "2024-05-01 10:00:00.1234567 +02:00", "10:00:00.5" and the like as an OLE date of the
// wall-clock time written; false when the text is not a date or a time.
bool parseDateTimeText(const QString& text, double& oleDate);

} // namespace db
