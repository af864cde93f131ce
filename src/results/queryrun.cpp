/*
 * Bridges a window's runner and its result panel: TQueryRun owns the TRunner and is its sink. The
 * sink methods put results, messages and plans into the panel and turn the run's state into the
 * StateText, Executing and Finishing signals.
 */
#include "results/queryrun.h"

#include "history/figures.h"
#include "results/heldset.h"
#include "results/resultpanel.h"
#include "results/runner.h"

// The runner gets this object as its sink and is created as its child.
TQueryRun::TQueryRun(TConnectionService& connection, TResultPanel& panel, history::Recorder* recorder, QObject* parent)
    : QObject(parent), m_panel(panel), m_runner(new TRunner(connection, *this, recorder, this)) {}

// The runner goes first (it is a child): a run still going reaches this sink no more.
TQueryRun::~TQueryRun() { delete m_runner; }

void TQueryRun::Start(const QString& sql, std::optional<db::PlanKind> plan) {
  // A Start during a run is ignored, not queued.
  if (!m_runner->IsRunning()) m_runner->Start(sql, plan);
}

void TQueryRun::Stop() { m_runner->Stop(); }

bool TQueryRun::IsRunning() const { return m_runner->IsRunning(); }

void TQueryRun::SetRecorder(history::Recorder* recorder) { m_runner->SetRecorder(recorder); }

void TQueryRun::DropSession() { m_runner->DropSession(); }

void TQueryRun::ShowExecuting() {
  emit StateText(QStringLiteral("Выполнение..."));
  emit Executing();
}

void TQueryRun::PrintServerMsg(const QString& message) { m_panel.PrintMsg(message, false); }

void TQueryRun::ShowReceived(qint32 count) { emit StateText(QStringLiteral("Получено: %1").arg(count)); }

void TQueryRun::AddResultGrid(std::unique_ptr<THeldSet> set, const QList<db::ColumnInfo>& columns,
                              const std::vector<qsizetype>& longest) {
  m_panel.AddResultGrid(std::move(set), columns, longest);
}

void TQueryRun::ShowStatementDone(qint64 rows, qint64 elapsedMs) {
  m_panel.PrintMsg(history::StatementFigures(rows, elapsedMs), false);
}

void TQueryRun::AddPlan(std::unique_ptr<TPlan> plan) { m_panel.AddPlan(std::move(plan)); }

void TQueryRun::ReportNoResults() {
  // The no-results message is printed only when the panel's CompList is empty.
  if (m_panel.CompList.isEmpty())
    m_panel.PrintMsg(QStringLiteral("The command completed with no results returned"), false);
}

void TQueryRun::PrintErrorMsg(const QString& error) { m_panel.PrintMsg(error, true); }

void TQueryRun::ShowFinishing() { emit StateText(QStringLiteral("Завершение...")); }

void TQueryRun::FinishRun() {
  // Finishing is emitted before the state text is cleared.
  emit Finishing();
  emit StateText(QString());
}
