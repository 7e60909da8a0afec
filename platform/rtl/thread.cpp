/*
 * Implements thread objects and plain threads on std::thread, each backed by a shared ThreadCore
 * record that the kernel layer can wait on through a handle. Launch starts the system thread,
 * which reports its id and then blocks until Started is set, so a thread can be created suspended
 * and released later through ResumeCore. Workers hand methods to the main thread by pushing
 * SyncRequest records into one process-wide queue, which the main thread drains in
 * CheckSynchronize or while it waits in WaitUntilEnded. Core fields, the queue and each request's
 * result are all accessed under kernel::Lock(), and each change is followed by kernel::NotifyAll.
 */
#include "platform/rtl/thread.h"
#include "platform/rtl/never_destroyed.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/kernel.h"
#include "platform/rtl/rtl_messages.h"
#include "platform/rtl/syncobjs.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TThread, TObject, nullptr)

namespace detail {

// The kernel side of a thread; all fields under kernel::Lock().
struct ThreadCore : kernel::TKernelObject {
  DWORD Tid = 0;
  bool Started = false;
  int SelfSuspended = 0;
  bool Ended = false;
  // Stays STILL_ACTIVE until the body returns; its result is stored together with Ended.
  DWORD ExitCode = STILL_ACTIVE;
  bool Signaled() const override { return Ended; }
};

}  // namespace detail

namespace {

using detail::ThreadCore;

// Starts an operating-system thread that records its id, waits until Core
// is started, runs Body and then signals Core. Returns once the id is known.
void Launch(const std::shared_ptr<ThreadCore>& Core, std::function<DWORD()> Body) {
  // The lambda keeps its own reference to Core, so the record outlives a TThread that deletes
  // itself inside Body and still gets Ended set afterwards.
  std::thread t([Core, Body = std::move(Body)] {
    {
      std::unique_lock<std::mutex> Held(kernel::Lock());
      Core->Tid = GetCurrentThreadId();
      kernel::NotifyAll();
      // A thread created suspended waits here, and no part of Body runs until ResumeCore sets
      // Started.
      kernel::Wait(Held, INFINITE, [&] { return Core->Started; });
    }
    DWORD Code = Body();
    std::lock_guard<std::mutex> g(kernel::Lock());
    Core->ExitCode = Code;
    Core->Ended = true;
    kernel::NotifyAll();
  });
  t.detach();
  std::unique_lock<std::mutex> Held(kernel::Lock());
  // Callers read Core->Tid as soon as this returns. If std::thread cannot start, its constructor
  // throws std::system_error before this point, and the callers catch it.
  kernel::Wait(Held, INFINITE, [&] { return Core->Tid != 0; });
}

ThreadCore* CoreOf(HANDLE h) { return dynamic_cast<ThreadCore*>(kernel::ObjectOf(h).get()); }

// Starts a never-started thread or wakes a self-suspended one (lock held).
// Returns the previous suspend count.
DWORD ResumeCore(ThreadCore& Core) {
  DWORD Previous = 0;
  // An unstarted thread counts as suspended once: ResumeThread on a thread made with
  // CREATE_SUSPENDED returns 1, and a second call returns 0.
  if (!Core.Started) {
    Core.Started = true;
    Previous = 1;
  } else if (Core.SelfSuspended > 0) {
    Previous = static_cast<DWORD>(Core.SelfSuspended);
    Core.SelfSuspended = 0;
  }
  kernel::NotifyAll();
  return Previous;
}

// --- The main thread's request queue --------------------------------------

struct SyncRequest {
  TThreadMethod Method;
  TThread* Thread;
  bool Synchronous;
  bool Done = false;
  std::exception_ptr Error;
};

struct SyncQueue {
  std::deque<std::shared_ptr<SyncRequest>> pending;  // under kernel::Lock()
  // Kept apart from kernel::Lock() so that Post can copy the hook under it and call the copy with
  // no lock held; a hook that posts again or replaces itself then blocks on neither lock.
  std::mutex hookLock;
  TWakeMainThread wake;
};

// Never destroyed: workers post to it while the process exits.
SyncQueue& Requests() {
  static TNeverDestroyed<SyncQueue> q;
  return *q;
}

class TSyncSignal : public kernel::TKernelObject {
 public:
  // Signalled while the queue is not empty, so a wait that includes SyncEvent() can end once Post
  // has pushed a request.
  bool Signaled() const override { return !Requests().pending.empty(); }
};

void Post(const std::shared_ptr<SyncRequest>& Request) {
  SyncQueue& q = Requests();
  {
    std::lock_guard<std::mutex> g(kernel::Lock());
    q.pending.push_back(Request);
    kernel::NotifyAll();
  }
  TWakeMainThread Wake;
  {
    std::lock_guard<std::mutex> g(q.hookLock);
    Wake = q.wake;
  }
  if (Wake) Wake();
}

bool OnMainThread() { return GetCurrentThreadId() == MainThreadID(); }

int NiceOf(TThreadPriority p) {
  // Indexed by priority: tpIdle gives 19, tpNormal 0 and tpTimeCritical -15, where a lower nice
  // value means a higher priority; a value past tpTimeCritical falls back to tpNormal's 0.
  static const int Nice[] = {19, 10, 5, 0, -5, -10, -15};
  return Nice[p <= tpTimeCritical ? p : tpNormal];
}

}  // namespace

