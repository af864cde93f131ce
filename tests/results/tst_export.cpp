// Export of the result panel to a workbook, read back by a real spreadsheet reader: the cells,
// their types and number formats, the header, the blocks and the empty rows between them, the
// order of shown rows, values the file cannot hold. Against the test PostgreSQL.
#include <QClipboard>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include "common/utils.h"
#include "connection/connectionservice.h"
#include "resultprobe.h"
#include "results/excelexport.h"
#include "results/heldset.h"
#include "scriptedui.h"
#include "testenv.h"

namespace {

// The sheet as the reader sees it: cells by their address ("B6"), the widths of fitted
// columns, the last row.
struct Sheet {
  QJsonObject cells, widths;
  int maxRow = 0;
  QJsonObject cell(const QString& at) const { return cells.value(at).toObject(); }
  // "type value format": the cell as one comparable text; "-" for a cell that is not there.
  QString brief(const QString& at) const {
    if (!cells.contains(at)) return "-";
    const QJsonObject c = cell(at);
    return c.value("type").toString() + " " + c.value("value").toVariant().toString() + " " +
           c.value("format").toString();
  }
};

Sheet readBack(const QString& file) {
  QProcess p;
  p.start("/usr/bin/python3", {testenv::sourceDir() + "/tests/results/xlsxdump.py", file});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    qWarning() << p.readAllStandardError();
    return {};
  }
  const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
  return {o.value("cells").toObject(), o.value("widths").toObject(), o.value("maxRow").toInt()};
}

// A held set of the given type codes and names, its rows given as values.
std::unique_ptr<THeldSet> heldSet(const QList<int>& types, const QStringList& names,
                                  const QList<QList<db::Value>>& rows) {
  auto set = std::make_unique<THeldSet>();
  set->TypeList = types;
  set->ColList = names;
  for (const QList<db::Value>& row : rows) {
    set->AppendRow();
    for (int j = 0; j < row.size(); ++j) set->SetLast(j, db::CellRef::of(row[j]));
  }
  return set;
}

// Takes the workbooks the program opens instead of the desktop.
class Opener : public QObject {
  Q_OBJECT
public:
  Opener() { QDesktopServices::setUrlHandler("file", this, "open"); }
  ~Opener() override { QDesktopServices::unsetUrlHandler("file"); }
  QStringList opened;
public slots:
  void open(const QUrl& url) { opened << url.toLocalFile(); }
};

} // namespace

class TestExport : public QObject {
  Q_OBJECT

  QString m_db;
  TConnectionService* m_connection = nullptr;
  QPointer<TEditForm> m_window;

  TEditForm* newWindow() {
    auto* w = new TEditForm(*m_connection, nullptr);
    m_window = w;
    w->show();
    QApplication::setActiveWindow(w);
    return w;
  }
  static void pressShiftF4(TEditForm* w) {
    QApplication::setActiveWindow(w);
    w->SynEdit->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ShiftModifier);
  }

