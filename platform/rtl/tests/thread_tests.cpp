#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/syncobjs.h"
#include "platform/rtl/thread.h"
#include "sync_helpers.h"
#include "testing/exit_while_working.h"

using namespace plat;
using plat_test::SpinUntil;

namespace {

// Runs a function as the thread's Execute.
class TFuncThread : public TThread {
 public:
  TFuncThread(bool Suspended, std::function<void(TFuncThread*)> Body,
              std::atomic<bool>* Freed = nullptr)
      : TThread(Suspended), FBody(std::move(Body)), FFreed(Freed) {}
  ~TFuncThread() override {
    if (FFreed != nullptr) *FFreed = true;
  }
  using TThread::FReturnValue;

 protected:
  void Execute() override { FBody(this); }

 private:
  std::function<void(TFuncThread*)> FBody;
  std::atomic<bool>* FFreed;
};

// The ids are kept once asked: each thread keeps its own, and a child made
// by fork, another process, has ids of its own.
TEST(ThreadsIds, EveryThreadHasItsOwnAndTheMainThreadsIsTheProcesss) {
  EXPECT_EQ(MainThreadID(), DWORD(getpid()));
  EXPECT_EQ(GetCurrentThreadId(), MainThreadID());
  DWORD Other = 0, OtherAgain = 0, Kernel = 0;
  std::thread([&] {
    Other = GetCurrentThreadId();
    OtherAgain = GetCurrentThreadId();
    Kernel = DWORD(gettid());
  }).join();
  EXPECT_EQ(Other, Kernel);
  EXPECT_EQ(OtherAgain, Other);
  EXPECT_NE(Other, MainThreadID());
  EXPECT_EQ(GetCurrentThreadId(), MainThreadID());
}

TEST(ProcessIds, AForkedChildHasItsOwn) {
  const DWORD Parent = MainThreadID();
  ASSERT_EQ(GetCurrentThreadId(), Parent);
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    const DWORD Own = DWORD(getpid());
    _exit(Own != Parent && MainThreadID() == Own && GetCurrentThreadId() == Own ? 0 : 1);
  }
  int Status = -1;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "the child saw its parent's ids";
  EXPECT_EQ(MainThreadID(), Parent);
}

TEST(ThreadsSynchronize, RunsOnTheMainThreadAndCarriesResultsAndExceptionsBack) {
  std::atomic<DWORD> RanOn{0};
  int Result = 0;
  std::string Caught;
  auto* t = NewThread<TFuncThread>(false, [&](TFuncThread* Self) {
    int Value = 0;
    Self->Synchronize([&] {
      RanOn = GetCurrentThreadId();
      Value = 42;
    });
    Result = Value;
    try {
      Self->Synchronize([] { throw EConvertError("bad number"); });
    } catch (const EConvertError& e) {
      Caught = e.Message;
    }
  });
  EXPECT_NE(t->GetThreadID(), MainThreadID());
  t->WaitFor();  // serves the requests
  EXPECT_EQ(RanOn.load(), MainThreadID());
  EXPECT_EQ(Result, 42);
  EXPECT_EQ(Caught, "bad number");
  EXPECT_EQ(t->GetFatalException(), nullptr);
  delete t;
}

