// The tables window's list, driven as the user drives it on the test PostgreSQL and a
// SQLite file: the load with the catalogue, owners, the mask and the owner box with the
// status line, sorting by a title, marks under a filter, Ctrl+C, Ctrl+F1, emptying, and
// names that would break a careless statement.
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QtTest>

#include "app/mainform.h"
#include "catalogue/cataloguepanel.h"
#include "common/statuspanels.h"
#include "common/userkeys.h"
#include "db/dialect.h"
#include "scriptedui.h"
#include "tableprobe.h"
#include "testenv.h"

using namespace tableprobe;

namespace {

// Name of the fresh PostgreSQL database that holds kPgFixture; initTestCase sets it once and every
// slot that connects to it expects the same 11 relations.
QString g_pgDb;
// A fresh database with no relations at all, for the case where nothing can be listed.
QString g_pgEmptyDb;
// A fresh database with 450 plain tables, enough for the load to let events through more than
// once.
QString g_pgManyDb;
// Path of the SQLite file built from kSqliteFixture.
QString g_sqliteFile;

// Built from UTF-8 bytes plus "box"; it fills the %1 in kPgFixture and the expected keys alike, so
// the table name and the tests' strings come from one value.
const QString kBox = QString::fromUtf8("\xF0\x9F\x93\xA6") + QStringLiteral("box");

// Owners of mixed case and in Cyrillic, every kind of relation, and names with quotes,
// brackets, Cyrillic and an emoji (%1).
const char* const kPgFixture =
    "create schema \"Sales\";\n"
    "create table \"Sales\".\"Orders\" (id int);\n"
    "insert into \"Sales\".\"Orders\" select generate_series(1, 3);\n"
    "analyze \"Sales\".\"Orders\";\n"
    "create table public.\"ORD_LINES\" (id int);\n"
    "create table public.\"CustomerOrders\" (id int);\n"
    "create view public.v_orders as select * from \"Sales\".\"Orders\";\n"
    "create materialized view public.mv_orders as select * from \"Sales\".\"Orders\";\n"
    "create table public.parted (id int) partition by range (id);\n"
    "create table public.\"a'b\" (id int);\n"
    "create table public.\"x]; drop table y --\" (id int);\n"
    "create table public.\"q\"\"uote\" (id int);\n"
    "create schema \"Отчёты\";\n"
    "create table \"Отчёты\".\"Заказы\" (id int);\n"
    "create table public.\"%1\" (id int);\n";

// Four relations with known row counts (items 4, "a""b" 2, "[br]" none, the view over items), plus
// a trigger; the tests expect four entries, so the trigger is not listed.
const char* const kSqliteFixture =
    "create table items (id integer primary key, title text);\n"
    "insert into items (title) values ('a'), ('b'), ('c'), ('d');\n"
    "create table \"a\"\"b\" (x);\n"
    "insert into \"a\"\"b\" values (1), (2);\n"
    "create table \"[br]\" (x);\n"
    "create view big_items as select * from items where id > 2;\n"
    "create trigger items_ai after insert on items begin select 1; end;\n";

} // namespace

// Each slot builds its own TMainForm and connects and loads it, so slots share only the databases
// and the file made in initTestCase, never window state.
class TestTableList : public QObject {
  Q_OBJECT
private slots:
  // Runs once before any slot; a failed QVERIFY here ends the whole run, so no slot meets a
  // half-built fixture.
  void initTestCase() {
    g_pgDb = testenv::pgFreshDatabase(QStringLiteral("tarvenix_tables"));
    // arg(kBox) fills the fixture's only %1, the name of the last table.
    QVERIFY(testenv::pgExec(QString::fromUtf8(kPgFixture).arg(kBox), g_pgDb));
    g_pgEmptyDb = testenv::pgFreshDatabase(QStringLiteral("tarvenix_tables_empty"));
    g_pgManyDb = testenv::pgFreshDatabase(QStringLiteral("tarvenix_tables_many"));
    // One server-side loop creates t_1 to t_450; at one event break every 200 rows, the load
    // yields at least twice before it ends.
    QVERIFY(testenv::pgExec(
        QStringLiteral(
            "do $$ begin for i in 1..450 loop execute format('create table t_%s (id int)', i); end loop; end $$"),
        g_pgManyDb));
    // The file lives in the test's temporary folder and is filled by one script.
    g_sqliteFile = testenv::tempPath(QStringLiteral("tables.sqlite"));
    QVERIFY(testenv::sqliteExec(g_sqliteFile, QString::fromUtf8(kSqliteFixture)));
  }

