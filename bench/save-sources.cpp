// save-sources: the sources of 20,000 objects written as a source folder (one file each,
// replaced whole), against writing the same bytes to the same number of files directly.
#include <QCoreApplication>
#include <QDir>

#include "catbench.h"
#include "compare/sourcefolder.h"
#include "compare/sourcelines.h"
#include "dblbench.h"

int main(int argc, char** argv) {
  testenv::init();
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const std::vector<TPrcInfo> entries = dblbench::entries();
  std::vector<const TPrcInfo*> pointers;
  std::vector<QByteArray> bytes;
  for (const TPrcInfo& e : entries) {
    pointers.push_back(&e);
    bytes.push_back(e.Definition.toUtf8());
  }
  std::vector<double> oursTimes, rawTimes;
  for (int run = 0; run < 7; ++run) {
    // Fresh folders each run: both write every file anew.
    const QString raw = dir.filePath(QStringLiteral("raw%1").arg(run));
    const QString ours = dir.filePath(QStringLiteral("ours%1").arg(run));
    QDir().mkpath(raw);
    rawTimes.push_back(catbench::seconds([&] {
      for (size_t i = 0; i < bytes.size(); ++i) {
        QFile out(raw + QStringLiteral("/%1.sql").arg(i));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes[i]) != bytes[i].size())
          catbench::fail("save-sources", "write");
      }
    }));
    sourcefolder::Result r;
    oursTimes.push_back(catbench::seconds([&] { r = sourcefolder::Save(ours, pointers); }));
    if (r.Written != int(entries.size())) catbench::fail("save-sources", "the source folder");
    QDir(raw).removeRecursively();
    QDir(ours).removeRecursively();
  }
  catbench::reportPairs("save-sources", "time", oursTimes, rawTimes, "ms", 1000);
  return 0;
}
