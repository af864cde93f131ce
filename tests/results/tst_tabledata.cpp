// The data side of the tables window on the real PostgreSQL and SQLite: the first rows, the
// order by clicked titles, the memo, saving a value, errors, a lost connection, a slow view,
// and the information statements with names that try to break out of them.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "../tables/tableprobe.h"
#include "common/commands.h"
#include "connection/connectionservice.h"
#include "db/dialect.h"
#include "results/resultmodel.h"
#include "results/tabledata.h"
#include "scriptedui.h"
#include "testenv.h"

using tableprobe::Cell;
using tableprobe::ClickTitle;

namespace {

// A table or view entry as the list would hand it to the data side.
TTableRef Ref(const QString& owner, const QString& name, bool view = false) {
  TTableRef r;
  r.Owner = owner;
  r.Name = name;
  r.IsView = view;
  return r;
}

// Activates the window and focuses the grid, so the key arrives as a user's key would.
void KeyInGrid(TTableData& data, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
  QApplication::setActiveWindow(&data);
  data.DBGrid->setFocus();
  QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// The data side as its window holds it: its commands in a table of the window's (here the
// data side is the window), the list's items in the list's menu; made once a data side.
QMenu* TableMenu(TTableData& data) {
  // Found by object name, so every later call reuses the first menu and the commands are added
  // once per data side.
  if (auto* menu = data.findChild<QMenu*>("TableMenu")) return menu;
  auto* menu = new QMenu(&data);
  menu->setObjectName("TableMenu");
  data.AddCommands(*new TCommandTable(&data, "tables"), menu);
  return menu;
}

// Every statement the menu gives for the entry, in the menu's order, as the items emit them.
QStringList MenuStatements(TTableData& data, const TTableRef& table, QStringList* disabled = nullptr) {
  QMenu& menu = *TableMenu(data);
  // The menu works on this entry; the pointer has to stay valid while the items run.
  data.SetMenuTable(&table);
  QSignalSpy runs(&data, &TTableData::RunRequested);
  QSignalSpy definitions(&data, &TTableData::DefinitionShown);
  QStringList out;
  for (QAction* a : menu.actions()) {
    if (!a->isEnabled()) {
      if (disabled) *disabled << a->text();
      continue;
    }
    a->trigger();
    // takeFirst empties the spy again, so each item's output is read on its own.
    if (!runs.isEmpty()) out << runs.takeFirst().value(0).toString();
    else if (!definitions.isEmpty())
      out << "definition: " + definitions.takeFirst().value(0).toString();
    else
      out << "nothing from " + a->text();
  }
  return out;
}

// A quote, a closing bracket with a statement and comment behind it, Cyrillic, an emoji, two
// blanks and a double quote: each has to stay inside its quoting.
const QStringList kHostileNames = {"a'b", "x]; drop table y --", "Заказы", "🙂 emoji", "with  blanks", "q\"uote"};

} // namespace

// A fresh data side and scripted UI per test over one shared connection service;
// connectionLostBetweenTwoShows, the last test, terminates that connection.
class TestTableData : public QObject {
  Q_OBJECT

  QString m_db;
  TConnectionService* m_connection = nullptr;
  TTableData* m_data = nullptr;
  ScriptedUi* m_ui = nullptr;

  void connectPg() {
    m_connection->Open(testenv::pgConnectionString(m_db));
    m_connection->OnConnectStateChanged();
  }

private slots:
  void initTestCase() {
    m_db = testenv::pgFreshDatabase("tvx_tabledata");
    // big's names are "n" plus (i * 7) % 1500 padded to four digits; 7 and 1500 share no factor,
    // so every name from n0000 to n1499 occurs once, out of id order. pair holds one row, so bad
    // divides by count(*) - 1 = 0; slow sleeps 30 s; y is the table a hostile name tries to drop.
    QVERIFY(testenv::pgExec(
        "create table big(id int, name text, \"Mixed\" int);"
        "insert into big select i, 'n' || lpad(((i * 7) % 1500)::text, 4, '0'), -i from generate_series(1, 1500) i;"
        "create table pair(a text, b text, n int); insert into pair values ('first a', 'first b', 1);"
        "create view bad as select 1 / (select count(*) - 1 from pair) as x;"
        "create view slow as select 1 as s from pg_sleep(30);"
        "create table y(k int);",
        m_db));
    m_connection = new TConnectionService;
    connectPg();
  }
  void cleanupTestCase() { delete m_connection; }
  void init() {
    m_ui = new ScriptedUi;
    m_data = new TTableData(*m_connection);
    // Made up front, so the data side's commands exist before any test looks for them.
    TableMenu(*m_data);
    m_data->resize(900, 600);
    m_data->show();
    QApplication::setActiveWindow(m_data);
    QVERIFY(QTest::qWaitForWindowExposed(m_data));
  }
  void cleanup() {
    delete m_data;
    delete m_ui;
  }

