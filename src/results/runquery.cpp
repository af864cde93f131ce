// Starting, stopping and the steps of a run, on the user-interface thread.
#include <QAction>
#include <QPlainTextEdit>

#include "common/statuspanels.h"
#include "common/utils.h"
#include "editor/editform.h"
#include "editor/synedit.h"
#include "results/process.h"
#include "results/resultgrid.h"
#include "results/resultpanel.h"
#include "results/runner.h"

namespace {

// The status bar panel that shows the run's state: RunQuery's steps write it and FinishRun empties
// it again.
constexpr int kRunStatePanel = 5;

void SetRunState(TEditForm* form, const QString& text) { form->StatusBar->setPanelText(kRunStatePanel, text); }

// With a selection only the selected text runs, so part of the editor's batch can be tried alone.
QString SqlText(TSynEdit* editor) {
  return editor->hasSelectedText() ? editor->selectedText() : editor->text();
}

} // namespace

void TEditForm::RunQuery(const QString& SQL) {
  // While Process is set, a second start does nothing.
  if (Process) return;
  actSQLExecute->setEnabled(false);
  actLiveQuery->setEnabled(false);
  actSQLStop->setEnabled(true);
  ShowPanel(false);
  SynEdit->setFocus();
  // The busy cursor stays until FinishRun puts back the I-beam.
  SynEdit->viewport()->setCursor(Qt::BusyCursor);
  Runner->Start(SQL);
}

void TEditForm::actSQLExecuteExecute() { RunQuery(SqlText(SynEdit)); }

void TEditForm::actSQLStopExecute() {
  if (Process) Process->Stop();
}

void TEditForm::actCloseResExecute() { ShowPanel(false); }

void TEditForm::DropSession() { Runner->DropSession(); }

void TEditForm::ShowExecuting(TRunState&) { SetRunState(this, QStringLiteral("Выполнение...")); }

void TEditForm::PrintServerMsg(TRunState& S) { PrintMsg(S.Memo, S.Strn, false); }

void TEditForm::ShowReceived(TRunState& S) {
  SetRunState(this, QStringLiteral("Получено: %1").arg(S.RecordCount));
}

void TEditForm::AddResultGrid(TRunState& S) {
  QStringList hints;
  for (const db::ColumnInfo& c : std::as_const(S.Columns)) {
    hints.append(IsDecimalType(c.type)
                     ? QStringLiteral("%1 [%2.%3]").arg(FieldTypeName(c.type)).arg(c.precision).arg(c.scale)
                     : QStringLiteral("%1 [%2]").arg(FieldTypeName(c.type)).arg(c.size));
  }
  auto* grid = new TResultGrid(this, std::move(S.RecList), hints, nullptr);
  AppendResultControl(this, grid);
  grid->SetColumnWidths(S.W);
  // The first cell is made current, so the keyboard starts at the grid's first row and column.
  if (grid->Model()->rowCount() > 0) grid->setCurrentIndex(grid->Model()->index(0, 0));
}

void TEditForm::ReportNoResults(TRunState& S) {
  // The message appears only when the run added no result control at all, so an empty CompList
  // stands for a batch that gave nothing back.
  if (CompList.isEmpty()) PrintMsg(S.Memo, QStringLiteral("The command completed with no results returned"), false);
}

void TEditForm::PrintErrorMsg(TRunState& S) { PrintMsg(S.Memo, S.E, true); }

void TEditForm::ShowFinishing(TRunState&) { SetRunState(this, QStringLiteral("Завершение...")); }

// FinishRun undoes each change RunQuery made: the actions, the cursor and the run state panel.
void TEditForm::FinishRun(TRunState&) {
  ShowPanel(true);
  SynEdit->viewport()->setCursor(Qt::IBeamCursor);
  actSQLExecute->setEnabled(true);
  actLiveQuery->setEnabled(true);
  actSQLStop->setEnabled(false);
  SetRunState(this, QString());
}
