// The query window's side of a run: starting and stopping it, the steps its worker hands
// over, and the result panel they fill.
#include <QAction>
#include <QLayout>

#include "common/splitterbar.h"
#include "common/statuspanels.h"
#include "connection/connectionservice.h"
#include "db/error.h"
#include "editor/editform.h"
#include "editor/livequeryform.h"
#include "editor/runclock.h"
#include "editor/synedit.h"
#include "history/figures.h"
#include "platform/ui.h"
#include "results/heldset.h"
#include "results/resultpanel.h"
#include "results/runner.h"

namespace {

constexpr int kGridStatusPanel = 4;
constexpr int kRunStatePanel = 5;
constexpr int kRunTimePanel = 2;
const QString kRunKeepsWindow = QStringLiteral("Окно занято запросом: Esc прерывает его");

} // namespace

void TEditForm::InstallRunner() {
  Runner = new TRunner(m_connection, *this, this);
  RunClock = new TRunClock(StatusBar, kRunTimePanel, this);
  connect(Runner, &TRunner::RunEnded, this, [this] { Process = nullptr; });
  connect(actSQLExecute, &QAction::triggered, this, &TEditForm::actSQLExecuteExecute);
  connect(actSQLStop, &QAction::triggered, this, &TEditForm::actSQLStopExecute);
  connect(actCloseRes, &QAction::triggered, this, &TEditForm::actCloseResExecute);
  connect(actLiveQuery, &QAction::triggered, this, &TEditForm::actLiveQueryExecute);
  // Like the run keys, Ctrl+Alt+E works in the editor and every result control under it.
  actLiveQuery->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E));
  actLiveQuery->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  actLiveQuery->setEnabled(m_connection.IsOpen());

  connect(Panel, &TResultPanel::StatusText, this,
          [this](const QString& text) { StatusBar->setPanelText(kGridStatusPanel, text); });
  connect(Panel, &TResultPanel::TextDropped, SynEdit, &QsciScintilla::replaceSelectedText);
  connect(Panel, &TResultPanel::Shown, this, [this](bool shown) {
    Splitter->setVisible(shown);
    actCloseRes->setEnabled(shown);
    if (!shown) return;
    // The panel's new height reaches the editor only when the window's layout runs; the
    // caret is brought into view in the height the editor keeps, not in the one it had.
    MainPanel->layout()->activate();
    SynEdit->ensureCursorVisible();
  });
}

void TEditForm::RunQuery(const QString& SQL, std::optional<db::PlanKind> plan) {
  if (Process) return;
  actSQLExecute->setEnabled(false);
  actLiveQuery->setEnabled(false);
  actSQLStop->setEnabled(true);
  ShowPanel(false);
  SynEdit->setFocus();
  SynEdit->viewport()->setCursor(Qt::BusyCursor);
  Process = Runner->Start(SQL, plan);
}

QString TEditForm::QueryText() const {
  const QString selected = SynEdit->SelectedText();
  return selected.isEmpty() ? SynEdit->text() : selected;
}

void TEditForm::actSQLExecuteExecute() { RunQuery(QueryText()); }

void TEditForm::actLiveQueryExecute() { RunLiveQuery(QueryText()); }

void TEditForm::RunLiveQuery(const QString& SQL) {
  if (Process || !actLiveQuery->isEnabled()) return;
  TLiveQueryForm form(m_connection, this);
  // Named as the window it comes from: the docked window's caption is its main window's.
  form.setWindowTitle(window()->windowTitle());
  // No second live query on the connection while this one reads.
  actLiveQuery->setEnabled(false);
  try {
    form.Open(SQL);
  } catch (const std::exception& e) {
    actLiveQuery->setEnabled(m_connection.IsOpen() && !Process);
    platform::showError(this, QStringLiteral("Ошибка выполнения запроса: "), QString::fromUtf8(e.what()));
    return;
  }
  platform::ui().exec(&form);
  actLiveQuery->setEnabled(m_connection.IsOpen() && !Process);
}

void TEditForm::actSQLStopExecute() { Runner->Stop(); }

void TEditForm::actCloseResExecute() { ShowPanel(false); }

void TEditForm::ShowPanel(bool AShow) { Panel->ShowPanel(AShow, MainPanel->height() * 2 / 3); }

void TEditForm::DropSession() { Runner->DropSession(); }

void TEditForm::StopProcess() { Runner->Stop(); }

void TEditForm::ShowExecuting() {
  StatusBar->setPanelText(kRunStatePanel, QStringLiteral("Выполнение..."));
  RunClock->Start();
}

void TEditForm::PrintServerMsg(const QString& message) { Panel->PrintMsg(message, false); }

void TEditForm::ShowReceived(qint32 count) {
  StatusBar->setPanelText(kRunStatePanel, QStringLiteral("Получено: %1").arg(count));
}

void TEditForm::AddResultGrid(std::unique_ptr<THeldSet> set, const QList<db::ColumnInfo>& columns,
                              const std::vector<qsizetype>& longest) {
  Panel->AddResultGrid(std::move(set), columns, longest);
}

void TEditForm::ShowStatementDone(qint64 rows, qint64 elapsedMs) {
  Panel->PrintMsg(history::StatementFigures(rows, elapsedMs), false);
}

void TEditForm::ReportNoResults() {
  if (Panel->CompList.isEmpty())
    Panel->PrintMsg(QStringLiteral("The command completed with no results returned"), false);
}

void TEditForm::PrintErrorMsg(const QString& error) { Panel->PrintMsg(error, true); }

void TEditForm::ShowFinishing() { StatusBar->setPanelText(kRunStatePanel, QStringLiteral("Завершение...")); }

void TEditForm::ShowRunKeepsWindow() { StatusBar->setPanelText(kGridStatusPanel, kRunKeepsWindow); }

void TEditForm::FinishRun() {
  RunClock->Stop();
  if (StatusBar->panelText(kGridStatusPanel) == kRunKeepsWindow) StatusBar->setPanelText(kGridStatusPanel, QString());
  ShowPanel(true);
  SynEdit->viewport()->setCursor(Qt::IBeamCursor);
  actSQLExecute->setEnabled(m_connection.IsOpen());
  actLiveQuery->setEnabled(m_connection.IsOpen());
  actSQLStop->setEnabled(false);
  StatusBar->setPanelText(kRunStatePanel, QString());
}

void TEditForm::OnConnectStateChanged() {
  const bool connected = m_connection.IsOpen();
  if (!Process) actSQLExecute->setEnabled(connected);
  if (!Process) actLiveQuery->setEnabled(connected);
  if (m_docked) actReloadInDB->setEnabled(connected);
  MakeCaption();
  // The window's own session belongs to the connection it was opened from.
  DropSession();
}
