// dbl-write: 20,000 catalogue entries written to an object list file, against writing the
// file's own bytes raw in one buffered pass.
#include <QCoreApplication>

#include "catalogue/objectlist.h"
#include "catbench.h"
#include "dblbench.h"

// Saves the generated entries once to get the object list bytes, then times 21 paired runs: those
// bytes written raw in 4096-byte chunks, then objectlist::Save rewriting its own file, reported as
// medians in milliseconds.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const std::vector<TPrcInfo> entries = dblbench::entries();
  std::vector<const TPrcInfo*> pointers;
  for (const TPrcInfo& e : entries) pointers.push_back(&e);
  const QString ours = dir.filePath("ours.dbl");
  const QString raw = dir.filePath("raw.dbl");
  // The raw side writes exactly what Save produces, so both passes write the same bytes.
  objectlist::Save(ours, pointers);
  QFile file(ours);
  file.open(QIODevice::ReadOnly);
  const QByteArray bytes = file.readAll();
  file.close();

  std::vector<double> oursTimes, rawTimes;
  for (int run = 0; run < 21; ++run) {
    rawTimes.push_back(catbench::seconds([&] {
      QFile out(raw);
      out.open(QIODevice::WriteOnly | QIODevice::Truncate);
      // The last chunk takes the remainder: 10,000 bytes go out as 4096, 4096 and 1808.
      for (qsizetype at = 0; at < bytes.size(); at += 4096)
        out.write(bytes.constData() + at, qMin<qsizetype>(4096, bytes.size() - at));
      out.close();
    }));
    oursTimes.push_back(catbench::seconds([&] { objectlist::Save(ours, pointers); }));
  }
  catbench::reportPairs("dbl-write", "time", oursTimes, rawTimes, "ms", 1000);
  return 0;
}
