#pragma once
// The worker thread of a query window (TProcess). It never touches a control: every visible
// step goes to a TRunSink, called on the user-interface thread while the worker waits for
// it, so what the steps share needs no lock, the steps keep their order, and a slow window
// holds the worker back instead of piling up results.
//
// One worker serves a window for its whole life: the window's session is opened on it and
// every run of the window goes through it. (Measured: the PostgreSQL driver took up to 40%
// more processor time to fetch a large result in a thread other than the one that
// connected.)
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "common/handoff.h"
#include "db/cursor.h"
#include "db/planbatch.h"
#include "history/run.h"

class TPlan;
class TRunSink;

class TProcess : public QThread {
  Q_OBJECT
public:
  // session: the window's own connection, which this thread opens and uses. The steps of
  // a run go to sink, through context's thread (the user-interface thread).
  TProcess(TRunSink& sink, QObject* context, db::Connection* session);
  // Ends the thread (after the run going on, if any) and waits for it.
  ~TProcess() override;

  // Starts a run of sql. The session is opened from connectionString when it is not open,
  // and tested first when retest is set (the previous run may have broken it). With plan, the
  // batch is run for its execution plans (planrun.cpp). RunEnded is emitted when the run is
  // over.
  void Run(const QString& sql, const QString& connectionString, bool retest,
           std::optional<db::PlanKind> plan = std::nullopt);
  // Asks the run to end: sets the stop flag, which the worker polls between results and
  // rows, and cancels the statement the server is running now. Any thread.
  void Stop();
  // Whether the last run ended by an error that may have broken the session.
  bool SessionInDoubt() const { return m_sessionInDoubt; }
  // The window is going away: no further step is handed over.
  void Abandon() { m_abandoned = true; }
  // Lets the thread end once the run going on, if any, is over.
  void Finish();
  // What the last run did, for the history (its text, start, time and statements; where it
  // ran is the runner's to say). Between RunEnded and the next Run only.
  history::Run TakeRecord() { return std::move(m_record); }

signals:
  void RunEnded();

protected:
  void run() override;

private:
  struct Job {
    QString sql;
    QString connectionString;
    bool retest = false;
    std::optional<db::PlanKind> plan;
  };
  // Runs step on the user-interface thread and waits for it; rethrows what it threw.
  template <typename Step>
  void HandOff(Step step);
  void Execute(const Job& job);
  void OpenSession(const Job& job);
  void ReadBatch(const Job& job);
  // Runs sql and reads what it gives; step: the plan step it is, whose plans it reads as such.
  void ReadStatement(const QString& sql, const db::PlanStep* step);
  // Returns the rows read.
  qint64 ReadSet(db::Cursor& cursor);
  void EndStatement(qint64 rows);
  void CountSet();
  // Plans (planrun.cpp).
  void ReadPlanBatch(const Job& job);
  bool ReadPlanSet(db::Cursor& cursor, const db::PlanStep& step);
  bool CleanUpPlan(const db::PlanBatch& batch);
  void PrintMessage(const QString& message);
  void HandOverPlan(std::unique_ptr<TPlan> plan);
  void Received();
  void CheckStop() const;

  TRunSink& m_sink;
  QObject* const m_context;

  db::Connection* const m_session;
  Handoff<Job> m_jobs; // from the user-interface thread to this one
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_abandoned{false};
  std::atomic<bool> m_sessionInDoubt{false};
  int m_sets = 0;
  qint32 m_received = 0; // rows and server messages of the batch
  // The run's figures, kept by this thread during the run.
  history::Run m_record;
  QElapsedTimer m_runTime;
  QElapsedTimer m_statementTime;
};
