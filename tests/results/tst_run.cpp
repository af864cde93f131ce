// Running a query window's batch: what the result panel shows, stopping, the window's own
// session, closing while runs go on. Against the test PostgreSQL and a SQLite file.
#include <QtTest>

#include "app/mainform.h"
#include "connection/connectionservice.h"
#include "db/connection.h"
#include "resultprobe.h"
#include "results/process.h"
#include "results/runner.h"
#include "scriptedui.h"
#include "testenv.h"

using probe::Describe;
using probe::Run;

namespace {

// The whole panel for a batch that leaves no grid, no row count and no message, as the "no count
// at all" row expects; the text before the colon is the kind of entry as Describe writes it.
const QString kNoResults = "green: The command completed with no results returned";
// The entry a run ends with when Esc or the main window's close stops it; any grids already shown
// stay in front of it.
const QString kStopped = "red: Выполнение прервано пользователем";
using probe::kOneRow;

// Records the run-state panel as every step of a run leaves it: each step reaches the
// window as one call from the worker, and the panel is read before the next one runs.
class StepRecorder : public QObject {
public:
  // The worker hands its steps over through the window's runner.
  explicit StepRecorder(TEditForm* w) : m_w(w) { w->findChild<TRunner*>()->installEventFilter(this); }
  // Distinct states in the order seen: a call that leaves the panel as it was adds nothing, so
  // repeated calls within one phase collapse into one entry.
  QStringList states;

protected:
  // The filter sees each call before the runner handles it, so the first state recorded is the one
  // the panel had before the run's first step, and the state the run's last step left is read when
  // the runner's closing call arrives.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MetaCall) {
      const QString s = probe::RunState(m_w);
      if (states.isEmpty() || states.last() != s) states << s;
    }
    // Returning false lets every call go on to the runner; the recorder only watches.
    return false;
  }

private:
  // Not owned: the window has to outlive the recorder, as it does for a recorder on a test's
  // stack.
  TEditForm* m_w;
};

} // namespace

// One connection service, opened in initTestCase, serves every test; each test makes its windows
// through newWindow, and cleanup deletes them after the test.
class TestRun : public QObject {
  Q_OBJECT

  QString m_db;
  // The runs need a connection and query windows, no main window.
  TConnectionService* m_connection = nullptr;
  // Guarded pointers: a window a test deletes itself turns null, and cleanup's delete of a null
  // pointer does nothing.
  QList<QPointer<TEditForm>> m_windows;

  TEditForm* newWindow() {
    // No parent, so nothing else deletes the window; m_windows and cleanup do.
    auto* w = new TEditForm(*m_connection, nullptr);
    m_windows << w;
    w->show();
    // The user's keys reach the window he is in.
    QApplication::setActiveWindow(w);
    return w;
  }
  // Opening and then reporting the state change; sessionsPerWindow expects a reconnect made this
  // way to drop the windows' earlier sessions.
  void connectTo(const QString& connectionString) {
    m_connection->Open(connectionString);
    m_connection->OnConnectStateChanged();
  }
  // Deletes the edit windows the main form lists, skipping the main form's own EditForm.
  static void closeAll(TMainForm* main) {
    for (TEditForm* w : main->EditForms())
      if (w != main->EditForm) delete w;
  }

private slots:
  void initTestCase() {
    m_db = testenv::pgFreshDatabase("tvx_results_run");
    // 25000 rows give progressEveryTenThousand two progress steps, at 10000 and 20000.
    QVERIFY(testenv::pgExec("create table nums(n int); insert into nums select generate_series(1, 25000);", m_db));
    m_connection = new TConnectionService;
    connectTo(testenv::pgConnectionString(m_db));
  }
  void cleanupTestCase() { delete m_connection; }
  void cleanup() {
    for (const QPointer<TEditForm>& w : std::as_const(m_windows)) delete w;
    m_windows.clear();
  }

