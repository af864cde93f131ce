#pragma once
// Walks the results of one batch in the order the server produced them: messages, result
// sets and counts of affected rows. The caller polls its own stop flag between fetch()
// calls; Connection::cancel() stops a call that is running.
//
//   Cursor c(connection, sql);
//   for (Cursor::Event e; (e = c.next()) != Cursor::Event::Done;)
//     if (e == Cursor::Event::ResultSet) while (c.fetch()) use(c.row());
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "db/cellreader.h"
#include "db/error.h"
#include "db/types.h"
#include "db/value.h"

namespace db {

class Connection;

struct ColumnInfo {
  QString name;
  int type = 0;         // type code as in common/utils.h
  qint64 size = 0;      // characters for text, bytes for binary, digits for numbers
  int precision = 0;    // digits of numbers, 0 for the rest
  int scale = 0;        // digits after the point (of seconds too, for times)
  bool nullable = true; // also when the driver does not know
  QString typeName;     // the server's name of the type
  short sqlType = 0;    // the ODBC SQL type
};

// The rows of one rowset, copied out of the driver's buffers, so that another thread can
// read them while the cursor fetches the next.
struct Rowset {
  struct Column {
    CellKind kind = CellKind::Text;
    qint64 width = 0;
    std::vector<char> data;
    std::vector<qint64> indicators;
  };
  qint64 rows = 0;
  std::vector<Column> columns;
  QHash<qint64, Value> longCells; // cells too long for their buffer, by row * columns + column

  // Valid while the rowset lives and is not refilled.
  CellRef cell(qint64 row, int column) const;
};

class Cursor {
public:
  enum class Event {
    Message,   // message(): a PRINT, a NOTICE, a warning
    ResultSet, // columns(); rows come with fetch()
    RowCount,  // rowCount(): rows a statement without result set affected
    Done,
  };

  // Nothing runs before the first next(). A statement that runs longer than timeoutSeconds
  // (0: no limit) fails with the driver's timeout error.
  Cursor(Connection& connection, const QString& batch, int timeoutSeconds = 0);
  ~Cursor();
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  // The next thing the batch produced; rows of a result set not fetched are skipped. An
  // error is thrown after the messages that came before it. After an error the rest of a
  // batch cut into statements does not run; a batch the server runs as a whole goes on
  // with what the server sends after the error.
  Event next();

  QString message() const { return m_message; }
  const QList<ColumnInfo>& columns() const { return m_columns; }
  qint64 rowCount() const { return m_rowCount; }

  // Advances to the next row of the current result set; false at its end. An error with
  // messages before it is held back for next() to report in order. When every column has a
  // bounded size the rows come from the driver a block at a time into bound buffers.
  bool fetch();
  const QList<Value>& row() const;
  Value value(int column) const { return row().value(column); }
  // A cell of the current row where it lies, without making a Value: the cheap way to copy
  // a large result. Valid until the next fetch().
  CellRef cell(int column) const;

  // Whether the current result set comes a rowset at a time (every column bound).
  bool fetchesRowsets() const { return m_block; }
  // Instead of fetch(), when fetchesRowsets(): the next rowset into out (its buffers are
  // reused); false at the end of the result set. Errors as with fetch().
  bool fetchRowset(Rowset& out);

private:
  enum class State { NextStatement, OnResultSet, AfterResult, Finished };

  void advance();
  void execute(const QString& statement);
  void moreResults();
  void stepFinished(short rc, const char* call);
  void describeColumns(short count);
  void takeDiagnostics(bool failed, const char* call);
  void addMessage(const QString& text);
  void fail(const Error& error);
  void closeResults();
  void* statement();
  bool bindColumns();
  void unbindColumns();
  bool fetchBlock();
  short fetchRowByRow();
  void takeFetchDiagnostics(short rc);
  void rereadTruncated();

  Connection& m_connection;
  QStringList m_statements;
  bool m_split;
  int m_timeoutSeconds;
  qsizetype m_nextStatement = 0;
  void* m_stmt = nullptr;
  State m_state = State::NextStatement;

  QStringList m_pendingMessages;
  std::optional<Error> m_pendingError;
  std::optional<Event> m_pendingEvent;

  QString m_message;
  QList<ColumnInfo> m_columns;
  QList<CellKind> m_cellKinds;
  qint64 m_rowCount = -1;
  mutable QList<Value> m_row;
  mutable bool m_rowBuilt = false;

  // Block fetching: one buffer per column, column-wise, a rowset of m_blockSize rows.
  struct BoundColumn {
    CellKind kind;
    BoundLayout layout;
    std::vector<char> data;
    std::vector<qint64> indicators; // SQLLEN
  };
  static bool cutShort(const BoundColumn& b, qint64 indicator);
  std::vector<BoundColumn> m_bound;
  bool m_block = false;
  bool m_rowAtATime = false;     // the rowset is filled by one driver fetch a row
  bool m_resultEnded = false;    // ... and the driver has said the result set ended
  qint64 m_blockRows = 0;        // rows a rowset holds
  bool m_dropTruncation = false; // the driver's warnings about cut cells are ours to mend
  quint64 m_rowsFetched = 0;     // SQLULEN
  qint64 m_blockRow = 0;
  QHash<qint64, Value> m_longCells; // cells too long for their buffer, by row * columns + column
};

} // namespace db
