// Execution plans as data, without a window: the three servers' plans read into operator
// trees (figures per execution, cost shares, the marks, warnings on their operators), the
// texts that cannot be read, and how each dialect asks for a plan.
#include <QtTest>

#include "db/dialect.h"
#include "results/plan.h"
#include "testenv.h"

namespace {

// Reads a plan file from the source tree's fixture folder as UTF-8. A file that cannot be opened
// gives an empty string, which sqlServerPlans rejects before parsing.
QString fixture(const QString& name) {
  QFile f(testenv::sourceDir() + "/tests/fixtures/plans/" + name);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

// Four significant digits in the shortest form, so 10000 prints as 1e+04 and 12 stays 12, as the
// expected lines spell them.
QString num(double v) { return QString::number(v, 'g', 4); }

// One line per operator, indented by depth: operator [object] est=rows×executions
// act=rows×executions cost% time=ms, then "*" for the costliest, "!N" for an estimate N times
// off, and the warnings in braces.
QStringList describe(const TPlan& plan) {
  QStringList lines;
  // A single forward pass gives each depth only because every node's parent index is smaller than
  // its own. A negative parent marks a root at depth zero.
  std::vector<int> depth(plan.Nodes.size(), 0);
  for (size_t i = 0; i < plan.Nodes.size(); ++i) {
    const TPlanNode& n = plan.Nodes[i];
    if (n.Parent >= 0) depth[i] = depth[size_t(n.Parent)] + 1;
    QString line = QString(depth[i] * 2, ' ') + n.Operator;
    if (!n.Object.isEmpty()) line += " [" + n.Object + "]";
    // Each figure below zero counts as absent and prints nothing. Estimated executions are printed
    // only when present, so PostgreSQL lines read est=10 while SQL Server lines read est=12x1.
    if (n.EstRows >= 0) line += " est=" + num(n.EstRows) + (n.EstExecutions >= 0 ? "x" + num(n.EstExecutions) : "");
    if (n.ActRows >= 0) line += " act=" + num(n.ActRows) + "x" + num(n.ActExecutions);
    if (n.CostShare >= 0) line += " " + QString::number(n.CostShare, 'f', 1) + "%";
    if (n.TimeMs >= 0) line += " time=" + num(n.TimeMs);
    if (n.Costliest) line += " *";
    // The misestimate factor is rounded to a whole number, so an estimate of 10 rows against 250
    // actual prints !25.
    if (n.Misestimate > 0) line += " !" + QString::number(n.Misestimate, 'f', 0);
    if (!n.Warnings.isEmpty()) line += " {" + n.Warnings.join("; ") + "}";
    lines << line;
  }
  return lines;
}

// A showplan document with operators nested count deep (chain) or side by side under one
// Concatenation.
QString generatedShowPlan(int count, bool chain) {
  QString xml =
      "<ShowPlanXML xmlns=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\" Version=\"1.564\">"
      "<BatchSequence><Batch><Statements><StmtSimple StatementText=\"x\"><QueryPlan>";
  // .arg(op) fills both %2 placeholders because QString::arg replaces every occurrence of the
  // lowest remaining number. The subtree cost 1/(i+1) falls from 1 at node 0 to 0.5 at node 1, and
  // so on.
  auto relOp = [](int i, const char* op) {
    return QString(
               "<RelOp NodeId=\"%1\" PhysicalOp=\"%2\" LogicalOp=\"%2\" EstimateRows=\"1\" "
               "EstimatedTotalSubtreeCost=\"%3\"><OutputList/>")
        .arg(i)
        .arg(op)
        .arg(1.0 / (i + 1));
  };
  // In a chain each Filter holds the next RelOp, and the second loop closes all count pairs at the
  // end, giving count nodes with the deepest at depth count minus one. Otherwise one Concatenation
  // holds count minus one Constant Scans, again count nodes in all.
  if (chain) {
    for (int i = 0; i < count; ++i) xml += relOp(i, "Filter") + "<Filter>";
    for (int i = 0; i < count; ++i) xml += "</Filter></RelOp>";
  } else {
    xml += relOp(0, "Concatenation") + "<Concat>";
    for (int i = 1; i < count; ++i) xml += relOp(i, "Constant Scan") + "<ConstantScan/></RelOp>";
    xml += "</Concat></RelOp>";
  }
  return xml + "</QueryPlan></StmtSimple></Statements></Batch></BatchSequence></ShowPlanXML>";
}

} // namespace

class TestPlan : public QObject {
  Q_OBJECT

private slots:
  // Sets the default locale to C for every test in the class, so expected numbers do not depend on
  // the machine's locale.
  void initTestCase() { QLocale::setDefault(QLocale::c()); }

