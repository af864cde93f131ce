#include "results/runner.h"

#include <QCoreApplication>

#include "connection/connectionservice.h"
#include "db/connection.h"
#include "history/recorder.h"
#include "results/process.h"

TRunner::TRunner(TConnectionService& connection, TRunSink& sink, history::Recorder* recorder, QObject* parent)
    : QObject(parent), m_connection(connection), m_sink(sink), m_recorder(recorder) {}

TRunner::~TRunner() {
  if (!m_process) return;
  // A step the worker already posted is dropped, which lets the worker go on to its end.
  m_process->Abandon();
  m_process->Stop();
  m_process->Finish();
  while (!m_process->wait(10)) QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
  delete m_process;
}

void TRunner::Start(const QString& sql, std::optional<db::PlanKind> plan) {
  if (!m_process) {
    m_session = std::make_unique<db::Connection>();
    m_process = new TProcess(m_sink, this, m_session.get());
    connect(m_process, &TProcess::RunEnded, this, &TRunner::Finished, Qt::QueuedConnection);
    m_process->start();
  }
  m_running = true;
  m_server = m_connection.ServerName();
  m_database = m_connection.DatabaseName();
  m_login = m_connection.LoginName();
  m_process->Run(sql, m_connection.SessionConnectionString(), m_inDoubt, plan);
}

void TRunner::Stop() {
  if (m_running) m_process->Stop();
}

void TRunner::Finished() {
  m_inDoubt = m_process->SessionInDoubt();
  m_running = false;
  if (m_recorder) {
    history::Run run = m_process->TakeRecord();
    run.server = m_server;
    run.database = m_database;
    run.login = m_login;
    m_recorder->record(std::move(run));
  }
  if (m_dropPending) DropSession();
  emit RunEnded();
}

void TRunner::DropSession() {
  m_dropPending = m_running;
  if (m_dropPending || !m_session) return;
  // The worker is idle, so the session is not in use; the next run opens it again.
  m_session->close();
  m_inDoubt = false;
}
