#pragma once
// A batch run without a window, its results exported as a result panel would hold them: for
// reports made by a scheduler.
#include <QString>

#include <memory>
#include <vector>

#include "results/excelexport.h"
#include "results/runsink.h"

// Collects what a run shows, in the result panel's order: messages gathered into memos (an
// error in a memo of its own), one block per result set.
class TExportSink : public TRunSink {
public:
  std::vector<TExportBlock> Blocks;
  // The error that ended the batch, if any.
  QString Error;

  void ShowExecuting() override {}
  void PrintServerMsg(const QString& message) override { PrintMsg(message, false); }
  void ShowReceived(qint32) override {}
  void AddResultGrid(std::unique_ptr<THeldSet> set, const QList<db::ColumnInfo>& columns,
                     const std::vector<qsizetype>& longest) override;
  void ReportNoResults() override;
  void PrintErrorMsg(const QString& error) override;
  void ShowFinishing() override {}
  void FinishRun() override {}

private:
  void PrintMsg(const QString& message, bool error);

  std::vector<std::unique_ptr<THeldSet>> m_sets;
  bool m_memoOpen = false;
};

// Connects, runs sql on a worker as a query window would and writes its messages and result
// sets to the workbook fileName. Returns the process's exit code: 0, or 1 after writing the
// reason to standard error (a failed connection writes no file; a failed statement is written
// as the red line it is in the panel, after the results before it). Needs a running
// application object.
int ExportBatch(const QString& connectionString, const QString& sql, const QString& fileName);