  void firstThousandRowsAndServerSort() {
    const TTableRef big = Ref("public", "big");
    m_data->ShowData(&big);
    QVERIFY(m_data->DataModel());
    // Only 1000 of the 1500 rows arrive, through the limit.
    QCOMPARE(m_data->DataModel()->rowCount(), 1000);
    const QString base = "select * from \"public\".\"big\"";
    QCOMPARE(m_data->DataPanel->text(), base + " limit 1000");

    // Three clicks: ascending, descending, ascending; the order is the server's (names are
    // not in the order of the ids, and 1500 rows hold names beyond the first 1000).
    ClickTitle(*m_data, "name");
    QCOMPARE(m_data->DataPanel->text(), base + " order by name limit 1000");
    // Sorted by the server over all 1500 rows: the first 1000 names are n0000 to n0999, not the
    // fetched thousand re-sorted.
    QCOMPARE(Cell(*m_data, 0, "name"), "n0000");
    QCOMPARE(Cell(*m_data, 999, "name"), "n0999");
    ClickTitle(*m_data, "name");
    QCOMPARE(m_data->DataPanel->text(), base + " order by name desc limit 1000");
    // Descending starts at the highest name, n1499, beyond the first thousand rows by id.
    QCOMPARE(Cell(*m_data, 0, "name"), "n1499");
    ClickTitle(*m_data, "name");
    QCOMPARE(m_data->DataPanel->text(), base + " order by name limit 1000");
    QCOMPARE(Cell(*m_data, 0, "name"), "n0000");

    // A name the server would fold is quoted; another title starts ascending.
    ClickTitle(*m_data, "Mixed");
    QCOMPARE(m_data->DataPanel->text(), base + " order by \"Mixed\" limit 1000");
    // Mixed holds -i, so ascending starts at -1500.
    QCOMPARE(Cell(*m_data, 0, "Mixed"), "-1500");

    m_data->btnRefresh->click();
    // Refresh drops the clicked order.
    QCOMPARE(m_data->DataPanel->text(), base + " limit 1000");
    QCOMPARE(m_data->DataModel()->rowCount(), 1000);
    QVERIFY(m_ui->boxes.isEmpty());

    m_data->Clear();
    QVERIFY(!m_data->DataModel());
    QCOMPARE(m_data->DataPanel->text(), QString());
  }

  void memoFollowsColumnAndCopy() {
    const TTableRef pair = Ref("public", "pair");
    m_data->ShowData(&pair);
    QVERIFY(m_data->PanelMemo->isHidden());
    // Before any key the memo is bound to column 0.
    QCOMPARE(m_data->MemoColumn(), 0);

    // Ctrl+P in the grid toggles the memo button and panel.
    KeyInGrid(*m_data, Qt::Key_P, Qt::ControlModifier);
    QVERIFY(m_data->btnMemo->isChecked());
    QVERIFY(m_data->PanelMemo->isVisible());
    QCOMPARE(m_data->PanelMemo->height(), 116);
    QCOMPARE(m_data->DBMemo->toPlainText(), "first a");

    KeyInGrid(*m_data, Qt::Key_Right);
    QCOMPARE(m_data->MemoColumn(), 1);
    QCOMPARE(m_data->DBMemo->toPlainText(), "first b");

    // Ctrl+C copies the current cell, the one the memo shows.
    KeyInGrid(*m_data, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), "first b");

    KeyInGrid(*m_data, Qt::Key_P, Qt::ControlModifier);
    QVERIFY(!m_data->btnMemo->isChecked());
    QVERIFY(m_data->PanelMemo->isHidden());
    // Bound while hidden, to the column the grid stands on.
    KeyInGrid(*m_data, Qt::Key_Right);
    QCOMPARE(m_data->MemoColumn(), 2);
  }

