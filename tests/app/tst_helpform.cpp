// The help window: the stored page, what it renders, and how the window opens and closes.
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

#include "app/helpform.h"
#include "app/helppage.h"
#include "app/mainform.h"
#include "app/startkeys.h"
#include "common/commands.h"
#include "common/userkeys.h"
#include "platform/settings.h"
#include "scriptedui.h"
#include "testenv.h"

namespace {

// One table row of the page: the key cell and the description cell, kept as UTF-8 literals and
// converted with QString::fromUtf8 when compared.
struct Row {
  const char* key;
  const char* text;
};
// A section heading and its rows in page order; expectedBlocks emits the title, then the key and
// the description of each row.
struct Section {
  const char* title;
  QList<Row> rows;
};

// The page's sections, keys and descriptions, in page order.
const QList<Section> kSections = {
    {"Общие",
     {{"Ctrl+D", "Подключение к базе данных"},
      {"Ctrl+N", "Новое окно запроса"},
      {"Ctrl+Tab", "Выбор окна запроса"},
      {"Ctrl+Shift", "Выбор окна запроса"},
      {"Ctrl+`", "Переход в главное окно"},
      {"Ctrl+F1", "Переход к таблицам"},
      {"Ctrl+H", "История запросов"},
      {"Ctrl+Alt+'", "Показать все дочерние окна"}}},
    {"Список объектов",
     {{"Esc", "Прервать загрузку списка объектов"},
      {"Enter", "Открыть в новом окне"},
      {"Ctrl+Enter", "Построить код вызова объекта"},
      {"F5", "Перечитать из базы данных"},
      {"F4", "Развернуть дерево текущего объекта"},
      {"Alt+F7", "Снять фильтр объектов"},
      {"Space", "Выделить"},
      {"Ctrl+Space", "Выделить всё"},
      {"Shift+Space", "Отменить выделение"},
      {"Alt+Down", "Следующее выделение"},
      {"Alt+Up", "Предыдущее выделение"}}},
    {"Окно запроса",
     {{"Ctrl+O", "Открыть файл"},
      {"Ctrl+S", "Сохранить файл"},
      {"Ctrl+F", "Поиск строки"},
      {"F3", "Поиск вперёд"},
      {"Shift+F3", "Поиск назад"},
      {"Ctrl+E", "Выполнить запрос"},
      {"Ctrl+Alt+E", "Выполнить Live Query"},
      {"Shift+Ctrl+M", "Предполагаемый план выполнения"},
      {"Ctrl+M", "Фактический план выполнения"},
      {"Shift+F4", "Экспорт в Excel результатов запроса"},
      {"Ctrl+F4", "Закрыть окно"},
      {"Esc", "Прервать выполнение запроса"},
      {"Shift+Esc", "Закрыть панель результатов запроса"},
      {"Ctrl+Q", "Шаблоны"},
      {"Ctrl+Space", "Список таблиц"},
      {"Ctrl+P", "Список процедур"},
      {"Ctrl+W", "Выделить текущую строку"},
      {"Ctrl+Alt+S", "Вставить \"select\u00A0* from\""},
      {"Ctrl+Alt+D", "Вставить \"select\u00A0*\u00A0from where order\u00A0by\""},
      {"Ctrl+/", "Закомментировать"},
      {"Ctrl+\\", "Раскомментировать"},
      {"Ctrl+Left", "WordLeft"},
      {"Ctrl+Right", "WordRight"},
      {"Ctrl+BkSp", "DeleteLastWord"},
      {"Alt+BkSp", "Undo"},
      {"Ctrl+Z", "Undo"},
      {"Shift+Alt+BkSp", "Redo"},
      {"Shift+Ctrl+Z", "Redo"},
      {"Shift+Ctrl+I", "BlockIndent"},
      {"Tab", "BlockIndent"},
      {"Shift+Ctrl+U", "BlockUnindent"},
      {"Shift+Tab", "BlockUnindent"},
      {"Ctrl+T", "DeleteWord"},
      {"Ctrl+{N}", "GotoMarkerN (1-9)"},
      {"Shift+Ctrl+{N}", "SetMarkerN (1-9)"},
      {"Alt+{N}", "SetMarkerN (1-9)"},
      {"Shift+Ctrl+N", "NormalSelect mode"},
      {"Shift+Ctrl+C", "ColumnSelect mode"},
      {"Shift+Ctrl+L", "LineSelect mode"}}},
    {"Таблица результатов запроса",
     {{"Ctrl+C", "Копировать значение"},
      {"Ctrl+Alt+C", "Копировать выделенное"},
      {"Ctrl+F", "Поиск строки"},
      {"F3", "Поиск вперёд"},
      {"Shift+F3", "Поиск назад"},
      {"Space", "Выделить запись"},
      {"Ctrl+Space", "Выделить всё"},
      {"Shift+Space", "Отменить выделение"},
      {"Ctrl+PgUp", "Перейти в начало столбца"},
      {"Ctl+PgDown", "Перейти в конец столбца"},
      {"Ctrl+Home", "Перейти в начало таблицы"},
      {"Ctrl+End", "Перейти в конец таблицы"},
      {"Ctrl+Alt+LMB", "Скрыть таблицу"}}},
    {"Live Query",
     {{"Esc", "Отменить редактирование записи"},
      {"Shift+Esc", "Закрыть окно"},
      {"Ins", "Вставить запись"},
      {"Ctrl+Ins", "Копировать запись"},
      {"Ctrl+P", "Панель просмотра MEMO"}}},
    {"Таблицы и представления",
     {{"Space", "Выделить запись"},
      {"Ctrl+Space", "Выделить всё"},
      {"Shift+Space", "Отменить выделение"},
      {"Alt+Down", "Следующее выделение"},
      {"Alt+Up", "Предыдущее выделение"},
      {"Shift+Esc", "Закрыть окно"}}},
    {"Сравнение списков",
     {{"Enter", "Показать различия"},
      {"Alt+Down", "Следующее различие"},
      {"Alt+Up", "Предыдущее различие"},
      {"F6", "Другая сторона"},
      {"Esc", "Вернуться к списку"},
      {"Ctrl+F", "Поиск по имени"},
      {"Ctrl+C", "Копировать список"},
      {"Shift+F4", "Выгрузить в Excel"},
      {"Alt+1", "Без учёта пробелов"},
      {"Alt+2", "Без учёта концов строк"},
      {"Alt+3", "Без учёта регистра и скобок в заголовке"},
      {"Shift+Esc", "Закрыть окно"}}},
};

// The page's text blocks as the window renders them.
QStringList renderedBlocks(const QTextDocument* doc) {
  QStringList blocks;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    // Line breaks in the source become spaces; the page's no-break spaces stay as they are.
    static const QRegularExpression blanks("[ \\t\\r\\n]+");
    const QString text = b.text().replace(blanks, " ").trimmed();
    // Empty blocks are skipped, so only cells and headings with text take part in the comparison.
    if (!text.isEmpty()) blocks << text;
  }
  return blocks;
}

