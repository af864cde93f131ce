#pragma once
// Work that may block for long, such as a statement the server holds up, without freezing
// the windows.
#include <functional>

// Runs work on a thread of its own while this, the user-interface thread, keeps serving its
// events (paints, and the key that stops the work), and returns once work is done, rethrowing
// what it threw. The caller keeps its windows from starting anything that touches what work
// uses meanwhile: either before the call, or in hold, which is called with true only when
// work outlasts a moment (most answers come before anyone could notice a frozen window, or
// a flicker of one held) and with false once it ends.
void RunAside(const std::function<void()>& work, const std::function<void(bool held)>& hold = {});
