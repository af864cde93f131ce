#pragma once
// An execution plan as plain data: a tree of operators with what the server estimated and,
// for a plan of a run, what happened, read from the server's own text (SQL Server's showplan
// XML, PostgreSQL's JSON) or built from SQLite's EXPLAIN QUERY PLAN rows. No widget: the
// query worker parses plans on its thread, tests and benchmarks use it alone.
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace db {
struct ColumnInfo;
}

struct TPlanNode {
  QString Operator; // "Hash Match (Inner Join)", "Seq Scan", "SEARCH USING INDEX i (a=?)"
  QString Object;   // the table or index it reads or writes, when any
  QString Details;  // more of the server's words about it, a line each (conditions, keys)
  // -1 where the server gives none. Rows are per execution of the operator; ActRows is the
  // average of the executions that ran.
  double EstRows = -1;
  double EstExecutions = -1;
  double ActRows = -1;
  double ActExecutions = -1;
  double SubtreeCost = -1; // the server's estimated cost of the operator with its inputs
  double TimeMs = -1;      // elapsed time of the operator with its inputs
  QStringList Warnings;

  // Filled by TPlan::Finish.
  double CostShare = -1; // the operator's own cost (without its inputs') in % of the plan's
  bool Costliest = false;
  double Misestimate = 0; // how many times the estimate is off from the actual; 0 when not flagged

  int Parent = -1;
  int Row = 0; // among its parent's children
  std::vector<int> Children;
};

class TPlan {
public:
  enum class Format { Xml, Json };
  // The flag for an estimate off from the actual by more than this factor.
  static constexpr double kMisestimateFactor = 10;
  // At most this many operators are marked as the costliest, each with at least kCostliestShare %.
  static constexpr int kCostliestCount = 3;
  static constexpr double kCostliestShare = 10;

  Format TextFormat = Format::Xml;
  // The text as the server gave it (or as a file held it), shared by every statement's plan
  // of one document; what the raw view formats and what is saved.
  QString Raw;
  // The statement planned, when known.
  QString Statement;
  bool Actual = false;
  // Why no tree could be read: the message for the user. The raw text stays viewable.
  QString Error;
  // What the plan says of the whole statement ("Время выполнения: 0,3 мс").
  QStringList Notes;
  std::vector<TPlanNode> Nodes; // parents before their children
  std::vector<int> Roots;

  // Appends an operator under parent (-1: at the top) and gives its index.
  int AddNode(int parent);
  // Works out the cost shares and the marks once every operator is in.
  void Finish();
  // The file kind to save it as: "sqlplan" or "json".
  QString FileSuffix() const;
};

using TPlans = std::vector<std::unique_ptr<TPlan>>;

// The plans of one text of any kind the program reads (a plan document of SQL Server, a
// PostgreSQL plan, a saved SQLite plan), one per statement, in order. A text that cannot be
// read gives one plan with Error set and Raw kept. statement: the statement planned, for a
// format that does not name it.
TPlans ParsePlanText(const QString& text, const QString& statement = {});
TPlans ParseShowPlanXml(const QString& text);
TPlans ParsePostgresJson(const QString& text, const QString& statement = {});

// A row of SQLite's EXPLAIN QUERY PLAN.
struct TSqlitePlanRow {
  qint64 Id = 0;
  qint64 Parent = 0;
  QString Detail;
};
// The tree of the rows; Raw is the rows as JSON (the form a saved SQLite plan takes).
std::unique_ptr<TPlan> BuildSqlitePlan(const std::vector<TSqlitePlanRow>& rows, const QString& statement);

// The result sets that hold plans, by their columns.
enum class TPlanSetKind { None, ShowPlanXml, PostgresJson, SqliteRows };
TPlanSetKind PlanSetKind(const QList<db::ColumnInfo>& columns);
