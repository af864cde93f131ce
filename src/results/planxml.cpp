// SQL Server's showplan XML (the ShowPlanXML documents of SET SHOWPLAN_XML and SET
// STATISTICS XML, and .sqlplan files), read in one pass with QXmlStreamReader: one plan per
// QueryPlan element, one operator per RelOp.
#include <QLocale>
#include <QXmlStreamReader>

#include "results/plan.h"

namespace {

// CheckRoot accepts a document only when its root ShowPlanXML element is in this namespace; an
// element of the same name in another namespace is refused.
const QLatin1String kNamespace("http://schemas.microsoft.com/sqlserver/2004/07/showplan");

// The elements whose place matters to the ones inside them.
enum class Elem : quint8 {
  // Every element not listed here, and a listed one found where its place does not matter; Start
  // returns it so the stack still gets exactly one entry per open element.
  Other,
  Statement,
  QueryPlan,
  RelOp,
  RunTimeInformation,
  Warnings,
  NoStatistics,
  MissingIndexGroup,
  MissingIndex,
  ColumnGroup,
  Predicate,
};

// Formats in the user's locale, with no decimals for a whole number and one otherwise: 12.0 gives
// "12", 2.56 gives "2.6" or "2,6", depending on the locale.
QString Number(double value) { return QLocale().toString(value, 'f', value == qint64(value) ? 0 : 1); }

// What a convert warning says it spoils, in the user's words.
QString ConvertIssue(QStringView issue) {
  if (issue == QLatin1String("Cardinality Estimate")) return QStringLiteral("оценку числа строк");
  if (issue == QLatin1String("Seek Plan")) return QStringLiteral("поиск по индексу");
  // Any issue other than the two matched above is shown as the document gives it.
  return issue.toString();
}

// A missing-index suggestion of the statement, kept until EndQueryPlan picks the operator that
// shows it; impact is copied from its group.
struct MissingIndex {
  QString table; // [schema].[table], as the operators' objects begin
  double impact = 0;
  QStringList keys, includes;
};

// One QueryPlan being read.
struct PlanContext {
  // Points into m_out, whose plans are held by unique_ptr, so it stays valid as m_out grows.
  TPlan* plan = nullptr;
  std::vector<int> relOps;              // the open RelOp elements, innermost last
  std::vector<double> threadExecutions; // per operator: the most executions of one thread
  QStringList warnings;                 // of the statement: they go on its first operator
  // A conversion warning of the statement, kept until an operator's expression is found to hold
  // it.
  struct Convert {
    QString expression;
    QString text;
    int node = -1; // the operator whose expressions hold it
  };
  std::vector<Convert> converts; // the statement's implicit conversions
  std::vector<MissingIndex> missing;
};

// Walks the document once: Read feeds each start element to Start and each end element to End, and
// m_elems, a stack of the open elements' kinds, tells each element where it stands; m_plans and
// m_statements are stacks of the open QueryPlan and Stmt elements.
class ShowPlanReader {
public:
  // m_text is kept by reference and copied into each plan's Raw, so text must outlive the reader,
  // as it does inside ParseShowPlanXml.
  explicit ShowPlanReader(const QString& text) : m_text(text), m_reader(text) {}
  TPlans Read();

private:
  // m_attrs holds the current start element's attributes, copied by Read just before Start, so
  // Attr and Num read that element only; a missing attribute gives an empty view.
  QStringView Attr(QLatin1String name) const { return m_attrs.value(name); }
  // A missing or non-numeric attribute gives absent, which is -1 unless given: a RelOp without
  // EstimateRows gets EstRows -1, while Num("ActualRows", 0) adds nothing.
  double Num(QLatin1String name, double absent = -1) const {
    bool ok = false;
    const double v = Attr(name).toDouble(&ok);
    return ok ? v : absent;
  }
  // [schema].[table] of an Object or MissingIndex element.
  QString TableName() const {
    // Without a Schema attribute the result begins with a bare '.', which the Object branch of
    // Start strips.
    return Attr(QLatin1String("Schema")).toString() + QLatin1Char('.') + Attr(QLatin1String("Table")).toString();
  }
  // Inside Start the new element is not yet pushed, so Parent() is the element that contains it
  // and Parent(2) the one above that; with fewer open elements than up it gives Other.
  Elem Parent(int up = 1) const { return m_elems.size() >= size_t(up) ? m_elems[m_elems.size() - up] : Elem::Other; }
  PlanContext* Context() { return m_plans.empty() ? nullptr : &m_plans.back(); }
  // The node of the innermost open RelOp of the innermost open plan; null outside any RelOp.
  TPlanNode* Operator() {
    PlanContext* c = Context();
    return c && !c->relOps.empty() ? &c->plan->Nodes[size_t(c->relOps.back())] : nullptr;
  }
  bool CheckRoot();
  Elem Start();
  void End(Elem elem);
  void StartRelOp(PlanContext& c);
  void EndRelOp(PlanContext& c);
  void StartQueryPlan();
  void EndQueryPlan();
  void StartWarnings();
  void WarningChild();
  void AddWarning(const QString& text);
  void ScalarOperator();
  TPlans Failed(const QString& error) const;