namespace {

// The ids are asked of the kernel once per thread and process, not at each
// call: the window system asks at every message. A child made by fork is
// another process whose one thread asks again.
thread_local DWORD tThreadId = 0;
std::atomic<DWORD> gProcessId{0};

void ForgetIdsInChild() {
  // Runs in a forked child, whose single thread then asks gettid and getpid again on its next
  // call.
  tThreadId = 0;
  gProcessId = 0;
}

void WatchForks() {
  static std::once_flag Once;
  std::call_once(Once, [] { pthread_atfork(nullptr, nullptr, ForgetIdsInChild); });
}

}  // namespace

DWORD GetCurrentThreadId() {
  if (tThreadId == 0) {
    WatchForks();
    tThreadId = static_cast<DWORD>(gettid());
  }
  return tThreadId;
}

DWORD MainThreadID() {
  DWORD Id = gProcessId.load(std::memory_order_relaxed);
  if (Id == 0) {
    WatchForks();
    Id = static_cast<DWORD>(getpid());
    gProcessId.store(Id, std::memory_order_relaxed);
  }
  return Id;
}

HANDLE SyncEvent() {
  static HANDLE h = kernel::NewHandle(std::make_shared<TSyncSignal>());
  return h;
}

TWakeMainThread SetWakeMainThread(TWakeMainThread Hook) {
  SyncQueue& q = Requests();
  std::lock_guard<std::mutex> g(q.hookLock);
  std::swap(q.wake, Hook);
  return Hook;
}

bool CheckSynchronize(DWORD TimeoutMs) {
  if (!OnMainThread())
    throw EThread("CheckSynchronize called from thread " + std::to_string(GetCurrentThreadId()) +
                  ", which is not the main thread");
  SyncQueue& q = Requests();
  std::unique_lock<std::mutex> Held(kernel::Lock());
  if (TimeoutMs != 0) kernel::Wait(Held, TimeoutMs, [&] { return !q.pending.empty(); });
  // Only the requests present now run, so that busy workers cannot keep
  // the main thread here.
  size_t Count = q.pending.size();
  bool Ran = false;
  // The emptiness check covers requests that RemoveQueuedEvents erased while the lock was
  // released. Example: with three pending requests, where the second is a queued method that
  // throws, the first runs, the exception leaves this call, and the third stays queued.
  while (Count-- > 0 && !q.pending.empty()) {
    std::shared_ptr<SyncRequest> r = std::move(q.pending.front());
    q.pending.pop_front();
    // The method runs without the lock, so it may post, synchronise or wait on kernel objects
    // itself.
    Held.unlock();
    Ran = true;
    std::exception_ptr Error;
    try {
      r->Method();
    } catch (...) {
      Error = std::current_exception();
    }
    Held.lock();
    if (r->Synchronous) {
      r->Error = Error;
      r->Done = true;
      kernel::NotifyAll();
    } else if (Error) {
      Held.unlock();
      std::rethrow_exception(Error);
    }
  }
  return Ran;
}

