// grid-fetch: a query window runs a select of 1,000,000 rows of five columns (int, bigint,
// varchar(30), numeric(12,2), timestamp) from Ctrl+E until its grid is shown. Its time is
// set against a bare ODBC fetch of the same rows with bound typed columns and a rowset of
// 1000; the peak memory of the program's process against psql printing the same rows to
// /dev/null (psql too holds the whole result). Also: scrolling and painting the grid of a
// million rows against one of a hundred.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "catbench.h"
#include "common/commands.h"
#include "connection/connectionservice.h"
#include "db/connection.h"
#include "editor/editform.h"
#include "editor/synedit.h"
#include "results/resultpanel.h"

extern char** environ;

namespace {

constexpr int kRows = 1000000;
constexpr int kRuns = 5;
const char* const kDatabase = "tvx_bench_grid";
const QString kSelect = QStringLiteral("select i, b, v, n, t from rows5");

[[noreturn]] void fail(const char* what) { catbench::fail("grid-fetch", what); }

void makeDatabase() {
  catbench::pgEnsureTable(kDatabase, "rows5",
                          QStringLiteral("create table rows5 as select g::int as i, g::bigint * 1000003 as b, "
                                         "('name ' || g)::varchar(30) as v, (g / 7.0)::numeric(12,2) as n, "
                                         "timestamp '2024-01-01' + g * interval '1 second' as t "
                                         "from generate_series(1, %1) g; vacuum analyze rows5")
                              .arg(kRows));
}

// The floor: the rows fetched by the driver into bound typed buffers, a rowset at a time.
double bareFetch(const QString& connectionString) {
  constexpr SQLULEN kRowset = 1000;
  catbench::BareOdbc odbc("grid-fetch", connectionString);
  SQLHSTMT stmt = odbc.stmt;
  SQLULEN fetched = 0;
  SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kRowset), 0);
  SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
  std::vector<SQLINTEGER> i(kRowset);
  std::vector<SQLBIGINT> b(kRowset);
  std::vector<SQLWCHAR> v(kRowset * 31);
  std::vector<SQLDOUBLE> n(kRowset);
  std::vector<SQL_TIMESTAMP_STRUCT> t(kRowset);
  std::vector<SQLLEN> ind(5 * kRowset);
  SQLBindCol(stmt, 1, SQL_C_SLONG, i.data(), sizeof(SQLINTEGER), &ind[0]);
  SQLBindCol(stmt, 2, SQL_C_SBIGINT, b.data(), sizeof(SQLBIGINT), &ind[kRowset]);
  SQLBindCol(stmt, 3, SQL_C_WCHAR, v.data(), 31 * sizeof(SQLWCHAR), &ind[2 * kRowset]);
  SQLBindCol(stmt, 4, SQL_C_DOUBLE, n.data(), sizeof(SQLDOUBLE), &ind[3 * kRowset]);
  SQLBindCol(stmt, 5, SQL_C_TYPE_TIMESTAMP, t.data(), sizeof(SQL_TIMESTAMP_STRUCT), &ind[4 * kRowset]);
  long rows = 0;
  const double seconds = catbench::seconds([&] {
    if (!SQL_SUCCEEDED(odbc.execute(kSelect))) fail("execute");
    for (SQLRETURN rc; (rc = SQLFetch(stmt)) != SQL_NO_DATA;) {
      if (!SQL_SUCCEEDED(rc)) fail("fetch");
      rows += long(fetched);
    }
  });
  if (rows != kRows) fail("the row count");
  return seconds;
}

// The peak resident memory of this process image. (The rusage figure would also count
// what the parent held when it forked.)
double peakKilobytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) fail("reading the peak memory");
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble();
  fail("reading the peak memory");
  return 0;
}