  void savesValuesByteForByte() {
    // A few MB of every byte value, and a 10 MB text.
    QVERIFY(testenv::pgExec(
        "create table blobs(id int, data bytea, big text);"
        "insert into blobs select 1, string_agg(decode(lpad(to_hex((i::bigint * 7919 % 256)::int), 2, '0'), "
        "'hex'), ''), repeat('Я', 10 * 1024 * 1024) from generate_series(1, 3000000) i;",
        m_db));
    const TTableRef blobs = Ref("public", "blobs");
    m_data->ShowData(&blobs);
    QVERIFY(m_data->DataModel());
    QCOMPARE(m_data->DataModel()->rowCount(), 1);
    // Widths stop at 300: the 10 MB text reaches that cap while the int column stays narrower.
    for (int c = 0; c < 3; ++c) QVERIFY(m_data->DBGrid->horizontalHeader()->sectionSize(c) <= 300);
    QCOMPARE(m_data->DBGrid->horizontalHeader()->sectionSize(2), 300);
    QVERIFY(m_data->DBGrid->horizontalHeader()->sectionSize(0) < 300);

    m_data->DBGrid->setCurrentIndex(m_data->DataModel()->index(0, 0));
    m_data->MenuGridPopup();
    // The popup enables saving by the current cell's column; for the int column it stays disabled.
    QVERIFY(!testenv::action(m_data, "mnSaveField")->isEnabled());

    // The expected bytes are read through the service's own connection, independent of the grid.
    const QByteArray expected = m_connection->DB.query("select data from blobs").value(0).value(0).toBytes();
    QCOMPARE(expected.size(), 3000000);
    m_data->DBGrid->setCurrentIndex(m_data->DataModel()->index(0, 1));
    m_data->MenuGridPopup();
    QVERIFY(testenv::action(m_data, "mnSaveField")->isEnabled());
    const QString binPath = testenv::tempPath("value.bin");
    // The scripted UI answers the save dialog with this path.
    m_ui->fileNames << binPath;
    testenv::action(m_data, "mnSaveField")->trigger();
    QFile bin(binPath);
    QVERIFY(bin.open(QIODevice::ReadOnly));
    QVERIFY(bin.readAll() == expected);

    m_data->DBGrid->setCurrentIndex(m_data->DataModel()->index(0, 2));
    m_data->MenuGridPopup();
    QVERIFY(testenv::action(m_data, "mnSaveField")->isEnabled());
    const QString textPath = testenv::tempPath("value.txt");
    m_ui->fileNames << textPath;
    testenv::action(m_data, "mnSaveField")->trigger();
    QCOMPARE(QFileInfo(textPath).size(), qint64(20 * 1024 * 1024)); // "Я" is two bytes in UTF-8

    // A file that cannot be created: the box, and nothing written.
    const QString nowhere = testenv::tempPath("missing-folder/value.bin");
    m_ui->fileNames << nowhere;
    testenv::action(m_data, "mnSaveField")->trigger();
    // One error box naming the path the save failed on.
    QCOMPARE(m_ui->boxes.size(), 1);
    QVERIFY(m_ui->lastText().contains("missing-folder"));
    QVERIFY(!QFile::exists(nowhere));
    QVERIFY(testenv::pgExec("drop table blobs", m_db));
  }

  void failingViewLeavesListUsable() {
    const TTableRef bad = Ref("public", "bad", true);
    m_data->ShowData(&bad);
    QCOMPARE(m_ui->boxes.size(), 1);
    QCOMPARE(m_ui->boxes[0].caption, "Ошибка");
    // The box joins its lead line and the server's error with CRLF.
    QCOMPARE(m_ui->boxes[0].text, "Невозможно отобразить данные:\r\nERROR: division by zero");
    QVERIFY(!m_data->DataModel());
    QCOMPARE(m_data->DataPanel->text(), QString());

    const TTableRef pair = Ref("public", "pair");
    m_data->ShowData(&pair);
    QVERIFY(m_data->DataModel());
    QCOMPARE(m_data->DataModel()->rowCount(), 1);
    // The next entry shows with no further box.
    QCOMPARE(m_ui->boxes.size(), 1);
  }