// --- TThread ----------------------------------------------------------------

TThread::TThread(bool CreateSuspended)
    : FCore(std::make_shared<ThreadCore>()), FCreateSuspended(CreateSuspended) {
  // The handle exists before the system thread is started, so a failed launch can close it and
  // leave nothing behind.
  FHandle = kernel::NewHandle(FCore);
  try {
    Launch(FCore, [this] { return Run(); });
  } catch (const std::system_error& e) {
    CloseHandle(FHandle);
    throw EThread(std::string(sThreadCreateError) + e.what());
  }
  FThreadId = FCore->Tid;
}

TThread::~TThread() {
  StopBeforeFree();
  CloseHandle(FHandle);
}

void* TThread::operator new(std::size_t Size) { return ::operator new(Size); }
void TThread::operator delete(void* Memory) { ::operator delete(Memory); }

void TThread::operator delete(TThread* Thread, std::destroying_delete_t) {
  // Thread may point at a base part; dynamic_cast<void*> yields the start of the whole object,
  // which is the address that operator new returned.
  void* Memory = dynamic_cast<void*>(Thread);
  // Stop the thread while its whole object is alive: Execute may use the
  // members of the derived classes.
  Thread->StopBeforeFree();
  Thread->~TThread();
  ::operator delete(Memory);
}

void TThread::StopBeforeFree() {
  if (FStopped) return;
  FStopped = true;
  // A thread that frees itself has ended its work already.
  if (GetCurrentThreadId() != FThreadId) {
    Terminate();
    {
      std::lock_guard<std::mutex> g(kernel::Lock());
      // A thread that never started is started here, so Run can see FTerminated, skip Execute and
      // end; a thread that has already ended needs nothing.
      if (!FCore->Ended) ResumeCore(*FCore);
    }
    WaitUntilEnded(false);  // nothing may leave a delete
  }
  RemoveQueuedEvents(this);
}

void TThread::AfterConstruction() {
  if (!FCreateSuspended) Resume();
}

void TThread::Resume() {
  std::lock_guard<std::mutex> g(kernel::Lock());
  ResumeCore(*FCore);
}

void TThread::Suspend() {
  if (GetCurrentThreadId() != FThreadId) throw EThread("A thread can only suspend itself");
  std::unique_lock<std::mutex> Held(kernel::Lock());
  ++FCore->SelfSuspended;
  kernel::Wait(Held, INFINITE, [&] { return FCore->SelfSuspended == 0; });
}

bool TThread::GetSuspended() const {
  std::lock_guard<std::mutex> g(kernel::Lock());
  return !FCore->Started || FCore->SelfSuspended > 0;
}

void TThread::SetSuspended(bool Value) {
  if (Value)
    Suspend();
  else
    Resume();
}

void TThread::SetPriority(TThreadPriority Value) {
  FPriority = Value;
  setpriority(PRIO_PROCESS, static_cast<id_t>(FThreadId), NiceOf(Value));
}

void TThread::WaitUntilEnded(bool RaiseQueued) {
  std::unique_lock<std::mutex> Held(kernel::Lock());
  if (!OnMainThread()) {
    kernel::Wait(Held, INFINITE, [&] { return FCore->Ended; });
    return;
  }
  // The thread may need the main thread (OnTerminate, Synchronize) to end.
  SyncQueue& q = Requests();
  std::exception_ptr QueuedError;
  for (;;) {
    // Wakes both when the thread ends and when requests arrive, because the thread may be blocked
    // in Synchronize (from DoTerminate, for instance) until the main thread serves it.
    kernel::Wait(Held, INFINITE, [&] { return FCore->Ended || !q.pending.empty(); });
    if (FCore->Ended) break;
    Held.unlock();
    try {
      CheckSynchronize();
    } catch (...) {
      // Only the first queued exception is kept and later ones are dropped; the wait goes on until
      // the thread has ended.
      if (!QueuedError) QueuedError = std::current_exception();
    }
    Held.lock();
  }
  Held.unlock();
  if (QueuedError && RaiseQueued) std::rethrow_exception(QueuedError);
}

