#pragma once
// The text rules of the query window that need no widget: the preview of a window's text,
// where a stored object's "create" becomes "alter", and the active line's colour. Lines are
// read through a callback so that a huge text is never copied as a whole.
#include <QColor>
#include <QString>

#include <functional>

using LineReader = std::function<QString(int line)>;

// At most six lines from the first non-blank one, trailing blanks removed, joined by CR LF;
// "<Пусто>" when nothing is left.
QString FormDescr(int lineCount, const LineReader& line);

struct CreatePosition {
  int line = -1;  // -1: no line qualifies
  int index = -1; // character index of the "create" in that line
};
// The first line that starts (after blanks) with "create" in any letter case, where that
// word is not inside a comment.
CreatePosition FindCreateToAlter(int lineCount, const LineReader& line,
                                 const std::function<bool(int line, int index)>& isComment);

// The caret line's colour on a background: the design pair is fixed, any other background
// gets a darker line of its own hue.
QColor ActiveLineColor(const QColor& background);

// Characters up to code 32 count as blanks, as in the editor's trimming rules.
inline bool IsBlankChar(QChar c) { return c.unicode() <= 32; }

// The whole lines of a block, as UTF-8 with their line breaks: commenting puts "--" before
// every line that is not empty, uncommenting removes "--" from the lines that begin with it
// (not after blanks). Returns the block unchanged when no line qualifies.
QByteArray CommentLines(const QByteArray& block, bool comment);

// The context menu's statements on a selected name: 0 describes the object, 1 counts its
// rows, 2 shows its first 100 rows. The name goes in as it stands, as the user selected it.
enum class ServerKind { SqlServer, PostgreSQL, SQLite };
QString SelectionStatement(ServerKind server, int which, const QString& name);

// Name completion works on the run of name characters left of the caret; these end it
// (the SQL highlighter's word breaks). Letters of any alphabet, digits, "_" and "@" belong
// to a name.
bool IsWordBreak(QChar c);
// The name characters that end text (empty when its last character is a word break).
QString TrailingName(const QString& text);

// What choosing an object in the completion list inserts. On SQL Server: a table of dbo by
// its name, any other as "[owner].[name]"; a procedure of dbo by its name, any other and
// every scalar function as "owner.name" (the server calls functions only with their
// schema). Elsewhere the default schema (public, main) is left out and names are quoted
// only where they would not stand bare.
QString CompletionName(ServerKind server, const QString& owner, const QString& name, bool table, bool function);

// Ctrl+Alt+D's statement for the first rows of a table, and how many characters the caret
// goes back from its end to stand where the table's name goes.
struct TopRowsTemplate {
  QString text;
  int caretBack = 0;
};
TopRowsTemplate TopRowsStatement(ServerKind server);