// A row whose key the user changed: its section, its description, the key it shows.
struct Rebound {
  // Title and description together pick a row, because a description repeats across sections:
  // "Закрыть окно" stands under "Окно запроса", "Live Query", "Таблицы и представления" and
  // "Сравнение списков".
  const char* title;
  const char* text;
  const char* key;
};

// The blocks the page renders, with the rebound rows' keys.
QStringList expectedBlocks(const QList<Rebound>& rebound = {}) {
  // The page heading comes first, before any section; pageLook checks the same heading in the
  // HTML.
  QStringList expected{"Горячие клавиши"};
  for (const Section& s : kSections) {
    expected << QString::fromUtf8(s.title);
    for (const Row& r : s.rows) {
      QString key = QString::fromUtf8(r.key);
      // Every rebound entry is tried against every row, so a description repeated within one
      // section (the two "Undo" rows of "Окно запроса", say) would take the rebound key on both.
      for (const Rebound& b : rebound)
        if (qstrcmp(b.title, s.title) == 0 && qstrcmp(b.text, r.text) == 0) key = QString::fromUtf8(b.key);
      expected << key << QString::fromUtf8(r.text);
    }
  }
  return expected;
}

} // namespace

class TestHelpForm : public QObject {
  Q_OBJECT

private slots:
  // Runs before each test: deleting the settings file and resetting the instance keeps one test
  // from seeing what an earlier one saved.
  void init() {
    QFile::remove(platform::Settings::instance().filePath());
    platform::Settings::resetInstance();
  }

