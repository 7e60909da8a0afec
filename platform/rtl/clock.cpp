/*
 * Keeps one process-wide clock state under one mutex that serves both the real monotonic clock and
 * a virtual test clock. Reads of the time and kernel::WaitImpl, which other layers call with
 * kernel::Lock held, go through it. Under the virtual clock, each timed wait enters a
 * VirtualWaiter in the list. AdvanceTestClock and SetTestClock mark the waiters that have become
 * due, wake every waiter and block on `left` until each due one has left. They then call the
 * listeners after releasing the lock. Switching clocks bumps `generation`, so pending waits start
 * again with the time they have left.
 */
#include "platform/rtl/clock.h"

#include <time.h>

#include <chrono>
#include <condition_variable>
#include <list>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/kernel.h"
#include "platform/rtl/never_destroyed.h"
#include "platform/rtl/rtl_messages.h"

namespace plat {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A timed wait under the virtual clock. AdvanceTestClock counts the waiters
// it makes due and waits until each of them has left its wait.
struct VirtualWaiter {
  // Deadline is in virtual ticks; Due is set once by a move of the clock and is counted in
  // dueWaiting until the waiter leaves.
  uint64_t Deadline;
  bool Due = false;
};

struct ClockState {
  std::mutex lock;
  std::condition_variable changed;  // every waitable state change
  std::condition_variable left;     // a due virtual waiter has left
  bool virtualClock = false;
  uint64_t generation = 0;  // bumped whenever the clock is switched
  uint64_t virtualTicks = 0;
  uint64_t virtualStart = 0;
  int64_t virtualWallStart = 0;
  std::list<VirtualWaiter> waiters;
  // Due waiters that have not yet left WaitImpl; MoveVirtualClock does not return until this is
  // zero.
  size_t dueWaiting = 0;
  int nextListenerId = 1;
  std::vector<std::pair<int, TClockListener>> listeners;
};

ClockState& State() {
  // Never destroyed: other threads wait on it while the process exits, and
  // destroying a condition variable waits until its waiters have left.
  static TNeverDestroyed<ClockState> s;
  return *s;
}

uint64_t RealTicks() {
  timespec Ts;
  clock_gettime(CLOCK_MONOTONIC, &Ts);
  // Seconds and nanoseconds become whole milliseconds, e.g. 2 s and 5,500,000 ns give 2005.
  return static_cast<uint64_t>(Ts.tv_sec) * 1000u + static_cast<uint64_t>(Ts.tv_nsec) / 1000000u;
}

int64_t RealWall() {
  timespec Ts;
  clock_gettime(CLOCK_REALTIME, &Ts);
  return static_cast<int64_t>(Ts.tv_sec) * 1000 + Ts.tv_nsec / 1000000;
}

// Moves the virtual clock to Ticks (lock held), waits until every waiter
// that became due has left, and returns the listeners to call.
std::vector<TClockListener> MoveVirtualClock(std::unique_lock<std::mutex>& Held, uint64_t Ticks) {
  ClockState& s = State();
  s.virtualTicks = Ticks;
  for (VirtualWaiter& w : s.waiters) {
    // The !Due test keeps a waiter from being counted twice when another move runs while this one
    // waits on `left` with the lock released.
    if (!w.Due && w.Deadline <= Ticks) {
      w.Due = true;
      ++s.dueWaiting;
    }
  }
  s.changed.notify_all();
  // Waiting releases the lock, so the woken waiters can run and decrement dueWaiting.
  s.left.wait(Held, [&] { return s.dueWaiting == 0; });
  std::vector<TClockListener> Result;
  // The copy lets the listeners run without the non-recursive mutex, so a listener may itself add
  // or remove listeners.
  for (auto& l : s.listeners) Result.push_back(l.second);
  return Result;
}

void CallListeners(const std::vector<TClockListener>& Listeners, uint64_t Ticks) {
  for (const TClockListener& l : Listeners) l(Ticks);
}

}  // namespace

// Truncating to 32 bits makes both values wrap; callers compare DWORD differences.
DWORD timeGetTime() { return static_cast<DWORD>(GetTickCount64()); }
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

uint64_t GetTickCount64() {
  // NowTicks reads the virtual fields without locking, so this takes the lock that kernel callers
  // already hold.
  std::lock_guard<std::mutex> g(State().lock);
  return kernel::NowTicks();
}

int64_t ClockWallMilliseconds() {
  ClockState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.virtualClock) return RealWall();
  // Start wall plus ticks moved since installation: installed at 1000 ticks with wall W, the
  // result at 1500 ticks is W + 500.
  return s.virtualWallStart + static_cast<int64_t>(s.virtualTicks - s.virtualStart);
}

void InstallTestClock(uint64_t StartTicks, int64_t WallMilliseconds) {
  ClockState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.virtualClock = true;
  s.virtualTicks = StartTicks;
  s.virtualStart = StartTicks;
  s.virtualWallStart = WallMilliseconds;
  // Pending WaitImpl calls compare `generation`, see the switch and wait again in the new mode
  // with their time left.
  ++s.generation;
  s.changed.notify_all();
}

