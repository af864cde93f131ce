#pragma once
// Work that may wait for spare time (writing the query history) runs at a lower priority, so
// that on a busy machine it yields the processor to the threads the user waits for. It is
// still scheduled, only later: nothing it owes is left undone for long.

namespace platform {

// Lowers the calling thread's priority; where the system cannot, it stays as it was.
void lowerCurrentThreadPriority();

} // namespace platform
