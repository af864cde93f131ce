#pragma once
// Runs of a query window: starts them on the window's worker and keeps the window's own
// database session. One ODBC connection cannot serve several threads at once, so each
// window runs on a connection of its own, opened from the main connection's string at its
// first run and kept while the window lives: its temporary tables and settings survive
// between runs.
#include <QObject>

#include <memory>
#include <optional>

#include "db/planbatch.h"

namespace db {
class Connection;
}
namespace history {
class Recorder;
}
class TConnectionService;
class TProcess;
class TRunSink;

class TRunner : public QObject {
  Q_OBJECT
public:
  // The steps of every run go to sink, which must outlive the runner.
  // recorder: where each run's figures go when it ends; none for a runner that records nothing.
  TRunner(TConnectionService& connection, TRunSink& sink, history::Recorder* recorder, QObject* parent);
  // A run still going when the runner goes is stopped and waited for; no step of it
  // reaches the sink any more.
  ~TRunner() override;

  // Starts a run of sql on the worker (for its execution plans with plan).
  void Start(const QString& sql, std::optional<db::PlanKind> plan = std::nullopt);
  // From Start until RunEnded.
  bool IsRunning() const { return m_running; }
  // Where the runs that end from now on are recorded (none: nowhere).
  void SetRecorder(history::Recorder* recorder) { m_recorder = recorder; }
  // Asks the run going on, if any, to stop.
  void Stop();
  // The session is closed now, or when the run going on ends.
  void DropSession();

signals:
  // After the sink's last step of the run.
  void RunEnded();

private:
  void Finished();

  TConnectionService& m_connection;
  TRunSink& m_sink;
  history::Recorder* m_recorder;
  TProcess* m_process = nullptr;
  std::unique_ptr<db::Connection> m_session;
  bool m_running = false;
  bool m_dropPending = false;
  bool m_inDoubt = false;
  // Where the run going on runs, for the history.
  QString m_server, m_database, m_login;
};
