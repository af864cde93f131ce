// PostgreSQL's plans in the JSON form of EXPLAIN, and SQLite's plan rows as the program saves
// them, read with QJsonDocument.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include "results/plan.h"

namespace {

QString Number(double value) { return QLocale().toString(value, 'f', value == qint64(value) ? 0 : 3); }

// A plan node and its kind. A lookup by name walks the node's members one by one, every one
// of them for a key the node lacks, so a node is asked only for what its kind can have:
// asking every node for every key made reading ten thousand nodes slower than parsing them.
struct Node {
  const QJsonObject& o;
  QString type;
  QJsonValue Value(const char* key) const { return o.value(QLatin1String(key)); }
  QString Text(const char* key) const { return Value(key).toString(); }
  double Number(const char* key, double absent = -1) const { return Value(key).toDouble(absent); }
  bool Is(const char* kind) const { return type.contains(QLatin1String(kind)); }
  bool Joins() const { return Is("Join") || type == QLatin1String("Nested Loop"); }
  bool UsesIndex() const { return Is("Index"); }
};

QString OperatorName(const Node& n) {
  QString name = n.type;
  if (n.UsesIndex() && n.Text("Scan Direction") == QLatin1String("Backward")) name += QStringLiteral(" Backward");
  // What kind of the operator it is, where the node type leaves that open.
  const char* kind = n.Joins()                              ? "Join Type"
                   : n.Is("Aggregate")                      ? "Strategy"
                   : n.type == QLatin1String("SetOp")       ? "Command"
                   : n.type == QLatin1String("ModifyTable") ? "Operation"
                                                            : nullptr;
  const QString text = kind ? n.Text(kind) : QString();
  if (!text.isEmpty()) name += QStringLiteral(" (%1)").arg(text);
  return name;
}

QString ObjectName(const Node& n) {
  QString name = n.Is("CTE")           ? n.Text("CTE Name")
               : n.Is("Function Scan") ? n.Text(n.Is("Table") ? "Table Function Name" : "Function Name")
                                       : n.Text("Relation Name");
  const QString alias = n.Text("Alias");
  const QString schema = name.isEmpty() ? QString() : n.Text("Schema");
  QString relation = schema.isEmpty() ? name : schema + QLatin1Char('.') + name;
  // The alias where the statement gave one of its own.
  if (relation.isEmpty()) relation = alias;
  else if (!alias.isEmpty() && alias != name)
    relation += QLatin1Char(' ') + alias;
  const QString index = n.UsesIndex() ? n.Text("Index Name") : QString();
  if (!index.isEmpty()) relation += relation.isEmpty() ? index : QStringLiteral(" (%1)").arg(index);
  return relation;
}

QString Details(const Node& n) {
  QStringList lines;
  const QString relationship = n.Text("Parent Relationship");
  if (relationship == QLatin1String("InitPlan") || relationship == QLatin1String("SubPlan"))
    lines << n.Text("Subplan Name");
  std::vector<const char*> keys;
  if (n.UsesIndex()) keys.push_back("Index Cond");
  if (n.Is("Bitmap Heap")) keys.push_back("Recheck Cond");
  if (n.type == QLatin1String("Hash Join")) keys.push_back("Hash Cond");
  if (n.type == QLatin1String("Merge Join")) keys.push_back("Merge Cond");
  if (n.Joins()) keys.insert(keys.end(), {"Join Filter", "Rows Removed by Join Filter"});
  keys.insert(keys.end(), {"Filter", "Rows Removed by Filter"});
  if (n.Is("Sort") || n.type == QLatin1String("Gather Merge")) keys.insert(keys.end(), {"Sort Key", "Sort Method"});
  if (n.Is("Aggregate") || n.type == QLatin1String("Group")) keys.push_back("Group Key");
  for (const char* key : keys) {
    const QJsonValue v = n.Value(key);
    if (v.isUndefined()) continue;
    QString text;
    if (v.isArray()) {
      QStringList items;
      for (const QJsonValue& item : v.toArray()) items << item.toString();
      text = items.join(QStringLiteral(", "));
    } else {
      text = v.isDouble() ? Number(v.toDouble()) : v.toString();
    }
    lines << QStringLiteral("%1: %2").arg(QLatin1String(key), text);
  }
  return lines.join(QLatin1Char('\n'));
}

// What the plan shows of memory that ran short and of parallel workers that never came.
QStringList Warnings(const Node& n) {
  QStringList warnings;
  if (n.Is("Sort") && n.Text("Sort Space Type") == QLatin1String("Disk"))
    warnings << QStringLiteral("Сортировка на диске: %1 КБ").arg(Number(n.Number("Sort Space Used")));
  if (n.type == QLatin1String("Hash") && n.Number("Hash Batches") > 1)
    warnings << QStringLiteral("Хеш-таблица не уместилась в памяти: %1 пакетов").arg(Number(n.Number("Hash Batches")));
  if (n.Is("Aggregate") && n.Number("Disk Usage") > 0)
    warnings << QStringLiteral("Агрегирование на диске: %1 КБ").arg(Number(n.Number("Disk Usage")));
  if (n.Is("Gather")) {
    const double planned = n.Number("Workers Planned"), launched = n.Number("Workers Launched");
    if (launched >= 0 && launched < planned)
      warnings << QStringLiteral("Запущено параллельных процессов: %1 из %2").arg(Number(launched), Number(planned));
  }
  return warnings;
}

// processes: how many processes run the node side by side (those of the Gather above it).
void ReadNode(const Node& n, double processes, TPlanNode& node) {
  node.Operator = OperatorName(n);
  node.Object = ObjectName(n);
  node.Details = Details(n);
  node.EstRows = n.Number("Plan Rows");
  node.SubtreeCost = n.Number("Total Cost");
  node.Warnings = Warnings(n);
  const double loops = n.Number("Actual Loops");
  if (loops < 0) return;
  node.ActExecutions = loops;
  // Rows and time are given per loop, as averages; a node that never ran has neither.
  node.ActRows = loops > 0 ? n.Number("Actual Rows", 0) : 0;
  // Loops one after another add up; the loops of parallel processes run at the same time.
  const double time = n.Number("Actual Total Time");
  if (time >= 0) node.TimeMs = time * qMax(1.0, loops / processes);
}

void ReadNotes(const QJsonObject& top, TPlan& plan) {
  auto time = [&](const char* key, const QString& caption) {
    const QJsonValue v = top.value(QLatin1String(key));
    if (v.isDouble()) plan.Notes << QStringLiteral("%1: %2 мс").arg(caption, Number(v.toDouble()));
  };
  time("Planning Time", QStringLiteral("Планирование"));
  time("Execution Time", QStringLiteral("Выполнение"));
  for (const QJsonValue& t : top.value(QLatin1String("Triggers")).toArray()) {
    const QJsonObject trigger = t.toObject();
    plan.Notes << QStringLiteral("Триггер %1 (%2): %3 мс, вызовов: %4")
                      .arg(trigger.value(QLatin1String("Trigger Name")).toString(),
                           trigger.value(QLatin1String("Relation")).toString(),
                           Number(trigger.value(QLatin1String("Time")).toDouble()),
                           Number(trigger.value(QLatin1String("Calls")).toDouble()));
  }
}

// The operators of one plan, parents first; a stack instead of recursion, so that no depth
// the reader accepts can exhaust ours.
void ReadTree(const QJsonObject& root, TPlan& plan) {
  struct Pending {
    QJsonObject o;
    int parent;
    double processes;
  };
  std::vector<Pending> stack{{root, -1, 1}};
  while (!stack.empty()) {
    const Pending p = std::move(stack.back());
    stack.pop_back();
    const int index = plan.AddNode(p.parent);
    const Node n{p.o, p.o.value(QLatin1String("Node Type")).toString()};
    ReadNode(n, p.processes, plan.Nodes[size_t(index)]);
    plan.Actual = plan.Actual || plan.Nodes[size_t(index)].ActExecutions >= 0;
    // Under a Gather the workers and the leader run the same nodes.
    const double launched = n.Is("Gather") ? n.Number("Workers Launched") : -1;
    const double processes = launched >= 0 ? launched + 1 : p.processes;
    const QJsonArray children = n.Value("Plans").toArray();
    for (qsizetype i = children.size(); i-- > 0;) stack.push_back({children[i].toObject(), index, processes});
  }
}

TPlans Failed(const QString& text, const QString& statement, const QString& error) {
  TPlans plans;
  auto& plan = plans.emplace_back(std::make_unique<TPlan>());
  plan->TextFormat = TPlan::Format::Json;
  plan->Raw = text;
  plan->Statement = statement;
  plan->Error = error;
  return plans;
}

} // namespace

