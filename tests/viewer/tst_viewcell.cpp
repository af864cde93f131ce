// The value viewer driven as a user drives it: keys to the focused widget of its window,
// boxes and dialogs answered by the scripted user interface.
#include <Qsci/qscilexerjson.h>
#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QStatusBar>
#include <QtTest>

#include "common/userkeys.h"
#include "common/utils.h"
#include "db/connection.h"
#include "db/connstring.h"
#include "db/cursor.h"
#include "scriptedui.h"
#include "testenv.h"
#include "viewer/viewcellform.h"

namespace {

constexpr int kSearchIndicator = 20;

// Records what the viewer proposes in its boxes.
class RecordingUi : public ScriptedUi {
public:
  QStringList proposedNames;
  QStringList proposedInputs;
  QString saveFileName(QWidget* w, const QString& caption, const QString& dir, const QString& filter,
                       const QString& suffix) override {
    proposedNames << dir;
    return ScriptedUi::saveFileName(w, caption, dir, filter, suffix);
  }
  std::optional<QString> input(QWidget* w, const QString& caption, const QString& prompt,
                               const QString& value) override {
    proposedInputs << value;
    return ScriptedUi::input(w, caption, prompt, value);
  }
};

void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), mods);
}

// The selection as "anchor-caret", each as line:index.
QString selection(QsciScintilla* m) {
  int l1, i1, l2, i2;
  m->lineIndexFromPosition(int(m->SendScintilla(QsciScintilla::SCI_GETANCHOR)), &l1, &i1);
  m->lineIndexFromPosition(int(m->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS)), &l2, &i2);
  return QStringLiteral("%1:%2-%3:%4").arg(l1).arg(i1).arg(l2).arg(i2);
}

int highlightedRuns(QsciScintilla* m) {
  int runs = 0;
  const long length = m->SendScintilla(QsciScintilla::SCI_GETLENGTH);
  for (long pos = 0; pos < length;) {
    const long end = m->SendScintilla(QsciScintilla::SCI_INDICATOREND, kSearchIndicator, pos);
    if (m->SendScintilla(QsciScintilla::SCI_INDICATORVALUEAT, kSearchIndicator, pos)) ++runs;
    if (end <= pos) break;
    pos = end;
  }
  return runs;
}

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

const QString kXml = QStringLiteral("<?xml version=\"1.0\"?><r><a>1</a></r>");
const QString kXmlFormatted = QStringLiteral("<?xml version=\"1.0\"?>\n<r>\n    <a>1</a>\n</r>");

} // namespace

class TestViewCell : public QObject {
  Q_OBJECT
private slots:
  void init();
  void cleanup();
  void opening();
  void closingEmpties_data();
  void closingEmpties();
  void enterThenNextValueUnformatted();
  void xmlFormatting_data();
  void xmlFormatting();
  void jsonColouring_data();
  void jsonColouring();
  void search();
  void save();
  void saveFailure();
  void copyAll();
  void userKeys();
  void serverValues();

private:
  // Shows a value as a grid does and makes the viewer the active window.
  bool open(const QString& text, const QString& caption = QStringLiteral("Amount"),
            const QString& type = QStringLiteral("Numeric [18.2]"));

  std::unique_ptr<RecordingUi> ui;
  std::unique_ptr<TViewCellForm> f;
};

void TestViewCell::init() {
  ui = std::make_unique<RecordingUi>();
  f = std::make_unique<TViewCellForm>();
}

void TestViewCell::cleanup() {
  f.reset();
  ui.reset();
}

bool TestViewCell::open(const QString& text, const QString& caption, const QString& type) {
  f->ShowCell(caption, type, text);
  if (!QTest::qWaitForWindowExposed(f.get())) return false;
  QApplication::setActiveWindow(f.get());
  return QTest::qWaitForWindowActive(f.get()) && QApplication::focusWidget() == f->Memo;
}

