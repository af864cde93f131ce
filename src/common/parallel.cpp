#include "common/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace parallel {

int workerCount(std::size_t count, std::size_t chunk) {
  const std::size_t chunks = chunk == 0 ? 1 : (count + chunk - 1) / chunk;
  // hardware_concurrency may not know the cores (0).
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return int(std::clamp<std::size_t>(chunks, 1, cores));
}

void forChunks(std::size_t count, std::size_t chunk,
               const std::function<void(int worker, std::size_t from, std::size_t to)>& work) {
  if (count == 0) return;
  if (chunk == 0) chunk = count;
  const std::size_t chunks = (count + chunk - 1) / chunk;
  std::atomic<std::size_t> next{0};
  std::mutex failureLock;
  std::exception_ptr failure;
  auto run = [&](int worker) {
    try {
      for (std::size_t c; (c = next.fetch_add(1)) < chunks;) work(worker, c * chunk, std::min(count, (c + 1) * chunk));
    } catch (...) {
      // The others stop at their next chunk: the caller gets the error, not the rest of
      // the work.
      next.store(chunks);
      const std::lock_guard<std::mutex> lock(failureLock);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  const int workers = workerCount(count, chunk);
  helpers.reserve(std::size_t(workers - 1));
  for (int w = 1; w < workers; ++w) {
    try {
      helpers.emplace_back(run, w);
    } catch (const std::system_error&) {
      break; // no thread to be had: the threads there are take every chunk
    }
  }
  run(0);
  for (std::thread& t : helpers) t.join();
  if (failure) std::rethrow_exception(failure);
}

} // namespace parallel
