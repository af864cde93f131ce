/*
 * Writes counts with a space between each group of three digits and milliseconds as seconds with a
 * decimal comma, then joins the two into one statement's figures.
 */
#include "history/figures.h"

namespace history {

QString CountText(qint64 count) {
  QString digits = QString::number(qAbs(count));
  for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(' '));
  return count < 0 ? QLatin1Char('-') + digits : digits;
}

QString SecondsText(qint64 ms, int decimals) {
  qint64 scale = 1;
  // With decimals 1 and ms 1534: scale is 100, units is 15 and unitsPerSecond is 10, so "1" and
  // ",5" give "1,5 с". The division drops the remainder rather than rounding it.
  for (int i = decimals; i < 3; ++i) scale *= 10;
  const qint64 units = ms / scale; // whole units of the last decimal shown
  qint64 unitsPerSecond = 1;
  for (int i = 0; i < decimals; ++i) unitsPerSecond *= 10;
  QString text = CountText(units / unitsPerSecond);
  if (decimals > 0)
    text += QLatin1Char(',') + QString::number(units % unitsPerSecond).rightJustified(decimals, QLatin1Char('0'));
  return text + QStringLiteral(" с");
}

QString StatementFigures(qint64 rows, qint64 ms) {
  if (rows < 0) return QStringLiteral("Выполнено (%1)").arg(SecondsText(ms));
  return QStringLiteral("Строк: %1 (%2)").arg(CountText(rows), SecondsText(ms));
}

} // namespace history
