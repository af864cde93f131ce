/*
 * Qt Test cases for the query edit window, TEditForm, which they drive in two forms: as separate
 * windows made by a TMainForm, and as the docked form that the main window keeps in f.EditForm.
 * Helpers in the anonymous namespace read and write files, list menu and tool bar entries as
 * strings, query the Scintilla editor through SendScintilla, find coloured pixels in grabbed
 * images and summarise the result grids. Before each test, init deletes the settings file and
 * resets the settings singleton, so every test starts from default settings. Most tests first
 * create a ScriptedUi, whose queued answers, file names and dialog hook stand in for the user at
 * message boxes and dialogs; tests that run queries open SQLite or PostgreSQL connections from
 * testenv. Each test with a _data function reads one table row at a time through QFETCH and QTEST.
 */
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "../results/resultprobe.h"
#include "app/commandline.h"
#include "app/mainform.h"
#include "catalogue/cataloguepanel.h"
#include "common/colors.h"
#include "common/splitterbar.h"
#include "common/statuspanels.h"
#include "common/userkeys.h"
#include "connection/connectionservice.h"
#include "editor/editform.h"
#include "editor/editshared.h"
#include "editor/edittext.h"
#include "editor/livequeryform.h"
#include "editor/sqllexer.h"
#include "editor/synedit.h"
#include "platform/settings.h"
#include "results/livemodel.h"
#include "results/resultgrid.h"
#include "results/resultmodel.h"
#include "results/resultpanel.h"
#include "scriptedui.h"
#include "testenv.h"

namespace {

// Writes bytes to a file, replacing its contents. A failed QVERIFY here returns only from this
// helper, so the failure is recorded but the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Yields an empty array when the file cannot be opened, so callers can compare a missing file
// against QByteArray() the same way as an empty one.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One string per menu entry: separators become "-" and entries that open a submenu get ">" after
// their text, as in "Редактирование>".
QStringList captions(QMenu* menu) {
  QStringList list;
  for (QAction* a : menu->actions())
    list << (a->isSeparator() ? QStringLiteral("-") : a->menu() ? a->text() + ">" : a->text());
  return list;
}

// The tool bar from left to right: actions and widgets by name, blanks as "-".
QStringList toolBarItems(QToolBar* bar, bool visibleOnly) {
  QStringList list;
  for (QAction* a : bar->actions()) {
    if (visibleOnly && !a->isVisible()) continue;
    // A named action shows its own object name. A widget placed on the bar, such as cbFind, has an
    // unnamed action, so the widget's name is used. A separator has neither name and shows as "-".
    // With visibleOnly, hidden actions are left out, which is how the docked form's hidden file
    // commands disappear from its list.
    const QString widget = bar->widgetForAction(a) ? bar->widgetForAction(a)->objectName() : QString();
    list << (!a->objectName().isEmpty() ? a->objectName() : !widget.isEmpty() ? widget : QStringLiteral("-"));
  }
  return list;
}

// Thin wrapper so checks can send a Scintilla message with optional wParam and lParam that default
// to zero.
long sci(QsciScintilla* ed, unsigned int msg, unsigned long w = 0, long l = 0) { return ed->SendScintilla(msg, w, l); }

// Scintilla packs colours with red in the low byte, so 0x80FFFF unpacks to QColor(0xFF, 0xFF,
// 0x80), the editor's default background.
QColor fromBgr(long bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// Makes a separate query window through the main form and shows it. It returns nullptr if the
// window never becomes exposed, which is why callers follow it with QVERIFY(w).
TEditForm* shownWindow(TMainForm& f) {
  auto* w = f.NewEditForm();
  w->show();
  if (!QTest::qWaitForWindowExposed(w)) return nullptr;
  return w;
}

// The bounding box of the pixels of one colour within a rectangle of an image.
QRect pixelsOf(const QImage& image, const QRect& within, QRgb colour) {
  // Starts as an empty rectangle and grows by uniting 1×1 rectangles at matching pixels, so an
  // empty result means the colour is absent. Both ends of each range are inclusive because
  // QRect::bottom and right are the last pixel rows and columns.
  QRect box;
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x)
      if (image.pixel(x, y) == colour) box |= QRect(x, y, 1, 1);
  return box;
}

// The grids of the result panel, one line each: "a: 11" for a grid's one column and row;
// which text ran is what the grids tell (the memos hold only the statements' figures).
QStringList shownResults(TEditForm* w) {
  QStringList out;
  for (QWidget* control : std::as_const(w->Panel->CompList)) {
    if (auto* grid = qobject_cast<TResultGrid*>(control)) {
      QStringList cells;
      // Reads only row 0 of each column and joins the cells with '|'; the column names from
      // RecList are joined with ',' in front. Controls that are not grids, such as memos, fail the
      // qobject_cast and are skipped.
      for (int c = 0; c < grid->Model()->columnCount(); ++c) cells << grid->Model()->VTGetText(0, c);
      out << grid->RecList().ColList.join(',') + ": " + cells.join('|');
    }
  }
  return out;
}

// Types text key by key where the keys arrive, letting the editor catch up in between.
void typeSlowly(const QString& text) {
  // Sends each character to whichever widget has focus at that moment and then processes pending
  // events, so the editor handles one key completely before the next arrives.
  for (QChar c : text) {
    QTest::keyClicks(QApplication::focusWidget(), QString(c));
    QApplication::processEvents();
  }
}

// Overrides the font and colour choosers so that they return a fixed font and colour with true, as
// though the user picked them and pressed OK; lookChosenInEditFormReachesNewWindows relies on
// these values.
class ChoosingUi : public ScriptedUi {
public:
  bool chooseFont(QWidget*, QFont& font) override {
    font.setFamily(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(14);
    return true;
  }
  bool chooseColor(QWidget*, QColor& color) override {
    color = QColor(0xC0, 0xE0, 0xFF);
    return true;
  }
};

} // namespace

// Every private slot is run as a test by Qt Test, and init runs before each one. A slot named
// X_data supplies the rows for slot X.
class TestEditForm : public QObject {
  Q_OBJECT

private slots:
  void init() {
    // The file is removed first and the singleton reset afterwards, so the next instance() call
    // finds no stored settings and uses defaults.
    QFile::remove(platform::Settings::instance().filePath());
    platform::Settings::resetInstance();
  }

