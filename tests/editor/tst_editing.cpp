// Editing commands, the editor's keys and the text search of a query window, driven as a user
// drives them: keys to the focused widget of the active window.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

#include "app/mainform.h"
#include "common/statuspanels.h"
#include "connection/connectionservice.h"
#include "editor/editform.h"
#include "editor/edittext.h"
#include "editor/replaceform.h"
#include "editor/synedit.h"
#include "editor/textsearch.h"
#include "results/resultpanel.h"
#include "scriptedui.h"
#include "testenv.h"

namespace {

constexpr int kSearchIndicator = 20;

// The window's search box.
QComboBox* findBox(const TEditForm* w) { return w->findChild<QComboBox*>("cbFind"); }

TEditForm* activeWindow(TMainForm& f, const QString& text) {
  auto* w = f.NewEditForm();
  w->show();
  if (!QTest::qWaitForWindowExposed(w)) return nullptr;
  QApplication::setActiveWindow(w);
  if (!QTest::qWaitForWindowActive(w)) return nullptr;
  w->SynEdit->setFocus();
  w->SynEdit->setText(text);
  w->SynEdit->setModified(false); // closing asks nothing
  return w;
}

void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), mods);
}

// The characters the search highlight covers, as "start+length" runs.
QStringList highlighted(TSynEdit* ed) {
  QStringList runs;
  const long length = ed->SendScintilla(QsciScintilla::SCI_GETLENGTH);
  long pos = 0;
  while (pos < length) {
    const long end = ed->SendScintilla(QsciScintilla::SCI_INDICATOREND, kSearchIndicator, pos);
    if (ed->SendScintilla(QsciScintilla::SCI_INDICATORVALUEAT, kSearchIndicator, pos))
      runs << QStringLiteral("%1+%2").arg(pos).arg(end - pos);
    if (end <= pos) break;
    pos = end;
  }
  return runs;
}

QString selection(TSynEdit* ed) {
  int l1, i1, l2, i2;
  ed->getSelection(&l1, &i1, &l2, &i2);
  return QStringLiteral("%1:%2-%3:%4").arg(l1).arg(i1).arg(l2).arg(i2);
}

// The texts the box's drop-down offers, top first.
QStringList dropDown(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

} // namespace

