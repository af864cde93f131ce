#include "editor/synedit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolTip>

#include "editor/edittext.h"
#include "editor/sqllexer.h"

namespace {

constexpr int kBookmarkMask = 0x3FF; // markers 0 to 9

// The editor component's own accessibility object recounts the characters from the start
// of the text to the caret after every caret move, which in a file of 20 MB costs tens of
// milliseconds a keystroke. Unless a screen reader is already listening when the editor
// first needs one, it gets a plain editable-text object instead.
QAccessibleInterface* editorAccessible(const QString&, QObject* object) {
  auto* editor = qobject_cast<TSynEdit*>(object);
  if (!editor || QAccessible::isActive()) return nullptr;
  return new QAccessibleWidget(editor, QAccessible::EditableText);
}

} // namespace

TSynEdit::TSynEdit(QWidget* parent) : QsciScintilla(parent) {
  static const bool accessibleInstalled = (QAccessible::installFactory(editorAccessible), true);
  Q_UNUSED(accessibleInstalled);
  setUtf8(true);
  m_sql = new TSynSQLSyn(this);
  setLexer(m_sql);

  // Gutter: line numbers only, in a small fixed font on silver; over it the mouse shows the
  // right-pointing arrow that selects lines.
  setMarginType(0, NumberMargin);
  setMarginLineNumbers(0, true);
  setMarginWidth(1, 0);
  setMarginWidth(2, 0);
  QFont numbers(QStringLiteral("Courier New"));
  numbers.setPointSizeF(9.75); // 13 pixels at 96 dpi
  setMarginsFont(numbers);
  setMarginsBackgroundColor(QColor(0xC0, 0xC0, 0xC0));
  setMarginsForegroundColor(Qt::black);
  SendScintilla(SCI_SETMARGINCURSORN, 0, SC_CURSORREVERSEARROW);
  // A click on a line number selects the line (the window's handler).
  setMarginSensitivity(0, true);
  setMarginType(1, SymbolMargin);
  setMarginMarkerMask(1, kBookmarkMask);
  setMarginMarkerMask(0, 0);
  for (int n = 0; n < 10; ++n) {
    SendScintilla(SCI_MARKERDEFINE, n, SC_MARK_CHARACTER + '0' + n);
    SendScintilla(SCI_MARKERSETFORE, n, 0xFFFFFFL);
    SendScintilla(SCI_MARKERSETBACK, n, 0x800000L); // navy, as BGR
  }
  SendScintilla(SCI_SETMARGINCURSORN, 1, SC_CURSORREVERSEARROW);
  AdjustToText();

  setCaretLineVisible(true);
  SendScintilla(SCI_SETCARETLINEVISIBLEALWAYS, 1UL);
  setSelectionBackgroundColor(QColor(0x00, 0x78, 0xD7));
  setSelectionForegroundColor(Qt::white);

  setIndentationsUseTabs(false);
  setTabWidth(4);
  setIndentationWidth(4);
  setAutoIndent(true);
  setBackspaceUnindents(true);
  setEdgeMode(EdgeNone);
  setFolding(NoFoldStyle);
  setAutoCompletionSource(AcsNone);
  setBraceMatching(NoBraceMatch);
  // The caret may scroll past the last line; the horizontal bar appears only once a line
  // is wider than the view.
  SendScintilla(SCI_SETENDATLASTLINE, 0UL);
  SendScintilla(SCI_SETSCROLLWIDTH, 1UL);
  SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1UL);

  connect(verticalScrollBar(), &QAbstractSlider::sliderMoved, this,
          [this](int top) { QToolTip::showText(QCursor::pos(), QStringLiteral("Строка: %1").arg(top + 1), this); });
}

void TSynEdit::SetUtf8Text(const QByteArray& utf8) {
  // Without undo collection the old and the new text are not copied into the history.
  SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
  SendScintilla(SCI_SETTEXT, 0UL, utf8.constData());
  SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
  SendScintilla(SCI_EMPTYUNDOBUFFER);
  SendScintilla(SCI_SETSAVEPOINT);
  SendScintilla(SCI_GOTOPOS, 0UL);
  AdjustToText();
}

QByteArray TSynEdit::Utf8Text() const {
  const auto length = qsizetype(SendScintilla(SCI_GETLENGTH));
  const auto* text = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
  return QByteArray(text, length);
}

int TSynEdit::LineCount() const { return SendScintilla(SCI_GETLENGTH) == 0 ? 0 : int(SendScintilla(SCI_GETLINECOUNT)); }

int TSynEdit::CaretLine() const { return int(SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS))); }

int TSynEdit::CaretColumn() const { return int(SendScintilla(SCI_GETCOLUMN, SendScintilla(SCI_GETCURRENTPOS))); }

bool TSynEdit::SelectionEmpty() const { return SendScintilla(SCI_GETSELECTIONEMPTY) != 0; }

