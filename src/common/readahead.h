#pragma once
// Reads a device ahead of its consumer, in a thread of its own, into blocks that the consumer
// may keep: the system's copy of the next blocks overlaps the work done on the last ones,
// and the bytes need no second copy.
#include <QtGlobal>

#include <memory>
#include <thread>

#include "common/handoff.h"

class QIODevice;

class ReadAhead {
public:
  using Block = std::shared_ptr<char[]>;

  // Reads size bytes from the device's current position, in blocks of blockSize bytes (the
  // last one shorter). The device must not be used elsewhere until this object is gone.
  ReadAhead(QIODevice& device, qint64 size, qint64 blockSize);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  struct Filled {
    Block block;
    qint64 size = 0; // 0: the device failed or ended before the size was read
  };
  // The next block, waiting for it if need be. Not to be called after all size bytes came.
  Filled Next();

private:
  Block NewBlock() const;
  void Work();

  QIODevice& m_device;
  const qint64 m_size;
  const qint64 m_blockSize;
  qint64 m_unallocated = 0; // blocks of the file not allocated yet; the consumer's alone
  // Filled blocks to the consumer; empty ones (size unused) back to the thread as spares.
  Handoff<Filled> m_blocks;
  std::thread m_thread;
};
