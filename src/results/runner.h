#pragma once
// Runs of a query window: starts them on the window's worker, ends them on the
// user-interface thread, and keeps the window's own database session. One ODBC connection
// cannot serve several threads at once, so each window runs on a connection of its own,
// opened from the main connection's string at its first run and kept while the window
// lives: its temporary tables and settings survive between runs.
#include <QObject>

#include <memory>

namespace db {
class Connection;
}
class TEditForm;
class TProcess;

class TRunner : public QObject {
  Q_OBJECT
public:
  explicit TRunner(TEditForm* form);
  // A run still going when the window goes is stopped and waited for.
  ~TRunner() override;

  // Starts a run of sql on the window's worker and sets the window's Process.
  void Start(const QString& sql);
  // The session is closed now, or when the run going on ends.
  void DropSession();

private:
  void Finished();

  TEditForm* m_form;
  TProcess* m_process = nullptr;
  std::unique_ptr<db::Connection> m_session;
  bool m_dropPending = false;
  bool m_inDoubt = false;
};

// Gives a new query window its runner and wires its run and result actions and keys.
void InstallRunner(TEditForm* form);

// The session's connection string for a main connection to this kind of server: the
// PostgreSQL driver is asked to fetch rows in blocks instead of holding the whole result a
// second time.
QString SessionConnectionString(const QString& mainConnectionString, bool postgres);
