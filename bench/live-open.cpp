// live-open: Live Query over 100,000 rows of five columns from Ctrl+Alt+E until its window
// is shown, against the query window's run of the same select until its grid is shown (the
// runner's fetch path, grid-fetch), in the same process and run after run.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QTimer>

#include "catbench.h"
#include "common/commands.h"
#include "connection/connectionservice.h"
#include "editor/editform.h"
#include "editor/synedit.h"
#include "scriptedui.h"

namespace {

constexpr int kRows = 100000;
constexpr int kRuns = 7;
const char* const kDatabase = "tvx_bench_live";
const QString kSelect = QStringLiteral("select id, b, v, n, t from live5");

[[noreturn]] void fail(const char* what) { catbench::fail("live-open", what); }

void makeDatabase() {
  catbench::pgEnsureTable(kDatabase, "live5",
                          QStringLiteral("create table live5(id int primary key, b bigint, v varchar(30), "
                                         "n numeric(12,2), t timestamp); insert into live5 select g, "
                                         "g::bigint * 1000003, 'name ' || g, g / 7.0, timestamp '2024-01-01' + "
                                         "g * interval '1 second' from generate_series(1, %1) g; "
                                         "vacuum analyze live5")
                              .arg(kRows));
}

} // namespace

int main(int argc, char** argv) {
  testenv::init();
  // A widget application, since both paths show windows.
  QApplication app(argc, argv);
  makeDatabase();
  TConnectionService connection;
  try {
    connection.Open(testenv::pgConnectionString(kDatabase));
  } catch (const std::exception&) {
    fail("connect");
  }
  ScriptedUi ui;
  auto* w = new TEditForm(connection, nullptr);
  w->resize(1000, 700);
  w->show();
  w->SynEdit->setText(kSelect);

  // Triggers the execute action and spins a local loop that polls every 2 ms until the window
  // stops running, then paints it, so the timing ends with the grid on screen.
  auto runGrid = [&] {
    w->Commands().Action(u"actSQLExecute")->trigger();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (!w->IsRunning()) loop.quit();
    });
    poll.start(2);
    loop.exec();
    w->repaint();
    QApplication::processEvents();
  };
  int shownRows = 0;
  // Answers the live query's window: shows and paints it, records how many rows its grid holds,
  // then rejects it to close it; the check after each trigger relies on this having run by the
  // time trigger returns.
  ui.onDialog = [&](QDialog* d) {
    d->show();
    d->repaint();
    QApplication::processEvents();
    shownRows = d->findChild<QAbstractItemView*>(QStringLiteral("DBGrid"))->model()->rowCount();
    return int(QDialog::Rejected);
  };
  // Untimed, so the session's opening weighs on no measured run of either side.
  runGrid(); // opens the window's own session
  std::vector<double> ours, grid;
  // Each run times the grid first and the live query right after, on the same window.
  for (int i = 0; i < kRuns; ++i) {
    grid.push_back(catbench::seconds(runGrid));
    ours.push_back(catbench::seconds([&] { w->Commands().Action(u"actLiveQuery")->trigger(); }));
    // All 100,000 rows must have reached the live grid, or the timing would not cover the whole
    // result.
    if (shownRows != kRows) fail("the live query's rows");
  }
  delete w;
  catbench::reportPairs("live-open", "time", ours, grid, "s");
  return 0;
}