  void actions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<bool>("inEditForm");
    QTest::addColumn<bool>("inWindow");
    // inEditForm and inWindow default to true and the shortcut to empty. The key is the lambda's
    // last parameter but is streamed fifth, because it must follow the column order given by
    // addColumn.
    auto row = [](const char* name, const char* caption, const char* hint, bool enabled, bool inEditForm = true,
                  bool inWindow = true, QKeySequence key = {}) {
      QTest::newRow(name) << name << QString::fromUtf8(caption) << QString::fromUtf8(hint) << enabled << key
                          << inEditForm << inWindow;
    };
    // inEditForm false marks commands that are hidden in the docked form, such as the file
    // commands and actReturn. actReloadInDB, with inWindow false, is the reverse: it is shown only
    // in the docked form.
    row("actOpen", "Открыть файл", "Открыть файл (Crrl+O)", true, false);
    row("actSave", "Сохранить файл", "Сохранить файл (Ctrl+S)", true, false);
    row("actSaveTempl", "Сохранить шаблон", "Сохранить как файл шаблона", true, false);
    row("actToBottom", "Перейти в конец", "Перейти в конец (Ctrl+End)", true);
    row("actToTop", "Перейти в начало", "Перейти в начало (Ctrl+Home)", true);
    row("actSearch", "Поиск", "Поиск (Ctrl+F)", true);
    row("actFindNext", "Следующий", "Следующий (F3)", true);
    row("actFindPrevious", "Предыдущий", "Предыдущий (Shift+F3)", true);
    row("actSelectAll", "Выделить всё", "Выделить всё (Ctrl+A)", true);
    row("actCut", "Вырезать", "Вырезать (Ctrl+X)", false);
    row("actCopy", "Копировать", "Копировать (Ctrl+C)", false);
    row("actPaste", "Вставить", "Вставить (Ctrl+V)", true);
    row("actReplace", "Заменить\tCtrl+R", "Заменить (Ctrl+R)", false);
    row("actIndent", "Сдвиг вперёд (Tab)", "Сдвиг вперёд (Tab)", false);
    row("actUnIndent", "Сдвиг назад (Shift+Tab)", "Сдвиг назад (Shift+Tab)", false);
    row("actUpperCase", "Верхний регистр", "Верхний регистр", false);
    row("actLowerCase", "Нижний регистр", "Нижний регистр", false);
    row("actComment", "Закомментировать", "Закомментировать", false);
    row("actUnComment", "Раскомментировать", "Раскомментировать", false);
    row("actSQLExecute", "Выполнить запрос", "Выполнить запрос (Ctrl+E)", false, true, true, QKeySequence("Ctrl+E"));
    row("actSQLStop", "Прервать", "Прервать выполнение (Esc)", false, true, true, QKeySequence("Esc"));
    row("actLiveQuery", "Выполнить Live Query (Ctrl+Alt+E)", "Выполнить Live Query", false, true, true,
        QKeySequence("Ctrl+Alt+E"));
    row("actEstimatedPlan", "Предполагаемый план (Shift+Ctrl+M)", "План выполнения без выполнения запроса", false, true,
        true, QKeySequence("Shift+Ctrl+M"));
    row("actActualPlan", "Фактический план (Ctrl+M)", "Выполнить запрос и показать план с фактическими числами", false,
        true, true, QKeySequence("Ctrl+M"));
    row("actExportToExcel", "Выгрузить в Excel", "Выгрузить результаты в Excel (Shift+F4)", false);
    row("actCloseRes", "Закрыть", "Закрыть панель результатов (Shift+Esc)", false, true, true,
        QKeySequence("Shift+Esc"));
    row("actReloadInDB", "Перечитать из БД", "Перечитать из БД (F5)", false, true, false);
    row("actReturn", "Возврат", "Перейти в главное окно (Ctrl+`)", true, false, true, QKeySequence("Ctrl+`"));
    row("actExit", "Закрыть", "Закрыть", true, false, true, QKeySequence("Ctrl+F4"));
  }
  void actions() {
    QFETCH(QString, name);
    TMainForm f;
    TEditForm w(f.Connection, &f);
    // The same action is checked in a fresh separate window and in the main window's docked form.
    // Captions, hints and shortcuts must match in both. Enabled state and the inWindow visibility
    // are checked only on the separate window; the docked form is checked against inEditForm.
    for (TEditForm* form : {&w, f.EditForm}) {
      auto* a = form->findChild<QAction*>(name);
      QVERIFY(a);
      QTEST(a->text(), "caption");
      QTEST(a->toolTip(), "hint");
      QTEST(a->shortcut(), "shortcut");
      if (form == &w) {
        QTEST(a->isEnabled(), "enabled");
        QTEST(a->isVisible(), "inWindow");
      } else {
        QTEST(a->isVisible(), "inEditForm");
      }
    }
  }

  void toolBar() {
    TMainForm f;
    TEditForm w(f.Connection, &f);
    // Hidden actions are included here (visibleOnly false), so this is the full layout of the bar,
    // separators included.
    QCOMPARE(toolBarItems(w.findChild<QToolBar*>("ToolBar"), false), (QStringList{"actOpen",
                                                                                  "actSave",
                                                                                  "actSaveTempl",
                                                                                  "-",
                                                                                  "actToBottom",
                                                                                  "actToTop",
                                                                                  "actSearch",
                                                                                  "cbFind",
                                                                                  "actFindNext",
                                                                                  "actFindPrevious",
                                                                                  "-",
                                                                                  "actSelectAll",
                                                                                  "actPaste",
                                                                                  "actCopy",
                                                                                  "actCut",
                                                                                  "tbEditList",
                                                                                  "actReloadInDB",
                                                                                  "-",
                                                                                  "actSQLExecute",
                                                                                  "actSQLStop",
                                                                                  "-",
                                                                                  "actExportToExcel",
                                                                                  "-",
                                                                                  "actCloseRes",
                                                                                  "actReturn",
                                                                                  "-",
                                                                                  "-",
                                                                                  "actExit"}));
    // The docked window drops the file group with its blank, and the way out of the window.
    QCOMPARE(toolBarItems(f.EditForm->findChild<QToolBar*>("ToolBar"), true),
             (QStringList{"actToBottom",     "actToTop",   "actSearch",        "cbFind",   "actFindNext",
                          "actFindPrevious", "-",          "actSelectAll",     "actPaste", "actCopy",
                          "actCut",          "tbEditList", "actReloadInDB",    "-",        "actSQLExecute",
                          "actSQLStop",      "-",          "actExportToExcel", "-",        "actCloseRes"}));
    // The second list above is filtered to visible actions on the docked form. It loses actOpen,
    // actSave, actSaveTempl and their separator, and everything from actReturn onward.
    auto* bar = w.findChild<QToolBar*>("ToolBar");
    auto* runMenu = w.findChild<QMenu*>("MenuRunQuery");
    // The execute command's button on the bar is a QToolButton that carries the MenuRunQuery menu
    // with the live query and plan commands.
    auto* run = qobject_cast<QToolButton*>(bar->widgetForAction(testenv::action(&w, "actSQLExecute")));
    QCOMPARE(run->menu(), runMenu);
    QCOMPARE(captions(runMenu), (QStringList{"Выполнить Live Query (Ctrl+Alt+E)", "Предполагаемый план (Shift+Ctrl+M)",
                                             "Фактический план (Ctrl+M)"}));
    auto* editList = w.findChild<QToolButton*>("tbEditList");
    QCOMPARE(editList->menu(), w.findChild<QMenu*>("MenuEditButton"));
    QCOMPARE(editList->toolTip(), QString("Редактирование"));
    // The result panel starts closed, so there is nothing to close yet.
    QVERIFY(!testenv::action(&w, "actCloseRes")->isEnabled());
    // Both the action and its button are disabled, so the button cannot be pressed while the
    // action is off.
    QVERIFY(!bar->widgetForAction(testenv::action(&w, "actCloseRes"))->isEnabled());
    auto* find = w.findChild<QComboBox*>("cbFind");
    // The find combo box has a fixed width of 250 and lists up to 20 entries. It is kept out of
    // the Tab order, so Tab in the window never moves into it.
    QCOMPARE(find->width(), 250);
    QCOMPARE(find->maxVisibleItems(), 20);
    QVERIFY(!(find->focusPolicy() & Qt::TabFocus));
  }

  void dockedToolBarFitsTheMainWindow() {
    TMainForm f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // At the main window's default width of 1284, the docked bar must show every command without
    // overflow.
    QCOMPARE(f.width(), 1284);
    auto* bar = f.EditForm->findChild<QToolBar*>("ToolBar");
    // qt_toolbar_ext_button is the object name QToolBar gives its extension button, which appears
    // only when some items do not fit.
    auto* chevron = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    QVERIFY(chevron);
    // Every visible command has its button on the screen, inside the bar's area.
    auto unreachable = [bar] {
      QStringList list;
      for (QAction* a : bar->actions()) {
        QWidget* w = bar->widgetForAction(a);
        if (!a->isVisible() || !w) continue;
        if (!w->isVisible() || w->visibleRegion().boundingRect() != w->rect())
          list << (a->objectName().isEmpty() ? w->objectName() : a->objectName());
      }
      return list;
    };
    // Gives the layout a moment to settle before widget visibility is read.
    QTest::qWait(20);
    QCOMPARE(unreachable(), QStringList());
    QVERIFY(!chevron->isVisible());

    // In a narrower window the chevron opens the buttons that do not fit.
    f.resize(900, f.height());
    QTRY_VERIFY(chevron->isVisible());
    QVERIFY(unreachable().contains("actCloseRes"));
    // Clicking the chevron expands the bar, so every command becomes reachable again.
    QTest::mouseClick(chevron, Qt::LeftButton);
    QTRY_COMPARE(unreachable(), QStringList());
  }

