#pragma once
// The SQL editor of a query window: QScintilla set up the way the query windows behave
// (colours, gutter, tabs as spaces, the End key's two steps, smart tabs, a right click that
// moves the caret, scroll bars only when needed), with the text moved in and out as UTF-8
// so that a large file is never converted more often than needed.
#include <Qsci/qsciscintilla.h>

class QMenu;
class TSynSQLSyn;

class TSynEdit : public QsciScintilla {
  Q_OBJECT
public:
  explicit TSynEdit(QWidget* parent = nullptr);

  TSynSQLSyn* Highlighter() const { return m_sql; }

  // Replaces the whole text; the undo history is cleared and the text counts as unchanged.
  void SetUtf8Text(const QByteArray& utf8);
  QByteArray Utf8Text() const;

  // 0 for an empty text, as the editor's line list counts it.
  int LineCount() const;
  int CaretLine() const;   // from 0
  int CaretColumn() const; // from 0, tabs expanded
  bool SelectionEmpty() const;
  // The text selected now; empty without a selection. The component's own hasSelectedText()
  // and selectedText() go by a flag that typing over a selection leaves set, so they may
  // tell of a selection that is gone.
  QString SelectedText() const;
  // The line's text without its line break.
  QString LineText(int line) const;
  // Places the caret at the start of line and scrolls it into the middle of the view.
  void CaretToLineCentred(int line);
  // Turns the first "create" that starts a line outside comments into "alter". Not an edit
  // of the user's: nothing to undo, and the text stays unchanged.
  void CreateToAlter();

  // Bookmarks 0 to 9: markers of their own, shown in a narrow margin of the gutter while
  // there are any. Setting one on the line that holds it removes it; elsewhere it moves.
  void ToggleBookmark(int n);
  // false when the bookmark is not set.
  bool GotoBookmark(int n);
  // -1 when the bookmark is not set.
  int BookmarkLine(int n) const;
  void ClearBookmarks();

  // Shown by a right click after the caret moved there.
  QMenu* PopupMenu = nullptr;

  // Keeps the gutter wide enough for the number of the last line, and the vertical scroll
  // bar out of sight while every line fits (the caret may still scroll past the last line).
  void AdjustToText();

signals:
  // A key stroke has been through the editor: its text and caret are up to date now, before
  // the next paint tells of them.
  void KeyProcessed();

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

private:
  void HandleKey(QKeyEvent* e);
  bool EditingKey(int key, Qt::KeyboardModifiers mods);
  // Indents (by > 0) or unindents the selected lines, or the caret's line, in one undo step.
  void IndentLines(int by);
  void EnhancedEnd(bool extend);
  bool SmartTab();
  void ShowBookmarkMargin();

  TSynSQLSyn* m_sql;
  int m_gutterDigits = 0;
};
