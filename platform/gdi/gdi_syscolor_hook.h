// Lets the window system learn of system colour changes, so that it can tell
// every top-level window (WM_SYSCOLORCHANGE).
#pragma once

#include <functional>

namespace plat {

// Called after SetSysColors has changed the table, on the calling thread.
using TSysColorChangeHook = std::function<void()>;
void SetSysColorChangeHook(TSysColorChangeHook Hook);

}  // namespace plat
