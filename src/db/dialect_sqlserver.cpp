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
         quoteString(owner) + QStringLiteral(" and O.name=") + quoteString(name);
}

} // namespace db
