// The compare window as the user drives it: the list with its counts, filters, sorting, copy
// and export; Enter on an object shows both sources aligned, marked and scrolled together,
// the change keys walk them; the options apply at once and are kept. Then "Сравнить" of the
// main window: a shown file against another file and against the test PostgreSQL.
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTreeView>
#include <QtTest>

#include "app/mainform.h"
#include "catalogue/cataloguepanel.h"
#include "catalogue/objectlist.h"
#include "common/statuspanels.h"
#include "common/userkeys.h"
#include "compare/sideload.h"
#include "compareform/compareform.h"
#include "compareform/comparemodel.h"
#include "compareform/diffview.h"
#include "dblfile.h"
#include "editor/editform.h"
#include "editor/sqllexer.h"
#include "editor/synedit.h"
#include "platform/settings.h"
#include "scriptedui.h"
#include "testenv.h"

namespace {

std::unique_ptr<TCompareSide> side(const QString& path) {
  auto s = std::make_unique<TCompareSide>();
  LoadSideFile(*s, path);
  return s;
}

QStringList shownRows(const TCompareForm& f) {
  QStringList out;
  for (int r = 0; r < f.Model->rowCount(); ++r)
    out << f.Model->index(r, TCompareModel::ColKind).data().toString() + " " +
               f.Model->index(r, TCompareModel::ColName).data().toString();
  return out;
}

QString status(const TCompareForm& f) {
  QStringList out;
  for (int i = 0; i < f.StatusBar->panelCount(); ++i) out << f.StatusBar->panelText(i);
  return out.join(" | ");
}

QString gutter(TSynEdit* e, int line) {
  char text[32] = {};
  if (e->SendScintilla(QsciScintillaBase::SCI_MARGINGETTEXT, line) >= long(sizeof text)) return "?";
  e->SendScintilla(QsciScintillaBase::SCI_MARGINGETTEXT, line, text);
  return QString::fromLatin1(text);
}

int marker(TSynEdit* e, int line) { return int(e->SendScintilla(QsciScintillaBase::SCI_MARKERGET, line)); }

// Which characters of a shown line carry the changed-characters box.
QString boxed(TSynEdit* e, int line) {
  const long start = e->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
  const QString text = e->LineText(line);
  QString out;
  for (int i = 0; i < text.size(); ++i)
    out += e->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, 12, start + i) ? text[i] : QChar('.');
  return out;
}

// A long source and its copy with two changes far apart and a line gone.
QString longSource(bool changed) {
  QString s = "create procedure dbo.big\nas\nbegin\n";
  for (int i = 0; i < 200; ++i) {
    if (changed && i == 10) s += "  select 10 from dbo.other -- row\n";
    else if (changed && i == 150)
      continue;
    else
      s += QString("  select %1 from dbo.t -- row\n").arg(i);
  }
  return s + "end\n";
}

} // namespace

class TestCompareForm : public QObject {
  Q_OBJECT

public slots:
  void takeOpened(const QUrl& url) { m_opened << url.toLocalFile(); }

private:
  QStringList m_opened;
  QString m_a, m_b;

private slots:
  void initTestCase() {
    QDesktopServices::setUrlHandler("file", this, "takeOpened");
    m_a = dbl("a.dbl", {{"dbo", "same", "create procedure same as select 1"},
                        {"dbo", "big", longSource(false)},
                        {"dbo", "gone", "create procedure gone\nas\n"},
                        {"app", "spaced", "select  a,b\n"}});
    m_b = dbl("b.dbl", {{"dbo", "big", longSource(true)},
                        {"dbo", "same", "create procedure same as select 1"},
                        {"dbo", "new", "create procedure new\nas\n"},
                        {"app", "spaced", "select a , b\n"}});
  }
  void cleanupTestCase() { QDesktopServices::unsetUrlHandler("file"); }
  void init() {
    QFile::remove(platform::Settings::instance().filePath());
    platform::Settings::resetInstance();
  }

