#include "db/dialect_impl.h"

namespace db {

QStringList SqlServerDialect::splitBatch(const QString& batch) const {
  // The server splits the batch itself; a text of nothing but blanks would only earn an
  // error, so it runs nothing.
  return batch.trimmed().isEmpty() ? QStringList() : QStringList{batch};
}

QString SqlServerDialect::connectionQuery() const {
  return QStringLiteral("select @@servername,db_name(),suser_name()");
}

QString SqlServerDialect::quoteName(const QString& name) const {
  return QLatin1Char('[') + QString(name).replace(QLatin1Char(']'), QLatin1String("]]")) + QLatin1Char(']');
}

QString SqlServerDialect::stringLiteral(const QString& text) const { return QLatin1Char('N') + quoteString(text); }

} // namespace db

namespace db {
namespace {

// The condition shared by the entries and their owners: the kinds asked for, and the sys
// schema left out unless system objects are wanted.
QString catalogueCondition(const CatalogueKinds& kinds) {
  QString c = QStringLiteral(" (0=1");
  if (kinds.procedures) c += QStringLiteral(" or O.type='P'");
  if (kinds.functions) c += QStringLiteral(" or O.type='FN'");
  c += QStringLiteral(")");
  if (!kinds.system) c += QStringLiteral(" and schema_name(O.schema_id)<>'sys'");
  return c;
}

} // namespace

QString SqlServerDialect::catalogueQuery(const CatalogueKinds& kinds) const {
  return QStringLiteral(
             "select schema_name(O.schema_id),O.name,O.create_date,O.modify_date,isnull(C.definition,''),"
             "rtrim(O.type) from sys.all_objects O join sys.all_sql_modules C on C.object_id=O.object_id where\r\n") +
         catalogueCondition(kinds) + QStringLiteral(" order by 2,1\r\n");
}

QString SqlServerDialect::catalogueOwnersQuery(const CatalogueKinds& kinds) const {
  return QStringLiteral(
             "select distinct schema_name(O.schema_id) from sys.all_objects O join sys.all_sql_modules C on "
             "C.object_id=O.object_id where\r\n") +
         catalogueCondition(kinds) + QStringLiteral("\r\n order by 1\r\n");
}

QString SqlServerDialect::dependenciesQuery() const {
  // The server parses the module and names what it references; errors inside (an object
  // that no longer compiles) end in an empty result rather than a failure.
  return QStringLiteral(
      "declare @PrcName nvarchar (517)\r\n"
      "\r\n"
      "select @PrcName = :PrcName\r\n"
      "\r\n"
      "begin try\r\n"
      "    select distinct isnull(referenced_schema_name,'dbo')+'.'+referenced_entity_name\r\n"
      "    from sys.dm_sql_referenced_entities(@PrcName,'OBJECT')\r\n"
      "    where referenced_server_name is null\r\n"
      "      and referenced_database_name is null\r\n"
      "      and referenced_minor_name is null\r\n"
      "      and referenced_class=1\r\n"
      "      and objectproperty(object_id(isnull(referenced_schema_name,'dbo')+'.'+referenced_entity_name), "
      "N'IsExecuted')=1\r\n"
      "    order by 1\r\n"
      "end try\r\n"
      "begin catch\r\n"
      "end catch\r\n");
}

} // namespace db

namespace db {

QString SqlServerDialect::reloadObjectQuery(const QString& owner, const QString& name) const {
  return QStringLiteral(
             "select O.create_date,O.modify_date,C.definition from sys.all_objects O join sys.all_sql_modules C on "
             "C.object_id=O.object_id where schema_name(O.schema_id)=") +
         stringLiteral(owner) + QStringLiteral(" and O.name=") + stringLiteral(name);
}

QString SqlServerDialect::objectParametersQuery() const {
  // The name goes through object_id(), which takes it as a call would: bare, qualified or
  // bracketed. Table-valued and inline functions are not found. The message is a Unicode
  // literal: a plain one would reach a database of a Latin collation as question marks.
  return QStringLiteral(
      "declare @ObjName nvarchar(128),\r\n"
      "        @ObjType char(255),\r\n"
      "        @ObjID   int\r\n"
      "\r\n"
      "select @ObjName = :ObjName\r\n"
      "\r\n"
      "select @ObjID=object_id,@ObjType=type from sys.all_objects where object_id=object_id(@ObjName) and type "
      "in('P','FN')\r\n"
      "if @ObjID is null throw 51000, N'Процедура или функция не найдена в базе данных.', 1;\r\n"
      "\r\n"
      "if exists(select * from sys.all_parameters where object_id=@ObjID)\r\n"
      "    select 1,rtrim(@ObjType) as ObjType,type_name(system_type_id) as PType,* from sys.all_parameters where "
      "object_id=@ObjID order by parameter_id\r\n"
      "else\r\n"
      "    select 0,rtrim(@ObjType) as ObjType\r\n"
      "\r\n");
}

} // namespace db

