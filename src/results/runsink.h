#pragma once
// What a query worker reports, in order, while it runs a batch. The worker calls these on
// the user-interface thread and waits until each returns (see TProcess), so an
// implementation may touch widgets and needs no lock; an exception it throws reaches the
// worker, which ends the batch with it.
#include <QList>
#include <QString>

#include <memory>
#include <vector>

#include "db/cursor.h"
#include "results/plan.h"

class THeldSet;

class TRunSink {
public:
  virtual ~TRunSink() = default;

  // The batch is sent to the server.
  virtual void ShowExecuting() = 0;
  // A message of the server (PRINT, a notice), in the order it came among the result sets.
  virtual void PrintServerMsg(const QString& message) = 0;
  // Rows and messages received so far, every 10,000.
  virtual void ShowReceived(qint32 count) = 0;
  // A result set read whole (or up to an error or a stop); longest: per column, the
  // longest text seen.
  virtual void AddResultGrid(std::unique_ptr<THeldSet> set, const QList<db::ColumnInfo>& columns,
                             const std::vector<qsizetype>& longest) = 0;
  // A statement ended: the rows it returned or affected (-1: the server gave no count) and
  // the time since the statement before it ended. After its result set, if it had one.
  virtual void ShowStatementDone(qint64 rows, qint64 elapsedMs) {
    (void)rows;
    (void)elapsedMs;
  }
  // An execution plan, for a run that asked for plans; a sink that never asks takes none.
  virtual void AddPlan(std::unique_ptr<TPlan> /*plan*/) {}
  // The batch ended without error.
  virtual void ReportNoResults() = 0;
  // The error that ended the batch.
  virtual void PrintErrorMsg(const QString& error) = 0;
  // Always the last two, whatever came before.
  virtual void ShowFinishing() = 0;
  virtual void FinishRun() = 0;
};