void TestViewCell::opening() {
  QCOMPARE(f->windowTitle(), "Просмотр");
  const Qt::WindowFlags flags = f->windowFlags();
  QVERIFY(flags & Qt::WindowStaysOnTopHint);
  QVERIFY(flags & Qt::WindowMaximizeButtonHint);
  QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));

  QVERIFY(open(QStringLiteral("первая\nстрока"), "Amount", "Numeric [18.2]"));
  QCOMPARE(f->windowTitle(), "Amount (Numeric [18.2])");
  QCOMPARE(f->size(), QSize(953, 420));
  QCOMPARE(f->Text(), "первая\nстрока");
  QVERIFY(f->Memo->isReadOnly());
  QCOMPARE(f->Memo->wrapMode(), QsciScintilla::WrapWord);
  QCOMPARE(f->Memo->lexer(), nullptr);
  const QFont font = f->Memo->font();
  QCOMPARE(font.family(), "Courier New");
  QVERIFY(font.bold());
  // 16 pixels as the reader sees them: the editor's line is at least that high, in plain text
  // and laid out as XML alike.
  QVERIFY2(f->Memo->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0) >= 16,
           qPrintable(QString::number(f->Memo->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0))));

  // A value holding a NUL character is shown whole.
  f->ShowCell("c", "t", QStringLiteral("a") + QChar(0) + "b");
  QCOMPARE(f->Text().size(), 3);
}

void TestViewCell::closingEmpties_data() {
  QTest::addColumn<int>("how");
  QTest::newRow("Enter") << 0;
  QTest::newRow("Enter of the keypad") << 1;
  QTest::newRow("Esc") << 2;
  QTest::newRow("Закрыть") << 3;
  QTest::newRow("close box") << 4;
}

void TestViewCell::closingEmpties() {
  QFETCH(int, how);
  QVERIFY(open("abc abc"));
  ui->inputs << QStringLiteral("abc");
  key(Qt::Key_F, Qt::ControlModifier);
  QCOMPARE(f->SearchStr(), "abc");

  // Enter with another modifier is not the viewer's key, and the read-only text stays.
  key(Qt::Key_Return, Qt::ShiftModifier);
  QVERIFY(f->isVisible());
  QCOMPARE(f->Text(), "abc abc");

  switch (how) {
  case 0: key(Qt::Key_Return); break;
  case 1: key(Qt::Key_Enter, Qt::KeypadModifier); break;
  case 2: key(Qt::Key_Escape); break;
  case 3: testenv::action(f.get(), "tbClose")->trigger(); break;
  case 4: f->close(); break;
  }
  QVERIFY(!f->isVisible());
  QCOMPARE(f->Text(), QString());
  QCOMPARE(f->SearchStr(), QString());

  // The next search proposes nothing: the search text was forgotten.
  QVERIFY(open("abc"));
  ui->inputs << std::nullopt;
  key(Qt::Key_F, Qt::ControlModifier);
  QCOMPARE(ui->proposedInputs, QStringList({QString(), QString()}));
}

void TestViewCell::enterThenNextValueUnformatted() {
  QVERIFY(open(kXml, "doc", "LongVarWChar"));
  key(Qt::Key_1, Qt::ControlModifier);
  QCOMPARE(f->Text(), kXmlFormatted);
  QVERIFY(qobject_cast<QsciLexerXML*>(f->Memo->lexer()));
  QCOMPARE(f->Memo->wrapMode(), QsciScintilla::WrapNone);

  key(Qt::Key_Return);
  QVERIFY(!f->isVisible());

  const QString next = QStringLiteral("<b><c/></b>");
  QVERIFY(open(next, "other", "VarWChar"));
  QCOMPARE(f->windowTitle(), "other (VarWChar)");
  QCOMPARE(f->Text(), next);
  QCOMPARE(f->Memo->lexer(), nullptr);
  QCOMPARE(f->Memo->wrapMode(), QsciScintilla::WrapWord);
}

// A value that cannot be laid out stays as it is, and the line under it says why (no box);
// the next value opened starts with an empty line.
void TestViewCell::xmlFormatting_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");
  QTest::addColumn<QString>("status");
  QTest::newRow("XML") << kXml << kXmlFormatted << "";
  QTest::newRow("not XML") << "12.50"
                           << "12.50"
                           << "XML не отформатирован: ";
  QTest::newRow("not well-formed") << "<a><b></a>"
                                   << "<a><b></a>"
                                   << "XML не отформатирован: ";
  QTest::newRow("document type declaration") << "<!DOCTYPE a><a/>"
                                             << "<!DOCTYPE a><a/>"
                                             << "XML не отформатирован: объявление типа документа";
}

void TestViewCell::xmlFormatting() {
  QFETCH(QString, text);
  QFETCH(QString, expected);
  QFETCH(QString, status);
  QVERIFY(open(text));
  key(Qt::Key_1, Qt::ControlModifier);
  QCOMPARE(f->Text(), expected);
  const bool formatted = text != expected;
  QCOMPARE(qobject_cast<QsciLexerXML*>(f->Memo->lexer()) != nullptr, formatted);
  QCOMPARE(f->Memo->wrapMode(), formatted ? QsciScintilla::WrapNone : QsciScintilla::WrapWord);
  QVERIFY(f->Memo->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0) >= 16);
  QVERIFY(ui->boxes.isEmpty());
  const QString shown = f->StatusBar->currentMessage();
  QVERIFY2(status.isEmpty() ? shown.isEmpty() : shown.startsWith(status) && shown.size() > status.size(),
           qPrintable(shown));
  QVERIFY(open(kXml));
  QCOMPARE(f->StatusBar->currentMessage(), QString());
}

