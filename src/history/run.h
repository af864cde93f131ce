#pragma once
// One recorded run of a query window: what ran, where, when, and what each statement gave.
// Plain data, filled by the query worker and stored by the history's writer.
#include <QDateTime>
#include <QString>

#include <vector>

namespace history {

enum class Outcome { Done = 0, Error = 1, Stopped = 2 };

struct Statement {
  qint64 rows = -1; // rows returned or affected; -1 where the server gave no count
  qint64 elapsedMs = 0;
  Outcome outcome = Outcome::Done;
  QString error; // the error's text, for Outcome::Error
};

struct Run {
  qint64 id = 0; // given by the store
  QString text;
  // Where it ran, as the server names it; never the connection string (it may hold a password).
  QString server;
  QString database;
  QString login;
  QDateTime started;
  qint64 elapsedMs = 0;
  Outcome outcome = Outcome::Done;
  qint64 rows = 0; // sum of the statements' counts
  int statementCount = 0;
  std::vector<Statement> statements; // filled only where asked for (Store::load)
};

// The word the program shows for an outcome.
QString OutcomeText(Outcome outcome);

} // namespace history
