#include "db/connstring.h"

#include <QDir>
#include <QStringList>

namespace db {
namespace {

// Drivers differ in what they unquote. The driver manager and the SQL Server drivers follow
// the ODBC rule ({...} with }} for }); the PostgreSQL driver does so for the password only:
// other values it reads up to the next ";", except that one beginning with "{" runs to the
// matching "}" and keeps its braces. The SQLite driver never unquotes, taking everything up
// to the next ";" as it is. A value with a ";", or one beginning with "{" for the PostgreSQL
// driver, cannot reach those two intact; it goes in braces anyway, so that the connection
// fails on the value shown in braces instead of silently using a cut value (the SQLite
// driver would create a new file there) or losing the fields after it into the value.
enum class Quoting { Odbc, BracedTokens, Literal };

QString quoted(const QString& value, Quoting quoting) {
  const bool cut = value.contains(QLatin1Char(';'));
  const bool swallows = value.startsWith(QLatin1Char('{'));
  if (quoting == Quoting::Literal && !cut) return value;
  if (quoting == Quoting::BracedTokens && !cut && !swallows) return value;
  return quoteOdbcValue(value);
}

class Parts {
public:
  explicit Parts(Quoting quoting) : m_quoting(quoting) {}
  // The driver manager reads the driver's name itself and always follows the rule.
  void addDriver(const QString& name) {
    m_parts.append(QStringLiteral("Driver={%1}").arg(QString(name).replace(QLatin1Char('}'), QLatin1String("}}"))));
  }
  void add(const char* key, const QString& value) { add(key, value, m_quoting); }
  void add(const char* key, const QString& value, Quoting quoting) {
    if (!value.isEmpty()) m_parts.append(QLatin1String(key) + '=' + quoted(value, quoting));
  }
  QString text() const { return m_parts.join(QLatin1Char(';')); }

private:
  Quoting m_quoting;
  QStringList m_parts;
};

struct HostPort {
  QString host;
  QString port;
};

HostPort splitHostPort(const QString& server, const QString& defaultPort) {
  QString s = server.trimmed();
  qsizetype sep = s.lastIndexOf(QLatin1Char(','));
  if (sep < 0 && s.startsWith(QLatin1Char('['))) {
    qsizetype close = s.indexOf(QLatin1Char(']'));
    if (close > 0) {
      QString rest = s.mid(close + 1);
      QString port = rest.startsWith(QLatin1Char(':')) ? rest.mid(1).trimmed() : QString();
      return {s.mid(1, close - 1), port.isEmpty() ? defaultPort : port};
    }
  }
  // More than one colon without brackets is an IPv6 address without a port.
  if (sep < 0 && s.count(QLatin1Char(':')) == 1) sep = s.indexOf(QLatin1Char(':'));
  if (sep < 0) return {s, defaultPort};
  QString port = s.mid(sep + 1).trimmed();
  return {s.left(sep).trimmed(), port.isEmpty() ? defaultPort : port};
}

// Every driver here unquotes a password by the ODBC rule.
void addLogin(Parts& parts, const ConnectParams& p, const char* userKey, const char* passwordKey) {
  parts.add(userKey, p.user);
  parts.add(passwordKey, p.password, Quoting::Odbc);
}

} // namespace

QString quoteOdbcValue(const QString& value) {
  if (value.isEmpty()) return value;
  bool plain = !value.front().isSpace() && !value.back().isSpace();
  for (QChar c : value) {
    if (c == u';' || c == u'{' || c == u'}' || c == u'=') plain = false;
  }
  return plain ? value
               : QLatin1Char('{') + QString(value).replace(QLatin1Char('}'), QLatin1String("}}")) + QLatin1Char('}');
}

DriverKind driverKind(const QString& driverName) {
  if (driverName.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive) ||
      driverName.contains(QLatin1String("FreeTDS"), Qt::CaseInsensitive))
    return DriverKind::SqlServer;
  if (driverName.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive)) return DriverKind::PostgreSQL;
  if (driverName.contains(QLatin1String("SQLite"), Qt::CaseInsensitive)) return DriverKind::SQLite;
  return DriverKind::Other;
}

QString buildConnectionString(const ConnectParams& p) {
  if (p.isDataSource) {
    // Which driver is behind the data source is not known here: the cautious quoting.
    Parts parts(Quoting::BracedTokens);
    parts.add("DSN", p.driver);
    parts.add("Database", p.database);
    addLogin(parts, p, "UID", "PWD");
    return parts.text();
  }
  const DriverKind kind = driverKind(p.driver);
  Parts parts(kind == DriverKind::PostgreSQL ? Quoting::BracedTokens
              : kind == DriverKind::SQLite   ? Quoting::Literal
                                             : Quoting::Odbc);
  parts.addDriver(p.driver);
  switch (kind) {
  case DriverKind::SqlServer:
    parts.add("Server", p.server.trimmed());
    parts.add("Database", p.database);
    if (p.winAuth) parts.add("Trusted_Connection", QStringLiteral("Yes"));
    else
      addLogin(parts, p, "UID", "PWD");
    if (p.driver.contains(QLatin1String("FreeTDS"), Qt::CaseInsensitive)) {
      parts.add("ClientCharset", QStringLiteral("UTF-8"));
      // Left to guess the protocol version, FreeTDS retries after a login timeout and the
      // retry never ends. Servers answer a newer version with the one they speak.
      parts.add("TDS_Version", QStringLiteral("7.4"));
    }
    break;
  case DriverKind::PostgreSQL: {
    HostPort hp = splitHostPort(p.server, QStringLiteral("5432"));
    parts.add("Server", hp.host);
    parts.add("Port", hp.port);
    parts.add("Database", p.database);
    addLogin(parts, p, "Uid", "Pwd");
    parts.add("BoolsAsChar", QStringLiteral("0"));
    break;
  }
  case DriverKind::SQLite: {
    QString folder = p.server.trimmed();
    QString path = folder.isEmpty() || QDir::isAbsolutePath(p.database) ? p.database
                                                                        : QDir(folder).filePath(p.database);
    parts.add("Database", path);
    break;
  }
  case DriverKind::DataSource:
  case DriverKind::Other:
    parts.add("Server", p.server.trimmed());
    parts.add("Database", p.database);
    addLogin(parts, p, "UID", "PWD");
    break;
  }
  return parts.text();
}

} // namespace db
