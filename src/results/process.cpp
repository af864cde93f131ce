#include "results/process.h"

#include <exception>

#include "common/utils.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "editor/editform.h"
#include "results/setbuilder.h"

namespace {

const QString kStopped = QStringLiteral("Выполнение прервано пользователем");
const QString kTooManySets = QStringLiteral("Превышено максимальное число наборов данных.");
constexpr int kMaxSets = 100;
constexpr int kProgressEvery = 10000;

} // namespace

TProcess::TProcess(TEditForm* form, db::Connection* session) : Form(form), m_session(session) {
  setObjectName(QStringLiteral("TProcess"));
}

TProcess::~TProcess() {
  Finish();
  wait();
}

void TProcess::Finish() {
  QMutexLocker lock(&m_mutex);
  m_quit = true;
  m_wake.wakeAll();
}

void TProcess::Run(const QString& sql, const QString& connectionString, bool retest) {
  m_stop = false;
  QMutexLocker lock(&m_mutex);
  m_job = Job{sql, connectionString, retest};
  m_wake.wakeAll();
}

void TProcess::Stop() {
  m_stop = true;
  m_session->cancel();
}

void TProcess::CheckStop() const {
  if (m_stop) throw db::Error(kStopped);
}

void TProcess::run() {
  for (;;) {
    Job job;
    {
      QMutexLocker lock(&m_mutex);
      while (!m_job && !m_quit) m_wake.wait(&m_mutex);
      if (!m_job) break;
      job = *m_job;
      m_job.reset();
    }
    Execute(job);
    emit RunEnded();
  }
  // The session is closed by the thread that used it.
  m_session->close();
}

void TProcess::HandOff(Step step, TRunState& S) {
  if (m_abandoned) return;
  std::exception_ptr failure;
  TEditForm* form = Form;
  QMetaObject::invokeMethod(
      form,
      [form, step, state = &S, failed = &failure] {
        try {
          (form->*step)(*state);
        } catch (...) {
          *failed = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (failure) std::rethrow_exception(failure);
}

void TProcess::Execute(const Job& job) {
  TRunState S;
  S.Self = this;
  m_sets = 0;
  m_sessionInDoubt = false;
  try {
    HandOff(&TEditForm::ShowExecuting, S);
    try {
      ReadBatch(job, S);
      HandOff(&TEditForm::ReportNoResults, S);
    } catch (const std::exception& e) {
      // A cancelled statement reports the driver's words; the user asked for the stop.
      S.E = m_stop ? kStopped : QString::fromUtf8(e.what());
      m_sessionInDoubt = !m_stop;
      HandOff(&TEditForm::PrintErrorMsg, S);
    }
  } catch (...) {
  }
  // The last steps run whatever the steps before them threw: a window left "running"
  // could never run or close again.
  try {
    HandOff(&TEditForm::ShowFinishing, S);
  } catch (...) {
  }
  try {
    HandOff(&TEditForm::FinishRun, S);
  } catch (...) {
  }
}

void TProcess::OpenSession(const Job& job) {
  if (m_session->isOpen() && job.retest) {
    try {
      m_session->execute(m_session->dialect().connectionTest());
    } catch (const std::exception&) {
      m_session->close();
    }
  }
  if (!m_session->isOpen()) {
    if (job.connectionString.isEmpty())
      throw db::Error(QStringLiteral("The connection is not open."), QStringLiteral("08003"));
    m_session->open(job.connectionString);
  }
}

void TProcess::ReadBatch(const Job& job, TRunState& S) {
  OpenSession(job);
  db::Cursor cursor(*m_session, job.sql);
  // A stop that came before the cursor existed found no statement to cancel.
  CheckStop();
  for (db::Cursor::Event e; (e = cursor.next()) != db::Cursor::Event::Done;) {
    if (e == db::Cursor::Event::Message) {
      S.Strn = cursor.message();
      HandOff(&TEditForm::PrintServerMsg, S);
      Received(S);
    } else if (e == db::Cursor::Event::ResultSet) {
      CheckStop();
      ReadSet(cursor, S);
    }
    CheckStop();
  }
}

void TProcess::ReadSet(db::Cursor& cursor, TRunState& S) {
  if (++m_sets > kMaxSets) throw db::Error(kTooManySets);
  S.Memo = nullptr;  // messages after this set go into a new memo below its grid
  S.Columns = cursor.columns();
  S.RecList = std::make_unique<THeldSet>();
  std::vector<char> isText;
  for (const db::ColumnInfo& c : std::as_const(S.Columns)) {
    S.RecList->TypeList.append(c.type);
    S.RecList->ColList.append(c.name);
    isText.push_back(IsTextType(c.type));
  }
  TSetBuilder builder(*S.RecList, std::move(isText));
  try {
    if (cursor.fetchesRowsets()) {
      // The builder stores a rowset while the next one is on its way.
      for (;;) {
        CheckStop();
        db::Rowset rows = builder.Spare();
        if (!cursor.fetchRowset(rows)) break;
        const qint64 count = rows.rows;
        builder.Push(std::move(rows));
        for (qint64 i = 0; i < count; ++i) Received(S);
      }
    } else {
      for (;;) {
        CheckStop();
        if (!cursor.fetch()) break;
        builder.StoreRow([&](int j) { return cursor.cell(j); });
        Received(S);
      }
    }
  } catch (...) {
    // The rows read before the error stay visible.
    S.W = builder.Finish();
    HandOff(&TEditForm::AddResultGrid, S);
    throw;
  }
  S.W = builder.Finish();
  HandOff(&TEditForm::AddResultGrid, S);
  builder.RethrowFailure();
}

void TProcess::Received(TRunState& S) {
  if (++S.RecordCount % kProgressEvery == 0) HandOff(&TEditForm::ShowReceived, S);
}
