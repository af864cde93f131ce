#include "db/dialect.h"

#include "db/dialect_impl.h"

namespace db {

const Dialect& dialectFor(const QString& dbmsName) {
  static const SqlServerDialect sqlServer;
  static const PostgresDialect postgres;
  static const SqliteDialect sqlite;
  if (dbmsName.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive)) return postgres;
  if (dbmsName.contains(QLatin1String("SQLite"), Qt::CaseInsensitive)) return sqlite;
  return sqlServer;
}

QString Dialect::stringLiteral(const QString& text) const { return quoteString(text); }

QStringList Dialect::nameParts(const QString& text) const {
  QStringList parts;
  const qsizetype n = text.size();
  qsizetype i = 0;
  auto skipBlanks = [&] {
    while (i < n && text[i].isSpace()) ++i;
  };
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
    if (i == n) return parts;
    if (text[i] != QLatin1Char('.')) return {};
    ++i;
    skipBlanks();
  }
}

} // namespace db

namespace db {

QString quoteString(const QString& text) {
  return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

} // namespace db
