// The tables window on SQL Server, against the server of TARVENIX_TEST_SQLSERVER (scripts/test
// points it at the stand-in and its fixture "shop"), driven as the user drives it: the list
// with its options, owners and row counts; the first rows and the order by a clicked title;
// a view's definition; every information item of the list's menu, run in a query window;
// names with a space, "]", "'" and Cyrillic letters.
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QtTest>

#include "../results/resultprobe.h"
#include "../tables/tableprobe.h"
#include "app/mainform.h"
#include "editor/editform.h"
#include "editor/synedit.h"
#include "scriptedui.h"
#include "testenv.h"

using namespace tableprobe;

namespace {

// In brackets "]]" stands for one "]", so kOdd names the table "Счёт O'Brien ]2" with a space, a
// quote, a "]" and Cyrillic letters, the name the data rows below expect.
const QString kOdd = QStringLiteral("[dbo].[Счёт O'Brien ]2]");
const QString kOddView = QStringLiteral("[dbo].[Вид O'Brien ]v]");

// The fixture's tables and views (a real server named for the tests holds the same).
const QStringList kTables{"[dbo].[customer_cities]", "[dbo].[customers]",      "[dbo].[event_log]",
                          "[dbo].[items]",           "[dbo].[long_texts]",     "[dbo].[order_lines]",
                          "[dbo].[orders]",          "[dbo].[products]",       "[dbo].[type_samples]",
                          "[hr].[vw_Audit4]",        "[sales].[vw_Audit0]",    "[dbo].[vw_Price8]",
                          "[audit].[vw_City12]",     "[audit].[vw_Payment20]", "[audit].[vw_Salary16]",
                          "[dbo].[Вид O'Brien ]v]",  "[dbo].[Счёт O'Brien ]2]"};
// kViews counts the views among kTables: the six vw_ names, kOddView and customer_cities, the same
// rule listWithOptions checks against IsView.
const int kViews = 8;

} // namespace

// One main window is created on first use and shared by most cases, then deleted in
// cleanupTestCase; each case gets a fresh ScriptedUi whose boxes and lastText record the message
// boxes it raised.
class TestSqlServerTables : public QObject {
  Q_OBJECT

  ScriptedUi* m_ui = nullptr;
  // One main window with the fixture's tables and views loaded, shared by the cases.
  TMainForm* m_main = nullptr;

  // The first call connects and loads tables and views but not procedures; later calls reuse the
  // window, and showTables runs every time so each case starts with the tables window shown.
  TMainForm& loaded() {
    if (!m_main) {
      m_main = new TMainForm;
      connectAndLoad(*m_main, testenv::sqlServerConnectionString(), true, true, false);
    }
    showTables(*m_main);
    return *m_main;
  }

  // The list's context menu on the entry's row, as a right click opens it.
  QMenu* openMenu(TMainForm& f, const QString& key) {
    // The row is focused first so that the menu belongs to this entry; the event then goes to the
    // viewport at the centre of the row as a mouse right click would.
    focusRow(f, key);
    QTreeView* vt = tables(f).TableVT;
    const QPoint at = vt->visualRect(rowOf(f, key)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, vt->viewport()->mapToGlobal(at));
    QApplication::sendEvent(vt->viewport(), &event);
    QMenu* menu = tables(f).MenuTable;
    // Null when the menu did not show, for example when the entry has no row.
    return menu->isVisible() ? menu : nullptr;
  }

  // Items are matched by objectName; null when the menu has none of that name.
  QAction* item(QMenu* menu, const QString& name) {
    for (QAction* a : menu->actions())
      if (a->objectName() == name) return a;
    return nullptr;
  }