  void batches_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("shown");
    // A grid entry lists its column titles, then rows joined by "; " and values within a row by
    // "|"; each grid is followed by its row-count entry.
    QTest::newRow("two selects") << "select 1 as a; select 'x' as b, 2 as c"
                                 << QStringList{"grid a: 1", kOneRow, "grid b,c: x|2", kOneRow};
    // Notices before a grid gather into one message entry; a notice after it joins the grid's
    // row-count entry.
    QTest::newRow("messages around grids")
        << "do $$ begin raise notice 'one'; raise notice 'two'; end $$;\n"
           "select 1 as a;\n"
           "do $$ begin raise notice 'three'; end $$;"
        << QStringList{"green: NOTICE: one|NOTICE: two", "grid a: 1", "green: Строк: 1 (t)|NOTICE: three"};
    // The figures say what there is to say; the words for no results come only without them.
    QTest::newRow("update alone") << "create temp table u(x int); update u set x = 1"
                                  << QStringList{"green: Строк: 0 (t)|Строк: 0 (t)"};
    // A DO block with an empty body gives no count and no message, so the no-results text is the
    // only entry.
    QTest::newRow("no count at all") << "do $$ begin end $$" << QStringList{kNoResults};
    // Zero rows still give a grid with its titles, followed by a zero count.
    QTest::newRow("empty result") << "select 1 as a, 'b' as b where false"
                                  << QStringList{"grid a,b:", "green: Строк: 0 (t)"};
    // The padded char(10) shows trimmed, a null varchar as an empty cell, a null int as "null",
    // and the text value without its trailing blanks.
    QTest::newRow("char trimmed, nulls")
        << "select 'ab'::char(10) as c, null::varchar(5) as v, null::int as i, 'x  '::text as t"
        << QStringList{"grid c,v,i,t: ab||null|x", kOneRow};
    // A failing statement ends the batch, so an error in the first one leaves only the error.
    QTest::newRow("syntax error first") << "selec 1; select 2 as a"
                                        << QStringList{"red: ERROR: syntax error at or near \"selec\""};
    // Grids before the failing statement stay; the statement after it never runs.
    QTest::newRow("error in the third statement")
        << "select 1 as a; select 2 as b; select 1/0; select 3 as c"
        << QStringList{"grid a: 1", kOneRow, "grid b: 2", kOneRow, "red: ERROR: division by zero"};
    // The session fetches in blocks: its driver declares a cursor around the statement and
    // appends the first fetch, which a closing line comment must not swallow.
    QTest::newRow("closing line comment") << "select pg_sleep(0) as s, generate_series(1, 2) as g -- w1"
                                          << QStringList{"grid s,g: |1; |2", "green: Строк: 2 (t)"};
    // Comments on their own lines and before a semicolon must neither join statements nor hide the
    // separator.
    QTest::newRow("line comments between statements") << "select 1 as a -- first\n;\n-- second\nselect 2 as b -- last"
                                                      << QStringList{"grid a: 1", kOneRow, "grid b: 2", kOneRow};
    // The 400-character value shows its first 300 characters followed by " <...>"; the 10 MB value
    // is cut at the same length.
    QTest::newRow("long value cut")
        << "select repeat('ab', 200) as t, repeat('x', 10 * 1024 * 1024) as big"
        << QStringList{"grid t,big: " + QString("ab").repeated(150) + " <...>|" + QString(300, 'x') + " <...>",
                       kOneRow};
  }
  // After a finished run the panel is shown, its close action enabled, and the run-state text
  // empty.
  void batches() {
    QFETCH(QString, sql);
    TEditForm* w = newWindow();
    QVERIFY(Run(w, sql));
    QTEST(Describe(w), "shown");
    QVERIFY(w->Panel->isVisible());
    QVERIFY(testenv::action(w, "actCloseRes")->isEnabled());
    QCOMPARE(probe::RunState(w), QString());
  }

  // 101 selects: the first 100 give a grid and a count each, 200 entries, and the 101st gives the
  // limit error instead, 201 in all; entries 198 and 199 belong to the hundredth set.
  void tooManySets() {
    TEditForm* w = newWindow();
    QStringList batch;
    for (int i = 1; i <= 101; ++i) batch << QString("select %1 as n").arg(i);
    QVERIFY(Run(w, batch.join(";\n")));
    const QStringList shown = Describe(w);
    QCOMPARE(shown.size(), 201);
    QCOMPARE(shown[198], "grid n: 100");
    QCOMPARE(shown[199], kOneRow);
    QCOMPARE(shown.last(), "red: Превышено максимальное число наборов данных.");
  }

  void caretStaysInViewAfterARun() {
    TEditForm* w = newWindow();
    QStringList batch;
    for (int i = 1; i <= 101; ++i) batch << QString("select %1 as n;").arg(i);
    // The text ends with a newline, so Ctrl+End leaves the caret on the empty line after the last
    // statement, which CaretLine reports as 101.
    w->SynEdit->setText(batch.join('\n') + '\n');
    w->SynEdit->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(w->SynEdit->CaretLine(), 101);
    // Ctrl+E with nothing selected runs the whole text.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!w->IsRunning(), 30000);
    QVERIFY(w->Panel->isVisible());
    QTest::qWait(50); // every layout the run's end posted has run
    // The panel took two thirds of the window; the editor, a third of it, still shows the caret.
    QVERIFY(w->SynEdit->height() < w->findChild<QWidget*>("MainPanel")->height() / 2);
    // Scintilla counts lines from 0, like the 101 checked here; the message shows the visible
    // range counted from 1.
    const long first = w->SynEdit->SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE);
    const long shown = w->SynEdit->SendScintilla(QsciScintilla::SCI_LINESONSCREEN);
    QVERIFY2(first <= 101 && 101 < first + shown,
             qPrintable(QString("lines %1-%2 shown").arg(first + 1).arg(first + shown)));
  }

  void selectionRunsAlone() {
    TEditForm* w = newWindow();
    w->SynEdit->setText("select 1 as first;\nselect 2 as second;");
    w->SynEdit->setSelection(1, 0, 1, 19);
    w->SynEdit->setFocus();
    QTest::keyClick(w->SynEdit, Qt::Key_E, Qt::ControlModifier);
    QTRY_VERIFY(!w->IsRunning());
    QCOMPARE(Describe(w), (QStringList{"grid second: 2", kOneRow}));
  }

  void keysWhileRunningAndIdle() {
    TEditForm* w = newWindow();
    // Esc while idle: the stop action is disabled, nothing happens.
    QVERIFY(!testenv::action(w, "actSQLStop")->isEnabled());
    QTest::keyClick(w->SynEdit, Qt::Key_Escape);
    QVERIFY(!w->IsRunning());

    // The half-second sleep keeps the run going through the checks below; until it ends the panel
    // is not shown.
    probe::Start(w, "select pg_sleep(0.5) as s, 1 as a");
    QVERIFY(w->IsRunning());
    QVERIFY(!testenv::action(w, "actSQLExecute")->isEnabled());
    QVERIFY(testenv::action(w, "actSQLStop")->isEnabled());
    QVERIFY(!w->Panel->isVisible());
    // Ctrl+E and a direct call while running: the run goes on, alone.
    QTest::keyClick(w->SynEdit, Qt::Key_E, Qt::ControlModifier);
    // A direct RunQuery while running is refused like the key.
    w->RunQuery("select 2 as b");
    // A running window refuses to close.
    QVERIFY(!w->close());
    QTRY_VERIFY(!w->IsRunning());
    // Only the first batch shows: neither the Ctrl+E nor the RunQuery batch ran after it.
    QCOMPARE(Describe(w), (QStringList{"grid s,a: |1", kOneRow}));
    QVERIFY(testenv::action(w, "actSQLExecute")->isEnabled());
    QVERIFY(!testenv::action(w, "actSQLStop")->isEnabled());
  }

  void escStopsARunningStatement() {
    TEditForm* w = newWindow();
    probe::Start(w, "select 1 as a; select pg_sleep(30)");
    QTRY_VERIFY(probe::RunState(w) == "Выполнение...");
    // The pause gives the batch time to reach the 30-second sleep before Esc.
    QTest::qWait(200);
    QElapsedTimer t;
    t.start();
    QTest::keyClick(w->SynEdit, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!w->IsRunning(), 5000);
    // Esc must cancel the sleep on the server, not wait for it: the run ends within a second.
    QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(Describe(w), (QStringList{"grid a: 1", kOneRow, kStopped}));
    // The session stays usable.
    QVERIFY(Run(w, "select 2 as b"));
    QCOMPARE(Describe(w), (QStringList{"grid b: 2", kOneRow}));
  }

  void escDuringAFetchKeepsTheRowsRead() {
    TEditForm* w = newWindow();
    probe::Start(w, "select g from generate_series(1, 5000000) g");
    // Progress text appears once rows are arriving, so Esc lands in the middle of the fetch.
    QTRY_VERIFY(probe::RunState(w).startsWith("Получено"));
    QTest::keyClick(w->SynEdit, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!w->IsRunning(), 5000);
    // Two entries: the grid with the rows read so far and the stopped entry; no row count.
    QCOMPARE(w->Panel->CompList.size(), 2);
    auto* grid = qobject_cast<TResultGrid*>(w->Panel->CompList[0]);
    QVERIFY(grid);
    // At least the first block of 10000 rows is kept and in order, so row 9999 holds 10000.
    QVERIFY(grid->Model()->rowCount() >= 10000);
    QVERIFY(grid->Model()->rowCount() < 5000000);
    QCOMPARE(grid->Model()->VTGetText(9999, 0), "10000");
    QCOMPARE(Describe(w->Panel->CompList[1]), kStopped);
  }

  void progressEveryTenThousand() {
    TEditForm* w = newWindow();
    StepRecorder steps(w);
    // The notice comes first; the select's 25000 rows report progress at 10000 and 20000 only,
    // then the finishing state.
    QVERIFY(Run(w, "do $$ begin raise notice 'counted too'; end $$; select n from nums order by n"));
    // The last call is the runner's note that the run ended, after the state was cleared.
    QCOMPARE(steps.states,
             (QStringList{"", "Выполнение...", "Получено: 10000", "Получено: 20000", "Завершение...", ""}));
    QCOMPARE(probe::RunState(w), QString());
    // Index 1 is the grid, since the notice's message entry is at index 0.
    QCOMPARE(qobject_cast<TResultGrid*>(w->Panel->CompList[1])->Model()->rowCount(), 25000);
  }

  void sessionsPerWindow() {
    // Temporary tables live in the window's session, between its runs, and nowhere else.
    TEditForm* a = newWindow();
    TEditForm* b = newWindow();
    QVERIFY(Run(a, "create temp table mine(x int); insert into mine values (7)"));
    QVERIFY(Run(a, "select x from mine"));
    QCOMPARE(Describe(a), (QStringList{"grid x: 7", kOneRow}));
    QVERIFY(Run(b, "select x from mine"));
    // Window b has a session of its own, where a's temporary table does not exist.
    QVERIFY(Describe(b).value(0).startsWith("red: ERROR: relation \"mine\" does not exist"));
    // Connecting again drops the sessions.
    connectTo(testenv::pgConnectionString(m_db));
    QVERIFY(Run(a, "select x from mine"));
    QVERIFY(Describe(a).value(0).startsWith("red: ERROR: relation \"mine\" does not exist"));
  }

  void threeWindowsAtOnce() {
    QList<TEditForm*> windows{newWindow(), newWindow(), newWindow()};
    // Each run sleeps for a second and reports the backend it ran on.
    for (TEditForm* w : windows) probe::Start(w, "select pg_backend_pid() as pid, pg_sleep(1) as s");
    for (TEditForm* w : windows) QVERIFY(w->IsRunning());
    QElapsedTimer t;
    t.start();
    for (TEditForm* w : windows) QTRY_VERIFY_WITH_TIMEOUT(!w->IsRunning(), 10000);
    // Three one-second runs ending within 2.5 s means they ran side by side.
    QVERIFY2(t.elapsed() < 2500, "the runs waited for each other");
    QSet<QString> pids;
    for (TEditForm* w : windows)
      pids << qobject_cast<TResultGrid*>(w->Panel->CompList.value(0))->Model()->VTGetText(0, 0);
    // Four distinct pids: one per window session plus the service's own connection.
    pids << m_connection->DB.query("select pg_backend_pid()").value(0).value(0).toString();
    QCOMPARE(pids.size(), 4);
  }

  void lostConnectionMidFetch() {
    TEditForm* w = newWindow();
    // The pid of the window's own session, the backend terminated below.
    QVERIFY(Run(w, "select pg_backend_pid() as pid"));
    const QString pid = qobject_cast<TResultGrid*>(w->Panel->CompList.value(0))->Model()->VTGetText(0, 0);
    probe::Start(w, "select g, 'row ' || g as t from generate_series(1, 5000000) g");
    QTRY_VERIFY(probe::RunState(w).startsWith("Получено"));
    // Terminated from a separate connection while the window is still fetching.
    QVERIFY(testenv::pgExec("select pg_terminate_backend(" + pid + ")"));
    QTRY_VERIFY_WITH_TIMEOUT(!w->IsRunning(), 10000);
    QCOMPARE(w->Panel->CompList.size(), 2);
    QVERIFY(qobject_cast<TResultGrid*>(w->Panel->CompList[0])->Model()->rowCount() >= 10000);
    // The rows read before the loss stay, followed by an error entry.
    QVERIFY(Describe(w->Panel->CompList[1]).startsWith("red: "));
    // The window stays usable: the next run connects anew.
    QVERIFY(Run(w, "select 5 as a"));
    QCOMPARE(Describe(w), (QStringList{"grid a: 5", kOneRow}));
  }

  void destroyingARunningWindow() {
    // Not a user's way (a running window refuses to close), but the program's end is one.
    QPointer<TEditForm> w = newWindow();
    probe::Start(w, "select pg_sleep(30)");
    QTest::qWait(200);
    QElapsedTimer t;
    t.start();
    // The window's destruction has to stop the 30-second sleep, ending within two seconds.
    delete w;
    QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
    // The guarded pointer turned null, so cleanup deletes nothing twice.
    QVERIFY(!w);
  }

  void closingStopsEveryRun() {
    ScriptedUi ui;
    // One scripted answer, Yes, for the box the close may show.
    ui.answers = {QMessageBox::Yes};
    static int forced = 0;
    // Replaced by a counter: the close has to finish without a forced exit.
    TMainForm::ForcedExit = [](int) { ++forced; };
    TMainForm main;
    QVERIFY(main.ConnectWith(testenv::pgConnectionString(m_db)));
    main.show();
    QList<TEditForm*> windows;
    for (int i = 0; i < 3; ++i) {
      testenv::action(&main, "actNew")->trigger();
      // A new window is the last one the main form lists.
      windows << main.EditForms().last();
      probe::Start(windows.last(), "select pg_sleep(30)");
    }
    QTest::qWait(300);
    QElapsedTimer t;
    t.start();
    // The close succeeds with three windows running and stops all three within a second.
    QVERIFY(main.close());
    QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(forced, 0);
    for (TEditForm* w : windows) {
      QVERIFY(!w->IsRunning());
      // Each window shows only the stopped entry, having no grid before the sleep.
      QCOMPARE(Describe(w), QStringList{kStopped});
    }
    // These windows belong to the main form, not m_windows, so they are deleted here before main
    // goes out of scope.
    closeAll(&main);
  }

  void sqlite() {
    const QString file = testenv::tempPath("run.db");
    // "one   " is stored with trailing blanks and shown trimmed; the null name shows as an empty
    // cell.
    QVERIFY(testenv::sqliteExec(file,
                                "create table t(id integer, name varchar(10)); "
                                "insert into t values (1, 'one   '), (2, null);"));
    connectTo(testenv::sqliteConnectionString(file));
    TEditForm* w = newWindow();
    QVERIFY(Run(w, "select id, name from t order by id; select count(*) as c from t; select * from nowhere"));
    QCOMPARE(Describe(w), (QStringList{"grid id,name: 1|one; 2|", "green: Строк: 2 (t)", "grid c: 2", kOneRow,
                                       "red: no such table: nowhere (1)"}));
    // Puts the PostgreSQL connection back on the shared service.
    connectTo(testenv::pgConnectionString(m_db));
  }
};

TARVENIX_TEST_MAIN(TestRun)
#include "tst_run.moc"
