#pragma once
// Helpers shared by the benchmarks: timing, medians, the one-line report, the test
// PostgreSQL and bare ODBC for the limits. The process environment (settings folder, ODBC
// driver registrations, the server's port) is the tests' own: call testenv::init() first in
// main().
#include <sql.h>
#include <sqlext.h>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "db/connection.h"
#include "testenv.h"

namespace catbench {

template <typename F>
double seconds(F&& work) {
  QElapsedTimer t;
  t.start();
  work();
  return double(t.nsecsElapsed()) / 1e9;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// "<benchmark>: <figure>: <ours> <unit> vs <limit> <unit> = <ratio>x"
inline void report(const char* benchmark, const char* figure, double ours, double limit, const char* unit,
                   double ratio) {
  std::printf("%s: %s: %.3f %s vs %.3f %s = %.2fx\n", benchmark, figure, ours, unit, limit, unit, ratio);
  std::fflush(stdout);
}

inline void report(const char* benchmark, const char* figure, double ours, double limit, const char* unit) {
  report(benchmark, figure, ours, limit, unit, ours / limit);
}

// Runs measured in pairs, ours right after its limit: the medians of both, and as the ratio
// the median of the pairs' ratios. The machines these run on share their processors and
// disks, whose speed drifts over seconds; a pair sees the same conditions, two medians may not.
inline void reportPairs(const char* benchmark, const char* figure, const std::vector<double>& ours,
                        const std::vector<double>& limit, const char* unit, double scale = 1) {
  std::vector<double> ratios;
  for (size_t i = 0; i < ours.size() && i < limit.size(); ++i) ratios.push_back(ours[i] / limit[i]);
  report(benchmark, figure, median(ours) * scale, median(limit) * scale, unit, median(ratios));
}

[[noreturn]] inline void fail(const char* benchmark, const char* what) {
  std::fprintf(stderr, "%s: %s failed\n", benchmark, what);
  std::exit(1);
}

// Creates the database on the test server unless it is there; the server keeps it between
// runs, so a benchmark fills it once.
inline bool pgEnsureDatabase(const QString& name) {
  db::Connection admin;
  admin.open(testenv::pgConnectionString());
  if (!admin.query(QStringLiteral("select 1 from pg_database where datname = '%1'").arg(name)).isEmpty()) return false;
  admin.execute(QStringLiteral("create database \"%1\"").arg(name));
  return true;
}

// Runs creation in the database unless it already holds the table (the server keeps it
// between runs).
inline void pgEnsureTable(const char* database, const char* table, const QString& creation) {
  pgEnsureDatabase(database);
  db::Connection c;
  c.open(testenv::pgConnectionString(database));
  if (!c.query(QStringLiteral("select 1 from pg_tables where tablename = '%1'").arg(table)).isEmpty()) return;
  std::fprintf(stderr, "bench: creating %s in %s...\n", table, database);
  c.execute(creation);
}

// A connection and a statement straight through the ODBC API, without the program's
// database layer: what the limits the benchmarks set against ours run on.
class BareOdbc {
public:
  BareOdbc(const char* benchmark, const QString& connectionString) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
    SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
    std::u16string cs = connectionString.toStdU16String();
    if (!SQL_SUCCEEDED(SQLDriverConnectW(m_dbc, nullptr, reinterpret_cast<SQLWCHAR*>(cs.data()), SQL_NTS, nullptr, 0,
                                         nullptr, SQL_DRIVER_NOPROMPT)))
      fail(benchmark, "connect");
    SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
  }
  ~BareOdbc() {
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(m_dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, m_env);
  }
  BareOdbc(const BareOdbc&) = delete;
  BareOdbc& operator=(const BareOdbc&) = delete;

  SQLRETURN execute(const QString& statement) {
    std::u16string sql = statement.toStdU16String();
    return SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(sql.data()), SQL_NTS);
  }

  SQLHSTMT stmt = SQL_NULL_HSTMT;

private:
  SQLHENV m_env = SQL_NULL_HENV;
  SQLHDBC m_dbc = SQL_NULL_HDBC;
};

// The floor of a load: the statement's rows read column by column as text into one buffer
// of bufferChars and dropped. Says so when the count differs from expectedRows.
inline double bareTextFetch(const char* benchmark, const QString& connectionString, const QString& statement,
                            long expectedRows, size_t bufferChars) {
  BareOdbc odbc(benchmark, connectionString);
  SQLHSTMT stmt = odbc.stmt;
  std::vector<SQLWCHAR> buffer(bufferChars);
  long rows = 0;
  const double t = seconds([&] {
    if (!SQL_SUCCEEDED(odbc.execute(statement))) fail(benchmark, "execute");
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    while (SQLFetch(stmt) == SQL_SUCCESS) {
      ++rows;
      for (SQLUSMALLINT col = 1; col <= columns; ++col) {
        SQLLEN indicator;
        SQLRETURN rc;
        do rc = SQLGetData(stmt, col, SQL_C_WCHAR, buffer.data(), SQLLEN(buffer.size() * sizeof(SQLWCHAR)), &indicator);
        while (rc == SQL_SUCCESS_WITH_INFO);
      }
    }
    SQLFreeStmt(stmt, SQL_CLOSE);
  });
  if (rows != expectedRows) std::fprintf(stderr, "%s: bare fetch read %ld rows\n", benchmark, rows);
  return t;
}

constexpr int kCatalogueEntries = 20000;
inline const char* const kCatalogueDatabase = "tvx_bench_catalogue";

// The catalogue the catalogue benchmarks read: 20,000 procedures and functions with about
// 4 KB of source each, in the schema public of its own database.
inline void makeCatalogueDatabase() {
  catbench::pgEnsureDatabase(kCatalogueDatabase);
  db::Connection c;
  c.open(testenv::pgConnectionString(kCatalogueDatabase));
  const auto count =
      c.query(QStringLiteral("select count(*) from pg_proc p join pg_namespace n on "
                             "n.oid = p.pronamespace where n.nspname = 'public'"));
  if (count.value(0).value(0).toInt() == kCatalogueEntries) return;
  std::fprintf(stderr, "bench: creating a catalogue of %d procedures and functions...\n", kCatalogueEntries);
  c.execute(QStringLiteral("drop schema public cascade; create schema public"));
  // Bodies of about 4 KB: 45 lines of some 90 characters.
  c.execute(QStringLiteral(R"SQL(
do $$
declare
  line text := '  perform 1 from pg_class where relname = ''placeholder'' and relkind = ''r''; -- padding';
begin
  for i in 1..%1 loop
    if i % 2 = 0 then
      execute format('create function public.fn_%s(a integer) returns integer language plpgsql as %L', i,
        E'begin\n' || repeat(line || E'\n', 45) || E'  return a + 1;\nend');
    else
      execute format('create procedure public.usp_%s(a integer) language plpgsql as %L', i,
        E'begin\n' || repeat(line || E'\n', 45) || E'end');
    end if;
  end loop;
end $$)SQL")
                .arg(kCatalogueEntries));
}

} // namespace catbench
