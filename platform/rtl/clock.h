// The one millisecond clock of the system. Every read of the time and every
// timed wait goes through it, so a test can install a virtual clock and move
// it by hand: advancing releases exactly the waiters that are due (Sleep,
// timed event waits, and whatever other layers hang on a clock listener),
// and nothing sleeps in real time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/rtl/wintypes.h"

namespace plat {

// Milliseconds since an arbitrary start, monotonic. The 32-bit forms wrap
// around after about 49.7 days; compute intervals as DWORD differences.
DWORD timeGetTime();
DWORD GetTickCount();
uint64_t GetTickCount64();

// Wall-clock milliseconds since 1970-01-01 00:00 UTC. Under the test clock
// it starts at the wall time given at installation and moves with the
// virtual ticks.
int64_t ClockWallMilliseconds();

// --- Test clock ---------------------------------------------------------

// 2001-01-01 00:00:00 UTC: the wall time a test clock starts at by default,
// so that dates in tests are fixed.
constexpr int64_t kTestClockDefaultWall = 978307200000;

// Replaces the real clock by a virtual one that stands still at StartTicks
// until it is moved. Waits in progress keep the time they have left.
// Installing again restarts the virtual clock at the new values.
void InstallTestClock(uint64_t StartTicks = 0, int64_t WallMilliseconds = kTestClockDefaultWall);
// Returns to the real clock. Waits in progress keep the time they have left.
void UninstallTestClock();
bool TestClockInstalled();
// The number of timed waits pending on the virtual clock: lets a test wait
// until a worker has reached its wait before it moves the clock.
size_t TestClockWaiters();

// Moves the virtual clock forward. Returns once every timed wait that has
// become due has ended (TestClockWaiters no longer counts it; what the
// released threads do next is up to them), after calling the clock
// listeners. Raise EInvalidOperation
// without a test clock; SetTestClock also raises when asked to go back.
void AdvanceTestClock(uint64_t Milliseconds);
void SetTestClock(uint64_t Ticks);

// Called with the new tick count after every move of the virtual clock, on
// the thread that moved it and outside every lock of the clock. Layers that
// keep their own deadlines (message timers, double clicks) use this to look
// at them again. A listener is never called under the real clock, where the
// layers wait with time-outs through the clock instead.
using TClockListener = std::function<void(uint64_t NowTicks)>;
int AddClockListener(TClockListener Listener);  // returns an id for removal
void RemoveClockListener(int Id);

}  // namespace plat
