#pragma once
// The tables window's tree model: one row per entry of the catalogue's table list that is
// not Hidden, read in place (the list is never copied), in the tree's order: the list's
// order or that of a clicked column title.
#include <QAbstractTableModel>

#include <vector>

#include "catalogue/tableinfo.h"

class TTableTreeModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { ColName, ColOwner, ColCreated, ColRows, ColumnCount };

  explicit TTableTreeModel(const TTableList& list, QObject* parent = nullptr);

  // Shows every entry of the list, in list order; the entries' Hidden flags are cleared.
  void Reset();
  // Shows nothing; call before the list's entries go away.
  void Clear();

  TTableInfo* Entry(const QModelIndex& index) const;
  // Every entry in the tree's order, hidden ones included.
  int EntryCount() const { return int(m_order.size()); }
  TTableInfo* EntryInOrder(int position) const;
  // The place in that order of the entry a row shows; -1 for none.
  int PositionOf(const QModelIndex& index) const;
  // The row of the entry at that place; none while it is hidden.
  QModelIndex IndexOfPosition(int position) const;

  // After the entries' Hidden flags changed: shows the new set in one go; rows that stay
  // keep their focus and selection. A revealed entry goes back to its flag.
  void ApplyHidden();
  // Shows the hidden entry at the position until the next ApplyHidden (the marks walk
  // reaches entries that the filter hides).
  void Reveal(int position);
  // Repaints the rows of every entry (after the marks changed).
  void EntriesChanged();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Orders the rows (the list keeps its order); any other column than the four (-1) brings
  // back the list order.
  void sort(int column, Qt::SortOrder order) override;

private:
  // Changes the rows under a layout change, persistent indexes following their entries.
  template <typename F>
  void Relayout(F&& change);
  void BuildRows();

  const TTableList& m_list;
  // List positions in the tree's order, all entries.
  std::vector<int> m_order;
  // The shown rows: places in m_order.
  std::vector<int> m_rows;
  // For each list position its row, or -1.
  std::vector<int> m_rowOf;
  int m_revealed = -1; // list position
};
