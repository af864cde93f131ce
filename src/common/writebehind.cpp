#include "common/writebehind.h"

#include <QIODevice>

WriteBehind::WriteBehind(QIODevice& device, qsizetype blockSize) : m_device(device) {
  for (auto& b : m_blocks) b = std::make_unique_for_overwrite<char[]>(size_t(blockSize));
}

WriteBehind::~WriteBehind() {
  if (!m_thread.joinable()) return;
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
  m_thread.join();
}

void WriteBehind::WaitIdle(std::unique_lock<std::mutex>& lock) {
  m_changed.wait(lock, [this] { return m_job == nullptr; });
}

bool WriteBehind::submit(qsizetype n) {
  if (!m_thread.joinable()) m_thread = std::thread([this] { Work(); });
  {
    std::unique_lock lock(m_mutex);
    WaitIdle(lock);
    if (m_failed) return false;
    m_job = block();
    m_jobSize = n;
  }
  m_changed.notify_all();
  m_filling = 1 - m_filling;
  return true;
}

bool WriteBehind::finish(qsizetype n) {
  if (m_thread.joinable()) {
    std::unique_lock lock(m_mutex);
    WaitIdle(lock);
    if (m_failed) return false;
  }
  return n == 0 || m_device.write(block(), n) == n;
}

void WriteBehind::Work() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [this] { return m_stop || m_job != nullptr; });
    if (m_stop) return;
    const char* data = m_job;
    const qsizetype n = m_jobSize;
    lock.unlock();
    const bool ok = m_device.write(data, n) == n;
    lock.lock();
    m_failed = m_failed || !ok;
    m_job = nullptr;
    m_changed.notify_all();
  }
}