TPlans ParsePostgresJson(const QString& text, const QString& statement) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError)
    return Failed(
        text, statement,
        QStringLiteral("План в формате JSON не читается: %1 (символ %2).").arg(error.errorString()).arg(error.offset));
  const QJsonArray items = doc.isArray() ? doc.array() : QJsonArray{doc.object()};
  if (items.isEmpty()) return Failed(text, statement, QStringLiteral("Это не план PostgreSQL: документ пуст."));
  const QJsonObject first = items.first().toObject();
  if (first.contains(QLatin1String("detail"))) {
    std::vector<TSqlitePlanRow> rows;
    for (const QJsonValue& item : items) {
      const QJsonObject row = item.toObject();
      rows.push_back({row.value(QLatin1String("id")).toInteger(), row.value(QLatin1String("parent")).toInteger(),
                      row.value(QLatin1String("detail")).toString()});
    }
    TPlans plans;
    plans.push_back(BuildSqlitePlan(rows, statement));
    plans.back()->Raw = text;
    return plans;
  }
  TPlans plans;
  for (const QJsonValue& item : items) {
    const QJsonObject top = item.toObject();
    if (!top.value(QLatin1String("Plan")).isObject())
      return Failed(text, statement, QStringLiteral("Это не план PostgreSQL: в документе нет ключа \"Plan\"."));
    auto& plan = plans.emplace_back(std::make_unique<TPlan>());
    plan->TextFormat = TPlan::Format::Json;
    plan->Raw = text;
    plan->Statement = top.value(QLatin1String("Query Text")).toString(statement);
    ReadTree(top.value(QLatin1String("Plan")).toObject(), *plan);
    ReadNotes(top, *plan);
    plan->Finish();
  }
  return plans;
}
