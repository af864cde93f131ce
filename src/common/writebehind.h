#pragma once
// Writes a file one block behind the code that fills the blocks, in a thread of its own: the
// system's copy of one block overlaps the filling of the next. Output that fits one block is
// written on the caller's thread and never starts the thread.
#include <QtGlobal>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class QIODevice;

class WriteBehind {
public:
  WriteBehind(QIODevice& device, qsizetype blockSize);
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // The block to fill, of blockSize bytes.
  char* block() { return m_blocks[m_filling].get(); }
  // Hands over the first n bytes of the block and makes block() an empty one. False once a
  // write has failed; nothing more is written then.
  bool submit(qsizetype n);
  // Writes the first n bytes of the block after everything handed over; false when any
  // write failed. The device is free for the caller again afterwards.
  bool finish(qsizetype n);

private:
  void Work();
  void WaitIdle(std::unique_lock<std::mutex>& lock);

  QIODevice& m_device;
  std::unique_ptr<char[]> m_blocks[2];
  int m_filling = 0;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  const char* m_job = nullptr;  // handed over, not yet written
  qsizetype m_jobSize = 0;
  bool m_failed = false;
  bool m_stop = false;
  std::thread m_thread;
};
