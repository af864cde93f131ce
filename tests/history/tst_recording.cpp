// A query window's runs reach the history: where they ran, the text (the selection when one
// ran), each statement's figures and outcome; and the figures the window shows meanwhile.
// Against the test PostgreSQL.
#include <QtTest>

#include "../results/resultprobe.h"
#include "connection/connectionservice.h"
#include "editor/editform.h"
#include "editor/editshared.h"
#include "editor/synedit.h"
#include "history/recorder.h"
#include "history/store.h"
#include "results/resultpanel.h"
#include "testenv.h"

using history::Outcome;

class TestRecording : public QObject {
  Q_OBJECT

  QString m_db;
  TConnectionService* m_connection = nullptr;
  history::Recorder* m_recorder = nullptr;
  // The windows record through what they share, as the program's do.
  TEditShared m_shared;
  qint64 m_lastId = 0;

  // Runs sql in a new window and gives the run as the history stored it.
  std::optional<history::Run> runAndLoad(TEditForm* w, const QString& sql, int timeoutMs = 30000) {
    const qint64 before = m_lastId;
    if (!probe::Run(w, sql, timeoutMs)) return std::nullopt;
    if (!QTest::qWaitFor([&] { return m_lastId != before; }, 10000)) return std::nullopt;
    return history::Store(m_recorder->path()).load(m_lastId);
  }

private slots:
  void initTestCase() {
    m_db = testenv::pgFreshDatabase("tvx_history_rec");
    m_connection = new TConnectionService;
    m_connection->Open(testenv::pgConnectionString(m_db));
    m_connection->OnConnectStateChanged();
    m_recorder = new history::Recorder(testenv::tempPath("history.db"), 0);
    m_shared.Recorder = m_recorder;
    connect(m_recorder, &history::Recorder::Recorded, this, [this](qint64 id, int) { m_lastId = id; });
  }
  void cleanupTestCase() {
    delete m_recorder;
    delete m_connection;
  }

  void statementsRecordedAndShown() {
    TEditForm w(*m_connection, nullptr, false, &m_shared);
    w.show();
    const QString sql =
        "select n from generate_series(1, 1500) n;\n"
        "create temp table t(x int);\n"
        "insert into t values (1), (2);\n"
        "select 1/0;\n"
        "select 5";
    const std::optional<history::Run> run = runAndLoad(&w, sql);
    QVERIFY(run);
    QCOMPARE(run->text, sql);
    QCOMPARE(run->server, m_connection->ServerName());
    QCOMPARE(run->database, m_db);
    QCOMPARE(run->login, QString("postgres"));
    QCOMPARE(run->outcome, Outcome::Error);
    QCOMPARE(run->rows, 1502);
    QVERIFY(qAbs(run->started.secsTo(QDateTime::currentDateTime())) < 60);
    // The driver counts 0 rows for the create.
    QCOMPARE(run->statements.size(), size_t(4));
    QCOMPARE(run->statements[0].rows, 1500);
    QCOMPARE(run->statements[1].rows, 0);
    QCOMPARE(run->statements[2].rows, 2);
    QCOMPARE(run->statements[3].outcome, Outcome::Error);
    QVERIFY(run->statements[3].error.contains("division by zero"));
    qint64 sum = 0;
    for (const history::Statement& s : run->statements) sum += s.elapsedMs;
    QVERIFY(sum <= run->elapsedMs);
    // The memo has each statement's figures after its result; the status bar the run's time.
    QCOMPARE(probe::Describe(&w),
             (QStringList{"grid n: " +
                              [] {
                                QStringList rows;
                                for (int i = 1; i <= 1500; ++i) rows << QString::number(i);
                                return rows.join("; ");
                              }(),
                          "green: Строк: 1 500 (t)|Строк: 0 (t)|Строк: 2 (t)", "red: ERROR: division by zero"}));
    QVERIFY(QRegularExpression("^Время: \\d+,\\d{3} с$").match(w.StatusBar->panelText(2)).hasMatch());
  }

  void bigRuns() {
    TEditForm w(*m_connection, nullptr, false, &m_shared);
    w.show();
    // A text of a megabyte, kept whole.
    const QString big = "/* " + QString("x").repeated(1 << 20) + " */ select 1 as n";
    std::optional<history::Run> run = runAndLoad(&w, big);
    QVERIFY(run);
    QCOMPARE(run->text, big);
    QCOMPARE(run->rows, 1);
    // Ten thousand statements: every statement's figures kept.
    const QString many = "create temp table big(x int);\n" + QString("insert into big values (1);\n").repeated(10000);
    run = runAndLoad(&w, many, 180000); // a minute and more in the sanitizers' build
    QVERIFY(run);
    QCOMPARE(run->statements.size(), size_t(10001));
    QCOMPARE(run->rows, 10000);
    QCOMPARE(run->outcome, Outcome::Done);
  }

  void selectionAndStop() {
    TEditForm w(*m_connection, nullptr, false, &m_shared);
    w.show();
    w.SynEdit->setText("select 1 as first;\nselect 2 as second;");
    w.SynEdit->setSelection(1, 0, 1, 19);
    const qint64 before = m_lastId;
    QApplication::setActiveWindow(&w);
    w.SynEdit->setFocus();
    QTest::keyClick(w.SynEdit, Qt::Key_E, Qt::ControlModifier);
    QTRY_VERIFY(m_lastId != before);
    std::optional<history::Run> run = history::Store(m_recorder->path()).load(m_lastId);
    QVERIFY(run);
    QCOMPARE(run->text, QString("select 2 as second;"));
    QCOMPARE(run->outcome, Outcome::Done);

    probe::Start(&w, "select 1; select pg_sleep(30)");
    // While it runs, the status bar counts.
    QTRY_VERIFY(w.StatusBar->panelText(2).startsWith("Время: 0,"));
    QTRY_VERIFY(w.StatusBar->panelText(2).startsWith("Время: 1,"));
    const qint64 stopped = m_lastId;
    QTest::keyClick(w.SynEdit, Qt::Key_Escape);
    QTRY_VERIFY(m_lastId != stopped);
    run = history::Store(m_recorder->path()).load(m_lastId);
    QCOMPARE(run->outcome, Outcome::Stopped);
    QCOMPARE(run->statements.size(), size_t(2));
    QCOMPARE(run->statements.back().outcome, Outcome::Stopped);
  }
};

TARVENIX_TEST_MAIN(TestRecording)
#include "tst_recording.moc"
