#pragma once
// A result set held in memory (RecList): the type code and the name of every column
// (TypeList, ColList) and the rows in the order the server sent them, each with its mark
// Selected. Rows are fixed-size records of one kind byte and eight payload bytes per cell;
// text, bytes, exact numbers and GUIDs live in a shared arena of large blocks. So no cell
// owns a heap block, and a million rows cost little more than their data.
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "db/cellreader.h"

class THeldSet {
public:
  THeldSet() = default;
  THeldSet(const THeldSet&) = delete;
  THeldSet& operator=(const THeldSet&) = delete;

  // Entry 0 and entry 1 of the set: column type codes and names.
  QList<int> TypeList;
  QStringList ColList;

  int ColCount() const { return int(TypeList.size()); }
  qsizetype RowCount() const { return m_rowCount; }

  // Appends a row of nulls; the columns must be known by then.
  void AppendRow();
  // Sets a cell of the last row; the payload is copied.
  void SetLast(int column, const db::CellRef& cell);

  db::CellRef Cell(qsizetype row, int column) const;
  bool IsNull(qsizetype row, int column) const { return Cell(row, column).kind == db::Value::Kind::Null; }
  bool Selected(qsizetype row) const;
  void SetSelected(qsizetype row, bool on);

private:
  // Row layout: the mark, one kind byte per column, eight payload bytes per column. Inline:
  // sorting and filtering read every cell through here.
  std::byte* RowData(qsizetype row) const {
    return m_rowBlocks[size_t(row / kRowsPerBlock)].get() + (row % kRowsPerBlock) * m_stride;
  }
  static constexpr qsizetype kRowsPerBlock = 8192;
  const std::byte* Store(const void* data, qsizetype bytes, quint32 header);

  qsizetype m_rowCount = 0;
  qsizetype m_stride = 0;
  std::vector<std::unique_ptr<std::byte[]>> m_rowBlocks;
  // The arena: blocks filled one after the other; a value larger than a block gets its own.
  std::vector<std::unique_ptr<std::byte[]>> m_arena;
  std::byte* m_arenaFree = nullptr;
  qsizetype m_arenaLeft = 0;
};
