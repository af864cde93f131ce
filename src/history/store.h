#pragma once
// The history file: an SQLite database with the runs, their statements and a full-text index
// of the texts. One Store is one connection; several (the writer, a window, another instance
// of the program) may share the file: it is kept in WAL mode, so readers never wait for the
// writer, and a writer waits a while for another instead of failing at once.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "history/run.h"

struct sqlite3;

namespace history {

class StoreError : public std::runtime_error {
public:
  enum class Kind {
    Damaged,    // not a database, or a damaged one
    Unwritable, // disk full, read-only, no permission, the folder missing
    Other,
  };
  StoreError(Kind kind, const std::string& what) : std::runtime_error(what), m_kind(kind) {}
  Kind kind() const { return m_kind; }

private:
  Kind m_kind;
};

struct Filter {
  QString words;    // words of the text, as the user typed them (see FtsQuery)
  QDateTime from;   // started at or after (invalid: no bound)
  QDateTime to;     // started before
  QString server;   // exact; empty: any
  QString database; // exact; empty: any
  std::optional<Outcome> outcome;
};

// The full-text query for words a user typed: every word must occur, as a word or the start
// of one. Quotes, *, NEAR, parentheses and the like are not operators here: the user typed a
// search string, not a query, so nothing he types can make the search fail. Empty when the
// string holds no word.
QString FtsQuery(const QString& words);

// history.db in the program's data folder.
QString DefaultPath();

class Store {
public:
  // Opens or creates the file. Throws StoreError.
  explicit Store(const QString& path);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Stores the run in one transaction and removes the oldest runs beyond limit (0: none).
  // Returns the run's id.
  qint64 add(const Run& run, qint64 limit);
  // The same for several runs in one transaction (one commit, one trim); their ids in order.
  std::vector<qint64> add(const std::vector<Run>& runs, qint64 limit);
  // Runs that pass the filter, newest first, older than beforeId (0: from the newest), at
  // most count. Their text is cut to preview characters and statements are not read.
  std::vector<Run> find(const Filter& filter, qint64 beforeId, int count, int preview = 200) const;
  // One run whole, with its statements; nullopt when it is gone.
  std::optional<Run> load(qint64 id) const;
  void remove(const std::vector<qint64>& ids);
  void clear();
  qint64 count() const;
  // The servers and databases that occur, for the window's choices.
  QStringList servers() const;
  QStringList databases() const;

  // Moves a damaged file (with its journal files) aside as path.damaged-<time>; returns the
  // new name.
  static QString moveAside(const QString& path);

private:
  void exec(const char* sql) const;

  sqlite3* m_db = nullptr;
  // The writing statements, prepared at the first add and kept: a run is stored in less time
  // than it takes to prepare them.
  struct Writing;
  std::unique_ptr<Writing> m_writing;
};

} // namespace history
