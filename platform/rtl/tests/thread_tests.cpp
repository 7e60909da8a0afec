#include <gtest/gtest.h>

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

using namespace plat;
using plat_test::SpinUntil;

namespace {

// Runs a function as the thread's Execute.
class TFuncThread : public TThread {
 public:
  TFuncThread(bool suspended, std::function<void(TFuncThread*)> body,
              std::atomic<bool>* freed = nullptr)
      : TThread(suspended), body_(std::move(body)), freed_(freed) {}
  ~TFuncThread() override {
    if (freed_ != nullptr) *freed_ = true;
  }
  using TThread::ReturnValue;

 protected:
  void Execute() override { body_(this); }

 private:
  std::function<void(TFuncThread*)> body_;
  std::atomic<bool>* freed_;
};

TEST(ThreadsSynchronize, RunsOnTheMainThreadAndCarriesResultsAndExceptionsBack) {
  std::atomic<DWORD> ranOn{0};
  int result = 0;
  std::string caught;
  auto* t = NewThread<TFuncThread>(false, [&](TFuncThread* self) {
    int value = 0;
    self->Synchronize([&] {
      ranOn = GetCurrentThreadId();
      value = 42;
    });
    result = value;
    try {
      self->Synchronize([] { throw EConvertError("bad number"); });
    } catch (const EConvertError& e) {
      caught = e.Message;
    }
  });
  EXPECT_NE(t->GetThreadID(), MainThreadID());
  t->WaitFor();  // serves the requests
  EXPECT_EQ(ranOn.load(), MainThreadID());
  EXPECT_EQ(result, 42);
  EXPECT_EQ(caught, "bad number");
  EXPECT_EQ(t->GetFatalException(), nullptr);
  delete t;
}

TEST(ThreadsSynchronize, QueuedMethodsRunInOrderWithoutBlockingTheWorker) {
  std::vector<int> order;
  std::atomic<int> wakes{0};
  TWakeMainThread previous = SetWakeMainThread([&] { ++wakes; });
  auto* t = NewThread<TFuncThread>(false, [&](TFuncThread* self) {
    for (int i = 1; i <= 3; ++i) self->Queue([&order, i] { order.push_back(i); });
  });
  ASSERT_TRUE(SpinUntil([&] { return t->GetFinished(); }));
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(wakes.load(), 3);
  EXPECT_EQ(WaitForSingleObject(SyncEvent(), 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CheckSynchronize());
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(WaitForSingleObject(SyncEvent(), 0), WAIT_TIMEOUT);
  EXPECT_FALSE(CheckSynchronize());
  SetWakeMainThread(previous);
  delete t;
}

TEST(ThreadsSynchronize, FreeingAThreadDropsItsQueuedMethods) {
  bool ran = false;
  auto* t =
      NewThread<TFuncThread>(false, [&](TFuncThread* self) { self->Queue([&] { ran = true; }); });
  ASSERT_TRUE(SpinUntil([&] { return t->GetFinished(); }));
  delete t;
  CheckSynchronize();
  EXPECT_FALSE(ran);
}

TEST(ThreadsSynchronize, CheckSynchronizeOnlyOnTheMainThread) {
  std::thread([] { EXPECT_THROW(CheckSynchronize(), EThread); }).join();
}

// OnTerminate runs on the main thread before a self-freeing thread is
// freed; nobody joins that thread. FreeOnTerminate is set inside Execute.
TEST(ThreadsTerminate, SelfFreeingThreadRunsOnTerminateOnTheMainThreadFirst) {
  std::atomic<bool> freed{false};
  std::atomic<DWORD> handlerThread{0};
  std::atomic<bool> freedBeforeHandler{false};
  auto* t = new TFuncThread(
      true, [](TFuncThread* self) { self->SetFreeOnTerminate(true); }, &freed);
  t->OnTerminate = [&](TObject* Sender) {
    handlerThread = GetCurrentThreadId();
    freedBeforeHandler = freed.load();
    EXPECT_EQ(Sender, t);
  };
  t->Resume();
  ASSERT_TRUE(SpinUntil([&] {
    CheckSynchronize();
    return freed.load();
  }));
  EXPECT_EQ(handlerThread.load(), MainThreadID());
  EXPECT_FALSE(freedBeforeHandler.load());
}

TEST(ThreadsTerminate, ASelfSuspendedThreadRunsOnWhenResumed) {
  std::atomic<int> step{0};
  auto* t = NewThread<TFuncThread>(false, [&](TFuncThread* self) {
    step = 1;
    self->Suspend();
    step = 2;
    self->ReturnValue = 7;
  });
  ASSERT_TRUE(SpinUntil([&] { return step == 1 && t->GetSuspended(); }));
  EXPECT_EQ(step.load(), 1);
  EXPECT_THROW(t->Suspend(), EThread);  // only the thread itself may
  t->Resume();
  EXPECT_EQ(t->WaitFor(), 7);
  EXPECT_EQ(step.load(), 2);
  EXPECT_FALSE(t->GetSuspended());
  delete t;
}

TEST(ThreadsTerminate, FreeEndsNeverStartedAndRunningThreads) {
  // Never started: Execute is skipped, OnTerminate still runs.
  std::atomic<bool> executed{false};
  bool terminated = false;
  auto* idle = new TFuncThread(true, [&](TFuncThread*) { executed = true; });
  idle->OnTerminate = [&](TObject*) { terminated = true; };
  EXPECT_TRUE(idle->GetSuspended());
  delete idle;
  EXPECT_FALSE(executed.load());
  EXPECT_TRUE(terminated);

  // Running: Free terminates it and waits, while its object is whole.
  std::atomic<int> loops{0};
  std::atomic<bool> finished{false};
  auto* busy = NewThread<TFuncThread>(false, [&](TFuncThread* self) {
    while (!self->GetTerminated()) {
      ++loops;
      Sleep(0);
    }
    finished = true;
  });
  ASSERT_TRUE(SpinUntil([&] { return loops > 0; }));
  // Freed on a helper, so a Free that never returns fails the test rather
  // than hanging the run.
  auto freed = std::async(std::launch::async, [busy] { delete busy; });
  if (freed.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "freeing a running thread did not return";
    std::abort();
  }
  EXPECT_TRUE(finished.load());  // Execute ran to its end before the free
  const int after = loops.load();
  Sleep(5);
  EXPECT_EQ(loops.load(), after);  // and nothing runs any more
}

TEST(ThreadsTerminate, ExecuteExceptionIsKeptAndWaitForRefusesMisuse) {
  auto* t = NewThread<TFuncThread>(false, [](TFuncThread*) { throw EConvertError("oops"); });
  t->WaitFor();
  ASSERT_NE(t->GetFatalException(), nullptr);
  EXPECT_THROW(std::rethrow_exception(t->GetFatalException()), EConvertError);
  delete t;

  std::string caught;
  auto* self = NewThread<TFuncThread>(false, [&](TFuncThread* me) {
    try {
      me->WaitFor();
    } catch (const EThread& e) {
      caught = e.Message;
    }
  });
  self->WaitFor();
  EXPECT_FALSE(caught.empty());
  delete self;
}

DWORD PlainRoutine(void* p) {
  auto* gate = static_cast<HANDLE*>(p);
  WaitForSingleObject(*gate, INFINITE);
  return 5;
}

// A plain thread's handle is waitable beside other objects, as a message
// wait combines it with its queue.
TEST(ThreadsPlain, HandleIsWaitableBesideOtherObjects) {
  HANDLE gate = CreateEvent(nullptr, 1, 0, nullptr);
  HANDLE other = CreateEvent(nullptr, 0, 0, nullptr);
  DWORD id = 0;
  HANDLE h = CreateThread(nullptr, 0, &PlainRoutine, &gate, CREATE_SUSPENDED, &id);
  ASSERT_NE(h, nullptr);
  EXPECT_NE(id, 0u);
  DWORD code = 0;
  EXPECT_EQ(GetExitCodeThread(h, &code), 1);
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(ResumeThread(h), 1u);
  EXPECT_EQ(ResumeThread(h), 0u);
  HANDLE objects[] = {other, h};
  SetEvent(other);
  EXPECT_EQ(WaitForMultipleObjects(2, objects, 0, INFINITE), WAIT_OBJECT_0);
  SetEvent(gate);
  EXPECT_EQ(WaitForMultipleObjects(2, objects, 0, INFINITE), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(GetExitCodeThread(h, &code), 1);
  EXPECT_EQ(code, 5u);
  EXPECT_EQ(CloseHandle(h), 1);
  EXPECT_EQ(ResumeThread(h), 0xFFFFFFFFu);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  CloseHandle(gate);
  CloseHandle(other);
}

}  // namespace
