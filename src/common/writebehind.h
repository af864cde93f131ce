#pragma once
// Writes a file one block behind the code that fills the blocks, in a thread of its own: the
// system's copy of one block overlaps the filling of the next. Output that fits one block is
// written on the caller's thread and never starts the thread.
#include <QtGlobal>

#include <memory>
#include <thread>

#include "common/handoff.h"

class QIODevice;

class WriteBehind {
public:
  WriteBehind(QIODevice& device, qsizetype blockSize);
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // The block to fill, of blockSize bytes.
  char* block() { return m_filling; }
  // Hands over the first n bytes of the block and makes block() an empty one. False once a
  // write has failed; nothing more is written then.
  bool submit(qsizetype n);
  // Writes the first n bytes of the block after everything handed over; false when any
  // write failed. The device is free for the caller again afterwards.
  bool finish(qsizetype n);

private:
  struct Job {
    char* data = nullptr;
    qsizetype size = 0;
  };
  void Work();

  QIODevice& m_device;
  std::unique_ptr<char[]> m_blocks[2];
  char* m_filling;
  // Blocks to write to the thread; written ones back as spares. The thread stops the
  // hand-off when a write fails.
  Handoff<Job> m_jobs;
  std::thread m_thread;
};
