#include "db/batchsplit.h"
#include "db/dialect_impl.h"

namespace db {

QStringList SqliteDialect::splitBatch(const QString& batch) const {
  SplitRules rules;
  rules.bracketNames = true;
  rules.blocks = SplitRules::Blocks::SqliteTrigger;
  return splitStatementTexts(batch, rules);
}

QString SqliteDialect::connectionQuery() const {
  // A file has no server and no login: the server is 'localhost', the database is the file
  // name of the main database (without its folder; 'main' for one in memory) and the login
  // is always 'sqlite'.
  return QStringLiteral(
      "select 'localhost', coalesce(nullif(substr(file, length(rtrim(file, replace(file, '/', ''))) + 1), ''), "
      "'main'), 'sqlite' from pragma_database_list where name = 'main'");
}

QString SqliteDialect::quoteName(const QString& name) const { return quoteNameStandard(name); }

} // namespace db
