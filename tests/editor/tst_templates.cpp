// Templates: the list file as a Windows user leaves it, the popup a query window opens, the
// choice, and saving lines and whole texts as templates.
#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QtTest>

#include "app/mainform.h"
#include "common/codepage.h"
#include "editor/editform.h"
#include "editor/synedit.h"
#include "editor/templates.h"
#include "scriptedui.h"
#include "testenv.h"

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray cp1251(const QString& s) { return *codepage::encode1251(s); }

TEditForm* activeWindow(TMainForm& f, const QString& text) {
  auto* w = f.NewEditForm();
  w->show();
  if (!QTest::qWaitForWindowExposed(w)) return nullptr;
  QApplication::setActiveWindow(w);
  if (!QTest::qWaitForWindowActive(w)) return nullptr;
  w->SynEdit->setFocus();
  w->SynEdit->setText(text);
  w->SynEdit->setModified(false);
  return w;
}

QStringList items(TTemplForm* t) {
  QStringList list;
  for (const TemplateEntry& e : t->Entries) list << (e.isFile ? "F:" : "") + e.text;
  return list;
}

} // namespace

class TestTemplates : public QObject {
  Q_OBJECT

private slots:
  void init() { QDir(templates::Folder()).removeRecursively(); }

  void parse_data() {
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("line, file, empty") << QByteArray("a\r\n[FILE]b\r\n\r\n") << QStringList{"a", "F:b", ""};
    QTest::newRow("lower-case mark is a line") << QByteArray("[file]x\r\n") << QStringList{"[file]x"};
    QTest::newRow("only the mark") << QByteArray("[FILE]") << QStringList{"F:"};
    QTest::newRow("no final break") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
  }
  void parse() {
    QFETCH(QByteArray, list);
    QStringList got;
    for (const TemplateEntry& e : templates::Parse(list)) got << (e.isFile ? "F:" : "") + e.text;
    QTEST(got, "expected");
  }

