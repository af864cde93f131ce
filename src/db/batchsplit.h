#pragma once
// Cuts a script into the statements a server takes one at a time, at the semicolons that
// are not inside a string, a quoted name, a comment or a body that holds statements of its
// own (a trigger's BEGIN ... END, a function's BEGIN ATOMIC ... END).
#include <QList>
#include <QString>
#include <QStringList>

namespace db {

struct SplitRules {
  enum class Blocks {
    None,
    PostgresAtomic, // CREATE [OR REPLACE] FUNCTION|PROCEDURE ... BEGIN ATOMIC ... END
    SqliteTrigger,  // CREATE [TEMP] TRIGGER ... BEGIN ... END
  };
  bool dollarQuotes = false;   // $tag$ ... $tag$
  bool nestedComments = false; // /* /* */ */ is one comment
  bool escapeStrings = false;  // E'it\'s'
  bool bracketNames = false;   // [name] and `name`
  Blocks blocks = Blocks::None;
};

// Where a statement lies in the script: from its first character that is not white space
// (a comment before it belongs to it) to its last one, without the semicolon. Statements of
// nothing but comments and white space are left out.
struct StatementRange {
  qsizetype start;
  qsizetype length;
  bool endsInLineComment = false; // its text ends inside a "--" comment
};

QList<StatementRange> splitStatements(const QString& script, const SplitRules& rules);
// The statements' texts, each as written. One that ends in a line comment gets the line
// break that ends the comment: a driver that adds to a statement (the PostgreSQL driver
// declares a cursor and appends its first fetch) would otherwise add into the comment.
QStringList splitStatementTexts(const QString& script, const SplitRules& rules);

} // namespace db
