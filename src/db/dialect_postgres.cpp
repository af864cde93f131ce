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
