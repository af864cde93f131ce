// Connection strings from the connect dialog's fields, and the drivers really reading them.
#include <QtTest>

#include "db/connstring.h"
#include "dbtest.h"
#include "testenv.h"

using db::ConnectParams;
using db::DriverKind;

// Needed so ConnectParams can be a column type in build_data.
Q_DECLARE_METATYPE(ConnectParams)

class TestConnString : public QObject {
  Q_OBJECT

private slots:
  void quoteOdbcValue_data();
  void quoteOdbcValue();
  void driverKind_data();
  void driverKind();
  void build_data();
  void build();
  void awkwardPasswordLogsIn();
  void wrongPasswordReportsTheServer();
  void leadingBraceKeepsTheUser();
  void sqliteFileInAnAwkwardFolder();
  void nonAsciiDatabaseName();
};

// A value is braced when it holds ";", "{", "}" or "=", or has a blank at either end. Inside the
// braces each "}" is doubled and "{" is left alone. For example, "a}" becomes "{" + "a}}" + "}" =
// "{a}}}". Empty values and blanks inside a value stay bare.
void TestConnString::quoteOdbcValue_data() {
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("quoted");
  QTest::newRow("empty") << ""
                         << "";
  QTest::newRow("plain, inner blanks") << "my db"
                                       << "my db";
  QTest::newRow("all specials") << "p;w}d=1{x"
                                << "{p;w}}d=1{x}";
  QTest::newRow("closing brace only") << "a}"
                                      << "{a}}}";
  QTest::newRow("leading blank") << " x"
                                 << "{ x}";
  QTest::newRow("trailing blank") << "x "
                                  << "{x }";
}

void TestConnString::quoteOdbcValue() {
  QFETCH(QString, value);
  QTEST(db::quoteOdbcValue(value), "quoted");
}

// The kind comes from the driver's name. Both SQL Server's own driver and FreeTDS map to
// SqlServer, and any name that is not recognised gives Other.
void TestConnString::driverKind_data() {
  QTest::addColumn<QString>("driver");
  QTest::addColumn<int>("kind");
  QTest::newRow("Microsoft") << "ODBC Driver 18 for SQL Server" << int(DriverKind::SqlServer);
  QTest::newRow("FreeTDS") << "FreeTDS" << int(DriverKind::SqlServer);
  QTest::newRow("PostgreSQL") << "PostgreSQL Unicode" << int(DriverKind::PostgreSQL);
  QTest::newRow("SQLite") << "SQLite3" << int(DriverKind::SQLite);
  QTest::newRow("other") << "MySQL ODBC 8.0 Unicode Driver" << int(DriverKind::Other);
}

void TestConnString::driverKind() {
  QFETCH(QString, driver);
  QTEST(int(db::driverKind(driver)), "kind");
}