int32_t TThread::WaitFor() {
  if (GetCurrentThreadId() == FThreadId) throw EThread("A thread cannot wait for itself");
  // A thread that frees itself may be deleted before the wait ends, and then FReturnValue could no
  // longer be read.
  if (FFreeOnTerminate) throw EThread(sThreadWaitSelfFree);
  WaitUntilEnded(true);
  return FReturnValue;
}

DWORD TThread::Run() {
  if (!FTerminated) {
    try {
      Execute();
    } catch (...) {
      FFatal = std::current_exception();
    }
  }
  // Read after Execute and before OnTerminate, so a change made inside OnTerminate does not decide
  // whether the object is freed.
  const bool FreeIt = FFreeOnTerminate;
  FFinished = true;
  try {
    DoTerminate();
  } catch (...) {
    if (!FFatal) FFatal = std::current_exception();
  }
  // Copied before delete this, because FReturnValue lives in the object; Launch stores the copy as
  // the exit code.
  const DWORD Code = static_cast<DWORD>(FReturnValue);
  // The destroying delete then runs StopBeforeFree on this same thread, which skips the wait and
  // drops this thread's queued methods.
  if (FreeIt) delete this;
  return Code;
}

void TThread::DoTerminate() {
  if (OnTerminate) Synchronize([this] { OnTerminate(this); });
}

void TThread::Synchronize(TThread* Thread, const TThreadMethod& Method) {
  if (OnMainThread()) {
    Method();
    return;
  }
  auto r = std::make_shared<SyncRequest>(SyncRequest{Method, Thread, true, false, nullptr});
  Post(r);
  std::unique_lock<std::mutex> Held(kernel::Lock());
  kernel::Wait(Held, INFINITE, [&] { return r->Done; });
  if (r->Error) {
    Held.unlock();
    std::rethrow_exception(r->Error);
  }
}

void TThread::Queue(TThread* Thread, const TThreadMethod& Method) {
  if (OnMainThread()) {
    Method();
    return;
  }
  Post(std::make_shared<SyncRequest>(SyncRequest{Method, Thread, false, false, nullptr}));
}

void TThread::RemoveQueuedEvents(TThread* Thread) {
  std::lock_guard<std::mutex> g(kernel::Lock());
  auto& Pending = Requests().pending;
  for (auto It = Pending.begin(); It != Pending.end();) {
    // Synchronous requests stay because their worker is waiting for Done; only the queued methods
    // of Thread are erased.
    if (!(*It)->Synchronous && (*It)->Thread == Thread)
      It = Pending.erase(It);
    else
      ++It;
  }
}

// --- Plain threads ------------------------------------------------------------

HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE Start, void* Parameter,
                    DWORD CreationFlags, DWORD* ThreadId) {
  if (Start == nullptr) return nullptr;
  auto Core = std::make_shared<ThreadCore>();
  // Set before Launch, so a thread not created suspended runs its routine without any
  // ResumeThread.
  Core->Started = (CreationFlags & CREATE_SUSPENDED) == 0;
  try {
    Launch(Core, [Start, Parameter] { return Start(Parameter); });
  } catch (const std::system_error&) {
    return nullptr;
  }
  if (ThreadId != nullptr) *ThreadId = Core->Tid;
  return kernel::NewHandle(Core);
}

DWORD ResumeThread(HANDLE Thread) {
  std::lock_guard<std::mutex> g(kernel::Lock());
  ThreadCore* Core = CoreOf(Thread);
  if (Core == nullptr) return 0xFFFFFFFF;
  return ResumeCore(*Core);
}

BOOL GetExitCodeThread(HANDLE Thread, DWORD* ExitCode) {
  std::lock_guard<std::mutex> g(kernel::Lock());
  ThreadCore* Core = CoreOf(Thread);
  if (Core == nullptr || ExitCode == nullptr) return 0;
  *ExitCode = Core->ExitCode;
  return 1;
}

}  // namespace plat