  // Columns: the fixture file, the statement texts expected in order, whether the plans are
  // actual, the described first plan and its notes.
  void sqlServerPlans_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("actual");
    QTest::addColumn<QStringList>("plan");
    QTest::addColumn<QStringList>("notes");
    // The statement without a plan (a SET) gives none; the missing index goes on the scan of
    // its table, the statement's conversion on the operator that compares with it.
    QTest::newRow("estimated")
        << "estimated.sqlplan"
        << QStringList{"select c.name, o.total from dbo.customers c join dbo.orders o on o.customer_id = c.id where "
                       "c.code = @code",
                       "update dbo.orders set total = total * 2 where id = 5",
                       "select * from dbo.customers, dbo.products"}
        << false
        << QStringList{"Nested Loops (Inner Join) est=12x1 0.8%",
                       "  Index Scan [[dbo].[customers].[IX_customers_code] [c]] est=1x1 4.9% {Неявное преобразование "
                       "типа мешает поиск по индексу: CONVERT_IMPLICIT(nvarchar(20),[c].[code],0)=[@code]}",
                       "  Clustered Index Scan [[dbo].[orders].[PK_orders] [o]] est=12x1 94.4% * {Нет индекса (ускорит на "
                       "93.5%): [dbo].[orders] ([customer_id]) include ([total])}"}
        << QStringList{"Стоимость: 0.0657"};
    // Threads' figures: a parallel scan that each thread ran once ran once; a lookup run five
    // times against an estimate of one row per execution is right, not off.
    QTest::newRow("actual") << "actual.sqlplan"
                            << QStringList{"select c.city, count(*) n from dbo.orders o join dbo.customers c on c.id = "
                                           "o.customer_id group by c.city order by n desc",
                                           "select o.id, o.total from dbo.orders o where o.customer_id = 7"}
                            << true
                            << QStringList{"Sort est=3x1 act=40x1 13.5% time=21 * !13 {Сброс в tempdb (уровень 1); "
                                           "Сброс в tempdb: записано страниц 120, прочитано 120; Выделение памяти "
                                           "(Excessive Grant): запрошено 10240 КБ, выделено 10240 КБ, использовано 512 КБ}",
                                           "  Parallelism (Gather Streams) est=30x1 act=40x1 9.6% time=20",
                                           "    Hash Match (Aggregate) est=30x1 act=40x1 19.2% time=18 *",
                                           "      Hash Match (Inner Join) est=1000x1 act=1000x1 53.1% time=14 *",
                                           "        Clustered Index Scan [[dbo].[customers].[PK_customers] [c]] "
                                           "est=200x1 act=200x1 0.8% time=1 {Нет статистики по столбцам: city}",
                                           "        Clustered Index Scan [[dbo].[orders].[PK_orders] [o]] est=1000x1 "
                                           "act=1000x1 3.8% time=3"}
                            << QStringList{"Стоимость: 0.52", "Параллельных потоков: 2",
                                           "Время выполнения: 21 мс, процессора: 35 мс"};
  }
  void sqlServerPlans() {
    QFETCH(QString, file);
    QFETCH(QStringList, statements);
    const QString text = fixture(file);
    QVERIFY(!text.isEmpty());
    // The document gives one plan per statement that has one, and each plan keeps the whole
    // document as its raw text.
    const TPlans plans = ParsePlanText(text);
    QStringList read;
    for (const auto& plan : plans) {
      QVERIFY2(plan->Error.isEmpty(), qPrintable(plan->Error));
      QCOMPARE(plan->Raw, text);
      QCOMPARE(plan->TextFormat, TPlan::Format::Xml);
      QTEST(plan->Actual, "actual");
      read << plan->Statement;
    }
    // Comparing the lists checks count and order too, so a plan for the SET statement would fail
    // here.
    QCOMPARE(read, statements);
    // Only the first plan is described here; the other plans are checked in
    // sqlServerOperatorKinds.
    QTEST(describe(*plans.front()), "plan");
    QTEST(plans.front()->Notes, "notes");
  }

