#include "platform/rtl/clock.h"

#include <time.h>

#include <chrono>
#include <condition_variable>
#include <list>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/kernel.h"
#include "platform/rtl/rtl_messages.h"

namespace plat {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A timed wait under the virtual clock. AdvanceTestClock counts the waiters
// it makes due and waits until each of them has left its wait.
struct VirtualWaiter {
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
  size_t dueWaiting = 0;
  int nextListenerId = 1;
  std::vector<std::pair<int, TClockListener>> listeners;
};

ClockState& State() {
  static ClockState s;
  return s;
}

uint64_t RealTicks() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

int64_t RealWall() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Moves the virtual clock to Ticks (lock held), waits until every waiter
// that became due has left, and returns the listeners to call.
std::vector<TClockListener> MoveVirtualClock(std::unique_lock<std::mutex>& held, uint64_t ticks) {
  ClockState& s = State();
  s.virtualTicks = ticks;
  for (VirtualWaiter& w : s.waiters) {
    if (!w.Due && w.Deadline <= ticks) {
      w.Due = true;
      ++s.dueWaiting;
    }
  }
  s.changed.notify_all();
  s.left.wait(held, [&] { return s.dueWaiting == 0; });
  std::vector<TClockListener> result;
  for (auto& l : s.listeners) result.push_back(l.second);
  return result;
}

void CallListeners(const std::vector<TClockListener>& listeners, uint64_t ticks) {
  for (const TClockListener& l : listeners) l(ticks);
}

}  // namespace

DWORD timeGetTime() { return static_cast<DWORD>(GetTickCount64()); }
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

uint64_t GetTickCount64() {
  std::lock_guard<std::mutex> g(State().lock);
  return kernel::NowTicks();
}

int64_t ClockWallMilliseconds() {
  ClockState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.virtualClock) return RealWall();
  return s.virtualWallStart + static_cast<int64_t>(s.virtualTicks - s.virtualStart);
}

void InstallTestClock(uint64_t StartTicks, int64_t WallMilliseconds) {
  ClockState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.virtualClock = true;
  s.virtualTicks = StartTicks;
  s.virtualStart = StartTicks;
  s.virtualWallStart = WallMilliseconds;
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
  std::unique_lock<std::mutex> held(s.lock);
  if (!s.virtualClock) throw EInvalidOperation(sNoTestClock);
  const uint64_t ticks = s.virtualTicks + Milliseconds;
  std::vector<TClockListener> listeners = MoveVirtualClock(held, ticks);
  held.unlock();
  CallListeners(listeners, ticks);
}

void SetTestClock(uint64_t Ticks) {
  ClockState& s = State();
  std::unique_lock<std::mutex> held(s.lock);
  if (!s.virtualClock) throw EInvalidOperation(sNoTestClock);
  if (Ticks < s.virtualTicks) throw EInvalidOperation(sClockBackwards);
  std::vector<TClockListener> listeners = MoveVirtualClock(held, Ticks);
  held.unlock();
  CallListeners(listeners, Ticks);
}

int AddClockListener(TClockListener Listener) {
  ClockState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  int id = s.nextListenerId++;
  s.listeners.emplace_back(id, std::move(Listener));
  return id;
}

void RemoveClockListener(int Id) {
  ClockState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  for (auto it = s.listeners.begin(); it != s.listeners.end(); ++it) {
    if (it->first == Id) {
      s.listeners.erase(it);
      return;
    }
  }
}

namespace kernel {

std::mutex& Lock() { return State().lock; }

void NotifyAll() { State().changed.notify_all(); }

uint64_t NowTicks() {
  const ClockState& s = State();
  return s.virtualClock ? s.virtualTicks : RealTicks();
}

bool WaitImpl(std::unique_lock<std::mutex>& Held, DWORD TimeoutMs, bool (*Ready)(void*),
              void* Context) {
  ClockState& s = State();
  if (Ready(Context)) return true;
  if (TimeoutMs == INFINITE) {
    do s.changed.wait(Held);
    while (!Ready(Context));
    return true;
  }
  // The time left is carried over when the clock is switched mid-wait.
  uint64_t remaining = TimeoutMs;
  for (;;) {
    if (remaining == 0) return Ready(Context);
    const uint64_t generation = s.generation;
    if (s.virtualClock) {
      auto me = s.waiters.insert(s.waiters.end(), VirtualWaiter{s.virtualTicks + remaining});
      bool result = false;
      bool switched = false;
      for (;;) {
        if (Ready(Context)) {
          result = true;
          break;
        }
        if (s.virtualTicks >= me->Deadline) break;
        if (s.generation != generation) {
          switched = true;
          remaining = me->Deadline - s.virtualTicks;
          break;
        }
        s.changed.wait(Held);
      }
      if (me->Due) {
        --s.dueWaiting;
        s.left.notify_all();
      }
      s.waiters.erase(me);
      if (!switched) return result;
    } else {
      const SteadyClock::time_point deadline =
          SteadyClock::now() + std::chrono::milliseconds(remaining);
      for (;;) {
        if (Ready(Context)) return true;
        const SteadyClock::time_point now = SteadyClock::now();
        if (now >= deadline) return false;
        if (s.generation != generation) {
          remaining = static_cast<uint64_t>(
              std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
          break;
        }
        s.changed.wait_until(Held, deadline);
      }
    }
  }
}

}  // namespace kernel
}  // namespace plat
