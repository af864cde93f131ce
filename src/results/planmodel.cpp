/*
 * Presents a TPlan as a Qt tree model in which each index's internal id is the operator's position
 * in the plan's Nodes vector, so index, parent, rowCount and data all reach that node directly.
 * The rows under a parent come from that node's Children, or from the plan's Roots at the top
 * level. The constructor scans the nodes once to note which columns hold any value. data turns a
 * node and a column into text, a tooltip, alignment, and the bold and background marks for
 * costliest and misestimated operators. The plan is held by reference, so it must outlive the
 * model's use.
 */
#include "results/planmodel.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLocale>
#include <QStyle>

namespace {

// Examples in the current locale: 2.5 gives "2.50", 42.5 gives "42.5" and 150.7 gives "151".
// Callers pass only values of zero or more.
QString Rows(double rows) {
  // Whole rows as whole numbers; a fraction (an estimate, an average over executions) where it
  // still tells something.
  const bool whole = rows == qint64(rows) || rows >= 100;
  return QLocale().toString(rows, 'f', whole ? 0 : rows < 10 ? 2 : 1);
}

// Same scheme as Rows with a higher bar: 2.5 gives "2.500", 12.5 gives "12.5" and 1500.4 gives
// "1500".
QString Milliseconds(double ms) {
  const bool whole = ms == qint64(ms) || ms >= 1000;
  return QLocale().toString(ms, 'f', whole ? 0 : ms < 10 ? 3 : 1);
}

} // namespace

QColor TPlanModel::CostliestColor() { return QColor(0xFF, 0xC8, 0xC8); }

QColor TPlanModel::MisestimateColor() { return QColor(0xFF, 0xE0, 0x90); }

// Each m_used entry starts false and turns true once any node has a value there, since a negative
// number means absent. Executions also counts when only an estimate above one exists, so a plan of
// single runs hides that column.
TPlanModel::TPlanModel(const TPlan& plan, QObject* parent) : QAbstractItemModel(parent), m_plan(plan) {
  for (const TPlanNode& n : plan.Nodes) {
    m_used[Object] = m_used[Object] || !n.Object.isEmpty();
    m_used[EstRows] = m_used[EstRows] || n.EstRows >= 0;
    m_used[ActRows] = m_used[ActRows] || n.ActRows >= 0;
    m_used[Executions] = m_used[Executions] || n.ActExecutions >= 0 || n.EstExecutions > 1;
    m_used[CostShare] = m_used[CostShare] || n.CostShare >= 0;
    m_used[Time] = m_used[Time] || n.TimeMs >= 0;
    m_used[Warnings] = m_used[Warnings] || !n.Warnings.isEmpty();
  }
  // The operator column shows even for a plan with no nodes.
  m_used[Operator] = true;
}

// Columns out of range answer false instead of reading past m_used.
bool TPlanModel::ColumnUsed(int column) const { return column >= 0 && column < ColumnCount && m_used[column]; }

// Returns an invalid index for -1 or any number past the nodes. parent() relies on this, since a
// Parent of -1 yields the invalid index that Qt reads as the top level.
QModelIndex TPlanModel::IndexOf(int node, int column) const {
  if (node < 0 || size_t(node) >= m_plan.Nodes.size()) return {};
  return createIndex(m_plan.Nodes[size_t(node)].Row, column, quintptr(node));
}

// The internal id is the node's place in Nodes, not its row. The row is its place in the parent's
// Children, or in Roots at the top.
QModelIndex TPlanModel::index(int row, int column, const QModelIndex& parent) const {
  const std::vector<int>& rows = parent.isValid() ? m_plan.Nodes[parent.internalId()].Children : m_plan.Roots;
  if (row < 0 || size_t(row) >= rows.size() || column < 0 || column >= ColumnCount) return {};
  return createIndex(row, column, quintptr(rows[size_t(row)]));
}

QModelIndex TPlanModel::parent(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  return IndexOf(m_plan.Nodes[index.internalId()].Parent);
}

int TPlanModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return int(m_plan.Roots.size());
  // Only column 0 carries children, as Qt's tree views expect.
  if (parent.column() != 0) return 0;
  return int(m_plan.Nodes[parent.internalId()].Children.size());
}

int TPlanModel::columnCount(const QModelIndex&) const { return ColumnCount; }

