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

QString SqliteDialect::tableRowsQuery(const QString& owner, const QString& name, int rows,
                                      const QString& orderBy) const {
  QString sql = QStringLiteral("select * from ") + qualifiedName(owner, name);
  if (!orderBy.isEmpty()) sql += QLatin1String(" order by ") + orderBy;
  return sql + QStringLiteral(" limit %1").arg(rows);
}

QString SqliteDialect::tableInfoQuery(TableInfo item, const QString& owner, const QString& name, qint64) const {
  // The pragmas take the table's name and the schema as values, so literals reach them
  // unparsed.
  const QString args = quoteString(name) + QStringLiteral(", ") + quoteString(owner);
  const QString master = QStringLiteral("from ") + quoteName(owner) + QStringLiteral(".sqlite_master where ");
  switch (item) {
  case TableInfo::Columns:
    return QStringLiteral("select cid, name, type, \"notnull\", dflt_value, pk from pragma_table_info(") + args +
           QStringLiteral(") order by cid");
  case TableInfo::Indexes:
    return QStringLiteral(
               "select l.name as index_name, l.\"unique\" as is_unique, l.origin, l.partial,\n"
               "  (select group_concat(i.name, ', ') from pragma_index_info(l.name, ") +
           quoteString(owner) + QStringLiteral(") i) as index_keys\nfrom pragma_index_list(") + args +
           QStringLiteral(") l order by 1");
  case TableInfo::Triggers:
    return QStringLiteral("select name as trigger_name, sql ") + master +
           QStringLiteral("type = 'trigger' and tbl_name = ") + quoteString(name) + QStringLiteral(" order by 1");
  case TableInfo::Privileges: return {}; // a database file has no users and grants nothing
  case TableInfo::SpaceUsed:
    // The rows are counted exactly; the pages come from dbstat, where the library has it.
    return QStringLiteral("select ") + quoteString(name) + QStringLiteral(" as name, (select count(*) from ") +
           qualifiedName(owner, name) + QStringLiteral(") as rows,\n  (select sum(pgsize) from dbstat(") +
           quoteString(owner) + QStringLiteral(") where name = ") + quoteString(name) + QStringLiteral(") as bytes");
  case TableInfo::Help:
    return QStringLiteral("select type, name, tbl_name, sql ") + master + QStringLiteral("name = ") + quoteString(name);
  case TableInfo::CatalogueRow:
    return QStringLiteral("select * ") + master + QStringLiteral("type = 'table' and name = ") + quoteString(name);
  }
  return {};
}

QString SqliteDialect::viewDefinitionQuery(const QString& owner, const QString& name, qint64) const {
  return QStringLiteral("select sql from ") + quoteName(owner) +
         QStringLiteral(".sqlite_master where type = 'view' and name = ") + quoteString(name);
}

QString SqliteDialect::tableListQuery(bool tables, bool views, bool system) const {
  // The file keeps no creation time; the counts come per table (tableRowCountQuery). The
  // database's own tables (sqlite_sequence, sqlite_stat1) are its system objects.
  QString where = QStringLiteral("where (0=1");
  if (tables) where += QStringLiteral(" or type = 'table'");
  if (views) where += QStringLiteral(" or type = 'view'");
  where += QLatin1Char(')');
  if (!system) where += QStringLiteral(" and name not like 'sqlite\\_%' escape '\\'");
  return QStringLiteral(
             "select rowid, 'main', name, null, 0, case type when 'view' then 'V' else 'U' end\n"
             "from main.sqlite_master\n") +
         where + QStringLiteral("\norder by 3, 2");
}

QString SqliteDialect::tableRowCountQuery(const QString& owner, const QString& name) const {
  return QStringLiteral("select count(*) from ") + qualifiedName(owner, name);
}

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
