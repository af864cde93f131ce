#pragma once
// The program's one database connection (DB) and what the windows show of it. Windows and
// runners get this service when they are made; none reads another window's connection. It
// says when the connection's state changes (Changed), and each window brings itself in line.
//
// DB is used on the user-interface thread only (catalogue, tables, live query). Query
// windows run on sessions of their own, opened from SessionConnectionString().
#include <QObject>

#include "connection/loadoptions.h"
#include "db/connection.h"

class QWidget;

class TConnectionService : public QObject {
  Q_OBJECT
public:
  explicit TConnectionService(QObject* parent = nullptr);

  db::Connection DB;
  // What the next load after connecting reads; the dialog sets them when it connects.
  TLoadOptions LoadOptions;

  // Closes DB and opens it on the string; throws with the driver's text. fallbackCaption
  // names the connection where the server does not answer the connection query.
  void Open(const QString& connectionString, const QString& fallbackCaption = {});
  void Close();
  bool IsOpen() const { return DB.isOpen(); }

  // "Tarvenix" while closed; otherwise the server, database and user as the server names
  // them. Every window's caption starts with it.
  QString Caption() const { return m_caption; }
  // Where DB is, as the server names it (empty while closed): what the query history records
  // of a run instead of the connection string, which may hold a password.
  QString ServerName() const { return m_server; }
  QString DatabaseName() const { return m_database; }
  QString LoginName() const { return m_login; }
  // Reads the caption anew and tells the windows (Changed).
  void OnConnectStateChanged();
  // Tests DB before a catalogue or table operation. A broken connection is closed, the
  // windows are told, and the user gets the box: false then.
  bool CheckConnect(QWidget* parent);

  // The connection string of a query window's own session; empty while DB is closed.
  QString SessionConnectionString() const;

signals:
  void Changed();

private:
  QString m_caption;
  QString m_fallbackCaption;
  QString m_server;
  QString m_database;
  QString m_login;
};

// The session's connection string for a main connection to this kind of server: the
// PostgreSQL driver is asked to fetch rows in blocks instead of holding the whole result a
// second time.
QString SessionConnectionString(const QString& mainConnectionString, bool postgres);
