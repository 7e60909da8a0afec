// The waiting engine under the system's events, thread handles and
// synchronisation queue. All waitable state lives under one lock; a thread
// that changes such state calls NotifyAll while it holds the lock, and a
// waiting thread re-checks its condition. Timed waits follow the clock of
// clock.h, so under the test clock they end only when the clock is moved.
//
// Layers that build their own blocking waits (a message queue) keep their
// state under this lock too and wait through Wait, so that their time-outs
// follow the same clock.
#pragma once

#include <memory>
#include <mutex>
#include <type_traits>

#include "platform/rtl/wintypes.h"

namespace plat {

constexpr DWORD INFINITE = 0xFFFFFFFF;

namespace kernel {

std::mutex& Lock();
// Wakes every waiter to re-check its condition. Call with Lock() held.
void NotifyAll();

// Waits, with Held holding Lock(), until Ready() is true or TimeoutMs of
// clock time have passed (INFINITE: no limit). Returns whether Ready() held.
bool WaitImpl(std::unique_lock<std::mutex>& Held, DWORD TimeoutMs, bool (*Ready)(void*),
              void* Context);
template <class F>
bool Wait(std::unique_lock<std::mutex>& Held, DWORD TimeoutMs, F&& Ready) {
  using Fn = std::remove_reference_t<F>;
  return WaitImpl(
      Held, TimeoutMs, [](void* c) -> bool { return (*static_cast<Fn*>(c))(); },
      const_cast<void*>(static_cast<const void*>(&Ready)));
}

// A waitable object behind a HANDLE. Both calls run with Lock() held.
class TKernelObject {
 public:
  virtual ~TKernelObject() = default;
  virtual bool Signaled() const = 0;
  // A wait on the object has succeeded (an auto-reset event resets here).
  virtual void Acquired() {}
};

// Registers an object and returns its new handle (never nil, never
// INVALID_HANDLE_VALUE). CloseHandle releases the handle; waits in progress
// keep the object alive.
HANDLE NewHandle(std::shared_ptr<TKernelObject> Object);
// The object behind a handle, or nil. Call with Lock() held.
std::shared_ptr<TKernelObject> ObjectOf(HANDLE Handle);

}  // namespace kernel
}  // namespace plat
