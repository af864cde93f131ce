#pragma once
// The memory a long session keeps. Windows come and go for hours, each with result sets of
// many megabytes; what they used must go back to the system, and the caches shared by all
// windows must stay small, or the process grows with every window opened and closed.

namespace platform {

// Call once at start-up, before the first window.
void boundProcessMemory();

} // namespace platform