  void list() {
    TCompareForm f(side(m_a), side(m_b));
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCOMPARE(f.lbSides->text(), "A (было): " + m_a + "\nB (стало): " + m_b);
    QVERIFY(f.lbWarning->isHidden());
    QCOMPARE(shownRows(f), (QStringList{"Изменён spaced", "Изменён big", "Удалён gone", "Добавлен new"}));
    QCOMPARE(status(f), "Добавлено: 1 | Удалено: 1 | Изменено: 2 | Без изменений: 1 | ");
    QCOMPARE(f.Model->index(2, TCompareModel::ColDateA).data().toString(), "17.03.2023 00:00:00");
    QCOMPARE(f.Model->index(2, TCompareModel::ColDateB).data().toString(), "");
    QVERIFY(f.CompareVT->hasFocus());

    // A click on a header sorts by that column; again, the other way.
    QHeaderView* header = f.CompareVT->header();
    const QPoint kindHeader(header->sectionViewportPosition(TCompareModel::ColName) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, kindHeader);
    QCOMPARE(shownRows(f), (QStringList{"Изменён big", "Удалён gone", "Добавлен new", "Изменён spaced"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, kindHeader);
    QCOMPARE(shownRows(f).first(), "Изменён spaced");

    // Ctrl+F to the name box, a part of a name narrows the list, Enter back to the list.
    QTest::keyClick(f.CompareVT, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(f.edName->hasFocus());
    QTest::keyClicks(f.edName, "G");
    QCOMPARE(shownRows(f), (QStringList{"Удалён gone", "Изменён big"}));
    QTest::keyClick(f.edName, Qt::Key_Return);
    QVERIFY(f.CompareVT->hasFocus());
    f.edName->clear();
    f.cbKind->setFocus();
    QTest::keyClick(f.cbKind, Qt::Key_Down);
    QCOMPARE(shownRows(f), (QStringList{"Добавлен new"}));
    f.cbKind->setCurrentIndex(0);

    // Ctrl+C copies the shown list; Shift+F4 exports it to a workbook.
    f.CompareVT->setFocus();
    QTest::keyClick(f.CompareVT, Qt::Key_C, Qt::ControlModifier);
    const QStringList copied = QGuiApplication::clipboard()->text().split('\n');
    QCOMPARE(copied[0], "Изменение\tВладелец\tИмя\tДата в A\tДата в B");
    QCOMPARE(copied.size(), 6);
    m_opened.clear();
    QTest::keyClick(f.CompareVT, Qt::Key_F4, Qt::ShiftModifier);
    QCOMPARE(m_opened.size(), 1);
    QProcess dump;
    dump.start("/usr/bin/python3", {testenv::sourceDir() + "/tests/results/xlsxdump.py", m_opened[0]});
    QVERIFY(dump.waitForFinished(60000));
    const QJsonObject cells = QJsonDocument::fromJson(dump.readAllStandardOutput()).object()["cells"].toObject();
    QCOMPARE(cells["C2"].toObject()["value"].toString(), "Имя");
    QCOMPARE(cells["C3"].toObject()["value"].toString(), "spaced");
    QCOMPARE(cells["A4"].toObject()["value"].toString(), "Добавлен");
    QVERIFY(cells["D3"].toObject()["value"].toString().contains("2023"));
    QFile::remove(m_opened[0]);
  }

  void sources() {
    TCompareForm f(side(m_a), side(m_b));
    QFont font("Courier New", 14);
    f.SetLook(font, QColor(0xFF, 0xFF, 0x80));
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    TSynEdit* left = f.DiffView->Left;
    TSynEdit* right = f.DiffView->Right;
    QCOMPARE(left->Highlighter()->font(TSynSQLSyn::Keyword).pointSize(), 14);
    QCOMPARE(left->Highlighter()->paper(TSynSQLSyn::Keyword), QColor(0xFF, 0xFF, 0x80));

    // Enter on "big": both sources, aligned, the first change in view and in the status.
    QTest::keyClick(f.CompareVT, Qt::Key_Down);
    QTest::keyClick(f.CompareVT, Qt::Key_Return);
    QCOMPARE(f.DiffView->lbLeft->text(), "A: dbo.big   16.03.2023 00:00:00");
    QVERIFY(left->hasFocus());
    QCOMPARE(f.DiffView->ChangeCount(), 2);
    QCOMPARE(f.StatusBar->panelText(4), "Различие 1 из 2   Строка: 14");
    QCOMPARE(left->LineCount(), right->LineCount());
    QCOMPARE(left->CaretLine(), 13);
    QCOMPARE(left->LineText(13), "  select 10 from dbo.t -- row");
    QCOMPARE(right->LineText(13), "  select 10 from dbo.other -- row");
    QCOMPARE(boxed(left, 13), ".....................t.......");
    QCOMPARE(boxed(right, 13), ".....................other.......");
    QVERIFY(marker(left, 13) & (1 << 22));
    QVERIFY(marker(right, 13) & (1 << 22));
    QCOMPARE(marker(left, 12), 0);

    // Alt+Down: the removed line, a filler on the right; Alt+Down again has nothing more.
    QTest::keyClick(left, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(f.StatusBar->panelText(4), "Различие 2 из 2   Строка: 154");
    QCOMPARE(left->LineText(153), "  select 150 from dbo.t -- row");
    QCOMPARE(right->LineText(153), "");
    QVERIFY(marker(left, 153) & (1 << 20));
    QVERIFY(marker(right, 153) & (1 << 23));
    // The gutters count the sources' own lines: the filler has none, the line after it is 153.
    QCOMPARE(gutter(right, 154), "154");
    QCOMPARE(gutter(left, 154), "155");
    QCOMPARE(gutter(right, 153), "");
    ScriptedUi ui;
    QTest::keyClick(left, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(ui.beeps, 1);
    QTest::keyClick(left, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(f.StatusBar->panelText(4), "Различие 1 из 2   Строка: 14");

    // Scrolling one side scrolls the other; F6 takes the keyboard across at the same line.
    left->verticalScrollBar()->setValue(100);
    QCOMPARE(right->verticalScrollBar()->value(), 100);
    right->verticalScrollBar()->setValue(40);
    QCOMPARE(left->verticalScrollBar()->value(), 40);
    QTest::keyClick(left, Qt::Key_F6);
    QVERIFY(right->hasFocus());
    QCOMPARE(right->CaretLine(), left->CaretLine());
    // Esc goes back to the list.
    QTest::keyClick(right, Qt::Key_Escape);
    QVERIFY(f.CompareVT->hasFocus());

    // A removed object shows its one source against fillers.
    QTest::keyClick(f.CompareVT, Qt::Key_Down);
    QTest::keyClick(f.CompareVT, Qt::Key_Return);
    QCOMPARE(f.DiffView->lbRight->text(), "B: нет объекта");
    QCOMPARE(left->LineText(0), "create procedure gone");
    QVERIFY(marker(left, 0) & (1 << 20));
    QVERIFY(marker(right, 0) & (1 << 23));
  }

  // Alt+1 overlooks blanks: "spaced" is no longer a difference, at once and next time.
  void options() {
    auto f = std::make_unique<TCompareForm>(side(m_a), side(m_b));
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    QTest::keyClick(f->CompareVT, Qt::Key_Return); // spaced
    QCOMPARE(f->DiffView->ChangeCount(), 1);
    f->CompareVT->setFocus();
    QTest::keyClick(f->CompareVT, Qt::Key_1, Qt::AltModifier);
    QVERIFY(testenv::action(f.get(), "actIgnoreSpace")->isChecked());
    QCOMPARE(shownRows(*f), (QStringList{"Изменён big", "Удалён gone", "Добавлен new"}));
    QCOMPARE(status(*f), "Добавлено: 1 | Удалено: 1 | Изменено: 1 | Без изменений: 2 | ");
    QCOMPARE(f->DiffView->Left->LineCount(), 0);
    QVERIFY(TCompareOptions::FromSettings().IgnoreSpace);
    f = std::make_unique<TCompareForm>(side(m_a), side(m_b));
    QVERIFY(testenv::action(f.get(), "actIgnoreSpace")->isChecked());
    QCOMPARE(f->Model->rowCount(), 3);
  }

  // The user's keys file gives the list's command F9: F9 in the list shows the sources, Enter
  // no longer does; the tool bar's hint names the export's new key.
  void userKeys() {
    TUserKeys keys =
        TUserKeys::Parse("[compare]\nactShowDiff = F9\nactExportToExcel = Ctrl+E\n", "keys.ini", {"compare"});
    TCompareForm f(side(m_a), side(m_b));
    keys.Apply(f.Commands());
    QCOMPARE(keys.TakeProblems(), QStringList());
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QVERIFY(f.CompareVT->hasFocus());
    QTest::keyClick(f.CompareVT, Qt::Key_Return);
    QTest::keyClick(f.CompareVT, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(f.DiffView->ChangeCount(), 0);
    QTest::keyClick(f.CompareVT, Qt::Key_F9);
    QCOMPARE(f.DiffView->ChangeCount(), 1); // spaced
    QVERIFY(f.DiffView->Left->hasFocus());
    QAction* exportList = testenv::action(&f, "actExportToExcel");
    QCOMPARE(exportList->toolTip(), "Выгрузить в Excel (Ctrl+E)");
    QCOMPARE(exportList->statusTip(), exportList->toolTip());
  }

  // Different kinds of server, or lists with little in common, are compared with a warning.
  void warnings() {
    const QString lite = dbl("lite.dbl", {{"main", "v", "create view v as select 1"}});
    TCompareForm f(side(m_a), side(lite));
    QVERIFY(f.lbWarning->isVisibleTo(&f));
    QCOMPARE(f.lbWarning->text(),
             "Внимание: списки разных серверов (SQL Server и SQLite). "
             "Внимание: общих объектов всего 0, списки, похоже, из разных баз данных.");
  }

  // "Сравнить" in the main window: a shown file against the file chosen (that is A), a
  // file that is no object list refused with the reason and no window.
  void fromMainWindowFiles() {
    ScriptedUi ui;
    TMainForm main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QVERIFY(testenv::action(&main, "actCompare")->isVisible());
    QVERIFY(!testenv::action(&main, "actCompare")->isEnabled());
    QVERIFY(main.LoadFromFile(m_b));
    QVERIFY(testenv::action(&main, "actCompare")->isEnabled());
    ui.fileNames << m_a;
    testenv::action(&main, "actCompare")->trigger();
    auto* f = main.findChild<TCompareForm*>();
    QVERIFY(f);
    // Once active (the offscreen platform has no window manager to do it), the new window has
    // the keyboard in its list.
    QApplication::setActiveWindow(f);
    QVERIFY(QTest::qWaitForWindowActive(f));
    QVERIFY(f->CompareVT->hasFocus());
    QCOMPARE(f->SideA().Caption, m_a);
    QCOMPARE(f->SideB().Caption, m_b);
    QCOMPARE(f->Model->rowCount(), 4);
    QCOMPARE(f->DiffView->Left->Highlighter()->font(TSynSQLSyn::Keyword).family(),
             main.EditForm->EditorFont().family());
    // The window keeps its lists when the catalogue goes.
    main.CataloguePanel->ClearContent();
    QVERIFY(!testenv::action(&main, "actCompare")->isEnabled());
    QCOMPARE(f->SideB().List.size(), size_t(4));
    QVERIFY(QTest::qWaitForWindowActive(f));
    QTest::keyClick(f->CompareVT, Qt::Key_Return);
    QCOMPARE(f->DiffView->Left->LineText(0), "select  a,b");
    delete f;

    const QString foreign = testenv::tempPath("foreign.dbl");
    QFile file(foreign);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("select 1\n");
    file.close();
    QVERIFY(main.LoadFromFile(m_b));
    ui.fileNames << foreign;
    testenv::action(&main, "actCompare")->trigger();
    QVERIFY(!main.findChild<TCompareForm*>());
    QCOMPARE(ui.lastText(), "Ошибка при загрузке файла:\r\nInvalid property value");
  }

  // The database shown against a file, and a file shown against the database: the
  // database is B either way.
  void fromMainWindowDatabase() {
    const QString db = testenv::pgFreshDatabase("tvx_compareform");
    QVERIFY(
        testenv::pgExec("create function public.f(a int) returns int language sql as $$ select a $$;\n"
                        "create function public.g() returns int language sql as $$ select 1 $$;",
                        db));
    ScriptedUi ui;
    TMainForm main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QVERIFY(main.ConnectWith(testenv::pgConnectionString(db)));
    QCOMPARE(main.Catalogue.PrcList.size(), size_t(2));
    QVERIFY(testenv::action(&main, "actCompare")->isEnabled());
    const QString snapshot = testenv::tempPath("pg.dbl");
    ui.fileNames << snapshot;
    testenv::action(&main, "actSave")->trigger();
    QVERIFY(QFileInfo::exists(snapshot));
    QVERIFY(testenv::pgExec(
        "create or replace function public.f(a int) returns int language sql as $$ select a + 1 $$;", db));
    testenv::action(&main, "actRefresh")->trigger();

    ui.fileNames << snapshot;
    testenv::action(&main, "actCompare")->trigger();
    auto* f = main.findChild<TCompareForm*>();
    QVERIFY(f);
    QCOMPARE(f->SideA().Caption, snapshot);
    QVERIFY(f->SideB().FromServer);
    QCOMPARE(shownRows(*f), (QStringList{"Изменён f"}));
    QVERIFY(f->lbWarning->isHidden());
    delete f;

    // The file shown, the database connected: "Да" compares with the database.
    QVERIFY(main.LoadFromFile(snapshot));
    ui.answers << QMessageBox::Yes;
    testenv::action(&main, "actCompare")->trigger();
    QCOMPARE(ui.boxes.last().text,
             "Сравнить список из файла с подключённой базой данных?\r\n«Нет» — выбрать другой файл.");
    f = main.findChild<TCompareForm*>();
    QVERIFY(f);
    QCOMPARE(f->SideA().Caption, snapshot);
    QCOMPARE(f->SideB().Caption, main.Connection.Caption());
    QCOMPARE(shownRows(*f), (QStringList{"Изменён f"}));
    QVERIFY(!main.IsFrozen());
    delete f;
  }
};

TARVENIX_TEST_MAIN(TestCompareForm)
#include "tst_compareform.moc"
