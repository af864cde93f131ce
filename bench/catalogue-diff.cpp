// catalogue-diff: two object list files of 20,000 entries, 1% of the sources changed by a few
// lines, compared as --diff does (both files read, the list, a unified diff of every changed
// object), against reading both files into two catalogues as dbl-read does.
#include <QCoreApplication>

#include <cstdio>

#include "catalogue/objectlist.h"
#include "catbench.h"
#include "compare/comparecli.h"
#include "dblbench.h"

int main(int argc, char** argv) {
  testenv::init();
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString a = dir.filePath("a.dbl");
  const QString b = dir.filePath("b.dbl");
  {
    std::vector<TPrcInfo> entries = dblbench::entries();
    std::vector<const TPrcInfo*> pointers;
    for (const TPrcInfo& e : entries) pointers.push_back(&e);
    objectlist::Save(a, pointers);
    // Every hundredth source: a line changed, one added, one removed.
    for (size_t i = 0; i < entries.size(); i += 100) {
      QString s = entries[i].Definition.toString();
      s.replace(QStringLiteral("begin\r\n"), QStringLiteral("begin\r\n  set nocount on\r\n"));
      const qsizetype middle = s.indexOf(QStringLiteral("where order_id"), s.size() / 2);
      s.replace(middle, 14, QStringLiteral("where line_id"));
      s.remove(s.lastIndexOf(QStringLiteral("  select")), 80);
      entries[i].Definition = s;
    }
    objectlist::Save(b, pointers);
  }
  FILE* sink = std::fopen("/dev/null", "w");
  std::vector<double> oursTimes, readTimes;
  for (int run = 0; run < 11; ++run) {
    // Both catalogues held at once, as any comparison of the two needs them.
    readTimes.push_back(catbench::seconds([&] {
      TPrcList listA, listB;
      TPrcDict dictA, dictB;
      objectlist::Load(a, listA, dictA);
      objectlist::Load(b, listB, dictB);
    }));
    int code = 0;
    oursTimes.push_back(catbench::seconds([&] { code = RunDiffCommand(QString(), a, b, sink, stderr); }));
    if (code != 1) catbench::fail("catalogue-diff", "the comparison");
  }
  std::fclose(sink);
  catbench::reportPairs("catalogue-diff", "time", oursTimes, readTimes, "ms", 1000);
  return 0;
}
