/*
 * Keeps the query history in one SQLite file. The constructor opens the file in WAL mode and
 * creates the schema. add inserts runs and their statements in one immediate transaction and trims
 * the old ones, while find, load and the list methods read them back. Query wraps one prepared
 * statement and turns each failed call into a StoreError, whose kind ErrorOf picks. The writing
 * statements are prepared at the first add and kept in Writing; the reading statements are
 * prepared on each call. Triggers keep the full-text index runs_text in step with runs.
 */
#include "history/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>

namespace history {

namespace {

// Given to sqlite3_busy_timeout: a connection retries a file locked by another for up to this many
// milliseconds, and only then does the call fail with busy.
constexpr int kBusyTimeoutMs = 10000;

StoreError ErrorOf(sqlite3* db, int rc) {
  // With a connection, the text is its last error message; without one, it is the generic text for
  // the code.
  const std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  // Masking with 0xff cuts an extended result code down to its primary code, so a variant such as
  // an I/O write error still counts as Unwritable.
  switch (rc & 0xff) {
  case SQLITE_CORRUPT:
  case SQLITE_NOTADB: return StoreError(StoreError::Kind::Damaged, text);
  case SQLITE_FULL:
  case SQLITE_READONLY:
  case SQLITE_CANTOPEN:
  case SQLITE_IOERR:
  case SQLITE_PERM: return StoreError(StoreError::Kind::Unwritable, text);
  default: return StoreError(StoreError::Kind::Other, text);
  }
}

// One prepared statement, finalized when it goes.
class Query {
public:
  Query(sqlite3* db, const char* sql) : m_db(db) {
    const int rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    // The throw comes before the object exists, so the destructor never runs for a statement that
    // failed to prepare.
    if (rc != SQLITE_OK) throw ErrorOf(db, rc);
  }
  ~Query() { sqlite3_finalize(m_stmt); }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  void bind(int i, qint64 v) { sqlite3_bind_int64(m_stmt, i, v); }
  void bind(int i, const QString& v) {
    const QByteArray bytes = v.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes now, because bytes is freed when bind returns.
    sqlite3_bind_text(m_stmt, i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
  }
  // True while there is a row.
  bool step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Any other code throws, including busy once the timeout has run out, which becomes
    // Kind::Other.
    throw ErrorOf(m_db, rc);
  }
  void reset() {
    sqlite3_reset(m_stmt);
    // reset alone would keep the bound values. Clearing them sets every parameter back to null, so
    // the next run cannot pick up the last one's values.
    sqlite3_clear_bindings(m_stmt);
  }
  qint64 integer(int i) const { return sqlite3_column_int64(m_stmt, i); }
  QString text(int i) const {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i)),
                             sqlite3_column_bytes(m_stmt, i));
  }

private:
  sqlite3* m_db;
  sqlite3_stmt* m_stmt = nullptr;
};

// A run's columns as the readers select them, from column first on: started, elapsed, server,
// database, login, outcome, rows, statements, text.
Run RunAt(const Query& q, int first) {
  Run r;
  // started is stored as milliseconds since the epoch (see add), and it comes back as a local date
  // and time.
  r.started = QDateTime::fromMSecsSinceEpoch(q.integer(first));
  r.elapsedMs = q.integer(first + 1);
  r.server = q.text(first + 2);
  r.database = q.text(first + 3);
  r.login = q.text(first + 4);
  // add stores the enum's integer value, so this cast gives back the outcome that was written.
  r.outcome = Outcome(q.integer(first + 5));
  r.rows = q.integer(first + 6);
  r.statementCount = int(q.integer(first + 7));
  r.text = q.text(first + 8);
  return r;
}

// Each statement uses "if not exists", so running the schema on an existing file changes nothing,
// and clear can run it again to bring back the trigger it dropped. The cascade from runs to
// statements works only while foreign_keys is on for the connection. runs_text keeps only the
// index and reads its text from runs by id. For that reason the triggers must give it the new text
// on insert and the old text on delete.
const char* const kSchema = R"(
create table if not exists runs(
  id integer primary key,
  started integer not null,
  elapsed integer not null,
  server text not null,
  database text not null,
  login text not null,
  outcome integer not null,
  rows integer not null,
  statements integer not null,
  text text not null);
