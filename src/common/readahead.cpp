#include "common/readahead.h"

#include <QIODevice>

namespace {

// Blocks on their way between the two threads. A sleeping side is woken only once a batch
// of blocks waits for it: waking a thread costs more than the work on one block.
constexpr size_t kAhead = 32;
constexpr size_t kBatch = 8;

} // namespace

// The blocks are allocated on the consumer's side and only filled by the thread: the memory
// then comes from the consumer's own heap, which the next read reuses, and not from the heap
// of a thread that lives for one read.
ReadAhead::ReadAhead(QIODevice& device, qint64 size, qint64 blockSize)
    : m_device(device), m_size(size), m_blockSize(blockSize) {
  m_unallocated = (size + blockSize - 1) / blockSize;
  for (; m_unallocated > 0 && m_empty.size() < kAhead; --m_unallocated) m_empty.push_back(NewBlock());
  m_thread = std::thread([this] { Work(); });
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
  m_thread.join();
}

ReadAhead::Block ReadAhead::NewBlock() const { return std::make_shared_for_overwrite<char[]>(size_t(m_blockSize)); }

ReadAhead::Filled ReadAhead::Next() {
  // Every block of the file gets allocated once; none beyond the last.
  Block replacement;
  if (m_unallocated > 0) {
    replacement = NewBlock();
    --m_unallocated;
  }
  std::unique_lock lock(m_mutex);
  if (m_ready.empty()) {
    m_consumerWaits = true;
    m_changed.wait(lock, [this] { return !m_ready.empty(); });
    m_consumerWaits = false;
  }
  Filled next = std::move(m_ready.front());
  m_ready.pop_front();
  if (replacement) m_empty.push_back(std::move(replacement));
  const bool wake = m_producerWaits && (m_empty.size() >= kBatch || m_unallocated == 0);
  lock.unlock();
  if (wake) m_changed.notify_all();
  return next;
}

void ReadAhead::Work() {
  for (qint64 left = m_size; left > 0;) {
    Filled filled;
    {
      std::unique_lock lock(m_mutex);
      if (!m_stop && m_empty.empty()) {
        m_producerWaits = true;
        // The last blocks of the file may be fewer than a batch.
        const size_t batch = size_t(std::min<qint64>(kBatch, (left + m_blockSize - 1) / m_blockSize));
        m_changed.wait(lock, [&] { return m_stop || m_empty.size() >= batch; });
        m_producerWaits = false;
      }
      if (m_stop) return;
      filled.block = std::move(m_empty.front());
      m_empty.pop_front();
    }
    const qint64 want = std::min(left, m_blockSize);
    while (filled.size < want) {
      const qint64 got = m_device.read(filled.block.get() + filled.size, want - filled.size);
      if (got <= 0) break;
      filled.size += got;
    }
    const bool failed = filled.size < want;
    if (failed) filled.size = 0;
    left -= want;
    std::unique_lock lock(m_mutex);
    m_ready.push_back(std::move(filled));
    const bool wake = m_consumerWaits && (m_ready.size() >= kBatch || failed || left == 0);
    lock.unlock();
    if (wake) m_changed.notify_all();
    if (failed) return;
  }
}
