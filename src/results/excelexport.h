#pragma once
// Export of a result panel's content to a spreadsheet workbook (.xlsx): message lines as text
// cells, each grid as a bordered block under a bold centred header, one empty row between
// blocks, row 1 empty. The workbook is written row by row in the library's constant-memory
// mode, so a grid of a million rows costs no more memory than one of its rows. No widget: the
// command line and tests use it alone.
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

class THeldSet;

// The spreadsheet kind of a column of this type code: 3 a 32-bit integer, 5 a double, 8 a text,
// 11 a Boolean.
int ExcelValueKind(int fieldType);
// The number format code of a kind as the file stores it (invariant: the reader shows the
// user's own separators): "#,##0", "#,##0.00", "@", and the empty text for the general
// format.
QString ExcelNumberFormat(int kind);

// One block of the sheet: the lines of a message memo, or a grid's held set with the rows it
// shows in the order it shows them.
struct TExportBlock {
  QStringList Lines;
  bool Error = false; // the memo holds an error: its lines are red
  const THeldSet* Set = nullptr;
  qsizetype RowCount = 0;
  // The held row at a shown position; unset: the held order itself.
  std::function<qsizetype(qsizetype)> Row;
};

// An export that ended early; the workbook keeps what was written before.
class TExportError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Writes the blocks into a new workbook fileName. Throws TExportError when the sheet cannot
// hold them (more rows than a sheet holds), or the file cannot be made (something other than
// a regular file lies there); the file then holds what came before, when it could be written
// at all.
void ExportToExcel(const std::vector<TExportBlock>& blocks, const QString& fileName);
