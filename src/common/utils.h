#pragma once
// Names and classes of the column type codes the grids, exports and scripts work with. The
// codes are the ones of the classic data access type list, which the whole program uses
// to describe a column independently of the database it came from.
#include <QString>

QString FieldTypeName(int code);
bool IsNumberType(int code);
bool IsTextType(int code);
// Exact numbers kept as text, so that nothing is lost on the way to the screen or a file.
bool IsDecimalType(int code);