  // Chooses the item in the entry's menu; the new query window it opens once its run ended
  // (null when none opened).
  TEditForm* choose(TMainForm& f, const QString& key, const QString& name) {
    // The window count taken before lets choose tell whether the item opened a new query window.
    const int before = int(f.EditForms().size());
    QMenu* menu = openMenu(f, key);
    if (!menu) return nullptr;
    QAction* a = item(menu, name);
    // A missing or disabled item is not triggered, so no window opens and choose returns null.
    if (a && a->isEnabled()) a->trigger();
    menu->close();
    if (f.EditForms().size() != before + 1) return nullptr;
    TEditForm* w = f.EditForms().last();
    QElapsedTimer t;
    t.start();
    while (w->IsRunning() && t.elapsed() < 30000) QTest::qWait(5);
    return w->IsRunning() ? nullptr : w;
  }

  void closeWindow(TEditForm* w) {
    // The text is marked unmodified so the window closes with no unsaved edits.
    w->SynEdit->setModified(false);
    w->close();
  }

private slots:
  // Cases that need file names push them into fileNames of this ScriptedUi before the action runs.
  void init() { m_ui = new ScriptedUi; }
  void cleanup() {
    delete m_ui;
    m_ui = nullptr;
  }
  void cleanupTestCase() { delete m_main; }

  // Without procedures the window comes forward with the list as the options ask for it.
  void listWithOptions_data() {
    QTest::addColumn<bool>("tables");
    QTest::addColumn<bool>("views");
    QTest::addColumn<int>("count");
    // The counts follow from kTables: 17 entries with both options, 17 − 8 = 9 tables alone, 8
    // views alone.
    QTest::newRow("tables and views") << true << true << int(kTables.size());
    QTest::newRow("tables") << true << false << int(kTables.size()) - kViews;
    QTest::newRow("views") << false << true << kViews;
  }
  void listWithOptions() {
    TARVENIX_REQUIRE_SQLSERVER();
    QFETCH(bool, tables);
    QFETCH(bool, views);
    QFETCH(int, count);
    TMainForm f;
    // Each row connects a window of its own, since the options decide what is loaded and the
    // shared window always loads both.
    connectAndLoad(f, testenv::sqlServerConnectionString(), tables, views, false);
    QVERIFY2(m_ui->boxes.isEmpty(), qPrintable(m_ui->lastText()));
    // QTRY_COMPARE waits until the tables window is active; the focus must then be in the name
    // mask.
    QTRY_COMPARE(QApplication::activeWindow(), &tableprobe::tables(f));
    QCOMPARE(QApplication::focusWidget(), tableprobe::tables(f).edTableNameMask);
    QStringList keys = shownKeys(f);
    QCOMPARE(keys.size(), count);
    // With no filter both numbers of the status are the list's count.
    QCOMPARE(status(f), QStringLiteral("Показано: %1 из %1").arg(count));
    for (const QString& key : keys) {
      QVERIFY2(kTables.contains(key), qPrintable(key));
      // An entry counts as a view when its name holds "[vw_", when it is kOddView or when it is
      // customer_cities.
      QCOMPARE(entryOf(f, key)->IsView,
               key.contains("[vw_") || key == kOddView || key == QLatin1String("[dbo].[customer_cities]"));
    }
    QStringList owners;
    for (int i = 0; i < tableprobe::tables(f).cbOwner->count(); ++i)
      owners << tableprobe::tables(f).cbOwner->itemText(i);
    // The owner box starts with the item for all owners.
    QCOMPARE(owners.first(), QStringLiteral("<Все>"));
    QVERIFY(owners.contains("dbo"));
  }

