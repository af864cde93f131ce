#pragma once
// One ODBC connection. It is used by one thread at a time; cancel() may come from any
// thread, to stop what that thread is running.
#include <QList>
#include <QString>

#include <atomic>
#include <mutex>

#include "db/error.h"
#include "db/value.h"

namespace db {

class Dialect;

class Connection {
public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Connects without ever asking the user (no driver dialogs); throws Error with the
  // driver's text. The timeout also bounds the wait for a server that accepts the network
  // connection but never answers.
  void open(const QString& connectionString, int loginTimeoutSeconds = 15);
  // Every Cursor of the connection must be gone or finished before this.
  void close();
  bool isOpen() const { return m_dbc != nullptr; }
  // The text given to open().
  QString connectionString() const { return m_connectionString; }
  // The server product as the driver names it (SQL_DBMS_NAME), e.g. "PostgreSQL".
  QString dbmsName() const { return m_dbmsName; }
  const Dialect& dialect() const { return *m_dialect; }

  // Stops the statement running on this connection now: the running call fails with an
  // Error whose isCancelled() is true, and the connection stays usable. The rest of the
  // batch does not run.
  void cancel();

  // The rows of the first result set of the batch; the rest of the batch runs too. A
  // statement running longer than timeoutSeconds (0: no limit) fails.
  QList<QList<Value>> query(const QString& sql, int timeoutSeconds = 0);
  // Runs the batch, throwing its first error.
  void execute(const QString& sql);

private:
  friend class Cursor;
  friend class StatementCall;
  friend class Statement;

  void* allocateStatement();
  void freeStatement(void* stmt);
  // A Cursor brackets every ODBC call that can take long with these two, so that cancel()
  // knows which handle to stop and never touches one that is being freed. A call may not
  // start after a cancel, nor on a handle that close() freed.
  enum class CallStart { Started, Cancelled, Closed };
  CallStart beginCall(void* stmt);
  void endCall(void* stmt);
  void clearCancel() { m_cancelRequested = false; }

  void* m_dbc = nullptr;
  QString m_connectionString;
  QString m_dbmsName;
  const Dialect* m_dialect;
  bool m_utf8Statements = false;

  std::mutex m_mutex;        // guards the two lists below
  QList<void*> m_statements; // every statement handle alive on the connection
  QList<void*> m_running;    // those inside a call now
  std::atomic<bool> m_cancelRequested{false};
};

} // namespace db
