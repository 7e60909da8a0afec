// The background workers of TPictorIO: one thread per handed-off call,
// listed with its component from creation until just before it ends.
#include <algorithm>
#include <thread>

#include "imaging/io/pictor_io.h"
#include "platform/rtl/debug_output.h"
#include "platform/rtl/syncobjs.h"
#include "platform/rtl/thread.h"

namespace imaging {

// Runs one call of its component again, in this thread. Exceptions end
// here: the component's abort flag tells the caller.
class TPxIOThread : public TThread {
  PLAT_DECLARE_CLASS(TPxIOThread, TThread)
  TPxIOThread(TPictorIO* Owner, std::function<void()> Call)
      : TThread(true), FOwner(Owner), FCall(std::move(Call)) {
    SetFreeOnTerminate(true);
    FOwner->FWorkerLock->Enter();
    FOwner->FWorkers.push_back(this);
    FOwner->FWorkerLock->Leave();
  }

 protected:
  void Execute() override {
    try {
      FCall();
    } catch (...) {
      OutputDebugStringA("Exception in TPxIOThread.Execute");
      SetAbortFlag(FOwner->AbortFlag, true);
    }
    FCall = nullptr;
    // After this the component may be freed: nothing of it is touched.
    TPictorIO* Owner = FOwner;
    Owner->FWorkerLock->Enter();
    auto& Workers = Owner->FWorkers;
    Workers.erase(std::remove(Workers.begin(), Workers.end(), this), Workers.end());
    Owner->FWorkerLock->Leave();
  }

 private:
  TPictorIO* FOwner;
  std::function<void()> FCall;
};

PLAT_IMPLEMENT_CLASS(TPxIOThread, TThread, nullptr)

bool TPictorIO::HandOff(std::function<void()> Call) {
  if (FOwnsBitmap || !Asynchronous || InWorkerThread()) return false;
  auto* Worker = new TPxIOThread(this, std::move(Call));
  Worker->Resume();
  return true;
}

bool TPictorIO::InWorkerThread() {
  const DWORD Current = GetCurrentThreadId();
  FWorkerLock->Enter();
  const bool Found = std::any_of(FWorkers.begin(), FWorkers.end(), [Current](TPxIOThread* W) {
    return W->GetThreadID() == Current;
  });
  FWorkerLock->Leave();
  return Found;
}

Integer TPictorIO::GetWorkerCount() {
  FWorkerLock->Enter();
  const auto Count = static_cast<Integer>(FWorkers.size());
  FWorkerLock->Leave();
  return Count;
}

void TPictorIO::WaitThreads(bool Abort) {
  // A worker's event handler may wait for the main thread (Synchronize):
  // waiting there, the main thread goes on serving such requests.
  const bool OnMain = GetCurrentThreadId() == MainThreadID();
  for (;;) {
    FWorkerLock->Enter();
    // Running codecs read the flag at their next row.
    if (Abort) SetAbortFlag(AbortFlag, true);
    const size_t Count = FWorkers.size();
    FWorkerLock->Leave();
    if (Count == 0) return;
    if (OnMain) CheckSynchronize();
    // A yield, not a timed sleep: the wait must not depend on the clock.
    std::this_thread::yield();
  }
}

}  // namespace imaging
