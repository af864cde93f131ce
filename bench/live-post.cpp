// live-post: 1,000 single-row updates posted one after another through the live query's
// model, against 1,000 bare parameterised "update ... where key = ? and col = ?" statements
// through ODBC on a connection of the same driver settings.
#include <QCoreApplication>

#include "catbench.h"
#include "db/connection.h"
#include "db/cursor.h"
#include "db/editableset.h"
#include "results/livemodel.h"

namespace {

constexpr int kRows = 1000;
constexpr int kRuns = 7;
const char* const kDatabase = "tvx_bench_live";
const QString kSelect = QStringLiteral("select id, v from live_post order by id");

[[noreturn]] void fail(const char* what) { catbench::fail("live-post", what); }

// Fetches the rows, finds the table they can be posted to, then times a change and a post for
// every row in turn, one update each.
double ours(db::Connection& c) {
  std::atomic<bool> stop{false};
  std::atomic<qint64> received{0};
  TLiveRows rows = FetchLiveRows(c, kSelect, stop, received);
  const db::EditableTable table = db::findEditableTable(c, kSelect, rows.Columns);
  if (!table.editable()) fail("finding the table");
  TLiveModel model(c, std::move(rows.Set), rows.Columns, table);
  return catbench::seconds([&] {
    // Ordered by id, row i holds id i + 1; each value is read back from the model and raised by
    // one before the post.
    for (int i = 0; i < kRows; ++i) {
      model.SetValue(i, 1, db::Value::integer(model.Value(i, 1).toInt() + 1));
      model.Post();
    }
  });
}

double bare(const QString& connectionString) {
  catbench::BareOdbc odbc("live-post", connectionString);
  // The three parameters are bound by address, so writing value, key and old before each execute
  // is what sends them.
  SQLBIGINT value = 0, key = 0, old = 0;
  SQLLEN ind[3] = {0, 0, 0};
  SQLBindParameter(odbc.stmt, 1, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0, &value, 0, &ind[0]);
  SQLBindParameter(odbc.stmt, 2, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0, &key, 0, &ind[1]);
  SQLBindParameter(odbc.stmt, 3, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0, &old, 0, &ind[2]);
  // Indexed by id, 1 to kRows; each run reads the values afresh, since every run of either side
  // raised them all by one and the where clause must match them.
  std::vector<SQLBIGINT> current(kRows + 1);
  {
    db::Connection c;
    c.open(connectionString);
    for (const auto& row : c.query(kSelect)) current[size_t(row[0].toInt())] = row[1].toInt();
  }
  return catbench::seconds([&] {
    for (int i = 1; i <= kRows; ++i) {
      key = i;
      old = current[size_t(i)];
      value = old + 1;
      if (!SQL_SUCCEEDED(odbc.execute(QStringLiteral("update live_post set v = ? where id = ? and v = ?"))))
        fail("bare update");
      // Closes the statement's cursor before the next execute.
      SQLFreeStmt(odbc.stmt, SQL_CLOSE);
    }
  });
}

} // namespace

int main(int argc, char** argv) {
  testenv::init();
  QCoreApplication app(argc, argv);
  catbench::pgEnsureDatabase(kDatabase);
  const QString cs = testenv::pgConnectionString(kDatabase);
  db::Connection c;
  c.open(cs);
  // A fresh table of kRows rows with v at 0, ids 1 to kRows.
  c.execute(QStringLiteral("drop table if exists live_post; create table live_post(id int primary key, v int); "
                           "insert into live_post select g, 0 from generate_series(1, %1) g")
                .arg(kRows));
  std::vector<double> ourTimes, bareTimes;
  // Bare first in each run; both sides change the same rows.
  for (int i = 0; i < kRuns; ++i) {
    bareTimes.push_back(bare(cs));
    ourTimes.push_back(ours(c));
  }
  catbench::reportPairs("live-post", "time", ourTimes, bareTimes, "s");
  return 0;
}