QString TPlanModel::Text(const TPlanNode& node, int column) const {
  switch (column) {
  case Operator: return node.Operator;
  case Object: return node.Object;
  case EstRows: return node.EstRows >= 0 ? Rows(node.EstRows) : QString();
  case ActRows: return node.ActRows >= 0 ? Rows(node.ActRows) : QString();
  case Executions: {
    // An actual count comes first; otherwise the estimate is shown, and ToolTip labels it as an
    // estimate.
    const double executions = node.ActExecutions >= 0 ? node.ActExecutions : node.EstExecutions;
    return executions >= 0 ? Rows(executions) : QString();
  }
  case CostShare: return node.CostShare >= 0 ? QLocale().toString(node.CostShare, 'f', 1) : QString();
  case Time: return node.TimeMs >= 0 ? Milliseconds(node.TimeMs) : QString();
  case Warnings: return node.Warnings.join(QStringLiteral("; "));
  default: return {};
  }
}

QString TPlanModel::ToolTip(const TPlanNode& node, int column) const {
  switch (column) {
  case Operator: {
    QStringList lines{node.Operator};
    if (!node.Details.isEmpty()) lines << node.Details;
    lines += node.Warnings;
    return lines.join(QLatin1Char('\n'));
  }
  case EstRows:
  case ActRows:
    // On both row columns a misestimate note replaces the per-execution one. Otherwise actual rows
    // over several executions show their total, the average times the count: 2.5 rows over 4
    // executions gives 10.
    if (node.Misestimate > 0)
      return QStringLiteral("Оценка отличается от факта в %1 раз").arg(QLocale().toString(node.Misestimate, 'f', 0));
    if (column == ActRows && node.ActExecutions > 1)
      return QStringLiteral("В среднем за выполнение; всего %1").arg(Rows(node.ActRows * node.ActExecutions));
    return {};
  case Executions: return node.ActExecutions >= 0 ? QString() : QStringLiteral("Оценка");
  case CostShare:
    return node.SubtreeCost >= 0
             ? QStringLiteral("Стоимость с входами: %1").arg(QLocale().toString(node.SubtreeCost, 'g', 6))
             : QString();
  case Warnings: return node.Warnings.join(QLatin1Char('\n'));
  // Other columns repeat their text, so a narrowed Object cell can still be read in full.
  default: return Text(node, column);
  }
}

QVariant TPlanModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const TPlanNode& node = m_plan.Nodes[index.internalId()];
  const int column = index.column();
  switch (role) {
  case Qt::DisplayRole: return Text(node, column);
  case Qt::ToolTipRole: return ToolTip(node, column);
  case Qt::TextAlignmentRole:
    // Depends on the enum order: EstRows, ActRows, Executions, CostShare and Time are the numeric
    // columns between these bounds.
    return column >= EstRows && column <= Time ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
  case Qt::FontRole:
    if (node.Costliest) {
      QFont bold;
      bold.setBold(true);
      return bold;
    }
    return {};
  case Qt::BackgroundRole:
    // On the two row columns the misestimate colour wins over the costliest one; the rest of a
    // costliest row keeps its colour.
    if (node.Misestimate > 0 && (column == EstRows || column == ActRows)) return MisestimateColor();
    if (node.Costliest) return CostliestColor();
    return {};
  case Qt::ForegroundRole:
    if (column == Warnings) return QColor(0xA0, 0x00, 0x00);
    return {};
  case Qt::DecorationRole:
    if (column == Operator && !node.Warnings.isEmpty())
      return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    return {};
  default: return {};
  }
}

QVariant TPlanModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) {
    switch (section) {
    case Operator: return QStringLiteral("Оператор");
    case Object: return QStringLiteral("Объект");
    case EstRows: return QStringLiteral("Оценка строк");
    case ActRows: return QStringLiteral("Факт строк");
    case Executions: return QStringLiteral("Выполнений");
    case CostShare: return QStringLiteral("Стоимость, %");
    case Time: return QStringLiteral("Время, мс");
    case Warnings: return QStringLiteral("Предупреждения");
    default: return {};
    }
  }
  if (role == Qt::ToolTipRole) {
    switch (section) {
    case EstRows: return QStringLiteral("Строк за одно выполнение, по оценке сервера");
    case ActRows: return QStringLiteral("Строк за одно выполнение, в среднем");
    case CostShare: return QStringLiteral("Доля оператора (без его входов) в стоимости всего плана");
    case Time: return QStringLiteral("Время оператора вместе с его входами");
    default: return {};
    }
  }
  return {};
}
