#pragma once
// Shift+F4 of a window: the blocks written to a new workbook in the temporary folder and
// opened with the desktop's application for such files; a failure is shown in the
// application's error box.
#include <vector>

#include "results/excelexport.h"

class QWidget;

void ExportAndOpen(QWidget* parent, const std::vector<TExportBlock>& blocks);
