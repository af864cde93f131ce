#include "common/readahead.h"

#include <QIODevice>

namespace {

// Blocks on their way between the two threads. A sleeping side is woken only once a batch
// of blocks waits for it: waking a thread costs more than the work on one block, and with
// one wake-up per block both threads spent their time waking each other.
constexpr size_t kAhead = 32;
constexpr size_t kBatch = 8;

} // namespace

// The blocks are allocated on the consumer's side and only filled by the thread: the memory
// then comes from the consumer's own heap, which the next read reuses, and not from the heap
// of a thread that lives for one read. The consumer keeps the blocks it takes (source texts
// point into them), so it hands the thread a new one for each, up to the file's last block.
ReadAhead::ReadAhead(QIODevice& device, qint64 size, qint64 blockSize)
    : m_device(device), m_size(size), m_blockSize(blockSize) {
  m_unallocated = (size + blockSize - 1) / blockSize;
  for (size_t i = 0; m_unallocated > 0 && i < kAhead; ++i, --m_unallocated) m_blocks.recycle({NewBlock()});
  m_thread = std::thread([this] { Work(); });
}

ReadAhead::~ReadAhead() {
  m_blocks.stop();
  m_thread.join();
}

ReadAhead::Block ReadAhead::NewBlock() const { return std::make_shared_for_overwrite<char[]>(size_t(m_blockSize)); }

ReadAhead::Filled ReadAhead::Next() {
  if (m_unallocated > 0) {
    m_blocks.recycle({NewBlock()});
    --m_unallocated;
  }
  Filled next;
  if (!m_blocks.pop(next, kBatch)) return {}; // the device failed: the thread closed early
  return next;
}

void ReadAhead::Work() {
  for (qint64 left = m_size; left > 0;) {
    Filled filled;
    // The last blocks of the file may be fewer than a batch.
    const size_t batch = size_t(std::min<qint64>(kBatch, (left + m_blockSize - 1) / m_blockSize));
    if (!m_blocks.waitSpare(filled, batch)) return;
    const qint64 want = std::min(left, m_blockSize);
    filled.size = 0;
    while (filled.size < want) {
      const qint64 got = m_device.read(filled.block.get() + filled.size, want - filled.size);
      if (got <= 0) break;
      filled.size += got;
    }
    if (filled.size < want) break;
    left -= want;
    if (!m_blocks.push(std::move(filled))) return;
  }
  m_blocks.close();
}