  // Row counts of the heap or clustered index; dates as the server keeps them; the mask
  // with a quote and the owner box narrow the list.
  void countsDatesAndFilters() {
    TARVENIX_REQUIRE_SQLSERVER();
    TMainForm& f = loaded();
    // These are the fixture's counts: 200 customers, 50 products, 1000 orders; a view counts 0.
    QCOMPARE(entryOf(f, "[dbo].[customers]")->RecCount, 200);
    QCOMPARE(entryOf(f, "[dbo].[products]")->RecCount, 50);
    QCOMPARE(entryOf(f, "[dbo].[orders]")->RecCount, 1000);
    QCOMPARE(entryOf(f, "[dbo].[customer_cities]")->RecCount, 0);
    TTableTreeModel* m = tableprobe::tables(f).TableModel;
    const QModelIndex orders = rowOf(f, "[dbo].[orders]");
    // The count is shown through the current locale with no decimals, so 1000 shows in the
    // locale's own grouping.
    QCOMPARE(m->index(orders.row(), TTableTreeModel::ColRows).data().toString(), QLocale().toString(1000.0, 'f', 0));
    // The expected date is read from sys.all_objects and passed through the OLE date form, so it
    // matches the column's text to the second.
    const auto created =
        f.Connection.DB.query("select create_date from sys.all_objects where object_id = object_id(N'dbo.orders')");
    QCOMPARE(m->index(orders.row(), TTableTreeModel::ColCreated).data().toString(),
             db::fromOleDate(created.value(0).value(0).toOleDate()).toString("dd.MM.yyyy hh:mm:ss"));

    // The quote in the mask must not break the filter: "*o'brien" keeps both odd names, while "сч"
    // keeps only the table.
    typeMask(f, "*o'brien");
    QCOMPARE(shownKeys(f), (QStringList{kOddView, kOdd}));
    typeMask(f, "сч");
    QCOMPARE(shownKeys(f), QStringList{kOdd});
    // The mask is cleared first so that only the owner narrows the list.
    typeMask(f, QString());
    QComboBox* owner = tableprobe::tables(f).cbOwner;
    // The audit owner holds exactly the three views listed.
    owner->setCurrentIndex(owner->findText("audit"));
    QCOMPARE(shownKeys(f), (QStringList{"[audit].[vw_City12]", "[audit].[vw_Payment20]", "[audit].[vw_Salary16]"}));
    // The owner goes back to the first item so later cases see the whole list.
    owner->setCurrentIndex(0);
  }

