/*
 * Lists the drivers and data sources that the ODBC driver manager reports, each as a name and a
 * description. Each list is read by calling the enumeration function with SQL_FETCH_FIRST and then
 * SQL_FETCH_NEXT until a call does not succeed. A driver's description is taken from its
 * null-separated attribute list by the helper.
 */
#include "db/drivers.h"

#include "db/odbc.h"

namespace db {
namespace {

// Attributes come as "key=value\0key=value\0\0".
QString attribute(const SQLWCHAR* list, qsizetype capacity, const QString& key) {
  // Walks the list one entry at a time: each entry's length is measured within the rest of the
  // buffer, and the next entry starts one past its null. An empty entry (the closing null) ends
  // the walk.
  qsizetype i = 0;
  while (i < capacity && list[i]) {
    qsizetype length = odbc::wideLength(list + i, capacity - i);
    QString entry = odbc::fromWide(list + i, length);
    qsizetype eq = entry.indexOf(QLatin1Char('='));
    // The key needs at least one character before '=', is trimmed and compared without regard to
    // case, and the first match wins. For example, "Description = Fast driver" yields "Fast
    // driver".
    if (eq > 0 && entry.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) return entry.mid(eq + 1).trimmed();
    i += length + 1;
  }
  return {};
}

} // namespace

QList<DriverInfo> installedDrivers() {
  QList<DriverInfo> result;
  SQLHENV env = odbc::environment();
  SQLWCHAR name[512];
  SQLWCHAR attributes[4096];
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLSMALLINT nameLength = 0, attributesLength = 0;
    SQLRETURN rc = SQLDriversW(env, direction, name, SQLSMALLINT(std::size(name)), &nameLength, attributes,
                               SQLSMALLINT(std::size(attributes)), &attributesLength);
    // A failure ends the loop just as the end of the list does, so the result holds whatever was
    // found before it.
    if (!odbc::succeeded(rc)) break;
    direction = SQL_FETCH_NEXT;
    // Forces two closing nulls, so that attribute() stops inside the buffer even if the list was
    // cut to fit.
    attributes[std::size(attributes) - 1] = 0;
    attributes[std::size(attributes) - 2] = 0;
    result.append({odbc::fromWide(name, odbc::wideLength(name, std::size(name))),
                   attribute(attributes, std::size(attributes), QStringLiteral("Description"))});
  }
  return result;
}

QList<DriverInfo> dataSources() {
  QList<DriverInfo> result;
  SQLHENV env = odbc::environment();
  SQLWCHAR name[SQL_MAX_DSN_LENGTH * 4 + 1];
  SQLWCHAR description[1024];
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLSMALLINT nameLength = 0, descriptionLength = 0;
    SQLRETURN rc = SQLDataSourcesW(env, direction, name, SQLSMALLINT(std::size(name)), &nameLength, description,
                                   SQLSMALLINT(std::size(description)), &descriptionLength);
    if (!odbc::succeeded(rc)) break;
    direction = SQL_FETCH_NEXT;
    result.append({odbc::fromWide(name, odbc::wideLength(name, std::size(name))),
                   odbc::fromWide(description, odbc::wideLength(description, std::size(description)))});
  }
  return result;
}

} // namespace db