// One run of ours, in this process: "<seconds> <peak kilobytes>" on stdout.
int ours(int argc, char** argv) {
  QApplication app(argc, argv);
  // A query window needs the connection and nothing of the main window.
  TConnectionService connection;
  try {
    connection.Open(testenv::pgConnectionString(kDatabase));
  } catch (const std::exception&) {
    fail("connect");
  }
  auto* w = new TEditForm(connection, nullptr);
  w->resize(1000, 700);
  w->show();
  auto run = [&](const QString& sql) {
    w->SynEdit->setText(sql);
    w->Commands().Action(u"actSQLExecute")->trigger(); // what Ctrl+E does
    // The event loop the user has: it sleeps until the worker hands over a step.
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
  // Scrolling the grid to 500 places spread over it, each painted at once.
  auto scrolling = [&] {
    auto* grid = qobject_cast<QTableView*>(w->Panel->CompList.value(0));
    if (!grid) fail("our run");
    QScrollBar* bar = grid->verticalScrollBar();
    return catbench::seconds([&] {
      for (int i = 0; i < 500; ++i) {
        bar->setValue(int(qint64(bar->maximum()) * ((i * 7919) % 500) / 499));
        grid->viewport()->repaint();
      }
    });
  };
  // Rows from the end of the table, so that their texts are as long as the large grid's. The
  // first run also opens the window's own session.
  run(QStringLiteral("select i, b, v, n, t from rows5 where i > %1").arg(kRows - 100));
  const double scrollSmall = scrolling();
  const double seconds = catbench::seconds([&] { run(kSelect); });
  const double scrollLarge = scrolling();
  std::printf("%f %f %f %f\n", seconds, peakKilobytes(), scrollLarge, scrollSmall);
  delete w;
  return 0;
}

// Peak resident memory of psql -At printing the rows to /dev/null, in kilobytes.
double psqlPeak() {
  const QByteArray host = testenv::pgHost().toLatin1(), port = QByteArray::number(testenv::pgPort());
  const QByteArray select = kSelect.toUtf8();
  const char* args[] = {"psql", "-h", host.constData(),   "-p",   port.constData(), "-U", "postgres", "-d", kDatabase,
                        "-At",  "-c", select.constData(), nullptr};
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "psql", &files, nullptr, const_cast<char**>(args), environ) != 0) fail("psql");
  posix_spawn_file_actions_destroy(&files);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("psql");
  return double(usage.ru_maxrss);
}

} // namespace

int main(int argc, char** argv) {
  testenv::init();
  if (argc > 1 && qstrcmp(argv[1], "--ours") == 0) return ours(argc, argv);
  // The floor fetches on the driver settings a query window's session has (the driver
  // fetching in blocks instead of holding the whole result), so that the figure is what
  // the window adds to the driver's own work.
  if (argc > 1 && qstrcmp(argv[1], "--bare") == 0) {
    std::printf("%f\n", bareFetch(SessionConnectionString(testenv::pgConnectionString(kDatabase), true)));
    return 0;
  }
  QCoreApplication app(argc, argv);
  makeDatabase();
  // Every measured run is a process of its own, so that this one stays small: a child's
  // peak memory as the system reports it includes what its parent held.
  auto child = [](const char* mode) {
    QProcess run;
    run.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode)});
    if (!run.waitForFinished(-1) || run.exitCode() != 0) fail(mode);
    return run.readAllStandardOutput().trimmed().split(' ');
  };
  std::vector<double> ourTime, ourPeak, bareTime, psqlPeaks, scrollLarge, scrollSmall;
  for (int i = 0; i < kRuns; ++i) {
    const QList<QByteArray> ours = child("--ours");
    ourTime.push_back(ours.value(0).toDouble());
    ourPeak.push_back(ours.value(1).toDouble());
    scrollLarge.push_back(ours.value(2).toDouble());
    scrollSmall.push_back(ours.value(3).toDouble());
    bareTime.push_back(child("--bare").value(0).toDouble());
    psqlPeaks.push_back(psqlPeak());
  }
  catbench::report("grid-fetch", "scrolling 1000000 rows against 100", catbench::median(scrollLarge),
                   catbench::median(scrollSmall), "s");
  catbench::report("grid-fetch", "time", catbench::median(ourTime), catbench::median(bareTime), "s");
  catbench::report("grid-fetch", "memory", catbench::median(ourPeak) / 1024, catbench::median(psqlPeaks) / 1024, "MB");
  return 0;
}
