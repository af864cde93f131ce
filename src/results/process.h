#pragma once
// The worker thread of a query window (TProcess) and the state a run shares with the steps
// it hands to the user-interface thread (TRunState). The worker never touches a control:
// every visible step runs on the user-interface thread while the worker waits for it, so
// the run state needs no lock.
//
// One worker serves a window for its whole life: the window's session is opened on it and
// every run of the window goes through it. (Measured: the PostgreSQL driver took up to 40%
// more processor time to fetch a large result in a thread other than the one that
// connected.)
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "db/cursor.h"
#include "results/heldset.h"

class QPlainTextEdit;
class TEditForm;
class TProcess;

struct TRunState {
  TProcess* Self = nullptr;
  // The memo that takes the next server messages; null opens a new one.
  QPlainTextEdit* Memo = nullptr;
  // The server message being handed over.
  QString Strn;
  // Rows and server messages received in the whole batch.
  qint32 RecordCount = 0;
  // The result set being read, and the description of its columns.
  std::unique_ptr<THeldSet> RecList;
  QList<db::ColumnInfo> Columns;
  // Per column: the longest text (trailing blanks removed) seen so far.
  std::vector<qsizetype> W;
  // The message of the error that ended the batch.
  QString E;
};

class TProcess : public QThread {
  Q_OBJECT
public:
  // session: the window's own connection, which this thread opens and uses.
  TProcess(TEditForm* form, db::Connection* session);
  // Ends the thread (after the run going on, if any) and waits for it.
  ~TProcess() override;

  TEditForm* const Form;

  // Starts a run of sql. The session is opened from connectionString when it is not open,
  // and tested first when retest is set (the previous run may have broken it). RunEnded is
  // emitted when the run is over.
  void Run(const QString& sql, const QString& connectionString, bool retest);
  // Asks the run to end: sets the stop flag, which the worker polls between results and
  // rows, and cancels the statement the server is running now. Any thread.
  void Stop();
  // Whether the last run ended by an error that may have broken the session.
  bool SessionInDoubt() const { return m_sessionInDoubt; }
  // The window is going away: no further step is handed over.
  void Abandon() { m_abandoned = true; }
  // Lets the thread end once the run going on, if any, is over.
  void Finish();

signals:
  void RunEnded();

protected:
  void run() override;

private:
  struct Job {
    QString sql;
    QString connectionString;
    bool retest;
  };
  using Step = void (TEditForm::*)(TRunState&);
  void Execute(const Job& job);
  void HandOff(Step step, TRunState& S);
  void OpenSession(const Job& job);
  void ReadBatch(const Job& job, TRunState& S);
  void ReadSet(db::Cursor& cursor, TRunState& S);
  void Received(TRunState& S);
  void CheckStop() const;

  db::Connection* const m_session;
  QMutex m_mutex;
  QWaitCondition m_wake;
  std::optional<Job> m_job;  // guarded by m_mutex
  bool m_quit = false;       // guarded by m_mutex
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_abandoned{false};
  std::atomic<bool> m_sessionInDoubt{false};
  int m_sets = 0;
};
