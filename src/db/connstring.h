#pragma once
// Connection strings from what the connect dialog asks for: a driver (or a data source), a
// server, a database, a login. How the two fields "server" and "database" are used:
//
//   SQL Server (drivers named "...SQL Server..." or "FreeTDS")
//     server    host name or address, "host\instance" for a named instance, "host,port"
//               for a fixed port.
//     database  the initial database (empty: the login's default).
//     login     user and password, or the Windows account (Trusted_Connection=Yes).
//     FreeTDS also gets ClientCharset=UTF-8, so non-Latin text survives, and TDS_Version=7.4:
//     when it has to guess the version, it hangs for good after a login timeout.
//   PostgreSQL
//     server    "host", "host:port" or "host,port" ("[::1]:5433" for an IPv6 address
//               with a port); the port is 5432 unless given.
//     database  the database to connect to.
//     Booleans are asked for as booleans (BoolsAsChar=0), not as 1-character text.
//   SQLite
//     server    the folder the database file is in.
//     database  the file name inside that folder; an absolute path ignores the folder.
//     There is no login. A file that does not exist is created.
//   Data source (DSN)
//     server    not used: the data source knows it.
//     database  overrides the data source's database when given; so do user and password.
//   Other drivers get Server, Database, UID and PWD, which most drivers understand.
//
// Quoting: the SQL Server drivers unquote every value by the ODBC rule; the PostgreSQL
// driver only the password, the SQLite driver nothing (both read a value up to the next
// ";" literally, braces included; the PostgreSQL driver reads a value that begins with "{"
// up to its matching "}", braces kept). So values are quoted only where the driver unquotes
// them, and a ";" in a PostgreSQL database or user name or in a SQLite path, or a leading
// "{" in a PostgreSQL value, cannot be passed at all (such a value goes in braces, the
// fields after it stay fields of their own, and the connection fails on the braced value).
//
// Parts left empty are left out of the string.
#include <QString>

namespace db {

// An attribute value as the ODBC syntax needs it: as it is when it can stand alone, else
// in braces with every "}" doubled (values with ; { } = or blanks at either end).
QString quoteOdbcValue(const QString& value);

enum class DriverKind { SqlServer, PostgreSQL, SQLite, DataSource, Other };

// By the driver's name as registered with the driver manager.
DriverKind driverKind(const QString& driverName);

struct ConnectParams {
  QString driver; // the driver's name, or the data source's name when isDataSource
  bool isDataSource = false;
  QString server;
  QString database;
  QString user;
  QString password;
  bool winAuth = false;
};

QString buildConnectionString(const ConnectParams& params);

} // namespace db
