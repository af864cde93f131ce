/*
 * Picks the dialect for a driver's DBMS name and implements the Dialect behaviour that servers
 * share: string literals, splitting a possibly qualified name into parts, deciding whether a
 * column name may stay bare, and building a select of a table's columns. columnReference relies on
 * isPlainColumnName, which looks a lowered name up in a reserved-word list that is sorted once for
 * binary search. tableSelectText combines the subclass hooks selectHead, selectTail and
 * qualifiedName.
 */
#include "db/dialect.h"

#include "db/dialect_impl.h"

#include <algorithm>

namespace db {

// The three dialects are function-local statics built on the first call, so every caller gets a
// reference that stays valid. PostgreSQL is tested before SQLite, and any other name, including an
// empty one, gets SQL Server.
const Dialect& dialectFor(const QString& dbmsName) {
  static const SqlServerDialect sqlServer;
  static const PostgresDialect postgres;
  static const SqliteDialect sqlite;
  if (dbmsName.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive)) return postgres;
  if (dbmsName.contains(QLatin1String("SQLite"), Qt::CaseInsensitive)) return sqlite;
  return sqlServer;
}

QString Dialect::stringLiteral(const QString& text) const { return quoteString(text); }

// Example: ` dbo."My ""T"" x" ` gives "dbo" and `My "T" x`, and `Ab.C` gives "ab" and "c". The
// result is empty for empty text, an empty or unclosed quoted part, a trailing dot, or any other
// character between parts.
QStringList Dialect::nameParts(const QString& text) const {
  QStringList parts;
  const qsizetype n = text.size();
  qsizetype i = 0;
  auto skipBlanks = [&] {
    while (i < n && text[i].isSpace()) ++i;
  };
  // Characters at or above 0x80 count as plain anywhere, while digits and "$" are plain only after
  // the first character of a part.
  auto plain = [](QChar c, bool first) {
    if (c.unicode() >= 0x80) return true;
    const char a = char(c.unicode());
    return (a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z') || a == '_' ||
           (!first && ((a >= '0' && a <= '9') || a == '$'));
  };
  skipBlanks();
  while (true) {
    QString part;
    if (i < n && text[i] == QLatin1Char('"')) {
      // A doubled quote inside quotes adds one quote. A single quote ends the loop with i on it,
      // and the step after the loop moves past it.
      for (++i;; ++i) {
        if (i >= n) return {};
        if (text[i] != QLatin1Char('"')) part += text[i];
        else if (i + 1 < n && text[i + 1] == QLatin1Char('"'))
          part += text[++i];
        else
          break;
      }
      ++i;
      if (part.isEmpty()) return {};
    } else {
      // Only ASCII letters fold: the server leaves other letters as they are written.
      for (; i < n && plain(text[i], part.isEmpty()); ++i)
        part += text[i].unicode() < 0x80 ? text[i].toLower() : text[i];
      if (part.isEmpty()) return {};
    }
    parts.append(part);
    skipBlanks();
    // Reaching the end right after a part is the only successful return. For "a." the loop runs
    // again and fails on the empty part.
    if (i == n) return parts;
    if (text[i] != QLatin1Char('.')) return {};
    ++i;
    skipBlanks();
  }
}

} // namespace db

namespace db {

// Example: it's becomes 'it''s'.
QString quoteString(const QString& text) {
  return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

} // namespace db

namespace db {
namespace {

// Words that some server reserves: a column of that name is quoted. Quoting one too many is
// harmless; leaving a reserved one bare breaks the statement.
const QStringList& reservedWords() {
  // The list is split and sorted only once, on first use, because the std::binary_search in
  // isPlainColumnName needs sorted order.
  static const QStringList words = [] {
    QStringList w = QStringLiteral(
                        "abort add all alter analyse analyze and any array as asc authorization autoincrement backup "
                        "begin between binary both break browse bulk by cascade case cast check checkpoint close "
                        "clustered coalesce collate column commit compute concurrently constraint contains "
                        "containstable continue convert create cross current current_date current_time "
                        "current_timestamp current_user cursor database dbcc deallocate declare default delete deny "
                        "desc distinct distributed do double drop dump else end errlvl escape except exec execute "
                        "exists exit external false fetch file fillfactor for foreign freetext freetexttable freeze "
                        "from full function glob goto grant group having holdlock identity identity_insert "
                        "identitycol if ilike in index inner insert intersect into is isnull join key kill lateral "
                        "leading left like limit lineno load merge national natural nocheck nonclustered not "
                        "notnull null nullif of off offset offsets on only open opendatasource openquery openrowset "
                        "openxml option or order outer over percent pivot placing plan primary print proc "
                        "procedure public raiserror read readtext reconfigure references regexp replicate restore "
                        "restrict return returning revert revoke right rollback rowcount rowguidcol rule save "
                        "schema securityaudit select semantickeyphrasetable session_user set setuser shutdown "
                        "similar some statistics symmetric system_user table tablesample textsize then to top "
                        "trailing tran transaction trigger true truncate try_convert tsequal union unique unpivot "
                        "update updatetext use user using values variadic varying verbose view waitfor when where "
                        "while window with within writetext")
                        .split(QLatin1Char(' '));
    w.sort();
    return w;
  }();
  return words;
}

} // namespace

// Only ASCII letters, "_" and digits that are not first keep a name bare, so any non-ASCII
// character forces quoting. Case is ignored for the reserved-word check: "Order" lowers to
// "order", is found, and is quoted, while "col1" stays bare.
bool Dialect::isPlainColumnName(const QString& column) const {
  if (column.isEmpty()) return false;
  for (qsizetype i = 0; i < column.size(); ++i) {
    const char16_t c = column[i].unicode();
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  const QStringList& words = reservedWords();
  return !std::binary_search(words.begin(), words.end(), column.toLower());
}

QString Dialect::columnReference(const QString& column) const {
  return isPlainColumnName(column) ? column : quoteName(column);
}

// Example with head "select " (7 characters) and columns a and b: "select a,\r\n       b\r\nfrom "
// followed by the qualified name, then "\r\nlimit 1000". The tail line is left out when selectTail
// is empty.
QString Dialect::tableSelectText(const QString& owner, const QString& name, const QStringList& columns) const {
  const QString head = selectHead();
  const QString indent(head.size(), QLatin1Char(' '));
  QString text = head;
  for (qsizetype i = 0; i < columns.size(); ++i) {
    if (i > 0) text += indent;
    text += columnReference(columns[i]);
    if (i + 1 < columns.size()) text += QLatin1Char(',');
    text += QLatin1String("\r\n");
  }
  text += QLatin1String("from ") + qualifiedName(owner, name);
  const QString tail = selectTail();
  if (!tail.isEmpty()) text += QLatin1String("\r\n") + tail;
  return text;
}

} // namespace db