void UninstallTestClock() {
  ClockState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.virtualClock) return;
  s.virtualClock = false;
  ++s.generation;
  s.changed.notify_all();
}

bool TestClockInstalled() {
  ClockState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  return s.virtualClock;
}

size_t TestClockWaiters() {
  ClockState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  return s.waiters.size();
}

void AdvanceTestClock(uint64_t Milliseconds) {
  ClockState& s = State();
  std::unique_lock<std::mutex> Held(s.lock);
  if (!s.virtualClock) throw EInvalidOperation(sNoTestClock);
  const uint64_t Ticks = s.virtualTicks + Milliseconds;
  std::vector<TClockListener> Listeners = MoveVirtualClock(Held, Ticks);
  Held.unlock();
  CallListeners(Listeners, Ticks);
}

void SetTestClock(uint64_t Ticks) {
  ClockState& s = State();
  std::unique_lock<std::mutex> Held(s.lock);
  if (!s.virtualClock) throw EInvalidOperation(sNoTestClock);
  // Equal ticks are allowed; this only releases waiters whose deadline already equals the current
  // ticks.
  if (Ticks < s.virtualTicks) throw EInvalidOperation(sClockBackwards);
  std::vector<TClockListener> Listeners = MoveVirtualClock(Held, Ticks);
  Held.unlock();
  CallListeners(Listeners, Ticks);
}

int AddClockListener(TClockListener Listener) {
  ClockState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  int Id = s.nextListenerId++;
  s.listeners.emplace_back(Id, std::move(Listener));
  return Id;
}

void RemoveClockListener(int Id) {
  ClockState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  // An unknown id is ignored; ids come from a counter that only grows, so removing one never hits
  // a later listener.
  for (auto It = s.listeners.begin(); It != s.listeners.end(); ++It) {
    if (It->first == Id) {
      s.listeners.erase(It);
      return;
    }
  }
}

namespace kernel {

std::mutex& Lock() { return State().lock; }

void NotifyAll() { State().changed.notify_all(); }

uint64_t NowTicks() {
  const ClockState& s = State();
  // Callers must hold Lock(), because the virtual fields are read without locking.
  return s.virtualClock ? s.virtualTicks : RealTicks();
}

// Held must own Lock(). Ready is always called under it. The result is Ready's value when the wait
// ends: true at once if it is ready, otherwise whether it became ready before the time ran out.
bool WaitImpl(std::unique_lock<std::mutex>& Held, DWORD TimeoutMs, bool (*Ready)(void*),
              void* Context) {
  ClockState& s = State();
  if (Ready(Context)) return true;
  if (TimeoutMs == INFINITE) {
    // An infinite wait ignores both clocks; only a notify on `changed` followed by a true Ready
    // ends it.
    do s.changed.wait(Held);
    while (!Ready(Context));
    return true;
  }
  // The time left is carried over when the clock is switched mid-wait.
  uint64_t Remaining = TimeoutMs;
  for (;;) {
    // A zero time-out is a single poll.
    if (Remaining == 0) return Ready(Context);
    const uint64_t Generation = s.generation;
    if (s.virtualClock) {
      // With the virtual clock at 100 ticks and 30 ms remaining, the deadline is 130.
      auto Me = s.waiters.insert(s.waiters.end(), VirtualWaiter{s.virtualTicks + Remaining});
      bool Result = false;
      bool Switched = false;
      for (;;) {
        if (Ready(Context)) {
          Result = true;
          break;
        }
        if (s.virtualTicks >= Me->Deadline) break;
        if (s.generation != Generation) {
          Switched = true;
          // Deadline 130 with the clock switched at 110 leaves 20 ms for the real clock.
          Remaining = Me->Deadline - s.virtualTicks;
          break;
        }
        s.changed.wait(Held);
      }
      // Every exit, including one where Ready is true, must release a due mark, or the mover
      // blocked on `left` never returns.
      if (Me->Due) {
        --s.dueWaiting;
        s.left.notify_all();
      }
      s.waiters.erase(Me);
      // Only a clock switch loops around to wait again under the other clock.
      if (!Switched) return Result;
    } else {
      const SteadyClock::time_point Deadline =
          SteadyClock::now() + std::chrono::milliseconds(Remaining);
      for (;;) {
        if (Ready(Context)) return true;
        const SteadyClock::time_point Now = SteadyClock::now();
        if (Now >= Deadline) return false;
        if (s.generation != Generation) {
          Remaining = static_cast<uint64_t>(
              std::chrono::ceil<std::chrono::milliseconds>(Deadline - Now).count());
          break;
        }
        // Wakes at Deadline or on any notify; the loop then checks Ready, the time and the
        // generation again.
        s.changed.wait_until(Held, Deadline);
      }
    }
  }
}

}  // namespace kernel
}  // namespace plat