private slots:
  void initTestCase() {
    m_db = testenv::pgFreshDatabase("tvx_results_export");
    m_connection = new TConnectionService;
    m_connection->Open(testenv::pgConnectionString(m_db));
    m_connection->OnConnectStateChanged();
  }
  void cleanupTestCase() { delete m_connection; }
  void cleanup() { delete m_window; }

  void kinds_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("format");
    QTest::newRow("smallint") << 2 << 3 << "#,##0";
    QTest::newRow("unsigned int") << 19 << 3 << "#,##0";
    QTest::newRow("bigint") << 20 << 5 << "#,##0.00";
    QTest::newRow("numeric") << 131 << 5 << "#,##0.00";
    QTest::newRow("boolean") << 11 << 11 << "";
    QTest::newRow("timestamp") << 135 << 8 << "@";
    QTest::newRow("varchar") << 200 << 8 << "@";
    QTest::newRow("guid") << 72 << 8 << "@";
  }
  void kinds() {
    QFETCH(int, type);
    QFETCH(int, kind);
    QFETCH(QString, format);
    QCOMPARE(ExcelValueKind(type), kind);
    QCOMPARE(ExcelNumberFormat(ExcelValueKind(type)), format);
  }

  // The Part's own example: a memo of two lines and a grid of three columns and four rows,
  // from a real run, sent by Shift+F4 in the editor.
  void panelFromTheEditor() {
    TEditForm* w = newWindow();
    QVERIFY(!testenv::action(w, "actExportToExcel")->isEnabled());
    QVERIFY(probe::Run(w,
                       "do $$ begin raise notice 'one'; raise notice 'two'; end $$;\n"
                       "select * from (values (1, 'x', 12345.678::numeric(12,3)), (null, 'y', 0.5),"
                       " (-7, null, null), (2147483647, 'z', -1234567.891)) v(id, name, amount)"));
    QVERIFY(testenv::action(w, "actExportToExcel")->isEnabled());
    Opener opener;
    pressShiftF4(w);
    QCOMPARE(opener.opened.size(), 1);
    const Sheet s = readBack(opener.opened.first());
    QCOMPARE(s.maxRow, 11); // the grid's figures follow it as a memo block
    QVERIFY2(s.brief("A11").startsWith("s Строк: 4 ("), qPrintable(s.brief("A11")));
    QCOMPARE(s.brief("A1"), "-");
    QCOMPARE(s.brief("A2"), "s NOTICE: one @");
    QCOMPARE(s.brief("A3"), "s NOTICE: two @");
    QCOMPARE(s.brief("A4"), "-");
    for (const char* at : {"A5", "B5", "C5"}) {
      QVERIFY2(s.cell(at).value("bold").toBool(), at);
      QCOMPARE(s.cell(at).value("align").toString(), "center");
      QCOMPARE(s.cell(at).value("border").toString(), "thin");
    }
    QCOMPARE(QStringList({s.brief("A5"), s.brief("B5"), s.brief("C5")}),
             QStringList({"s id General", "s name General", "s amount General"}));
    const QStringList data = {s.brief("A6"), s.brief("B6"), s.brief("C6"), s.brief("A7"), s.brief("B7"), s.brief("C7"),
                              s.brief("A8"), s.brief("B8"), s.brief("C8"), s.brief("A9"), s.brief("B9"), s.brief("C9")};
    // Nulls are empty cells that keep their column's format and borders.
    QCOMPARE(data, QStringList({"n 1 #,##0", "s x @", "n 12345.678 #,##0.00", //
                                "n  #,##0", "s y @", "n 0.5 #,##0.00",        //
                                "n -7 #,##0", "n  @", "n  #,##0.00",          //
                                "n 2147483647 #,##0", "s z @", "n -1234567.891 #,##0.00"}));
    QCOMPARE(s.cell("B8").value("border").toString(), "thin");
    QCOMPARE(s.cell("A9").value("border").toString(), "thin");
    QVERIFY(!s.cell("A6").value("bold").toBool());
    // The widest text of each column decides its width.
    QVERIFY(s.widths.value("C").toDouble() > s.widths.value("B").toDouble());

    // Closing the panel leaves nothing to export through the action.
    testenv::action(w, "actCloseRes")->trigger();
    QVERIFY(!testenv::action(w, "actExportToExcel")->isEnabled());
  }

  // Shift+F4 without results still opens a workbook: an empty one.
  void nothingToExport() {
    TEditForm* w = newWindow();
    Opener opener;
    pressShiftF4(w);
    QCOMPARE(opener.opened.size(), 1);
    const Sheet s = readBack(opener.opened.first());
    QVERIFY(s.cells.isEmpty());
  }

  // No application takes the workbook: the error box says so, the file stays.
  void noApplicationToOpen() {
    TEditForm* w = newWindow();
    QVERIFY(probe::Run(w, "select 1 as a"));
    ScriptedUi ui;
    QDesktopServices::setUrlHandler("file", this, "noSuchSlot");
    pressShiftF4(w);
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes.first().icon, QMessageBox::Critical);
    QVERIFY2(ui.lastText().contains("нет приложения"), qPrintable(ui.lastText()));
    const QString file = ui.lastText().section(QLatin1Char(' '), 4, 4).chopped(1);
    QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    QCOMPARE(readBack(file).brief("A3"), "n 1 #,##0");
  }

  // Blocks in order with one empty row between them, each grid's rows in the order shown,
  // a grid without rows as its header alone.
  void blocksAndShownOrder() {
    QList<QList<db::Value>> rows;
    for (int i = 1; i <= 10; ++i)
      rows << QList<db::Value>{db::Value::integer(i), db::Value::text(QString("r%1").arg(i))};
    const auto ten = heldSet({3, 200}, {"n", "t"}, rows);
    const auto none = heldSet({11, 72}, {"flag", "id"}, {});
    const auto flags = heldSet({11}, {"flag"}, {{db::Value::boolean(true)}, {db::Value::text("false")}, {db::Value()}});
    std::vector<TExportBlock> blocks(4);
    // Filtered to three rows and sorted downwards.
    blocks[0].Set = ten.get();
    blocks[0].RowCount = 3;
    blocks[0].Row = [](qsizetype shown) { return qsizetype(8 - 3 * shown); }; // rows 9, 6, 3
    blocks[1].Lines = {"ERROR: boom"};
    blocks[1].Error = true;
    blocks[2].Set = none.get();
    blocks[3].Set = flags.get();
    blocks[3].RowCount = 3;
    const QString file = testenv::tempPath("blocks.xlsx");
    ExportToExcel(blocks, file);
    const Sheet s = readBack(file);
    QStringList column;
    for (int r = 1; r <= s.maxRow; ++r)
      column << s.brief(QString("A%1").arg(r)) + " | " + s.brief(QString("B%1").arg(r));
    QCOMPARE(column, QStringList({"- | -", "s n General | s t General", "n 9 #,##0 | s r9 @", "n 6 #,##0 | s r6 @",
                                  "n 3 #,##0 | s r3 @", "- | -", "s ERROR: boom @ | -", "- | -",
                                  "s flag General | s id General", "- | -", "s flag General | -", "b true General | -",
                                  "b false General | -", "n  General | -"}));
    QVERIFY(s.cell("A7").value("red").toBool());
    QVERIFY(!s.cell("A3").value("red").toBool());
  }

  // A text longer than a cell holds is cut and says so in its comment. A number its column's
  // kind cannot hold (a 64-bit integer declared as 32 bits, a bigint beyond a double's exact
  // integers) is written as a number while a double holds it exactly, else as its digits:
  // the export goes on.
  void valuesTheFileCannotHold() {
    const QString longText = QString("ab").repeated(20000);
    const auto texts = heldSet({201}, {"memo"}, {{db::Value::text(longText)}, {db::Value::text("\x01 ctl")}});
    const qint64 exact = qint64(1) << 53, beyond = exact + 1;
    const auto ints = heldSet({3, 20, 3}, {"big", "bigger", "as text"},
                              {{db::Value::integer(7), db::Value::integer(-exact), db::Value::decimal("3000000000")},
                               {db::Value::integer(5000000000), db::Value::integer(beyond), db::Value::text("1e17")},
                               {db::Value::integer(-beyond), db::Value::integer(8), db::Value::text("x")}});
    std::vector<TExportBlock> blocks(2);
    blocks[0].Set = texts.get();
    blocks[0].RowCount = 2;
    blocks[1].Set = ints.get();
    blocks[1].RowCount = 3;
    const QString file = testenv::tempPath("limits.xlsx");
    ExportToExcel(blocks, file);
    const Sheet s = readBack(file);
    QCOMPARE(s.cell("A3").value("value").toString(), longText.left(32767));
    QVERIFY2(s.cell("A3").value("comment").toString().contains("32767"), qPrintable(s.brief("A3")));
    const QStringList rows{s.brief("A7") + " | " + s.brief("B7") + " | " + s.brief("C7"),
                           s.brief("A8") + " | " + s.brief("B8") + " | " + s.brief("C8"),
                           s.brief("A9") + " | " + s.brief("B9") + " | " + s.brief("C9")};
    QCOMPARE(rows, QStringList({"n 7 #,##0 | n -9007199254740992 #,##0.00 | n 3000000000 #,##0",
                                "n 5000000000 #,##0 | s 9007199254740993 @ | s 1e17 @",
                                "s -9007199254740993 @ | n 8 #,##0.00 | n  #,##0"}));
    // The fitted width stays within reason however long the text.
    QVERIFY(s.widths.value("A").toDouble() <= 101);
  }

  // Date and time columns at their edges, as the grid shows them, Ctrl+C copies them and the
  // export writes them: a time column shows a time (midnight too, which lies on the
  // calendar's first day), a date-time on that day or before 1900 shows its date, and a
  // time zone is the server's: the wall-clock time it sends is shown as it is.
  void temporalEdges() {
    TEditForm* w = newWindow();
    QVERIFY(probe::Run(w,
                       "set time zone 'Asia/Tokyo';\n"
                       "select time '00:00' as t0, time '13:14:15.5' as t1, date '1899-12-30' as d0,"
                       " timestamp '1899-12-30 00:00' as ts0, timestamp '1899-12-30 06:00' as ts1,"
                       " timestamp '1850-06-01 18:30' as old, timestamptz '2024-03-01 00:00+00' as tz"));
    const QLocale locale;
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat = timeFormat.remove(QLatin1Char('t')).simplified();
    auto date = [&](int y, int m, int d) { return locale.toString(QDate(y, m, d), QLocale::ShortFormat); };
    auto time = [&](int h, int m, int s) { return locale.toString(QTime(h, m, s), timeFormat); };
    const QStringList expected{time(0, 0, 0),
                               time(13, 14, 15),
                               date(1899, 12, 30),
                               date(1899, 12, 30),
                               date(1899, 12, 30) + " " + time(6, 0, 0),
                               date(1850, 6, 1) + " " + time(18, 30, 0),
                               date(2024, 3, 1) + " " + time(9, 0, 0)};
    auto* grid = qobject_cast<TResultGrid*>(w->Panel->CompList.value(0));
    QVERIFY(grid);
    QStringList shown, copied;
    for (int c = 0; c < grid->Model()->columnCount(); ++c) {
      shown << grid->Model()->VTGetText(0, c);
      grid->setCurrentIndex(grid->Model()->index(0, c));
      QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
      copied << QApplication::clipboard()->text();
    }
    QCOMPARE(shown, expected);
    QCOMPARE(copied, expected);
    Opener opener;
    QTest::keyClick(grid, Qt::Key_F4, Qt::ShiftModifier);
    QCOMPARE(opener.opened.size(), 1);
    const Sheet s = readBack(opener.opened.first());
    QStringList exported;
    for (const char* at : {"A3", "B3", "C3", "D3", "E3", "F3", "G3"}) exported << s.cell(at).value("value").toString();
    QCOMPARE(exported, expected);
  }

  // SQLite declares INTEGER as 32 bits and holds 64: Shift+F4 on such values writes them all,
  // without a box.
  void sqliteIntegersBeyond32Bits() {
    const QString file = testenv::tempPath("wide.db");
    QVERIFY(testenv::sqliteExec(file,
                                "create table t(id integer, v integer);"
                                "insert into t values (1, 3000000000), (2, 4611686018427387904), (3, 7);"));
    TConnectionService sqlite;
    sqlite.Open(testenv::sqliteConnectionString(file));
    auto* w = new TEditForm(sqlite, nullptr);
    QPointer<TEditForm> guard(w);
    w->show();
    QVERIFY(probe::Run(w, "select v from t order by id"));
    auto* grid = qobject_cast<TResultGrid*>(w->Panel->CompList.value(0));
    QVERIFY(grid);
    QCOMPARE(grid->RecList().TypeList.value(0), int(typecode::Integer));
    ScriptedUi ui;
    Opener opener;
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F4, Qt::ShiftModifier);
    QCOMPARE(ui.boxes.size(), 0);
    QCOMPARE(opener.opened.size(), 1);
    const Sheet s = readBack(opener.opened.first());
    QCOMPARE(QStringList({s.brief("A3"), s.brief("A4"), s.brief("A5")}),
             QStringList({"n 3000000000 #,##0", "s 4611686018427387904 @", "n 7 #,##0"}));
    delete guard;
  }

  void unwritableFolder() {
    const auto set = heldSet({3}, {"a"}, {{db::Value::integer(1)}});
    std::vector<TExportBlock> blocks(1);
    blocks[0].Set = set.get();
    blocks[0].RowCount = 1;
    QVERIFY_THROWS_EXCEPTION(TExportError, ExportToExcel(blocks, "/proc/no-such-folder/out.xlsx"));
  }
};

TARVENIX_TEST_MAIN(TestExport)
#include "tst_export.moc"
