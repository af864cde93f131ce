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