namespace db {
namespace {

// A name in a string literal: plain for ASCII, so the statements read as they always have;
// N'...' for any other alphabet, which a plain literal would turn into question marks.
QString nameLiteral(const SqlServerDialect& dialect, const QString& text) {
  for (const QChar c : text)
    if (c.unicode() >= 0x80) return dialect.stringLiteral(text);
  return quoteString(text);
}

// sp_columns and sp_table_privileges take the names as LIKE patterns: "_", "%" and "["
// stand for themselves only inside brackets, else "a_b" also finds "axb" and "t[1]" nothing.
QString likeLiteral(const QString& name) {
  QString out;
  for (const QChar c : name) {
    const bool wildcard = c == u'_' || c == u'%' || c == u'[';
    if (wildcard) out += QLatin1Char('[');
    out += c;
    if (wildcard) out += QLatin1Char(']');
  }
  return out;
}

} // namespace

// --- editable set ---

namespace {

QString sqlServerObject(const SqlServerDialect& d, const QString& schema, const QString& name) {
  return QStringLiteral("object_id(") +
         d.stringLiteral(d.qualifiedName(schema.isEmpty() ? QStringLiteral("dbo") : schema, name)) + QLatin1Char(')');
}

} // namespace

QString SqlServerDialect::tableRowsQuery(const QString& owner, const QString& name, int rows,
                                         const QString& orderBy) const {
  QString sql = QStringLiteral("select top %1 * from ").arg(rows) + qualifiedName(owner, name);
  if (!orderBy.isEmpty()) sql += QLatin1String(" order by ") + orderBy;
  return sql;
}

QString SqlServerDialect::tableInfoQuery(TableInfo item, const QString& owner, const QString& name,
                                         qint64 objectId) const {
  // The procedures take the names as strings: each is a literal, and the key a literal of
  // the bracketed name, so that a quote or a bracket in a name stays inside it.
  const QString key = nameLiteral(*this, qualifiedName(owner, name));
  const QString named = QStringLiteral("@table_name=") + nameLiteral(*this, likeLiteral(name)) +
                        QStringLiteral(",@table_owner=") + nameLiteral(*this, likeLiteral(owner));
  switch (item) {
  case TableInfo::Columns: return QStringLiteral("sp_columns ") + named;
  case TableInfo::Indexes: return QStringLiteral("sp_helpindex ") + key;
  case TableInfo::Triggers: return QStringLiteral("sp_helptrigger ") + key;
  case TableInfo::Privileges: return QStringLiteral("sp_table_privileges ") + named;
  case TableInfo::SpaceUsed: return QStringLiteral("sp_spaceused ") + key;
  case TableInfo::Help: return QStringLiteral("sp_help ") + key;
  case TableInfo::CatalogueRow: return QStringLiteral("select * from sys.tables where object_id=%1").arg(objectId);
  }
  return {};
}

QString SqlServerDialect::viewDefinitionQuery(const QString&, const QString&, qint64 objectId) const {
  return QStringLiteral("select definition from sys.all_sql_modules where object_id=%1").arg(objectId);
}

QString SqlServerDialect::tableListQuery(bool tables, bool views, bool system) const {
  // The options go in as the literals 0 and 1 where the statement takes its parameters: the
  // text sent differs from the parameterised one only in those three places.
  auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
  return QStringLiteral(
             "declare @LoadTable tinyint,\r\n"
             "        @LoadView  tinyint,\r\n"
             "        @LoadSys   tinyint\r\n"
             "\r\n"
             "select @LoadTable = %1,\r\n"
             "       @LoadView  = %2,\r\n"
             "       @LoadSys   = %3\r\n"
             "\r\n"
             "select O.object_id,schema_name(O.schema_id),O.name,O.create_date,isnull((select sum(rows) from "
             "sys.partitions where object_id=o.object_id and index_id in(0,1)),0),rtrim(O.type)\r\n"
             "from sys.all_objects O\r\n"
             "where ((O.type='U' and @LoadTable=1) or (O.type='V' and @LoadView=1)) and (O.object_id>0 or "
             "@LoadSys=1)\r\n"
             "order by 3,2\r\n")
      .arg(flag(tables), flag(views), flag(system));
}

QString SqlServerDialect::tableKeyQuery(const QString& schema, const QString& name) const {
  return QStringLiteral(
             "select i.index_id, c.name from sys.indexes i "
             "join sys.index_columns ic on ic.object_id = i.object_id and ic.index_id = i.index_id "
             "join sys.columns c on c.object_id = ic.object_id and c.column_id = ic.column_id "
             "where i.object_id = %1 and ic.is_included_column = 0 and (i.is_primary_key = 1 or "
             "(i.is_unique = 1 and i.has_filter = 0 and not exists (select * from sys.index_columns n "
             "join sys.columns nc on nc.object_id = n.object_id and nc.column_id = n.column_id "
             "where n.object_id = i.object_id and n.index_id = i.index_id and nc.is_nullable = 1))) "
             "order by i.is_primary_key desc, i.index_id, ic.key_ordinal")
      .arg(sqlServerObject(*this, schema, name));
}

QString SqlServerDialect::generatedColumnsQuery(const QString& schema, const QString& name) const {
  return QStringLiteral(
             "select name from sys.columns where object_id = %1 and "
             "(is_identity = 1 or is_computed = 1 or system_type_id = 189)")
      .arg(sqlServerObject(*this, schema, name));
}

// The server sends a result's base tables and columns only in browse mode, which the
// driver does not ask for; browse information mode 1 of the documented describing procedure
// gives the same facts, views resolved to their tables.
QString SqlServerDialect::resultSourcesQuery(const QString& query) const {
  return QStringLiteral("exec sp_describe_first_result_set @tsql = %1, @params = NULL, @browse_information_mode = 1")
      .arg(stringLiteral(query));
}

QString SqlServerDialect::outputClause(const QStringList& quotedColumns) const {
  if (quotedColumns.isEmpty()) return {};
  QStringList out;
  for (const QString& c : quotedColumns) out.append(QStringLiteral("inserted.") + c);
  return QStringLiteral("output ") + out.join(QStringLiteral(", "));
}

QString SqlServerDialect::comparableText(const QString& quotedColumn) const {
  return QStringLiteral("cast(%1 as nvarchar(max))").arg(quotedColumn);
}

} // namespace db
