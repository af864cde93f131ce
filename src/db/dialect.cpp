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

} // namespace db

namespace db {

QString quoteString(const QString& text) {
  return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

} // namespace db
