// Execution plans in a query window, as the user gets them: the plan keys against the test
// PostgreSQL and a SQLite file, what the result panel shows, what the server is left with
// afterwards (nothing changed, the user's own transaction intact), Esc, a refused
// permission; the plan's text in the value viewer, saving a plan and opening it again.
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QtTest>

#include "app/mainform.h"
#include "db/connection.h"
#include "planprobe.h"
#include "scriptedui.h"
#include "testenv.h"
#include "viewer/viewcellform.h"

using planprobe::kActual;
using planprobe::kEstimated;

namespace {

const QString kUndone = "green: Изменения данных отменены: план получен в транзакции, которая откачена.";

QStringList describe(TEditForm* w) { return planprobe::Describe(w); }
TPlanView* planAt(TEditForm* w, int i) { return planprobe::PlanAt(w, i); }
bool press(TEditForm* w, const QString& sql, QKeyCombination key) { return planprobe::Press(w, sql, key); }

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestPlanView : public QObject {
  Q_OBJECT

  TMainForm* m_main = nullptr;
  TEditForm* m_w = nullptr;
  QString m_db;

  // The table's rows, as the count's grid shows them (its figures line left out).
  QString count() {
    if (!probe::Run(m_w, "select count(*) as n from t")) return "still running";
    return probe::Describe(m_w).value(0);
  }

private slots:
  void initTestCase() {
    m_w = probe::OpenQueryWindow(m_main, "tvx_plans", 700);
    QVERIFY(m_w);
    m_db = "tvx_plans";
    QVERIFY(
        testenv::pgExec("create table t(id int primary key, v text);"
                        "insert into t select g, 'v' || g from generate_series(1, 1000) g; analyze t;"
                        "create table secret(x int);"
                        // Left behind by a run that was killed before its cleanup.
                        "drop role if exists tvx_plan_reader; create role tvx_plan_reader login;"
                        "revoke all on secret from public;",
                        m_db));
  }
  void cleanupTestCase() {
    delete m_main;
    testenv::pgExec("drop role if exists tvx_plan_reader");
  }

  void commands() {
    QCOMPARE(testenv::action(m_w, "actEstimatedPlan")->shortcut(), QKeySequence(kEstimated));
    QCOMPARE(testenv::action(m_w, "actActualPlan")->shortcut(), QKeySequence(kActual));
    QVERIFY(m_w->findChild<QMenu*>("MenuRunQuery")->actions().contains(testenv::action(m_w, "actEstimatedPlan")));
    QVERIFY(m_w->findChild<QMenu*>("MenuRunQuery")->actions().contains(testenv::action(m_w, "actActualPlan")));
    QVERIFY(testenv::action(m_w, "actEstimatedPlan")->isEnabled());
    QVERIFY(testenv::action(m_w, "actActualPlan")->isEnabled());
  }

  // One plan per statement; a statement without a plan is said and not run.
  void estimatedPlansOfABatch() {
    QVERIFY(press(m_w, "select count(*) from t;\nset work_mem = '1MB';\ninsert into t values (2000, 'x')", kEstimated));
    QCOMPARE(describe(m_w), (QStringList{"plan План 1 (предполагаемый): Aggregate (Plain), Seq Scan [t]",
                                         "green: Нет плана, не выполнялась: set work_mem = '1MB'",
                                         "plan План 2 (предполагаемый): ModifyTable (Insert) [t], Result"}));
    QCOMPARE(planAt(m_w, 0)->Plan().Statement, QString("select count(*) from t"));
    // Nothing ran: neither the insert nor the setting.
    QCOMPARE(count(), QString("grid n: 1000"));
    QVERIFY(probe::Run(m_w, "show work_mem"));
    QVERIFY(probe::Describe(m_w).first() != "grid work_mem: 1MB");
  }

  // The statements run for their figures and what they changed is undone, as the panel says.
  void actualPlanUndoesItsChanges() {
    QVERIFY(press(m_w, "delete from t where id > 500; select count(*) from t", kActual));
    const QStringList shown = describe(m_w);
    QCOMPARE(shown, (QStringList{"plan План 1 (фактический): ModifyTable (Delete) [t], Seq Scan [t]",
                                 "plan План 2 (фактический): Aggregate (Plain), Seq Scan [t]", kUndone}));
    // The second statement saw the first one's deletes.
    const TPlan& second = planAt(m_w, 1)->Plan();
    QCOMPARE(second.Nodes[0].ActRows, 1.0);
    QCOMPARE(second.Nodes[1].ActRows, 500.0);
    QVERIFY(second.Actual);
    QVERIFY(second.Notes.join(';').contains("Выполнение: "));
    QCOMPARE(count(), QString("grid n: 1000"));
  }

  // Inside the user's own transaction the plan undoes only its own changes.
  void actualPlanKeepsTheUsersTransaction() {
    QVERIFY(probe::Run(m_w, "begin; insert into t values (3000, 'mine')"));
    QVERIFY(press(m_w, "delete from t", kActual));
    QCOMPARE(describe(m_w).last(), kUndone);
    QCOMPARE(count(), QString("grid n: 1001"));
    QVERIFY(probe::Run(m_w, "rollback"));
    QCOMPARE(count(), QString("grid n: 1000"));
  }

  // A statement that would end the plan's transaction is not sent.
  void actualPlanDoesNotCommit() {
    QVERIFY(press(m_w, "insert into t values (4000, 'x'); commit; select 1", kActual));
    QCOMPARE(describe(m_w),
             (QStringList{"plan План 1 (фактический): ModifyTable (Insert) [t], Result",
                          "green: Не выполнялась (план получают в транзакции, которая отменяется): commit",
                          "plan План 2 (фактический): Result", kUndone}));
    QCOMPARE(count(), QString("grid n: 1000"));
  }

  // A failing statement: its error after the plans before it; the rest does not run.
  void failingStatement_data() {
    QTest::addColumn<bool>("actual");
    QTest::newRow("estimated") << false;
    QTest::newRow("actual") << true;
  }
  void failingStatement() {
    QFETCH(bool, actual);
    QVERIFY(press(m_w, "select 1; select * from nothing_here; select 2", actual ? kActual : kEstimated));
    QStringList expected{QString("plan План 1 (%1): Result").arg(actual ? "фактический" : "предполагаемый")};
    if (actual) expected << kUndone;
    expected << "red: ERROR: relation \"nothing_here\" does not exist;\nError while executing the query";
    const QStringList shown = describe(m_w);
    QCOMPARE(shown.size(), expected.size());
    QCOMPARE(shown.mid(0, shown.size() - 1), expected.mid(0, expected.size() - 1));
    QVERIFY2(shown.last().startsWith("red: ERROR: relation \"nothing_here\" does not exist"), qPrintable(shown.last()));
    QCOMPARE(count(), QString("grid n: 1000"));
  }

  // Esc stops the statement at once; the changes before it are undone and the session is
  // free of the plan's transaction.
  void escWhileAnActualPlanRuns() {
    m_w->SynEdit->setText("insert into t values (5000, 'x'); select pg_sleep(30)");
    m_w->SynEdit->setFocus();
    QTest::keyClick(m_w->SynEdit, kActual.key(), kActual.keyboardModifiers());
    QTRY_VERIFY(probe::RunState(m_w) == "Выполнение...");
    QTest::qWait(300);
    QTest::keyClick(m_w->SynEdit, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!m_w->IsRunning(), 5000);
    QCOMPARE(describe(m_w), (QStringList{"plan План 1 (фактический): ModifyTable (Insert) [t], Result", kUndone,
                                         "red: Выполнение прервано пользователем"}));
    QVERIFY(probe::Run(m_w, "select transaction_timestamp() <> statement_timestamp() as in_transaction"));
    QCOMPARE(probe::Describe(m_w), (QStringList{"grid in_transaction: False", probe::kOneRow}));
    QCOMPARE(count(), QString("grid n: 1000"));
  }

  // A server that refuses: its own message.
  void permissionRefused() {
    TMainForm main;
    QVERIFY(main.ConnectWith(testenv::pgConnectionString(m_db).replace("Uid=postgres", "Uid=tvx_plan_reader")));
    testenv::action(&main, "actNew")->trigger();
    TEditForm* w = main.EditForms().last();
    QVERIFY(press(w, "select * from secret", kEstimated));
    QCOMPARE(describe(w).size(), 1);
    QVERIFY2(describe(w).first().startsWith("red: ERROR: permission denied for table secret"),
             qPrintable(describe(w).first()));
  }

  // SQLite plans its statements without running them and has no actual plan.
  void sqlite() {
    const QString file = testenv::tempPath("plans.sqlite");
    QVERIFY(testenv::sqliteExec(file,
                                "create table c(id integer primary key, name text);"
                                "create table o(id integer primary key, cid int, total real);"
                                "create index o_cid on o(cid);"));
    TMainForm main;
    QVERIFY(main.ConnectWith(testenv::sqliteConnectionString(file)));
    testenv::action(&main, "actNew")->trigger();
    TEditForm* w = main.EditForms().last();
    w->show();
    QVERIFY(testenv::action(w, "actEstimatedPlan")->isEnabled());
    QVERIFY(!testenv::action(w, "actActualPlan")->isEnabled());
    QVERIFY(press(w,
                  "select c.name, sum(o.total) from c join o on o.cid = c.id group by c.name order by 2;\n"
                  "insert into o(cid, total) values (1, 2)",
                  kEstimated));
    QCOMPARE(describe(w),
             (QStringList{"plan План 1 (предполагаемый): SCAN [o], SEARCH USING INTEGER PRIMARY KEY (rowid=?) [c], "
                          "USE TEMP B-TREE FOR GROUP BY, USE TEMP B-TREE FOR ORDER BY",
                          "green: Нет плана: insert into o(cid, total) values (1, 2)"}));
    QCOMPARE(planAt(w, 0)->Tree->isColumnHidden(TPlanModel::EstRows), true);
    // The key of a plan the server does not give does nothing.
    QVERIFY(press(w, "select * from o", kActual));
    QCOMPARE(w->Panel->CompList.size(), 2);
    QVERIFY(probe::Run(w, "select count(*) as n from o"));
    QCOMPARE(probe::Describe(w), (QStringList{"grid n: 0", probe::kOneRow}));
  }

  // Enter shows the plan's text laid out in the value viewer; Ctrl+S saves the text as the
  // server gave it; the open dialog opens it again as a plan.
  void textSaveAndOpen() {
    ScriptedUi ui;
    QVERIFY(press(m_w, "select count(*) from t", kEstimated));
    TPlanView* view = planAt(m_w, 0);
    QVERIFY(view);
    QCOMPARE(QApplication::focusWidget(), view->Tree);
    QTest::keyClick(view->Tree, Qt::Key_Return);
    TViewCellForm* viewer = m_main->ViewCellForm;
    QTRY_VERIFY(viewer->isVisible());
    QCOMPARE(viewer->windowTitle(), QString("План 1 (предполагаемый) (JSON)"));
    QCOMPARE(viewer->Text(), view->Plan().Raw);
    QVERIFY(viewer->Memo->lexer());
    viewer->close();

    const QString saved = testenv::tempPath("count.json");
    ui.fileNames << testenv::tempPath("count");
    view->Tree->setFocus();
    QTest::keyClick(view->Tree, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(QString::fromUtf8(readFile(saved)), view->Plan().Raw);
    const QStringList before = describe(m_w);

    ui.fileNames << saved;
    testenv::action(m_w, "actOpen")->trigger();
    QCOMPARE(describe(m_w), before);
    QCOMPARE(planAt(m_w, 0)->Plan().Notes.first(), "Файл: " + saved);
    QVERIFY(ui.boxes.isEmpty());
  }

  // Plan files of SQL Server open as plans too, one view per statement; a file that is no plan
  // says why and still shows its text.
  void openPlanFiles() {
    ScriptedUi ui;
    const QString dir = testenv::sourceDir() + "/tests/fixtures/plans/";
    ui.fileNames << dir + "estimated.sqlplan";
    m_w->SynEdit->setText("select 1");
    testenv::action(m_w, "actOpen")->trigger();
    QCOMPARE(
        describe(m_w),
        (QStringList{"plan План 1 (предполагаемый): Nested Loops (Inner Join), Index Scan "
                     "[[dbo].[customers].[IX_customers_code] [c]], Clustered Index Scan [[dbo].[orders].[PK_orders] "
                     "[o]]",
                     "plan План 2 (предполагаемый): Clustered Index Update (Update) [[dbo].[orders].[PK_orders]], "
                     "Compute Scalar, Clustered Index Seek [[dbo].[orders].[PK_orders]]",
                     "plan План 3 (предполагаемый): Nested Loops (Inner Join), Clustered Index Scan "
                     "[[dbo].[customers].[PK_customers]], Table Spool (Lazy Spool), Clustered Index Scan "
                     "[[dbo].[products].[PK_products]]"}));
    // The editor's text and file stay as they were.
    QCOMPARE(m_w->SynEdit->text(), QString("select 1"));
    QVERIFY(m_w->FileName().isEmpty());
    // The costliest operator and the flagged estimates, as painted.
    TPlanView* first = planAt(m_w, 0);
    const QModelIndex scan = first->Model()->IndexOf(2, TPlanModel::CostShare);
    QCOMPARE(scan.data().toString(), QLocale().toString(94.4, 'f', 1));
    QCOMPARE(scan.data(Qt::BackgroundRole).value<QColor>(), TPlanModel::CostliestColor());
    QVERIFY(first->Model()->IndexOf(1).data(Qt::DecorationRole).isValid());
    QVERIFY(!first->Tree->isColumnHidden(TPlanModel::Warnings));
    QVERIFY(first->Tree->isColumnHidden(TPlanModel::ActRows));

    const QString broken = testenv::tempPath("broken.sqlplan");
    QFile f(broken);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(readFile(dir + "actual.sqlplan").left(2000));
    f.close();
    ui.fileNames << broken;
    testenv::action(m_w, "actOpen")->trigger();
    QCOMPARE(m_w->Panel->CompList.size(), 1);
    QVERIFY2(describe(m_w).first().startsWith("plan План 1 (предполагаемый):  / План SQL Server не читается: "),
             qPrintable(describe(m_w).first()));
    QVERIFY(planAt(m_w, 0)->Heading->text().contains("не читается"));
    QTest::keyClick(planAt(m_w, 0)->Tree, Qt::Key_Return);
    QTRY_VERIFY(m_main->ViewCellForm->isVisible());
    QCOMPARE(m_main->ViewCellForm->Text().toUtf8(), readFile(dir + "actual.sqlplan").left(2000));
    m_main->ViewCellForm->close();

    // A file that cannot be read at all: the error box, the panel as it was.
    ui.fileNames << testenv::tempPath("missing.json");
    testenv::action(m_w, "actOpen")->trigger();
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(m_w->Panel->CompList.size(), 1);
  }

  // Ten thousand operators open whole, and the tree moves from end to end at once.
  void largePlan() {
    QString json = "[{\"Plan\": {\"Node Type\": \"Append\", \"Total Cost\": 10000, \"Plans\": [";
    for (int i = 1; i < 10000; ++i)
      json += QString(i > 1 ? "," : "") + "{\"Node Type\": \"Seq Scan\", \"Relation Name\": \"p" + QString::number(i) +
              "\", \"Total Cost\": 1, \"Plan Rows\": 10}";
    const QString path = testenv::tempPath("large.json");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write((json + "]}}]").toUtf8());
    f.close();
    ScriptedUi ui;
    ui.fileNames << path;
    testenv::action(m_w, "actOpen")->trigger();
    TPlanView* view = planAt(m_w, 0);
    QVERIFY(view);
    QCOMPARE(view->Plan().Nodes.size(), size_t(10000));
    QTest::keyClick(view->Tree, Qt::Key_End);
    QCOMPARE(view->Tree->currentIndex().data().toString(), QString("Seq Scan"));
    QCOMPARE(view->Model()->NodeOf(view->Tree->currentIndex()), 9999);
    QTest::keyClick(view->Tree, Qt::Key_Home);
    QCOMPARE(view->Model()->NodeOf(view->Tree->currentIndex()), 0);
  }
};

TARVENIX_TEST_MAIN(TestPlanView)
#include "tst_planview.moc"