  // The first rows of the focused entry; a click on a title orders them on the server, the
  // second click reverses, F5 drops the order.
  void firstRowsAndOrder_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<int>("rows"); // -1: other tests may add rows
    QTest::addColumn<QString>("orderBy");
    QTest::addColumn<QString>("orderText"); // the order by clause as sent
    QTest::addColumn<QString>("shown");     // the column read after ordering
    QTest::addColumn<QStringList>("ascending");
    // orderText is the column as sent: "it's [x]" is bracketed with its "]" doubled and its quote
    // kept.
    QTest::newRow("space, quote, ] and Cyrillic")
        << kOdd << QStringList{"id", "имя клиента", "it's [x]", "amount"} << 3 << "it's [x]"
        << "[it's [x]]]"
        << "имя клиента" << QStringList{"O'Neil ]]", "Ёжик", "Иван"};
    QTest::newRow("view with such names")
        << kOddView << QStringList{"id", "имя клиента", "amount"} << 2 << "имя клиента"
        << "[имя клиента]"
        << "id" << QStringList{"3", "1"};
    // All 200 customers show because they fit under the top 1000.
    QTest::newRow("customers") << "[dbo].[customers]"
                               << QStringList{"id", "name", "city", "created", "balance", "active", "notes"} << 200
                               << "id"
                               << "id"
                               << "id" << QStringList{"1", "2", "3"};
    // orders holds exactly as many rows as top 1000 returns.
    QTest::newRow("exactly 1000 rows")
        << "[dbo].[orders]" << QStringList{"id", "customer_id", "product_id", "qty", "placed", "total"} << 1000 << "id"
        << "id"
        << "id" << QStringList{"1", "2"};
    QTest::newRow("view") << "[dbo].[customer_cities]" << QStringList{"id", "name", "city"} << 200 << "id"
                          << "id"
                          << "id" << QStringList{"1"};
    // Ordering by id, the titles of the first three rows are checked.
    QTest::newRow("identity, computed and rowversion columns")
        << "[dbo].[items]" << QStringList{"id", "title", "qty", "price", "total", "rv"} << -1 << "id"
        << "id"
        << "title" << QStringList{"Болт М6", "Гайка М6", "O'Brien washer"};
    QTest::newRow("composite key") << "[dbo].[order_lines]" << QStringList{"order_id", "line_no", "sku", "qty", "note"}
                                   << -1 << "line_no"
                                   << "line_no"
                                   << "line_no" << QStringList{"1", "1"};
    // event_log has no key; its two rows share a kind, so both messages read the same whatever the
    // order.
    QTest::newRow("no key") << "[dbo].[event_log]" << QStringList{"at", "kind", "message"} << 2 << "kind"
                            << "kind"
                            << "message" << QStringList{"Запуск", "Запуск"};
  }
  void firstRowsAndOrder() {
    TARVENIX_REQUIRE_SQLSERVER();
    QFETCH(QString, key);
    QFETCH(QStringList, columns);
    QFETCH(int, rows);
    QFETCH(QString, orderBy);
    QFETCH(QString, orderText);
    QFETCH(QString, shown);
    QFETCH(QStringList, ascending);
    TMainForm& f = loaded();
    focusRow(f, key);
    TTableData& data = *tableprobe::tables(f).TableData;
    QVERIFY2(data.DataModel(), qPrintable(m_ui->lastText()));
    const TTableInfo* e = entryOf(f, key);
    // Each entry's base statement is top 1000 from the name the dialect qualifies, owner included.
    const QString base = "select top 1000 * from " + f.Connection.DB.dialect().qualifiedName(e->Owner, e->Name);
    QCOMPARE(data.DataPanel->text(), base);
    QCOMPARE(data.DataModel()->RecList().ColList, columns);
    if (rows >= 0) QCOMPARE(data.DataModel()->rowCount(), rows);

    // A click orders on the server, so the statement grows an order by clause and the rows come
    // back in that order.
    ClickTitle(data, orderBy);
    QVERIFY2(m_ui->boxes.isEmpty(), qPrintable(m_ui->lastText()));
    QCOMPARE(data.DataPanel->text(), base + " order by " + orderText);
    QCOMPARE(Column(data, shown).mid(0, ascending.size()), ascending);
    // The second click adds desc; every fixture result fits under 1000 rows, so reversing the
    // descending column gives the ascending one.
    ClickTitle(data, orderBy);
    QCOMPARE(data.DataPanel->text(), base + " order by " + orderText + " desc");
    QStringList descending = Column(data, shown);
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(descending.mid(0, ascending.size()), ascending);

    // F5 reaches the active window, so the tables window is activated first; it drops the order
    // and restores the base statement.
    QApplication::setActiveWindow(&tableprobe::tables(f));
    keys(Qt::Key_F5);
    QCOMPARE(data.DataPanel->text(), base);
    QVERIFY(m_ui->boxes.isEmpty());
  }

  // A view of another owner: its owner goes into the statement as well.
  void dataOfAnotherOwner() {
    TARVENIX_REQUIRE_SQLSERVER();
    // Outside the fixture's own server the owner's views are not queryable, so the case is skipped
    // there.
    TARVENIX_SKIP_ON_STANDIN("the stand-in lists tables and views outside dbo but cannot query them (208)");
    TMainForm& f = loaded();
    focusRow(f, "[sales].[vw_Audit0]");
    TTableData& data = *tableprobe::tables(f).TableData;
    QVERIFY2(data.DataModel(), qPrintable(m_ui->lastText()));
    // The view's owner sales appears in the statement instead of dbo.
    QCOMPARE(data.DataPanel->text(), QString("select top 1000 * from [sales].[vw_Audit0]"));
    QCOMPARE(data.DataModel()->RecList().ColList, QStringList{"x"});
    QCOMPARE(Column(data, "x"), QStringList{"1"});
  }

  // A table of more rows than are shown: the rest is left unread, and the connection serves
  // the next statements at once.
  void moreRowsThanShown() {
    TARVENIX_REQUIRE_SQLSERVER();
    TMainForm& f = loaded();
    db::Connection& db = f.Connection.DB;
    // The process id in the name keeps concurrent runs off each other's table.
    const QString name = QStringLiteral("tvx_rows_%1").arg(QCoreApplication::applicationPid());
    db.execute("create table dbo." + name + " (id int not null, note nvarchar(20))");
    // Drop's destructor removes the table on every exit, including the early return of a failed
    // QCOMPARE.
    struct Drop {
      db::Connection& db;
      QString name;
      ~Drop() { db.execute("drop table dbo." + name); }
    } drop{db, name};
    // 1000 rows from orders plus the 200 customers with ids shifted by 1000 give 1200 rows whose
    // highest id is 1200.
    db.execute("insert into dbo." + name + " select id, N'x' from dbo.orders");
    db.execute("insert into dbo." + name + " select id + 1000, N'y' from dbo.customers");

    TTableData& data = *tableprobe::tables(f).TableData;
    TTableRef many;
    many.Owner = "dbo";
    many.Name = name;
    data.ShowData(&many);
    QVERIFY2(data.DataModel(), qPrintable(m_ui->lastText()));
    // top 1000 shows 1000 of the 1200 rows, both before and after ordering.
    QCOMPARE(data.DataModel()->rowCount(), 1000);
    ClickTitle(data, "id");
    QCOMPARE(data.DataModel()->rowCount(), 1000);
    ClickTitle(data, "id");
    // Descending on the server puts 1200 first, so the order was applied before top.
    QCOMPARE(Cell(data, 0, "id"), QString("1200"));
    // Moving to another entry must work at once although the previous result was left partly
    // unread.
    focusRow(f, kOdd);
    QCOMPARE(data.DataModel()->rowCount(), 3);
    // The unread rest does not block the connection: a count on it answers 1200.
    QCOMPARE(db.query("select count(*) from dbo." + name).value(0).value(0).toInt(), 1200);
    QVERIFY(m_ui->boxes.isEmpty());
  }

  // sp_columns and sp_table_privileges read the names as patterns: a table whose name holds
  // "_" and "[" shows its own columns and privileges, and no other table's.
  void patternCharactersInNames() {
    TARVENIX_REQUIRE_SQLSERVER();
    TARVENIX_SKIP_ON_STANDIN("the stand-in's table list holds only the fixture's tables, none that a test creates");
    TMainForm& f = loaded();
    db::Connection& db = f.Connection.DB;
    // "[tvx_a[1]]]" names the table tvx_a[1]; read as a pattern, "_" matches any letter and "[1]"
    // matches "1", so tvxXa1 would match and must stay out of the results.
    db.execute("create table dbo.[tvx_a[1]]] (only_here int)");
    db.execute("create table dbo.tvxXa1 (elsewhere int)");
    struct Drop {
      db::Connection& db;
      ~Drop() {
        db.execute("drop table dbo.[tvx_a[1]]]");
        db.execute("drop table dbo.tvxXa1");
      }
    } drop{db};
    // The refresh lists the two tables just created.
    testenv::action(&f, "actRefresh")->trigger();
    showTables(f);
    for (const char* name : {"mnSPColumns", "mnSPTablePrivileges"}) {
      // In the key only the closing bracket is doubled, and this name holds none, so it is written
      // as is.
      TEditForm* w = choose(f, "[dbo].[tvx_a[1]]", name);
      QVERIFY2(w, name);
      const QString all = probe::Describe(w).join("\n");
      QVERIFY2(all.contains("|tvx_a[1]|") && !all.contains("tvxXa1"), qPrintable(all));
      closeWindow(w);
    }
  }

  // "Сохранить в файл" on long values: the whole value, byte for byte; not on short columns.
  void saveLongValues_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("longValue");
    // Long values are the max types; short columns and int must leave the save item disabled.
    QTest::newRow("nvarchar(max), 60,000 characters") << "[dbo].[long_texts]"
                                                      << "body" << 6 << true;
    QTest::newRow("nvarchar(max), 4,001 characters") << "[dbo].[long_texts]"
                                                     << "body" << 4 << true;
    QTest::newRow("varbinary(max)") << "[dbo].[type_samples]"
                                    << "vbmax" << 1 << true;
    QTest::newRow("nvarchar(100)") << "[dbo].[long_texts]"
                                   << "note" << 6 << false;
    QTest::newRow("varbinary(16)") << "[dbo].[type_samples]"
                                   << "vb" << 1 << false;
    QTest::newRow("int") << "[dbo].[type_samples]"
                         << "i" << 1 << false;
  }
  void saveLongValues() {
    TARVENIX_REQUIRE_SQLSERVER();
    QFETCH(QString, key);
    QFETCH(QString, column);
    QFETCH(int, id);
    QFETCH(bool, longValue);
    TMainForm& f = loaded();
    focusRow(f, key);
    TTableData& data = *tableprobe::tables(f).TableData;
    QVERIFY2(data.DataModel(), qPrintable(m_ui->lastText()));
    // The row is found by its id in the grid rather than by position.
    const int row = int(Column(data, "id").indexOf(QString::number(id)));
    QVERIFY(row >= 0);
    data.DBGrid->setCurrentIndex(
        data.DataModel()->index(row, int(data.DataModel()->RecList().ColList.indexOf(column))));
    // MenuGridPopup sets the items of the grid's menu for the current cell, which the enabled
    // state below reflects.
    data.MenuGridPopup();
    QAction* save = testenv::action(&tableprobe::tables(f), "mnSaveField");
    // The save item is enabled exactly for long values.
    QCOMPARE(save->isEnabled(), longValue);
    if (!longValue) return;
    const QString path = testenv::tempPath(column + QString::number(id) + ".value");
    // ScriptedUi hands this path to the file dialog the save opens.
    m_ui->fileNames << path;
    save->trigger();
    QVERIFY2(m_ui->boxes.isEmpty(), qPrintable(m_ui->lastText()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const db::Value value =
        f.Connection.DB
            .query(QStringLiteral("select %1 from dbo.%2 where id = %3").arg(column, entryOf(f, key)->Name).arg(id))
            .value(0)
            .value(0);
    // Binary values are compared as raw bytes, text as its UTF-8 bytes.
    const QByteArray expected = value.kind() == db::Value::Kind::Bytes ? value.toBytes() : value.toString().toUtf8();
    // Only a value above 8000 bytes counts as long here.
    QVERIFY(expected.size() > 8000);
    QVERIFY(file.readAll() == expected);
  }

  // "Показать определение" puts a view's source into a new window, not run; a table has
  // none, and a view no sys.tables row.
  void viewDefinition() {
    TARVENIX_REQUIRE_SQLSERVER();
    TMainForm& f = loaded();
    QMenu* menu = openMenu(f, kOdd);
    QVERIFY(menu);
    // A table has no definition but has a sys.tables row; for the view below it is the other way
    // round.
    QVERIFY(!item(menu, "mnDefinition")->isEnabled());
    QVERIFY(item(menu, "mnSysTables")->isEnabled());
    menu->close();

    const int before = int(f.EditForms().size());
    menu = openMenu(f, kOddView);
    QVERIFY(menu);
    QVERIFY(!item(menu, "mnSysTables")->isEnabled());
    item(menu, "mnDefinition")->trigger();
    menu->close();
    QVERIFY2(m_ui->boxes.isEmpty(), qPrintable(m_ui->lastText()));
    QCOMPARE(f.EditForms().size(), before + 1);
    TEditForm* w = f.EditForms().last();
    // The definition must be the view's source, starting with CREATE VIEW under its bracketed name
    // with "]" doubled, and naming kOdd's table.
    const QString text = QString::fromUtf8(w->SynEdit->Utf8Text());
    QVERIFY2(text.startsWith("CREATE VIEW [dbo].[Вид O'Brien ]]v]", Qt::CaseInsensitive), qPrintable(text));
    QVERIFY2(text.contains("[Счёт O'Brien ]]2]"), qPrintable(text));
    // The source is shown, not run: the window is idle and holds no result components.
    QVERIFY(!w->IsRunning());
    QVERIFY(w->Panel->CompList.isEmpty());
    closeWindow(w);
  }

  // Each item of the list's menu runs its statement in a new query window; what the window
  // shows names the entry, whatever its name holds.
  void informationItems_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("expected"); // texts that some control of the window shows
    QTest::addColumn<bool>("error");           // the server refuses, in red
    // sp_columns of kOdd must list its Cyrillic and quoted column names.
    QTest::newRow("sp_columns") << kOdd << "mnSPColumns" << QStringList{"COLUMN_NAME", "имя клиента", "it's [x]"}
                                << false;
    QTest::newRow("sp_columns, name with _") << "[dbo].[order_lines]"
                                             << "mnSPColumns" << QStringList{"order_lines", "line_no", "sku"} << false;
    QTest::newRow("sp_columns of a view")
        << kOddView << "mnSPColumns" << QStringList{"COLUMN_NAME", "Вид O'Brien ]v", "имя клиента"} << false;
    QTest::newRow("sp_helpindex") << "[dbo].[order_lines]"
                                  << "mnSPIndex" << QStringList{"index_name", "IX_order_lines_qty", "qty(-)"} << false;
    // A heap has no index, and the server says so in a message.
    QTest::newRow("sp_helpindex of a heap") << "[dbo].[event_log]"
                                            << "mnSPIndex" << QStringList{"does not have any indexes"} << false;
    QTest::newRow("sp_helpindex, odd name") << kOdd << "mnSPIndex" << QStringList{"index_name", "id"} << false;
    QTest::newRow("sp_helptrigger") << "[dbo].[order_lines]"
                                    << "mnSPTrigger" << QStringList{"trigger_name", "trg_order_lines_touch"} << false;
    QTest::newRow("sp_table_privileges") << kOdd << "mnSPTablePrivileges" << QStringList{"TABLE_NAME"} << false;
    QTest::newRow("sp_table_privileges, name with _")
        << "[dbo].[order_lines]"
        << "mnSPTablePrivileges" << QStringList{"order_lines|dbo|dbo|SELECT"} << false;
    QTest::newRow("sp_spaceused") << kOdd << "mnSPSpaceUsed" << QStringList{"Счёт O'Brien ]2"} << false;
    // sp_spaceused on a view is refused by the server, so only a red line is expected.
    QTest::newRow("sp_spaceused of a view") << kOddView << "mnSPSpaceUsed" << QStringList{} << true;
    QTest::newRow("sp_help") << kOdd << "mnSPHelp" << QStringList{"Счёт O'Brien ]2", "Column_name", "it's [x]"}
                             << false;
    QTest::newRow("sp_help of a heap")
        << "[dbo].[event_log]"
        << "mnSPHelp"
        << QStringList{"does not have any indexes", "No constraints are defined on object",
                       "No foreign keys reference table", "event_log"}
        << false;
    QTest::newRow("sp_help of a view") << kOddView << "mnSPHelp" << QStringList{"Вид O'Brien ]v", "имя клиента"}
                                       << false;
    QTest::newRow("sys.tables") << kOdd << "mnSysTables" << QStringList{"Счёт O'Brien ]2"} << false;
    // mnSelect runs a select on the entry and shows its first row.
    QTest::newRow("select <...> from") << kOdd << "mnSelect"
                                       << QStringList{"grid id,имя клиента,it's [x],amount: 1|Иван"} << false;
  }
  void informationItems() {
    TARVENIX_REQUIRE_SQLSERVER();
    QFETCH(QString, key);
    QFETCH(QString, item);
    QFETCH(QStringList, expected);
    QFETCH(bool, error);
    TMainForm& f = loaded();
    // choose returns null when no window opened or its run did not end within 30 s.
    TEditForm* w = choose(f, key, item);
    QVERIFY2(w, qPrintable(m_ui->lastText()));
    const QStringList shown = probe::Describe(w);
    const QString all = shown.join("\n");
    // The messages that follow sp_help's last result set are among them.
    for (const QString& text : expected) QVERIFY2(all.contains(text), qPrintable(text + " not in:\n" + all));
    // The error flag must match whether any red line shows.
    QCOMPARE(!shown.filter(QRegularExpression("^red: ")).isEmpty(), error);
    QVERIFY(m_ui->boxes.isEmpty());
    closeWindow(w);
  }
};

TARVENIX_TEST_MAIN(TestSqlServerTables)
#include "tst_sqlserver_tables.moc"
