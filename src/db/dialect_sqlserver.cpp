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