create index if not exists runs_started on runs(started);
create table if not exists statements(
  run integer not null references runs(id) on delete cascade,
  seq integer not null,
  rows integer not null,
  elapsed integer not null,
  outcome integer not null,
  error text not null,
  primary key(run, seq)) without rowid;
create virtual table if not exists runs_text using fts5(text, content='runs', content_rowid='id',
  tokenize='unicode61 remove_diacritics 2');
create trigger if not exists runs_text_add after insert on runs begin
  insert into runs_text(rowid, text) values (new.id, new.text);
end;
create trigger if not exists runs_text_remove after delete on runs begin
  insert into runs_text(runs_text, rowid, text) values ('delete', old.id, old.text);
end;
)";

// The first condition opens the where clause and each later one is joined with "and". where stays
// empty when no condition is added.
void AppendCondition(QString& where, const QString& condition) {
  where += where.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ");
  where += condition;
}

} // namespace

QString OutcomeText(Outcome outcome) {
  switch (outcome) {
  case Outcome::Done: return QStringLiteral("выполнен");
  case Outcome::Error: return QStringLiteral("ошибка");
  case Outcome::Stopped: return QStringLiteral("прерван");
  }
  // A value outside the enum gives an empty string.
  return {};
}

QString FtsQuery(const QString& words) {
  // The words as the index's tokenizer cuts them: letters and digits, the rest separates.
  QStringList terms;
  QString word;
  auto flush = [&] {
    if (!word.isEmpty()) terms << QLatin1Char('"') + word + QStringLiteral("\"*");
    word.clear();
  };
  // Each run of letters, digits, marks or surrogate halves becomes one quoted prefix term, so
  // "select top5;" gives "select"* "top5"*. A quote can never get inside a term, and the space
  // between terms makes fts5 require every one of them.
  for (const QChar c : words) {
    if (c.isLetterOrNumber() || c.isMark() || c.isSurrogate()) word += c;
    else
      flush();
  }
  flush();
  return terms.join(QLatin1Char(' '));
}

QString DefaultPath() {
  // The program's data folder (~/.local/share/Tarvenix), named here rather than taken from the
  // application's name, so that every part of the program, and its tests, find the same file.
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tarvenix/history.db");
}

Store::Store(const QString& path) {
  // The folder is made first because opening creates the file but not the folders above it.
  QDir().mkpath(QFileInfo(path).absolutePath());
  const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // On failure SQLite may still hand back a connection that holds the message. The error is
    // built from it before the connection is closed.
    StoreError e = ErrorOf(m_db, rc);
    sqlite3_close(m_db);
    throw e;
  }
  try {
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // Each run is committed on its own: a killed program loses at most the one going on.
    // Small pages for a new file: a run touches a few pages of each table and of the index,
    // and every page a commit touches is copied into the log whole.
    exec("pragma page_size=1024; pragma journal_mode=wal; pragma synchronous=normal; pragma foreign_keys=on;");
    exec(kSchema);
  } catch (...) {
    // A constructor that throws gets no destructor call, so the connection is closed here.
    sqlite3_close(m_db);
    throw;
  }
}