void TestViewCell::jsonColouring_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("JSON") << R"({"a": [1, 2.5, true, null, "x\"y"]})";
  QTest::newRow("cut short") << R"({"a": [1, 2,, "x\u12)";
  QTest::newRow("not JSON") << "]]}}{{\"\\\n\t\u00ff@@";
  QTest::newRow("empty") << "";
}

void TestViewCell::jsonColouring() {
  QFETCH(QString, text);
  QVERIFY(open(text));
  key(Qt::Key_2, Qt::ControlModifier);
  QVERIFY(qobject_cast<QsciLexerJSON*>(f->Memo->lexer()));
  QCOMPARE(f->Memo->wrapMode(), QsciScintilla::WrapNone);
  // The colouring runs over the whole text now, not only when it is painted.
  f->Memo->SendScintilla(QsciScintilla::SCI_COLOURISE, 0L, -1L);
  QCOMPARE(f->Text(), text);
}

void TestViewCell::search() {
  QVERIFY(open(QStringLiteral("Строка один\nвторая СТРОКА\nстрока три")));
  // F3 before any search does nothing.
  key(Qt::Key_F3);
  QCOMPARE(selection(f->Memo), "0:0-0:0");
  QCOMPARE(ui->beeps, 0);

  ui->inputs << QStringLiteral("строка");
  key(Qt::Key_F, Qt::ControlModifier);
  QCOMPARE(selection(f->Memo), "0:0-0:6");
  QCOMPARE(highlightedRuns(f->Memo), 3);
  key(Qt::Key_F3);
  QCOMPARE(selection(f->Memo), "1:7-1:13");
  key(Qt::Key_F3);
  QCOMPARE(selection(f->Memo), "2:0-2:6");
  // No further match: a beep, and the selection stays.
  key(Qt::Key_F3);
  QCOMPARE(ui->beeps, 1);
  QCOMPARE(selection(f->Memo), "2:0-2:6");
  // Backwards the caret goes to the start of each match.
  key(Qt::Key_F3, Qt::ShiftModifier);
  QCOMPARE(selection(f->Memo), "1:13-1:7");
  key(Qt::Key_F3, Qt::ShiftModifier);
  QCOMPARE(selection(f->Memo), "0:6-0:0");
  key(Qt::Key_F3, Qt::ShiftModifier);
  QCOMPARE(ui->beeps, 2);
  QCOMPARE(selection(f->Memo), "0:6-0:0");

  // The last search text is proposed; a text that does not occur beeps and moves nothing.
  ui->inputs << QStringLiteral("нет такого");
  key(Qt::Key_F, Qt::ControlModifier);
  QCOMPARE(ui->proposedInputs.last(), "строка");
  QCOMPARE(ui->beeps, 3);
  QCOMPARE(selection(f->Memo), "0:6-0:0");
  QCOMPARE(highlightedRuns(f->Memo), 0);
}

void TestViewCell::save() {
  const QString path = testenv::tempPath("value.txt");
  QFile old(path);
  QVERIFY(old.open(QIODevice::WriteOnly));
  old.write("an older and longer content that must go");
  old.close();

  QVERIFY(open(QStringLiteral("a\nб\r\nc\rd")));
  ui->fileNames << path << path;
  key(Qt::Key_S, Qt::ControlModifier);
  QCOMPARE(fileBytes(path), QStringLiteral("a\r\nб\r\nc\r\nd\r\n").toUtf8());

  // A text ending in a line break gets no empty line more; the dialog proposes the name alone.
  f->ShowCell("c", "t", QStringLiteral("x\n"));
  key(Qt::Key_S, Qt::ControlModifier);
  QCOMPARE(fileBytes(path), QByteArray("x\r\n"));
  QCOMPARE(ui->proposedNames, QStringList({QString(), "value.txt"}));
  QVERIFY(ui->boxes.isEmpty());
}

