// Execution plans of a query window on SQL Server: the SET options around the batch, sent off
// again whatever happened (an error, Esc), so the window's next run gives results, not plans;
// and, on a real server, the plans themselves. The stand-in accepts SET SHOWPLAN_XML and SET
// STATISTICS XML and ignores them (it runs the batch and returns no plan): against it the
// statements it received are checked in its request log.
#include <QtTest>

#include "connection/connectionservice.h"
#include "planprobe.h"
#include "testenv.h"

using planprobe::Describe;
using planprobe::Press;

namespace {

// The batches the stand-in received from offset on in its log, as it wrote them (Python's
// repr, quotes included).
QStringList batchesSince(qint64 offset) {
  QFile f(qEnvironmentVariable("TARVENIX_TEST_SQLSERVER_LOG"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  f.seek(offset);
  QStringList batches;
  static const QRegularExpression batch(QStringLiteral("SQL_BATCH \\(\\d+ chars\\): (.*)$"));
  for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
    const QRegularExpressionMatch m = batch.match(line);
    if (m.hasMatch()) batches << m.captured(1);
  }
  return batches;
}

qint64 logSize() { return QFileInfo(qEnvironmentVariable("TARVENIX_TEST_SQLSERVER_LOG")).size(); }

} // namespace

class TestSqlServerPlans : public QObject {
  Q_OBJECT

  TConnectionService* m_connection = nullptr;
  QPointer<TEditForm> m_w;

private slots:
  void initTestCase() {
    TARVENIX_REQUIRE_SQLSERVER();
    m_connection = new TConnectionService;
    m_connection->Open(testenv::sqlServerConnectionString());
    m_connection->OnConnectStateChanged();
    m_w = new TEditForm(*m_connection, nullptr);
    m_w->resize(1200, 800);
    m_w->show();
  }
  void cleanupTestCase() {
    delete m_w;
    delete m_connection;
  }
  void init() { TARVENIX_REQUIRE_SQLSERVER(); }
  void cleanup() {
    if (QTest::currentTestFailed()) qWarning().noquote() << "stand-in log:\n" << testenv::sqlServerLogTail();
  }

  // The option goes off after the batch also when the batch fails; the next Ctrl+E runs.
  void optionsGoOffAgain_data() {
    QTest::addColumn<bool>("actual");
    QTest::addColumn<QString>("sql");
    QTest::newRow("estimated") << false << "select id from customers where id = 1";
    QTest::newRow("estimated, failing") << false << "select id from nothing_here";
    QTest::newRow("actual") << true << "select id from customers where id = 1";
    QTest::newRow("actual, failing") << true << "select id from nothing_here";
  }
  void optionsGoOffAgain() {
    QFETCH(bool, actual);
    QFETCH(QString, sql);
    const QString option = actual ? "STATISTICS XML" : "SHOWPLAN_XML";
    const qint64 offset = logSize();
    QVERIFY(Press(m_w, sql, actual ? planprobe::kActual : planprobe::kEstimated));
    const QStringList shown = Describe(m_w);
    if (sql.contains("nothing_here")) QVERIFY2(shown.last().startsWith("red: "), qPrintable(shown.join('\n')));
    if (testenv::sqlServerIsStandin()) {
      QCOMPARE(batchesSince(offset),
               (QStringList{"'SET " + option + " ON'", "'" + sql + "'", "'SET " + option + " OFF'"}));
    } else if (!sql.contains("nothing_here")) {
      QVERIFY2(shown.last().startsWith("plan "), qPrintable(shown.join('\n')));
    }
    QVERIFY(probe::Run(m_w, "select 1 as one"));
    QCOMPARE(Describe(m_w), (QStringList{"grid one: 1", probe::kOneRow}));
  }

  void escWhileAnActualPlanRuns() {
    const qint64 offset = logSize();
    m_w->SynEdit->setText("waitfor delay '00:00:30'");
    m_w->SynEdit->setFocus();
    QTest::keyClick(m_w->SynEdit, planprobe::kActual.key(), planprobe::kActual.keyboardModifiers());
    QTRY_VERIFY(probe::RunState(m_w) == "Выполнение...");
    QTest::qWait(300);
    QTest::keyClick(m_w->SynEdit, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!m_w->IsRunning(), 10000);
    QCOMPARE(Describe(m_w), QStringList{"red: Выполнение прервано пользователем"});
    if (testenv::sqlServerIsStandin()) QCOMPARE(batchesSince(offset).last(), QString("'SET STATISTICS XML OFF'"));
    QVERIFY(probe::Run(m_w, "select 1 as one"));
    QCOMPARE(Describe(m_w), (QStringList{"grid one: 1", probe::kOneRow}));
  }

  // A real server plans each statement; an actual plan comes after the statement's rows.
  void plans() {
    TARVENIX_SKIP_ON_STANDIN("the stand-in runs a batch under SET SHOWPLAN_XML and returns no plan");
    QVERIFY(Press(m_w, "select id from customers where id = 1;\nselect count(*) from orders", planprobe::kEstimated));
    QStringList shown = Describe(m_w);
    QCOMPARE(shown.size(), 2);
    for (const QString& line : shown) QVERIFY2(line.startsWith("plan План"), qPrintable(line));
    QCOMPARE(planprobe::PlanAt(m_w, 0)->Plan().Statement.trimmed(), QString("select id from customers where id = 1"));
    QVERIFY(Press(m_w, "select id from customers where id = 1", planprobe::kActual));
    shown = Describe(m_w);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0], "grid id: 1");
    QVERIFY(planprobe::PlanAt(m_w, 1)->Plan().Actual);
  }
};

TARVENIX_TEST_MAIN(TestSqlServerPlans)
#include "tst_sqlserver_plans.moc"
