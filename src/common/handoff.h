#pragma once
// Hands items from one thread to another: the producer queues them, the consumer takes them
// in order, and may give them back as spares for the producer to fill again, so that their
// memory is allocated once. Reading ahead, writing behind and building a result set meet
// their worker threads through this; a new stream of items between two threads belongs here
// too, not in another mutex and condition variable of its own.
//
// Producer: push(), trySpare(), waitSpare(), close(). Consumer: pop(), tryPop(), recycle(). Either
// side: stop(), stopped(), rethrow(). One thread on each side. The threads must be joined
// before the hand-off is destroyed: a side wakes the other after letting go of the lock.
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

template <typename T>
class Handoff {
public:
  static constexpr size_t kUnbounded = std::numeric_limits<size_t>::max();

  // capacity: items queued at most; a producer that finds it full waits.
  explicit Handoff(size_t capacity = kUnbounded) : m_capacity(std::max<size_t>(capacity, 1)) {}
  Handoff(const Handoff&) = delete;
  Handoff& operator=(const Handoff&) = delete;

  // Queues the item, waiting while the queue is full. False once stopped: the item is then
  // left as it was and nobody will take it.
  [[nodiscard]] bool push(T&& item) {
    std::unique_lock lock(m_mutex);
    if (m_queue.size() >= m_capacity && !m_stopped) {
      m_producerWantsRoom = true;
      m_producerWoken.wait(lock, [this] { return m_queue.size() < m_capacity || m_stopped; });
      m_producerWantsRoom = false;
    }
    if (m_stopped) return false;
    m_queue.push_back(std::move(item));
    const bool wake = m_consumerWants > 0 && m_queue.size() >= m_consumerWants;
    lock.unlock();
    if (wake) m_consumerWoken.notify_one();
    return true;
  }

  // No more items: the consumer takes those queued, then pop() says the end.
  void close() {
    {
      std::lock_guard lock(m_mutex);
      m_closed = true;
    }
    m_consumerWoken.notify_one();
  }

  // The next item into out, waiting for one. A consumer that has to wait sleeps until batch
  // items are queued (or the producer closed or stopped): where waking a thread costs more
  // than the work on one item, it then works through several per wake-up. The producer must
  // then close() at its end, or the last few items wait forever. False at the end (closed and
  // every item taken) and once stopped.
  [[nodiscard]] bool pop(T& out, size_t batch = 1) {
    std::unique_lock lock(m_mutex);
    if (m_queue.empty() && !m_closed && !m_stopped) {
      m_consumerWants = std::clamp<size_t>(batch, 1, m_capacity);
      m_consumerWoken.wait(lock, [this] { return m_queue.size() >= m_consumerWants || m_closed || m_stopped; });
      m_consumerWants = 0;
    }
    return take(lock, out);
  }

  // The next item into out if one is queued, without waiting: a consumer that took one with
  // pop() gathers those queued behind it to work through them at once.
  [[nodiscard]] bool tryPop(T& out) {
    std::unique_lock lock(m_mutex);
    return take(lock, out);
  }

  // Gives an item back for the producer to fill again. Also how the owner seeds the spares
  // before the threads start.
  void recycle(T&& item) {
    std::unique_lock lock(m_mutex);
    m_spares.push_back(std::move(item));
    const bool wake = m_sparesWanted > 0 && m_spares.size() >= m_sparesWanted;
    lock.unlock();
    if (wake) m_producerWoken.notify_one();
  }

  // A spare if there is one, without waiting; the last one given back first, as the one most
  // likely still in the cache.
  std::optional<T> trySpare() {
    std::lock_guard lock(m_mutex);
    if (m_spares.empty()) return std::nullopt;
    std::optional<T> spare(std::move(m_spares.back()));
    m_spares.pop_back();
    return spare;
  }

  // A spare into out, waiting for one; a producer that has to wait sleeps until batch spares
  // are there (see pop()), so batch must not be more than will ever come. False once stopped.
  [[nodiscard]] bool waitSpare(T& out, size_t batch = 1) {
    std::unique_lock lock(m_mutex);
    if (m_spares.empty() && !m_stopped) {
      m_sparesWanted = std::max<size_t>(batch, 1);
      m_producerWoken.wait(lock, [this] { return m_spares.size() >= m_sparesWanted || m_stopped; });
      m_sparesWanted = 0;
    }
    if (m_stopped) return false;
    out = std::move(m_spares.back());
    m_spares.pop_back();
    return true;
  }

  // Ends the hand-off at once, from either side: queued items are dropped and every wait,
  // present or future, returns false. why (the first one given) is kept for rethrow().
  void stop(std::exception_ptr why = nullptr) {
    std::deque<T> dropped; // destroyed outside the lock
    {
      std::lock_guard lock(m_mutex);
      m_stopped = true;
      if (!m_failure) m_failure = std::move(why);
      dropped.swap(m_queue);
    }
    m_consumerWoken.notify_one();
    m_producerWoken.notify_one();
  }

  bool stopped() const {
    std::lock_guard lock(m_mutex);
    return m_stopped;
  }

  // Throws what the other side gave to stop(), once.
  void rethrow() {
    std::exception_ptr failure;
    {
      std::lock_guard lock(m_mutex);
      failure = std::exchange(m_failure, nullptr);
    }
    if (failure) std::rethrow_exception(failure);
  }

private:
  // The front item into out, the lock held; wakes a producer that waits for room.
  bool take(std::unique_lock<std::mutex>& lock, T& out) {
    if (m_stopped || m_queue.empty()) return false;
    out = std::move(m_queue.front());
    m_queue.pop_front();
    const bool wake = m_producerWantsRoom;
    lock.unlock();
    if (wake) m_producerWoken.notify_one();
    return true;
  }

  const size_t m_capacity;
  mutable std::mutex m_mutex;
  std::condition_variable m_consumerWoken;
  std::condition_variable m_producerWoken;
  std::deque<T> m_queue;
  std::vector<T> m_spares;
  // What a sleeping side waits for; 0 / false while it does not sleep. The other side wakes
  // it only once that is there.
  size_t m_consumerWants = 0;
  size_t m_sparesWanted = 0;
  bool m_producerWantsRoom = false;
  bool m_closed = false;
  bool m_stopped = false;
  std::exception_ptr m_failure;
};
