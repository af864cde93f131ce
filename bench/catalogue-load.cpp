// catalogue-load: LoadObjList of 20,000 procedures and functions with about 4 KB of source
// each, until the tree shows them, against a bare ODBC fetch of the same statement into
// nothing; and the memory the loaded catalogue holds against the UTF-16 size of its texts.
#include <QApplication>
#include <QTreeView>
#include <sql.h>
#include <sqlext.h>

#include <malloc.h>

#include "app/mainform.h"
#include "catalogue/prctreemodel.h"
#include "catbench.h"
#include "db/connection.h"
#include "db/dialect.h"

namespace {

constexpr int kEntries = 20000;
const char* const kDatabase = "tvx_bench_catalogue";

void execute(db::Connection& c, const QString& sql) { c.execute(sql); }

// Made once; the benchmark's server keeps it between runs.
void makeDatabase() {
  db::Connection admin;
  admin.open(catbench::pgConnectionString("postgres"));
  if (admin.query(QStringLiteral("select 1 from pg_database where datname = '%1'").arg(kDatabase)).isEmpty())
    execute(admin, QStringLiteral("create database %1").arg(kDatabase));
  db::Connection c;
  c.open(catbench::pgConnectionString(kDatabase));
  const auto count = c.query(QStringLiteral("select count(*) from pg_proc p join pg_namespace n on "
                                            "n.oid = p.pronamespace where n.nspname = 'public'"));
  if (count.value(0).value(0).toInt() == kEntries) return;
  std::fprintf(stderr, "catalogue-load: creating %d procedures and functions...\n", kEntries);
  execute(c, QStringLiteral("drop schema public cascade; create schema public"));
  // Bodies of about 4 KB: 45 lines of some 90 characters.
  execute(c, QStringLiteral(R"SQL(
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
                     .arg(kEntries));
}

void check(SQLRETURN rc, const char* what) {
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
    std::fprintf(stderr, "catalogue-load: %s failed\n", what);
    std::exit(1);
  }
}

// The floor: the driver's rows read column by column into one buffer and dropped.
double bareFetch(const QString& statement) {
  SQLHENV env;
  SQLHDBC dbc;
  SQLHSTMT stmt;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  const std::u16string cs = catbench::pgConnectionString(kDatabase).toStdU16String();
  check(SQLDriverConnectW(dbc, nullptr, (SQLWCHAR*)cs.c_str(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
        "connect");
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  const std::u16string sql = statement.toStdU16String();
  std::vector<SQLWCHAR> buffer(32768);
  long rows = 0;
  const double t = catbench::seconds([&] {
    check(SQLExecDirectW(stmt, (SQLWCHAR*)sql.c_str(), SQL_NTS), "execute");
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
  if (rows != kEntries) std::fprintf(stderr, "catalogue-load: bare fetch read %ld rows\n", rows);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return t;
}

size_t heapInUse() { return mallinfo2().uordblks; }

} // namespace

int main(int argc, char** argv) {
  QTemporaryDir& isolation = catbench::isolate();
  Q_UNUSED(isolation);
  QApplication app(argc, argv);
  makeDatabase();

  TMainForm form;
  form.show();
  form.DB.open(catbench::pgConnectionString(kDatabase));
  const QString statement = form.DB.dialect().catalogueQuery(db::CatalogueKinds{});

  std::vector<double> ours, bare, memory, texts;
  for (int run = 0; run < 9; ++run) {
    bare.push_back(bareFetch(statement));
    form.ClearContent();
    QApplication::processEvents();
    malloc_trim(0);
    const size_t before = heapInUse();
    ours.push_back(catbench::seconds([&] {
      form.LoadObjList();
      form.PrcVT->viewport()->repaint();
    }));
    if (form.PrcModel->rowCount() != kEntries) std::fprintf(stderr, "catalogue-load: the tree shows %d rows\n", form.PrcModel->rowCount());
    memory.push_back(double(heapInUse() - before) / 1e6);
    size_t utf16 = 0;
    for (const auto& e : form.PrcList) utf16 += size_t(e->Owner.size() + e->Name.size() + e->Definition.toString().size()) * 2;
    texts.push_back(double(utf16) / 1e6);
  }
  catbench::reportPairs("catalogue-load", "time", ours, bare, "s");
  catbench::report("catalogue-load", "memory", catbench::median(memory), catbench::median(texts), "MB");
  return 0;
}
