#include "platform/rtl/thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <deque>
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
  DWORD ExitCode = STILL_ACTIVE;
  bool Signaled() const override { return Ended; }
};

}  // namespace detail

namespace {

using detail::ThreadCore;

// Starts an operating-system thread that records its id, waits until Core
// is started, runs Body and then signals Core. Returns once the id is known.
void Launch(const std::shared_ptr<ThreadCore>& core, std::function<DWORD()> body) {
  std::thread t([core, body = std::move(body)] {
    {
      std::unique_lock<std::mutex> held(kernel::Lock());
      core->Tid = GetCurrentThreadId();
      kernel::NotifyAll();
      kernel::Wait(held, INFINITE, [&] { return core->Started; });
    }
    DWORD code = body();
    std::lock_guard<std::mutex> g(kernel::Lock());
    core->ExitCode = code;
    core->Ended = true;
    kernel::NotifyAll();
  });
  t.detach();
  std::unique_lock<std::mutex> held(kernel::Lock());
  kernel::Wait(held, INFINITE, [&] { return core->Tid != 0; });
}

ThreadCore* CoreOf(HANDLE h) { return dynamic_cast<ThreadCore*>(kernel::ObjectOf(h).get()); }

// Starts a never-started thread or wakes a self-suspended one (lock held).
// Returns the previous suspend count.
DWORD ResumeCore(ThreadCore& core) {
  DWORD previous = 0;
  if (!core.Started) {
    core.Started = true;
    previous = 1;
  } else if (core.SelfSuspended > 0) {
    previous = static_cast<DWORD>(core.SelfSuspended);
    core.SelfSuspended = 0;
  }
  kernel::NotifyAll();
  return previous;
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
  std::mutex hookLock;
  TWakeMainThread wake;
};

SyncQueue& Requests() {
  static SyncQueue q;
  return q;
}

class TSyncSignal : public kernel::TKernelObject {
 public:
  bool Signaled() const override { return !Requests().pending.empty(); }
};

void Post(const std::shared_ptr<SyncRequest>& request) {
  SyncQueue& q = Requests();
  {
    std::lock_guard<std::mutex> g(kernel::Lock());
    q.pending.push_back(request);
    kernel::NotifyAll();
  }
  TWakeMainThread wake;
  {
    std::lock_guard<std::mutex> g(q.hookLock);
    wake = q.wake;
  }
  if (wake) wake();
}

bool OnMainThread() { return GetCurrentThreadId() == MainThreadID(); }

int NiceOf(TThreadPriority p) {
  static const int nice[] = {19, 10, 5, 0, -5, -10, -15};
  return nice[p <= tpTimeCritical ? p : tpNormal];
}

}  // namespace

DWORD GetCurrentThreadId() { return static_cast<DWORD>(gettid()); }

DWORD MainThreadID() { return static_cast<DWORD>(getpid()); }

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
  std::unique_lock<std::mutex> held(kernel::Lock());
  if (TimeoutMs != 0) kernel::Wait(held, TimeoutMs, [&] { return !q.pending.empty(); });
  // Only the requests present now run, so that busy workers cannot keep
  // the main thread here.
  size_t count = q.pending.size();
  bool ran = false;
  while (count-- > 0 && !q.pending.empty()) {
    std::shared_ptr<SyncRequest> r = std::move(q.pending.front());
    q.pending.pop_front();
    held.unlock();
    ran = true;
    std::exception_ptr error;
    try {
      r->Method();
    } catch (...) {
      error = std::current_exception();
    }
    held.lock();
    if (r->Synchronous) {
      r->Error = error;
      r->Done = true;
      kernel::NotifyAll();
    } else if (error) {
      held.unlock();
      std::rethrow_exception(error);
    }
  }
  return ran;
}

// --- TThread ----------------------------------------------------------------

TThread::TThread(bool CreateSuspended)
    : core_(std::make_shared<ThreadCore>()), createSuspended_(CreateSuspended) {
  handle_ = kernel::NewHandle(core_);
  try {
    Launch(core_, [this] { return Run(); });
  } catch (const std::system_error& e) {
    CloseHandle(handle_);
    throw EThread(std::string(sThreadCreateError) + e.what());
  }
  threadId_ = core_->Tid;
}

TThread::~TThread() {
  StopBeforeFree();
  CloseHandle(handle_);
}

void* TThread::operator new(std::size_t Size) { return ::operator new(Size); }
void TThread::operator delete(void* Memory) { ::operator delete(Memory); }

void TThread::operator delete(TThread* Thread, std::destroying_delete_t) {
  void* memory = dynamic_cast<void*>(Thread);
  // Stop the thread while its whole object is alive: Execute may use the
  // members of the derived classes.
  Thread->StopBeforeFree();
  Thread->~TThread();
  ::operator delete(memory);
}

