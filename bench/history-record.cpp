// history-record: 1,000 runs of a trivial select in a query window on the test PostgreSQL,
// with the history recording every run against the same runs with no recorder.
#include <QApplication>

#include "catbench.h"
#include "connection/connectionservice.h"
#include "editor/editform.h"
#include "history/recorder.h"
#include "results/runner.h"

namespace {

constexpr int kSelects = 1000;
constexpr int kRounds = 5;
const char* const kDatabase = "tvx_bench_history";

double runs(TEditForm& w) {
  return catbench::seconds([&] {
    for (int i = 0; i < kSelects; ++i) {
      w.RunQuery(QStringLiteral("select %1 as n").arg(i));
      while (w.IsRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
  });
}

} // namespace

int main(int argc, char** argv) {
  testenv::init();
  QApplication app(argc, argv);
  catbench::pgEnsureDatabase(kDatabase);
  TConnectionService connection;
  connection.Open(testenv::pgConnectionString(kDatabase));
  connection.OnConnectStateChanged();
  TEditForm w(connection, nullptr);
  w.show();
  history::Recorder recorder(testenv::tempPath("history.db"), 0);
  qint64 recorded = 0;
  QObject::connect(&recorder, &history::Recorder::Recorded, &recorder, [&] { ++recorded; });
  history::Recorder::setInstance(nullptr);
  runs(w); // the session opened and the window laid out
  std::vector<double> on, off;
  for (int i = 0; i < kRounds; ++i) {
    history::Recorder::setInstance(nullptr);
    off.push_back(runs(w));
    history::Recorder::setInstance(&recorder);
    on.push_back(runs(w));
    // Every run recorded reached the file before the next round: a writer still catching up
    // would slow the next round without recording.
    while (recorded < qint64(i + 1) * kSelects) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  history::Recorder::setInstance(nullptr);
  catbench::reportPairs("history-record", "time", on, off, "s");
  return 0;
}
