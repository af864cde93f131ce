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

namespace db {
namespace {

// A database file has no procedures or functions of its own; the code it keeps is in its
// triggers and views, so those are its catalogue: triggers stand with the procedures, views
// with the functions. Everything belongs to the schema main and carries no dates.
QString sqliteCatalogueCondition(const CatalogueKinds& kinds) {
  QString c = QStringLiteral(" (0=1");
  if (kinds.procedures) c += QStringLiteral(" or type = 'trigger'");
  if (kinds.functions) c += QStringLiteral(" or type = 'view'");
  return c + QStringLiteral(")");
}

} // namespace

QString SqliteDialect::catalogueQuery(const CatalogueKinds& kinds) const {
  return QStringLiteral(
             "select 'main', name, null, null, coalesce(sql, ''), case type when 'view' then 'FN' else 'P' end\n"
             "from sqlite_master where") +
         sqliteCatalogueCondition(kinds) + QStringLiteral("\norder by 2, 1");
}

QString SqliteDialect::catalogueOwnersQuery(const CatalogueKinds& kinds) const {
  return QStringLiteral("select distinct 'main' from sqlite_master where") + sqliteCatalogueCondition(kinds);
}

// What a trigger or view uses is not recorded anywhere, and neither calls anything.
QString SqliteDialect::dependenciesQuery() const { return {}; }

} // namespace db

namespace db {

QString SqliteDialect::reloadObjectQuery(const QString& owner, const QString& name) const {
  return QStringLiteral(
             "select null, null, coalesce(sql, '') from sqlite_master where type in ('trigger', 'view') "
             "and 'main' = ") +
         quoteString(owner) + QStringLiteral(" and name = ") + quoteString(name);
}

} // namespace db

namespace db {

// --- editable set ---

QString SqliteDialect::tableKeyQuery(const QString&, const QString& name) const {
  const QString table = quoteString(name);
  return QStringLiteral(
             "select 0, name from pragma_table_info(%1) where pk > 0 "
             "union all select * from (select l.seq + 1, i.name from pragma_index_list(%1) l "
             "join pragma_index_info(l.name) i where l.\"unique\" and l.partial = 0 and not exists "
             "(select 1 from pragma_index_info(l.name) x join pragma_table_info(%1) c on c.name = x.name "
             "where c.\"notnull\" = 0 and c.pk = 0) order by l.seq, i.seqno)")
      .arg(table);
}

QString SqliteDialect::generatedColumnsQuery(const QString&, const QString& name) const {
  return QStringLiteral("select name from pragma_table_xinfo(%1) where hidden in (2, 3)").arg(quoteString(name));
}

// The driver runs "returning" but drops the rows it gives.
QString SqliteDialect::lastInsertedRowCondition() const { return QStringLiteral("rowid = last_insert_rowid()"); }

} // namespace db
