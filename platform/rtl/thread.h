// Threads: the TThread class with its hand-off to the main thread
// (Synchronize, Queue, CheckSynchronize), and plain threads behind
// waitable handles.
//
// The main thread is the process's first thread. Worker threads reach it
// through Synchronize (blocking; results and exceptions come back) and
// Queue (non-blocking). The main thread runs the requests in
// CheckSynchronize; message loops learn of new requests through the
// wake-up hook or by waiting on SyncEvent() beside their own handles.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <new>

#include "platform/rtl/system.h"

namespace plat {

DWORD GetCurrentThreadId();
DWORD MainThreadID();

using TThreadMethod = std::function<void()>;

enum TThreadPriority : uint8_t {
  tpIdle,
  tpLowest,
  tpLower,
  tpNormal,
  tpHigher,
  tpHighest,
  tpTimeCritical
};

// Runs the pending requests of worker threads, in the order they came;
// only on the main thread (EThread elsewhere). With a time-out, first waits
// up to TimeoutMs of clock time for a request. Returns whether one ran. An
// exception raised by a queued method leaves this call (the requests after
// it stay pending); one raised by a synchronised method goes back to its
// worker.
bool CheckSynchronize(DWORD TimeoutMs = 0);
// A waitable handle that is signalled while requests are pending, so that a
// wait on the main thread can include it. Never close it.
HANDLE SyncEvent();
// Called on the requesting thread after every new request, so that a
// message loop blocked in its own wait can wake up and call
// CheckSynchronize. Returns the hook it replaces.
using TWakeMainThread = std::function<void()>;
TWakeMainThread SetWakeMainThread(TWakeMainThread Hook);

namespace detail {
struct ThreadCore;
}

// A thread object. Derived classes put the thread's work in Execute.
//
// Always create threads with new. Deleting a thread that still runs (or
// was never started) terminates it, resumes it and waits for it, serving
// the main thread's requests meanwhile, before any destructor runs. A
// thread that is to free itself (FreeOnTerminate) must not be deleted by
// anybody else.
class TThread : public TObject {
  PLAT_DECLARE_CLASS(TThread, TObject)
  // The operating-system thread exists from here on (ThreadID is known).
  // A thread not created suspended starts in AfterConstruction, once the
  // derived constructors have run; NewThread calls it.
  explicit TThread(bool CreateSuspended);
  ~TThread() override;
  static void* operator new(std::size_t Size);
  // Frees the memory of an object whose constructor failed.
  static void operator delete(void* Memory);
  static void operator delete(TThread* Thread, std::destroying_delete_t);

  void AfterConstruction();

  // Starts a thread that has not run yet, or wakes one that suspended
  // itself. A thread terminated before it ever ran skips Execute and ends.
  void Resume();
  // Only the thread itself may suspend (EThread otherwise); it stays
  // suspended until another thread resumes it.
  void Suspend();
  bool GetSuspended() const;
  void SetSuspended(bool Value);

  void Terminate() { FTerminated = true; }
  bool GetTerminated() const { return FTerminated; }
  bool GetFinished() const { return FFinished; }

  // May be set inside Execute. Such a thread frees itself after Execute
  // and OnTerminate; nobody waits for it.
  bool GetFreeOnTerminate() const { return FFreeOnTerminate; }
  void SetFreeOnTerminate(bool Value) { FFreeOnTerminate = Value; }

  // Best effort: the system may refuse to raise a priority.
  TThreadPriority GetPriority() const { return FPriority; }
  void SetPriority(TThreadPriority Value);

  DWORD GetThreadID() const { return FThreadId; }
  // Signalled when the thread has ended, after OnTerminate.
  HANDLE GetHandle() const { return FHandle; }

  // Waits until the thread has ended and returns ReturnValue. On the main
  // thread the wait serves synchronised calls (an exception of a queued
  // method is raised once the thread has ended). EThread when the thread
  // would wait for itself or frees itself.
  int32_t WaitFor();

  // The exception that ended Execute, if any.
  std::exception_ptr GetFatalException() const { return FFatal; }

  // Runs on the main thread, through synchronisation, after Execute and
  // before a thread that frees itself is freed.
  TNotifyEvent OnTerminate;

  // Runs Method on the main thread and waits for it; an exception raised
  // there is raised again here. On the main thread Method runs at once.
  static void Synchronize(TThread* Thread, const TThreadMethod& Method);
  void Synchronize(const TThreadMethod& Method) { Synchronize(this, Method); }
  // Hands Method to the main thread without waiting (at once on the main
  // thread).
  static void Queue(TThread* Thread, const TThreadMethod& Method);
  void Queue(const TThreadMethod& Method) { Queue(this, Method); }
  // Drops the methods Thread queued that have not run yet.
  static void RemoveQueuedEvents(TThread* Thread);

 protected:
  virtual void Execute() = 0;
  // Calls OnTerminate on the main thread.
  virtual void DoTerminate();

  int32_t FReturnValue = 0;

 private:
  DWORD Run();
  void StopBeforeFree();
  void WaitUntilEnded(bool RaiseQueued);

  std::shared_ptr<detail::ThreadCore> FCore;
  HANDLE FHandle = nullptr;
  DWORD FThreadId = 0;
  bool FCreateSuspended;
  bool FStopped = false;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::atomic<bool> FFreeOnTerminate{false};
  std::atomic<TThreadPriority> FPriority{tpNormal};
  std::exception_ptr FFatal;
};

// Creates a thread object and, unless it was created suspended, starts it.
template <class T, class... Args>
T* NewThread(Args&&... Params) {
  T* t = new T(std::forward<Args>(Params)...);
  t->AfterConstruction();
  return t;
}

// Plain threads.
using LPTHREAD_START_ROUTINE = DWORD (*)(void* Parameter);
constexpr DWORD CREATE_SUSPENDED = 0x00000004;
constexpr DWORD STILL_ACTIVE = 259;

// Starts Start(Parameter) on a new thread (held at its start with
// CREATE_SUSPENDED until ResumeThread). The handle is signalled when the
// routine returns; close it with CloseHandle, which does not affect the
// thread. Attributes and StackSize are accepted and ignored. Nil on failure.
HANDLE CreateThread(void* Attributes, size_t StackSize, LPTHREAD_START_ROUTINE Start,
                    void* Parameter, DWORD CreationFlags, DWORD* ThreadId);
// Lets a thread created suspended run. Returns the previous suspend count
// (1 or 0), or 0xFFFFFFFF for a handle that is not a thread.
DWORD ResumeThread(HANDLE Thread);
// STILL_ACTIVE while the routine runs, then its result.
BOOL GetExitCodeThread(HANDLE Thread, DWORD* ExitCode);

}  // namespace plat
