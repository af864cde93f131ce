#pragma once
// The program's one fork/join: a range of items cut into chunks that the calling thread and
// helper threads take in turn, each taking the next chunk when done with one, so that a
// helper that gets no processor leaves its share to the others instead of holding the join.
// The call returns when every chunk is done and every helper is joined.
#include <cstddef>
#include <functional>

namespace parallel {

// How many threads forChunks runs for count items in chunks of chunk: one per chunk, at
// most one per core, at least one. Callers make one state per worker with it beforehand
// (a matcher, a text cache), so that nothing can fail once the threads have started.
int workerCount(std::size_t count, std::size_t chunk);

// Calls work(worker, from, to) for every chunk [from, to) of [0, count), chunks of chunk
// items, on workerCount(count, chunk) threads; worker 0 is the calling thread. Every item
// belongs to one chunk, and each chunk is worked by one thread. The first exception thrown
// by a work call is rethrown here once all threads are joined; the chunks not yet taken
// then are not worked.
void forChunks(std::size_t count, std::size_t chunk,
               const std::function<void(int worker, std::size_t from, std::size_t to)>& work);

} // namespace parallel
