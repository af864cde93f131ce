#pragma once
// What differs between the database servers the program talks to, beyond what ODBC hides:
// how a script is sent, and the SQL the program itself runs. One subclass per server.
#include <QString>
#include <QStringList>

namespace db {

class Dialect {
public:
  enum class Kind { SqlServer, PostgreSQL, SQLite };

  virtual ~Dialect() = default;
  virtual Kind kind() const = 0;

  // Whether a script is cut into statements on our side. SQL Server takes a whole batch
  // and reports each statement's results in turn; the PostgreSQL and SQLite drivers do not
  // (one runs the whole text as one step and loses results, the other refuses it).
  virtual bool splitsBatches() const = 0;
  // The statements in the order they run; the whole text for a server that takes batches.
  virtual QStringList splitBatch(const QString& batch) const = 0;

  // The messages the driver joined into one diagnostic record, one by one.
  virtual QStringList splitMessages(const QString& text) const { return {text}; }

  // One row: server name, current database, login name.
  virtual QString connectionQuery() const = 0;
  // Cheap statement to see whether the connection still works.
  virtual QString connectionTest() const { return QStringLiteral("select 0"); }
  virtual QString quoteName(const QString& name) const = 0;
};

// The dialect for the SQL_DBMS_NAME a driver reports; SQL Server's for anything unknown.
const Dialect& dialectFor(const QString& dbmsName);

} // namespace db
