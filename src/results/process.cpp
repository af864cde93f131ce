/*
 * Runs a query window's batches on their own thread: Run queues a job, run() takes the jobs one by
 * one, and Execute opens the session, reads the batch through a cursor and hands each step to the
 * sink with HandOff, which waits until the user-interface thread has done it. m_stop is polled
 * between events and rows, so Stop ends a run at the next check as well as by cancelling the
 * server's statement. Each run fills m_record for the history and ends with ShowFinishing and
 * FinishRun, whatever went wrong before.
 */
#include "results/process.h"

#include <exception>

#include "common/utils.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "results/heldset.h"
#include "results/runsink.h"
#include "results/setbuilder.h"

namespace {

const QString kStopped = QStringLiteral("Выполнение прервано пользователем");
const QString kTooManySets = QStringLiteral("Превышено максимальное число наборов данных.");
// CountSet throws on the 101st result set of a batch.
constexpr int kMaxSets = 100;
// ShowReceived goes out at every 10,000th row or message, not at each one.
constexpr int kProgressEvery = 10000;

} // namespace

TProcess::TProcess(TRunSink& sink, QObject* context, db::Connection* session)
    : m_sink(sink), m_context(context), m_session(session) {
  setObjectName(QStringLiteral("TProcess"));
}

TProcess::~TProcess() {
  // Closing the queue lets run() leave its loop after the job going on; wait then joins the thread
  // before the members go away.
  Finish();
  wait();
}

void TProcess::Finish() { m_jobs.close(); }

void TProcess::Run(const QString& sql, const QString& connectionString, bool retest, std::optional<db::PlanKind> plan) {
  // Cleared before the job is queued, so a Stop aimed at an earlier run does not end this one.
  m_stop = false;
  // Unbounded: the window starts a run only while none is going, so this never waits.
  (void)m_jobs.push(Job{sql, connectionString, retest, plan});
}

void TProcess::Stop() {
  m_stop = true;
  // The flag alone acts only at the worker's next check; cancelling also ends a statement still
  // running on the server.
  m_session->cancel();
}

void TProcess::CheckStop() const {
  if (m_stop) throw db::Error(kStopped);
}

void TProcess::run() {
  // Takes jobs until pop returns false; RunEnded follows every job, failed or not, because Execute
  // catches what it throws.
  for (Job job; m_jobs.pop(job);) {
    Execute(job);
    emit RunEnded();
  }
  // The session is closed by the thread that used it.
  m_session->close();
}