class TestEditing : public QObject {
  Q_OBJECT

private slots:
  void matcher_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<int>("count");
    QTest::newRow("matches do not overlap") << QByteArray("aaaa") << "aa" << false << 2;
    QTest::newRow("odd rest is no match") << QByteArray("aaa") << "aa" << false << 1;
    QTest::newRow("letter case ignored") << QByteArray("abc ABC aBc") << "abc" << false << 3;
    QTest::newRow("letter case matched") << QByteArray("abc ABC aBc") << "abc" << true << 1;
    QTest::newRow("cyrillic caseless") << QByteArray("Привет привет ПРИВЕТ") << "привет" << false << 3;
    QTest::newRow("pattern is literal") << QByteArray("a.c abc (x)") << "(x)" << false << 1;
    QTest::newRow("line break in pattern") << QByteArray("a\nb a\nb") << "a\nb" << false << 2;
    QTest::newRow("bytes that are not UTF-8") << QByteArray("x\xff\xfe x") << "x" << false << 2;
    QTest::newRow("empty pattern") << QByteArray("abc") << "" << false << 0;
  }
  void matcher() {
    QFETCH(QByteArray, text);
    QFETCH(QString, pattern);
    QFETCH(bool, matchCase);
    TTextMatcher m(pattern, matchCase);
    QTEST(int(m.Count(text.constData(), std::size_t(text.size()))), "count");
  }

  // abc, ABC and aBc count 3 and are all painted; a replace makes the count match letter
  // case until the next search.
  void countFollowsTheSearchOptions() {
    ScriptedUi ui;
    TMainForm f;
    TEditForm* w = activeWindow(f, "abc ABC aBc\nabc");
    QVERIFY(w);
    findBox(w)->lineEdit()->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "abc");
    QCOMPARE(w->StatusBar->panelText(2), QString("Найдено: 4"));
    QCOMPARE(highlighted(w->SynEdit), (QStringList{"4+3", "8+3", "12+3"})); // the caret stands on the first

    // A replace in the second line only: the count now sees exact case.
    w->SynEdit->setSelection(1, 0, 1, 3);
    ui.onDialog = [](QDialog* d) {
      auto* r = qobject_cast<TReplaceForm*>(d);
      r->edStr1->setText("abc");
      r->edStr2->setText("xyz");
      return int(QDialog::Accepted);
    };
    w->SynEdit->setFocus();
    key(Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(ui.dialogs, 1);
    QCOMPARE(w->SynEdit->text(), QString("abc ABC aBc\nxyz"));
    QCOMPARE(w->StatusBar->panelText(2), QString("Найдено: 1"));
    w->SynEdit->setCursorPosition(0, 0);
    key(Qt::Key_F3);
    QCOMPARE(w->StatusBar->panelText(2), QString("Найдено: 3"));
    QCOMPARE(selection(w->SynEdit), QString("0:0-0:3"));
    // The match the search selected shows in the selection's colours, the others in aqua.
    QCOMPARE(highlighted(w->SynEdit), (QStringList{"4+3", "8+3"}));

    // A double click clears the box, the count and the highlight.
    QTest::mouseDClick(findBox(w)->lineEdit(), Qt::LeftButton);
    QCOMPARE(findBox(w)->currentText(), QString());
    QCOMPARE(w->StatusBar->panelText(2), QString());
    QVERIFY(highlighted(w->SynEdit).isEmpty());
    w->close();
  }

  // F3 and Shift+F3 walk the matches without wrapping around; past the last one the caret
  // and the selection stay and the user hears a beep.
  void findNextStopsAtTheEnd() {
    ScriptedUi ui;
    TMainForm f;
    TEditForm* w = activeWindow(f, "x Ab\nab x AB");
    QVERIFY(w);
    w->SetSearchText("ab");
    w->SynEdit->setCursorPosition(0, 0);
    QStringList seen;
    for (int i = 0; i < 4; ++i) {
      key(Qt::Key_F3);
      seen << selection(w->SynEdit);
    }
    QCOMPARE(seen, (QStringList{"0:2-0:4", "1:0-1:2", "1:5-1:7", "1:5-1:7"}));
    QCOMPARE(ui.beeps, 1);
    key(Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(selection(w->SynEdit), QString("1:5-1:7")); // backwards from the caret after it
    key(Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(selection(w->SynEdit), QString("1:0-1:2"));
    int line, index;
    w->SynEdit->getCursorPosition(&line, &index);
    QCOMPARE(QPoint(index, line), QPoint(0, 1)); // the caret at the start: the next one continues before
    w->close();
  }

  // Enter in the box records the text once whatever its letter case; the first window keeps
  // the 20 newest searches of every window, and a window opened later starts with them.
  void historyIsSharedAndCapped() {
    ScriptedUi ui;
    TMainForm f;
    TEditForm* w = activeWindow(f, "text");
    QVERIFY(w);
    auto enter = [w](const QString& text) {
      findBox(w)->lineEdit()->setFocus();
      findBox(w)->setEditText(text);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    enter("abc");
    QCOMPARE(QApplication::focusWidget(), w->SynEdit); // Enter searched and gave the editor the focus
    enter("ABC");
    QCOMPARE(dropDown(findBox(w)), QStringList{"abc"});
    for (int i = 0; i < 25; ++i) enter(QStringLiteral("s%1").arg(i));
    QCOMPARE(dropDown(findBox(w)).size(), 26); // other windows' lists are not trimmed
    const QStringList shared = dropDown(findBox(f.EditForm));
    QCOMPARE(shared.size(), 20);
    QCOMPARE(shared.first(), QString("s24"));
    QCOMPARE(shared.last(), QString("s5"));
    // Typing the start of an entry searches what was typed, not the entry.
    findBox(w)->setEditText(QString());
    findBox(w)->lineEdit()->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "s2");
    QCOMPARE(findBox(w)->currentText(), QString("s2"));
    TEditForm* later = f.NewEditForm();
    QCOMPARE(dropDown(findBox(later)), shared);
    QCOMPARE(findBox(later)->currentText(), QString());
    delete later;
    w->close();
  }

  // Only the history is shared: a search in another window leaves the first window's box
  // with its own text and its count.
  void searchElsewhereKeepsTheFirstWindowsText() {
    ScriptedUi ui;
    TMainForm f;
    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    TEditForm* e = f.EditForm;
    e->SynEdit->SetUtf8Text("set NOCOUNT on\nselect 1");
    QTest::mouseClick(findBox(e)->lineEdit(), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), findBox(e));
    QTest::keyClicks(QApplication::focusWidget(), "NOCOUNT");
    QCOMPARE(e->StatusBar->panelText(2), QString("Найдено: 1"));

    key(Qt::Key_N, Qt::ControlModifier);
    TEditForm* w = f.EditForms().last();
    QVERIFY(w != e);
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClicks(QApplication::focusWidget(), "select other, other");
    key(Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "other");
    key(Qt::Key_Return);
    QCOMPARE(w->StatusBar->panelText(2), QString("Найдено: 2"));

    QCOMPARE(findBox(e)->currentText(), QString("NOCOUNT"));
    QCOMPARE(e->StatusBar->panelText(2), QString("Найдено: 1"));
    QCOMPARE(dropDown(findBox(e)), QStringList{"other"});
    w->SynEdit->setModified(false);
    w->close();
  }

  // Ctrl+F takes the selection into the box, counts it and leaves the focus there.
  void ctrlFTakesTheSelection() {
    ScriptedUi ui;
    TMainForm f;
    TEditForm* w = activeWindow(f, "select a\nfrom t\nselect a\nfrom t");
    QVERIFY(w);
    w->SynEdit->setSelection(0, 0, 1, 4);
    key(Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(findBox(w)->currentText(), QString("select a\nfrom"));
    QCOMPARE(w->StatusBar->panelText(2), QString("Найдено: 2"));
    QCOMPARE(QApplication::focusWidget(), findBox(w));
    w->close();
  }

  // Only the lines in view are painted; scrolling paints the lines that come into view.
  void highlightFollowsTheView() {
    ScriptedUi ui;
    TMainForm f;
    QString text;
    for (int i = 0; i < 2000; ++i) text += QStringLiteral("line %1 needle\n").arg(i);
    TEditForm* w = activeWindow(f, text);
    QVERIFY(w);
    w->SetSearchText("NEEDLE");
    QCOMPARE(w->StatusBar->panelText(2), QString("Найдено: 2000"));
    auto paintedAt = [w](int line) {
      const long pos = w->SynEdit->positionFromLineIndex(line, w->SynEdit->LineText(line).indexOf("needle"));
      return w->SynEdit->SendScintilla(QsciScintilla::SCI_INDICATORVALUEAT, kSearchIndicator, pos) != 0;
    };
    QVERIFY(paintedAt(1));
    QVERIFY(!paintedAt(1500));
    w->SynEdit->setFirstVisibleLine(1490);
    QApplication::processEvents();
    QTRY_VERIFY(paintedAt(1500));
    // A long search text, or one that holds line breaks, is searched like any other.
    w->SetSearchText(QString(10000, QLatin1Char('n')));
    QCOMPARE(w->StatusBar->panelText(2), QString());
    w->SetSearchText("needle\nline 5 ");
    QCOMPARE(w->StatusBar->panelText(2), QString("Найдено: 1"));
    w->close();
  }

  void commentLines_data() {
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<bool>("comment");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("non-empty lines get --")
        << QByteArray("a\r\n\r\n  b\r\n") << true << QByteArray("--a\r\n\r\n--  b\r\n");
    QTest::newRow("any line break") << QByteArray("a\nb\rc\r\n") << true << QByteArray("--a\n--b\r--c\r\n");
    QTest::newRow("uncomment takes two") << QByteArray("--a\n  --b\n---c\n") << false << QByteArray("a\n  --b\n-c\n");
    QTest::newRow("nothing to uncomment") << QByteArray("a\n-b\n") << false << QByteArray("a\n-b\n");
  }
  void commentLines() {
    QFETCH(QByteArray, block);
    QFETCH(bool, comment);
    QTEST(CommentLines(block, comment), "expected");
  }

  // Ctrl+/ and Ctrl+\ act on the lines selected whole, snap the selection to them and leave
  // one undo step; without a qualifying line they change and record nothing.
  void commentBlockKeys_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("sel"); // (index1, line1) - (index2, line2) as left/top/right/bottom
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("selected");
    const QString five = "l1\nl2 x\nl3\nl4\nl5 y\nl6";
    QTest::newRow("three whole lines") << five << QRect(QPoint(0, 0), QPoint(0, 3)) << int(Qt::Key_Slash)
                                       << "--l1\n--l2 x\n--l3\nl4\nl5 y\nl6"
                                       << "0:0-3:0";
    QTest::newRow("middle to middle") << five << QRect(QPoint(2, 1), QPoint(2, 4)) << int(Qt::Key_Slash)
                                      << "l1\nl2 x\n--l3\n--l4\nl5 y\nl6"
                                      << "2:0-4:0";
    QTest::newRow("uncomment") << "--a\n  --b\n---c\nd" << QRect(QPoint(0, 0), QPoint(0, 3)) << int(Qt::Key_Backslash)
                               << "a\n  --b\n-c\nd"
                               << "0:0-3:0";
    QTest::newRow("one line changes nothing")
        << five << QRect(QPoint(0, 1), QPoint(3, 1)) << int(Qt::Key_Slash) << five << "1:0-1:3";
    QTest::newRow("no qualifying line") << five << QRect(QPoint(0, 0), QPoint(0, 2)) << int(Qt::Key_Backslash) << five
                                        << "0:0-2:0";
  }
  void commentBlockKeys() {
    QFETCH(QString, text);
    QFETCH(QRect, sel);
    QFETCH(int, key);
    ScriptedUi ui;
    TMainForm f;
    TEditForm* w = activeWindow(f, text);
    QVERIFY(w);
    w->SynEdit->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
    w->SynEdit->setSelection(sel.top(), sel.left(), sel.bottom(), sel.right());
    ::key(key, Qt::ControlModifier);
    QTEST(w->SynEdit->text(), "expected");
    QTEST(selection(w->SynEdit), "selected");
    const bool changed = w->SynEdit->text() != text;
    QCOMPARE(w->SynEdit->isUndoAvailable(), changed);
    if (changed) {
      ::key(Qt::Key_Z, Qt::ControlModifier);
      QCOMPARE(w->SynEdit->text(), text);
    }
    // Without a selection the keys do nothing, not even the editor's own binding.
    w->SynEdit->setCursorPosition(1, 2);
    ::key(key, Qt::ControlModifier);
    int line, index;
    w->SynEdit->getCursorPosition(&line, &index);
    QCOMPARE(QPoint(index, line), QPoint(2, 1));
    QCOMPARE(w->SynEdit->text(), text);
    w->close();
  }

  void editingKeys_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("sel"); // empty: the caret at the top-left point
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("selected");
    QTest::newRow("Tab indents the selected lines")
        << "a\nb\nc" << QRect(QPoint(0, 0), QPoint(0, 2)) << QKeySequence("Tab") << "    a\n    b\nc"
        << "0:0-2:0";
    QTest::newRow("Shift+Tab unindents them")
        << "    a\n  b\nc" << QRect(QPoint(0, 0), QPoint(0, 2)) << QKeySequence("Shift+Tab") << "a\nb\nc"
        << "0:0-2:0";
    QTest::newRow("Ctrl+W on a line takes its break")
        << "ab\ncd\nef" << QRect(1, 1, 0, 0) << QKeySequence("Ctrl+W") << "ab\ncd\nef"
        << "1:0-2:0";
    QTest::newRow("Ctrl+W on the last line stops at its end")
        << "ab\ncd\nef" << QRect(1, 2, 0, 0) << QKeySequence("Ctrl+W") << "ab\ncd\nef"
        << "2:0-2:2";
    // The component's own keys that the help page names with other meanings.
    QTest::newRow("Ctrl+T deletes the word at the caret")
        << "select name from t" << QRect(7, 0, 0, 0) << QKeySequence("Ctrl+T") << "select from t"
        << "-1:-1--1:-1";
    QTest::newRow("Alt+Backspace undoes, Shift+Alt+Backspace redoes")
        << "ab" << QRect(2, 0, 0, 0) << QKeySequence("x, Alt+Backspace, Alt+Backspace, Shift+Alt+Backspace") << "abx"
        << "-1:-1--1:-1";
    QTest::newRow("Shift+Ctrl+Z redoes") << "ab" << QRect(2, 0, 0, 0) << QKeySequence("x, Ctrl+Z, Shift+Ctrl+Z")
                                         << "abx"
                                         << "-1:-1--1:-1";
    QTest::newRow("Shift+Ctrl+I indents the caret's line")
        << "a\nb" << QRect(0, 1, 0, 0) << QKeySequence("Shift+Ctrl+I") << "a\n    b"
        << "-1:-1--1:-1";
    QTest::newRow("Shift+Ctrl+U unindents the selected lines")
        << "    a\n      b\nc" << QRect(QPoint(0, 0), QPoint(0, 2)) << QKeySequence("Shift+Ctrl+U") << "a\n  b\nc"
        << "0:0-2:0";
    QTest::newRow("Shift+Ctrl+L selects whole lines as the caret moves, not deleting one")
        << "ab\ncd\nef" << QRect(1, 0, 0, 0) << QKeySequence("Shift+Ctrl+L, Down") << "ab\ncd\nef"
        << "0:0-1:2";
    QTest::newRow("Shift+Ctrl+C selects a column, Shift+Ctrl+N ends it")
        << "abc\ndef" << QRect(1, 0, 0, 0) << QKeySequence("Shift+Ctrl+C, Down, Right, Shift+Ctrl+N, Right")
        << "abc\ndef"
        << "-1:-1--1:-1";
  }
  void editingKeys() {
    QFETCH(QString, text);
    QFETCH(QRect, sel);
    QFETCH(QKeySequence, keys);
    ScriptedUi ui;
    TMainForm f;
    TEditForm* w = activeWindow(f, text);
    QVERIFY(w);
    if (sel.isEmpty()) w->SynEdit->setCursorPosition(sel.top(), sel.left());
    else
      w->SynEdit->setSelection(sel.top(), sel.left(), sel.bottom(), sel.right());
    QTest::keySequence(QApplication::focusWidget(), keys);
    QTEST(w->SynEdit->text(), "expected");
    QTEST(selection(w->SynEdit), "selected");
    w->close();
  }

  // Ctrl+O and Ctrl+S open and save in a window of its own, and do nothing in the first one.
  void fileKeysOnlyInWindows() {
    ScriptedUi ui;
    TMainForm f;
    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.EditForm->SynEdit->setFocus();
    f.EditForm->SynEdit->setText("select 1");
    key(Qt::Key_O, Qt::ControlModifier);
    key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(ui.dialogs + ui.boxes.size(), 0);
    QCOMPARE(f.EditForm->SynEdit->text(), QString("select 1"));

    TEditForm* w = activeWindow(f, "select 2");
    QVERIFY(w);
    const QString path = testenv::tempPath("keys.sql");
    ui.fileNames << path;
    key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w->FileName(), path);
    w->close();
  }

  // Alt+N sets bookmark N on the caret's line and removes it there the second time; Ctrl+N
  // goes to it while it exists.
  void bookmarks() {
    ScriptedUi ui;
    TMainForm f;
    TEditForm* w = activeWindow(f, "a\nb\nc\nd");
    QVERIFY(w);
    w->SynEdit->setCursorPosition(2, 0);
    key(Qt::Key_3, Qt::AltModifier);
    QCOMPARE(w->SynEdit->BookmarkLine(3), 2);
    w->SynEdit->setCursorPosition(0, 0);
    key(Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(w->SynEdit->CaretLine(), 2);
    key(Qt::Key_3, Qt::AltModifier);
    QCOMPARE(w->SynEdit->BookmarkLine(3), -1);
    w->SynEdit->setCursorPosition(0, 0);
    key(Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(w->SynEdit->CaretLine(), 0);
    QCOMPARE(w->SynEdit->text(), QString("a\nb\nc\nd"));
    // A bookmark moves to the line it is set on; "Удалить все закладки" clears them all.
    key(Qt::Key_1, Qt::AltModifier);
    w->SynEdit->setCursorPosition(3, 0);
    key(Qt::Key_1, Qt::AltModifier);
    key(Qt::Key_2, Qt::AltModifier);
    QCOMPARE(w->SynEdit->BookmarkLine(1), 3);
    testenv::action(w, "mnDelMarkers")->trigger();
    QCOMPARE(w->SynEdit->BookmarkLine(1), -1);
    QCOMPARE(w->SynEdit->BookmarkLine(2), -1);
    w->close();
  }

  // Letter case is matched exactly; an empty search text or one not found beeps and changes
  // nothing; a replacement holding the search text is not replaced again.
  void replace_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("with");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("beeps");
    QTest::newRow("exact case") << "a"
                                << "b"
                                << "A b b!a" << 0;
    QTest::newRow("replacement holds the text") << "a"
                                                << "aa"
                                                << "A aa aa!a" << 0;
    QTest::newRow("empty search text") << ""
                                       << "x"
                                       << "A a a!a" << 1;
    QTest::newRow("not in the selection") << "z"
                                          << "x"
                                          << "A a a!a" << 1;
  }
  void replace() {
    QFETCH(QString, what);
    QFETCH(QString, with);
    ScriptedUi ui;
    TMainForm f;
    TEditForm* w = activeWindow(f, "A a a!a");
    QVERIFY(w);
    TReplaceForm::LastSearch = "old";
    QString shown;
    ui.onDialog = [&](QDialog* d) {
      auto* r = qobject_cast<TReplaceForm*>(d);
      shown = r->edStr1->text();
      r->edStr1->setText(what);
      r->edStr2->setText(with);
      return int(QDialog::Accepted);
    };
    w->SynEdit->setSelection(0, 0, 0, 5);
    key(Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(shown, QString("old"));
    QTEST(w->SynEdit->text(), "expected");
    QTEST(ui.beeps, "beeps");
    QCOMPARE(TReplaceForm::LastSearch, what);
    QCOMPARE(TReplaceForm::LastReplace, with);
    // Without a selection Ctrl+R opens nothing.
    w->SynEdit->setCursorPosition(0, 0);
    key(Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(ui.dialogs, 1);
    w->close();
  }

  // A click on a line number selects that line with its line break.
  void gutterClickSelectsTheLine() {
    ScriptedUi ui;
    TMainForm f;
    TEditForm* w = activeWindow(f, "ab\ncd\nef");
    QVERIFY(w);
    const long pos = w->SynEdit->positionFromLineIndex(1, 1);
    const int y = int(w->SynEdit->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, pos)) + 3;
    QTest::mouseClick(w->SynEdit->viewport(), Qt::LeftButton, {}, QPoint(3, y));
    QCOMPARE(selection(w->SynEdit), QString("1:0-2:0"));
    w->close();
  }

  // The first window hands Alt+Up, Alt+Down and "Поиск по всем объектам" to the catalogue;
  // other windows have neither.
  void firstWindowAsksTheCatalogue() {
    ScriptedUi ui;
    TMainForm f;
    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    TEditForm* e = f.EditForm;
    e->SynEdit->setFocus();
    e->SynEdit->setText(" needle \nx");
    QSignalSpy marked(e, &TEditForm::FindSelectedNodeRequested);
    QSignalSpy filter(e, &TEditForm::FilterRequested);
    key(Qt::Key_Up, Qt::AltModifier);
    key(Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(marked.size(), 2);
    QCOMPARE(marked[0][0].toBool(), true);
    QCOMPARE(marked[1][0].toBool(), false);
    e->SynEdit->setSelection(0, 0, 0, 8);
    emit e->findChild<QMenu*>("MenuEdit")->aboutToShow();
    QVERIFY(testenv::action(e, "mnFilter")->isEnabled() && testenv::action(e, "mnFilter")->isVisible());
    testenv::action(e, "mnFilter")->trigger();
    QCOMPARE(filter.value(0).value(0).toString(), QString(" needle ")); // as selected, not trimmed

    TEditForm* w = activeWindow(f, "a\nb");
    QVERIFY(w);
    QSignalSpy other(w, &TEditForm::FindSelectedNodeRequested);
    w->SynEdit->setCursorPosition(1, 0);
    key(Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(other.size(), 0);
    QVERIFY(!testenv::action(w, "mnFilter")->isVisible());
    w->close();
  }

  // "Специальные символы" shows blanks and line ends in its own window only.
  void specialCharactersPerWindow() {
    ScriptedUi ui;
    TMainForm f;
    TEditForm* a = activeWindow(f, "a b");
    TEditForm* b = activeWindow(f, "a b");
    QVERIFY(a && b);
    testenv::action(a, "mnSpecialSymb")->trigger();
    QVERIFY(testenv::action(a, "mnSpecialSymb")->isChecked());
    QCOMPARE(a->SynEdit->whitespaceVisibility(), QsciScintilla::WsVisible);
    QVERIFY(a->SynEdit->eolVisibility());
    QCOMPARE(b->SynEdit->whitespaceVisibility(), QsciScintilla::WsInvisible);
    testenv::action(a, "mnSpecialSymb")->trigger();
    QCOMPARE(a->SynEdit->whitespaceVisibility(), QsciScintilla::WsInvisible);
    a->close();
    b->close();
  }

  void statements_data() {
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("expected");
    QTest::newRow("sp_help") << int(ServerKind::SqlServer) << 0 << "sp_help 'dbo.T'";
    QTest::newRow("count") << int(ServerKind::SqlServer) << 1 << "select count(*) from dbo.T";
    QTest::newRow("top 100") << int(ServerKind::SqlServer) << 2 << "select top 100 * from dbo.T";
    QTest::newRow("PostgreSQL first rows") << int(ServerKind::PostgreSQL) << 2 << "select * from dbo.T limit 100";
    QTest::newRow("SQLite count") << int(ServerKind::SQLite) << 1 << "select count(*) from dbo.T";
    QTest::newRow("SQLite description") << int(ServerKind::SQLite) << 0 << "select * from pragma_table_info('dbo.T')";
  }
  void statements() {
    QFETCH(int, server);
    QFETCH(int, which);
    QTEST(SelectionStatement(ServerKind(server), which, "dbo.T"), "expected");
  }

  // The statement items need a connection and a selection; they run the statement on the
  // selected name, trimmed, in the same window.
  void contextMenuStatements() {
    ScriptedUi ui;
    TMainForm f;
    TEditForm* w = activeWindow(f, "  t1 \nx");
    QVERIFY(w);
    w->SynEdit->setSelection(0, 0, 0, 5);
    const char* const statementItems[] = {"mnSPHelp", "mnCount", "mnSelect", "mnObjRunCode"};
    emit w->findChild<QMenu*>("MenuEdit")->aboutToShow();
    for (const char* name : statementItems) QVERIFY2(!testenv::action(w, name)->isEnabled(), name);

    const QString file = testenv::tempPath("menu.db");
    QVERIFY(testenv::sqliteExec(file, "create table t1 (a int, b text); insert into t1 values (1, 'x'), (2, 'y');"));
    f.Connection.Open(testenv::sqliteConnectionString(file));
    QVERIFY(f.Connection.IsOpen());
    emit w->findChild<QMenu*>("MenuEdit")->aboutToShow();
    for (const char* name : statementItems) QVERIFY2(testenv::action(w, name)->isEnabled(), name);
    QSignalSpy objRunCode(w, &TEditForm::ObjRunCodeRequested);
    testenv::action(w, "mnObjRunCode")->trigger();
    QCOMPARE(objRunCode.value(0).value(0).toString(), QString("t1"));
    testenv::action(w, "mnCount")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!w->IsRunning(), 10000);
    QCOMPARE(w->Panel->CompList.size(), 2); // the count's grid and its figures
    w->SynEdit->setCursorPosition(1, 0);
    emit w->findChild<QMenu*>("MenuEdit")->aboutToShow();
    QVERIFY(!testenv::action(w, "mnCount")->isEnabled());
    w->close();
  }
};

TARVENIX_TEST_MAIN(TestEditing)
#include "tst_editing.moc"
