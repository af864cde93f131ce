// history-search: a words query (the first page, newest first, of the runs whose text holds
// two words) over a history of 1,000,000 recorded runs, through the program's store, against
// the same statement with the same parameters through bare sqlite3.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sqlite3.h>

#include "catbench.h"
#include "history/store.h"

namespace {

// A million runs; the file is rebuilt whenever the store counts any other number.
constexpr qint64 kRuns = 1000000;
constexpr int kPage = 200;
constexpr int kQueries = 20;
constexpr int kRounds = 7;
// Every generated text holds the word name, while t42 names its table in one run of every 1000 (i
// % 1000 == 42), so a thousand texts carry both, enough for every page of 200 that the checks
// below demand.
const QString kWords = QStringLiteral("t42 name");

[[noreturn]] void fail(const char* what) { catbench::fail("history-search", what); }

// The file is kept between runs in the temporary folder: filling it takes a while.
QString makeHistory() {
  const QString path = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + "/tarvenix-bench-history.db";
  {
    history::Store store(path);
    // A file already holding exactly kRuns runs is reused as it is; the scope closes the store
    // before the file may be removed.
    if (store.count() == kRuns) return path;
  }
  // The write-ahead log and shared-memory files go too, so that nothing of the old database
  // survives into the new one.
  for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + suffix);
  { history::Store create(path); }
  sqlite3* db = nullptr;
  if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) fail("opening the file");
  // One transaction around all million inserts, so that the file is committed once rather than
  // after every row.
  sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
  sqlite3_stmt* run = nullptr;
  sqlite3_prepare_v2(db,
                     "insert into runs(started, elapsed, server, database, login, outcome, rows, statements, text) "
                     "values (?, 15, 'srv', ?, 'me', 0, 1, 1, ?)",
                     -1, &run, nullptr);
  // Runs start 30,000 ms apart in the order of i, so the newest are those inserted last.
  const qint64 start = QDateTime(QDate(2025, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
  for (qint64 i = 0; i < kRuns; ++i) {
    const QByteArray text = "select c" + QByteArray::number(i % 97) + ", name, total from dbo.t" +
                            QByteArray::number(i % 1000) + " where id = " + QByteArray::number(i) +
                            (i % 3 ? " order by name" : " and state = 'open'");
    const QByteArray database = "db" + QByteArray::number(i % 5);
    sqlite3_bind_int64(run, 1, start + i * 30000);
    // SQLITE_TRANSIENT makes sqlite copy the bytes, since these QByteArrays die at the end of each
    // iteration.
    sqlite3_bind_text(run, 2, database.constData(), int(database.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(run, 3, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(run) != SQLITE_DONE) fail("filling the file");
    // Reset keeps the prepared statement for the next row's bindings.
    sqlite3_reset(run);
  }
  sqlite3_finalize(run);
  if (sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) != SQLITE_OK) fail("committing");
  sqlite3_close(db);
  return path;
}

double ours(const history::Store& store) {
  history::Filter f;
  f.words = kWords;
  size_t found = 0;
  const double s = catbench::seconds([&] {
    for (int i = 0; i < kQueries; ++i) found += store.find(f, 0, kPage).size();
  });
  if (found != size_t(kQueries) * kPage) fail("our search");
  // Mean seconds per query over kQueries; the check above wants a full page from each.
  return s / kQueries;
}

double bare(sqlite3* db) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db,
                         "select id, started, elapsed, server, database, login, outcome, rows, statements, "
                         "substr(text, 1, ?) from runs where id in (select rowid from runs_text where runs_text "
                         "match ?) order by id desc limit ?",
                         -1, &q, nullptr) != SQLITE_OK)
    fail("preparing the bare search");
  const QByteArray match = history::FtsQuery(kWords).toUtf8();
  size_t found = 0;
  const double s = catbench::seconds([&] {
    for (int i = 0; i < kQueries; ++i) {
      // The first parameter clips each text to 200 characters through substr.
      sqlite3_bind_int(q, 1, 200);
      sqlite3_bind_text(q, 2, match.constData(), int(match.size()), SQLITE_STATIC);
      sqlite3_bind_int(q, 3, kPage);
      while (sqlite3_step(q) == SQLITE_ROW) {
        // Every column read, as the store reads them.
        for (int c = 0; c < 9; ++c) (void)sqlite3_column_int64(q, c);
        (void)sqlite3_column_text(q, 9);
        ++found;
      }
      // Reset lets the prepared statement run again with the next iteration's bindings.
      sqlite3_reset(q);
    }
  });
  sqlite3_finalize(q);
  if (found != size_t(kQueries) * kPage) fail("the bare search");
  return s / kQueries;
}

} // namespace

int main(int argc, char** argv) {
  testenv::init();
  QCoreApplication app(argc, argv);
  const QString path = makeHistory();
  history::Store store(path);
  sqlite3* db = nullptr;
  // Read-only, so the bare side can't change the file the store reads.
  if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    fail("opening the file bare");
  // Both warm the file's pages first.
  bare(db);
  ours(store);
  std::vector<double> ourTimes, bareTimes;
  // Each round times bare right before ours; the per-search seconds are reported in milliseconds.
  for (int i = 0; i < kRounds; ++i) {
    bareTimes.push_back(bare(db));
    ourTimes.push_back(ours(store));
  }
  sqlite3_close(db);
  catbench::reportPairs("history-search", "time per search", ourTimes, bareTimes, "ms", 1000);
  return 0;
}