  void manyColumns() {
    QStringList columns;
    // Column ci defaults to i letters v, so c3 reads "vvv", c0 is empty and c499, 499 letters
    // long, reaches the width cap while c1 does not.
    for (int i = 0; i < 500; ++i) columns << QString("c%1 text default repeat('v', %2)").arg(i).arg(i);
    QVERIFY(testenv::pgExec("create table wide(" + columns.join(',') + "); insert into wide default values;", m_db));
    const TTableRef wide = Ref("public", "wide");
    m_data->ShowData(&wide);
    QVERIFY(m_data->DataModel());
    QCOMPARE(m_data->DataModel()->columnCount(), 500);
    QCOMPARE(Cell(*m_data, 0, "c3"), "vvv");
    QCOMPARE(m_data->DBGrid->horizontalHeader()->sectionSize(499), 300);
    QVERIFY(m_data->DBGrid->horizontalHeader()->sectionSize(1) < 300);
    QVERIFY(testenv::pgExec("drop table wide", m_db));
  }

  void slowViewStaysResponsiveAndEscStops() {
    const TTableRef slow = Ref("public", "slow", true);
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    bool loadingSeen = false;
    // Runs 600 ms in, inside ShowData's wait, which must be serving events: it records Loading and
    // presses Esc in the grid.
    QTimer::singleShot(600, [&] {
      loadingSeen = m_data->Loading();
      QApplication::setActiveWindow(m_data);
      m_data->DBGrid->setFocus();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    QElapsedTimer t;
    t.start();
    // Returns only once the load has ended, here by Esc.
    m_data->ShowData(&slow);
    QVERIFY(loadingSeen);
    QVERIFY2(t.elapsed() < 10000, qPrintable(QString::number(t.elapsed())));
    // A 20 ms ticker firing at least ten times means events were served for at least 200 ms during
    // the load.
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks))); // events were served meanwhile
    QVERIFY(!m_data->Loading());
    QVERIFY(!m_data->DataModel());
    // A load stopped by Esc shows no box.
    QVERIFY(m_ui->boxes.isEmpty());

