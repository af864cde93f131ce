#include "results/process.h"

#include <exception>

#include "common/utils.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "editor/editform.h"
#include "results/valuetext.h"

namespace {

const QString kStopped = QStringLiteral("Выполнение прервано пользователем");
const QString kTooManySets = QStringLiteral("Превышено максимальное число наборов данных.");
constexpr int kMaxSets = 100;
constexpr int kProgressEvery = 10000;

// The text of a character value as it is held: without trailing blanks (char(n) pads).
QStringView trimmedRight(QStringView s) {
  qsizetype n = s.size();
  while (n > 0 && s[n - 1].unicode() <= ' ') --n;
  return s.left(n);
}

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
  const int columns = int(S.Columns.size());
  std::vector<bool> isText(size_t(columns), false);
  for (int j = 0; j < columns; ++j) {
    S.RecList->TypeList.append(S.Columns[j].type);
    S.RecList->ColList.append(S.Columns[j].name);
    isText[size_t(j)] = IsTextType(S.Columns[j].type);
  }
  S.W.assign(size_t(columns), 0);
  const TValueText valueText;
  THeldSet& set = *S.RecList;
  try {
    for (;;) {
      CheckStop();
      if (!cursor.fetch()) break;
      set.AppendRow();
      for (int j = 0; j < columns; ++j) {
        db::CellRef cell = cursor.cell(j);
        QString converted;  // a value of another kind in a character column (SQLite allows it)
        if (isText[size_t(j)]) {
          // A character column holds its text without trailing blanks, and a null as "".
          QStringView s = cell.text;
          if (cell.kind != db::Value::Kind::Text && cell.kind != db::Value::Kind::Null) s = converted = valueText.Text(cell);
          cell = {};
          cell.kind = db::Value::Kind::Text;
          cell.text = trimmedRight(s);
        }
        set.SetLast(j, cell);
        S.W[size_t(j)] = qMax(S.W[size_t(j)], valueText.Length(cell));
      }
      Received(S);
    }
  } catch (...) {
    // The rows read before the error stay visible.
    HandOff(&TEditForm::AddResultGrid, S);
    throw;
  }
  HandOff(&TEditForm::AddResultGrid, S);
}

void TProcess::Received(TRunState& S) {
  if (++S.RecordCount % kProgressEvery == 0) HandOff(&TEditForm::ShowReceived, S);
}
