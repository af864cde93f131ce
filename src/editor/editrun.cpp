// The query window's side of a run: starting and stopping it, its commands and status bar
// while it goes, and the result panel shown when it ends. The run itself, and what it puts
// into the panel, is the window's TQueryRun.
#include <QAction>
#include <QLayout>

#include "common/commands.h"
#include "common/splitterbar.h"
#include "common/statuspanels.h"
#include "common/userkeys.h"
#include "connection/connectionservice.h"
#include "editor/editform.h"
#include "editor/editshared.h"
#include "editor/livequeryform.h"
#include "editor/runclock.h"
#include "editor/synedit.h"
#include "platform/ui.h"
#include "results/queryrun.h"
#include "results/resultpanel.h"

namespace {

constexpr int kGridStatusPanel = 4;
constexpr int kRunStatePanel = 5;
constexpr int kRunTimePanel = 2;
const QString kRunKeepsWindow = QStringLiteral("Окно занято запросом: Esc прерывает его");

} // namespace

void TEditForm::InstallRunner() {
  m_run = new TQueryRun(m_connection, *Panel, m_shared ? m_shared->Recorder : nullptr, this);
  m_runClock = new TRunClock(StatusBar, kRunTimePanel, this);
  connect(m_run, &TQueryRun::Executing, m_runClock, &TRunClock::Start);
  connect(m_run, &TQueryRun::StateText, this,
          [this](const QString& text) { StatusBar->setPanelText(kRunStatePanel, text); });
  connect(m_run, &TQueryRun::Finishing, this, &TEditForm::FinishRun);
  connect(Panel, &TResultPanel::StatusText, this,
          [this](const QString& text) { StatusBar->setPanelText(kGridStatusPanel, text); });
  connect(Panel, &TResultPanel::TextDropped, SynEdit, &QsciScintilla::replaceSelectedText);
  connect(Panel, &TResultPanel::Shown, this, [this](bool shown) {
    Splitter->setVisible(shown);
    m_resultsShown = shown;
    m_commands->Update();
    if (!shown) return;
    // The panel's new height reaches the editor only when the window's layout runs; the
    // caret is brought into view in the height the editor keeps, not in the one it had.
    MainPanel->layout()->activate();
    SynEdit->ensureCursorVisible();
  });
}

void TEditForm::RunQuery(const QString& SQL, std::optional<db::PlanKind> plan) {
  if (IsRunning()) return;
  m_runGoing = true;
  m_commands->Update();
  ShowPanel(false);
  SynEdit->setFocus();
  SynEdit->viewport()->setCursor(Qt::BusyCursor);
  m_run->Start(SQL, plan);
}

QString TEditForm::QueryText() const {
  const QString selected = SynEdit->SelectedText();
  return selected.isEmpty() ? SynEdit->text() : selected;
}

void TEditForm::RunLiveQuery(const QString& SQL) {
  if (IsRunning() || !MayRun() || m_liveQueryOpen) return;
  TLiveQueryForm form(m_connection, this);
  if (m_shared && m_shared->Keys) m_shared->Keys->Apply(form.Commands());
  // Named as the window it comes from: the docked window's caption is its main window's.
  form.setWindowTitle(window()->windowTitle());
  // No second live query on the connection while this one reads.
  m_liveQueryOpen = true;
  m_commands->Update();
  try {
    form.Open(SQL);
  } catch (const std::exception& e) {
    m_liveQueryOpen = false;
    m_commands->Update();
    platform::showError(this, QStringLiteral("Ошибка выполнения запроса: "), QString::fromUtf8(e.what()));
    return;
  }
  platform::ui().exec(&form);
  m_liveQueryOpen = false;
  m_commands->Update();
}

void TEditForm::ShowPanel(bool AShow) { Panel->ShowPanel(AShow, MainPanel->height() * 2 / 3); }

void TEditForm::StopProcess() { m_run->Stop(); }

bool TEditForm::IsRunning() const { return m_run->IsRunning(); }

void TEditForm::ShowRunKeepsWindow() { StatusBar->setPanelText(kGridStatusPanel, kRunKeepsWindow); }

void TEditForm::FinishRun() {
  m_runClock->Stop();
  if (StatusBar->panelText(kGridStatusPanel) == kRunKeepsWindow) StatusBar->setPanelText(kGridStatusPanel, QString());
  ShowPanel(true);
  SynEdit->viewport()->setCursor(Qt::IBeamCursor);
  m_runGoing = false;
  m_commands->Update();
}

void TEditForm::OnConnectStateChanged() {
  MakeCaption();
  // The window's own session belongs to the connection it was opened from.
  m_run->DropSession();
}
