// A query window's runs on SQL Server: messages and result sets in the order the server sent
// them, stopping a WAITFOR with Esc, every column type as the grid shows, copies and exports
// it; and the command line's export of a batch.
#include <QClipboard>
#include <QLabel>
#include <QtTest>

#include "connection/connectionservice.h"
#include "editor/livequeryform.h"
#include "liveprobe.h"
#include "programrun.h"
#include "resultprobe.h"
#include "results/excelexport.h"
#include "results/livemodel.h"
#include "scriptedui.h"
#include "testenv.h"

using probe::Describe;
using probe::Run;

class TestSqlServerResults : public QObject {
  Q_OBJECT

  TConnectionService* m_connection = nullptr;
  QList<QPointer<TEditForm>> m_windows;

  TEditForm* newWindow() {
    auto* w = new TEditForm(*m_connection, nullptr);
    m_windows << w;
    w->resize(1200, 800);
    w->show();
    QApplication::setActiveWindow(w);
    return w;
  }

private slots:
  void initTestCase() {
    TARVENIX_REQUIRE_SQLSERVER();
    m_connection = new TConnectionService;
    m_connection->Open(testenv::sqlServerConnectionString());
    m_connection->OnConnectStateChanged();
  }
  void cleanupTestCase() { delete m_connection; }
  void init() { TARVENIX_REQUIRE_SQLSERVER(); }
  void cleanup() {
    for (const QPointer<TEditForm>& w : std::as_const(m_windows)) delete w;
    m_windows.clear();
    if (QTest::currentTestFailed()) qWarning().noquote() << "stand-in log:\n" << testenv::sqlServerLogTail();
  }