  // A list made on Windows (Windows-1251, a file template) offers both entries; choosing the
  // file template inserts its text with a final line break, and one undo takes it out.
  void windowsListWithAFileTemplate() {
    ScriptedUi ui;
    writeFile(templates::ListPath(), cp1251("select 'Привет'\r\n[FILE]Цикл\r\n"));
    writeFile(templates::Folder() + "Цикл.sql", cp1251("declare @i int\r\nwhile 1 = 0 break"));
    TMainForm f;
    TEditForm* w = activeWindow(f, "x\n");
    QVERIFY(w);
    w->SynEdit->setCursorPosition(1, 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
    TTemplForm* t = f.EditShared.Templates();
    QVERIFY(t->isVisible());
    QCOMPARE(items(t), (QStringList{"select 'Привет'", "F:Цикл"}));
    QCOMPARE(QApplication::focusWidget(), t->lbTempl);
    // As high as its two rows, both in view.
    QCOMPARE(t->height(), 2 * t->lbTempl->sizeHintForRow(0) + 4);
    QVERIFY(t->lbTempl->viewport()->rect().contains(t->lbTempl->visualItemRect(t->lbTempl->item(1))));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!t->isVisible());
    QCOMPARE(w->SynEdit->text(), QString("x\ndeclare @i int\r\nwhile 1 = 0 break\r\n"));
    QApplication::setActiveWindow(w);
    w->SynEdit->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w->SynEdit->text(), QString("x\n"));
    w->close();
  }

  // A one-line template at the end of the text gets a new line below it, the caret staying
  // after the inserted text; in the middle of the text no line is added.
  void oneLineTemplate_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("caret");
    QTest::newRow("end of the text") << "ab" << 2 << "abT1\r\n" << 4;
    QTest::newRow("middle") << "ab" << 1 << "aT1b" << 3;
  }
  void oneLineTemplate() {
    QFETCH(QString, text);
    QFETCH(int, column);
    ScriptedUi ui;
    writeFile(templates::ListPath(), "T1\r\n");
    TMainForm f;
    TEditForm* w = activeWindow(f, text);
    QVERIFY(w);
    w->SynEdit->setCursorPosition(0, column);
    QTest::keyClick(w->SynEdit, Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTEST(w->SynEdit->text(), "expected");
    QCOMPARE(w->SynEdit->CaretLine(), 0);
    QTEST(w->SynEdit->CaretColumn(), "caret");
    w->close();
  }

  // Nothing to show: no list, an empty list. A file template whose file is missing or whose
  // name leaves the folder is reported and inserts nothing.
  void badLists_data() {
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("boxes");
    QTest::newRow("no list") << QByteArray() << false << 0;
    QTest::newRow("empty list") << QByteArray("") << false << 0;
    QTest::newRow("missing file") << QByteArray("[FILE]gone\r\n") << true << 1;
    QTest::newRow("name leaves the folder") << QByteArray("[FILE]../secret\r\n") << true << 1;
    QTest::newRow("only the mark") << QByteArray("[FILE]") << true << 1;
  }
  void badLists() {
    QFETCH(QByteArray, list);
    ScriptedUi ui;
    if (QTest::currentDataTag() != QLatin1String("no list")) writeFile(templates::ListPath(), list);
    writeFile(templates::Folder() + "../secret.sql", "drop table x");
    TMainForm f;
    TEditForm* w = activeWindow(f, "a");
    QVERIFY(w);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
    QTEST(f.EditShared.Templates()->isVisible(), "shown");
    if (f.EditShared.Templates()->isVisible()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTEST(int(ui.boxes.size()), "boxes");
    QCOMPARE(w->SynEdit->text(), QString("a"));
    w->close();
  }

  // Saving the whole text as a template: "template" is refused, a name that would leave the
  // folder is refused, a good name creates the folder, the file and the list entry, and a
  // second window's popup offers it.
  void saveFileTemplate() {
    ScriptedUi ui;
    TMainForm f;
    TEditForm* w = activeWindow(f, "select 1\nselect 2");
    QVERIFY(w);
    ui.inputs << QString("Template") << QString("a/b") << QString("..") << std::optional<QString>()
              << QString("template2");
    for (int i = 0; i < 5; ++i) testenv::action(w, "actSaveTempl")->trigger();
    QStringList shown; // the boxes apart from the name's input box
    for (const auto& b : ui.boxes)
      if (b.text != "Имя шаблона") shown << b.caption + ": " + b.text.section("\r\n", 0, 0);
    QCOMPARE(shown, (QStringList{"Tarvenix: Нельзя переписать template.sql.",
                                 "Ошибка: Ошибка при сохранении файла:", "Ошибка: Ошибка при сохранении файла:"}));
    QCOMPARE(readFile(templates::ListPath()), QByteArray("[FILE]template2\r\n"));
    QCOMPARE(readFile(templates::Folder() + "template2.sql"), QByteArray("select 1\r\nselect 2"));

    // The line under the caret as a one-line template, after the file template.
    w->SynEdit->setCursorPosition(1, 0);
    testenv::action(w, "mnSaveTempl")->trigger();
    QCOMPARE(readFile(templates::ListPath()), QByteArray("[FILE]template2\r\nselect 2\r\n"));

    TEditForm* other = activeWindow(f, "");
    QVERIFY(other);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(items(f.EditShared.Templates()), (QStringList{"F:template2", "select 2"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(other->SynEdit->text(), QString("select 1\r\nselect 2\r\n"));
    other->close();
    w->close();
  }

  // A line saved into a Windows-1251 list is written in Windows-1251; a line that encoding
  // cannot hold turns the list into UTF-8 instead of losing characters.
  void saveKeepsTheListsEncoding() {
    ScriptedUi ui;
    writeFile(templates::ListPath(), cp1251("первый\r\n"));
    TMainForm f;
    TEditForm* w = activeWindow(f, "второй\n日本");
    QVERIFY(w);
    testenv::action(w, "mnSaveTempl")->trigger();
    QCOMPARE(readFile(templates::ListPath()), cp1251("первый\r\nвторой\r\n"));
    w->SynEdit->setCursorPosition(1, 0);
    testenv::action(w, "mnSaveTempl")->trigger();
    QCOMPARE(QString::fromUtf8(readFile(templates::ListPath())), QString("\uFEFFпервый\r\nвторой\r\n日本\r\n"));
    QCOMPARE(ui.boxes.size(), 0);
    w->close();
  }

  // A pipe where the list or a file template lies is neither waited on nor replaced: the popup
  // offers nothing, a file template there is reported, saving a line into such a list is
  // refused with the reason.
  void pipesAreRefused() {
    ScriptedUi ui;
    QVERIFY(QDir().mkpath(templates::Folder()));
    QVERIFY(testenv::makeFifo(templates::ListPath()));
    TMainForm f;
    TEditForm* w = activeWindow(f, "select 1");
    QVERIFY(w);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!f.EditShared.Templates()->isVisible());
    testenv::action(w, "mnSaveTempl")->trigger();
    QCOMPARE(ui.boxes.size(), 1);
    QVERIFY2(ui.boxes[0].text.contains("не обычный файл"), qPrintable(ui.boxes[0].text));
    QVERIFY(testenv::isFifo(templates::ListPath()));

    QFile::remove(templates::ListPath());
    writeFile(templates::ListPath(), "[FILE]p\r\n");
    QVERIFY(testenv::makeFifo(templates::Folder() + "p.sql"));
    testenv::action(w, "mnReloadTempl")->trigger();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(f.EditShared.Templates()->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(ui.boxes.size(), 2);
    QVERIFY2(ui.boxes[1].text.contains("не обычный файл"), qPrintable(ui.boxes[1].text));
    QCOMPARE(w->SynEdit->text(), QString("select 1"));
    w->close();
  }

  // A folder that cannot be created is reported, and nothing is lost.
  void folderCannotBeCreated() {
    ScriptedUi ui;
    const QString parent = QDir::cleanPath(templates::Folder() + "..");
    QDir(parent).removeRecursively();
    writeFile(parent, "not a folder");
    TMainForm f;
    TEditForm* w = activeWindow(f, "select 1");
    QVERIFY(w);
    testenv::action(w, "mnSaveTempl")->trigger();
    QCOMPARE(ui.boxes.size(), 1);
    QVERIFY(ui.boxes[0].text.startsWith("Ошибка при сохранении файла:\r\n"));
    QCOMPARE(ui.boxes[0].caption, QString("Ошибка"));
    QCOMPARE(w->SynEdit->text(), QString("select 1"));
    QFile::remove(parent);
    w->close();
  }
};

TARVENIX_TEST_MAIN(TestTemplates)
#include "tst_templates.moc"