// As the rows use them, the ConnectParams fields are: driver or data source name, whether it is a
// data source, server, database, user, password, and Windows login. Empty fields leave their key
// out. FreeTDS adds ClientCharset and TDS_Version. A Windows login drops UID and PWD.
void TestConnString::build_data() {
  QTest::addColumn<ConnectParams>("params");
  QTest::addColumn<QString>("expected");
  QTest::newRow("FreeTDS, host and port, login")
      << ConnectParams{"FreeTDS", false, "db1,1433", "Sales", "sa", "p;w", false}
      << "Driver={FreeTDS};Server=db1,1433;Database=Sales;UID=sa;PWD={p;w};ClientCharset=UTF-8;TDS_Version=7.4";
  QTest::newRow("SQL Server, named instance, Windows login")
      << ConnectParams{"ODBC Driver 18 for SQL Server", false, "host\\SQLEXPRESS", "", "ignored", "ignored", true}
      << "Driver={ODBC Driver 18 for SQL Server};Server=host\\SQLEXPRESS;Trusted_Connection=Yes";
  // PostgreSQL splits "host:port" into Server and Port and writes Uid and Pwd in that case.
  // BoolsAsChar=0 is always added. The password "x}y" is braced as "{x}}y}".
  QTest::newRow("PostgreSQL host:port")
      << ConnectParams{"PostgreSQL Unicode", false, "db.example:5433", "shop", "me", "x}y", false}
      << "Driver={PostgreSQL Unicode};Server=db.example;Port=5433;Database=shop;Uid=me;Pwd={x}}y};BoolsAsChar=0";
  // A comma also separates the port for PostgreSQL. Braces and "=" in the middle of a value are
  // passed on as they are, and the empty user and password are left out.
  QTest::newRow("PostgreSQL host,port, default port, names taken as they are")
      << ConnectParams{"PostgreSQL Unicode", false, "db,6000", "a{b}=c", "", "", false}
      << "Driver={PostgreSQL Unicode};Server=db;Port=6000;Database=a{b}=c;BoolsAsChar=0";
  // The PostgreSQL driver reads a value that begins with "{" up to a "}", whatever lies
  // between: braced, it cannot swallow the fields after it.
  QTest::newRow("PostgreSQL values beginning with a brace")
      << ConnectParams{"PostgreSQL Unicode", false, "db", "{relf", "postgres}", "", false}
      << "Driver={PostgreSQL Unicode};Server=db;Port=5432;Database={{relf};Uid=postgres};BoolsAsChar=0";
  // Blanks around the server are trimmed. With no port given, 5432 is written.
  QTest::newRow("PostgreSQL default port")
      << ConnectParams{"PostgreSQL Unicode", false, " localhost ", "", "u", "", false}
      << "Driver={PostgreSQL Unicode};Server=localhost;Port=5432;Uid=u;BoolsAsChar=0";
  // The brackets around an IPv6 address are dropped once its port has been split off.
  QTest::newRow("PostgreSQL IPv6") << ConnectParams{"PostgreSQL Unicode", false, "[::1]:5433", "", "", "", false}
                                   << "Driver={PostgreSQL Unicode};Server=::1;Port=5433;BoolsAsChar=0";
  // Without brackets, an address full of colons is not split at its last colon: the whole of it
  // becomes Server and the default port is added.
  QTest::newRow("PostgreSQL IPv6 without port")
      << ConnectParams{"PostgreSQL Unicode", false, "fe80::1", "", "", "", false}
      << "Driver={PostgreSQL Unicode};Server=fe80::1;Port=5432;BoolsAsChar=0";
  // For SQLite the server field is a folder joined to the file name, with no slash doubled. There
  // are no Server, UID or PWD keys.
  QTest::newRow("SQLite folder and file") << ConnectParams{"SQLite3", false, "/data/my dbs/", "shop.db", "", "", false}
                                          << "Driver={SQLite3};Database=/data/my dbs/shop.db";
  // An absolute file name is used as it is, and the folder is left out. The braces in it are not
  // quoted.
  QTest::newRow("SQLite absolute file ignores the folder")
      << ConnectParams{"SQLite3", false, "/elsewhere", "/data/x{1}.db", "", "", false}
      << "Driver={SQLite3};Database=/data/x{1}.db";
  QTest::newRow("SQLite reads a leading brace as it is")
      << ConnectParams{"SQLite3", false, "", "{x}.db", "", "", false} << "Driver={SQLite3};Database={x}.db";
  // With a data source the server field is ignored, and a database that begins with "{" is braced.
  QTest::newRow("data source, a value beginning with a brace")
      << ConnectParams{"My Source", true, "", "{d", "u", "", false} << "DSN=My Source;Database={{d};UID=u";
  QTest::newRow("data source with everything") << ConnectParams{"My Source", true, "ignored", "db", "u", "p=1", false}
                                               << "DSN=My Source;Database=db;UID=u;PWD={p=1}";
  QTest::newRow("data source alone") << ConnectParams{"My Source", true, "", "", "", "", false} << "DSN=My Source";
  // An unknown driver gets the generic keys, with no extras.
  QTest::newRow("other driver") << ConnectParams{"MySQL ODBC 8.0 Unicode Driver", false, "h", "d", "u", "p", false}
                                << "Driver={MySQL ODBC 8.0 Unicode Driver};Server=h;Database=d;UID=u;PWD=p";
}