  void batches_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("print around result sets")
        << "print 'начало'\nselect id from customers where id <= 2 order by id\nprint 'между'\nselect 1 as one"
        << QStringList{"green: начало", "grid id: 1; 2", "green: Строк: 2 (t)|между", "grid one: 1", probe::kOneRow};
    QTest::newRow("raiserror with and without nowait")
        << "raiserror('сразу', 0, 1) with nowait\nselect 2 as b\nraiserror('потом', 10, 1)"
        << QStringList{"green: сразу", "grid b: 2", "green: Строк: 1 (t)|потом"};
    // An error ends the window's run: its memo comes last.
    QTest::newRow("error mid-batch") << "select 1 as a\nraiserror('сбой', 16, 1)\nselect 3 as c"
                                     << QStringList{"grid a: 1", probe::kOneRow, "red: сбой"};
    QTest::newRow("no results") << "set nocount on\nupdate event_log set kind = kind where 1 = 0"
                                << QStringList{"green: The command completed with no results returned"};
  }
  void batches() {
    QFETCH(QString, sql);
    TEditForm* w = newWindow();
    QVERIFY(Run(w, sql));
    QTEST(Describe(w), "shown");
  }

  void escStopsAWaitfor() {
    TEditForm* w = newWindow();
    probe::Start(w, "raiserror('ждём', 0, 1) with nowait\nwaitfor delay '00:00:30'\nselect 2 as b");
    QTRY_VERIFY(probe::RunState(w) == "Выполнение...");
    QTest::qWait(300);
    QElapsedTimer t;
    t.start();
    QTest::keyClick(w->SynEdit, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!w->IsRunning(), 10000);
    QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(Describe(w), (QStringList{"green: ждём", "red: Выполнение прервано пользователем"}));
    QVERIFY(Run(w, "select 2 as b"));
    QCOMPARE(Describe(w), (QStringList{"grid b: 2", probe::kOneRow}));
  }

  // Each column of the type samples as the grid shows it, as the rows are copied and as the
  // export writes them: extreme values, nulls (a null of a text column is held as an empty
  // text) and empty values.
  void typeSamples() {
    TEditForm* w = newWindow();
    QVERIFY(Run(w, "select * from type_samples order by id"));
    const QStringList shown = Describe(w);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1], QString("green: Строк: 3 (t)"));
    QVERIFY2(shown[0].startsWith("grid id,i,bi,b,nv,nvmax,v,dt,dt2,d,t,dec,num,f,re,vb,vbmax,g,si,ti,m,nc,c: "),
             qPrintable(shown[0]));
    QStringList rows = shown[0].section(": ", 1).split("; ");
    QCOMPARE(rows.size(), 3);
    rows.replaceInStrings(QRegularExpression("0x000102[0-9A-F]+ <...>"), "HEX");
    QCOMPARE(rows[0], "1|42|9000000000|True|Привет, мир|" + QString("Длинный текст ").repeated(10).trimmed() +
                          "|plain ascii|29 Feb 2024 23:59:59|29 Feb 2024 23:59:59|29 Feb 2024|13:45:10|-12345.6789|"
                          "1234567890123456789012345678.0123456789|3.14159265358979|2.5|0x0001FEFF|HEX|"
                          "{6F9619FF-8B86-D011-B42D-00C04FC964FF}|-32768|255|922337203685477.5807|абв|ab");
    QCOMPARE(rows[1], "2|null|null|null||||null|null|null|null|null|null|null|null|null|null|null|null|null|null||");
    QStringList extremes = rows[2].split('|');
    QCOMPARE(extremes.join('|'),
             "3|-2147483648|-9223372036854775808|False||||1 Jan 1753|1 Jan 1|1 Jan 1|00:00:00|0.0001|"
             "-0.0000000001|-1e+300|-1.5|0x|0x|{00000000-0000-0000-0000-000000000000}|0|0|-0.0001||");

    auto* grid = qobject_cast<TResultGrid*>(w->Panel->CompList.value(0));
    QVERIFY(grid);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Space, Qt::ControlModifier);
    QApplication::clipboard()->clear();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    // Whole values, nulls as nothing.
    const QStringList copied = QApplication::clipboard()->text().split("\r\n");
    QCOMPARE(copied.size(), 4);
    QByteArray bytes;
    for (int i = 0; i < 40; ++i)
      for (int b = 0; b < 256; ++b) bytes.append(char(b));
    QCOMPARE(copied[0].section(';', 16, 16), "0x" + QString::fromLatin1(bytes.toHex().toUpper()));
    QCOMPARE(copied[0].section(';', 0, 15), rows[0].section('|', 0, 15).replace('|', ';'));
    QCOMPARE(copied[1], "2" + QString(23, ';'));
  }

  void typeSamplesExported() {
    const QString out = testenv::tempPath("types.xlsx");
    const QString sql = programrun::file("types.sql", "select * from type_samples order by id");
    const programrun::Result r =
        programrun::run({"--connect", testenv::sqlServerConnectionString(), "--export", out, sql});
    QCOMPARE(r.code, 0);
    const programrun::Sheet s = programrun::sheet(out);
    auto row = [&](int r) {
      QStringList cells;
      for (char c = 'A'; c <= 'W'; ++c) cells << s.at(QString("%1%2").arg(c).arg(r));
      return cells;
    };
    // Numbers as numbers, dates as the grid's text, binary values as their hex text.
    QStringList first = row(3);
    QVERIFY(first[16].startsWith("s 0x000102030405"));
    first[16] = "HEX";
    QCOMPARE(first.join('|'), "n 1|n 42|n 9000000000|b true|s Привет, мир|s " +
                                  QString("Длинный текст ").repeated(10).trimmed() +
                                  "|s plain ascii|s 29 Feb 2024 23:59:59|s 29 Feb 2024 23:59:59|s 29 Feb 2024|"
                                  "s 13:45:10|n -12345.6789|n 1.234567890123457e+27|n 3.141592653589793|n 2.5|"
                                  "s 0x0001FEFF|HEX|s {6F9619FF-8B86-D011-B42D-00C04FC964FF}|n -32768|n 255|"
                                  "n 922337203685477.6|s абв|s ab");
    // -2^63 is beyond what a double holds exactly: its digits go as text; midnight is a time.
    QStringList extremes = row(5);
    QCOMPARE(extremes.join('|'),
             "n 3|n -2147483648|s -9223372036854775808|b false|n |n |n |s 1 Jan 1753|s 1 Jan 1|"
             "s 1 Jan 1|s 00:00:00|n 1e-04|n -1e-10|n -1e+300|n -1.5|s 0x|s 0x|"
             "s {00000000-0000-0000-0000-000000000000}|n 0|n 0|n -1e-04|n |n ");
  }

  // Ctrl+Alt+E on SQL Server: a table's rows open editable, an edit typed into the grid
  // reaches the server; a heap opens read-only and says why.
  void liveQuery() {
    ScriptedUi ui;
    TEditForm* w = newWindow();
    auto live = [&](const QString& sql, const std::function<void(TLiveQueryForm*)>& play) {
      QVERIFY2(liveprobe::play(w, ui, sql, play), qPrintable(ui.lastText()));
    };
    db::Connection other;
    other.open(testenv::sqlServerConnectionString());
    const int qty = other.query("select qty from items where id = 2").value(0).value(0).toInt();
    auto restore = qScopeGuard([&] { other.execute(QString("update items set qty = %1 where id = 2").arg(qty)); });
    live("select id, title, qty from items where id = 2", [&](TLiveQueryForm* f) {
      QVERIFY2(f->Model()->Editable(), qPrintable(f->lbRecNo->toolTip()));
      f->DBGrid->setCurrentIndex(f->Model()->index(0, 2));
      // Each key goes where the focus is: the first one opens the cell's editor.
      for (char c : {'7', '7'}) QTest::keyClick(QApplication::focusWidget(), c);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      QCoreApplication::processEvents();
      testenv::action(f, "actPost")->trigger();
      QCOMPARE(f->Model()->State(), TLiveModel::TState::Browse);
    });
    QCOMPARE(other.query("select qty from items where id = 2").value(0).value(0).toInt(), 77);
    live("select * from event_log", [&](TLiveQueryForm* f) {
      QVERIFY(!f->Model()->Editable());
      QVERIFY2(f->lbRecNo->toolTip().contains("нет первичного"), qPrintable(f->lbRecNo->toolTip()));
      QVERIFY(!testenv::action(f, "actInsert")->isEnabled());
    });
  }

  void exportKeepsEveryMessage() {
    const QString out = testenv::tempPath("between.xlsx");
    const QString sql = programrun::file("between.sql",
                                         "print 'начало'\nselect id, title, price from products order by id\n"
                                         "print 'между'\nselect 1 as one\n");
    const programrun::Result r =
        programrun::run({"--connect", testenv::sqlServerConnectionString(), "--export", out, sql});
    QCOMPARE(r.code, 0);
    const QStringList a = programrun::columnA(out);
    // A memo line, an empty row, the first grid's title and 50 rows, an empty row, the
    // second message, an empty row, the second grid.
    QCOMPARE(a.mid(0, 4), (QStringList{"-", "s начало", "-", "s id"}));
    QCOMPARE(a.mid(54), (QStringList{"-", "s между", "-", "s one", "n 1"}));
  }
};

TARVENIX_TEST_MAIN(TestSqlServerResults)
#include "tst_sqlserver_results.moc"