template <typename Step>
void TProcess::HandOff(Step step) {
  // After Abandon the steps are skipped rather than failed, so the run goes on to its end without
  // touching the window.
  if (m_abandoned) return;
  std::exception_ptr failure;
  // BlockingQueuedConnection runs the lambda on m_context's thread while this one waits, so
  // references to the caller's locals stay valid and steps keep their order; it must not be called
  // from that thread itself. An exception is carried back in failure and rethrown here, on the
  // worker.
  QMetaObject::invokeMethod(
      m_context,
      [&] {
        try {
          step(m_sink);
        } catch (...) {
          failure = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (failure) std::rethrow_exception(failure);
}

void TProcess::Execute(const Job& job) {
  // The per-run counters and the history record start afresh for each job.
  m_sets = 0;
  m_received = 0;
  m_sessionInDoubt = false;
  m_record = history::Run{};
  m_record.text = job.sql;
  m_record.started = QDateTime::currentDateTime();
  m_runTime.start();
  m_statementTime.start();
  // The outer catch swallows anything thrown by a HandOff on the error path, so the closing steps
  // below still run.
  try {
    HandOff([](TRunSink& s) { s.ShowExecuting(); });
    try {
      ReadBatch(job);
      // Reached only when the whole batch ran without throwing.
      HandOff([](TRunSink& s) { s.ReportNoResults(); });
    } catch (const std::exception& e) {
      // A cancelled statement reports the driver's words; the user asked for the stop.
      const QString error = m_stop ? kStopped : QString::fromUtf8(e.what());
      // A stop does not put the session in doubt; any other error does, so the next run can retest
      // it.
      m_sessionInDoubt = !m_stop;
      m_record.outcome = m_stop ? history::Outcome::Stopped : history::Outcome::Error;
      // The failed statement is recorded with -1 rows and the time since the previous one ended; a
      // stopped run records no error text.
      m_record.statements.push_back(
          history::Statement{-1, m_statementTime.elapsed(), m_record.outcome, m_stop ? QString() : error});
      HandOff([&](TRunSink& s) { s.PrintErrorMsg(error); });
    }
  } catch (...) {
  }
  m_record.elapsedMs = m_runTime.elapsed();
  m_record.statementCount = int(m_record.statements.size());
  // The last steps run whatever the steps before them threw: a window left "running"
  // could never run or close again.
  try {
    HandOff([](TRunSink& s) { s.ShowFinishing(); });
  } catch (...) {
  }
  try {
    HandOff([](TRunSink& s) { s.FinishRun(); });
  } catch (...) {
  }
}

void TProcess::OpenSession(const Job& job) {
  // With retest the dialect's connection test runs first; a session that fails it is closed, so
  // that it is opened afresh below.
  if (m_session->isOpen() && job.retest) {
    try {
      m_session->execute(m_session->dialect().connectionTest());
    } catch (const std::exception&) {
      m_session->close();
    }
  }
  if (!m_session->isOpen()) {
    // A closed session with no connection string fails the run instead of opening.
    if (job.connectionString.isEmpty())
      throw db::Error(QStringLiteral("The connection is not open."), QStringLiteral("08003"));
    m_session->open(job.connectionString);
  }
}

void TProcess::ReadBatch(const Job& job) {
  OpenSession(job);
  if (job.plan) ReadPlanBatch(job);
  else
    ReadStatement(job.sql, nullptr);
}

void TProcess::ReadStatement(const QString& sql, const db::PlanStep* step) {
  db::Cursor cursor(*m_session, sql);
  // A stop that came before the cursor existed found no statement to cancel.
  CheckStop();
  for (db::Cursor::Event e; (e = cursor.next()) != db::Cursor::Event::Done;) {
    if (e == db::Cursor::Event::Message) {
      PrintMessage(cursor.message());
    } else if (e == db::Cursor::Event::ResultSet) {
      CheckStop();
      // With a plan step, ReadPlanSet has the first say; a set it does not take as a plan is read
      // as an ordinary result.
      if (!step || !ReadPlanSet(cursor, *step)) EndStatement(ReadSet(cursor));
    } else if (e == db::Cursor::Event::RowCount) {
      // The steps around a plan's statements are the program's own, not the user's.
      if (!step || !step->source.isEmpty()) EndStatement(cursor.rowCount());
    }
    // Checked after every event, so a stop also takes effect between messages and row counts.
    CheckStop();
  }
}

void TProcess::EndStatement(qint64 rows) {
  // restart makes each statement's time run from the end of the previous one.
  const qint64 elapsed = m_statementTime.restart();
  m_record.statements.push_back(history::Statement{rows, elapsed, history::Outcome::Done, {}});
  // A zero or negative count adds nothing to the run's row total.
  if (rows > 0) m_record.rows += rows;
  HandOff([&](TRunSink& s) { s.ShowStatementDone(rows, elapsed); });
}

void TProcess::PrintMessage(const QString& message) {
  HandOff([&](TRunSink& s) { s.PrintServerMsg(message); });
  // Messages count toward the progress figure just as rows do.
  Received();
}

void TProcess::HandOverPlan(std::unique_ptr<TPlan> plan) {
  HandOff([&](TRunSink& s) { s.AddPlan(std::move(plan)); });
}

void TProcess::CountSet() {
  // The count spans the whole batch; only Execute resets m_sets.
  if (++m_sets > kMaxSets) throw db::Error(kTooManySets);
}

// Returns the rows read.
qint64 TProcess::ReadSet(db::Cursor& cursor) {
  CountSet();
  const QList<db::ColumnInfo> columns = cursor.columns();
  auto set = std::make_unique<THeldSet>();
  std::vector<char> isText;
  for (const db::ColumnInfo& c : columns) {
    set->TypeList.append(c.type);
    set->ColList.append(c.name);
    // The builder gets one flag per column, in column order.
    isText.push_back(IsTextType(c.type));
  }
  TSetBuilder builder(*set, std::move(isText));
  qint64 read = 0;
  // Runs once on each path: the catch rethrows, so the handover after the loop never follows it;
  // set is moved to the sink and is empty afterwards.
  auto handOver = [&] {
    const std::vector<qsizetype> longest = builder.Finish();
    HandOff([&](TRunSink& s) { s.AddResultGrid(std::move(set), columns, longest); });
  };
  try {
    if (cursor.fetchesRowsets()) {
      // The builder stores a rowset while the next one is on its way.
      for (;;) {
        CheckStop();
        // The builder hands back a buffer to fill while it keeps the previous rowset.
        db::Rowset rows = builder.Spare();
        if (!cursor.fetchRowset(rows)) break;
        const qint64 count = rows.rows;
        builder.Push(std::move(rows));
        read += count;
        // Received is called once per row, so progress updates match the row-by-row path.
        for (qint64 i = 0; i < count; ++i) Received();
      }
    } else {
      for (;;) {
        CheckStop();
        if (!cursor.fetch()) break;
        builder.StoreRow([&](int j) { return cursor.cell(j); });
        ++read;
        Received();
      }
    }
  } catch (...) {
    // The rows read before the error stay visible.
    handOver();
    throw;
  }
  handOver();
  // A failure the builder kept is thrown only after its rows have been handed over.
  builder.RethrowFailure();
  return read;
}

void TProcess::Received() {
  if (++m_received % kProgressEvery == 0) {
    // The count is captured by value; at 20,000 received this is the second update.
    const qint32 count = m_received;
    HandOff([count](TRunSink& s) { s.ShowReceived(count); });
  }
}