struct Store::Writing {
  // trim deletes by id, so the cascade and the runs_text_remove trigger also drop the trimmed
  // runs' statements and index entries.
  explicit Writing(sqlite3* db)
      : insert(db,
               "insert into runs(started, elapsed, server, database, login, outcome, rows, statements, text) "
               "values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        statement(db, "insert into statements(run, seq, rows, elapsed, outcome, error) values (?, ?, ?, ?, ?, ?)"),
        trim(db, "delete from runs where id <= ?") {}
  Query insert, statement, trim;
};

Store::~Store() {
  // A statement left unfinalized would keep the connection open.
  m_writing.reset();
  sqlite3_close(m_db);
}

void Store::exec(const char* sql) const {
  char* message = nullptr;
  const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
  // The message that sqlite3_exec allocates is freed at once; the thrown text comes from
  // sqlite3_errmsg instead.
  sqlite3_free(message);
  if (rc != SQLITE_OK) throw ErrorOf(m_db, rc);
}

// With one run, the vector add returns exactly one id or throws, so front() always has an element.
qint64 Store::add(const Run& run, qint64 limit) { return add(std::vector<Run>{run}, limit).front(); }

std::vector<qint64> Store::add(const std::vector<Run>& runs, qint64 limit) {
  std::vector<qint64> ids;
  // An empty list starts no transaction and returns no ids.
  if (runs.empty()) return ids;
  if (!m_writing) m_writing = std::make_unique<Writing>(m_db);
  Query& insert = m_writing->insert;
  Query& statement = m_writing->statement;
  // begin immediate takes the write lock at once. Any wait for another writer then happens here,
  // under the busy timeout, rather than halfway through the inserts.
  exec("begin immediate");
  try {
    for (const Run& run : runs) {
      insert.bind(1, run.started.toMSecsSinceEpoch());
      insert.bind(2, run.elapsedMs);
      insert.bind(3, run.server);
      insert.bind(4, run.database);
      insert.bind(5, run.login);
      insert.bind(6, qint64(run.outcome));
      qint64 rows = 0;
      for (const Statement& s : run.statements)
        if (s.rows > 0) rows += s.rows;
      insert.bind(7, rows);
      insert.bind(8, qint64(run.statements.size()));
      insert.bind(9, run.text);
      insert.step();
      insert.reset();
      // This is the id SQLite just gave the inserted row on this connection. It is read before the
      // statement rows that refer to it are inserted.
      const qint64 id = sqlite3_last_insert_rowid(m_db);
      ids.push_back(id);
      for (size_t i = 0; i < run.statements.size(); ++i) {
        const Statement& s = run.statements[i];
        statement.bind(1, id);
        // seq is the statement's index from 0, and load reads the statements back in this order.
        statement.bind(2, qint64(i));
        statement.bind(3, s.rows);
        statement.bind(4, s.elapsedMs);
        statement.bind(5, qint64(s.outcome));
        statement.bind(6, s.error);
        statement.step();
        statement.reset();
      }
    }
    if (limit > 0) {
      // Ids only grow, so the runs beyond the limit are those below the newest id minus the
      // limit: found through the key alone, where counting the runs would read them all.
      Query& trim = m_writing->trim;
      // With a newest id of 1500 and a limit of 1000, ids up to 500 are deleted. Because ids are
      // unique and grow, at most 1000 runs remain.
      trim.bind(1, ids.back() - limit);
      trim.step();
      trim.reset();
    }
    exec("commit");
    return ids;
  } catch (...) {
    // The kept statements start the next add from the beginning.
    for (Query* q : {&m_writing->insert, &m_writing->statement, &m_writing->trim}) q->reset();
    // The rollback's own result is ignored, so the exception rethrown is the one that was caught.
    sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
    throw;
  }
}

std::vector<Run> Store::find(const Filter& filter, qint64 beforeId, int count, int preview) const {
  QString where;
  // A search string with no word gives an empty query and adds no match condition, so the search
  // lists everything else the filter allows.
  const QString fts = FtsQuery(filter.words);
  if (!fts.isEmpty())
    AppendCondition(where, QStringLiteral("id in (select rowid from runs_text where runs_text match ?)"));
  // beforeId pages backwards: passing the smallest id of the last page returns the next older
  // page.
  if (beforeId > 0) AppendCondition(where, QStringLiteral("id < ?"));
  if (filter.from.isValid()) AppendCondition(where, QStringLiteral("started >= ?"));
  // from is inclusive and to is exclusive, both compared in epoch milliseconds like started.
  if (filter.to.isValid()) AppendCondition(where, QStringLiteral("started < ?"));
  if (!filter.server.isEmpty()) AppendCondition(where, QStringLiteral("server = ?"));
  if (!filter.database.isEmpty()) AppendCondition(where, QStringLiteral("database = ?"));
  if (filter.outcome) AppendCondition(where, QStringLiteral("outcome = ?"));
  // Only the where clause is pasted into the text; every value goes through a parameter.
  const QByteArray sql = QStringLiteral(
                             "select id, started, elapsed, server, database, login, outcome, rows, statements, "
                             "substr(text, 1, ?) from runs%1 order by id desc limit ?")
                             .arg(where)
                             .toUtf8();
  Query q(m_db, sql.constData());
  // Parameters are bound by position in the order the conditions were added.
  int i = 1;
  // The preview length is parameter 1 because substr's placeholder comes before every condition in
  // the text.
  q.bind(i++, qint64(preview));
  if (!fts.isEmpty()) q.bind(i++, fts);
  if (beforeId > 0) q.bind(i++, beforeId);
  if (filter.from.isValid()) q.bind(i++, filter.from.toMSecsSinceEpoch());
  if (filter.to.isValid()) q.bind(i++, filter.to.toMSecsSinceEpoch());
  if (!filter.server.isEmpty()) q.bind(i++, filter.server);
  if (!filter.database.isEmpty()) q.bind(i++, filter.database);
  if (filter.outcome) q.bind(i++, qint64(*filter.outcome));
  q.bind(i++, qint64(count));
  std::vector<Run> runs;
  while (q.step()) {
    // Column 0 is the id; columns 1 to 9 follow RunAt's order.
    Run r = RunAt(q, 1);
    r.id = q.integer(0);
    runs.push_back(std::move(r));
  }
  return runs;
}

std::optional<Run> Store::load(qint64 id) const {
  Query q(m_db,
          "select started, elapsed, server, database, login, outcome, rows, statements, text from runs where id = ?");
  q.bind(1, id);
  if (!q.step()) return std::nullopt;
  Run r = RunAt(q, 0);
  r.id = id;
  Query s(m_db, "select rows, elapsed, outcome, error from statements where run = ? order by seq");
  s.bind(1, id);
  while (s.step()) r.statements.push_back(Statement{s.integer(0), s.integer(1), Outcome(s.integer(2)), s.text(3)});
  return r;
}

void Store::remove(const std::vector<qint64>& ids) {
  exec("begin immediate");
  try {
    // One prepared delete is reused for all the ids, and an id that no longer exists deletes
    // nothing. Each delete cascades to its statements and fires the index trigger.
    Query q(m_db, "delete from runs where id = ?");
    for (qint64 id : ids) {
      q.bind(1, id);
      q.step();
      q.reset();
    }
    exec("commit");
  } catch (...) {
    sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
    throw;
  }
}

void Store::clear() {
  // The index is emptied whole rather than run by run through the trigger.
  exec(
      "begin immediate; delete from statements; drop trigger if exists runs_text_remove; delete from runs; "
      "insert into runs_text(runs_text) values ('delete-all'); commit;");
  // Running the schema again brings back the runs_text_remove trigger dropped above.
  exec(kSchema);
}

qint64 Store::count() const {
  Query q(m_db, "select count(*) from runs");
  q.step();
  return q.integer(0);
}

QStringList Store::servers() const {
  QStringList list;
  // distinct with order by 1 gives each name once, sorted by SQLite's default binary collation, so
  // upper and lower case sort apart.
  Query q(m_db, "select distinct server from runs order by 1");
  while (q.step()) list << q.text(0);
  return list;
}

QStringList Store::databases() const {
  QStringList list;
  Query q(m_db, "select distinct database from runs order by 1");
  while (q.step()) list << q.text(0);
  return list;
}

QString Store::moveAside(const QString& path) {
  // Local time to the second is appended in the form yyyyMMdd-HHmmss.
  const QString aside = path + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
  QFile::rename(path, aside);
  // The -wal and -shm files are moved under the same new name plus their own suffix, so a new file
  // at path does not start with the damaged file's log.
  for (const char* suffix : {"-wal", "-shm"}) {
    const QString journal = path + QLatin1String(suffix);
    if (QFile::exists(journal)) QFile::rename(journal, aside + QLatin1String(suffix));
  }
  return aside;
}

} // namespace history
