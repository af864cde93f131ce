/*
 * Holds an execution plan's operator tree and the steps shared by every source. Nodes are appended
 * parent first through AddNode, then Finish works out each operator's own cost share, its
 * misestimate flag and the costliest marks. ParsePlanText chooses a parser by the text's first
 * significant character. BuildSqlitePlan turns EXPLAIN QUERY PLAN rows into the same tree and
 * keeps them as JSON in Raw. PlanSetKind tells from a result set's columns which of these applies.
 */
#include "results/plan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

#include "db/cursor.h"

// The new node's Row is its position among its siblings. parent must be -1 or the index of an
// existing node.
int TPlan::AddNode(int parent) {
  const int index = int(Nodes.size());
  TPlanNode& node = Nodes.emplace_back();
  node.Parent = parent;
  // node stays valid because nothing is appended to Nodes after emplace_back in this call.
  std::vector<int>& siblings = parent < 0 ? Roots : Nodes[size_t(parent)].Children;
  node.Row = int(siblings.size());
  siblings.push_back(index);
  return index;
}

void TPlan::Finish() {
  double total = 0;
  // An unknown (negative) root cost adds nothing to the total.
  for (int root : Roots) total += qMax(0.0, Nodes[size_t(root)].SubtreeCost);
  // Children come after their parents, so walking backwards meets every input first.
  for (size_t i = Nodes.size(); i-- > 0;) {
    TPlanNode& node = Nodes[i];
    // The share is the node's own cost over the total. With a root costing 10 and one input
    // costing 6, the root's own cost is 4, so 40 %, and the input's is 60 %. With a total of 0,
    // every share stays -1.
    if (node.SubtreeCost >= 0 && total > 0) {
      double own = node.SubtreeCost;
      for (int child : node.Children) own -= qMax(0.0, Nodes[size_t(child)].SubtreeCost);
      node.CostShare = qBound(0.0, own / total * 100, 100.0);
    }
    // Per execution on both sides; an operator that never ran has nothing to compare.
    if (node.EstRows >= 0 && node.ActRows >= 0 && node.ActExecutions != 0) {
      // Both counts are floored at 1. An estimate of 5 against 200 actual rows gives a factor of
      // 40, so it is flagged. An estimate of 0 against 0.5 gives 1 against 1, so it is not.
      const double estimated = qMax(node.EstRows, 1.0), actual = qMax(node.ActRows, 1.0);
      const double factor = qMax(estimated / actual, actual / estimated);
      node.Misestimate = factor > kMisestimateFactor ? factor : 0;
    }
  }
  std::vector<int> order(Nodes.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  // At most kCostliestCount nodes; a plan of two operators has two candidates.
  const size_t marked = qMin(order.size(), size_t(kCostliestCount));
  // Only the top entries are ordered. Ties come in no fixed order, and unknown shares of -1 sort
  // last.
  std::partial_sort(order.begin(), order.begin() + qsizetype(marked), order.end(),
                    [this](int a, int b) { return Nodes[size_t(a)].CostShare > Nodes[size_t(b)].CostShare; });
  for (size_t i = 0; i < marked; ++i) {
    TPlanNode& node = Nodes[size_t(order[i])];
    // Even among the top three, a share under 10 % is not marked: shares of 70, 25 and 5 mark only
    // the first two.
    node.Costliest = node.CostShare >= kCostliestShare;
  }
}

QString TPlan::FileSuffix() const {
  return TextFormat == Format::Xml ? QStringLiteral("sqlplan") : QStringLiteral("json");
}

TPlans ParsePlanText(const QString& text, const QString& statement) {
  for (QChar c : text) {
    // U+FEFF is a byte-order mark, skipped like whitespace.
    if (c.isSpace() || c == QChar(0xFEFF)) continue;
    if (c == QLatin1Char('<')) return ParseShowPlanXml(text);
    if (c == QLatin1Char('[') || c == QLatin1Char('{')) return ParsePostgresJson(text, statement);
    // Any other first character, or a text that is empty or only whitespace, gives the error plan
    // below.
    break;
  }
  TPlans plans;
  auto& plan = plans.emplace_back(std::make_unique<TPlan>());
  plan->Raw = text;
  plan->Statement = statement;
  // Json, so that the unreadable text is saved as .json.
  plan->TextFormat = TPlan::Format::Json;
  plan->Error = QStringLiteral("Это не план выполнения: ожидался документ XML (SQL Server) или JSON (PostgreSQL).");
  return plans;
}

namespace {

// The operator and the object it works on, out of SQLite's one line ("SEARCH t USING INDEX
// i (a=?)", "SCAN TABLE t AS x", "USE TEMP B-TREE FOR ORDER BY").
void SplitSqliteDetail(const QString& detail, TPlanNode& node) {
  static const QRegularExpression access(
      QStringLiteral("^(SCAN|SEARCH)\\s+(?:TABLE\\s+|SUBQUERY\\s+)?(\\S+)(?:\\s+AS\\s+(\\S+))?(?:\\s+(.*))?$"));
  static const QRegularExpression named(QStringLiteral("^(CO-ROUTINE|MATERIALIZE)\\s+(.+)$"));
  const QRegularExpressionMatch a = access.match(detail);
  // "SCAN CONSTANT ROW" matches the pattern with CONSTANT as the table; it is excluded here and so
  // falls through to the whole-line case.
  if (a.hasMatch() && a.captured(2) != QLatin1String("CONSTANT")) {
    // "SEARCH t USING INDEX i (a=?)" gives the Operator "SEARCH USING INDEX i (a=?)" and the
    // Object "t". "SCAN TABLE t AS x" gives "SCAN" and "t x".
    node.Operator = a.captured(4).isEmpty() ? a.captured(1) : a.captured(1) + QLatin1Char(' ') + a.captured(4);
    node.Object = a.captured(3).isEmpty() ? a.captured(2) : a.captured(2) + QLatin1Char(' ') + a.captured(3);
    return;
  }
  const QRegularExpressionMatch n = named.match(detail);
  if (n.hasMatch()) {
    node.Operator = n.captured(1);
    node.Object = n.captured(2);
    return;
  }
  // A line matching neither pattern becomes the operator as it stands, with no Object.
  node.Operator = detail;
}

} // namespace

std::unique_ptr<TPlan> BuildSqlitePlan(const std::vector<TSqlitePlanRow>& rows, const QString& statement) {
  auto plan = std::make_unique<TPlan>();
  plan->TextFormat = TPlan::Format::Json;
  plan->Statement = statement;
  QJsonArray raw;
  // A row names its parent by id; the rows come parents first.
  QHash<qint64, int> byId;
  for (const TSqlitePlanRow& row : rows) {
    // A parent id not yet seen, such as the top level's parent, makes the node a root.
    const auto parent = byId.constFind(row.Parent);
    const int index = plan->AddNode(parent == byId.cend() ? -1 : *parent);
    // A repeated id remaps to the later node, so rows after it attach there.
    byId.insert(row.Id, index);
    SplitSqliteDetail(row.Detail, plan->Nodes[size_t(index)]);
    // The full line is kept, since the split above drops words such as TABLE.
    plan->Nodes[size_t(index)].Details = row.Detail;
    raw.append(QJsonObject{{QStringLiteral("id"), row.Id},
                           {QStringLiteral("parent"), row.Parent},
                           {QStringLiteral("detail"), row.Detail}});
  }
  plan->Raw = QString::fromUtf8(QJsonDocument(raw).toJson(QJsonDocument::Indented));
  plan->Finish();
  return plan;
}

TPlanSetKind PlanSetKind(const QList<db::ColumnInfo>& columns) {
  if (columns.size() == 1) {
    const QString& name = columns.first().name;
    // The column name is matched by its start and end only, so whatever stands between them is
    // accepted.
    if (name.startsWith(QLatin1String("Microsoft SQL Server")) && name.endsWith(QLatin1String("XML Showplan")))
      return TPlanSetKind::ShowPlanXml;
    if (name.compare(QLatin1String("QUERY PLAN"), Qt::CaseInsensitive) == 0) return TPlanSetKind::PostgresJson;
  }
  // The third column's name is not checked.
  if (columns.size() == 4 && columns[0].name == QLatin1String("id") && columns[1].name == QLatin1String("parent") &&
      columns[3].name == QLatin1String("detail"))
    return TPlanSetKind::SqliteRows;
  return TPlanSetKind::None;
}
