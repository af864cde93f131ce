#include "results/runner.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>

#include "app/mainform.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "editor/editform.h"
#include "editor/synedit.h"
#include "results/process.h"

TRunner::TRunner(TEditForm* form) : QObject(form), m_form(form) {}

TRunner::~TRunner() {
  if (!m_process) return;
  // The window is being destroyed: its controls must not be touched again. A step the
  // worker already posted is dropped, which lets the worker go on to its end.
  m_process->Abandon();
  m_process->Stop();
  m_process->Finish();
  while (!m_process->wait(10)) QCoreApplication::removePostedEvents(m_form, QEvent::MetaCall);
  delete m_process;
}

QString SessionConnectionString(const QString& mainConnectionString, bool postgres) {
  if (!postgres || mainConnectionString.contains(QLatin1String("UseDeclareFetch"), Qt::CaseInsensitive))
    return mainConnectionString;
  QString s = mainConnectionString;
  if (!s.isEmpty() && !s.endsWith(QLatin1Char(';'))) s += QLatin1Char(';');
  return s + QStringLiteral("UseDeclareFetch=1;Fetch=1000");
}

void TRunner::Start(const QString& sql) {
  if (!m_process) {
    m_session = std::make_unique<db::Connection>();
    m_process = new TProcess(m_form, m_session.get());
    connect(m_process, &TProcess::RunEnded, this, &TRunner::Finished, Qt::QueuedConnection);
    m_process->start();
  }
  QString connectionString;
  if (MainForm && MainForm->DB.isOpen())
    connectionString = SessionConnectionString(MainForm->DB.connectionString(),
                                               MainForm->DB.dialect().kind() == db::Dialect::Kind::PostgreSQL);
  m_form->Process = m_process;
  m_process->Run(sql, connectionString, m_inDoubt);
}

void TRunner::Finished() {
  m_inDoubt = m_process->SessionInDoubt();
  m_form->Process = nullptr;
  if (m_dropPending) DropSession();
}

void TRunner::DropSession() {
  m_dropPending = m_form->Process != nullptr;
  if (m_dropPending || !m_session) return;
  // The worker is idle, so the session is not in use; the next run opens it again.
  m_session->close();
  m_inDoubt = false;
}

namespace {

// The run keys of the editor: Ctrl+E runs, Esc stops, Shift+Esc closes the results. Esc
// goes on to the editor, which may have its own use for it.
class TRunKeys : public QObject {
public:
  explicit TRunKeys(TEditForm* form) : QObject(form), m_form(form) {}

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* e = static_cast<QKeyEvent*>(event);
    const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (e->key() == Qt::Key_E && mods == Qt::ControlModifier) {
      m_form->actSQLExecute->trigger();
      return true;
    }
    if (e->key() == Qt::Key_Escape && mods == Qt::NoModifier) m_form->actSQLStop->trigger();
    if (e->key() == Qt::Key_Escape && mods == Qt::ShiftModifier) m_form->actCloseRes->trigger();
    return false;
  }

private:
  TEditForm* m_form;
};

} // namespace

void InstallRunner(TEditForm* form) {
  form->Runner = new TRunner(form);
  QObject::connect(form->actSQLExecute, &QAction::triggered, form, [form] { form->actSQLExecuteExecute(); });
  QObject::connect(form->actSQLStop, &QAction::triggered, form, [form] { form->actSQLStopExecute(); });
  QObject::connect(form->actCloseRes, &QAction::triggered, form, [form] { form->actCloseResExecute(); });
  form->SynEdit->installEventFilter(new TRunKeys(form));
}
