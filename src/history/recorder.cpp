#include "history/recorder.h"

#include "history/store.h"
#include "platform/threadpriority.h"

namespace history {

namespace {
// A long backlog is still written in steps, each committed.
constexpr size_t kMostPerCommit = 1000;
} // namespace

Recorder::Recorder(const QString& path, qint64 limit, QObject* parent)
    : QObject(parent), m_path(path), m_limit(limit), m_writer([this] { write(); }) {}

Recorder::~Recorder() {
  m_runs.close();
  m_writer.join();
}

void Recorder::record(Run run) {
  // Unbounded: a queue that could fill would make the window wait for the disk after all.
  (void)m_runs.push(std::move(run));
}

void Recorder::write() {
  platform::lowerCurrentThreadPriority();
  for (Run run; m_runs.pop(run);) {
    // The runs queued while the last ones were written go in one transaction: a commit costs
    // more than a run, and the writer catches up instead of falling further behind.
    std::vector<Run> runs;
    runs.push_back(std::move(run));
    while (runs.size() < kMostPerCommit && m_runs.tryPop(run)) runs.push_back(std::move(run));
    if (m_off) continue;
    if (store(runs)) continue;
    // One more try on a new file, when the old one was moved aside.
    if (!m_off && !store(runs)) m_off = true;
  }
  m_store.reset();
}

// False when the runs were not stored and a retry may help.
bool Recorder::store(const std::vector<Run>& runs) {
  try {
    if (!m_store) m_store = std::make_unique<Store>(m_path);
    const std::vector<qint64> ids = m_store->add(runs, m_limit);
    if (!ids.empty()) emit Recorded(ids.back(), int(ids.size()));
    return true;
  } catch (const StoreError& e) {
    m_store.reset();
    if (e.kind() == StoreError::Kind::Damaged && !m_movedAside) {
      m_movedAside = true;
      const QString aside = Store::moveAside(m_path);
      emit Failed(QStringLiteral("Файл истории запросов повреждён. Он сохранён как %1, начат новый файл.").arg(aside));
      return false;
    }
    m_off = true;
    emit Failed(QStringLiteral("История запросов отключена: не удаётся записать файл %1 (%2).")
                    .arg(m_path, QString::fromUtf8(e.what())));
    return true;
  } catch (const std::exception& e) {
    m_off = true;
    emit Failed(QStringLiteral("История запросов отключена: %1").arg(QString::fromUtf8(e.what())));
    return true;
  }
}

} // namespace history
