#pragma once
// The compare window's list: one row per object that differs, read in place from the
// comparison, narrowed by kind and by a part of the name, sorted by any column.
#include <QAbstractTableModel>

#include <vector>

#include "compare/comparison.h"

class TCompareModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { ColKind, ColOwner, ColName, ColDateA, ColDateB, ColumnCount };
  // Which kinds the list shows: all, or one of them.
  enum class Show { All, Added, Removed, Changed };

  explicit TCompareModel(QObject* parent = nullptr);

  // The rows to show; the comparison must outlive them (until the next SetComparison).
  void SetComparison(const TComparison* comparison);
  void SetShow(Show show);
  void SetNamePart(const QString& part);

  // The comparison's row shown at this position.
  const TCompareRow& Row(int shown) const { return m_comparison->Rows[size_t(m_shown[size_t(shown)])]; }
  // The shown position of the object with this key (A's, else B's), or -1.
  int Find(const QString& key) const;
  static QString KindText(TChangeKind kind);
  // The shown rows as the user reads them: a header line, then one line a row, the cells
  // separated by tabs.
  QString Text() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
  QString CellText(const TCompareRow& row, int column) const;
  // Fills m_shown from the filter, then orders it; one reset of the view.
  void Refill();
  void Order();

  const TComparison* m_comparison = nullptr;
  std::vector<int> m_shown;
  Show m_show = Show::All;
  QString m_namePart;
  int m_sortColumn = -1;
  Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