void TThread::StopBeforeFree() {
  if (stopped_) return;
  stopped_ = true;
  // A thread that frees itself has ended its work already.
  if (GetCurrentThreadId() != threadId_) {
    Terminate();
    {
      std::lock_guard<std::mutex> g(kernel::Lock());
      if (!core_->Ended) ResumeCore(*core_);
    }
    WaitUntilEnded(false);  // nothing may leave a delete
  }
  RemoveQueuedEvents(this);
}

void TThread::AfterConstruction() {
  if (!createSuspended_) Resume();
}

void TThread::Resume() {
  std::lock_guard<std::mutex> g(kernel::Lock());
  ResumeCore(*core_);
}

void TThread::Suspend() {
  if (GetCurrentThreadId() != threadId_) throw EThread("A thread can only suspend itself");
  std::unique_lock<std::mutex> held(kernel::Lock());
  ++core_->SelfSuspended;
  kernel::Wait(held, INFINITE, [&] { return core_->SelfSuspended == 0; });
}

bool TThread::GetSuspended() const {
  std::lock_guard<std::mutex> g(kernel::Lock());
  return !core_->Started || core_->SelfSuspended > 0;
}

void TThread::SetSuspended(bool Value) {
  if (Value)
    Suspend();
  else
    Resume();
}

void TThread::SetPriority(TThreadPriority Value) {
  priority_ = Value;
  setpriority(PRIO_PROCESS, static_cast<id_t>(threadId_), NiceOf(Value));
}

void TThread::WaitUntilEnded(bool RaiseQueued) {
  std::unique_lock<std::mutex> held(kernel::Lock());
  if (!OnMainThread()) {
    kernel::Wait(held, INFINITE, [&] { return core_->Ended; });
    return;
  }
  // The thread may need the main thread (OnTerminate, Synchronize) to end.
  SyncQueue& q = Requests();
  std::exception_ptr queuedError;
  for (;;) {
    kernel::Wait(held, INFINITE, [&] { return core_->Ended || !q.pending.empty(); });
    if (core_->Ended) break;
    held.unlock();
    try {
      CheckSynchronize();
    } catch (...) {
      if (!queuedError) queuedError = std::current_exception();
    }
    held.lock();
  }
  held.unlock();
  if (queuedError && RaiseQueued) std::rethrow_exception(queuedError);
}

int32_t TThread::WaitFor() {
  if (GetCurrentThreadId() == threadId_) throw EThread("A thread cannot wait for itself");
  if (freeOnTerminate_) throw EThread(sThreadWaitSelfFree);
  WaitUntilEnded(true);
  return ReturnValue;
}

DWORD TThread::Run() {
  if (!terminated_) {
    try {
      Execute();
    } catch (...) {
      fatal_ = std::current_exception();
    }
  }
  const bool freeIt = freeOnTerminate_;
  finished_ = true;
  try {
    DoTerminate();
  } catch (...) {
    if (!fatal_) fatal_ = std::current_exception();
  }
  const DWORD code = static_cast<DWORD>(ReturnValue);
  if (freeIt) delete this;
  return code;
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
  std::unique_lock<std::mutex> held(kernel::Lock());
  kernel::Wait(held, INFINITE, [&] { return r->Done; });
  if (r->Error) {
    held.unlock();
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
  auto& pending = Requests().pending;
  for (auto it = pending.begin(); it != pending.end();) {
    if (!(*it)->Synchronous && (*it)->Thread == Thread)
      it = pending.erase(it);
    else
      ++it;
  }
}

// --- Plain threads ------------------------------------------------------------

HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE Start, void* Parameter,
                    DWORD CreationFlags, DWORD* ThreadId) {
  if (Start == nullptr) return nullptr;
  auto core = std::make_shared<ThreadCore>();
  core->Started = (CreationFlags & CREATE_SUSPENDED) == 0;
  try {
    Launch(core, [Start, Parameter] { return Start(Parameter); });
  } catch (const std::system_error&) {
    return nullptr;
  }
  if (ThreadId != nullptr) *ThreadId = core->Tid;
  return kernel::NewHandle(core);
}

DWORD ResumeThread(HANDLE Thread) {
  std::lock_guard<std::mutex> g(kernel::Lock());
  ThreadCore* core = CoreOf(Thread);
  if (core == nullptr) return 0xFFFFFFFF;
  return ResumeCore(*core);
}

BOOL GetExitCodeThread(HANDLE Thread, DWORD* ExitCode) {
  std::lock_guard<std::mutex> g(kernel::Lock());
  ThreadCore* core = CoreOf(Thread);
  if (core == nullptr || ExitCode == nullptr) return 0;
  *ExitCode = core->ExitCode;
  return 1;
}

}  // namespace plat