  void menus() {
    TMainForm f;
    TEditForm w(f.Connection, &f);
    auto* menu = w.findChild<QMenu*>("MenuEdit");
    // Expected entries of the editor's context menu in order, with "-" for separators and ">" for
    // the editing submenu. Tab-separated text after a caption is the shortcut shown in the menu.
    QCOMPARE(captions(menu), (QStringList{"Шаблоны\tCtrl+Q",
                                          "-",
                                          "Вставить",
                                          "Копировать",
                                          "Вырезать",
                                          "Выделить строку\tCtrl+W",
                                          "Выделить всё",
                                          "Редактирование>",
                                          "-",
                                          "Поиск",
                                          "Поиск по всем объектам",
                                          "Заменить\tCtrl+R",
                                          "-",
                                          "sp_help '<...>'",
                                          "select count(*) from <...>",
                                          "select top 100 * from <...>",
                                          "Код вызова объекта",
                                          "-",
                                          "Специальные символы",
                                          "Удалить все закладки",
                                          "Сохранить строку в шаблонах",
                                          "Обновить шаблоны",
                                          "-",
                                          "Выбрать шрифт",
                                          "Выбрать цвет фона"}));
    const QStringList editing{
        "Сдвиг вперёд\tTab",        "Сдвиг назад\tShift+Tab",    "-", "Верхний регистр", "Нижний регистр", "-",
        "Закомментировать\tCtrl+/", "Раскомментировать\tCtrl+\\"};
    QCOMPARE(captions(w.findChild<QMenu*>("SubMenuEditList")), editing);
    // The tool bar's editing button menu is the submenu's list with the replace command and a
    // separator in front.
    QCOMPARE(captions(w.findChild<QMenu*>("MenuEditButton")), (QStringList{"Заменить\tCtrl+R", "-"} + editing));
    // The templates entry is the menu's default action and is shown in bold.
    QCOMPARE(menu->defaultAction(), testenv::action(&w, "mnTemplates"));
    QVERIFY(testenv::action(&w, "mnTemplates")->font().bold());
    QAction* special = testenv::action(&w, "mnSpecialSymb");
    QVERIFY(special->isCheckable() && !special->isChecked());
    // The filter and font and colour choosers are hidden in separate windows and shown only in the
    // docked form.
    for (const char* name : {"mnFilter", "mnChooseFont", "mnChooseBackground"}) {
      QVERIFY2(!w.findChild<QAction*>(name)->isVisible(), name);
      QVERIFY2(f.EditForm->findChild<QAction*>(name)->isVisible(), name);
    }
  }

  // The menus' items with captions of their own act like the tool bar's commands: on the
  // selected lines, and only while there is a selection.
  void editingItemsActOnTheSelection() {
    ScriptedUi ui; // closing a window with typed text asks
    TMainForm f;
    auto* w = shownWindow(f);
    QVERIFY(w);
    const char* const items[] = {"mnIndentBlock", "mnSubIndentBlock", "mnCommentBlock", "mnSubUnCommentBlock",
                                 "actCopy",       "actIndent",        "actComment"};
    // With text but no selection, every listed item starts disabled.
    w->SynEdit->setText("select 1\nfrom t\n");
    for (const char* name : items) QVERIFY2(!testenv::action(w, name)->isEnabled(), name);
    w->SynEdit->setFocus();
    QTest::keyClick(w->SynEdit, Qt::Key_A, Qt::ControlModifier);
    // QTRY_VERIFY2 retries until the condition holds or times out, so the items may become enabled
    // some time after Ctrl+A rather than at once.
    for (const char* name : items) QTRY_VERIFY2(testenv::action(w, name)->isEnabled(), name);
    // Each indent step adds four spaces to each selected line: the menu item and the submenu item
    // together give eight, as the next check expects.
    testenv::action(w, "mnIndentBlock")->trigger();
    testenv::action(w, "mnSubIndentBlock")->trigger();
    QCOMPARE(w->SynEdit->text(), QString("        select 1\n        from t\n"));
    // Commenting then uncommenting the whole selection must give back exactly the indented text.
    testenv::action(w, "mnCommentBlock")->trigger();
    QVERIFY2(w->SynEdit->text().startsWith("--"), qPrintable(w->SynEdit->text()));
    testenv::action(w, "mnSubUnCommentBlock")->trigger();
    QCOMPARE(w->SynEdit->text(), QString("        select 1\n        from t\n"));
    // Moving the caret clears the selection, so all the items must turn off again.
    w->SynEdit->setCursorPosition(0, 0);
    for (const char* name : items) QTRY_VERIFY2(!testenv::action(w, name)->isEnabled(), name);
    w->close();
  }

  void statusBar() {
    ScriptedUi ui; // closing a window with typed text asks
    TMainForm f;
    auto* w = shownWindow(f);
    QVERIFY(w);
    // Widths of the first five panels. The panel count of 6 is checked separately.
    const int widths[] = {100, 100, 150, 80, 300};
    for (int i = 0; i < 5; ++i) QCOMPARE(w->StatusBar->panelRect(i).width(), widths[i]);
    QCOMPARE(w->StatusBar->panelCount(), 6);
    // Empty text counts as one line but the panel shows 0. The position panel is 1-based,
    // line:column.
    QCOMPARE(w->StatusBar->panelText(0), QString("Строк: 0"));
    QCOMPARE(w->StatusBar->panelText(1), QString("1:1"));

    // The trailing newline starts a third, empty line, so the count becomes 3. The 0-based
    // position (1, 4) is shown 1-based as "2:5".
    w->SynEdit->setText("select 1\nfrom t\n");
    w->SynEdit->setCursorPosition(1, 4);
    QTRY_COMPARE(w->StatusBar->panelText(1), QString("2:5"));
    QCOMPARE(w->StatusBar->panelText(0), QString("Строк: 3"));

    // The two drawn panels: bold coloured text from the panel's top, 2 pixels in.
    w->StatusBar->setPanelText(3, "Изменён");
    // Panel 3 holds the changed mark, drawn in maroon, and panel 5 the running state, drawn in
    // blue. Both are checked on a grab of the status bar.
    w->StatusBar->setPanelText(5, "Выполнение");
    const QImage image = w->StatusBar->grab().toImage();
    const QRect maroon = pixelsOf(image, w->StatusBar->panelRect(3), qRgb(0x80, 0, 0));
    QVERIFY(!maroon.isEmpty());
    // The maroon text must start within 4 pixels of the panel's left edge and no lower than 6
    // pixels from the bar's top.
    QVERIFY(maroon.left() - w->StatusBar->panelRect(3).left() <= 4);
    QVERIFY(maroon.top() <= 6);
    QVERIFY(!pixelsOf(image, w->StatusBar->panelRect(5), qRgb(0, 0, 0xFF)).isEmpty());
    w->close();
  }