  // The estimated fixture holds three plans: the join described in sqlServerPlans, the update and
  // the query over two tables without a join condition.
  void sqlServerOperatorKinds() {
    const TPlans estimated = ParsePlanText(fixture("estimated.sqlplan"));
    QCOMPARE(estimated.size(), size_t(3));
    // A write names its target; a spool run again for every outer row estimates its rows
    // per execution; no join predicate goes on its join.
    QCOMPARE(describe(*estimated[1]),
             (QStringList{"Clustered Index Update (Update) [[dbo].[orders].[PK_orders]] "
                          "est=1x1 75.3% *",
                          "  Compute Scalar est=1x1 0.0%",
                          "    Clustered Index Seek [[dbo].[orders].[PK_orders]] est=1x1 24.7% *"}));
    // The spool runs once per customer row, 200 times, at 50 rows each; 200 × 50 matches the
    // join's estimate of 1e+04.
    QCOMPARE(describe(*estimated[2]),
             (QStringList{"Nested Loops (Inner Join) est=1e+04x1 19.7% * {Нет условия соединения}",
                          "  Clustered Index Scan [[dbo].[customers].[PK_customers]] est=200x1 0.3%",
                          "  Table Spool (Lazy Spool) est=50x200 79.7% *",
                          "    Clustered Index Scan [[dbo].[products].[PK_products]] est=50x1 0.3%"}));
    const TPlans actual = ParsePlanText(fixture("actual.sqlplan"));
    QCOMPARE(describe(*actual[1]), (QStringList{"Nested Loops (Inner Join) est=5x1 act=5x1 0.0% time=0",
                                                "  Index Seek [[dbo].[orders].[IX_orders_customer] [o]] est=5x1 "
                                                "act=5x1 11.0% time=0 *",
                                                "  Key Lookup [[dbo].[orders].[PK_orders] [o]] est=1x5 act=1x5 89.0% "
                                                "time=0 *"}));
  }

