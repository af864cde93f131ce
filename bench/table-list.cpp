// table-list: LoadObjList of 20,000 tables and views in 20 schemas, with procedures and
// functions off, until the tables window shows them, against a bare ODBC fetch of the same
// statement into nothing.
#include <QApplication>

#include "app/mainform.h"
#include "catalogue/cataloguepanel.h"
#include "catbench.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "tables/tableform.h"
#include "tables/tabletreemodel.h"
#include "tables/tableview.h"

namespace {

constexpr int kSchemas = 20;
constexpr int kPerSchema = 1000; // of which every fifth a view
// 20 schemas of 1,000 relations each make 20,000; with every fifth a view, that is 4,000 views and
// 16,000 tables.
constexpr int kEntries = kSchemas * kPerSchema;
const char* const kDatabase = "tvx_bench_tables";

// The database is built only once. The count check returns early when the sch_ schemas already
// hold exactly kEntries tables and views; any other count rebuilds every schema.
void makeTablesDatabase() {
  catbench::pgEnsureDatabase(kDatabase);
  db::Connection c;
  c.open(testenv::pgConnectionString(kDatabase));
  const auto count =
      c.query(QStringLiteral("select count(*) from pg_class c join pg_namespace n on n.oid = "
                             "c.relnamespace where n.nspname like 'sch\\_%' and c.relkind in ('r', 'v')"));
  // The backslash in the pattern escapes the underscore, so it matches a literal "sch_" rather
  // than any one character.
  if (count.value(0).value(0).toInt() == kEntries) return;
  std::fprintf(stderr, "bench: creating %d tables and views...\n", kEntries);
  // Schema numbers are padded to two digits (sch_01 to sch_20) and object numbers to five
  // (table_00001), so names sort in numeric order.
  for (int s = 1; s <= kSchemas; ++s) {
    // One transaction per schema: the server's lock table holds one schema's new relations,
    // not all of them.
    c.execute(QStringLiteral(R"SQL(
drop schema if exists sch_%1 cascade;
create schema sch_%1;
do $$
begin
  for i in 1..%2 loop
    if i % 5 = 0 then
      execute format('create view sch_%1.view_%s as select %s as n', lpad(i::text, 5, '0'), i);
    else
      execute format('create table sch_%1.table_%s (id int, title text)', lpad(i::text, 5, '0'));
    end if;
  end loop;
end $$)SQL")
                  .arg(s, 2, 10, QLatin1Char('0'))
                  .arg(kPerSchema));
  }
  // Refreshes the server's statistics after the bulk creation.
  c.execute(QStringLiteral("analyze"));
}

} // namespace

int main(int argc, char** argv) {
  testenv::init();
  QApplication app(argc, argv);
  makeTablesDatabase();

  TMainForm form;
  form.show();
  // Only tables and views are loaded, with procedures, functions and system objects off, so the
  // rows shown equal the kEntries created.
  form.Connection.LoadOptions.LoadPrc = false;
  form.Connection.LoadOptions.LoadFun = false;
  form.Connection.LoadOptions.LoadTable = true;
  form.Connection.LoadOptions.LoadView = true;
  form.Connection.LoadOptions.LoadSys = false;
  form.Connection.DB.open(testenv::pgConnectionString(kDatabase));
  // Both sides run the same statement: the one taken from the connection's dialect.
  const QString statement = form.Connection.DB.dialect().tableListQuery(true, true, false);

  std::vector<double> ours, bare;
  for (int run = 0; run < 9; ++run) {
    bare.push_back(
        catbench::bareTextFetch("table-list", testenv::pgConnectionString(kDatabase), statement, kEntries, 4096));
    // Empties the catalogue and lets the pending events run, so each timed load fills the list
    // anew.
    form.CataloguePanel->ClearContent();
    QApplication::processEvents();
    ours.push_back(catbench::seconds([&] {
      form.LoadObjList();
      // A synchronous repaint keeps the painting of the shown rows inside the timed span.
      form.TableForm->TableVT->viewport()->repaint();
    }));
    // A wrong row count is only printed; the run still counts.
    if (form.TableForm->TableModel->rowCount() != kEntries)
      std::fprintf(stderr, "table-list: the window shows %d rows\n", form.TableForm->TableModel->rowCount());
  }
  catbench::reportPairs("table-list", "time", ours, bare, "s");
  return 0;
}
