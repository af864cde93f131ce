#pragma once
// The table model of a result grid: reads the held set in place, cell by cell as the view
// paints, so a grid of a million rows costs no more to show than one of a hundred. Sorting
// and filtering only reorder and hide row numbers: the model's rows are the visible rows of
// the set in the grid's current order.
#include <QAbstractTableModel>

#include <functional>
#include <memory>
#include <vector>

#include "results/heldset.h"
#include "results/valuetext.h"

class TResultModel : public QAbstractTableModel {
  Q_OBJECT
public:
  // Header data of this role: the column's type description ("VarChar [50]").
  static constexpr int HintRole = Qt::UserRole + 1;

  TResultModel(std::unique_ptr<THeldSet> set, QStringList hints, QObject* parent = nullptr);

  THeldSet& RecList() { return *m_set; }
  const THeldSet& RecList() const { return *m_set; }

  // The held row that the grid shows at position shown (below rowCount()), filter and sort
  // applied: what leaves the grid as the user sees it goes through here.
  qsizetype ShownRow(qsizetype shown) const { return HeldRow(shown); }

  // The text a cell of a visible row shows: "null" for a null, at most 300 characters and
  // then " <...>".
  QString VTGetText(qsizetype row, int column) const { return ShownText(HeldRow(row), column); }
  // The same for a row of the held set, hidden or not.
  QString ShownText(qsizetype heldRow, int column) const;
  // A value's whole text; a null gives the empty text.
  QString FullText(qsizetype heldRow, int column) const;

  // The held row shown as the model's row (a visible row), and the way back (-1 when the
  // held row is hidden).
  qsizetype HeldRow(qsizetype row) const { return m_permuted ? m_rows[size_t(row)] : row; }
  qsizetype ViewRow(qsizetype heldRow) const;
  // Every held row in the grid's current order, hidden ones included (position 0 … count-1).
  qsizetype OrderedRow(qsizetype position) const { return m_order.empty() ? position : m_order[size_t(position)]; }
  qsizetype OrderPosition(qsizetype heldRow) const;
  bool Hidden(qsizetype heldRow) const { return !m_hidden.empty() && m_hidden[size_t(heldRow)]; }
  // Filtered exactly when fewer rows show than the set holds.
  bool Filtered() const { return rowCount() != m_set->RowCount(); }
  // The sort column, or -1 before the first sort.
  int SortColumn() const { return m_sortColumn; }
  Qt::SortOrder SortOrder() const { return m_sortOrder; }

  // Stable: rows equal in the column keep their current order. The view's current row
  // stays on the same held row.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  // Hides every visible row whose value in column differs from the value held row heldRow
  // has there; hidden rows stay hidden, so filters on several columns combine. Whole values
  // are compared, never the cut texts the grid shows: two long texts that begin alike differ.
  // A null equals only a null; values of other kinds are equal when their texts are.
  void FilterByValue(int column, qsizetype heldRow);
  void ResetFilter();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // The in-place editor may show a value; nothing typed there reaches the held set.
  bool setData(const QModelIndex&, const QVariant&, int) override { return false; }

private:
  int Type(int column) const { return m_set->TypeList.value(column); }
  // Applies change, then rebuilds the visible rows from the order and the hidden marks
  // (unless change made them itself and says so), keeping persistent indexes (the view's
  // current cell) on their held rows where these still show.
  void Relayout(const std::function<bool()>& change);

  std::unique_ptr<THeldSet> m_set;
  QStringList m_hints;
  TValueText m_text;
  // All held rows in the current order; empty while it is the set's own order.
  std::vector<qint32> m_order;
  // One mark per held row; empty while nothing is hidden.
  std::vector<quint8> m_hidden;
  // The visible rows in order; used only while m_permuted (sorted or filtered).
  std::vector<qint32> m_rows;
  bool m_permuted = false;
  int m_sortColumn = -1;
  Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