  void editorLook() {
    ScriptedUi ui; // closing a window with typed text asks
    TMainForm f;
    auto* w = shownWindow(f);
    QVERIFY(w);
    TSynEdit* ed = w->SynEdit;
    // Default style background is (0xFF, 0xFF, 0x80) and the caret line is (0xEB, 0xEB, 0x00), the
    // "design" pair in activeLineColour_data.
    QCOMPARE(fromBgr(sci(ed, QsciScintilla::SCI_STYLEGETBACK, QsciScintilla::STYLE_DEFAULT)), QColor(0xFF, 0xFF, 0x80));
    QCOMPARE(fromBgr(sci(ed, QsciScintilla::SCI_GETCARETLINEBACK)), QColor(0xEB, 0xEB, 0x00));
    QVERIFY(sci(ed, QsciScintilla::SCI_GETCARETLINEVISIBLE));
    // STYLEGETFONT copies the face name into the buffer; zero-filling the 64 bytes keeps the
    // result terminated for QByteArray.
    char face[64] = {};
    ed->SendScintilla(QsciScintilla::SCI_STYLEGETFONT, 0UL, face);
    QCOMPARE(QByteArray(face), QByteArray("Courier New"));
    // Style 0 uses 12 points, tabs are 4 columns wide and are typed as spaces, there is no
    // long-line edge, and folding is off.
    QCOMPARE(sci(ed, QsciScintilla::SCI_STYLEGETSIZE, 0), 12L);
    QCOMPARE(sci(ed, QsciScintilla::SCI_GETTABWIDTH), 4L);
    QCOMPARE(sci(ed, QsciScintilla::SCI_GETUSETABS), 0L);
    QCOMPARE(sci(ed, QsciScintilla::SCI_GETEDGEMODE), long(QsciScintilla::EDGE_NONE));
    QCOMPARE(ed->folding(), QsciScintilla::NoFoldStyle);
    // ENDATLASTLINE off lets the view scroll below the last line, which the scroll bar checks
    // further down must tolerate.
    QCOMPARE(sci(ed, QsciScintilla::SCI_GETENDATLASTLINE), 0L);
    // Margin 0 shows line numbers on a grey background and uses the reversed arrow cursor.
    QCOMPARE(sci(ed, QsciScintilla::SCI_GETMARGINTYPEN, 0), long(QsciScintilla::SC_MARGIN_NUMBER));
    QCOMPARE(sci(ed, QsciScintilla::SCI_GETMARGINCURSORN, 0), long(QsciScintilla::SC_CURSORREVERSEARROW));
    QCOMPARE(fromBgr(sci(ed, QsciScintilla::SCI_STYLEGETBACK, QsciScintilla::STYLE_LINENUMBER)),
             QColor(0xC0, 0xC0, 0xC0));

    // The gutter grows with the number of digits; two digits at least.
    const long two = sci(ed, QsciScintilla::SCI_GETMARGINWIDTHN, 0);
    // 98 "x\n" lines leave 99 lines, still two digits, so the margin keeps its width. 1000 lines
    // leave 1001, four digits, so it must widen. The margin is recalculated by ShowStatusBarInfo,
    // which is why the test calls it after each setText.
    ed->setText(QString("x\n").repeated(98));
    w->ShowStatusBarInfo();
    QCOMPARE(sci(ed, QsciScintilla::SCI_GETMARGINWIDTHN, 0), two);
    ed->setText(QString("x\n").repeated(1000));
    w->ShowStatusBarInfo();
    QVERIFY(sci(ed, QsciScintilla::SCI_GETMARGINWIDTHN, 0) > two);

    // Scroll bars only when the text needs them, although the caret may go past the end.
    ed->setText("select 1\nfrom t\nwhere 1 = 1");
    // Three short lines need no scroll bars. The wait lets the editor update them before they are
    // checked.
    QTest::qWait(50);
    QVERIFY(!ed->horizontalScrollBar()->isVisible());
    QVERIFY(!ed->verticalScrollBar()->isVisible());
    // A 400-character line followed by 200 newlines needs both bars; QTRY waits for them to
    // appear.
    ed->setText(QString(400, 'x') + QString("\n").repeated(200));
    QTRY_VERIFY(ed->horizontalScrollBar()->isVisible());
    QTRY_VERIFY(ed->verticalScrollBar()->isVisible());

    // Selected text is white on blue.
    ed->setText("select 1");
    ed->selectAll();
    const QImage shot = ed->viewport()->grab().toImage();
    // The selection is painted with the background 0x0078D7, so some pixels of that exact colour
    // must appear in the viewport grab.
    QVERIFY(!pixelsOf(shot, shot.rect(), qRgb(0x00, 0x78, 0xD7)).isEmpty());
    w->close();
  }

