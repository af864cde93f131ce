// dbl-read: an object list file of 20,000 entries read into the catalogue, against reading
// the file's bytes raw in one buffered pass.
#include <QCoreApplication>

#include "catalogue/objectlist.h"
#include "catbench.h"
#include "dblbench.h"

// Writes the generated entries to an object list file once, then times 21 paired runs: a raw read
// of the file in 4096-byte chunks, then objectlist::Load into a fresh list and dictionary,
// reported as medians in milliseconds.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString path = dir.filePath("catalogue.dbl");
  {
    const std::vector<TPrcInfo> entries = dblbench::entries();
    std::vector<const TPrcInfo*> pointers;
    for (const TPrcInfo& e : entries) pointers.push_back(&e);
    objectlist::Save(path, pointers);
  }

  std::vector<double> oursTimes, rawTimes;
  quint64 sum = 0;
  for (int run = 0; run < 21; ++run) {
    rawTimes.push_back(catbench::seconds([&] {
      QFile in(path);
      in.open(QIODevice::ReadOnly);
      char buffer[4096];
      // Adding each chunk's last byte gives the raw pass a result that depends on every read.
      for (qint64 n; (n = in.read(buffer, sizeof buffer)) > 0;) sum += quint8(buffer[n - 1]);
    }));
    TPrcList list;
    TPrcDict dict;
    oursTimes.push_back(catbench::seconds([&] { objectlist::Load(path, list, dict); }));
    if (list.size() != size_t(dblbench::kEntries)) std::fprintf(stderr, "dbl-read: %zu entries\n", list.size());
  }
  // Reading sum here keeps the raw loop's result in use; the space is printed on that one value
  // only.
  if (sum == 42) std::fprintf(stderr, " ");
  catbench::reportPairs("dbl-read", "time", oursTimes, rawTimes, "ms", 1000);
  return 0;
}
