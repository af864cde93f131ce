// plan-open: a plan of 10,000 operators from its text to a plan view that shows the tree
// (read, built, expanded, laid out and painted), against reading the same text with the bare
// reader alone: QXmlStreamReader through every token of a showplan document, QJsonDocument
// parsing a PostgreSQL plan. The documents look like the servers' own: every operator with
// its output columns, its object, a condition and per-thread figures of a run.
#include <QApplication>
#include <QJsonDocument>
#include <QXmlStreamReader>

#include "catbench.h"
#include "platform/fonts.h"
#include "results/plan.h"
#include "results/planview.h"

namespace {

constexpr int kOperators = 10000;
constexpr int kBranch = 5; // operators per branch under the top Concatenation

// Builds one plan document: a top Concatenation whose branches each nest Compute Scalar, Nested
// Loops with an Index Seek, and a Sort over a Clustered Index Scan.
QString ShowPlanText() {
  QString xml;
  // 16 << 20 characters reserved up front, so that appending seldom has to regrow the string.
  xml.reserve(16 << 20);
  xml +=
      "<ShowPlanXML xmlns=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\" Version=\"1.564\" "
      "Build=\"16.0.4135.4\"><BatchSequence><Batch><Statements><StmtSimple StatementText=\"select ...\" "
      "StatementId=\"1\" StatementCompId=\"1\" StatementType=\"SELECT\" StatementSubTreeCost=\"120.5\">"
      "<QueryPlan DegreeOfParallelism=\"2\" CachedPlanSize=\"4096\">";
  int id = 0;
  // Opens a RelOp with the next NodeId, its three output columns and figures for two threads, and
  // leaves it open: the caller appends the operator's own element and closes the RelOp.
  auto open = [&](const char* physical, const char* logical, const QString& table) {
    const int n = id++;
    // Costs fall as ids rise: NodeId 0 gets a subtree cost of 100, NodeId 9999 one of 0.01.
    xml += QString(
               "<RelOp NodeId=\"%1\" PhysicalOp=\"%2\" LogicalOp=\"%3\" EstimateRows=\"%4\" EstimateIO=\"0.003125\" "
               "EstimateCPU=\"0.0001581\" AvgRowSize=\"40\" EstimatedTotalSubtreeCost=\"%5\" Parallel=\"1\" "
               "EstimateRebinds=\"0\" EstimateRewinds=\"0\" EstimatedExecutionMode=\"Row\"><OutputList>")
               .arg(n)
               .arg(physical, logical)
               .arg(10 + n % 97)
               .arg(0.01 * (kOperators - n));
    for (const char* column : {"id", "customer_id", "total"})
      xml += QString("<ColumnReference Database=\"[shop]\" Schema=\"[dbo]\" Table=\"[%1]\" Column=\"%2\" />")
                 .arg(table, column);
    xml += "</OutputList><RunTimeInformation>";
    for (int thread = 1; thread <= 2; ++thread)
      xml += QString(
                 "<RunTimeCountersPerThread Thread=\"%1\" ActualRows=\"%2\" ActualEndOfScans=\"1\" "
                 "ActualExecutions=\"1\" ActualElapsedms=\"%3\" ActualCPUms=\"1\" />")
                 .arg(thread)
                 .arg(5 + n % 89)
                 .arg(n % 13);
    xml += "</RunTimeInformation>";
  };
  // A leaf closes its own RelOp after an index scan with a predicate.
  auto leaf = [&](const char* physical, const QString& table) {
    open(physical, physical, table);
    xml += QString(
               "<IndexScan Ordered=\"1\" ScanDirection=\"FORWARD\" Storage=\"RowStore\"><Object Database=\"[shop]\" "
               "Schema=\"[dbo]\" Table=\"[%1]\" Index=\"[PK_%1]\" IndexKind=\"Clustered\" Storage=\"RowStore\" />"
               "<Predicate><ScalarOperator ScalarString=\"[shop].[dbo].[%1].[total]&gt;(100.)\"><Compare "
               "CompareOp=\"GT\"><ScalarOperator><Identifier><ColumnReference Database=\"[shop]\" "
               "Schema=\"[dbo]\" Table=\"[%1]\" Column=\"total\" /></Identifier></ScalarOperator><ScalarOperator>"
               "<Const ConstValue=\"(100.)\" /></ScalarOperator></Compare></ScalarOperator></Predicate>"
               "</IndexScan></RelOp>")
               .arg(table);
  };
  open("Concatenation", "Concatenation", "orders");
  xml += "<Concat>";
  // Five operators per branch, the check run before each branch: with the top at id 0, 1999
  // branches end at id 9996, so a 2000th is added and the document holds 10,001 operators.
  for (int b = 0; id < kOperators; ++b) {
    // Branches cycle through fifty table names.
    const QString table = QString("t%1").arg(b % 50);
    open("Compute Scalar", "Compute Scalar", table);
    xml += "<ComputeScalar>";
    open("Nested Loops", "Inner Join", table);
    xml += "<NestedLoops Optimized=\"0\">";
    leaf("Index Seek", table);
    open("Sort", "Sort", table);
    xml += "<Sort Distinct=\"0\">";
    leaf("Clustered Index Scan", table);
    // Closes the Sort, the Nested Loops and the Compute Scalar, each element before its RelOp.
    xml += "</Sort></RelOp></NestedLoops></RelOp></ComputeScalar></RelOp>";
  }
  xml += "</Concat></RelOp></QueryPlan></StmtSimple></Statements></Batch></BatchSequence></ShowPlanXML>";
  return xml;
}

// A JSON plan: one Append node over kOperators - 1 Seq Scan children, 10,000 nodes in all.
QString PostgresText() {
  QString json;
  json.reserve(8 << 20);
  json +=
      "[\n  {\n    \"Plan\": {\n      \"Node Type\": \"Append\",\n      \"Total Cost\": 100000.0,\n"
      "      \"Plan Rows\": 100000,\n      \"Actual Total Time\": 50.0,\n      \"Actual Rows\": 99000,\n"
      "      \"Actual Loops\": 1,\n      \"Plans\": [";
  // The comma goes before every child but the first, so the array stays valid JSON.
  for (int i = 1; i < kOperators; ++i)
    json += QString(
                "%1\n        {\n          \"Node Type\": \"Seq Scan\",\n          \"Parent Relationship\": "
                "\"Member\",\n          \"Parallel Aware\": false,\n          \"Relation Name\": \"orders_p%2\",\n"
                "          \"Alias\": \"orders_p%2\",\n          \"Startup Cost\": 0.00,\n"
                "          \"Total Cost\": %3,\n          \"Plan Rows\": %4,\n          \"Plan Width\": 16,\n"
                "          \"Actual Startup Time\": 0.010,\n          \"Actual Total Time\": 0.250,\n"
                "          \"Actual Rows\": %5,\n          \"Actual Loops\": 1,\n"
                "          \"Filter\": \"(total > '100'::numeric)\",\n          \"Rows Removed by Filter\": 3,\n"
                "          \"Shared Hit Blocks\": 2,\n          \"Shared Read Blocks\": 0\n        }")
                .arg(i > 1 ? "," : "")
                .arg(i)
                .arg(10.0 + i % 7)
                .arg(10 + i % 89)
                .arg(9 + i % 89);
  json += "\n      ]\n    },\n    \"Planning Time\": 12.5,\n    \"Execution Time\": 51.0\n  }\n]";
  return json;
}

// Text to a painted tree, as a plan from a run or a file reaches the user.
double Ours(const QString& text) {
  // The timing takes in parsing, building the view, and showing and painting it, until pending
  // events are done.
  return catbench::seconds([&] {
    TPlans plans = ParsePlanText(text);
    // One plan, no error, and at least kOperators nodes, or the figure would time a failed read.
    if (plans.size() != 1 || !plans.front()->Error.isEmpty() || plans.front()->Nodes.size() < size_t(kOperators))
      catbench::fail("plan-open", "reading the plan");
    // The view takes the plan over.
    TPlanView view(nullptr, std::move(plans.front()), 1);
    view.resize(1000, 700);
    view.show();
    view.repaint();
    QApplication::processEvents();
  });
}

double BareXml(const QString& text) {
  return catbench::seconds([&] {
    // Every token is read; start elements are counted only so that an empty or broken read fails.
    QXmlStreamReader reader(text);
    qint64 elements = 0;
    while (!reader.atEnd())
      if (reader.readNext() == QXmlStreamReader::StartElement) ++elements;
    if (reader.hasError() || elements == 0) catbench::fail("plan-open", "the bare reader");
  });
}

double BareJson(const QString& text) {
  return catbench::seconds([&] {
    // The conversion to UTF-8 is timed too, since fromJson takes bytes while the plan arrives as a
    // QString.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray()) catbench::fail("plan-open", "the bare reader");
  });
}

} // namespace

int main(int argc, char** argv) {
  testenv::init();
  QApplication app(argc, argv);
  platform::installFontSubstitutions();
  // Both documents are built once, outside every timing.
  const QString xml = ShowPlanText(), json = PostgresText();
  std::vector<double> oursXml, bareXml, oursJson, bareJson;
  // Seven runs, each bare reader timed right before the program on the same text; the seconds are
  // reported in milliseconds.
  for (int run = 0; run < 7; ++run) {
    bareJson.push_back(BareJson(json));
    oursJson.push_back(Ours(json));
    bareXml.push_back(BareXml(xml));
    oursXml.push_back(Ours(xml));
  }
  catbench::reportPairs("plan-open", "json time", oursJson, bareJson, "ms", 1000);
  catbench::reportPairs("plan-open", "xml time", oursXml, bareXml, "ms", 1000);
  return 0;
}