TEST(ThreadsSynchronize, QueuedMethodsRunInOrderWithoutBlockingTheWorker) {
  std::vector<int> Order;
  std::atomic<int> Wakes{0};
  TWakeMainThread Previous = SetWakeMainThread([&] { ++Wakes; });
  auto* t = NewThread<TFuncThread>(false, [&](TFuncThread* Self) {
    for (int i = 1; i <= 3; ++i) Self->Queue([&Order, i] { Order.push_back(i); });
  });
  ASSERT_TRUE(SpinUntil([&] { return t->GetFinished(); }));
  EXPECT_TRUE(Order.empty());
  EXPECT_EQ(Wakes.load(), 3);
  EXPECT_EQ(WaitForSingleObject(SyncEvent(), 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CheckSynchronize());
  EXPECT_EQ(Order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(WaitForSingleObject(SyncEvent(), 0), WAIT_TIMEOUT);
  EXPECT_FALSE(CheckSynchronize());
  SetWakeMainThread(Previous);
  delete t;
}

TEST(ThreadsSynchronize, FreeingAThreadDropsItsQueuedMethods) {
  bool Ran = false;
  auto* t =
      NewThread<TFuncThread>(false, [&](TFuncThread* Self) { Self->Queue([&] { Ran = true; }); });
  ASSERT_TRUE(SpinUntil([&] { return t->GetFinished(); }));
  delete t;
  CheckSynchronize();
  EXPECT_FALSE(Ran);
}

TEST(ThreadsSynchronize, CheckSynchronizeOnlyOnTheMainThread) {
  std::thread([] { EXPECT_THROW(CheckSynchronize(), EThread); }).join();
}

// OnTerminate runs on the main thread before a self-freeing thread is
// freed; nobody joins that thread. FreeOnTerminate is set inside Execute.
TEST(ThreadsTerminate, SelfFreeingThreadRunsOnTerminateOnTheMainThreadFirst) {
  std::atomic<bool> Freed{false};
  std::atomic<DWORD> HandlerThread{0};
  std::atomic<bool> FreedBeforeHandler{false};
  auto* t = new TFuncThread(
      true, [](TFuncThread* Self) { Self->SetFreeOnTerminate(true); }, &Freed);
  t->OnTerminate = [&](TObject* Sender) {
    HandlerThread = GetCurrentThreadId();
    FreedBeforeHandler = Freed.load();
    EXPECT_EQ(Sender, t);
  };
  t->Resume();
  ASSERT_TRUE(SpinUntil([&] {
    CheckSynchronize();
    return Freed.load();
  }));
  EXPECT_EQ(HandlerThread.load(), MainThreadID());
  EXPECT_FALSE(FreedBeforeHandler.load());
}

TEST(ThreadsTerminate, ASelfSuspendedThreadRunsOnWhenResumed) {
  std::atomic<int> Step{0};
  auto* t = NewThread<TFuncThread>(false, [&](TFuncThread* Self) {
    Step = 1;
    Self->Suspend();
    Step = 2;
    Self->FReturnValue = 7;
  });
  ASSERT_TRUE(SpinUntil([&] { return Step == 1 && t->GetSuspended(); }));
  EXPECT_EQ(Step.load(), 1);
  EXPECT_THROW(t->Suspend(), EThread);  // only the thread itself may
  t->Resume();
  EXPECT_EQ(t->WaitFor(), 7);
  EXPECT_EQ(Step.load(), 2);
  EXPECT_FALSE(t->GetSuspended());
  delete t;
}

TEST(ThreadsTerminate, FreeEndsNeverStartedAndRunningThreads) {
  // Never started: Execute is skipped, OnTerminate still runs.
  std::atomic<bool> Executed{false};
  bool Terminated = false;
  auto* Idle = new TFuncThread(true, [&](TFuncThread*) { Executed = true; });
  Idle->OnTerminate = [&](TObject*) { Terminated = true; };
  EXPECT_TRUE(Idle->GetSuspended());
  delete Idle;
  EXPECT_FALSE(Executed.load());
  EXPECT_TRUE(Terminated);

  // Running: Free terminates it and waits, while its object is whole.
  std::atomic<int> Loops{0};
  std::atomic<bool> Finished{false};
  auto* Busy = NewThread<TFuncThread>(false, [&](TFuncThread* Self) {
    while (!Self->GetTerminated()) {
      ++Loops;
      Sleep(0);
    }
    Finished = true;
  });
  ASSERT_TRUE(SpinUntil([&] { return Loops > 0; }));
  // Freed on a helper, so a Free that never returns fails the test rather
  // than hanging the run.
  auto Freed = std::async(std::launch::async, [Busy] { delete Busy; });
  if (Freed.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "freeing a running thread did not return";
    std::abort();
  }
  EXPECT_TRUE(Finished.load());  // Execute ran to its end before the free
  const int After = Loops.load();
  Sleep(5);
  EXPECT_EQ(Loops.load(), After);  // and nothing runs any more
}

TEST(ThreadsTerminate, ExecuteExceptionIsKeptAndWaitForRefusesMisuse) {
  auto* t = NewThread<TFuncThread>(false, [](TFuncThread*) { throw EConvertError("oops"); });
  t->WaitFor();
  ASSERT_NE(t->GetFatalException(), nullptr);
  EXPECT_THROW(std::rethrow_exception(t->GetFatalException()), EConvertError);
  delete t;

  std::string Caught;
  auto* Self = NewThread<TFuncThread>(false, [&](TFuncThread* Me) {
    try {
      Me->WaitFor();
    } catch (const EThread& e) {
      Caught = e.Message;
    }
  });
  Self->WaitFor();
  EXPECT_FALSE(Caught.empty());
  delete Self;
}

DWORD PlainRoutine(void* p) {
  auto* Gate = static_cast<HANDLE*>(p);
  WaitForSingleObject(*Gate, INFINITE);
  return 5;
}

// A plain thread's handle is waitable beside other objects, as a message
// wait combines it with its queue.
TEST(ThreadsPlain, HandleIsWaitableBesideOtherObjects) {
  HANDLE Gate = CreateEvent(nullptr, 1, 0, nullptr);
  HANDLE Other = CreateEvent(nullptr, 0, 0, nullptr);
  DWORD Id = 0;
  HANDLE h = CreateThread(nullptr, 0, &PlainRoutine, &Gate, CREATE_SUSPENDED, &Id);
  ASSERT_NE(h, nullptr);
  EXPECT_NE(Id, 0u);
  DWORD Code = 0;
  EXPECT_EQ(GetExitCodeThread(h, &Code), 1);
  EXPECT_EQ(Code, STILL_ACTIVE);
  EXPECT_EQ(ResumeThread(h), 1u);
  EXPECT_EQ(ResumeThread(h), 0u);
  HANDLE Objects[] = {Other, h};
  SetEvent(Other);
  EXPECT_EQ(WaitForMultipleObjects(2, Objects, 0, INFINITE), WAIT_OBJECT_0);
  SetEvent(Gate);
  EXPECT_EQ(WaitForMultipleObjects(2, Objects, 0, INFINITE), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(GetExitCodeThread(h, &Code), 1);
  EXPECT_EQ(Code, 5u);
  EXPECT_EQ(CloseHandle(h), 1);
  EXPECT_EQ(ResumeThread(h), 0xFFFFFFFFu);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  CloseHandle(Gate);
  CloseHandle(Other);
}

// The process ends while other threads still wait: in a synchronised call
// to the main thread (an animation's painter), on an event, in a sleep, for
// another thread to end. Nothing they wait on is destroyed as it exits, so
// it ends then, whatever they wait for. Each road runs in a process of its
// own, bounded: one that waits for good is killed, and the road fails.
TEST(ThreadsExit, TheProcessEndsWhileOtherThreadsWait) {
  if (const char* Road = std::getenv("ZANDREL_EXIT_WHILE")) {
    const std::string Waits = Road;
    HANDLE Never = CreateEvent(nullptr, 1, 0, nullptr);
    auto Start = [](LPTHREAD_START_ROUTINE Routine, void* Parameter) {
      return CreateThread(nullptr, 0, Routine, Parameter, 0, nullptr);
    };
    auto WaitOnEvent = [](void* Event) -> DWORD { return WaitForSingleObject(Event, INFINITE); };
    if (Waits == "synchronize") {
      NewThread<TFuncThread>(false, [](TFuncThread* Self) { Self->Synchronize([] {}); });
      // The call waits for the main thread, which never serves it.
      ASSERT_EQ(WaitForSingleObject(SyncEvent(), INFINITE), WAIT_OBJECT_0);
    } else if (Waits == "event") {
      Start(WaitOnEvent, Never);
    } else if (Waits == "sleep") {
      Start([](void*) -> DWORD {
        Sleep(3600 * 1000);
        return 0;
      }, nullptr);
    } else if (Waits == "thread") {
      HANDLE Waiting = Start(WaitOnEvent, Never);
      Start(WaitOnEvent, Waiting);
    }
    // Time for the threads to reach their waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::exit(0);
  }
  for (const char* Waits : {"synchronize", "event", "sleep", "thread"}) {
    const ztest::TRun Run = ztest::RunThisTestAlone({std::string("ZANDREL_EXIT_WHILE=") + Waits});
    EXPECT_EQ(Run.Status, 0) << "the process did not end while a thread waited (" << Waits << ")\n"
                             << Run.Output;
  }
}

}  // namespace
