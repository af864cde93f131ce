// What the user does with a result grid: sorting by a header click, the filter by value and
// its reset, search (hidden rows included), row marks, copying, the grid's keys and its cell
// menu, and the status the grid shows. Against the test PostgreSQL and a SQLite file.
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QHeaderView>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include "app/mainform.h"
#include "common/statuspanels.h"
#include "resultprobe.h"
#include "scriptedui.h"
#include "testenv.h"

using probe::Run;

namespace {

TResultGrid* gridAt(TEditForm* w, int i) { return qobject_cast<TResultGrid*>(w->Panel->CompList.value(i)); }

// The shown texts of one column, visible rows in the grid's order.
QStringList column(TResultGrid* grid, int c) {
  QStringList out;
  for (int r = 0; r < grid->Model()->rowCount(); ++r) out << grid->Model()->VTGetText(r, c);
  return out;
}

// Every cell of the held set in the order the server sent the rows.
QStringList held(TResultGrid* grid) {
  QStringList out;
  for (qsizetype r = 0; r < grid->RecList().RowCount(); ++r)
    for (int c = 0; c < grid->RecList().ColCount(); ++c) out << grid->Model()->FullText(r, c);
  return out;
}

void clickHeader(TResultGrid* grid, int c) {
  QHeaderView* h = grid->horizontalHeader();
  const QPoint at(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2);
  QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
}

QPoint cellCentre(TResultGrid* grid, int row, int c) { return grid->visualRect(grid->Model()->index(row, c)).center(); }

// A key as the user presses it: to the focused widget of the active window.
void press(int key, Qt::KeyboardModifiers mods = {}) {
  QWidget* focus = QApplication::focusWidget();
  QVERIFY(focus);
  QTest::keyClick(focus, Qt::Key(key), mods);
}

// Right click on a cell, then the item of the cell menu that opens; false when the item is
// disabled or missing.
bool menuItem(TResultGrid* grid, int row, int c, const char* name, bool* enabled = nullptr) {
  const QPoint at = cellCentre(grid, row, c);
  QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, at);
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
  QApplication::sendEvent(grid->viewport(), &menuEvent);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!menu) return false;
  QAction* item = menu->findChild<QAction*>(QString::fromLatin1(name));
  const bool on = item && item->isEnabled();
  if (enabled) *enabled = on;
  if (!on) {
    menu->close();
    return false;
  }
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  return !menu->isVisible();
}

} // namespace

class TestGridOps : public QObject {
  Q_OBJECT

public slots:
  void ignoreUrl(const QUrl&) {}

private:
  TMainForm* m_main = nullptr;
  TEditForm* m_w = nullptr;

  QString status() const { return m_w->StatusBar->panelText(4); }

