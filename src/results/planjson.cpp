// PostgreSQL's plans in the JSON form of EXPLAIN, and SQLite's plan rows as the program saves
// them, read with QJsonDocument.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include "results/plan.h"

namespace {

QString Number(double value) { return QLocale().toString(value, 'f', value == qint64(value) ? 0 : 3); }

QString OperatorName(const QJsonObject& o) {
  QString name = o.value(QLatin1String("Node Type")).toString();
  if (o.value(QLatin1String("Scan Direction")).toString() == QLatin1String("Backward"))
    name += QStringLiteral(" Backward");
  // What kind of the operator it is, where the node type leaves that open.
  for (const char* key : {"Join Type", "Strategy", "Operation", "Command"}) {
    const QString kind = o.value(QLatin1String(key)).toString();
    if (!kind.isEmpty()) {
      name += QStringLiteral(" (%1)").arg(kind);
      break;
    }
  }
  return name;
}

QString ObjectName(const QJsonObject& o) {
  QString name = o.value(QLatin1String("Relation Name")).toString();
  for (const char* key : {"CTE Name", "Function Name", "Table Function Name"})
    if (name.isEmpty()) name = o.value(QLatin1String(key)).toString();
  const QString alias = o.value(QLatin1String("Alias")).toString();
  const QString schema = o.value(QLatin1String("Schema")).toString();
  QString relation = schema.isEmpty() || name.isEmpty() ? name : schema + QLatin1Char('.') + name;
  // The alias where the statement gave one of its own.
  if (relation.isEmpty()) relation = alias;
  else if (!alias.isEmpty() && alias != name)
    relation += QLatin1Char(' ') + alias;
  const QString index = o.value(QLatin1String("Index Name")).toString();
  if (!index.isEmpty()) relation += relation.isEmpty() ? index : QStringLiteral(" (%1)").arg(index);
  return relation;
}

QString Details(const QJsonObject& o) {
  QStringList lines;
  const QString subplan = o.value(QLatin1String("Subplan Name")).toString();
  if (!subplan.isEmpty()) lines << subplan;
  for (const char* key : {"Index Cond", "Recheck Cond", "Hash Cond", "Merge Cond", "Join Filter", "Filter", "Sort Key",
                          "Group Key", "Rows Removed by Filter", "Rows Removed by Join Filter", "Sort Method"}) {
    const QJsonValue v = o.value(QLatin1String(key));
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
QStringList Warnings(const QJsonObject& o) {
  QStringList warnings;
  auto number = [&o](const char* key) { return o.value(QLatin1String(key)).toDouble(-1); };
  if (o.value(QLatin1String("Sort Space Type")).toString() == QLatin1String("Disk"))
    warnings << QStringLiteral("Сортировка на диске: %1 КБ").arg(Number(number("Sort Space Used")));
  if (number("Hash Batches") > 1)
    warnings << QStringLiteral("Хеш-таблица не уместилась в памяти: %1 пакетов").arg(Number(number("Hash Batches")));
  if (number("Disk Usage") > 0)
    warnings << QStringLiteral("Агрегирование на диске: %1 КБ").arg(Number(number("Disk Usage")));
  const double planned = number("Workers Planned"), launched = number("Workers Launched");
  if (launched >= 0 && launched < planned)
    warnings << QStringLiteral("Запущено параллельных процессов: %1 из %2").arg(Number(launched), Number(planned));
  return warnings;
}

// processes: how many processes run the node side by side (those of the Gather above it).
void ReadNode(const QJsonObject& o, double processes, TPlanNode& node) {
  node.Operator = OperatorName(o);
  node.Object = ObjectName(o);
  node.Details = Details(o);
  node.EstRows = o.value(QLatin1String("Plan Rows")).toDouble(-1);
  node.SubtreeCost = o.value(QLatin1String("Total Cost")).toDouble(-1);
  node.Warnings = Warnings(o);
  const double loops = o.value(QLatin1String("Actual Loops")).toDouble(-1);
  if (loops < 0) return;
  node.ActExecutions = loops;
  // Rows and time are given per loop, as averages; a node that never ran has neither.
  node.ActRows = loops > 0 ? o.value(QLatin1String("Actual Rows")).toDouble(0) : 0;
  // Loops one after another add up; the loops of parallel processes run at the same time.
  const double time = o.value(QLatin1String("Actual Total Time")).toDouble(-1);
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
    ReadNode(p.o, p.processes, plan.Nodes[size_t(index)]);
    plan.Actual = plan.Actual || plan.Nodes[size_t(index)].ActExecutions >= 0;
    // Under a Gather the workers and the leader run the same nodes.
    const double launched = p.o.value(QLatin1String("Workers Launched")).toDouble(-1);
    const double processes = launched >= 0 ? launched + 1 : p.processes;
    const QJsonArray children = p.o.value(QLatin1String("Plans")).toArray();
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
