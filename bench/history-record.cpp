// history-record: runs of a trivial select in a query window on the test PostgreSQL, with the
// history recording every run against the same runs in a window alike but for the recorder.
// The two take turns in blocks of 100 runs, many times, so that the machine's moods of a few
// seconds weigh on both alike; the figures are per 1,000 runs.
#include <QApplication>

#include "catbench.h"
#include "connection/connectionservice.h"
#include "editor/editform.h"
#include "editor/editshared.h"
#include "history/recorder.h"
#include "results/queryrun.h"

namespace {

constexpr int kSelects = 100;
constexpr int kPairs = 40;
const char* const kDatabase = "tvx_bench_history";

double runs(TEditForm& w) {
  return catbench::seconds([&] {
    for (int i = 0; i < kSelects; ++i) {
      w.RunQuery(QStringLiteral("select %1 as n").arg(i));
      while (w.IsRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      // The result controls a run replaces are deleted later, which the program's event loop
      // does between runs; events served from here, outside any loop, never do it, and the
      // thousands left behind would slow every later run (and so always the second of a pair).
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
  // Two windows, each on its own session, that take turns at recording: a window's place
  // among the others (made first, shown on top) weighs on both sides alike.
  history::Recorder recorder(testenv::tempPath("history.db"), 0);
  TEditShared shared;
  TEditForm first(connection, nullptr, false, &shared);
  TEditForm second(connection, nullptr, false, &shared);
  qint64 stored = 0;
  QObject::connect(&recorder, &history::Recorder::Recorded, &recorder, [&](qint64, int count) { stored += count; });
  for (TEditForm* w : {&first, &second}) {
    w->show();
    runs(*w); // the session opened and the window laid out
  }
  std::vector<double> on, off;
  for (int i = 0; i < kPairs; ++i) {
    TEditForm& recorded = i % 4 < 2 ? first : second;
    TEditForm& plain = i % 4 < 2 ? second : first;
    recorded.findChild<TQueryRun*>()->SetRecorder(&recorder);
    plain.findChild<TQueryRun*>()->SetRecorder(nullptr);
    // Which goes first changes from round to round, so that any drift over the rounds
    // weighs on both alike.
    for (const bool record : {i % 2 == 1, i % 2 == 0}) (record ? on : off).push_back(runs(record ? recorded : plain));
    // Every run recorded reached the file before the next round: a writer still catching up
    // would slow the next round without recording.
    while (stored < qint64(i + 1) * kSelects) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  catbench::reportPairs("history-record", "time per 1,000 runs", on, off, "s", 1000.0 / kSelects);
  return 0;
}
