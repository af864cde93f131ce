#pragma once
// The table model of a result grid: reads the held set in place, cell by cell as the view
// paints, so a grid of a million rows costs no more to show than one of a hundred.
#include <QAbstractTableModel>

#include <memory>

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
  qsizetype ShownRow(qsizetype shown) const { return shown; }

  // The text a cell shows: "null" for a null, at most 300 characters and then " <...>".
  QString VTGetText(qsizetype row, int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // The in-place editor may show a value; nothing typed there reaches the held set.
  bool setData(const QModelIndex&, const QVariant&, int) override { return false; }

private:
  std::unique_ptr<THeldSet> m_set;
  QStringList m_hints;
  TValueText m_text;
};