  void keys_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("caret");
    // End first stops after the last non-blank character, index 8 of "select 1   ". Pressed again,
    // it goes to the true line end at 11.
    QTest::newRow("End stops after the last word") << "select 1   " << 0 << QKeySequence("End") << ""
                                                   << "select 1   " << 0 << 8;
    QTest::newRow("End again goes to the line end") << "select 1   " << 0 << QKeySequence("End, End") << ""
                                                    << "select 1   " << 0 << 11;
    // Shift+End selects the same span 0..8, so typing "y" replaces "select 1" and leaves the three
    // trailing blanks with the caret at 1.
    QTest::newRow("Shift+End selects to the last word") << "select 1   " << 0 << QKeySequence("Shift+End") << "y"
                                                        << "y   " << 0 << 1;
    QTest::newRow("Tab types four spaces") << "x" << 0 << QKeySequence("Tab") << ""
                                           << "    x" << 0 << 4;
    // Column -1 puts the caret at the start of the empty second line. Tab aligns it with the word
    // after "select " above, column 7, and typing "b" leaves the caret at 8.
    QTest::newRow("Tab goes under the next word above") << "select a,\n"
                                                        << -1 << QKeySequence("Tab") << "b"
                                                        << "select a,\n       b" << 1 << 8;
    QTest::newRow("a new line keeps the indentation") << "  select" << 8 << QKeySequence("Return") << "x"
                                                      << "  select\r\n  x" << 1 << 3;
    QTest::newRow("Ctrl+Space types nothing") << "x" << 1 << QKeySequence("Ctrl+Space") << ""
                                              << "x" << 0 << 1;
  }
  void keys() {
    ScriptedUi ui; // closing a window with typed text asks
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, typed);
    TMainForm f;
    auto* w = shownWindow(f);
    QVERIFY(w);
    // The window is activated and the editor focused so that the key events go through the
    // editor's normal key handling.
    w->activateWindow();
    w->SynEdit->setFocus();
    w->SynEdit->setText(text);
    // -1: the start of the last line.
    if (column < 0) w->SynEdit->setCursorPosition(w->SynEdit->lines() - 1, 0);
    else
      w->SynEdit->setCursorPosition(0, column);
    // keySequence sends each chord of the sequence in order, so "End, End" presses End twice.
    QTest::keySequence(w->SynEdit, keys);
    QTest::keyClicks(w->SynEdit, typed);
    QTEST(w->SynEdit->text(), "expected");
    int line = 0, index = 0;
    w->SynEdit->getCursorPosition(&line, &index);
    QTEST(line, "line");
    QTEST(index, "caret");
    w->close();
  }

  // A right click moves the caret to the clicked place before the menu opens.
  void rightClickMovesTheCaret() {
    ScriptedUi ui; // closing a window with typed text asks
    TMainForm f;
    auto* w = shownWindow(f);
    QVERIFY(w);
    w->SynEdit->setText("select 1\nfrom t\n");
    const long pos = w->SynEdit->positionFromLineIndex(1, 2);
    // The point is moved 1 pixel right and 4 down from the character's top-left corner so it falls
    // inside the glyph cell, not on its boundary.
    const QPoint at(int(sci(w->SynEdit, QsciScintilla::SCI_POINTXFROMPOSITION, 0, pos)) + 1,
                    int(sci(w->SynEdit, QsciScintilla::SCI_POINTYFROMPOSITION, 0, pos)) + 4);
    // The event carries both viewport and global coordinates and is delivered synchronously, so
    // the caret can be read right after sendEvent returns.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, w->SynEdit->viewport()->mapToGlobal(at));
    QApplication::sendEvent(w->SynEdit->viewport(), &event);
    int line = 0, index = 0;
    w->SynEdit->getCursorPosition(&line, &index);
    QCOMPARE(line, 1);
    QCOMPARE(index, 2);
    auto* menu = w->findChild<QMenu*>("MenuEdit");
    // The menu opens after the caret moves; QTRY waits for it, and it is closed so the window can
    // close.
    QTRY_VERIFY(menu->isVisible());
    menu->close();
    w->close();
  }

  void highlighting_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QColor>("colour");
    // Green is the number colour and the only style expected in bold, as the check in highlighting
    // shows.
    const QColor blue(0, 0, 0xFF), purple(0x80, 0, 0x80), navy(0, 0, 0x80), black(Qt::black), green(0, 0x80, 0),
        maroon(0x80, 0, 0), teal(0, 0x80, 0x80);
    QTest::newRow("keyword") << "SELECT 1"
                             << "SELECT" << blue;
    QTest::newRow("data type") << "declare @x nvarchar(10)"
                               << "nvarchar" << purple;
    QTest::newRow("function") << "select getdate()"
                              << "getdate" << navy;
    QTest::newRow("variable named like a function") << "set @count = 1"
                                                    << "@count" << black;
    QTest::newRow("server variable") << "print @@rowcount"
                                     << "@@rowcount" << black;
    QTest::newRow("number") << "select 12.5e3"
                            << "12.5e3" << green;
    QTest::newRow("hexadecimal number") << "select 0x1F"
                                        << "0x1F" << green;
    QTest::newRow("unicode string") << "select N'Иван'"
                                    << "N'Иван'" << maroon;
    // A doubled quote does not end the string, so the whole "'it''s'" is string-coloured and the
    // following " x" is plain.
    QTest::newRow("doubled quote stays inside") << "select 'it''s' x"
                                                << "'it''s'" << maroon;
    QTest::newRow("after the string") << "select 'it''s' x"
                                      << " x" << black;
    QTest::newRow("line comment") << "select 1 -- create"
                                  << "-- create" << teal;
    QTest::newRow("block comment over lines") << "/* a\ncreate */ x"
                                              << "create */" << teal;
    QTest::newRow("nested comment") << "/* a /* b */ still */ select"
                                    << "still */" << teal;
    QTest::newRow("after a nested comment") << "/* a /* b */ still */ select"
                                            << "select" << blue;
    QTest::newRow("temporary table") << "select * from #tmp"
                                     << "#tmp" << black;
    QTest::newRow("bracketed name") << "select [select]"
                                    << "[select]" << black;
    QTest::newRow("cyrillic name") << "select Имя"
                                   << "Имя" << black;
  }
  void highlighting() {
    QFETCH(QString, text);
    QFETCH(QString, token);
    QFETCH(QColor, colour);
    TSynEdit ed;
    ed.setText(text);
    // COLOURISE from 0 to -1 styles the whole text at once rather than waiting for painting.
    ed.SendScintilla(QsciScintilla::SCI_COLOURISE, 0, -1);
    // Scintilla positions are UTF-8 byte offsets, so the search and the loop run over bytes. Each
    // Cyrillic letter spans two positions with the same style.
    const QByteArray bytes = text.toUtf8(), tok = token.toUtf8();
    // lastIndexOf selects the last occurrence, so rows like "after a nested comment" check the
    // final "select", not a word inside the comment.
    const qsizetype at = bytes.lastIndexOf(tok);
    QVERIFY(at >= 0);
    for (qsizetype i = at; i < at + tok.size(); ++i) {
      const int style = int(ed.SendScintilla(QsciScintilla::SCI_GETSTYLEAT, (unsigned long)i));
      // Blanks are skipped because their style is not what the row checks. In " x" only the x must
      // be black.
      if (bytes[i] == ' ') continue;
      QCOMPARE(ed.Highlighter()->color(style), colour);
      QCOMPARE(ed.Highlighter()->font(style).bold(), colour == QColor(0, 0x80, 0));
    }
  }

  void activeLineColour_data() {
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("line");
    QTest::newRow("design") << QColor(0xFF, 0xFF, 0x80) << QColor(0xEB, 0xEB, 0x00);
    QTest::newRow("white") << QColor(Qt::white) << QColor(0xDF, 0xDF, 0xDF);
    QTest::newRow("red") << QColor(0xFF, 0, 0) << QColor(0xBF, 0, 0);
    // Too dark to darken: the line is lighter instead.
    QTest::newRow("black") << QColor(Qt::black) << QColor(0x1F, 0x1F, 0x1F);
  }
  void activeLineColour() {
    QFETCH(QColor, background);
    TConnectionService connection;
    // A window with no main form and its own connection service is enough to check colours.
    TEditForm w(connection, nullptr);
    w.SetEditorColor(background);
    // Style 0 takes the chosen background exactly; only the caret line colour is derived from it.
    QCOMPARE(fromBgr(sci(w.SynEdit, QsciScintilla::SCI_STYLEGETBACK, 0)), background);
    QTEST(fromBgr(sci(w.SynEdit, QsciScintilla::SCI_GETCARETLINEBACK)), "line");
  }

  void captionFollowsTheFile() {
    ScriptedUi ui;
    TMainForm f;
    const QString path = testenv::tempPath("q.sql");
    writeFile(path, "select 1\r\n");
    TEditForm* w = f.OpenInQueryWindow(path);
    QVERIFY(w && QTest::qWaitForWindowExposed(w));
    const QString bound = "Tarvenix [" + path + "]";
    // The three marks of a change move together: "*" after the bound title, "Изменён" in panel 3,
    // and an enabled save command.
    auto check = [&](bool changed) {
      QCOMPARE(w->windowTitle(), changed ? bound + "*" : bound);
      QCOMPARE(w->StatusBar->panelText(3), changed ? QString("Изменён") : QString());
      QCOMPARE(testenv::action(w, "actSave")->isEnabled(), changed);
    };
    check(false);
    QCOMPARE(w->GetFileDescr(), path);
    w->SynEdit->setFocus();
    QTest::keyClick(w->SynEdit, Qt::Key_X);
    check(true);
    // Undo back to the loaded text clears all three marks, so the changed state follows the undo
    // history rather than just counting edits.
    QTest::keyClick(w->SynEdit, Qt::Key_Z, Qt::ControlModifier);
    check(false);
    // The caret is at the start after undo, so "-- " is typed before "select 1". The saved file
    // keeps the CR LF line end it was read with.
    QTest::keyClicks(w->SynEdit, "-- ");
    check(true);
    testenv::action(w, "actSave")->trigger();
    check(false);
    QCOMPARE(readFile(path), QByteArray("-- select 1\r\n"));
    // Saving a window that already has a file asks nothing.
    QVERIFY(ui.boxes.isEmpty());
    w->close();
  }

  void newWindowSaveAsksForAName() {
    ScriptedUi ui;
    TMainForm f;
    testenv::action(&f, "actNew")->trigger();
    TEditForm* w = f.EditForms().last();
    QVERIFY(w != f.EditForm && QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->GetFileDescr(), QString("<новый>"));
    w->SynEdit->setFocus();
    QTest::keyClicks(w->SynEdit, "select 1");
    QTest::keyClick(w->SynEdit, Qt::Key_Return);
    QTest::keyClicks(w->SynEdit, "go");
    // Without a file there is nothing to differ from.
    QCOMPARE(w->windowTitle(), QString("Tarvenix"));
    QCOMPARE(w->StatusBar->panelText(3), QString());
    QVERIFY(testenv::action(w, "actSave")->isEnabled());

    // ui.fileNames is empty, so the save dialog comes back with no name, as though the user
    // cancelled. The window stays without a file.
    testenv::action(w, "actSave")->trigger(); // the user cancels the dialog
    QVERIFY(w->FileName().isEmpty());
    QCOMPARE(w->windowTitle(), QString("Tarvenix"));

    // The name is given without an extension; the saved path gains ".sql", as the next comparison
    // shows.
    ui.fileNames = {testenv::tempPath("new")};
    testenv::action(w, "actSave")->trigger();
    const QString path = testenv::tempPath("new.sql");
    QCOMPARE(w->FileName(), path);
    QCOMPARE(w->windowTitle(), "Tarvenix [" + path + "]");
    QVERIFY(!testenv::action(w, "actSave")->isEnabled());
    // A window that never read a file writes UTF-8 without a mark, lines ending in CR LF.
    QCOMPARE(readFile(path), QByteArray("select 1\r\ngo"));
    w->close();
  }

  // A file that cannot be shown as it is is refused, and the window keeps its text and file.
  void refusedFileKeepsTheWindow_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // "missing" has no bytes, so the file is not written at all and opening fails for lack of a
    // file.
    QTest::newRow("missing") << "missing.sql" << QByteArray() << "Не удалось открыть файл";
    // The explicit length of 9 keeps the embedded zero bytes that a plain C string would cut off.
    QTest::newRow("nul bytes") << "binary.sql" << QByteArray("select\0\1\2", 9) << "нулевые";
    // The row's name describes these bytes as a UTF-8 mark followed by bytes that are not valid
    // UTF-8.
    QTest::newRow("broken utf8 after a mark") << "broken.sql" << QByteArray("\xEF\xBB\xBF\xFF\xFE") << "UTF-8";
  }
  void refusedFileKeepsTheWindow() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    ScriptedUi ui;
    TMainForm f;
    const QString kept = testenv::tempPath("kept.sql");
    writeFile(kept, "select 1");
    TEditForm* w = f.OpenInQueryWindow(kept);
    QVERIFY(w);
    w->SynEdit->setFocus();
    // Typing "x" makes the window's text differ from its file before the refused open is
    // attempted.
    QTest::keyClick(w->SynEdit, Qt::Key_X);
    const QString path = testenv::tempPath(name);
    if (!bytes.isEmpty()) writeFile(path, bytes);

    // A refused open shows exactly one critical box that names the reason and the path. The window
    // keeps its file, its typed text "xselect 1" and its changed marks, and the refused file is
    // left as it was.
    QVERIFY(!w->OpenFile(path));
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].icon, QMessageBox::Critical);
    QVERIFY2(ui.boxes[0].text.contains(message), qPrintable(ui.boxes[0].text));
    QVERIFY(ui.boxes[0].text.contains(path));
    QCOMPARE(w->FileName(), kept);
    QCOMPARE(w->SynEdit->text(), QString("xselect 1"));
    QCOMPARE(w->StatusBar->panelText(3), QString("Изменён"));
    QVERIFY(w->windowTitle().endsWith("*"));
    QCOMPARE(readFile(path), bytes);
    w->close();
  }

  // A 200 MB file is large but not too large: it opens whole.
  void largeFileOpens() {
    ScriptedUi ui;
    TMainForm f;
    const QString path = testenv::tempPath("large.sql");
    // Each chunk is 10000 lines of 99 "x" plus '\n', 100 bytes per line or 1,000,000 per chunk;
    // 200 chunks give 200,000,000 bytes in 2,000,000 lines.
    const QByteArray line(99, 'x');
    {
      QFile out(path);
      QVERIFY(out.open(QIODevice::WriteOnly));
      const QByteArray chunk = (line + '\n').repeated(10000);
      for (int i = 0; i < 200; ++i) out.write(chunk);
    }
    TEditForm* w = f.OpenInQueryWindow(path);
    QVERIFY2(w, qPrintable(ui.lastText()));
    QCOMPARE(w->StatusBar->panelText(0), QString("Строк: 2000001"));
    QCOMPARE(w->SynEdit->LineText(1999999), QString(line));
    w->close();
    // The 200 MB file is deleted at the end of the test.
    QFile::remove(path);
  }

  void editFormShowsItsChange() {
    TMainForm f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    TEditForm* e = f.EditForm;
    QCOMPARE(e->StatusBar->panelText(3), QString());
    e->SynEdit->setFocus();
    QTest::keyClick(e->SynEdit, Qt::Key_X);
    // The docked form shows its own change in panel 3, but the main window's title gets no "*".
    QCOMPARE(e->StatusBar->panelText(3), QString("Изменён"));
    QCOMPARE(f.windowTitle(), QString("Tarvenix"));
    QTest::keyClick(e->SynEdit, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(e->StatusBar->panelText(3), QString());
  }

  void formCanResize() {
    TMainForm f;
    auto* w = shownWindow(f);
    QVERIFY(w);
    // FormCanResize accepts heights above this sum and rejects the sum itself. A resize to 20 is
    // therefore raised to sum + 1, the smallest height the window accepts.
    const int sum = w->StatusBar->height() + 3 + w->findChild<QToolBar*>("ToolBar")->height() + 2 * 38;
    QVERIFY(!w->FormCanResize(sum));
    QVERIFY(w->FormCanResize(sum + 1));
    w->resize(w->width(), 20);
    QCOMPARE(w->height(), sum + 1);
    w->close();
  }

  // A new window, by Ctrl+N or Enter in the catalogue, takes what the user types at once.
  void newWindowTakesTheKeys() {
    TMainForm f;
    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // Ctrl+N goes to whatever has focus in the main window. The new window joins the docked form
    // in EditForms, giving 2.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(f.EditForms().size(), 2);
    TEditForm* w = f.EditForms().last();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    // The new window's editor must hold focus as soon as the window is active, so the typed "a b"
    // lands in it.
    QCOMPARE(QApplication::focusWidget(), w->SynEdit);
    QTest::keyClicks(QApplication::focusWidget(), "a b");
    QCOMPARE(w->SynEdit->text(), QString("a b"));
    delete w;
  }

  void runningWindowRefusesToClose() {
    ScriptedUi ui;
    TMainForm f;
    // QPointer turns null when the window is deleted, which is how closing is detected below.
    QPointer<TEditForm> w = shownWindow(f);
    QVERIFY(w);
    QApplication::setActiveWindow(w);
    // The state-change handler is called after opening so that the forms see the new connection
    // before a query runs.
    f.Connection.Open(testenv::pgConnectionString());
    f.Connection.OnConnectStateChanged();
    // pg_sleep(60) keeps the query running while close(), the exit command and Ctrl+F4 are each
    // tried and refused.
    probe::Start(w, "select pg_sleep(60)");
    QVERIFY(w->IsRunning());
    QVERIFY(!w->close());
    testenv::action(w, "actExit")->trigger();
    QTest::keyClick(w->SynEdit, Qt::Key_F4, Qt::ControlModifier);
    QApplication::processEvents();
    QVERIFY(w && w->isVisible());
    // The user is told why, and how to end the query.
    const QString why = w->StatusBar->panelText(4);
    QVERIFY2(why.contains("запрос") && why.contains("Esc"), qPrintable(why));
    // The explanation in panel 4 must fit its panel's width in the status bar's font.
    QVERIFY(w->StatusBar->fontMetrics().horizontalAdvance(why) <= w->StatusBar->panelRect(4).width());

    // Esc stops the query; stopping may take a while, so up to 10 s is allowed.
    QTest::keyClick(w->SynEdit, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!w->IsRunning(), 10000);
    // The query typed is not to be kept.
    ui.answers = {QMessageBox::No};
    QTest::keyClick(w->SynEdit, Qt::Key_F4, Qt::ControlModifier);
    QTRY_VERIFY(w.isNull());
  }

  // Ctrl+F4 on a window whose text would be lost asks first; the answer decides.
  void closingAChangedWindowAsks_data() {
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    // Rows with an empty "written" expect no file at path afterwards.
    QTest::addColumn<QByteArray>("written"); // the file afterwards; empty: none written
    QTest::newRow("file, cancel") << true << int(QMessageBox::Cancel) << false << QByteArray("select 1\r\n");
    QTest::newRow("file, no") << true << int(QMessageBox::No) << true << QByteArray("select 1\r\n");
    QTest::newRow("file, yes") << true << int(QMessageBox::Yes) << true << QByteArray("xselect 1\r\n");
    QTest::newRow("new, cancel") << false << int(QMessageBox::Cancel) << false << QByteArray();
    QTest::newRow("new, yes") << false << int(QMessageBox::Yes) << true << QByteArray("x");
  }
  void closingAChangedWindowAsks() {
    QFETCH(bool, withFile);
    QFETCH(int, answer);
    ScriptedUi ui;
    TMainForm f;
    const QString path = testenv::tempPath(withFile ? "changed.sql" : "typed.sql");
    // The file left by an earlier row is removed, so "new" rows start with no file at path.
    QFile::remove(path);
    if (withFile) writeFile(path, "select 1\r\n");
    QPointer<TEditForm> w = withFile ? f.OpenInQueryWindow(path) : shownWindow(f);
    QVERIFY(w && QTest::qWaitForWindowExposed(w));
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
    ui.answers = {QMessageBox::StandardButton(answer)};
    // The file name is consumed only when a new window needs a save dialog, as in "new, yes",
    // which writes "x" to path.
    ui.fileNames = {path};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
    QApplication::processEvents();
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].caption, QString("Сохранение"));
    QCOMPARE(ui.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // A window counts as closed whether it was deleted or only hidden.
    QTEST(w.isNull() || !w->isVisible(), "closed");
    QTEST(QFile::exists(path) ? readFile(path) : QByteArray(), "written");
    // QPointer yields null once the window is gone, and deleting a null pointer does nothing.
    delete w;
  }

  // Ctrl+O over text that would be lost asks as closing does; Cancel keeps the text, No
  // drops it, Yes saves it first.
  void openingOverChangedTextAsks_data() {
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("opened");
    // As in the closing rows, an empty value means no file at the window's own path.
    QTest::addColumn<QByteArray>("written"); // the window's own file afterwards; empty: none
    QTest::newRow("file, cancel") << true << int(QMessageBox::Cancel) << false << QByteArray("select 1\r\n");
    QTest::newRow("file, no") << true << int(QMessageBox::No) << true << QByteArray("select 1\r\n");
    QTest::newRow("file, yes") << true << int(QMessageBox::Yes) << true << QByteArray("xselect 1\r\n");
    QTest::newRow("new, cancel") << false << int(QMessageBox::Cancel) << false << QByteArray();
    QTest::newRow("new, yes") << false << int(QMessageBox::Yes) << true << QByteArray("x");
  }
  void openingOverChangedTextAsks() {
    QFETCH(bool, withFile);
    QFETCH(int, answer);
    QFETCH(bool, opened);
    ScriptedUi ui;
    TMainForm f;
    const QString path = testenv::tempPath(withFile ? "mine.sql" : "typed-over.sql");
    const QString other = testenv::tempPath("other.sql");
    QFile::remove(path);
    if (withFile) writeFile(path, "select 1\r\n");
    writeFile(other, "select 2");
    QPointer<TEditForm> w = withFile ? f.OpenInQueryWindow(path) : shownWindow(f);
    QVERIFY(w && QTest::qWaitForWindowExposed(w));
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
    // The first name answers the open dialog, the second the save dialog that Yes needs on a new
    // window. "new, yes" expects "x" in path and other.sql unchanged, so the file to open is
    // chosen before the save question is asked.
    ui.fileNames = {other, path};
    ui.answers = {QMessageBox::StandardButton(answer)};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].caption, QString("Сохранение"));
    QCOMPARE(ui.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Cancel keeps the typed text and file: "xselect 1\r\n" with a file, "x" without one. No and
    // Yes both end with other.sql loaded.
    QCOMPARE(w->SynEdit->text(), opened ? QString("select 2") : withFile ? QString("xselect 1\r\n") : QString("x"));
    QCOMPARE(w->FileName(), opened ? other : withFile ? path : QString());
    QTEST(QFile::exists(path) ? readFile(path) : QByteArray(), "written");
    QCOMPARE(readFile(other), QByteArray("select 2"));
    // Nothing typed since: nothing to ask.
    if (opened) {
      ui.fileNames = {other};
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
      QCOMPARE(ui.boxes.size(), 1);
    }
    delete w;
  }

  // What runs is what is selected at the moment of the run: typing over a selection leaves
  // none, so the whole new text runs, by Ctrl+E as by Ctrl+Alt+E.
  void typingOverASelectionRunsTheNewText_data() {
    QTest::addColumn<QKeySequence>("select");
    QTest::newRow("Ctrl+A") << QKeySequence("Ctrl+A");
    QTest::newRow("Shift+Home") << QKeySequence("Shift+Home");
  }
  void typingOverASelectionRunsTheNewText() {
    QFETCH(QKeySequence, select);
    ScriptedUi ui;
    TMainForm f;
    const QString file = testenv::tempPath("typed-over.sqlite");
    QFile::remove(file);
    // A SQLite file holding one table gives the connection something valid to open; the statements
    // run below do not use the table.
    QVERIFY(testenv::sqliteExec(file, "create table t(x int);"));
    f.Connection.Open(testenv::sqliteConnectionString(file));
    f.Connection.OnConnectStateChanged();
    QPointer<TEditForm> w = shownWindow(f);
    QVERIFY(w);
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto clickIntoTheEditor = [&] {
      // The click at (40, 8) lands on the first line inside the viewport and gives the editor
      // focus. Ctrl+End then puts the caret at the end of the text.
      QTest::mouseClick(w->SynEdit->viewport(), Qt::LeftButton, {}, QPoint(40, 8));
      QCOMPARE(QApplication::focusWidget(), w->SynEdit);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    };
    auto run = [&] {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier);
      // Each run waits until the query finishes, allowing up to 20 s.
      QTRY_VERIFY_WITH_TIMEOUT(!w->IsRunning(), 20000);
    };
    clickIntoTheEditor();
    typeSlowly("select 11 as a");
    run();
    QCOMPARE(shownResults(w), QStringList{"a: 11"});

    clickIntoTheEditor();
    // Ctrl+A selects everything; after Ctrl+End, Shift+Home selects the only line. Either way the
    // typing that follows replaces the old query.
    QTest::keySequence(QApplication::focusWidget(), select);
    QVERIFY(w->SynEdit->hasSelectedText());
    typeSlowly("select 12 as b");
    QCOMPARE(w->SynEdit->text(), QString("select 12 as b"));
    run();
    // The grid shows b: 12, so the replacing text ran, not the selection that existed before
    // typing.
    QCOMPARE(shownResults(w), QStringList{"b: 12"});

    clickIntoTheEditor();
    QTest::keySequence(QApplication::focusWidget(), select);
    typeSlowly("select 13 as c");
    QString live;
    // Called for the live query dialog: when the model has one row it records the first header and
    // cell as "name: value", then rejects the dialog to close it.
    ui.onDialog = [&](QDialog* d) {
      auto* form = qobject_cast<TLiveQueryForm*>(d);
      if (form && form->Model()->rowCount() == 1)
        live = form->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString() + ": " +
               form->Model()->data(form->Model()->index(0, 0), Qt::DisplayRole).toString();
      return int(QDialog::Rejected);
    };
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.lastText()));
    QCOMPARE(live, QString("c: 13"));
    // The text is marked unmodified so that deleting the window asks nothing.
    w->SynEdit->setModified(false);
    delete w;
  }

  // The user's keys file moves a command to another key: the window made with it runs on
  // the new key typed into the editor, its hint names that key, and the old key runs nothing.
  void usersKeyRunsTheQuery() {
    ScriptedUi ui;
    const QString file = testenv::tempPath("keys.sqlite");
    QFile::remove(file);
    QVERIFY(testenv::sqliteExec(file, "create table t(x int);"));
    TConnectionService connection;
    connection.Open(testenv::sqliteConnectionString(file));
    // The keys file text moves actSQLExecute to Ctrl+Return within the "query" section.
    TUserKeys keys = TUserKeys::Parse("[query]\nactSQLExecute = Ctrl+Return\n", "keys.ini", {"query"});
    TEditShared shared;
    // shared points at keys without owning it. keys is declared before the window, so it outlives
    // it.
    shared.Keys = &keys;
    TEditForm w(connection, nullptr, false, &shared);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(keys.TakeProblems(), QStringList());
    QAction* execute = testenv::action(&w, "actSQLExecute");
    QCOMPARE(execute->shortcut(), QKeySequence("Ctrl+Return"));
    QCOMPARE(execute->toolTip(), QString("Выполнить запрос (Ctrl+Return)"));

    w.SynEdit->setFocus();
    typeSlowly("select 7 as a");
    // Ctrl+E no longer runs anything. After 300 ms nothing is running, no result controls exist,
    // and no character was typed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier);
    QTest::qWait(300); // long enough for a run of this statement to show its result
    QVERIFY(!w.IsRunning());
    QVERIFY(w.Panel->CompList.isEmpty());
    QCOMPARE(w.SynEdit->text(), QString("select 7 as a"));

    // Ctrl+Return runs the query and the editor does not insert a line break for it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!w.IsRunning(), 20000);
    QCOMPARE(shownResults(&w), QStringList{"a: 7"});
    QCOMPARE(w.SynEdit->text(), QString("select 7 as a")); // no line break typed

    // A window made without the shared services keeps the default key.
    TEditForm plain(connection, nullptr);
    QCOMPARE(testenv::action(&plain, "actSQLExecute")->shortcut(), QKeySequence("Ctrl+E"));
    w.SynEdit->setModified(false);
  }

  // Nothing to lose, nothing asked: an unchanged file, an empty window, the docked preview.
  void closingWithNothingToLoseAsksNothing() {
    ScriptedUi ui;
    TMainForm f;
    QPointer<TEditForm> w = shownWindow(f);
    QVERIFY(w);
    // Text set in the docked form is not unsaved text, and closing an untouched new window asks
    // nothing.
    f.EditForm->SynEdit->setText("typed into the preview");
    QVERIFY(!f.EditForm->HasUnsavedText());
    w->close();
    QTRY_VERIFY(w.isNull());
    QVERIFY(ui.boxes.isEmpty());
  }

  // Leaving the program asks once for all such windows; Cancel keeps everything.
  void exitAsksOnceForAllChangedWindows() {
    ScriptedUi ui;
    TMainForm f;
    f.show();
    QPointer<TEditForm> a = shownWindow(f), b = shownWindow(f);
    QVERIFY(a && b);
    a->SynEdit->setText("one");
    b->SynEdit->setText("two");
    // The first answer goes to the first box, whose contents are not checked here. The second box,
    // "Выход", lists each unsaved window by its description, and its Cancel keeps the program and
    // both windows.
    ui.answers = {QMessageBox::Yes, QMessageBox::Cancel};
    QVERIFY(!f.close());
    QCOMPARE(ui.boxes.size(), 2);
    QCOMPARE(ui.boxes[1].caption, QString("Выход"));
    QCOMPARE(ui.boxes[1].text, QString("Не сохранены изменения в окнах:\r\n<новый>\r\n<новый>\r\nСохранить их?"));
    QVERIFY(a && a->isVisible() && b && b->isVisible());
    // Yes then No lets the main window close without saving the two windows.
    ui.answers = {QMessageBox::Yes, QMessageBox::No};
    QVERIFY(f.close());
  }

  void exitClosesOnlyTheActiveWindow() {
    TMainForm f;
    QPointer<TEditForm> a = shownWindow(f), b = shownWindow(f);
    QVERIFY(a && b);
    QApplication::setActiveWindow(a);
    QCOMPARE(QApplication::activeWindow(), a.data());
    // The exit command of a window that is not active leaves it open; in the active window it
    // closes the window and deletes it.
    testenv::action(b, "actExit")->trigger();
    QApplication::processEvents();
    QVERIFY(b && b->isVisible());
    testenv::action(a, "actExit")->trigger();
    QTRY_VERIFY(a.isNull());
    b->close();
  }

  void lookChosenInEditFormReachesNewWindows() {
    ChoosingUi ui;
    TMainForm f;
    // Choices made in the docked form, with ChoosingUi's fixed font and colour, change that form's
    // editor at once: its background and the caret line derived through ActiveLineColor.
    testenv::action(f.EditForm, "mnChooseBackground")->trigger();
    testenv::action(f.EditForm, "mnChooseFont")->trigger();
    QCOMPARE(f.EditForm->EditorColor(), QColor(0xC0, 0xE0, 0xFF));
    QCOMPARE(fromBgr(sci(f.EditForm->SynEdit, QsciScintilla::SCI_GETCARETLINEBACK)),
             ActiveLineColor(QColor(0xC0, 0xE0, 0xFF)));
    // A window made afterwards starts with the chosen colour and font. The font reaches the
    // keyword style as well, not only the default style.
    testenv::action(&f, "actNew")->trigger();
    TEditForm* w = f.EditForms().last();
    QCOMPARE(w->EditorColor(), QColor(0xC0, 0xE0, 0xFF));
    QCOMPARE(w->EditorFont().family(), QString("DejaVu Sans Mono"));
    QCOMPARE(w->EditorFont().pointSize(), 14);
    char face[64] = {};
    w->SynEdit->SendScintilla(QsciScintilla::SCI_STYLEGETFONT, (unsigned long)TSynSQLSyn::Keyword, face);
    QCOMPARE(QByteArray(face), QByteArray("DejaVu Sans Mono"));

    // Saving the global settings writes the colour as a number from ColorToNumber, and the font's
    // family name and point size, under the program key.
    f.SaveGlobalSettings();
    auto& reg = platform::Settings::instance();
    QCOMPARE(reg.readInt(platform::programKey(), "EditorColor").value(), ColorToNumber(QColor(0xC0, 0xE0, 0xFF)));
    QCOMPARE(reg.readString(platform::programKey(), "EditorFontName").value(), QString("DejaVu Sans Mono"));
    QCOMPARE(reg.readInt(platform::programKey(), "EditorFontSize").value(), 14);
    w->close();
  }

  void createToAlter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Only the first "create" outside comments is changed, matched in any case and replaced with
    // lowercase "alter"; the rest of the text stays as it was.
    QTest::newRow("capitals") << "CREATE PROCEDURE dbo.p\nas select 1"
                              << "alter PROCEDURE dbo.p\nas select 1";
    QTest::newRow("inside a block comment") << "/* header\ncreate inside\n*/\nCreate proc p"
                                            << "/* header\ncreate inside\n*/\nalter proc p";
    // No word boundary is needed after "create": "createX" becomes "alterX".
    QTest::newRow("no word boundary") << "  createX"
                                      << "  alterX";
    QTest::newRow("nothing to change") << "select 1\nfrom t"
                                       << "select 1\nfrom t";
    QTest::newRow("after a line comment") << "-- create x\ncreate view v"
                                          << "-- create x\nalter view v";
    QTest::newRow("nested comment") << "/* a /* b */\ncreate c */\ncreate function f"
                                    << "/* a /* b */\ncreate c */\nalter function f";
    QTest::newRow("only the first") << "create proc a\ncreate proc b"
                                    << "alter proc a\ncreate proc b";
    QTest::newRow("tab and blank before") << "\t create proc p"
                                          << "\t alter proc p";
    QTest::newRow("empty") << ""
                           << "";
    // Statements that already replace what exists; alter would break them.
    QTest::newRow("create or alter") << "CREATE OR ALTER PROCEDURE p"
                                     << "CREATE OR ALTER PROCEDURE p";
    QTest::newRow("create or replace") << "CREATE OR REPLACE FUNCTION public.f()\n"
                                       << "CREATE OR REPLACE FUNCTION public.f()\n";
    QTest::newRow("create or something else") << "create order_t"
                                              << "alter order_t";
  }
  void createToAlter() {
    QFETCH(QString, text);
    TConnectionService connection;
    TEditForm w(connection, nullptr);
    // CreateToAlter leaves no undo step and does not mark the text modified.
    w.SynEdit->SetUtf8Text(text.toUtf8());
    w.SynEdit->CreateToAlter();
    QTEST(w.SynEdit->text(), "expected");
    // Not an edit of the user's.
    QVERIFY(!w.SynEdit->isUndoAvailable());
    QVERIFY(!w.SynEdit->isModified());
  }

  void formDescr_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << ""
                           << "<Пусто>";
    QTest::newRow("only blanks") << "  \n\t\n"
                                 << "<Пусто>";
    // Leading blank lines are dropped and blanks trimmed at the end, and the lines are joined with
    // CR LF.
    QTest::newRow("blank lines first, blanks trimmed") << "\n   \nselect 1\n\nfrom t  "
                                                       << "select 1\r\n\r\nfrom t";
    QTest::newRow("ten lines") << "1\n2\n3\n4\n5\n6\n7\n8\n9\n10"
                               << "1\r\n2\r\n3\r\n4\r\n5\r\n6";
    // "b" is the seventh line and is cut. The blank lines kept after "a" are trimmed away, leaving
    // "a".
    QTest::newRow("blank lines count among the six") << "a\n\n\n\n\n\nb"
                                                     << "a";
  }
  void formDescr() {
    QFETCH(QString, text);
    TConnectionService connection;
    TEditForm w(connection, nullptr);
    w.SynEdit->setText(text);
    QTEST(w.GetFormDescr(), "expected");
  }

  // The main window's keys come before the editor's own bindings of the same keys.
  void mainWindowKeysBeatTheEditor() {
    ScriptedUi ui;
    TMainForm f;
    f.show();
    auto* w = shownWindow(f);
    QVERIFY(w);
    QApplication::setActiveWindow(w);
    w->SynEdit->setFocus();
    w->SynEdit->setText("select 1");
    // Ctrl+D opens the main window's connection dialog, which ScriptedUi counts, and the editor
    // text stays unchanged.
    QTest::keyClick(w->SynEdit, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(ui.dialogs, 1); // the connection dialog, not a duplicated line
    QCOMPARE(w->SynEdit->text(), QString("select 1"));
    w->close();
  }

  void commandLineOpensQueryWindows() {
    // Arguments ending in .sql, in any case, become the files to open. "DSN=x" goes with --connect
    // and "list.dbl" is not a query file.
    const CommandLine cl = ParseCommandLine({"tarvenix", "a.sql", "--connect", "DSN=x", "b.SQL", "list.dbl"});
    QCOMPARE(int(cl.action), int(CommandLine::Action::Run));
    QCOMPARE(cl.sqlFiles, (QStringList{"a.sql", "b.SQL"}));

    ScriptedUi ui;
    TMainForm f;
    const QString path = testenv::tempPath("cli.sql");
    writeFile(path, "select 2");
    TEditForm* w = f.OpenInQueryWindow(path);
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->SynEdit->text(), QString("select 2"));
    // A missing file opens no window and shows one box. EditForms then holds the docked form and
    // the one opened window.
    QVERIFY(!f.OpenInQueryWindow(testenv::tempPath("absent.sql")));
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(f.EditForms().size(), 2);
    w->close();
  }
};

TARVENIX_TEST_MAIN(TestEditForm)
#include "tst_editform.moc"