  // The stored page must begin with the UTF-8 byte order mark and use CRLF line ends only: equal
  // counts of "\n" and "\r\n" mean no bare line feed is left.
  void storedPage() {
    QFile file(":/HLPTEXT");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.contains("\r\n"));
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    // PageText hands out the page without the byte order mark the resource begins with.
    QVERIFY(!THelpForm::PageText().startsWith(QChar(0xFEFF)));
  }

  // Every row appears in the rendered page, as its own two cells, in page order.
  void renderedPageInOrder() {
    // The page is compared without showing the window; its document is already filled once the
    // form is built.
    THelpForm form;
    QCOMPARE(renderedBlocks(form.Browser->document()), expectedBlocks());
  }

  // F1 shows the keys in force: the key cell of each command the user rebound shows the
  // user's key ("—" for none), and only there, however the keys are swapped; without a keys
  // file the page is the stored one.
  void pageShowsTheKeysInForce() {
    const QString page = THelpForm::PageText();
    // A keys file that does not exist yields keys that change nothing, so the page comes back
    // exactly as stored.
    TUserKeys none = TUserKeys::Read(testenv::tempPath("no-keys.ini"), KeySections());
    QCOMPARE(PageWithKeys(page, &none), page);

    // Swaps Ctrl+N and Ctrl+D between actConnect and actNew, leaves actShowAllWnd with no key, and
    // moves one command each in "catalogue", "query" and "tables".
    TUserKeys keys = TUserKeys::Parse(
        "[main]\nactConnect = Ctrl+N\nactNew = Ctrl+D\nactShowAllWnd =\n"
        "[catalogue]\nmnReloadInfo = Shift+F5\n"
        "[query]\nactSQLExecute = F9\n[tables]\nactClose = Ctrl+W\n",
        "keys.ini", KeySections());
    ScriptedUi ui;
    TMainForm f;
    UseUserKeys(f, keys);
    // The query window's and the tables window's commands of those rows, as their tables
    // name them.
    QWidget query, tables;
    // The query and tables sections get command tables on bare widgets with the default keys
    // Ctrl+E and Shift+Esc, and the user keys are applied to them as well.
    TCommandTable queryTable(&query, "query"), tablesTable(&tables, "tables");
    queryTable.Add(TCommand{.name = "actSQLExecute", .caption = "Выполнить", .key = QKeySequence("Ctrl+E")});
    tablesTable.Add(TCommand{.name = "actClose", .caption = "Закрыть", .key = QKeySequence("Shift+Esc")});
    keys.Apply(queryTable);
    keys.Apply(tablesTable);
    // Applying the keys raised no message box.
    QVERIFY(ui.boxes.isEmpty());

    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // The help dialog is accepted as soon as it opens; ScriptedUi counts it, and F1 must open
    // exactly one.
    ui.onDialog = [](QDialog*) { return int(QDialog::Accepted); };
    // The key goes to the focused widget if there is one, otherwise to the main window itself.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &f, Qt::Key_F1);
    QCOMPARE(ui.dialogs, 1);
    // Only the "Закрыть окно" row under "Таблицы и представления" shows Ctrl+W; the same
    // description in the other sections keeps its key, which shows that the page matches by
    // section and not by description alone.
    QCOMPARE(renderedBlocks(f.HelpForm->Browser->document()),
             expectedBlocks({{"Общие", "Подключение к базе данных", "Ctrl+N"},
                             {"Общие", "Новое окно запроса", "Ctrl+D"},
                             {"Общие", "Показать все дочерние окна", "—"},
                             {"Список объектов", "Перечитать из базы данных", "Shift+F5"},
                             {"Окно запроса", "Выполнить запрос", "F9"},
                             {"Таблицы и представления", "Закрыть окно", "Ctrl+W"}}));
  }

  void pageLook() {
    THelpForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // A pixel near the top right of the viewport, 30 from the right edge and 5 down, must have the
    // page's background colour.
    const QImage shot = form.Browser->viewport()->grab().toImage();
    QCOMPARE(shot.pixelColor(shot.width() - 30, 5), QColor(0xda, 0xda, 0xd5));
    const QString html = THelpForm::PageText();
    QVERIFY(html.contains("<h3><font color=\"#0000ff\">Горячие клавиши</font></h3>"));
    // Seven sections, each a centred h4 heading over its own table, matching the seven entries of
    // kSections.
    QCOMPARE(html.count("<h4 align=\"center\">"), 7);
    QCOMPARE(html.count("<table align=\"center\" width=\"500\" border=\"1\" cellspacing=\"1\" cellpadding=\"1\">"), 7);
    // 94 key cells: 8 + 11 + 39 + 13 + 5 + 6 + 12, the rows of kSections section by section.
    QCOMPARE(html.count("<td><b><font color=\"#006666\">"), 94);
  }

  void window() {
    THelpForm form;
    QCOMPARE(form.windowTitle(), QString("Информация"));
    QCOMPARE(form.size(), QSize(737, 829));
    QCOMPARE(form.btnOK->text(), QString("OK"));
    QCOMPARE(form.btnOK->size(), QSize(75, 25));
    QVERIFY(form.btnOK->isDefault());
  }

  // F1 shows the window modally; Enter and Esc close it with the OK result.
  void f1ShowsItAndKeysCloseIt_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
  }
  void f1ShowsItAndKeysCloseIt() {
    QFETCH(int, key);
    ScriptedUi ui;
    TMainForm f;
    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    int result = -1;
    // Any other dialog is rejected; open() shows the help window so the key can be sent while the
    // hook is still running. The results -2 (never became active) and -3 (still visible after the
    // key) differ from any real dialog result, so the final comparison reports which step failed.
    ui.onDialog = [&](QDialog* d) {
      if (d != f.HelpForm) return int(QDialog::Rejected);
      d->open();
      QApplication::setActiveWindow(d);
      if (!QTest::qWaitForWindowActive(d)) return -2;
      QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
      result = d->result();
      return d->isVisible() ? -3 : result;
    };
    // F1 is sent the same way as in pageShowsTheKeysInForce, to the focused widget or else to the
    // main window.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &f, Qt::Key_F1);
    QCOMPARE(ui.dialogs, 1);
    // Esc, too, must end the dialog with Accepted and not Rejected, which a plain QDialog would
    // give for Esc.
    QCOMPARE(result, int(QDialog::Accepted));
  }
};

TARVENIX_TEST_MAIN(TestHelpForm)
#include "tst_helpform.moc"