void TestConnString::build() {
  QFETCH(ConnectParams, params);
  QTEST(db::buildConnectionString(params), "expected");
}

// Points at the test PostgreSQL server and its "postgres" database, so the string is built the
// same way the dialog builds it.
static ConnectParams testServer(const QString& user, const QString& password) {
  return {testenv::PgDriver,
          false,
          QStringLiteral("%1:%2").arg(testenv::pgHost()).arg(testenv::pgPort()),
          QStringLiteral("postgres"),
          user,
          password,
          false};
}

// Checks both the exact braced form in the string and that the server then sees the login as
// tarvenix_pw. That only works if the password reached the server whole.
void TestConnString::awkwardPasswordLogsIn() {
  QString cs = db::buildConnectionString(testServer("tarvenix_pw", "p;w}d=1{x"));
  QVERIFY(cs.contains(QLatin1String(";Pwd={p;w}}d=1{x};")));
  db::Connection c;
  c.open(cs);
  QCOMPARE(c.query("select session_user").value(0).value(0).toString(), QStringLiteral("tarvenix_pw"));
}

// The password lacks its last character. The server's wording must reach the message, with no "["
// prefixes from the driver, and a failed open leaves the connection closed.
void TestConnString::wrongPasswordReportsTheServer() {
  db::Connection c;
  try {
    c.open(db::buildConnectionString(testServer("tarvenix_pw", "p;w}d=1{")));
    QFAIL("logged in with a wrong password");
  } catch (const db::Error& e) {
    QVERIFY2(e.message().contains(QLatin1String("password authentication failed for user \"tarvenix_pw\"")),
             qPrintable(e.message()));
    QVERIFY(!e.message().startsWith(QLatin1Char('[')));
  }
  QVERIFY(!c.isOpen());
}

// A database name that begins with "{" cannot reach the PostgreSQL driver; what matters is
// that it takes nothing else with it: the user given beside it is the one the server sees.
void TestConnString::leadingBraceKeepsTheUser() {
  // Creates the role whose name ends in "}" only if it is missing, so reruns on the same server do
  // not fail.
  QVERIFY(
      testenv::pgExec("do $$ begin if not exists (select from pg_roles where rolname = 'tarvenix}') then "
                      "create role \"tarvenix}\" login; end if; end $$"));
  ConnectParams params = testServer("tarvenix}", "");
  params.database = "{relf";
  db::Connection c;
  try {
    c.open(db::buildConnectionString(params));
    QFAIL("connected to a database that does not exist");
  } catch (const db::Error& e) {
    QVERIFY2(e.message().contains("database \"{{relf}\" does not exist"), qPrintable(e.message()));
  }
}

// The folder name holds a blank, braces and "="; the file name is not ASCII. The file is filled
// separately first. Reading 7 back proves the driver opened that very file, because a new empty
// file would have no table t.
void TestConnString::sqliteFileInAnAwkwardFolder() {
  const QString folder = testenv::tempPath(QStringLiteral("a {b}=c d"));
  QVERIFY(QDir().mkpath(folder));
  QVERIFY(testenv::sqliteExec(folder + "/Grüße.db", "create table t(a); insert into t values (7);"));
  db::Connection c;
  c.open(db::buildConnectionString({testenv::SqliteDriver, false, folder, "Grüße.db", "", "", false}));
  QCOMPARE(c.query("select a from t").value(0).value(0).toInt(), 7);
}

// pgFreshDatabase returns the name it created, and that returned name is what the compare expects.
void TestConnString::nonAsciiDatabaseName() {
  const QString name = testenv::pgFreshDatabase(QStringLiteral("Grüße Ж"));
  ConnectParams params = testServer("postgres", "");
  params.database = name;
  db::Connection c;
  c.open(db::buildConnectionString(params));
  QCOMPARE(c.query("select current_database()").value(0).value(0).toString(), name);
}

TARVENIX_TEST_MAIN(TestConnString)
#include "tst_connstring.moc"
