#pragma once
// The rows of a live query as an editable table model. The rows read stay in the compact
// held set; a row changes only through a post (db/editableset.h), and what the server gives
// back replaces it. One row at a time is being edited or inserted, as in a data-aware grid:
// its values live in an edit buffer until it is posted or cancelled.
#include <QAbstractTableModel>
#include <QHash>

#include <atomic>
#include <memory>
#include <vector>

#include "db/cellreader.h"
#include "db/editableset.h"
#include "results/heldset.h"
#include "results/valuetext.h"

namespace db {
class Connection;
}

class TLiveModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum class TState { Browse, Edit, Insert };

  TLiveModel(db::Connection& DB, std::unique_ptr<THeldSet> set, QList<db::ColumnInfo> columns, db::EditableTable table,
             QObject* parent = nullptr);

  const QList<db::ColumnInfo>& Columns() const { return m_columns; }
  const db::EditableTable& Table() const { return m_table; }
  bool Editable() const { return m_table.editable(); }
  bool Writable(int column) const { return Editable() && m_table.writable.value(column); }
  // Long text or binary: what the text panel and the file commands are for.
  bool IsLargeObject(int column) const;

  TState State() const { return m_state; }
  // The row being edited or inserted; -1 while browsing.
  int EditRow() const { return m_state == TState::Browse ? -1 : m_editRow; }

  QList<db::Value> RowValues(int row) const;
  db::Value Value(int row, int column) const { return RowValues(row).value(column); }

  // Starts editing row; false when the set cannot be edited. Another row being edited is
  // posted first (which may throw).
  bool Edit(int row);
  // A new row before row (rowCount() appends), being inserted; its index. values, when
  // given, are assigned to the writable columns (a copy of a row).
  int Insert(int row, const QList<db::Value>& values = {});
  // Assigns a value to a cell of the edited row, starting the edit when browsing.
  bool SetValue(int row, int column, const db::Value& value);
  // Makes the file at path (of size bytes) the value of a binary cell of the edited row. The
  // file is read only when the row is posted, so a large one never sits in memory; what the
  // cell holds afterwards is what the server read back.
  bool LoadFile(int row, int column, const QString& path, qint64 size);
  // The file waiting to be posted into this cell; null when there is none.
  const db::FileValue* PendingFile(int row, int column) const;
  // A view of a cell's value where the model holds it, with no copy: valid until the model
  // changes.
  db::CellRef CellAt(int row, int column) const;
  // A value typed into a cell of this column, as the value the server is sent.
  db::Value TypedValue(int column, const QString& text) const;

  // Writes the edited or inserted row; throws db::Error and keeps the edit when the server
  // refuses it.
  void Post();
  void Cancel();
  // Deletes the row on the server, then here; throws db::Error and keeps it when refused.
  void Delete(int row);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
  // The edit state or the row count changed.
  void StateChanged();

private:
  // Held rows are numbered 0 … held count - 1; rows inserted here follow them.
  QList<db::Value> SourceValues(qint32 source) const;
  qint32 Source(int row) const { return m_materialized ? m_rows[size_t(row)] : qint32(row); }
  void Materialize();
  void SetState(TState state, int row);

  db::Connection& m_db;
  std::unique_ptr<THeldSet> m_set;
  QList<db::ColumnInfo> m_columns;
  db::EditableTable m_table;
  TValueText m_text;

  // The rows in their order, once a row has been inserted or deleted (m_materialized).
  std::vector<qint32> m_rows;
  bool m_materialized = false;
  QHash<qint32, QList<db::Value>> m_replaced; // held rows as the last post left them
  std::vector<QList<db::Value>> m_added;      // posted inserted rows

  TState m_state = TState::Browse;
  int m_editRow = -1;
  QList<db::Value> m_read;   // the edited row as it was read
  QList<db::Value> m_buffer; // the edited row as it is now
  QList<bool> m_assigned;    // columns given a value in the row being inserted
  db::FileValues m_files;    // columns of the edited row that get their value from a file
};

// The first result set of a live query, read as the runner reads one (a rowset at a time
// into the compact held set) but with every value kept as the server sent it: a post
// compares them with the row on the server.
struct TLiveRows {
  std::unique_ptr<THeldSet> Set;
  QList<db::ColumnInfo> Columns;
  bool Stopped = false; // stop ended the reading; the rows read until then are there
};
// Throws db::Error; also when sql gives no result set. stop is polled between rowsets;
// received counts the rows read so far (another thread may watch both).
TLiveRows FetchLiveRows(db::Connection& DB, const QString& sql, const std::atomic<bool>& stop,
                        std::atomic<qint64>& received);
