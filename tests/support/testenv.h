#pragma once
// Test environment shared by every test program: offscreen windows, a settings file in a
// temporary folder, ODBC driver registrations of our own, and the throwaway PostgreSQL that
// scripts/test starts.
#include <QString>

class QAction;
#include <QtTest>

namespace testenv {

// Call first in main(), before the application object exists.
void init();

// The folder all of this test program's files go into; removed at exit.
QString tempDir();
QString tempPath(const QString& name);
// Writes a file of size bytes in a pattern that repeats neither within a 1 MB piece nor from
// one piece to the next (so a piece sent twice or out of order shows); gives its md5 in hex.
QByteArray writePatternFile(const QString& path, qint64 size);
// A named pipe at path (nobody writes to it), for the program to refuse; and whether one is
// still there, not replaced by a file.
bool makeFifo(const QString& path);
bool isFifo(const QString& path);

// Driver names registered in our own odbcinst.ini.
inline const char* const PgDriver = "PostgreSQL Unicode";
inline const char* const SqliteDriver = "SQLite3";
inline const char* const TdsDriver = "FreeTDS";
// A data source of our own odbc.ini that points at the test PostgreSQL.
inline const char* const PgDataSource = "TarvenixTestPG";

int pgPort();
QString pgHost();
// Connection string to the test PostgreSQL as the superuser "postgres".
QString pgConnectionString(const QString& database = QStringLiteral("postgres"));
// Runs SQL through psql on the test server (fixtures); fails the test on error.
bool pgExec(const QString& sql, const QString& database = QStringLiteral("postgres"));
// Creates a fresh database with the given name (dropping an old one); returns its name.
QString pgFreshDatabase(const QString& name);

QString sqliteConnectionString(const QString& file);
// Runs SQL through the sqlite3 shell on the given file (fixtures).
bool sqliteExec(const QString& file, const QString& sql);

// The SQL Server of the SQL Server cases: the ODBC connection string of
// TARVENIX_TEST_SQLSERVER (scripts/test points it at the stand-in when no server is named),
// empty when there is none.
QString sqlServerConnectionString();
// Whether that server is the stand-in, which answers less than a real server (its README).
bool sqlServerIsStandin();
// The last lines of the stand-in's request log, for a failure message; empty for a real server.
QString sqlServerLogTail(int lines = 20);

QString sourceDir();
QString scriptPath(const QString& name);

// A window's command (or menu item) by its object name, as the user reaches it; aborts the
// test with the name when the window has none.
QAction* action(const QObject* window, const char* name);

} // namespace testenv

// At the start of a SQL Server case: skips it when no SQL Server is named.
#define TARVENIX_REQUIRE_SQLSERVER()                                                     \
  do {                                                                                   \
    if (testenv::sqlServerConnectionString().isEmpty())                                  \
      QSKIP("no SQL Server: TARVENIX_TEST_SQLSERVER is not set (scripts/test sets it)"); \
  } while (false)
// Skips a case that asks what only a real SQL Server answers; why names the stand-in's limit.
#define TARVENIX_SKIP_ON_STANDIN(why)              \
  do {                                             \
    if (testenv::sqlServerIsStandin()) QSKIP(why); \
  } while (false)

// Like QTEST_MAIN, with the test environment set up first.
#define TARVENIX_TEST_MAIN(TestObject)       \
  int main(int argc, char** argv) {          \
    testenv::init();                         \
    QApplication app(argc, argv);            \
    app.setAttribute(Qt::AA_Use96Dpi, true); \
    TestObject tc;                           \
    QTEST_SET_MAIN_SOURCE_PATH               \
    return QTest::qExec(&tc, argc, argv);    \
  }