// A folder that is not there, or a pipe where the file would go: a box says so, the value
// stays and the pipe is not replaced.
void TestViewCell::saveFailure() {
  QVERIFY(open("keep me"));
  const QString pipe = testenv::tempPath("value.pipe");
  QVERIFY(testenv::makeFifo(pipe));
  ui->fileNames << testenv::tempPath("no-such-folder/value.txt") << pipe;
  testenv::action(f.get(), "tbSave")->trigger();
  testenv::action(f.get(), "tbSave")->trigger();
  QCOMPARE(ui->boxes.size(), 2);
  QCOMPARE(ui->boxes[0].icon, QMessageBox::Critical);
  QVERIFY(ui->boxes[0].text.contains("value.txt"));
  QVERIFY2(ui->boxes[1].text.contains("не обычный файл"), qPrintable(ui->boxes[1].text));
  QVERIFY(testenv::isFifo(pipe));
  QCOMPARE(f->Text(), "keep me");
}

void TestViewCell::copyAll() {
  QVERIFY(open(QStringLiteral("всё\nсразу")));
  testenv::action(f.get(), "tbCopy")->trigger();
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("всё\nсразу"));
  QCOMPARE(f->Memo->selectedText(), QStringLiteral("всё\nсразу"));
}

// Values as a grid holds them after a real run: an XML document, a long text, a null.
// The user's keys file reaches the viewer's commands: a key of its own for the search, none
// for XML; a key that closing keeps beside Enter is refused, and saving keeps Ctrl+S.
void TestViewCell::userKeys() {
  TUserKeys keys = TUserKeys::Parse("[viewer]\ntbFind = F7\ntbXML =\ntbSave = Esc\n", "keys.ini", {"viewer"});
  keys.Apply(f->Commands());
  QCOMPARE(keys.TakeProblems(), QStringList{"строка 4: клавиша Esc уже у команды «tbClose»"});
  QCOMPARE(testenv::action(f.get(), "tbFind")->toolTip(), "Поиск (F7)");
  QCOMPARE(testenv::action(f.get(), "tbXML")->toolTip(), "Форматировать XML");

  QVERIFY(open(kXml));
  key(Qt::Key_F, Qt::ControlModifier);
  QVERIFY(ui->proposedInputs.isEmpty());
  ui->inputs << QStringLiteral("a");
  key(Qt::Key_F7);
  QCOMPARE(f->SearchStr(), "a");
  key(Qt::Key_1, Qt::ControlModifier);
  QCOMPARE(f->Text(), kXml);

  const QString path = testenv::tempPath("keys.txt");
  ui->fileNames << path;
  key(Qt::Key_S, Qt::ControlModifier);
  QCOMPARE(fileBytes(path), (kXml + "\r\n").toUtf8());
  key(Qt::Key_Escape);
  QVERIFY(!f->isVisible());
}

void TestViewCell::serverValues() {
  db::Connection conn;
  conn.open(db::buildConnectionString({testenv::PgDriver, false,
                                       QStringLiteral("%1:%2").arg(testenv::pgHost()).arg(testenv::pgPort()),
                                       QStringLiteral("postgres"), QStringLiteral("postgres"), QString(), false}));
  db::Cursor cursor(conn,
                    QStringLiteral("select xmlelement(name r, xmlattributes(1 as a), xmlelement(name b, 'и & ю'), "
                                   "xmlcomment('c')) as doc, repeat('ж', 39999) || '!' as long_text, "
                                   "null::text as nothing"));
  QCOMPARE(cursor.next(), db::Cursor::Event::ResultSet);
  QVERIFY(cursor.fetch());
  auto show = [&](int column) {
    const db::ColumnInfo& c = cursor.columns()[column];
    return open(cursor.value(column).toString(), c.name, FieldTypeName(c.type));
  };

  QVERIFY(show(0));
  QCOMPARE(f->windowTitle(), "doc (" + FieldTypeName(cursor.columns()[0].type) + ")");
  key(Qt::Key_1, Qt::ControlModifier);
  QCOMPARE(f->Text(), QStringLiteral("<r a=\"1\">\n    <b>и &amp; ю</b>\n    <!--c-->\n</r>"));

  key(Qt::Key_Return);
  QVERIFY(show(1));
  QCOMPARE(f->Text().size(), 40000);
  QCOMPARE(f->Memo->lexer(), nullptr);
  ui->inputs << QStringLiteral("Ж!");
  key(Qt::Key_F, Qt::ControlModifier);
  QCOMPARE(f->Memo->selectedText(), QStringLiteral("ж!"));

  key(Qt::Key_Escape);
  QVERIFY(show(2));
  QCOMPARE(f->Text(), QString());
}

TARVENIX_TEST_MAIN(TestViewCell)
#include "tst_viewcell.moc"
