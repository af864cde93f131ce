/*
 * Double-buffers writes to the device: the caller fills one of two blocks while a thread, started
 * on the first submit, writes the other, and the blocks swap through m_jobs. finish closes the
 * hand-off, joins the thread, and then writes the last partial block on the caller's thread.
 */
#include "common/writebehind.h"

#include <QIODevice>

WriteBehind::WriteBehind(QIODevice& device, qsizetype blockSize) : m_device(device) {
  for (auto& b : m_blocks) b = std::make_unique_for_overwrite<char[]>(size_t(blockSize));
  m_filling = m_blocks[0].get();
  // Block 1 is offered as the spare up front, so the first submit can swap to it before any write
  // has finished.
  m_jobs.recycle({m_blocks[1].get()});
}

WriteBehind::~WriteBehind() {
  if (!m_thread.joinable()) return;
  m_jobs.stop();
  m_thread.join();
}

bool WriteBehind::submit(qsizetype n) {
  if (!m_thread.joinable()) m_thread = std::thread([this] { Work(); });
  if (!m_jobs.push({m_filling, n})) return false;
  // The other block, once the thread has written it.
  Job spare;
  if (!m_jobs.waitSpare(spare)) return false;
  m_filling = spare.data;
  return true;
}

bool WriteBehind::finish(qsizetype n) {
  if (m_thread.joinable()) {
    m_jobs.close();
    m_thread.join();
    if (m_jobs.stopped()) return false;
  }
  return n == 0 || m_device.write(m_filling, n) == n;
}

void WriteBehind::Work() {
  for (Job job; m_jobs.pop(job);) {
    if (m_device.write(job.data, job.size) != job.size) {
      m_jobs.stop();
      return;
    }
    m_jobs.recycle(std::move(job));
  }
}
