#pragma once
// The catalogue the object list benchmarks write and read: 20,000 entries with about 4 KB
// of source each, most of it ASCII, a quarter with Russian comments (UTF-8 in the file).
#include <QString>

#include <vector>

#include "catalogue/prcinfo.h"

namespace dblbench {

constexpr int kEntries = 20000;

inline std::vector<TPrcInfo> entries() {
  const QString owners[] = {QStringLiteral("dbo"), QStringLiteral("app"), QStringLiteral("report")};
  const QString line =
      QStringLiteral("  select @total = @total + qty from dbo.OrderLines where order_id = @id -- line\r\n");
  const QString russian = QStringLiteral("  -- пересчитать итоги заказа после изменения строк\r\n");
  std::vector<TPrcInfo> out(kEntries);
  for (int i = 0; i < kEntries; ++i) {
    TPrcInfo& e = out[size_t(i)];
    e.Owner = owners[i % 3];
    e.Name = QStringLiteral("usp_Order_%1").arg(i, 5, 10, QLatin1Char('0'));
    e.CreateDate = 44000 + i * 0.01;
    e.ModifyDate = 45000 + i * 0.01;
    e.IsFunc = i % 4 == 0;
    QString body = QStringLiteral("create procedure %1.%2 @id int\r\nas\r\nbegin\r\n").arg(e.Owner, e.Name);
    for (int l = 0; l < 46; ++l) body += (i % 4 == 1 && l % 10 == 0) ? russian : line;
    body += QStringLiteral("end\r\n");
    e.Definition = body;
  }
  return out;
}

} // namespace dblbench
