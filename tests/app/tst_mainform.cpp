/*
 * Drives the main window through Qt Test: each slot builds its own TMainForm after init has
 * removed the settings file, then checks actions, menus, status panels, the close question, the
 * frozen state, user key bindings, the stored editor look and the guards around running queries.
 * Message boxes and dialogs go through ScriptedUi, which collects each box's caption, text, icon
 * and buttons and hands back queued answers and file names. Several slots need a PostgreSQL server
 * reached through testenv, which makes a fresh database per test, and one uses an SQLite file
 * instead. The stubborn plpgsql function keeps a statement running through a cancel, so the
 * forced-exit path on close can be reached.
 */
#include <Qsci/qsciscintilla.h>
#include <QAbstractButton>
#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QTreeView>
#include <QtTest>

#include "../results/resultprobe.h"
#include "app/mainform.h"
#include "app/startkeys.h"
#include "catalogue/cataloguepanel.h"
#include "common/colors.h"
#include "common/statuspanels.h"
#include "common/userkeys.h"
#include "compareform/compareform.h"
#include "editor/editform.h"
#include "editor/synedit.h"
#include "platform/settings.h"
#include "platform/translation.h"
#include "results/resultgrid.h"
#include "scriptedui.h"
#include "testenv.h"
#include "viewer/viewcellform.h"

using platform::Settings;

namespace {
// Four seconds that no cancel cuts short: the function takes each one and goes on.
const char* const kStubborn = R"(
create function stubborn() returns int language plpgsql as $$
declare
  until timestamptz := clock_timestamp() + interval '4 seconds';
begin
  while clock_timestamp() < until loop
    begin
      perform pg_sleep(0.05);
    exception when query_canceled then
      null;
    end;
  end loop;
  return 1;
end $$;)";
} // namespace

// Besides the test slots, it collects file URLs that QDesktopServices hands over while a test
// redirects them here. m_opened keeps them and is never cleared between slots.
class TestMainForm : public QObject {
  Q_OBJECT

public slots:
  // Takes the workbooks the program opens instead of the desktop.
  void takeOpened(const QUrl& url) { m_opened << url.toLocalFile(); }

private:
  // Local paths of every file URL passed to takeOpened. Only gridsReachTheViewerAndTheExport
  // installs the handler.
  QStringList m_opened;

  // Removes the file on disk and also drops the Settings singleton, so that neither stored values
  // nor a cached instance carry over into the next form.
  static void resetSettings() {
    QFile::remove(Settings::instance().filePath());
    Settings::resetInstance();
  }
  // Gives the status bar a fixed 500 px width at its preferred height, renders it off-screen and
  // samples the pixel at (15, 8). The fixed width makes the sampled point land the same way
  // whatever size the window has.
  static QColor lampColor(TMainForm& f) {
    f.CataloguePanel->MainStatusBar->resize(500, f.CataloguePanel->MainStatusBar->sizeHint().height());
    return f.CataloguePanel->MainStatusBar->grab().toImage().pixelColor(15, 8);
  }

private slots:
  // Runs before every slot. closeQuestion and the forced-exit test both write settings, so without
  // this a later slot would read them.
  void init() { resetSettings(); }

