#pragma once
// One statement whose values travel as bound parameters, never inside its text: what the
// live query writes back comes from the user, and a quote in it must stay a quote.
//
//   Statement s(connection, "update t set a = ? where id = ?");
//   s.bind(0, Value::text(typed)); s.bind(1, key);
//   s.execute();
#include <QList>
#include <QString>

#include <memory>
#include <vector>

#include "db/cursor.h"
#include "db/value.h"

namespace db {

class Connection;

// Where a result column comes from, as the driver describes it; table is empty for an
// expression.
struct ColumnOrigin {
  QString schema;
  QString table;
  QString column;
};

class Statement {
public:
  Statement(Connection& connection, const QString& text);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameter index (from 0). A text goes to the server untyped, so the server converts it
  // to the column's type and reports a value that does not fit in its own words.
  void bind(int index, const Value& value);
  // A binary parameter whose value is the content of the file at path, read and sent in
  // pieces while the statement runs, so a large file never sits in memory whole. The file is
  // opened here: one that is gone or unreadable throws before anything reaches the server;
  // expectedSize (when not -1) is the size the user chose it at, and another size throws too.
  void bindFile(int index, const QString& path, qint64 expectedSize = -1);

  void execute();
  // Rows the statement changed; -1 when the driver cannot tell.
  qint64 rowCount() const;
  // The result columns of an executed statement (empty when it gave none), and its rows.
  const QList<ColumnInfo>& columns() const { return m_columns; }
  bool fetch();
  const QList<Value>& row() const { return m_row; }

  // The origin of every result column, from preparing the statement without running it.
  QList<ColumnOrigin> describeOrigins();

private:
  struct Param;
  void prepare();
  void describeColumns();
  // Sends the file of a parameter the driver asked for while executing.
  void sendFile(Param& p);
  void abandon(const QString& why);
  [[noreturn]] void fail(short rc, const char* call);

  Connection& m_connection;
  QString m_text;
  void* m_stmt = nullptr;
  bool m_prepared = false;
  std::vector<std::unique_ptr<Param>> m_params;
  QList<ColumnInfo> m_columns;
  QList<CellKind> m_kinds;
  QList<Value> m_row;
};

} // namespace db