  // Hash Join estimated 10 rows and read 250, a factor of 25 shown as !25. ModifyTable estimated 0
  // and read 0 and gets no mark.
  void postgresPlans_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("plan");
    QTest::addColumn<QStringList>("notes");
    // Rows and time per loop in the server's text: rows stay per loop; time adds up over the
    // loops of one process, not over the parallel processes under a Gather; a node that never
    // ran has nothing to compare.
    QTest::newRow("update") << "update.json"
                            << QStringList{"ModifyTable (Update) [orders] est=0 act=0x1 0.0% time=2.48",
                                           "  Hash Join (Inner) est=10 act=250x1 23.1% time=1.9 * !25",
                                           "    Seq Scan [orders] est=1000 act=1000x1 44.0% time=0.3 *",
                                           "    Hash est=2 act=50x1 0.0% time=0.2 !25 {Хеш-таблица не уместилась в "
                                           "памяти: 4 пакетов}",
                                           "      Index Scan [customers c (customers_city_idx)] est=2 act=50x1 33.0% "
                                           "time=0.1 * !25"}
                            << QStringList{"Планирование: 0.400 мс", "Выполнение: 3.100 мс",
                                           "Триггер orders_audit (orders): 0.800 мс, вызовов: 250"};
    // The Index Only Scan ran 1000 loops of one row each against an estimate of 1, so it has no
    // mark. The scan of products read 0 rows in 0 loops.
    QTest::newRow("select") << "select.json"
                            << QStringList{"Gather est=1000 act=1000x1 11.1% time=95 {Запущено параллельных "
                                           "процессов: 1 из 2}",
                                           "  Sort est=500 act=500x2 22.2% time=80 * {Сортировка на диске: 5000 КБ}",
                                           "    Nested Loop (Inner) est=500 act=500x2 49.9% time=30 *",
                                           "      Seq Scan [orders o] est=500 act=500x2 16.7% time=5 *",
                                           "      Index Only Scan [customers c (customers_pkey)] est=1 act=1x1000 0.0% "
                                           "time=2",
                                           "      Seq Scan [products p] est=1 act=0x0 0.0% time=0"}
                            << QStringList{"Планирование: 0.250 мс", "Выполнение: 96.500 мс"};
    // An estimated plan has no actual figures, no time and no notes.
    QTest::newRow("estimated") << "estimated.json"
                               << QStringList{"CTE Scan [totals] est=100 5.8%", "  Aggregate (Hashed) est=100 21.7% *",
                                              "    Seq Scan [orders] est=1000 72.5% *"}
                               << QStringList{};
  }
  void postgresPlans() {
    QFETCH(QString, file);
    const QString text = fixture(file);
    // The statement text is supplied by the caller and must come back unchanged as the plan's
    // Statement.
    const TPlans plans = ParsePlanText(text, "the statement");
    QCOMPARE(plans.size(), size_t(1));
    const TPlan& plan = *plans.front();
    QVERIFY2(plan.Error.isEmpty(), qPrintable(plan.Error));
    QCOMPARE(plan.Statement, QString("the statement"));
    QCOMPARE(plan.TextFormat, TPlan::Format::Json);
    // Actual follows whether the root has actual execution counts, which the estimated fixture
    // leaves below zero.
    QCOMPARE(plan.Actual, plan.Nodes.front().ActExecutions >= 0);
    QTEST(describe(plan), "plan");
    QTEST(plan.Notes, "notes");
  }

  // SQLite's rows become a tree by their parent ids; the rows as JSON come back the same.
  void sqlitePlan() {
    // Each row is an id, a parent id and a detail. Parent 0 means the top level, so rows 2, 40 and
    // 41 become the three roots checked below.
    const std::vector<TSqlitePlanRow> rows = {{2, 0, "COMPOUND QUERY"},
                                              {3, 2, "LEFT-MOST SUBQUERY"},
                                              {6, 3, "SEARCH c USING INTEGER PRIMARY KEY (rowid=?)"},
                                              {8, 3, "LIST SUBQUERY 1"},
                                              {10, 8, "SCAN o USING COVERING INDEX o_cid"},
                                              {30, 2, "UNION ALL"},
                                              {33, 30, "SCAN TABLE c AS x"},
                                              {40, 0, "USE TEMP B-TREE FOR ORDER BY"},
                                              {41, 0, "CO-ROUTINE r"},
                                              {42, 41, "SCAN CONSTANT ROW"}};
    // An object named after SEARCH or SCAN moves into brackets, with TABLE and AS dropped: SCAN
    // TABLE c AS x reads SCAN [c x], and CO-ROUTINE r gives CO-ROUTINE [r].
    const QStringList expected = {"COMPOUND QUERY",
                                  "  LEFT-MOST SUBQUERY",
                                  "    SEARCH USING INTEGER PRIMARY KEY (rowid=?) [c]",
                                  "    LIST SUBQUERY 1",
                                  "      SCAN USING COVERING INDEX o_cid [o]",
                                  "  UNION ALL",
                                  "    SCAN [c x]",
                                  "USE TEMP B-TREE FOR ORDER BY",
                                  "CO-ROUTINE [r]",
                                  "  SCAN CONSTANT ROW"};
    const auto plan = BuildSqlitePlan(rows, "select …");
    QCOMPARE(describe(*plan), expected);
    QCOMPARE(plan->Roots.size(), size_t(3));
    QCOMPARE(plan->FileSuffix(), QString("json"));
    // No statement is passed here, so only the tree and the raw text are compared with the built
    // plan.
    const TPlans again = ParsePlanText(plan->Raw);
    QCOMPARE(again.size(), size_t(1));
    QCOMPARE(describe(*again.front()), expected);
    QCOMPARE(again.front()->Raw, plan->Raw);
  }

  // A text that cannot be read gives one plan that says why and keeps the text.
  void unreadable_data() {
    // Errors are matched by prefix at the end of unreadable, so a parser's detail, such as the
    // line after the cut-off text, need not be spelled out.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    const QString head = "<ShowPlanXML xmlns=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\" Version=";
    // The first 3000 characters of a real plan stop inside the document.
    QTest::newRow("cut off") << fixture("estimated.sqlplan").left(3000)
                             << "План SQL Server не читается: Premature end of document. (строка ";
    QTest::newRow("broken tag") << head + "\"1.564\"><BatchSequence></Batch></ShowPlanXML>"
                                << "План SQL Server не читается: Opening and ending tag mismatch.";
    QTest::newRow("version 2") << head + "\"2.0\"><BatchSequence/></ShowPlanXML>"
                               << "Неизвестная версия плана SQL Server: 2.0. Текст плана можно посмотреть (Enter).";
    // Chopping nine characters removes " Version=" from the head, leaving the root element without
    // a version attribute.
    QTest::newRow("no version") << head.chopped(9) + "><BatchSequence/></ShowPlanXML>"
                                << "Неизвестная версия плана SQL Server: не указана.";
    QTest::newRow("other namespace") << "<ShowPlanXML xmlns=\"urn:x\" Version=\"1.5\"/>"
                                     << "Это не план SQL Server: документ начинается не с элемента ShowPlanXML.";
    QTest::newRow("no statement with a plan") << head + "\"1.564\"><BatchSequence/></ShowPlanXML>"
                                              << "В документе нет ни одного плана";
    QTest::newRow("json syntax") << "[{\"Plan\": {\"Node Type\": \"Seq Scan\",}}]"
                                 << "План в формате JSON не читается: ";
    QTest::newRow("json of something else") << "{\"rows\": [1, 2]}"
                                            << "Это не план PostgreSQL: в документе нет ключа";
    QTest::newRow("empty array") << "[]"
                                 << "Это не план PostgreSQL: документ пуст.";
    // Text that is neither XML nor JSON gets the general message naming both formats.
    QTest::newRow("plain text") << "Seq Scan on orders  (cost=0.00..20.00 rows=1000 width=10)"
                                << "Это не план выполнения: ожидался документ XML (SQL Server) или JSON (PostgreSQL).";
    QTest::newRow("empty") << ""
                           << "Это не план выполнения";
  }
  // Even a failure yields exactly one plan, with no operators and the original text kept for
  // viewing.
  void unreadable() {
    QFETCH(QString, text);
    QFETCH(QString, error);
    const TPlans plans = ParsePlanText(text);
    QCOMPARE(plans.size(), size_t(1));
    QVERIFY2(plans.front()->Error.startsWith(error), qPrintable(plans.front()->Error));
    QVERIFY(plans.front()->Nodes.empty());
    QCOMPARE(plans.front()->Raw, text);
  }

  // Ten thousand operators side by side or nested ten thousand deep: read whole, without
  // recursion that a deep plan could exhaust.
  void largePlans_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("depth");
    // The wide plan has one root over 9999 children, so its greatest depth is 1. The chain nests
    // all 10000 operators, so the deepest is 9999.
    QTest::newRow("wide xml") << generatedShowPlan(10000, false) << 1;
    QTest::newRow("deep xml") << generatedShowPlan(10000, true) << 9999;
    // An Append root with 9999 Seq Scans directly under it, 10000 nodes in all.
    QString json = "[{\"Plan\": {\"Node Type\": \"Append\", \"Total Cost\": 10000, \"Plans\": [";
    for (int i = 1; i < 10000; ++i)
      json += QString(i > 1 ? "," : "") + "{\"Node Type\": \"Seq Scan\", \"Relation Name\": \"p" + QString::number(i) +
              "\", \"Total Cost\": 1, \"Plan Rows\": 10}";
    QTest::newRow("wide json") << json + "]}}]" << 1;
  }
  void largePlans() {
    QFETCH(QString, text);
    QFETCH(int, depth);
    const TPlans plans = ParsePlanText(text);
    QCOMPARE(plans.size(), size_t(1));
    const TPlan& plan = *plans.front();
    QVERIFY2(plan.Error.isEmpty(), qPrintable(plan.Error));
    // All 10000 operators must be read, whether side by side or nested.
    QCOMPARE(plan.Nodes.size(), size_t(10000));
    // Parents come first, so one pass gives every depth.
    std::vector<int> depths(plan.Nodes.size(), 0);
    for (size_t i = 0; i < plan.Nodes.size(); ++i)
      if (plan.Nodes[i].Parent >= 0) depths[i] = depths[size_t(plan.Nodes[i].Parent)] + 1;
    QCOMPARE(*std::max_element(depths.begin(), depths.end()), depth);
  }

  // What each server is sent for a plan of "set x; select; insert".
  void dialectSteps_data() {
    QTest::addColumn<QString>("dbms");
    QTest::addColumn<bool>("actual");
    QTest::addColumn<bool>("inTransaction");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("cleanup");
    QTest::addColumn<bool>("rolledBack");
    // The same batch of three statements goes to every dialect in dialectSteps.
    const QString select = "select * from t", insert = "/* c */ insert into t values (1)";
    // Steps as "sql" or "(skipped: why) source".
    QTest::newRow("sql server estimated")
        << "Microsoft SQL Server" << false << false
        << QStringList{"SET SHOWPLAN_XML ON", "set nocount on; select * from t; /* c */ insert into t values (1)"}
        << QStringList{"SET SHOWPLAN_XML OFF"} << false;
    QTest::newRow("sql server actual")
        << "Microsoft SQL Server" << true << false
        << QStringList{"SET STATISTICS XML ON", "set nocount on; select * from t; /* c */ insert into t values (1)"}
        << QStringList{"SET STATISTICS XML OFF"} << false;
    // PostgreSQL sends each statement on its own under explain, leaving the comment before the
    // insert in place. The SET is kept as a step that has no plan.
    QTest::newRow("postgres estimated")
        << "PostgreSQL" << false << false
        << QStringList{"(no plan) set nocount on", "explain (format json) " + select, "explain (format json) " + insert}
        << QStringList{} << false;
    // An actual plan runs the statements, so they go between begin and a rollback, and the SET is
    // then run as it stands.
    QTest::newRow("postgres actual")
        << "PostgreSQL" << true << false
        << QStringList{"begin", "set nocount on", "explain (analyze, buffers, format json) " + select,
                       "explain (analyze, buffers, format json) " + insert}
        << QStringList{"rollback"} << true;
    // Inside the user's transaction a savepoint takes begin's place, and cleanup rolls back to it
    // and then releases it.
    QTest::newRow("postgres actual in the user's transaction")
        << "PostgreSQL" << true << true
        << QStringList{"savepoint tarvenix_plan", "set nocount on", "explain (analyze, buffers, format json) " + select,
                       "explain (analyze, buffers, format json) " + insert}
        << QStringList{"rollback to savepoint tarvenix_plan", "release savepoint tarvenix_plan"} << true;
    QTest::newRow("sqlite estimated") << "SQLite" << false << false
                                      << QStringList{"explain query plan set nocount on",
                                                     "explain query plan " + select, "explain query plan " + insert}
                                      << QStringList{} << false;
    // SQLite gives no actual plan: there are no steps at all, which dialectSteps ties to givesPlan
    // returning false.
    QTest::newRow("sqlite actual") << "SQLite" << true << false << QStringList{} << QStringList{} << false;
  }
  void dialectSteps() {
    QFETCH(QString, dbms);
    QFETCH(bool, actual);
    QFETCH(bool, inTransaction);
    const db::Dialect& dialect = db::dialectFor(dbms);
    const auto kind = actual ? db::PlanKind::Actual : db::PlanKind::Estimated;
    const db::PlanBatch batch =
        dialect.planBatch("set nocount on; select * from t; /* c */ insert into t values (1)", kind, inTransaction);
    QStringList steps;
    for (const db::PlanStep& step : batch.steps)
      steps << (step.skip == db::PlanStep::Skip::NoPlan ? "(no plan) " + step.source : step.sql);
    QTEST(steps, "steps");
    QTEST(batch.cleanup, "cleanup");
    QTEST(batch.rolledBack, "rolledBack");
    // givesPlan must be true exactly when the batch has steps.
    QCOMPARE(dialect.givesPlan(kind), !steps.isEmpty());
  }

  // Which statements PostgreSQL plans, which an actual plan runs as they are, and which it
  // must not send because they would end its transaction.
  void postgresStatementKinds_data() {
    // "plan" means the step is sent under explain and "run" that it is sent as it stands. "no
    // plan" and "transaction" mean it is skipped for that reason.
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("estimated");
    QTest::addColumn<QString>("actual");
    QTest::newRow("with") << "with x as (delete from t returning *) select * from x"
                          << "plan"
                          << "plan";
    QTest::newRow("parenthesised") << "-- why\n(select 1) union (select 2)"
                                   << "plan"
                                   << "plan";
    QTest::newRow("values") << "values (1)"
                            << "plan"
                            << "plan";
    QTest::newRow("create table as") << "CREATE TEMP TABLE x AS SELECT 1"
                                     << "plan"
                                     << "plan";
    // A plain create table is not planned, yet an actual plan runs it, while create table as is
    // planned like its select.
    QTest::newRow("create table") << "create table x (a int)"
                                  << "no plan"
                                  << "run";
    QTest::newRow("materialized view") << "create materialized view v as select 1"
                                       << "plan"
                                       << "plan";
    QTest::newRow("update") << "UPDATE t SET a = 1"
                            << "plan"
                            << "plan";
    QTest::newRow("call") << "call p()"
                          << "no plan"
                          << "run";
    // Statements that start, end or prepare a transaction are skipped in an actual plan, whereas
    // preparing a statement is run.
    QTest::newRow("commit") << "commit"
                            << "no plan"
                            << "transaction";
    QTest::newRow("begin") << "BEGIN ISOLATION LEVEL SERIALIZABLE"
                           << "no plan"
                           << "transaction";
    QTest::newRow("prepare transaction") << "prepare transaction 'x'"
                                         << "no plan"
                                         << "transaction";
    QTest::newRow("prepare statement") << "prepare q as select 1"
                                       << "no plan"
                                       << "run";
  }
  void postgresStatementKinds() {
    QFETCH(QString, statement);
    const db::Dialect& dialect = db::dialectFor("PostgreSQL");
    // The last step is the statement's own, since an actual plan puts begin before it;
    // inTransaction is false throughout.
    auto kindOf = [&](db::PlanKind kind) {
      const db::PlanStep step = dialect.planBatch(statement, kind, false).steps.last();
      if (step.skip == db::PlanStep::Skip::NoPlan) return QString("no plan");
      if (step.skip == db::PlanStep::Skip::Transaction) return QString("transaction");
      // A step sent without a leading explain counts as run.
      return QString(step.sql.startsWith("explain") ? "plan" : "run");
    };
    QTEST(kindOf(db::PlanKind::Estimated), "estimated");
    QTEST(kindOf(db::PlanKind::Actual), "actual");
  }
};

TARVENIX_TEST_MAIN(TestPlan)
#include "tst_plan.moc"