  // Runs sql and gives the first grid the keyboard focus.
  TResultGrid* show(const QString& sql) {
    if (!Run(m_w, sql)) return nullptr;
    TResultGrid* grid = gridAt(m_w, 0);
    if (!grid) return nullptr;
    QApplication::setActiveWindow(m_w);
    grid->setFocus();
    return grid;
  }

private slots:
  void initTestCase() {
    m_w = probe::OpenQueryWindow(m_main, "tvx_results_gridops", 800);
    QVERIFY(m_w);
  }
  void cleanupTestCase() { delete m_main; }
  void init() {
    m_w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_w));
  }

  void sorting_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("clicks");       // on the header of column 0
    QTest::addColumn<QStringList>("rows"); // column 0 then column 1 of each row, in order
    QTest::addColumn<QString>("expected");
    const QString pairs = "select k, v from (values (1, 'x'), (0, 'y'), (null, 'n'), (1, 'z'), (0, 'w')) t(k, v)";
    QTest::newRow("integers") << "select k, 0 from (values (10), (9), (100)) t(k)" << 1
                              << QStringList{"9", "0", "10", "0", "100", "0"} << "Запись 2 из 3 (sort by k)";
    QTest::newRow("text without regard to case")
        << "select k, 0 from (values ('b'), ('A'), ('c')) t(k)" << 1 << QStringList{"A", "0", "b", "0", "c", "0"}
        << "Запись 2 из 3 (sort by k)";
    // Nulls first ascending and last descending; equal keys keep the order they had.
    QTest::newRow("ascending, stable") << pairs << 1 << QStringList{"null", "n", "0", "y", "0", "w", "1", "x", "1", "z"}
                                       << "Запись 4 из 5 (sort by k)";
    QTest::newRow("second click reverses")
        << pairs << 2 << QStringList{"1", "x", "1", "z", "0", "y", "0", "w", "null", "n"}
        << "Запись 1 из 5 (sort by k desc)";
    QTest::newRow("third click ascends again")
        << pairs << 3 << QStringList{"null", "n", "0", "y", "0", "w", "1", "x", "1", "z"}
        << "Запись 4 из 5 (sort by k)";
    QTest::newRow("numbers of several kinds")
        << "select k, 0 from (values (2.5::numeric), (-1), (10), (null), (2.4999999)) t(k)" << 1
        << QStringList{"null", "0", "-1", "0", "2.4999999", "0", "2.5", "0", "10", "0"} << "Запись 4 из 5 (sort by k)";
    QTest::newRow("dates") << "select k, 0 from (values (timestamp '2024-01-02'), (timestamp '2023-12-31 10:00')) t(k)"
                           << 1 << QStringList{"31.12.2023 10:00:00", "0", "02.01.2024", "0"}
                           << "Запись 2 из 2 (sort by k)";
    QTest::newRow("booleans") << "select k, 0 from (values (true), (false)) t(k)" << 1
                              << QStringList{"False", "0", "True", "0"} << "Запись 2 из 2 (sort by k)";
  }
  void sorting() {
    QFETCH(QString, sql);
    QFETCH(int, clicks);
    QFETCH(QStringList, rows);
    QFETCH(QString, expected);
    TResultGrid* grid = show(sql);
    QVERIFY(grid);
    const QStringList before = held(grid);
    for (int i = 0; i < clicks; ++i) clickHeader(grid, 0);
    QStringList shown;
    for (int r = 0; r < grid->Model()->rowCount(); ++r)
      shown << grid->Model()->VTGetText(r, 0) << grid->Model()->VTGetText(r, 1);
    if (QTest::currentDataTag() == QLatin1String("dates")) {
      // The date format is the user's; what matters is the order.
      QVERIFY(shown[0].contains("2023"));
      QVERIFY(shown[2].contains("2024"));
    } else {
      QCOMPARE(shown, rows);
    }
    // The focus stays on the row it was on (the first the server sent); the header shows
    // the sort; the held set is untouched.
    QCOMPARE(grid->FocusedHeldRow(), 0);
    QCOMPARE(status(), expected);
    QVERIFY(grid->horizontalHeader()->isSortIndicatorShown());
    QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), 0);
    QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), clicks % 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
    QCOMPARE(held(grid), before);
  }

  // Filters combine over columns, "null" keeps the nulls, marks and copies reach hidden
  // rows, the reset shows every row in the order the grid has.
  void filterMarksAndCopy() {
    TResultGrid* grid = show("select a, b from (values (1, null), (2, 7), (null, 7), (null, null), (null, 8)) t(a, b)");
    QVERIFY(grid);
    bool enabled = true;
    QVERIFY(!menuItem(grid, 0, 0, "mnVTResetFilter", &enabled));
    QVERIFY(!enabled);
    QVERIFY(menuItem(grid, 2, 0, "mnVTFilter"));
    QCOMPARE(column(grid, 0), (QStringList{"null", "null", "null"}));
    QCOMPARE(status(), "Запись 1 из 3 (Фильтр)");
    QVERIFY(menuItem(grid, 0, 1, "mnVTFilter")); // b = 7
    QCOMPARE(column(grid, 1), QStringList{"7"});
    QCOMPARE(status(), "Запись 1 из 1 (Фильтр)");
    QCOMPARE(grid->RecList().RowCount(), 5);

    press(Qt::Key_Space, Qt::ControlModifier);
    for (qsizetype r = 0; r < 5; ++r) QVERIFY(grid->RecList().Selected(r));
    QApplication::clipboard()->clear();
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(QApplication::clipboard()->text(), "1;;\r\n2;7;\r\n;7;\r\n;;\r\n;8;\r\n");

    QVERIFY(menuItem(grid, 0, 1, "mnVTResetFilter"));
    QCOMPARE(column(grid, 1), (QStringList{"null", "7", "7", "null", "8"}));
    QCOMPARE(status(), "Запись 3 из 5");
    press(Qt::Key_Space, Qt::ShiftModifier);
    for (qsizetype r = 0; r < 5; ++r) QVERIFY(!grid->RecList().Selected(r));
    QApplication::clipboard()->setText("kept");
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(QApplication::clipboard()->text(), "kept");
  }

  // Rows marked in a sorted grid are copied in the grid's order, values in the held set's
  // column order whatever the header shows, whole texts, a null as nothing. (A null in a
  // character column is held as an empty text.)
  void copySelected() {
    TResultGrid* grid = show(
        "select n, z, t from (values (2, 5, null), (1, null, 'abc'), (3, 6, repeat('é', 1000)))"
        " t(n, z, t)");
    QVERIFY(grid);
    clickHeader(grid, 0);
    grid->horizontalHeader()->moveSection(2, 0);
    grid->setCurrentIndex(grid->Model()->index(0, 0));
    press(Qt::Key_Space);
    press(Qt::Key_Space);
    QCOMPARE(grid->FocusedRow(), 2); // each Space moves one row down
    QApplication::clipboard()->clear();
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(QApplication::clipboard()->text().toUtf8(), QByteArray("1;;abc;\r\n2;5;;\r\n"));
    // Space on the last row marks it and stays there.
    press(Qt::Key_Space);
    QCOMPARE(grid->FocusedRow(), 2);
    QVERIFY(grid->RecList().Selected(2));
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(QApplication::clipboard()->text(), "1;;abc;\r\n2;5;;\r\n3;6;" + QString(1000, QChar(0xE9)) + ";\r\n");
    // Ctrl+C copies what the cell shows.
    grid->setCurrentIndex(grid->Model()->index(2, 2));
    press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString(300, QChar(0xE9)) + " <...>");
    grid->setCurrentIndex(grid->Model()->index(0, 1));
    press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), "null");
  }

  void search() {
    ScriptedUi ui;
    TResultGrid* grid = show(
        "select a, b, c from (values ('one', 'Two', 1), ('three', 'x', null), ('FOUR', 'two', 3), ('x', 'y', 4))"
        " t(a, b, c)");
    QVERIFY(grid);
    m_w->Panel->SearchStr.clear();
    press(Qt::Key_F3); // nothing to look for
    QCOMPARE(ui.boxes.size(), 0);
    press(Qt::Key_F, Qt::ControlModifier); // cancelled
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].caption, "Tarvenix");
    QCOMPARE(ui.boxes[0].text, "Строка для поиска");
    QCOMPARE(grid->FocusedHeldRow(), 0);
    QVERIFY(m_w->Panel->SearchStr.isEmpty());

    ui.inputs << QString("TWO");
    press(Qt::Key_F, Qt::ControlModifier); // from row 0, column 0: the next cell
    QCOMPARE(m_w->Panel->SearchStr, "TWO");
    QCOMPARE(grid->currentIndex(), grid->Model()->index(0, 1));
    press(Qt::Key_F3);
    QCOMPARE(grid->currentIndex(), grid->Model()->index(2, 1));
    press(Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(grid->currentIndex(), grid->Model()->index(0, 1));

    // No wrap-around: from the last cell forward nothing is found, though earlier cells match.
    ui.boxes.clear();
    grid->setCurrentIndex(grid->Model()->index(3, 2));
    press(Qt::Key_F3);
    QCOMPARE(ui.lastText(), "Строка не найдена.");
    QCOMPARE(grid->currentIndex(), grid->Model()->index(3, 2));

    // "null" finds a null; hidden rows are searched too, and the focus goes there unseen.
    grid->setCurrentIndex(grid->Model()->index(3, 0));
    QVERIFY(menuItem(grid, 3, 0, "mnVTFilter")); // only 'x' shows
    QCOMPARE(grid->Model()->rowCount(), 1);
    m_w->Panel->SearchStr = "NULL";
    press(Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(grid->FocusedHeldRow(), 1);
    QCOMPARE(grid->FocusedColumn(), 2);
    QCOMPARE(grid->FocusedRow(), -1);
    QCOMPARE(status(), "Запись 1 из 1 (Фильтр)");
    press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), "null");
    // The right click that opens the menu focuses the row it is on.
    QVERIFY(menuItem(grid, 0, 0, "mnVTResetFilter"));
    QCOMPARE(grid->currentIndex(), grid->Model()->index(3, 0));
    QCOMPARE(status(), "Запись 4 из 4");
  }

  void keysAndViewer() {
    // The export the key starts answers with boxes and opens a file: both are scripted away.
    ScriptedUi ui;
    QDesktopServices::setUrlHandler("file", this, "ignoreUrl");
    auto restore = qScopeGuard([] { QDesktopServices::unsetUrlHandler("file"); });
    TResultGrid* grid = show("select g as n, repeat('v', 400) || g as long from generate_series(1, 50) g");
    QVERIFY(grid);
    QSignalSpy view(m_w->Panel, &TResultPanel::ViewCellRequested);
    QSignalSpy exporting(m_w->Panel, &TResultPanel::ExportRequested);
    grid->setCurrentIndex(grid->Model()->index(5, 1));
    press(Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(grid->currentIndex(), grid->Model()->index(49, 1));
    QCOMPARE(status(), "Запись 50 из 50");
    press(Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(grid->currentIndex(), grid->Model()->index(0, 1));
    press(Qt::Key_Return);
    QCOMPARE(view.size(), 1);
    QCOMPARE(view[0][0].toString(), "long");
    QCOMPARE(view[0][2].toString(), QString(400, 'v') + "1");
    QVERIFY(view[0][1].toString().contains('['));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, 2, 0));
    QCOMPARE(view.size(), 2);
    QCOMPARE(view[1][0].toString(), "n");
    QCOMPARE(view[1][2].toString(), "3");
    press(Qt::Key_F4, Qt::ShiftModifier);
    QCOMPARE(exporting.size(), 1);
    press(Qt::Key_F4); // not the export's key
    QCOMPARE(exporting.size(), 1);
    // Ctrl+Alt+E does nothing visible; Ctrl+E runs the window's query again.
    press(Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(gridAt(m_w, 0), grid);
    QVERIFY(!m_w->IsRunning());
    QPointer<TResultGrid> old(grid);
    press(Qt::Key_E, Qt::ControlModifier);
    QTRY_VERIFY(old.isNull());
    QTRY_VERIFY(!m_w->IsRunning() && gridAt(m_w, 0));
    // Shift+Esc closes the panel.
    QApplication::setActiveWindow(m_w);
    gridAt(m_w, 0)->setFocus();
    press(Qt::Key_Escape, Qt::ShiftModifier);
    QTRY_VERIFY(m_w->Panel->CompList.isEmpty());
    QVERIFY(!m_w->Panel->isVisible());
  }

  void menuAndFont() {
    TResultGrid* grid = show("select 1 as a");
    QVERIFY(grid);
    QCOMPARE(grid->font().family(), "MS Sans Serif");
    QVERIFY(menuItem(grid, 0, 0, "mnVTMonoSpaced"));
    QCOMPARE(grid->font().family(), "Courier New");
    QVERIFY(grid->font().bold());
    QMenu* menu = grid->VTPopupMenu();
    QVERIFY(menu->findChild<QAction*>("mnVTMonoSpaced")->isChecked());
    QCOMPARE(menu->findChild<QAction*>("mnVTCopySel")->text(), "Копировать выделенное\tCtrl+Alt+C");
    QVERIFY(menuItem(grid, 0, 0, "mnVTMonoSpaced"));
    QCOMPARE(grid->font().family(), "MS Sans Serif");
    // Without a focused cell, what needs one is disabled.
    TResultGrid* empty = show("select 1 as a where false");
    QVERIFY(empty);
    QCOMPARE(status(), "Пустой набор записей");
    menu = empty->VTPopupMenu();
    QVERIFY(!menu->findChild<QAction*>("mnVTCopy")->isEnabled());
    QVERIFY(!menu->findChild<QAction*>("mnVTFilter")->isEnabled());
    QVERIFY(!menu->findChild<QAction*>("mnVTResetFilter")->isEnabled());
    QApplication::clipboard()->setText("kept");
    press(Qt::Key_C, Qt::ControlModifier);
    press(Qt::Key_Space);
    QCOMPARE(QApplication::clipboard()->text(), "kept");
  }

  // The filter compares whole values, not the 300 characters a cell shows: long texts that
  // begin alike differ, a value of 10 MB included.
  void filterOnLongValues() {
    TResultGrid* grid = show("select id, repeat('a', 400) || (id % 2) as long from generate_series(1, 10) id");
    QVERIFY(grid);
    QVERIFY(menuItem(grid, 2, 1, "mnVTFilter")); // row 3
    QCOMPARE(column(grid, 0), (QStringList{"1", "3", "5", "7", "9"}));
    QCOMPARE(status(), "Запись 2 из 5 (Фильтр)");
    grid = show("select v from (values (repeat('x', 10000000)), (repeat('x', 10000000) || 'y'), ('z')) t(v)");
    QVERIFY(grid);
    QVERIFY(menuItem(grid, 0, 0, "mnVTFilter"));
    QCOMPARE(grid->Model()->rowCount(), 1);
    QCOMPARE(status(), "Запись 1 из 1 (Фильтр)");
  }

  // A SQLite column holds values of any kind: sorting a numeric column holding texts and
  // bytes (which its driver reads as nulls), or an untyped one, neither fails nor crashes,
  // and nulls still come first.
  void sortMixedValues() {
    const QString file = testenv::tempPath("mixed.sqlite");
    QFile::remove(file);
    QVERIFY(testenv::sqliteExec(file,
                                "create table m(n numeric, v); insert into m values (10, 'b'), ('abc', 'A'), "
                                "(2.5, null), (null, 3), (x'01', x'02'), ('9', 'B')"));
    auto* main = new TMainForm;
    QVERIFY(main->ConnectWith(testenv::sqliteConnectionString(file)));
    testenv::action(main, "actNew")->trigger();
    TEditForm* w = main->EditForms().last();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(Run(w, "select n, v from m"));
    TResultGrid* grid = gridAt(w, 0);
    QVERIFY(grid);
    const QStringList before = held(grid);
    clickHeader(grid, 0);
    QCOMPARE(grid->Model()->VTGetText(0, 0), "null");
    clickHeader(grid, 0);
    QCOMPARE(grid->Model()->VTGetText(5, 0), "null");
    clickHeader(grid, 1);
    clickHeader(grid, 1);
    QCOMPARE(grid->Model()->rowCount(), 6);
    QCOMPARE(held(grid), before);
    delete main;
  }
};

TARVENIX_TEST_MAIN(TestGridOps)
#include "tst_gridops.moc"
