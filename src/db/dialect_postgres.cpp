#include <QRegularExpression>

#include "db/batchsplit.h"
#include "db/dialect_impl.h"

namespace db {

QStringList PostgresDialect::splitBatch(const QString& batch) const {
  SplitRules rules;
  rules.dollarQuotes = true;
  rules.nestedComments = true;
  rules.escapeStrings = true;
  rules.blocks = SplitRules::Blocks::PostgresAtomic;
  return splitStatementTexts(batch, rules);
}

QStringList PostgresDialect::splitMessages(const QString& text) const {
  // The driver joins the notices of one statement with ";" alone; a ";" that starts the
  // next notice is followed by its level.
  static const QRegularExpression next(QStringLiteral(";(?=(?:DEBUG|LOG|INFO|NOTICE|WARNING): )"));
  return text.split(next);
}

QString PostgresDialect::connectionQuery() const {
  // The server's address and port as the connection reached it; over a local socket there
  // is no address, so the socket folder names the server instead.
  return QStringLiteral(
      "select coalesce(host(inet_server_addr()) || ':' || inet_server_port(), "
      "current_setting('unix_socket_directories')), current_database(), session_user");
}

QString PostgresDialect::quoteName(const QString& name) const { return quoteNameStandard(name); }

QString quoteNameStandard(const QString& name) {
  return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

} // namespace db

namespace db {
namespace {

// Procedures, and functions that return one value: set-returning functions, aggregates and
// window functions are left out, as table-valued functions are on SQL Server. The two
// schemas of the server itself stand for SQL Server's sys.
QString pgCatalogueCondition(const CatalogueKinds& kinds) {
  QString c = QStringLiteral(" (0=1");
  if (kinds.procedures) c += QStringLiteral(" or p.prokind = 'p'");
  if (kinds.functions) c += QStringLiteral(" or (p.prokind = 'f' and not p.proretset)");
  c += QStringLiteral(")");
  if (!kinds.system) c += QStringLiteral(" and n.nspname not in ('pg_catalog', 'information_schema')");
  return c;
}

// The source of an entry: one function's as the server gives it; several overloads' one after
// another, each statement ended with ";" so that the text runs as it is shown.
QString overloadsSource() {
  return QStringLiteral(
      "case when count(*) = 1 then min(coalesce(pg_catalog.pg_get_functiondef(p.oid), ''))\n"
      "  else string_agg(rtrim(coalesce(pg_catalog.pg_get_functiondef(p.oid), ''), E'\\n') || ';', E'\\n'"
      " order by p.oid) end");
}

} // namespace

QString PostgresDialect::catalogueQuery(const CatalogueKinds& kinds) const {
  // Overloads share a name, and a schema and a name are what identify an entry; they become
  // one entry whose source holds every overload. The server keeps no creation or
  // modification time of a function.
  return QStringLiteral("select n.nspname, p.proname, null::timestamp, null::timestamp,\n  ") + overloadsSource() +
         QStringLiteral(
             ",\n"
             "  case when bool_and(p.prokind = 'p') then 'P' else 'FN' end\n"
             "from pg_catalog.pg_proc p join pg_catalog.pg_namespace n on n.oid = p.pronamespace\n"
             "where") +
         pgCatalogueCondition(kinds) + QStringLiteral("\ngroup by n.nspname, p.proname\norder by 2, 1");
}

QString PostgresDialect::catalogueOwnersQuery(const CatalogueKinds& kinds) const {
  return QStringLiteral(
             "select distinct n.nspname\n"
             "from pg_catalog.pg_proc p join pg_catalog.pg_namespace n on n.oid = p.pronamespace\n"
             "where") +
         pgCatalogueCondition(kinds) + QStringLiteral("\norder by 1");
}

QString PostgresDialect::dependenciesQuery() const {
  // The server records what a function calls only for bodies it parses when the function is
  // created (BEGIN ATOMIC); those come from pg_depend. Other bodies are text to the server,
  // so their calls are found in it: every name followed by "(" outside comments and string
  // literals, matched against the functions and procedures of the database (a name without
  // a schema in the caller's schema or the session's search path). Quoted names keep their
  // case, the others fold to lower case as the server folds them.
  return QStringLiteral(
      "with target as (\n"
      "  select p.oid, n.nspname as schema_name,\n"
      "    regexp_replace(p.prosrc, '--[^\\n]*|/\\*([^*]|\\*+[^*/])*\\*+/|''([^'']|'''')*''', ' ', 'g') as body\n"
      "  from pg_catalog.pg_proc p join pg_catalog.pg_namespace n on n.oid = p.pronamespace\n"
      "  where n.nspname = :Owner and p.proname = :Name),\n"
      "calls as (\n"
      "  select t.schema_name as caller_schema,\n"
      "    case when m[2] like '\"%' then replace(substr(m[2], 2, length(m[2]) - 2), '\"\"', '\"')"
      " else lower(m[2]) end as schema_part,\n"
      "    case when m[4] like '\"%' then replace(substr(m[4], 2, length(m[4]) - 2), '\"\"', '\"')"
      " else lower(m[4]) end as name_part\n"
      "  from target t cross join lateral pg_catalog.regexp_matches(t.body,\n"
      "    '((\"([^\"]|\"\")+\"|[A-Za-z_][A-Za-z0-9_$]*)\\s*\\.\\s*){0,1}(\"([^\"]|\"\")+\"|[A-Za-z_][A-Za-z0-9_$]*)\\s*\\(',"
      " 'g') m)\n"
      "select n.nspname || '.' || p.proname\n"
      "from calls c join pg_catalog.pg_proc p on p.proname = c.name_part\n"
      "  join pg_catalog.pg_namespace n on n.oid = p.pronamespace\n"
      "where p.prokind in ('f', 'p')\n"
      "  and (n.nspname = c.schema_part\n"
      "    or c.schema_part is null and (n.nspname = c.caller_schema"
      " or n.nspname = any(pg_catalog.current_schemas(true))))\n"
      "union\n"
      "select n.nspname || '.' || p.proname\n"
      "from target t join pg_catalog.pg_depend d on d.classid = 'pg_catalog.pg_proc'::pg_catalog.regclass"
      " and d.objid = t.oid\n"
      "    and d.refclassid = 'pg_catalog.pg_proc'::pg_catalog.regclass\n"
      "  join pg_catalog.pg_proc p on p.oid = d.refobjid\n"
      "  join pg_catalog.pg_namespace n on n.oid = p.pronamespace\n"
      "where p.prokind in ('f', 'p')\n"
      "order by 1");
}

QString PostgresDialect::objectParametersQuery() const {
  // :Owner and :Name are the parts of the name as the user wrote it; without an owner the
  // first schema of the session's path that has the name is the one a call would reach.
  // Every overload is a row group of its own (numbered by "overload"); argument types carry
  // no length or precision, the server keeps none for them.
  return QStringLiteral(
      "with procs as (\n"
      "  select p.oid, p.prokind, n.nspname,\n"
      "    pg_catalog.quote_ident(n.nspname) || '.' || pg_catalog.quote_ident(p.proname) as qualified,\n"
      "    coalesce(p.proallargtypes, p.proargtypes::oid[]) as types, p.proargmodes as modes, p.proargnames as names\n"
      "  from pg_catalog.pg_proc p join pg_catalog.pg_namespace n on n.oid = p.pronamespace\n"
      "  where p.proname = :Name\n"
      "    and (p.prokind = 'p' or (p.prokind = 'f' and not p.proretset))\n"
      "    and (n.nspname = :Owner or :Owner = '' and n.nspname = any(pg_catalog.current_schemas(true)))),\n"
      "chosen as (\n"
      "  select * from procs\n"
      "  where nspname = (select nspname from procs\n"
      "                   order by pg_catalog.array_position(pg_catalog.current_schemas(true), nspname) nulls last"
      " limit 1))\n"
      "select case when a.n is null then 0 else 1 end,\n"
      "  case c.prokind when 'p' then 'P' else 'FN' end as \"ObjType\",\n"
      "  pg_catalog.format_type(a.type, null) as \"PType\",\n"
      "  case when a.name <> '' then pg_catalog.quote_ident(a.name) else '' end as name,\n"
      "  null::int as max_length, null::int as precision, null::int as scale,\n"
      "  coalesce(a.mode in ('o', 'b'), false) as is_output,\n"
      "  c.qualified as \"ObjName\",\n"
      "  pg_catalog.dense_rank() over (order by c.oid) as overload,\n"
      "  coalesce(a.mode, 'i') as mode,\n"
      "  pg_catalog.pg_get_function_arg_default(c.oid, a.n::int) as \"default\"\n"
      "from chosen c\n"
      "  left join lateral rows from (pg_catalog.unnest(c.types), pg_catalog.unnest(c.modes),"
      " pg_catalog.unnest(c.names)) with ordinality as a(type, mode, name, n) on true\n"
      "order by c.oid, a.n");
}

} // namespace db

namespace db {

QString PostgresDialect::reloadObjectQuery(const QString& owner, const QString& name) const {
  // The same entry the catalogue made: every overload's source in one text, no dates.
  return QStringLiteral("select null::timestamp, null::timestamp,\n  ") + overloadsSource() +
         QStringLiteral(
             "\n"
             "from pg_catalog.pg_proc p join pg_catalog.pg_namespace n on n.oid = p.pronamespace\n"
             "where (p.prokind = 'p' or (p.prokind = 'f' and not p.proretset))\n"
             "  and n.nspname = ") +
         quoteString(owner) + QStringLiteral(" and p.proname = ") + quoteString(name) +
         QStringLiteral("\ngroup by n.nspname, p.proname");
}

} // namespace db

namespace db {

QString PostgresDialect::tableRowsQuery(const QString& owner, const QString& name, int rows,
                                        const QString& orderBy) const {
  QString sql = QStringLiteral("select * from ") + qualifiedName(owner, name);
  if (!orderBy.isEmpty()) sql += QLatin1String(" order by ") + orderBy;
  return sql + QStringLiteral(" limit %1").arg(rows);
}

// The server folds a bare name to lower case: one with a capital letter must be quoted.
bool PostgresDialect::isPlainColumnName(const QString& column) const {
  return Dialect::isPlainColumnName(column) && column == column.toLower();
}

QString PostgresDialect::tableInfoQuery(TableInfo item, const QString& owner, const QString& name, qint64) const {
  // The relation is found by its schema and name as literals: the object id the list holds
  // does not fit every oid, and a name never needs parsing this way.
  const QString relation = QStringLiteral(
                               "from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace\n"
                               "where n.nspname = ") +
                           quoteString(owner) + QStringLiteral(" and c.relname = ") + quoteString(name);
  const QString schemaAndName = quoteString(owner) + QStringLiteral(" and table_name = ") + quoteString(name);
  switch (item) {
  case TableInfo::Columns:
    return QStringLiteral(
               "select column_name, data_type, character_maximum_length, numeric_precision, numeric_scale,\n"
               "  is_nullable, column_default, ordinal_position\n"
               "from information_schema.columns where table_schema = ") +
           schemaAndName + QStringLiteral("\norder by ordinal_position");
  case TableInfo::Indexes:
    return QStringLiteral(
               "select i.relname as index_name, x.indisprimary as is_primary, x.indisunique as is_unique,\n"
               "  pg_catalog.pg_get_indexdef(x.indexrelid) as index_description\n"
               "from pg_catalog.pg_index x join pg_catalog.pg_class i on i.oid = x.indexrelid\n"
               "where x.indrelid = (select c.oid ") +
           relation + QStringLiteral(")\norder by 1");
  case TableInfo::Triggers:
    return QStringLiteral(
               "select t.tgname as trigger_name, t.tgenabled <> 'D' as is_enabled,\n"
               "  pg_catalog.pg_get_triggerdef(t.oid) as trigger_description\n"
               "from pg_catalog.pg_trigger t\n"
               "where not t.tgisinternal and t.tgrelid = (select c.oid ") +
           relation + QStringLiteral(")\norder by 1");
  case TableInfo::Privileges:
    return QStringLiteral(
               "select table_schema, table_name, grantor, grantee, privilege_type, is_grantable\n"
               "from information_schema.table_privileges where table_schema = ") +
           schemaAndName + QStringLiteral("\norder by grantee, privilege_type");
  case TableInfo::SpaceUsed:
    return QStringLiteral(
               "select c.relname as name, c.reltuples::bigint as rows,\n"
               "  pg_catalog.pg_size_pretty(pg_catalog.pg_total_relation_size(c.oid)) as reserved,\n"
               "  pg_catalog.pg_size_pretty(pg_catalog.pg_relation_size(c.oid)) as data,\n"
               "  pg_catalog.pg_size_pretty(pg_catalog.pg_indexes_size(c.oid)) as index_size\n") +
           relation;
  case TableInfo::Help:
    return QStringLiteral(
               "select c.relname as name, n.nspname as owner,\n"
               "  case c.relkind when 'r' then 'table' when 'p' then 'partitioned table' when 'v' then 'view'\n"
               "    when 'm' then 'materialized view' when 'f' then 'foreign table' else c.relkind::text end as type,\n"
               "  pg_catalog.pg_get_userbyid(c.relowner) as table_owner,\n"
               "  pg_catalog.obj_description(c.oid, 'pg_class') as description,\n"
               "  c.relnatts as columns, c.relhasindex as has_indexes, c.relhastriggers as has_triggers\n") +
           relation;
  case TableInfo::CatalogueRow:
    return QStringLiteral("select * from pg_catalog.pg_tables where schemaname = ") + quoteString(owner) +
           QStringLiteral(" and tablename = ") + quoteString(name);
  }
  return {};
}

QString PostgresDialect::viewDefinitionQuery(const QString& owner, const QString& name, qint64) const {
  // The server keeps a view's query only; the statement around it makes the text one that
  // runs as it is shown.
  return QStringLiteral(
             "select case c.relkind when 'm' then 'create materialized view ' else 'create or replace view ' end\n"
             "  || pg_catalog.quote_ident(n.nspname) || '.' || pg_catalog.quote_ident(c.relname) || ' as\n'\n"
             "  || pg_catalog.pg_get_viewdef(c.oid, true)\n"
             "from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace\n"
             "where c.relkind in ('v', 'm') and n.nspname = ") +
         quoteString(owner) + QStringLiteral(" and c.relname = ") + quoteString(name);
}

QString PostgresDialect::tableListQuery(bool tables, bool views, bool system) const {
  // Materialized views stand with the views, partitioned tables with the tables. The row
  // count is the server's estimate from its statistics, read without scanning a table; a
  // table never analysed has -1 there and shows 0. The server keeps no creation time.
  QString kinds = QStringLiteral("(0=1");
  if (tables) kinds += QStringLiteral(" or c.relkind in ('r', 'p')");
  if (views) kinds += QStringLiteral(" or c.relkind in ('v', 'm')");
  kinds += QLatin1Char(')');
  QString where = QStringLiteral("where ") + kinds;
  if (!system)
    where += QStringLiteral(
        " and n.nspname not in ('pg_catalog', 'information_schema')"
        " and n.nspname not like 'pg\\_toast%' and n.nspname not like 'pg\\_temp\\_%'");
  return QStringLiteral(
             "select c.oid::int8, n.nspname, c.relname, null::timestamp,\n"
             "  case when c.relkind = 'v' or c.reltuples < 0 then 0 else c.reltuples::int8 end,\n"
             "  case when c.relkind in ('v', 'm') then 'V' else 'U' end\n"
             "from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace\n") +
         where + QStringLiteral("\norder by 3, 2");
}

// --- editable set ---

namespace {

QString postgresRelation(const QString& schema, const QString& name) {
  return QStringLiteral(
             "(select c.oid from pg_class c join pg_namespace n on n.oid = c.relnamespace "
             "where n.nspname = %1 and c.relname = %2)")
      .arg(quoteString(schema.isEmpty() ? QStringLiteral("public") : schema), quoteString(name));
}

} // namespace

QString PostgresDialect::tableKeyQuery(const QString& schema, const QString& name) const {
  return QStringLiteral(
             "select i.indexrelid::bigint, a.attname::text from pg_index i "
             "join pg_attribute a on a.attrelid = i.indrelid and a.attnum = any(i.indkey) "
             "where i.indrelid = %1 and i.indpred is null and i.indexprs is null and i.indisvalid "
             "and (i.indisprimary or (i.indisunique and not exists (select 1 from pg_attribute n "
             "where n.attrelid = i.indrelid and n.attnum = any(i.indkey) and not n.attnotnull))) "
             "order by i.indisprimary desc, i.indexrelid, array_position(i.indkey::int2[], a.attnum)")
      .arg(postgresRelation(schema, name));
}

QString PostgresDialect::generatedColumnsQuery(const QString& schema, const QString& name) const {
  return QStringLiteral(
             "select attname::text from pg_attribute where attrelid = %1 and attnum > 0 "
             "and not attisdropped and (attidentity <> '' or attgenerated <> '')")
      .arg(postgresRelation(schema, name));
}

QString PostgresDialect::returningClause(const QStringList& quotedColumns) const {
  if (quotedColumns.isEmpty()) return {};
  return QStringLiteral("returning ") + quotedColumns.join(QStringLiteral(", "));
}

QString PostgresDialect::comparableText(const QString& quotedColumn) const { return quotedColumn + "::text"; }

} // namespace db