    // The list moving on while the slow view loads: the view gives way to the new entry.
    const TTableRef pair = Ref("public", "pair");
    // A second ShowData from inside the wait for slow; the outer call then returns with pair
    // shown.
    QTimer::singleShot(400, [&] { m_data->ShowData(&pair); });
    t.restart();
    m_data->ShowData(&slow);
    QVERIFY(t.elapsed() < 10000);
    QVERIFY(m_data->DataModel());
    QCOMPARE(m_data->DataPanel->text(), "select * from \"public\".\"pair\" limit 1000");
    QVERIFY(m_ui->boxes.isEmpty());
  }

  void informationStatementsRunSafely_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("ordinary") << "orders";
    for (const QString& n : kHostileNames) QTest::newRow(qPrintable(n)) << n;
  }
  void informationStatementsRunSafely() {
    QFETCH(QString, name);
    db::Connection& db = m_connection->DB;
    const db::Dialect& d = db.dialect();
    const QString table = d.qualifiedName("public", name);
    const QString view = d.qualifiedName("public", name + " v");
    db.execute("create table " + table + "(id int primary key, " + d.quoteName("odd \"col") + " text)");
    // The view's name is the table's name plus " v", quoted through the same dialect.
    db.execute("create view " + view + " as select * from " + table);

    const TTableRef t = Ref("public", name);
    m_data->ShowData(&t);
    QVERIFY(m_data->DataModel());
    // Sorting by a title holding a double quote must not break the statement.
    ClickTitle(*m_data, "odd \"col");
    QVERIFY(m_ui->boxes.isEmpty());

    QStringList disabled;
    const QStringList statements = MenuStatements(*m_data, t, &disabled);
    // For a table only the definition item is disabled; the other eight emit statements, and each
    // has to run without an error.
    QCOMPARE(disabled, QStringList{"Показать определение"});
    QCOMPARE(statements.size(), 8);
    for (const QString& sql : statements) {
      try {
        db.query(sql);
      } catch (const std::exception& e) {
        QFAIL(qPrintable(sql + "\n" + e.what()));
      }
    }
    // The select lists the columns, the inner quote doubled, with CRLF between lines and seven
    // blanks aligning the second column under the first.
    QVERIFY(statements.last().startsWith("select id,\r\n       \"odd \"\"col\"\r\nfrom "));

    const TTableRef v = Ref("public", name + " v", true);
    disabled.clear();
    const QStringList viewStatements = MenuStatements(*m_data, v, &disabled);
    // For a view the sys.tables item is disabled, and the last item shows its definition.
    QCOMPARE(disabled, QStringList{"sys.tables"});
    QVERIFY(viewStatements.last().startsWith("definition: create or replace view "));
    // The shown definition runs as a statement, recreating the view.
    db.execute(viewStatements.last().mid(QString("definition: ").size()));

    // The bracket name's drop statement never ran.
    QVERIFY(!db.query("select count(*) from y").isEmpty()); // y is still there
    QVERIFY(m_ui->boxes.isEmpty());
    db.execute("drop view " + view);
    db.execute("drop table " + table);
  }

  void noFocusedEntryDisablesMenu() {
    QMenu& menu = *TableMenu(*m_data);
    m_data->SetMenuTable(nullptr);
    // Nine items, all disabled when no entry is focused.
    QCOMPARE(menu.actions().size(), 9);
    for (QAction* a : menu.actions()) QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
  }

  void sqliteTablesAndStatements() {
    const QString file = testenv::tempPath("tabledata.sqlite");
    QVERIFY(testenv::sqliteExec(file, "create table y(k int);"));
    // A second service on the SQLite file, beside the shared PostgreSQL one.
    TConnectionService sqlite;
    sqlite.Open(testenv::sqliteConnectionString(file));
    db::Connection& db = sqlite.DB;
    const db::Dialect& d = db.dialect();
    TTableData data(sqlite);
    for (const QString& name : QStringList{"orders"} + kHostileNames) {
      const QString table = d.qualifiedName("main", name);
      db.execute("create table " + table + "(id integer primary key, " + d.quoteName("odd \"col") + " text)");
      db.execute("create index " + d.quoteName(name + " i") + " on " + d.quoteName(name) + "(" +
                 d.quoteName("odd \"col") + ")");
      db.execute("create trigger " + d.quoteName(name + " t") + " after insert on " + d.quoteName(name) +
                 " begin select 1; end");
      db.execute("create view " + d.qualifiedName("main", name + " v") + " as select * from " + table);
      db.execute("insert into " + table + " values (1, 'x')");

      const TTableRef t = Ref("main", name);
      data.ShowData(&t);
      QVERIFY2(data.DataModel(), qPrintable(name));
      QCOMPARE(data.DataModel()->rowCount(), 1);

      QStringList disabled;
      const QStringList statements = MenuStatements(data, t, &disabled);
      // On SQLite two items are disabled; every other statement has to run and return at least one
      // row.
      QCOMPARE(disabled, (QStringList{"sp_table_privileges", "Показать определение"}));
      for (const QString& sql : statements) {
        try {
          const auto rows = db.query(sql);
          QVERIFY2(!rows.isEmpty(), qPrintable(sql));
        } catch (const std::exception& e) {
          QFAIL(qPrintable(sql + "\n" + e.what()));
        }
      }
      const QStringList viewStatements = MenuStatements(data, Ref("main", name + " v", true));
      // SQLite's view definition starts with CREATE VIEW.
      QVERIFY(viewStatements.last().startsWith("definition: CREATE VIEW"));
    }
    QVERIFY(!db.query("select count(*) from y").isEmpty());
    QVERIFY(m_ui->boxes.isEmpty());
    sqlite.Close();
  }

  void sqlServerTexts() {
    // Only the texts are checked here; nothing is run on such a server.
    const db::Dialect& d = db::dialectFor("Microsoft SQL Server");
    using I = db::Dialect::TableInfo;
    // Ordinary names: the statements as they have always read.
    QCOMPARE(d.tableRowsQuery("dbo", "Orders", 1000, {}), "select top 1000 * from [dbo].[Orders]");
    QCOMPARE(d.tableRowsQuery("dbo", "Orders", 1000, d.columnReference("Name") + " desc"),
             "select top 1000 * from [dbo].[Orders] order by Name desc");
    QCOMPARE(d.tableInfoQuery(I::Columns, "dbo", "Orders", 5), "sp_columns @table_name='Orders',@table_owner='dbo'");
    QCOMPARE(d.tableInfoQuery(I::Indexes, "dbo", "Orders", 5), "sp_helpindex '[dbo].[Orders]'");
    QCOMPARE(d.tableInfoQuery(I::Triggers, "dbo", "Orders", 5), "sp_helptrigger '[dbo].[Orders]'");
    QCOMPARE(d.tableInfoQuery(I::Privileges, "dbo", "Orders", 5),
             "sp_table_privileges @table_name='Orders',@table_owner='dbo'");
    QCOMPARE(d.tableInfoQuery(I::SpaceUsed, "dbo", "Orders", 5), "sp_spaceused '[dbo].[Orders]'");
    QCOMPARE(d.tableInfoQuery(I::Help, "dbo", "Orders", 5), "sp_help '[dbo].[Orders]'");
    // The number passed last shows up only in the catalogue-row and view-definition texts, as the
    // object id.
    QCOMPARE(d.tableInfoQuery(I::CatalogueRow, "dbo", "Orders", 1977058079),
             "select * from sys.tables where object_id=1977058079");
    QCOMPARE(d.viewDefinitionQuery("dbo", "V", 42), "select definition from sys.all_sql_modules where object_id=42");
    // Each column after the first goes on its own CRLF line indented by 16 blanks; an empty list
    // leaves only "select top 1000".
    QCOMPARE(d.tableSelectText("dbo", "Orders", {"ID", "Name"}),
             "select top 1000 ID,\r\n" + QString(16, ' ') + "Name\r\nfrom [dbo].[Orders]");
    QCOMPARE(d.tableSelectText("dbo", "Orders", {}), "select top 1000 from [dbo].[Orders]");

    // Names that would end a literal or a bracket stay inside them; other alphabets keep
    // their letters.
    QCOMPARE(d.tableInfoQuery(I::Columns, "dbo", "a'b", 5), "sp_columns @table_name='a''b',@table_owner='dbo'");
    // Those two procedures take patterns: "_", "%" and "[" are bracketed to stand for themselves.
    QCOMPARE(d.tableInfoQuery(I::Columns, "my_sch", "t[1]%", 5),
             "sp_columns @table_name='t[[]1][%]',@table_owner='my[_]sch'");
    QCOMPARE(d.tableInfoQuery(I::Privileges, "dbo", "order_lines", 5),
             "sp_table_privileges @table_name='order[_]lines',@table_owner='dbo'");
    // sp_help takes a name, not a pattern, so the underscore stays bare.
    QCOMPARE(d.tableInfoQuery(I::Help, "dbo", "order_lines", 5), "sp_help '[dbo].[order_lines]'");
    // A "]" in the name is doubled inside the brackets.
    QCOMPARE(d.tableInfoQuery(I::Help, "dbo", "x]; drop table y --", 5), "sp_help '[dbo].[x]]; drop table y --]'");
    // A name with Cyrillic letters gets the N prefix on its literal.
    QCOMPARE(d.tableInfoQuery(I::Indexes, "dbo", "Заказы", 5), "sp_helpindex N'[dbo].[Заказы]'");
    // A column named order is bracketed as a column reference.
    QCOMPARE(d.tableRowsQuery("dbo", "x]; drop table y --", 1000, d.columnReference("order")),
             "select top 1000 * from [dbo].[x]]; drop table y --] order by [order]");
    QCOMPARE(d.columnReference("a b]"), "[a b]]]");
  }

  // Last: the connection is gone afterwards.
  void connectionLostBetweenTwoShows() {
    const TTableRef pair = Ref("public", "pair");
    m_data->ShowData(&pair);
    QVERIFY(m_data->DataModel());
    // The pid of the service's own connection, the one the data side reads through.
    const qint64 pid = m_connection->DB.query("select pg_backend_pid()").value(0).value(0).toInt();
    QVERIFY(testenv::pgExec(QString("select pg_terminate_backend(%1)").arg(pid), m_db));
    m_data->ShowData(&pair);
    // The show fails with the no-connection box, and the service marks itself closed.
    QVERIFY(!m_data->DataModel());
    QCOMPARE(m_ui->boxes.size(), 1);
    QCOMPARE(m_ui->boxes[0].text, "Соединение с базой данных отсутствует.");
    QVERIFY(!m_connection->IsOpen());
    // Once connected again, the same entry shows.
    connectPg();
    m_data->ShowData(&pair);
    QVERIFY(m_data->DataModel());
  }
};

TARVENIX_TEST_MAIN(TestTableData)
#include "tst_tabledata.moc"