  const QString& m_text;
  QXmlStreamReader m_reader;
  QXmlStreamAttributes m_attrs;
  TPlans m_out;
  std::vector<Elem> m_elems;
  // One per open Stmt element, innermost last; cost is -1 when StatementSubTreeCost is absent.
  struct Statement {
    QString text;
    double cost;
  };
  std::vector<Statement> m_statements;
  std::vector<PlanContext> m_plans;
  int m_warningsOwner = -1; // the operator of the open Warnings element; -1 for the statement
  // Columns of the open ColumnsWithNoStatistics element; End turns them into one warning and
  // clears the list.
  QStringList m_noStatistics;
  double m_impact = 0;         // of the open MissingIndexGroup
  bool m_groupInclude = false; // the open ColumnGroup lists included columns
};

// One plan carrying the whole text and the error, so the caller has something to show even when
// nothing could be read.
TPlans ShowPlanReader::Failed(const QString& error) const {
  TPlans plans;
  auto& plan = plans.emplace_back(std::make_unique<TPlan>());
  plan->Raw = m_text;
  plan->Error = error;
  return plans;
}

TPlans ShowPlanReader::Read() {
  // Only the first start element goes through CheckRoot; every later one goes straight to Start.
  bool rooted = false;
  while (!m_reader.atEnd()) {
    switch (m_reader.readNext()) {
    case QXmlStreamReader::StartElement:
      if (!rooted) {
        // CheckRoot has already put the failure plan in m_out.
        if (!CheckRoot()) return std::move(m_out);
        rooted = true;
      }
      // Start and its helpers read attributes through m_attrs, so they must be copied before the
      // call.
      m_attrs = m_reader.attributes();
      m_elems.push_back(Start());
      break;
    case QXmlStreamReader::EndElement: {
      // Each start element pushed exactly one entry, so the back entry is the kind of the element
      // now ending.
      const Elem elem = m_elems.back();
      m_elems.pop_back();
      End(elem);
      break;
    }
    default: break;
    }
  }
  // A reading error replaces any plans read so far with one failure plan that names the reader's
  // message and position.
  if (m_reader.hasError())
    return Failed(QStringLiteral("План SQL Server не читается: %1 (строка %2, позиция %3).")
                      .arg(m_reader.errorString())
                      .arg(m_reader.lineNumber())
                      .arg(m_reader.columnNumber()));
  // A well-formed ShowPlanXML with no QueryPlan element still yields one plan, carrying an error.
  if (m_out.empty()) {
    auto& plan = m_out.emplace_back(std::make_unique<TPlan>());
    plan->Raw = m_text;
    plan->Error = QStringLiteral("В документе нет ни одного плана: у его инструкций нет плана выполнения.");
  }
  return std::move(m_out);
}

bool ShowPlanReader::CheckRoot() {
  if (m_reader.name() != QLatin1String("ShowPlanXML") || m_reader.namespaceUri() != kNamespace) {
    m_out = Failed(QStringLiteral("Это не план SQL Server: документ начинается не с элемента ShowPlanXML."));
    return false;
  }
  // Versions 1.x add to the schema and keep what was there; another major version may not.
  const QString version = m_reader.attributes().value(QLatin1String("Version")).toString();
  if (!version.startsWith(QLatin1String("1."))) {
    m_out = Failed(QStringLiteral("Неизвестная версия плана SQL Server: %1. Текст плана можно посмотреть (Enter).")
                       .arg(version.isEmpty() ? QStringLiteral("не указана") : version));
    return false;
  }
  return true;
}

Elem ShowPlanReader::Start() {
  const QStringView name = m_reader.name();
  PlanContext* c = Context();
  // ScalarOperator is handled wherever it appears; ScalarOperator() itself decides what its place
  // allows.
  if (name == QLatin1String("ScalarOperator")) {
    ScalarOperator();
  } else if (name == QLatin1String("ColumnReference") || name == QLatin1String("Column")) {
    // Inside ColumnsWithNoStatistics the column name is in the Column attribute; inside a missing
    // index's ColumnGroup it is in Name and goes to the last MissingIndex entry.
    if (Parent() == Elem::NoStatistics) m_noStatistics << Attr(QLatin1String("Column")).toString();
    else if (Parent() == Elem::ColumnGroup && c && !c->missing.empty()) {
      MissingIndex& index = c->missing.back();
      (m_groupInclude ? index.includes : index.keys) << Attr(QLatin1String("Name")).toString();
    }
  } else if (name == QLatin1String("RelOp")) {
    // A RelOp outside any QueryPlan becomes Other, so its end does nothing.
    if (!c) return Elem::Other;
    StartRelOp(*c);
    return Elem::RelOp;
  } else if (name == QLatin1String("Object")) {
    // The object of the operator element itself, not of a warning or a nested operator.
    if (TPlanNode* node = Operator(); node && Parent(2) == Elem::RelOp) {
      // With Schema [dbo], Table [Orders], Index [IX_Date] and Alias [o] this builds
      // "[dbo].[Orders].[IX_Date] [o]"; a second Object of the same operator is joined after ", ".
      QString object = TableName();
      if (!Attr(QLatin1String("Index")).isEmpty()) object += QLatin1Char('.') + Attr(QLatin1String("Index")).toString();
      if (!Attr(QLatin1String("Alias")).isEmpty()) object += QLatin1Char(' ') + Attr(QLatin1String("Alias")).toString();
      // With no Schema, TableName gives ".[T]"; dropping the dot leaves "[T]".
      if (object.startsWith(QLatin1Char('.'))) object.remove(0, 1);
      node->Object += (node->Object.isEmpty() ? QString() : QStringLiteral(", ")) + object;
    }
  } else if (name == QLatin1String("RunTimeInformation")) {
    // Only the operator's own RunTimeInformation is tracked, so counters found anywhere else are
    // not added to it.
    if (Parent() == Elem::RelOp) return Elem::RunTimeInformation;
  } else if (name == QLatin1String("RunTimeCountersPerThread")) {
    if (TPlanNode* node = Operator(); node && Parent() == Elem::RunTimeInformation) {
      // Totals over the threads here; per execution once the operator is read.
      node->ActRows = qMax(0.0, node->ActRows) + Num(QLatin1String("ActualRows"), 0);
      const double executions = Num(QLatin1String("ActualExecutions"), 0);
      node->ActExecutions = qMax(0.0, node->ActExecutions) + executions;
      // c is not null here because Operator() found a node; the entry keeps the largest execution
      // count that any single thread reported.
      double& most = c->threadExecutions[size_t(c->relOps.back())];
      most = qMax(most, executions);
      // The longest elapsed time of any thread rather than a sum; a missing attribute reads as -1
      // and changes nothing.
      node->TimeMs = qMax(node->TimeMs, Num(QLatin1String("ActualElapsedms")));
      // Any per-thread counter marks the plan as one with actual figures.
      c->plan->Actual = true;
    }
  } else if (name == QLatin1String("Predicate")) {
    // Only a Predicate directly under a RelOp's operator element is tracked, so ScalarOperator can
    // tell the operator's own condition from those of nested parts.
    if (Parent(2) == Elem::RelOp) return Elem::Predicate;
  } else if (name == QLatin1String("Warnings")) {
    // Warnings found anywhere else stay Other, so their children are not read as warnings.
    if (Parent() == Elem::RelOp || Parent() == Elem::QueryPlan) {
      StartWarnings();
      return Elem::Warnings;
    }
  } else if (Parent() == Elem::Warnings) {
    // Any child of a tracked Warnings element is a warning; ColumnsWithNoStatistics is tracked as
    // well, so its columns are gathered and reported when it ends.
    WarningChild();
    if (name == QLatin1String("ColumnsWithNoStatistics")) return Elem::NoStatistics;
  } else if (name == QLatin1String("QueryPlan")) {
    StartQueryPlan();
    return Elem::QueryPlan;
  } else if (name.startsWith(QLatin1String("Stmt"))) {
    // Every element whose name starts with Stmt opens a statement; a QueryPlan inside it takes the
    // innermost statement's text and cost.
    m_statements.push_back(
        {Attr(QLatin1String("StatementText")).toString(), Num(QLatin1String("StatementSubTreeCost"))});
    return Elem::Statement;
  } else if (name == QLatin1String("QueryTimeStats")) {
    // Only a QueryTimeStats directly under the QueryPlan adds a note; absent times read as 0.
    if (c && Parent() == Elem::QueryPlan)
      c->plan->Notes
          << QStringLiteral("Время выполнения: %1 мс, процессора: %2 мс")
                 .arg(Number(Num(QLatin1String("ElapsedTime"), 0)), Number(Num(QLatin1String("CpuTime"), 0)));
  } else if (name == QLatin1String("MissingIndexGroup")) {
    // The group's impact is kept for the MissingIndex elements inside it; an absent impact reads
    // as 0.
    m_impact = Num(QLatin1String("Impact"), 0);
    return Elem::MissingIndexGroup;
  } else if (name == QLatin1String("MissingIndex")) {
    if (c && Parent() == Elem::MissingIndexGroup) {
      // Keys and includes are filled in by the ColumnGroup children that follow.
      c->missing.push_back({TableName(), m_impact, {}, {}});
      return Elem::MissingIndex;
    }
  } else if (name == QLatin1String("ColumnGroup")) {
    if (Parent() == Elem::MissingIndex) {
      // A group with Usage INCLUDE lists included columns; any other usage makes its columns keys.
      m_groupInclude = Attr(QLatin1String("Usage")) == QLatin1String("INCLUDE");
      return Elem::ColumnGroup;
    }
  }
  return Elem::Other;
}

// Only RelOp, QueryPlan, Stmt and ColumnsWithNoStatistics need work when they end; the other kinds
// mattered only while open.
void ShowPlanReader::End(Elem elem) {
  PlanContext* c = Context();
  switch (elem) {
  case Elem::RelOp:
    if (c) EndRelOp(*c);
    break;
  case Elem::QueryPlan: EndQueryPlan(); break;
  // Pops the entry its Stmt pushed, so a following sibling statement does not inherit its text.
  case Elem::Statement: m_statements.pop_back(); break;
  case Elem::NoStatistics:
    AddWarning(QStringLiteral("Нет статистики по столбцам: %1").arg(m_noStatistics.join(QStringLiteral(", "))));
    m_noStatistics.clear();
    break;
  default: break;
  }
}

void ShowPlanReader::StartRelOp(PlanContext& c) {
  // The new node's parent is the innermost open RelOp, or -1 for the plan's top operator.
  const int index = c.plan->AddNode(c.relOps.empty() ? -1 : c.relOps.back());
  c.relOps.push_back(index);
  // threadExecutions is read by node index, so it relies on AddNode numbering a plan's nodes 0, 1,
  // 2… in the order they are added.
  c.threadExecutions.push_back(0);
  TPlanNode& node = c.plan->Nodes[size_t(index)];
  const QStringView physical = Attr(QLatin1String("PhysicalOp")), logical = Attr(QLatin1String("LogicalOp"));
  node.Operator = physical.toString();
  // PhysicalOp "Hash Match" with LogicalOp "Inner Join" gives "Hash Match (Inner Join)"; equal
  // names are shown once.
  if (!logical.isEmpty() && logical != physical) node.Operator += QStringLiteral(" (%1)").arg(logical);
  node.EstRows = Num(QLatin1String("EstimateRows"));
  // One plus rebinds plus rewinds, with absent or negative values counted as 0: EstimateRebinds 9
  // and EstimateRewinds 0 give 10.
  node.EstExecutions = 1 + qMax(0.0, Num(QLatin1String("EstimateRebinds"), 0)) +
                       qMax(0.0, Num(QLatin1String("EstimateRewinds"), 0));
  node.SubtreeCost = Num(QLatin1String("EstimatedTotalSubtreeCost"));
  QStringList details;
  const double io = Num(QLatin1String("EstimateIO")), cpu = Num(QLatin1String("EstimateCPU"));
  // The line appears when either estimate is present; the absent one, read as -1, is shown as 0.
  if (io >= 0 || cpu >= 0)
    details << QStringLiteral("Оценка ввода-вывода: %1, процессора: %2")
                   .arg(QLocale().toString(qMax(0.0, io), 'g', 4), QLocale().toString(qMax(0.0, cpu), 'g', 4));
  const QStringView mode = Attr(QLatin1String("EstimatedExecutionMode"));
  if (mode == QLatin1String("Batch")) details << QStringLiteral("Пакетный режим");
  // Accepted in both boolean spellings, "1" and "true".
  if (Attr(QLatin1String("Parallel")) == QLatin1String("1") || Attr(QLatin1String("Parallel")) == QLatin1String("true"))
    details << QStringLiteral("Параллельно");
  node.Details = details.join(QLatin1Char('\n'));
}

void ShowPlanReader::EndRelOp(PlanContext& c) {
  const int index = c.relOps.back();
  TPlanNode& node = c.plan->Nodes[size_t(index)];
  c.relOps.pop_back();
  // With no runtime counters ActExecutions is still negative, and there are no actual figures to
  // convert.
  if (node.ActExecutions < 0) return;
  // Per execution like the estimate. An operator that each thread of a parallel plan ran once
  // ran once as the estimate counts it (whose rows are those of all threads); one that a
  // thread ran again and again (the inner side of a loop) ran that many times in all.
  const double mostOfOneThread = c.threadExecutions[size_t(index)];
  // Four threads that each ran once give total 4 and most 1, so ActExecutions becomes 1 and 1000
  // rows stay 1000; a loop's inner side run 50 and 30 times by two threads keeps 80 executions,
  // and 400 rows become 5 per execution.
  if (mostOfOneThread <= 1) node.ActExecutions = mostOfOneThread;
  // When no thread ran it, ActExecutions is 0 and the row total is left undivided.
  if (node.ActExecutions > 0) node.ActRows /= node.ActExecutions;
}

// Opens a context and a plan in m_out together; the plan takes the innermost open statement's text
// and, when it is known, its cost as a note.
void ShowPlanReader::StartQueryPlan() {
  PlanContext& c = m_plans.emplace_back();
  auto& plan = m_out.emplace_back(std::make_unique<TPlan>());
  c.plan = plan.get();
  plan->Raw = m_text;
  if (!m_statements.empty()) {
    plan->Statement = m_statements.back().text;
    if (m_statements.back().cost >= 0)
      plan->Notes << QStringLiteral("Стоимость: %1").arg(QLocale().toString(m_statements.back().cost, 'g', 6));
  }
  const double threads = Num(QLatin1String("DegreeOfParallelism"), 0);
  // DegreeOfParallelism above 1 adds a note; an absent value reads as 0 and adds none.
  if (threads > 1) plan->Notes << QStringLiteral("Параллельных потоков: %1").arg(Number(threads));
}

void ShowPlanReader::EndQueryPlan() {
  PlanContext& c = m_plans.back();
  TPlan& plan = *c.plan;
  // The statement's own findings go on the first root operator; a plan with no root operator gets
  // none of them.
  const int first = plan.Roots.empty() ? -1 : plan.Roots.front();
  if (first >= 0) {
    for (const QString& warning : std::as_const(c.warnings)) plan.Nodes[size_t(first)].Warnings << warning;
    // A conversion that no operator's expression claimed goes on the first root.
    for (const PlanContext::Convert& convert : c.converts)
      plan.Nodes[size_t(convert.node >= 0 ? convert.node : first)].Warnings << convert.text;
    // A missing index goes on the first operator that scans its table, else on the first
    // that touches it.
    for (const MissingIndex& index : c.missing) {
      int target = -1;
      for (size_t i = 0; i < plan.Nodes.size(); ++i) {
        const TPlanNode& node = plan.Nodes[i];
        // A node matches when its Object begins with the table name that Start built: nodes 2
        // (Index Seek) and 5 (Clustered Index Scan) on the table send the suggestion to 5, and
        // without node 5 it goes to 2.
        if (!node.Object.startsWith(index.table)) continue;
        if (node.Operator.contains(QLatin1String("Scan"))) {
          target = int(i);
          break;
        }
        if (target < 0) target = int(i);
      }
      QString text = QStringLiteral("Нет индекса (ускорит на %1%): %2 (%3)")
                         .arg(Number(index.impact), index.table, index.keys.join(QStringLiteral(", ")));
      if (!index.includes.isEmpty())
        text += QStringLiteral(" include (%1)").arg(index.includes.join(QStringLiteral(", ")));
      plan.Nodes[size_t(target >= 0 ? target : first)].Warnings << text;
    }
  }
  // Called only once every finding is on its node; the context is popped after it, so later
  // elements no longer reach this plan.
  plan.Finish();
  m_plans.pop_back();
}

void ShowPlanReader::StartWarnings() {
  // Warnings directly under a RelOp belong to that operator, and under a QueryPlan to the
  // statement (-1); the owner holds for every child of this element.
  TPlanNode* node = Parent() == Elem::RelOp ? Operator() : nullptr;
  m_warningsOwner = node && Context() ? Context()->relOps.back() : -1;
  // Flag attributes are accepted as "true" or "1".
  auto flag = [this](const char* name) {
    const QStringView v = Attr(QLatin1String(name));
    return v == QLatin1String("true") || v == QLatin1String("1");
  };
  if (flag("NoJoinPredicate")) AddWarning(QStringLiteral("Нет условия соединения"));
  if (flag("UnmatchedIndexes")) AddWarning(QStringLiteral("Индекс с фильтром не используется из-за параметров"));
  if (flag("SpatialGuess")) AddWarning(QStringLiteral("Оценка пространственного индекса угадана"));
}

void ShowPlanReader::WarningChild() {
  const QStringView name = m_reader.name();
  if (name == QLatin1String("SpillToTempDb")) {
    AddWarning(QStringLiteral("Сброс в tempdb (уровень %1)").arg(Attr(QLatin1String("SpillLevel"))));
  } else if (name.endsWith(QLatin1String("SpillDetails"))) {
    // Matches every element whose name ends in SpillDetails, each reported with its page writes
    // and reads.
    AddWarning(
        QStringLiteral("Сброс в tempdb: записано страниц %1, прочитано %2")
            .arg(Number(Num(QLatin1String("WritesToTempDb"), 0)), Number(Num(QLatin1String("ReadsFromTempDb"), 0))));
  } else if (name == QLatin1String("SpillOccurred")) {
    AddWarning(QStringLiteral("Сброс в tempdb"));
  } else if (name == QLatin1String("PlanAffectingConvert")) {
    // A statement-level conversion is stored with node -1, and only ScalarOperator elements read
    // after it can claim it; one under an operator's own Warnings goes on that operator at once.
    const QString expression = Attr(QLatin1String("Expression")).toString();
    const QString text = QStringLiteral("Неявное преобразование типа мешает %1: %2")
                             .arg(ConvertIssue(Attr(QLatin1String("ConvertIssue"))), expression);
    // The statement's conversions go on the operator whose expressions hold them.
    if (m_warningsOwner < 0 && Context()) Context()->converts.push_back({expression, text, -1});
    else
      AddWarning(text);
  } else if (name == QLatin1String("MemoryGrantWarning")) {
    AddWarning(QStringLiteral("Выделение памяти (%1): запрошено %2 КБ, выделено %3 КБ, использовано %4 КБ")
                   .arg(Attr(QLatin1String("GrantWarningKind")))
                   .arg(Number(Num(QLatin1String("RequestedMemory"), 0)),
                        Number(Num(QLatin1String("GrantedMemory"), 0)),
                        Number(Num(QLatin1String("MaxUsedMemory"), 0))));
  } else if (name == QLatin1String("Wait")) {
    AddWarning(
        QStringLiteral("Ожидание %1: %2 мс").arg(Attr(QLatin1String("WaitType"))).arg(Attr(QLatin1String("WaitTime"))));
  }
}

void ShowPlanReader::AddWarning(const QString& text) {
  PlanContext* c = Context();
  if (!c) return;
  // To m_warningsOwner's node, or else to the statement's list, which EndQueryPlan hands to the
  // first root; with no open plan the warning is dropped.
  if (m_warningsOwner >= 0) c->plan->Nodes[size_t(m_warningsOwner)].Warnings << text;
  else
    c->warnings << text;
}

void ShowPlanReader::ScalarOperator() {
  PlanContext* c = Context();
  // Only expressions inside an operator matter, and only those with a ScalarString.
  if (!c || c->relOps.empty()) return;
  const QStringView scalar = Attr(QLatin1String("ScalarString"));
  if (scalar.isEmpty()) return;
  // The operator's own condition (RelOp > operator > Predicate > ScalarOperator).
  if (Parent() == Elem::Predicate && Parent(3) == Elem::RelOp) {
    TPlanNode& node = c->plan->Nodes[size_t(c->relOps.back())];
    // Several conditions of one operator are joined on separate lines, each with the same label.
    node.Details += (node.Details.isEmpty() ? QString() : QStringLiteral("\n")) + QStringLiteral("Условие: ") +
                    scalar.toString();
  }
  // Each unclaimed conversion whose expression appears in this text is claimed by the innermost
  // open RelOp; a claimed one keeps its first operator.
  for (PlanContext::Convert& convert : c->converts)
    if (convert.node < 0 && scalar.contains(convert.expression)) convert.node = c->relOps.back();
}

} // namespace

// Always returns at least one plan: the plans read, or a single plan carrying the error.
TPlans ParseShowPlanXml(const QString& text) { return ShowPlanReader(text).Read(); }
