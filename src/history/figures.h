#pragma once
// How the program writes a statement's figures: "Строк: 1 234 (0,015 с)". The message memo,
// the status bar and the history window say it the same way.
#include <QString>

namespace history {

// 1234567 → "1 234 567".
QString CountText(qint64 count);
// Milliseconds as seconds with a decimal comma: 15 → "0,015 с"; decimals 1 → "0,0 с".
QString SecondsText(qint64 ms, int decimals = 3);
// rows -1 (no count from the server): "Выполнено (0,015 с)".
QString StatementFigures(qint64 rows, qint64 ms);

} // namespace history
