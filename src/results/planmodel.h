#pragma once
// The tree model of a plan view: reads the plan's operators in place, text by text as the
// view paints them, so a plan of ten thousand operators costs no more to show than one of ten.
#include <QAbstractItemModel>

#include "results/plan.h"

class TPlanModel : public QAbstractItemModel {
  Q_OBJECT
public:
  enum Column { Operator, Object, EstRows, ActRows, Executions, CostShare, Time, Warnings, ColumnCount };
  // Colours of the marks, for the view and the tests.
  static QColor CostliestColor();
  static QColor MisestimateColor();

  explicit TPlanModel(const TPlan& plan, QObject* parent = nullptr);

  const TPlan& Plan() const { return m_plan; }
  // The operator an index shows; -1 for none.
  int NodeOf(const QModelIndex& index) const { return index.isValid() ? int(index.internalId()) : -1; }
  QModelIndex IndexOf(int node, int column = 0) const;
  // Whether the plan has anything to show in a column.
  bool ColumnUsed(int column) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
  QString Text(const TPlanNode& node, int column) const;
  QString ToolTip(const TPlanNode& node, int column) const;

  const TPlan& m_plan;
  bool m_used[ColumnCount] = {};
};
