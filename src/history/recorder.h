#pragma once
// Records the runs of the query windows in the history file. record() only queues the run:
// the writer thread (one for the program) stores it, so the user-interface thread never waits
// for the disk. When the file cannot be written (disk full, read-only folder) the runs go on
// unrecorded and Failed says so once; a damaged file is moved aside, Failed says where, and a
// new file is started.
#include <QObject>
#include <QString>

#include <memory>
#include <thread>
#include <vector>

#include "common/handoff.h"
#include "history/run.h"

namespace history {

class Store;

class Recorder : public QObject {
  Q_OBJECT
public:
  // limit: the runs kept at most (0: no limit).
  Recorder(const QString& path, qint64 limit, QObject* parent = nullptr);
  // Stores what is queued, then ends the writer.
  ~Recorder() override;

  QString path() const { return m_path; }
  // From one thread only (the user-interface thread); never waits.
  void record(Run run);

signals:
  // From the writer thread: count runs were stored in one commit, the newest as lastId. One
  // signal a commit, not a run: each wakes the user-interface thread.
  void Recorded(qint64 lastId, int count);
  // From the writer thread, once per cause: what the user should know (in the program's words).
  void Failed(const QString& message);

private:
  void write();
  bool store(const std::vector<Run>& runs);

  const QString m_path;
  const qint64 m_limit;
  Handoff<Run> m_runs;            // from the user-interface thread to the writer
  std::unique_ptr<Store> m_store; // the writer's own
  bool m_off = false;
  bool m_movedAside = false;
  std::thread m_writer;
};

} // namespace history