  // One row per main-window action: object name, caption, tool tip, shortcut, and the enabled and
  // visible states on a freshly built form. An empty braced key means no shortcut.
  void actions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("visible");
    // visible defaults to true, and every row below leaves it so. The row's tag is the action's
    // object name, which actions() fetches back as its name column.
    auto row = [](const char* name, const char* caption, const char* hint, QKeySequence key, bool enabled,
                  bool visible = true) {
      QTest::newRow(name) << name << QString::fromUtf8(caption) << QString::fromUtf8(hint) << key << enabled << visible;
    };
    row("actConnect", "Подключение", "Подключение к базе данных", QKeySequence("Ctrl+D"), true);
    row("actNew", "Новый", "Новое окно запроса", QKeySequence("Ctrl+N"), true);
    row("actRefresh", "Обновить", "Обновить список объектов", {}, false);
    row("actOpen", "Открыть", "Открыть сохранённый список объектов", {}, true);
    row("actSave", "Сохранить", "Сохранить список объектов", {}, true);
    // Enabled once a list is shown.
    row("actCompare", "Сравнить", "Сравнить два списка", {}, false);
    row("actExit", "Выход", "Выход", {}, true);
    row("actHelp", "Справка", "Справка", QKeySequence("F1"), true);
    // The caption itself carries the key text as well as the shortcut; windowMenuNamesTheKeyOnce
    // relies on this to show the key only once.
    row("actShowAllWnd", "Показать все окна (Ctrl+Alt+`)", "Показать все окна", QKeySequence("Ctrl+Alt+`"), true);
    // Enabled once tables are loaded.
    row("actShowTables", "Таблицы", "Таблицы и представления", QKeySequence("Ctrl+F1"), false);
  }
  // A new form per row; the action is found by object name, so a missing one fails at QVERIFY
  // before any compare. QTEST then reads the column of the given name.
  void actions() {
    QFETCH(QString, name);
    TMainForm f;
    auto* a = f.findChild<QAction*>(name);
    QVERIFY(a);
    QTEST(a->text(), "caption");
    QTEST(a->toolTip(), "hint");
    QTEST(a->shortcut(), "shortcut");
    QTEST(a->isEnabled(), "enabled");
    QTEST(a->isVisible(), "visible");
  }

  // Separators are written as "-", so the expected list fixes both the order and the grouping.
  // Items whose key follows a tab carry it in the text. For the actions checked after the list,
  // the key lives in the shortcut property instead.
  void treeMenu() {
    TMainForm f;
    QStringList captions;
    for (QAction* a : f.CataloguePanel->findChild<QMenu*>("MenuPrcVT")->actions())
      captions << (a->isSeparator() ? "-" : a->text());
    QCOMPARE(captions, (QStringList{"Выделить\tSpace", "Следующее выделение\tAlt+Down", "Предыдущее выделение\tAlt+Up",
                                    "-", "Открыть в новом окне\tEnter", "Построить код вызова", "Развернуть полностью",
                                    "Перечитать из БД", "-", "Фильтр", "Снять фильтр\tAlt+F7", "Свернуть всё", "-"}));
    QCOMPARE(testenv::action(f.CataloguePanel, "mnObjRunCode")->shortcut(), QKeySequence("Ctrl+Return"));
    QCOMPARE(testenv::action(f.CataloguePanel, "mnExpand")->shortcut(), QKeySequence("F4"));
    QCOMPARE(testenv::action(f.CataloguePanel, "mnReloadInfo")->shortcut(), QKeySequence("F5"));
    // On a fresh, unconnected form the reread item is disabled.
    QVERIFY(!testenv::action(f.CataloguePanel, "mnReloadInfo")->isEnabled());
    QCOMPARE(testenv::action(f.CataloguePanel, "mnFilter")->shortcut(), QKeySequence("F7"));
  }

  // The keys file beside the settings: its good lines rebind the main window's and the
  // panel's commands at start-up, its bad ones are listed in one box and change nothing.
  void userKeysAtStartUp() {
    const QString path = TUserKeys::DefaultPath();
    {
      QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(
          "[main]\r\nactNew = Ctrl+Alt+N\r\nactNowhere = F9\r\n[catalogue]\r\nmnFilter = Ctrl+Alt+F\r\n"
          "[query]\r\nactSQLExecute = Ctrl+Return\r\n[history]\r\nactGone = F9\r\n");
    }
    // Made before the form so that boxes raised while the keys are applied are collected.
    ScriptedUi ui;
    TUserKeys keys = TUserKeys::Read(path, KeySections());
    TMainForm f;
    f.show();
    QApplication::setActiveWindow(&f);
    // Key clicks go to the focused widget of the active window, so the window must really be
    // active before any key is sent.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    UseUserKeys(f, keys);
    QFile::remove(path);
    // Only the main section's bad line is reported here. The history section is checked later,
    // when that window is first made.
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].caption, QString("Клавиши"));
    QCOMPARE(ui.boxes[0].text, QString("Файл клавиш %1:\r\nстрока 3: в окне «main» нет команды «actNowhere»\r\n"
                                       "Эти строки не учтены.")
                                   .arg(path));
    QCOMPARE(ui.boxes[0].icon, QMessageBox::Warning);
    // Reported once: a second report after the next window finds nothing new.
    ReportKeyProblems(keys, &f);
    QCOMPARE(ui.boxes.size(), 1);
    // The form holds a pointer to this very object, not a copy, so windows made later read the
    // same bindings.
    QCOMPARE(f.EditShared.Keys, &keys);

    // Each where the user presses it: the tree's filter in the tree, the new window anywhere.
    f.CataloguePanel->PrcVT->setFocus();
    // F7, the filter's default key, now opens nothing because the file moved the filter to
    // Ctrl+Alt+F, which opens the dialog.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F7);
    QCOMPARE(ui.dialogs, 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(ui.dialogs, 1);
    // EditForms includes the docked window, so the count stays at 1: Ctrl+N no longer opens a
    // window. Ctrl+Alt+N, the new binding, adds the second.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(f.EditForms().size(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(f.EditForms().size(), 2);
    // The docked window, made before the keys were read, has them as well as a new one.
    for (TEditForm* w : f.EditForms())
      QCOMPARE(testenv::action(w, "actSQLExecute")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));
    // Leaves only the docked window open before the history key is tried.
    f.EditForms().last()->close();

    // The history window's lines are checked when it is first made, and told once it is up.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
    QTRY_COMPARE(ui.boxes.size(), 2);
    QVERIFY2(ui.boxes[1].text.contains("строка 9: в окне «history» нет команды «actGone»"),
             qPrintable(ui.boxes[1].text));
  }

  void statusPanels() {
    TMainForm f;
    // Panels 1 to 3 hold the object total, the shown count and the selection.
    QCOMPARE(f.CataloguePanel->MainStatusBar->panelText(1), QString("Всего объектов: 0"));
    QCOMPARE(f.CataloguePanel->MainStatusBar->panelText(2), QString("Показано: 0"));
    QCOMPARE(f.CataloguePanel->MainStatusBar->panelText(3), QString());
    f.CataloguePanel->SetSelCount(5);
    QCOMPARE(f.CataloguePanel->MainStatusBar->panelText(3), QString("Выделено: 5"));
    QCOMPARE(f.CataloguePanel->SelCount(), 5);
    f.CataloguePanel->SetSelCount(0);
    // A zero selection blanks panel 3 rather than showing "0".
    QCOMPARE(f.CataloguePanel->MainStatusBar->panelText(3), QString());
    // The flag is set directly, so ShowStatusBarInfo is called by hand to redraw panel 2 and the
    // lamp.
    f.Catalogue.Filter.IsOn = true;
    f.CataloguePanel->ShowStatusBarInfo();
    QCOMPARE(f.CataloguePanel->MainStatusBar->panelText(2), QString("Показано: 0 (Фильтр)"));
    QCOMPARE(lampColor(f), QColor(0xFF, 0, 0));
  }

  // A No keeps the window open and leaves the settings file unwritten. A Yes lets it close and
  // write the editor values.
  void closeQuestion() {
    ScriptedUi ui;
    TMainForm f;
    f.show();
    ui.answers = {QMessageBox::No};
    QVERIFY(!f.close());
    QVERIFY(f.isVisible());
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].caption, QString("Tarvenix"));
    QCOMPARE(ui.boxes[0].text, QString("Закрыть программу?"));
    QCOMPARE(ui.boxes[0].icon, QMessageBox::Question);
    QCOMPARE(ui.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(!QFile::exists(Settings::instance().filePath()));

    ui.answers = {QMessageBox::Yes};
    QVERIFY(f.close());
    // Drops the cached instance so the values are read back from the file that the close wrote.
    Settings::resetInstance();
    const auto key = platform::programKey();
    // The compare is exact: closing stores these three names and nothing else under the program
    // key.
    QCOMPARE(Settings::instance().valueNames(key), (QStringList{"EditorColor", "EditorFontName", "EditorFontSize"}));
    QCOMPARE(Settings::instance().readInt(key, "EditorColor").value(), 0x80FFFF);
  }

  // While frozen, close is refused without any box, the triggered handler does not run, and the
  // tree and filter bar are disabled. Unfreezing brings all of them back.
  void frozenWindowRefusesSilently() {
    ScriptedUi ui;
    TMainForm f;
    f.show();
    int runs = 0;
    // Counts real runs of the action, so a trigger that is refused leaves the count unchanged.
    connect(testenv::action(&f, "actOpen"), &QAction::triggered, [&] { ++runs; });
    f.FreezeForm(true);
    QVERIFY(!f.close());
    QVERIFY(ui.boxes.isEmpty());
    testenv::action(&f, "actOpen")->trigger();
    QCOMPARE(runs, 0);
    QVERIFY(!f.CataloguePanel->PrcVT->isEnabled());
    QVERIFY(!f.CataloguePanel->findChild<QWidget*>("FilterBar")->isEnabled());
    f.FreezeForm(false);
    testenv::action(&f, "actOpen")->trigger();
    QCOMPARE(runs, 1);
    QVERIFY(f.CataloguePanel->PrcVT->isEnabled());
  }

  void globalSettings() {
    {
      // Without any stored value the editor keeps its design look.
      TMainForm f;
      f.show();
      QCOMPARE(f.EditForm->EditorColor(), QColor(0xFF, 0xFF, 0x80));
      QCOMPARE(f.EditForm->EditorFont().family(), QString("Courier New"));
    }
    // The values are stored before the second form is built; the first form, already destroyed,
    // saw none of them.
    auto& reg = Settings::instance();
    reg.writeInt(platform::programKey(), "EditorColor", ColorToNumber(QColor(0x10, 0x20, 0x30)));
    reg.writeString(platform::programKey(), "EditorFontName", "DejaVu Sans Mono");
    reg.writeInt(platform::programKey(), "EditorFontSize", 14);
    TMainForm f;
    f.show();
    QCOMPARE(f.EditForm->EditorColor(), QColor(0x10, 0x20, 0x30));
    QCOMPARE(f.EditForm->EditorFont().family(), QString("DejaVu Sans Mono"));
    QCOMPARE(f.EditForm->EditorFont().pointSize(), 14);
    // New query windows take the docked window's look.
    testenv::action(&f, "actNew")->trigger();
    auto* w = f.EditForms().value(1);
    QVERIFY(w);
    QCOMPARE(w->EditorColor(), QColor(0x10, 0x20, 0x30));
    QCOMPARE(w->EditorFont().family(), QString("DejaVu Sans Mono"));
    w->close();
  }

  void escapeStopsOnlyWhileFrozen() {
    TMainForm f;
    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // Counts triggers of the stop action without needing any load to run.
    QSignalSpy stop(f.findChild<QAction*>("actStopLoading"), &QAction::triggered);
    // Esc stops a load, which freezes the window; the focus may be in the docked editor.
    f.EditForm->SynEdit->setFocus();
    QTest::keyClick(f.EditForm->SynEdit, Qt::Key_Escape);
    QCOMPARE(stop.count(), 0);
    // Freezing alone, with no load running, is enough for Esc to fire the stop action.
    f.FreezeForm(true);
    QTest::keyClick(f.EditForm->SynEdit, Qt::Key_Escape);
    QCOMPARE(stop.count(), 1);
    f.FreezeForm(false);
  }

  // Esc while "Сравнить" reads the database's side (the window serves its events then) ends
  // the read as it ends a load: the box says so, no compare window, the list's status again.
  void escapeStopsTheCompareRead() {
    // A fresh database with a single function gives the list exactly one object, which the final
    // status check reads.
    const QString db = testenv::pgFreshDatabase("tvx_mainform_compare");
    QVERIFY(testenv::pgExec("create function public.f() returns int language sql as $$ select 1 $$;", db));
    ScriptedUi ui;
    TMainForm f;
    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QVERIFY(f.ConnectWith(testenv::pgConnectionString(db)));
    const QString snapshot = testenv::tempPath("compare-stop.dbl");
    // The save dialog is answered with this path, so the list is written there and then loaded
    // back as the side to compare.
    ui.fileNames << snapshot;
    testenv::action(&f, "actSave")->trigger();
    QVERIFY(f.LoadFromFile(snapshot));
    // A Yes is queued for the first box the compare raises.
    ui.answers << QMessageBox::Yes;
    // The zero-delay timer fires only once the event loop runs. That happens while the compare
    // read serves events, so Esc lands mid-read. The focus may be empty then, hence the fallback
    // to the form.
    QTimer::singleShot(0, &f, [&f] {
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &f, Qt::Key_Escape);
    });
    testenv::action(&f, "actCompare")->trigger();
    QCOMPARE(ui.boxes.last().text, QString("Загрузка прервана пользователем."));
    QVERIFY(!f.findChild<TCompareForm*>());
    QVERIFY(!f.IsFrozen());
    QCOMPARE(f.CataloguePanel->MainStatusBar->panelText(1), QString("Всего объектов: 1"));
  }

  // Qt's own buttons and dialogs speak the program's language.
  void qtDialogsAreRussian() {
    // Installs Qt's own translations. Button texts are compared with the mnemonic ampersand
    // removed, since its placement is not part of the check.
    QVERIFY(platform::installQtTranslation());
    QMessageBox box(QMessageBox::Question, "Tarvenix", "?", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove('&'), QString("Да"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text().remove('&'), QString("Отмена"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Save As"), QString("Сохранить как"));
  }

  void activeQueryGuardsConnect() {
    ScriptedUi ui;
    TMainForm f;
    f.show();
    f.Connection.Open(testenv::pgConnectionString());
    // Called after Open so the form takes up the new connection state.
    f.Connection.OnConnectStateChanged();
    // A 60-second sleep keeps a query active for the whole check. The connect action must then
    // show an information box and no dialog.
    probe::Start(f.EditForm, "select pg_sleep(60)");
    QVERIFY(f.IsActiveQuery());
    testenv::action(&f, "actConnect")->trigger();
    QCOMPARE(ui.dialogs, 0);
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].caption, QString("Подключение"));
    QCOMPARE(ui.boxes[0].text, QString("Необходимо дождаться завершения всех запросов."));
    QCOMPARE(ui.boxes[0].icon, QMessageBox::Information);
    f.EditForm->StopProcess();
    // StopProcess cancels the sleep. Waiting up to 10 s keeps the running query from outliving the
    // form.
    QTRY_VERIFY_WITH_TIMEOUT(!f.IsActiveQuery(), 10000);
  }

  // A grid of any query window opens the one value viewer (Enter) and exports the panel
  // (Shift+F4), the keys reaching the grid where the user's do.
  void gridsReachTheViewerAndTheExport() {
    ScriptedUi ui;
    TMainForm f;
    f.show();
    const QString file = testenv::tempPath("grids.sqlite");
    // Removed first so each run starts from an empty database.
    QFile::remove(file);
    f.Connection.DB.open(testenv::sqliteConnectionString(file));
    f.Connection.OnConnectStateChanged();
    TEditForm* w = f.NewEditForm();
    w->show();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(probe::Run(w, "select 'первое' as a, 2 as b"));
    auto* grid = w->Panel->findChild<TResultGrid*>();
    QVERIFY(grid);
    grid->setFocus();
    // Enter acts on the current cell, row 0 and column 0, whose text the shared viewer must show.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(f.ViewCellForm->isVisible());
    QCOMPARE(f.ViewCellForm->Memo->text(), QString("первое"));
    f.ViewCellForm->hide();

    // File URLs opened from now on come to takeOpened instead of the desktop, so the exported
    // workbook is recorded rather than launched. The handler is removed right after the key.
    QDesktopServices::setUrlHandler("file", this, "takeOpened");
    QApplication::setActiveWindow(w);
    grid->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ShiftModifier);
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(m_opened.size(), 1);
    QVERIFY(m_opened[0].endsWith(".xlsx"));
    // A nonempty .xlsx with no box shown means the export went through.
    QVERIFY(QFileInfo(m_opened[0]).size() > 0);
    QVERIFY(ui.boxes.isEmpty());
  }

  void queryThatDoesNotStopEndsTheProcess() {
    ScriptedUi ui;
    // Static, so the captureless lambda can reach it. ForcedExit is replaced so that the forced
    // end records its code instead of ending the test process.
    static int exitCode = -1;
    TMainForm::ForcedExit = [](int code) { exitCode = code; };
    TMainForm f;
    f.show();
    // A statement that swallows the cancel it is sent: the run outlasts the wait for it.
    const QString db = testenv::pgFreshDatabase("tvx_mainform_stuck");
    QVERIFY(testenv::pgExec(kStubborn, db));
    f.Connection.Open(testenv::pgConnectionString(db));
    f.Connection.OnConnectStateChanged();
    probe::Start(f.EditForm, "select stubborn()");
    // Waits until the run is really executing, so the close meets a statement that is already
    // running.
    QTRY_VERIFY(probe::RunState(f.EditForm) == "Выполнение...");
    // Yes answers the close question, which is the first box. The second box is the warning about
    // the forced end.
    ui.answers = {QMessageBox::Yes};
    QElapsedTimer t;
    t.start();
    f.close();
    // The close spends at least a second waiting for the cancel to take effect before giving up.
    QVERIFY(t.elapsed() >= 1000);
    QCOMPARE(ui.boxes.size(), 2);
    QCOMPARE(ui.boxes[1].caption, QString("Выход"));
    QCOMPARE(ui.boxes[1].text, QString("Невозможно прервать соединение. Программа будет завершена аварийно."));
    QCOMPARE(ui.boxes[1].icon, QMessageBox::Warning);
    QCOMPARE(exitCode, 0);
    // The settings were written before the forced end.
    QVERIFY(QFile::exists(Settings::instance().filePath()));
    // The function keeps running for up to four seconds after the close. Waiting here keeps it
    // from spilling into later tests.
    QTRY_VERIFY_WITH_TIMEOUT(!f.IsActiveQuery(), 120000);
  }
};

TARVENIX_TEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