QString TSynEdit::SelectedText() const {
  if (SelectionEmpty()) return {};
  // The length asked for first; some versions of the component count the closing null.
  const long size = SendScintilla(SCI_GETSELTEXT, static_cast<const char*>(nullptr));
  QByteArray bytes(size + 1, '\0');
  SendScintilla(SCI_GETSELTEXT, bytes.data());
  return QString::fromUtf8(bytes.constData());
}

QString TSynEdit::LineText(int line) const {
  QString s = text(line);
  while (s.endsWith(QLatin1Char('\n')) || s.endsWith(QLatin1Char('\r'))) s.chop(1);
  return s;
}

void TSynEdit::CaretToLineCentred(int line) {
  SendScintilla(SCI_GOTOLINE, line);
  const long half = SendScintilla(SCI_LINESONSCREEN) / 2;
  SendScintilla(SCI_SETFIRSTVISIBLELINE, qMax(0L, line - half));
}

void TSynEdit::AdjustToText() {
  const long lines = SendScintilla(SCI_GETLINECOUNT);
  setVerticalScrollBarPolicy(lines > SendScintilla(SCI_LINESONSCREEN) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  const int digits = qMax(2, int(QString::number(lines).size()));
  if (digits == m_gutterDigits) return;
  m_gutterDigits = digits;
  const QByteArray sample(digits, '9');
  const long width = SendScintilla(SCI_TEXTWIDTH, STYLE_LINENUMBER, sample.constData());
  SendScintilla(SCI_SETMARGINWIDTHN, 0, width + 4);
}

void TSynEdit::resizeEvent(QResizeEvent* e) {
  QsciScintilla::resizeEvent(e);
  AdjustToText();
}

void TSynEdit::keyPressEvent(QKeyEvent* e) {
  HandleKey(e);
  emit KeyProcessed();
}

void TSynEdit::HandleKey(QKeyEvent* e) {
  const auto mods = e->modifiers() & ~Qt::KeypadModifier;
  if (e->key() == Qt::Key_End && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
    EnhancedEnd(mods == Qt::ShiftModifier);
    return;
  }
  // The editor itself ignores Ctrl+Space: it belongs to the window's name completion.
  if (e->key() == Qt::Key_Space && mods == Qt::ControlModifier) return;
  if (EditingKey(e->key(), mods)) return;
  if (e->key() == Qt::Key_Tab && mods == Qt::NoModifier && SelectionEmpty() && SmartTab()) return;
  // Ctrl+N goes to bookmark N, Shift+Ctrl+N sets it (the digit keys of any layout's upper row).
  static const QString shifted = QStringLiteral(")!@#$%^&*(");
  int digit = e->key() >= Qt::Key_0 && e->key() <= Qt::Key_9 ? e->key() - Qt::Key_0 : -1;
  if (digit < 0 && mods == (Qt::ControlModifier | Qt::ShiftModifier) && e->key() < 0x80)
    digit = int(shifted.indexOf(QChar(e->key())));
  if (digit >= 0 && mods == Qt::ControlModifier) {
    GotoBookmark(digit);
    return;
  }
  if (digit >= 0 && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
    ToggleBookmark(digit);
    return;
  }
  QsciScintilla::keyPressEvent(e);
}

// The editing keys the help page promises beside the component's own bindings (which put
// other commands on some of them: Ctrl+T swaps lines, Shift+Ctrl+L deletes one).
bool TSynEdit::EditingKey(int key, Qt::KeyboardModifiers mods) {
  const bool ctrl = mods == Qt::ControlModifier, ctrlShift = mods == (Qt::ControlModifier | Qt::ShiftModifier),
             alt = mods == Qt::AltModifier, altShift = mods == (Qt::AltModifier | Qt::ShiftModifier);
  if (ctrl && key == Qt::Key_T) SendScintilla(SCI_DELWORDRIGHT);
  else if (alt && key == Qt::Key_Backspace)
    SendScintilla(SCI_UNDO);
  else if ((altShift && key == Qt::Key_Backspace) || (ctrlShift && key == Qt::Key_Z))
    SendScintilla(SCI_REDO);
  else if (ctrlShift && (key == Qt::Key_I || key == Qt::Key_U))
    IndentLines(key == Qt::Key_I ? 4 : -4);
  else if (ctrlShift && key == Qt::Key_N) {
    // Back to plain selecting: the stream mode, with caret moves no longer extending.
    SendScintilla(SCI_SETSELECTIONMODE, SC_SEL_STREAM);
    SendScintilla(SCI_CANCEL);
  } else if (ctrlShift && key == Qt::Key_C)
    SendScintilla(SCI_SETSELECTIONMODE, SC_SEL_RECTANGLE);
  else if (ctrlShift && key == Qt::Key_L)
    SendScintilla(SCI_SETSELECTIONMODE, SC_SEL_LINES);
  else
    return false;
  return true;
}

void TSynEdit::IndentLines(int by) {
  int line1 = 0, col1 = 0, line2 = 0, col2 = 0;
  getSelection(&line1, &col1, &line2, &col2);
  if (line1 < 0) line1 = line2 = CaretLine();
  // A selection that ends at the start of a line leaves that line out.
  else if (col2 == 0 && line2 > line1)
    --line2;
  beginUndoAction();
  for (int line = line1; line <= line2; ++line) setIndentation(line, std::max(0, indentation(line) + by));
  endUndoAction();
}

// End goes to just after the line's last non-blank character, and from there to the end.
void TSynEdit::EnhancedEnd(bool extend) {
  const long pos = SendScintilla(SCI_GETCURRENTPOS);
  const long line = SendScintilla(SCI_LINEFROMPOSITION, pos);
  const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
  const long end = SendScintilla(SCI_GETLINEENDPOSITION, line);
  QByteArray bytes(end - start, Qt::Uninitialized);
  SendScintilla(SCI_GETTEXTRANGE, start, end, bytes.data());
  qsizetype k = bytes.size();
  while (k > 0 && uchar(bytes[k - 1]) <= 32) --k;
  long target = start + long(k);
  if (target == pos) target = end;
  if (extend) {
    SendScintilla(SCI_SETCURRENTPOS, target);
    SendScintilla(SCI_SCROLLCARET);
  } else {
    SendScintilla(SCI_GOTOPOS, target);
  }
  SendScintilla(SCI_CHOOSECARETX);
}

// Tab moves the caret to below the next word start of the nearest non-blank line above;
// false when there is none, and the editor's own tab applies.
bool TSynEdit::SmartTab() {
  const int column = CaretColumn();
  for (int line = CaretLine() - 1; line >= 0; --line) {
    const QString above = LineText(line).replace(QLatin1Char('\t'), QString(tabWidth(), QLatin1Char(' ')));
    if (above.trimmed().isEmpty()) continue;
    int j = column;
    while (j < above.size() && !IsBlankChar(above[j])) ++j;
    while (j < above.size() && IsBlankChar(above[j])) ++j;
    if (j >= above.size()) return false;
    const QByteArray spaces(j - column, ' ');
    SendScintilla(SCI_REPLACESEL, 0UL, spaces.constData());
    return true;
  }
  return false;
}

void TSynEdit::ToggleBookmark(int n) {
  const int line = CaretLine();
  if (BookmarkLine(n) == line) {
    SendScintilla(SCI_MARKERDELETE, line, n);
  } else {
    SendScintilla(SCI_MARKERDELETEALL, n);
    SendScintilla(SCI_MARKERADD, line, n);
  }
  ShowBookmarkMargin();
}

int TSynEdit::BookmarkLine(int n) const { return int(SendScintilla(SCI_MARKERNEXT, 0, 1L << n)); }

bool TSynEdit::GotoBookmark(int n) {
  const int line = BookmarkLine(n);
  if (line < 0) return false;
  SendScintilla(SCI_GOTOLINE, line);
  return true;
}

void TSynEdit::ClearBookmarks() {
  for (int n = 0; n < 10; ++n) SendScintilla(SCI_MARKERDELETEALL, n);
  ShowBookmarkMargin();
}

void TSynEdit::ShowBookmarkMargin() {
  bool any = false;
  for (int n = 0; n < 10 && !any; ++n) any = BookmarkLine(n) >= 0;
  setMarginWidth(1, any ? 14 : 0);
}

void TSynEdit::contextMenuEvent(QContextMenuEvent* e) {
  if (e->reason() == QContextMenuEvent::Mouse) {
    // A right click outside the selection moves the caret there first, so the menu's
    // commands act where the user clicked.
    // The event comes from the viewport, in its coordinates.
    const long pos = SendScintilla(SCI_POSITIONFROMPOINT, e->pos().x(), e->pos().y());
    const long from = SendScintilla(SCI_GETSELECTIONSTART), to = SendScintilla(SCI_GETSELECTIONEND);
    if (from == to || pos < from || pos > to) SendScintilla(SCI_GOTOPOS, pos);
  }
  if (PopupMenu) PopupMenu->popup(e->globalPos());
  e->accept();
}

void TSynEdit::CreateToAlter() {
  auto isComment = [this](int line, int index) {
    const long pos = positionFromLineIndex(line, index);
    const long lineEnd = SendScintilla(SCI_GETLINEENDPOSITION, line);
    const long styled = SendScintilla(SCI_GETENDSTYLED);
    if (styled < lineEnd) SendScintilla(SCI_COLOURISE, styled, lineEnd);
    return TSynSQLSyn::IsCommentStyle(int(SendScintilla(SCI_GETSTYLEAT, pos)));
  };
  const CreatePosition at = FindCreateToAlter(
      LineCount(), [this](int line) { return LineText(line); }, isComment);
  if (at.line < 0) return;
  // Not an edit of the user's: nothing to undo, and the text stays unchanged.
  const long pos = positionFromLineIndex(at.line, at.index);
  SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
  SendScintilla(SCI_SETTARGETRANGE, pos, pos + 6);
  SendScintilla(SCI_REPLACETARGET, -1, "alter");
  SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
  SendScintilla(SCI_EMPTYUNDOBUFFER);
}
