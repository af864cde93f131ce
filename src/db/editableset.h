#pragma once
// Writing the rows of a query back to the server, for the live query window. ODBC has no
// updatable client-side cursor that every driver offers, so the set does what such a
// cursor does: it finds the one table the rows come from and a key that finds a row again,
// and posts every change as one parameterised statement. An update or a delete only
// touches the row as it was read (the key, and the old values of the changed columns), so
// a row that another session changed meanwhile is refused, never overwritten.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "db/cursor.h"
#include "db/error.h"
#include "db/value.h"

namespace db {

class Connection;

// The row to write is no longer the row that was read.
class ConflictError : public Error {
public:
  ConflictError();
};

struct EditableTable {
  QString schema; // empty where the server has none (SQLite)
  QString name;
  QList<int> key;          // the result columns that make up the key
  QStringList baseColumns; // per result column: its column in the table; empty for an expression
  QList<bool> writable;    // per result column: whether a post may write it
  // Why the rows cannot be written; empty when they can.
  QString readOnlyReason;
  bool editable() const { return readOnlyReason.isEmpty(); }
};

// Why the text of a query alone makes its rows not editable (several sources, groups,
// distinct rows); empty when the text does not say. Comments, strings and quoted names do
// not count.
QString readOnlyByText(const QString& sql);

// Where the rows of sql (already run, with these result columns) come from. The query is
// described by the driver without running it again.
EditableTable findEditableTable(Connection& connection, const QString& sql, const QList<ColumnInfo>& columns);

// A binary value a post sends from a file, read as it is sent: the file the user loaded into
// a field, of the size it had then.
struct FileValue {
  QString path;
  qint64 size = -1;
};
// Per result column: the file that gives the column its new value.
using FileValues = QHash<int, FileValue>;

// The posts. Each runs as one statement on its own (committed by itself, nothing left open)
// and gives back the row as the server now holds it, in the result's columns (an expression
// column keeps the value it had). They throw Error with the server's message, ConflictError
// when the row is gone or changed. A column in files is written from its file, whatever
// edited holds for it; a file that cannot be read fails the post before anything is written.
QList<Value> postUpdate(Connection& connection, const EditableTable& table, const QList<Value>& read,
                        const QList<Value>& edited, const FileValues& files = {});
// assigned: per result column, whether the new row gives it a value; the others get the
// table's defaults.
QList<Value> postInsert(Connection& connection, const EditableTable& table, const QList<Value>& values,
                        const QList<bool>& assigned, const FileValues& files = {});
void postDelete(Connection& connection, const EditableTable& table, const QList<Value>& read);

} // namespace db
