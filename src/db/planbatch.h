#pragma once
// How a batch is sent when the user asks for its execution plan instead of its results: the
// statements in the order they go to the server, and those that put the session back the
// way it was, which go whatever happened before them (an error, a stop).
#include <QList>
#include <QString>

namespace db {

enum class PlanKind {
  Estimated, // the server only plans the statements
  Actual,    // it runs them and reports the plan with what happened
};

struct PlanStep {
  // Why a statement of the user's is not sent (the run says so).
  enum class Skip {
    No,
    NoPlan,      // the server plans no such statement
    Transaction, // it would end the transaction that keeps the plan's changes from staying
  };
  // What goes to the server; empty when skipped.
  QString sql;
  // The user's statement the step plans, for the plan's heading; empty for the steps around
  // the user's statements and for a server that names each statement in its plan.
  QString source;
  Skip skip = Skip::No;
};

struct PlanBatch {
  QList<PlanStep> steps;
  // Sent at the end whatever happened; a failure here leaves the session in doubt.
  QStringList cleanup;
  // Every change the statements made is undone by the cleanup (said in the result panel).
  bool rolledBack = false;
};

} // namespace db