  void sqlServerStatementIsTheWordForWordOne() {
    // The three flags come out in the statement as @LoadTable = 1, @LoadView = 0, @LoadSys = 1, so
    // their order is tables, views, system objects.
    const QString sql = db::dialectFor(QStringLiteral("Microsoft SQL Server")).tableListQuery(true, false, true);
    // Split on CRLF, the statement's closing line break gives the trailing empty string and the
    // blank separators give the inner ones.
    QCOMPARE(sql.split(QStringLiteral("\r\n")),
             QStringList({"declare @LoadTable tinyint,", "        @LoadView  tinyint,", "        @LoadSys   tinyint",
                          "", "select @LoadTable = 1,", "       @LoadView  = 0,", "       @LoadSys   = 1", "",
                          "select O.object_id,schema_name(O.schema_id),O.name,O.create_date,isnull((select sum(rows) "
                          "from sys.partitions where object_id=o.object_id and index_id in(0,1)),0),rtrim(O.type)",
                          "from sys.all_objects O",
                          "where ((O.type='U' and @LoadTable=1) or (O.type='V' and @LoadView=1)) and (O.object_id>0 "
                          "or @LoadSys=1)",
                          "order by 3,2", ""}));
  }

  // A database without procedures: the window comes forward with the focus in its mask,
  // every kind listed with its owner, estimated counts, "<Все>" first among the owners.
  void listWithOwnersShownWhenNoProcedures() {
    TMainForm f;
    // The database has no procedures, so after the load the tables window comes forward and takes
    // the focus by itself, without Ctrl+F1.
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb));
    QVERIFY(testenv::action(&f, "actShowTables")->isEnabled());
    QTRY_COMPARE(QApplication::activeWindow(), &tables(f));
    QCOMPARE(QApplication::focusWidget(), tables(f).edTableNameMask);
    QCOMPARE(tables(f).windowTitle(), QStringLiteral("Таблицы"));

    // Keys read "[owner].[name]" with the name as stored: a doubled quote from the SQL shows once,
    // and a bracket inside a name stays unescaped.
    const QStringList keys = shownKeys(f);
    for (const char* k : {"[Sales].[Orders]", "[public].[ORD_LINES]", "[public].[v_orders]", "[public].[mv_orders]",
                          "[public].[parted]", "[public].[a'b]", "[public].[x]; drop table y --]", "[public].[q\"uote]",
                          "[Отчёты].[Заказы]"})
      QVERIFY2(keys.contains(QString::fromUtf8(k)), k);
    QVERIFY(keys.contains(QStringLiteral("[public].[%1]").arg(kBox)));
    // The nine keys above, the kBox table and CustomerOrders make 11.
    QCOMPARE(keys.size(), 11);
    QCOMPARE(status(f), QStringLiteral("Показано: 11 из 11"));
    // A materialized view counts as a view; a partitioned table does not.
    QVERIFY(entryOf(f, "[public].[v_orders]")->IsView);
    QVERIFY(entryOf(f, "[public].[mv_orders]")->IsView);
    QVERIFY(!entryOf(f, "[public].[parted]")->IsView);
    // Orders was analyzed after its three inserts, so the server's estimate is exactly 3.
    QCOMPARE(entryOf(f, "[Sales].[Orders]")->RecCount, 3);
    // Never counted by the server: 0, not its -1.
    QCOMPARE(entryOf(f, "[public].[ORD_LINES]")->RecCount, 0);
    // The rows column shows the same count as text.
    QCOMPARE(
        tables(f).TableModel->index(rowOf(f, "[Sales].[Orders]").row(), TTableTreeModel::ColRows).data().toString(),
        QStringLiteral("3"));
    QStringList owners;
    for (int i = 0; i < tables(f).cbOwner->count(); ++i) owners << tables(f).cbOwner->itemText(i);
    // public comes before Sales although 'S' sorts before 'p' by code, so owners are not in plain
    // code-unit order; "<Все>" stays first.
    QCOMPARE(owners, QStringList({"<Все>", "public", "Sales", "Отчёты"}));
  }

  // The mask is matched against the name alone, with a trailing * implied when typed: "ord" takes
  // ORD_LINES and Orders but not CustomerOrders, whose "ord" is inside; "[x]" is a one-letter set.
  void maskNarrowsByTheNamesBeginning_data() {
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("ord") << "ord" << QStringList{"ORD_LINES", "Orders"};
    QTest::newRow("*ord") << "*ord" << QStringList{"CustomerOrders", "ORD_LINES", "Orders", "mv_orders", "v_orders"};
    QTest::newRow("o?d") << "o?d" << QStringList{"ORD_LINES", "Orders"};
    QTest::newRow("[x]") << "[x]" << QStringList{"x]; drop table y --"};
    QTest::newRow("Cyrillic, other case") << "ЗАК" << QStringList{"Заказы"};
  }

  void maskNarrowsByTheNamesBeginning() {
    QFETCH(QString, mask);
    QFETCH(QStringList, names);
    // A mask typed letter by letter passes through invalid ones ("[").
    ScriptedUi ui;
    TMainForm f;
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb));
    showTables(f);
    typeMask(f, mask);
    QStringList shown = shownNames(f);
    // Sorted, because the expectation does not depend on the tree's order.
    shown.sort();
    QCOMPARE(shown, names);
    // The total stays 11 whatever the mask; only the shown count follows it.
    QCOMPARE(status(f), QStringLiteral("Показано: %1 из 11").arg(names.size()));
    // Emptying the mask brings every row back.
    typeMask(f, QString());
    QCOMPARE(status(f), QStringLiteral("Показано: 11 из 11"));
  }

  void ownerFilterIsExactAndCombinesWithTheMask() {
    TMainForm f;
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb));
    showTables(f);
    QComboBox* box = tables(f).cbOwner;
    // The owner match is exact: "Sales" shows only its one table.
    box->setCurrentIndex(box->findText(QStringLiteral("Sales")));
    QCOMPARE(shownKeys(f), QStringList{"[Sales].[Orders]"});
    QCOMPARE(status(f), QStringLiteral("Показано: 1 из 11"));
    box->setCurrentIndex(box->findText(QStringLiteral("public")));
    // Owner and mask both apply: Orders starts with "ord" but is owned by Sales, so only ORD_LINES
    // is left.
    typeMask(f, QStringLiteral("ord"));
    QCOMPARE(shownKeys(f), QStringList{"[public].[ORD_LINES]"});
    // Index 0 is "<Все>", which drops the owner condition and leaves the mask's two names.
    box->setCurrentIndex(0);
    QCOMPARE(shownKeys(f).size(), 2);
  }

  void invalidMaskIsReportedAndLeavesTheList() {
    ScriptedUi ui;
    TMainForm f;
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb));
    showTables(f);
    typeMask(f, QStringLiteral("o"));
    const QStringList before = shownKeys(f);
    // "o" plus the implied * takes ORD_LINES and Orders.
    QCOMPARE(before.size(), 2);
    keys(Qt::Key_BracketLeft);
    QCOMPARE(ui.boxes.size(), 1);
    // The text quotes the mask with its * appended; "o[*" has three characters and the position is
    // 4, one past its end, counted from 1.
    QCOMPARE(ui.lastText(), QStringLiteral("'o[*' is an invalid mask at (4)"));
    // While the mask is invalid the list keeps what the last valid mask showed.
    QCOMPARE(shownKeys(f), before);
    keys(Qt::Key_R);
    QCOMPARE(ui.lastText(), QStringLiteral("'o[r*' is an invalid mask at (5)"));
    keys(Qt::Key_BracketRight);
    // "o[r]" is valid, so no third box; it matches names starting with "or".
    QCOMPARE(ui.boxes.size(), 2);
    QCOMPARE(shownNames(f), QStringList({"ORD_LINES", "Orders"}));
  }

  // Ctrl+Space marks hidden entries too, Alt+Down reaches a marked one the filter hides,
  // and stops at the last; Space flips one, Shift+Space clears all.
  void marksWithAFilterOn() {
    TMainForm f;
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb));
    showTables(f);
    typeMask(f, QStringLiteral("ord"));
    focusRow(f, "[public].[ORD_LINES]");
    keys(Qt::Key_Space, Qt::ControlModifier);
    typeMask(f, QString());
    // Ctrl+Space under the "ord" mask marked all 11 entries, hidden ones included, as the check
    // after emptying the mask shows.
    for (const auto& e : f.Catalogue.TableList) QVERIFY2(e->Selected, qPrintable(e->GetKey()));
    // A marked row's name cell gets a fixed background colour.
    QCOMPARE(tables(f).TableModel->index(0, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(0xC0, 0xFC, 0x67));
    focusRow(f, "[public].[ORD_LINES]");
    keys(Qt::Key_Space, Qt::ShiftModifier);
    for (const auto& e : f.Catalogue.TableList) QVERIFY(!e->Selected);
    // Alt+Space is no key of the tree.
    keys(Qt::Key_Space, Qt::AltModifier);
    QVERIFY(!entryOf(f, "[public].[ORD_LINES]")->Selected);
    keys(Qt::Key_Space);
    QVERIFY(entryOf(f, "[public].[ORD_LINES]")->Selected);

    // In the list's order (by name, then owner) v_orders comes after ORD_LINES.
    const_cast<TTableInfo*>(entryOf(f, "[public].[v_orders]"))->Selected = true;
    typeMask(f, QStringLiteral("ord"));
    focusRow(f, "[public].[ORD_LINES]");
    keys(Qt::Key_Down, Qt::AltModifier);
    // Alt+Down reaches the marked v_orders although the mask hides it.
    QCOMPARE(tables(f).FocusedTableInfo()->GetKey(), QStringLiteral("[public].[v_orders]"));
    keys(Qt::Key_Down, Qt::AltModifier);
    // No marked entry follows, so the focus stays put.
    QCOMPARE(tables(f).FocusedTableInfo()->GetKey(), QStringLiteral("[public].[v_orders]"));
    keys(Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(tables(f).FocusedTableInfo()->GetKey(), QStringLiteral("[public].[ORD_LINES]"));
  }

  // A plain key, one with a bracket and SQL inside the name, and one with the kBox name.
  void ctrlCCopiesTheKey_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("plain") << "[Sales].[Orders]";
    QTest::newRow("bracket") << "[public].[x]; drop table y --]";
    QTest::newRow("emoji") << QStringLiteral("[public].[%1]").arg(kBox);
  }

  void ctrlCCopiesTheKey() {
    QFETCH(QString, key);
    TMainForm f;
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb));
    showTables(f);
    focusRow(f, key);
    // The clipboard is emptied first, so an empty text afterwards proves Shift+Ctrl+C copied
    // nothing.
    QGuiApplication::clipboard()->clear();
    keys(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    keys(Qt::Key_C, Qt::ControlModifier);
    // Plain Ctrl+C copies the key exactly as shown, brackets included.
    QCOMPARE(QGuiApplication::clipboard()->text(), key);
  }

  void titleClickSortsAndTypingSearches() {
    TMainForm f;
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb));
    showTables(f);
    TTableTreeModel* m = tables(f).TableModel;
    auto count = [&](int row) { return m->Entry(m->index(row, 0))->RecCount; };
    // The first click on the rows title sorts ascending: Orders, the only counted table with 3,
    // ends up last.
    clickHeader(f, TTableTreeModel::ColRows);
    QCOMPARE(count(0), 0);
    QCOMPARE(count(m->rowCount() - 1), 3);
    // A second click on the same title reverses the order.
    clickHeader(f, TTableTreeModel::ColRows);
    QCOMPARE(count(0), 3);
    QCOMPARE(count(m->rowCount() - 1), 0);
    clickHeader(f, TTableTreeModel::ColName);
    QStringList names = shownNames(f);
    const int ord = int(names.indexOf(QStringLiteral("ORD_LINES")));
    // ORD_LINES precedes Orders ('_' before 'e') and a'b precedes CustomerOrders, so names sort
    // with letter case ignored.
    QVERIFY(ord >= 0 && ord < names.indexOf(QStringLiteral("Orders")));
    QVERIFY(names.indexOf(QStringLiteral("a'b")) < names.indexOf(QStringLiteral("CustomerOrders")));

    focusRow(f, "[public].[parted]");
    // Typing in the focused tree jumps to the first name beginning with the typed letters.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("cu"));
    QCOMPARE(tables(f).FocusedTableInfo()->Name, QStringLiteral("CustomerOrders"));
  }

  void shiftEscHidesAndCtrlF1ShowsAgain() {
    TMainForm f;
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb));
    showTables(f);
    // Shift+Esc only hides the window; showTables then brings it back with Ctrl+F1 and the focus
    // returns to the mask.
    keys(Qt::Key_Escape, Qt::ShiftModifier);
    QVERIFY(!tables(f).isVisible());
    showTables(f);
    QVERIFY(tables(f).isVisible());
    QCOMPARE(QApplication::focusWidget(), tables(f).edTableNameMask);
  }

  // The keys file reaches the window's commands, the data side's among them: Shift+Esc's
  // command on F10 hides the window on F10 alone.
  void userKeys() {
    TMainForm f;
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb));
    // The section names the window whose commands it binds; actStopFetch belongs to the data side
    // and is still accepted without problems.
    TUserKeys user =
        TUserKeys::Parse("[tables]\nactClose = F10\nactStopFetch = F11\n", "keys.ini", {QStringLiteral("tables")});
    user.Apply(tables(f).Commands());
    QCOMPARE(user.TakeProblems(), QStringList());
    showTables(f);
    // With actClose moved to F10, Shift+Esc no longer hides the window.
    keys(Qt::Key_Escape, Qt::ShiftModifier);
    QVERIFY(tables(f).isVisible());
    keys(Qt::Key_F10);
    QVERIFY(!tables(f).isVisible());
  }

  void clearContentEmptiesAndDisables() {
    TMainForm f;
    connectAndLoad(f, testenv::pgConnectionString(g_pgDb));
    showTables(f);
    // Sorting first makes the cleared sort indicator, -1, a real check.
    clickHeader(f, TTableTreeModel::ColRows);
    // ClearContent resets everything the load filled: window, action, rows, owners, sort,
    // catalogue and status line.
    f.CataloguePanel->ClearContent();
    QVERIFY(!tables(f).isVisible());
    QVERIFY(!testenv::action(&f, "actShowTables")->isEnabled());
    QCOMPARE(tables(f).TableModel->rowCount(), 0);
    QCOMPARE(tables(f).cbOwner->count(), 0);
    QCOMPARE(tables(f).TableVT->header()->sortIndicatorSection(), -1);
    QVERIFY(f.Catalogue.TableList.empty());
    QCOMPARE(status(f), QStringLiteral("Показано: 0 из 0"));
  }

  void nothingToListLeavesTheActionDisabled_data() {
    QTest::addColumn<bool>("emptyDatabase");
    // Tables and views on, but the database has none.
    QTest::newRow("no tables in the database") << true;
    // The fixture database, with loading of tables and views turned off.
    QTest::newRow("tables and views off") << false;
  }

  void nothingToListLeavesTheActionDisabled() {
    QFETCH(bool, emptyDatabase);
    TMainForm f;
    // The last two arguments turn tables and views on only for the empty database; procedures stay
    // on in both rows.
    connectAndLoad(f, testenv::pgConnectionString(emptyDatabase ? g_pgEmptyDb : g_pgDb), emptyDatabase, emptyDatabase);
    QVERIFY(f.Catalogue.TableList.empty());
    QVERIFY(!testenv::action(&f, "actShowTables")->isEnabled());
    QVERIFY(!tables(f).isVisible());
    QApplication::setActiveWindow(&f);
    // Ctrl+F1 on the main window while the action is disabled leaves the window hidden.
    keys(Qt::Key_F1, Qt::ControlModifier);
    QVERIFY(!tables(f).isVisible());
  }

  // Esc reaches the load where it lets events through (every 200 rows) and ends it: nothing
  // of the partial list stays, the box says so, the action stays off.
  void escStopsTheTableLoad() {
    ScriptedUi ui;
    TMainForm f;
    // Procedures off; this first load runs to the end and lists all 450 tables.
    connectAndLoad(f, testenv::pgConnectionString(g_pgManyDb), true, true, false);
    QCOMPARE(f.Catalogue.TableList.size(), size_t(450));
    // The first chance the load gives events to be served.
    QTimer::singleShot(0, &f, [] { keys(Qt::Key_Escape); });
    // This reload is the one cut short by Esc.
    f.LoadObjList();
    QCOMPARE(ui.lastText(), QStringLiteral("Загрузка прервана пользователем."));
    // Even the 450 entries of the earlier complete load are gone.
    QVERIFY(f.Catalogue.TableList.empty());
    QCOMPARE(tables(f).TableModel->rowCount(), 0);
    QVERIFY(!testenv::action(&f, "actShowTables")->isEnabled());
    QVERIFY(!tables(f).isVisible());

    // A reload after the interruption lists everything again and enables the action.
    f.LoadObjList();
    QCOMPARE(f.Catalogue.TableList.size(), size_t(450));
    QVERIFY(testenv::action(&f, "actShowTables")->isEnabled());
  }

  // SQLite: exact counts, views 0, names quoted in the count; the file's trigger fills the
  // tree, so the window stays hidden until asked for.
  void sqliteCountsEveryTable() {
    TMainForm f;
    connectAndLoad(f, testenv::sqliteConnectionString(g_sqliteFile));
    // Unlike the PostgreSQL load, this load does not bring the window forward.
    QVERIFY(!tables(f).isVisible());
    QVERIFY(testenv::action(&f, "actShowTables")->isEnabled());
    QCOMPARE(entryOf(f, "[main].[items]")->RecCount, 4);
    // The doubled quote appears once in the key.
    QCOMPARE(entryOf(f, "[main].[a\"b]")->RecCount, 2);
    // The brackets in "[br]" stay unescaped in the key; the table is empty.
    QCOMPARE(entryOf(f, "[main].[[br]]")->RecCount, 0);
    QVERIFY(entryOf(f, "[main].[big_items]")->IsView);
    // The view has two rows (ids 3 and 4), yet its count is 0: views are not counted.
    QCOMPARE(entryOf(f, "[main].[big_items]")->RecCount, 0);
    QCOMPARE(f.Catalogue.TableList.size(), size_t(4));
    showTables(f);
    QCOMPARE(status(f), QStringLiteral("Показано: 4 из 4"));
  }
};

TARVENIX_TEST_MAIN(TestTableList)
#include "tst_tablelist.moc"
