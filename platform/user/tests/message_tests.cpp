/*
 * Checks the user layer's message queue: order of posted, thread and quit messages, filters, and
 * the made-up WM_PAINT and WM_TIMER. It also covers timers on the test clock, exceptions thrown
 * out of handlers, sends across threads, send timeouts, Synchronize, wait functions and queue
 * status. Drain empties and dispatches what a filter matches and records the window and message of
 * each. TWorkerWindow gives a test a window that lives on another thread, subclassed through
 * MakeObjectInstance, and serves it either from a GetMessage loop or only inside a message wait. A
 * final stress test has four threads post and send to each other.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/rtl/syncobjs.h"
#include "platform/rtl/thread.h"
#include "platform/user/paint.h"
#include "platform/user/tests/user_test_util.h"

namespace plat::testing {
namespace {

using Messages = UserTest;

// Removes and dispatches each matching message and records its window and message. WM_QUIT is
// recorded but not dispatched, and it stops the drain. An empty queue gives an empty vector.
std::vector<std::pair<HWND, UINT>> Drain(HWND filter = nullptr, UINT lo = 0, UINT hi = 0) {
  std::vector<std::pair<HWND, UINT>> out;
  MSG m;
  while (PeekMessage(&m, filter, lo, hi, PM_REMOVE)) {
    out.push_back({m.hwnd, m.message});
    if (m.message == WM_QUIT) break;
    DispatchMessage(&m);
  }
  return out;
}

TEST_F(Messages, PostedOrderFiltersAndDroppedMessages) {
  HWND a = Make(WS_POPUP, Bounds(0, 0, 10, 10));
  HWND b = Make(WS_POPUP, Bounds(0, 0, 10, 10));
  // gone receives one posted message and is then destroyed, to show that its queued message
  // disappears with it.
  HWND gone = Make(WS_POPUP, Bounds(0, 0, 10, 10));
  for (UINT m : {WM_USER + 1, WM_USER + 100, WM_USER + 7000, 0x2421u, 0xB3E8u, 0xB3E9u,
                 UINT(CM_MOUSEENTER), UINT(CM_MOUSELEAVE)})
    PostMessage(a, m, 0, 0);
  PostMessage(b, WM_USER, 0, 0);
  PostMessage(gone, WM_USER, 0, 0);
  PostThreadMessage(GetCurrentThreadId(), WM_APP, 0, 0);
  DestroyWindow(gone);
  // Posting to a destroyed window fails.
  EXPECT_FALSE(PostMessage(gone, WM_USER, 0, 0));
  MSG m;
  // A window filter picks out b's message without removing it, so it still comes out later in
  // order.
  ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, UINT(WM_USER));
  // A message range takes only the matching messages, the four the test expects, in posting order.
  EXPECT_EQ(Drain(nullptr, 0xB000, 0xBFFF),
            (std::vector<std::pair<HWND, UINT>>{{a, 0xB3E8}, {a, 0xB3E9}, {a, CM_MOUSEENTER},
                                                {a, CM_MOUSELEAVE}}));
  // A window filter of -1 takes only thread messages, whose hwnd is null.
  EXPECT_EQ(Drain(reinterpret_cast<HWND>(-1)),
            (std::vector<std::pair<HWND, UINT>>{{nullptr, WM_APP}}));
  // What remains comes out in posting order. gone's message is not among it.
  EXPECT_EQ(Drain(), (std::vector<std::pair<HWND, UINT>>{{a, WM_USER + 1},
                                                          {a, WM_USER + 100},
                                                          {a, WM_USER + 7000},
                                                          {a, 0x2421},
                                                          {b, WM_USER}}));
  Log().Clear();
  Drain();
  EXPECT_EQ(Log().Count(nullptr, WM_USER), 0u);
}

TEST_F(Messages, MadeUpPaintAndTimerComeAfterPostedAndQuit) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 10, 10));
  // The timer is due at 100, and the clock is advanced exactly that far.
  SetTimer(a, 5, 100, nullptr);
  AdvanceTestClock(100);
  InvalidateRect(a, nullptr, FALSE);
  PostMessage(a, WM_USER, 0, 0);
  PostQuitMessage(3);
  MSG m;
  std::vector<UINT> order;
  for (int i = 0; i < 4 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    order.push_back(m.message);
    if (m.message == WM_QUIT) {
      EXPECT_EQ(m.wParam, 3u);
    }
    DispatchMessage(&m);  // the default paint validates
  }
  // Posted messages and WM_QUIT come before the made-up WM_PAINT and WM_TIMER. The loop stops at
  // four messages.
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_QUIT, WM_PAINT, WM_TIMER}));
  // Dispatching WM_PAINT validated the window and the clock has not moved, so nothing is left.
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  // WM_QUIT comes out of GetMessage whatever its filter; a bad window filter is -1.
  PostQuitMessage(9);
  // The filter excludes WM_QUIT, yet GetMessage returns it with result 0 and its exit code.
  EXPECT_EQ(GetMessage(&m, a, WM_USER, WM_USER), 0);
  EXPECT_EQ(m.wParam, 9u);
  EXPECT_EQ(GetMessage(&m, reinterpret_cast<HWND>(0x4242), 0, 0), -1);
}

TEST_F(Messages, TimersRestartCoalesceAndDie) {
  HWND a = Make(WS_POPUP, Bounds(0, 0, 10, 10));
  EXPECT_EQ(SetTimer(a, 7, 100, nullptr), 7u);
  AdvanceTestClock(60);
  // Restarting at 60 pushes the due time to 160. Checks at 120 find nothing, and the one at 160
  // finds one message.
  SetTimer(a, 7, 100, nullptr);  // restarts
  AdvanceTestClock(60);
  EXPECT_EQ(Log().Count(a, WM_TIMER), 0u);
  Drain();
  EXPECT_EQ(Log().Count(a, WM_TIMER), 0u);
  AdvanceTestClock(40);
  Drain();
  EXPECT_EQ(Log().Count(a, WM_TIMER), 1u);
  // Ten periods elapse, but only one WM_TIMER is produced.
  AdvanceTestClock(1000);  // missed periods make one message
  Drain();
  EXPECT_EQ(Log().Count(a, WM_TIMER), 2u);
  // A queued WM_TIMER goes with its timer.
  PostMessage(a, WM_TIMER, 7, 0);
  EXPECT_TRUE(KillTimer(a, 7));
  AdvanceTestClock(500);
  Drain();
  EXPECT_EQ(Log().Count(a, WM_TIMER), 2u);
  // A second kill fails because the timer is gone.
  EXPECT_FALSE(KillTimer(a, 7));
  // Timers of a destroyed window go with it.
  SetTimer(a, 1, 10, nullptr);
  DestroyWindow(a);
  AdvanceTestClock(50);
  EXPECT_TRUE(Drain().empty());
}

std::vector<UINT_PTR> gTimerCalls;
// RecordTimer logs the id it is called with. NeverCalled logs 9999, a marker the last check would
// notice.
void RecordTimer(HWND, UINT, UINT_PTR id, DWORD) { gTimerCalls.push_back(id); }
void NeverCalled(HWND, UINT, UINT_PTR id, DWORD) { gTimerCalls.push_back(9999); }

TEST_F(Messages, ThreadTimerProcRunsInsideNestedLoop) {
  gTimerCalls.clear();
  HWND a = Make(WS_POPUP, Bounds(0, 0, 10, 10));
  // A thread timer (no window) with id 0 gets an id chosen by the system.
  UINT_PTR id = SetTimer(nullptr, 0, 50, RecordTimer);
  ASSERT_NE(id, 0u);
  // Setting the same id again returns it and restarts the timer with the new 80 ms period.
  EXPECT_EQ(SetTimer(nullptr, id, 80, RecordTimer), id);  // same id restarts
  Log().Handlers[a] = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_USER) return std::nullopt;
    // Advancing 80 makes the timer due, so the nested loop dispatches one WM_TIMER and that calls
    // RecordTimer.
    AdvanceTestClock(80);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
      DispatchMessage(&msg);
      // Quits the nested loop after the first call, so the timer fires once.
      if (!gTimerCalls.empty()) PostQuitMessage(0);
    }
    PostQuitMessage(int(msg.wParam));  // a private loop hands WM_QUIT on
    return 1;
  };
  SendMessage(a, WM_USER, 0, 0);
  EXPECT_EQ(gTimerCalls, std::vector<UINT_PTR>{id});
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  KillTimer(nullptr, id);
  // A procedure that came in a posted message is never called.
  PostMessage(a, WM_TIMER, 1, reinterpret_cast<LPARAM>(&NeverCalled));
  Drain();
  EXPECT_EQ(gTimerCalls.size(), 1u);
}

TEST_F(Messages, ExceptionsPassThroughDispatchAndLeaveTheQueueSound) {
  HWND a = Make(WS_POPUP, Bounds(0, 0, 10, 10));
  Log().Handlers[a] = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Throws only for WM_USER and lets every other message take default handling.
    if (m == WM_USER) throw std::runtime_error("handler failed");
    return std::nullopt;
  };
  SetTimer(a, 1, 10, nullptr);
  // Queue order is WM_USER+1, WM_USER, WM_USER+2. The throw on WM_USER leaves WM_USER+2 queued.
  PostMessage(a, WM_USER + 1, 0, 0);
  PostMessage(a, WM_USER, 0, 0);
  PostMessage(a, WM_USER + 2, 0, 0);
  // Out of a nested loop inside a sent message, through both loops.
  Log().Handlers[a] = [inner = Log().Handlers[a]](HWND h, UINT m, WPARAM w,
                                                  LPARAM l) -> std::optional<LRESULT> {
    if (m != WM_USER + 9) return inner(h, m, w, l);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
    return 0;
  };
  // The nested loop handles WM_USER+1, then the throw on WM_USER leaves the loop and the
  // SendMessage, both of which let it pass.
  EXPECT_THROW(SendMessage(a, WM_USER + 9, 0, 0), std::runtime_error);
  EXPECT_FALSE(InSendMessage());
  AdvanceTestClock(10);
  // The send state is cleared, WM_USER+2 is still queued, the timer fires after the clock
  // advances, and the window survives.
  EXPECT_EQ(Drain(), (std::vector<std::pair<HWND, UINT>>{{a, WM_USER + 2}, {a, WM_TIMER}}));
  EXPECT_EQ(Log().Count(a, WM_USER + 1), 1u);
  EXPECT_TRUE(IsWindow(a));
}

// A window on its own thread that serves messages until told to stop.
struct TWorkerWindow {
  // Published only after the window is subclassed. The constructor spins on it, so callers never
  // see a window without its procedure.
  std::atomic<HWND> Wnd{nullptr};
  std::atomic<bool> Stop{false};
  // A manual-reset event that stays unsignaled until Finish, so a wait on it ends only through
  // Finish or a sent message.
  HANDLE Go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::thread Thread;

  explicit TWorkerWindow(bool waitLoop, std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> proc) {
    Thread = std::thread([this, waitLoop, proc] {
      HWND h = CreateWindowEx(0, kPlainClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                              nullptr);
      // Routes every message the window gets to proc and stores proc's result.
      WNDPROC instance = MakeObjectInstance(
          [h, proc](TMessage& m) { m.Result = proc(h, m.Msg, m.WParam, m.LParam); });
      SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(instance));
      Wnd = h;
      if (waitLoop) {
        // Serves sent messages inside a message wait only.
        while (!Stop) MsgWaitForMultipleObjects(1, &Go, FALSE, INFINITE, QS_POSTMESSAGE);
      } else {
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
      }
      // Destroys the window before freeing the instance its procedure points to.
      DestroyWindow(h);
      FreeObjectInstance(instance);
    });
    while (!Wnd) std::this_thread::yield();
  }
  // Stop and Go end the wait loop, and WM_QUIT ends the GetMessage loop. Finish can be called more
  // than once: the join happens only while the thread is joinable.
  void Finish() {
    Stop = true;
    SetEvent(Go);
    PostMessage(Wnd, WM_QUIT, 0, 0);
    PostThreadMessage(0, 0, 0, 0);
    if (Thread.joinable()) Thread.join();
  }
  ~TWorkerWindow() {
    Finish();
    CloseHandle(Go);
  }
};

TEST_F(Messages, CrossThreadSendsAreServedInLoopsAndWaits) {
  HWND mine = Make(WS_POPUP, Bounds(0, 0, 10, 10));
  Log().Handlers[mine] = [](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_USER + 2) return LRESULT(w * 10);
    return std::nullopt;
  };
  for (bool waitLoop : {false, true}) {
    TWorkerWindow worker(waitLoop, [mine](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      // Answers w+1 only when the message was sent, so 41 gives 42 and a dispatch that was not a
      // send gives -1.
      if (m == WM_USER) return InSendMessage() ? LRESULT(w + 1) : -1;
      // Sends back to the blocked sender, which serves it while it waits.
      if (m == WM_USER + 1) return SendMessage(mine, WM_USER + 2, w, 0) + 1;
      if (m == WM_USER + 3 && !InSendMessage()) PostQuitMessage(0);
      return DefWindowProc(h, m, w, l);
    });
    EXPECT_EQ(SendMessage(worker.Wnd, WM_USER, 41, 0), 42) << waitLoop;
    EXPECT_EQ(SendMessage(worker.Wnd, WM_USER + 1, 4, 0), 41) << waitLoop;
    EXPECT_FALSE(InSendMessage());
    HWND w = worker.Wnd;
    worker.Finish();
    // The window's thread has ended: sends and posts fail cleanly.
    EXPECT_EQ(SendMessage(w, WM_USER, 1, 0), 0);
    EXPECT_FALSE(PostMessage(w, WM_USER, 0, 0));
  }
}

TEST_F(Messages, SendTimeoutEndsOnTheClock) {
  HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<HWND> wnd{nullptr};
  std::thread busy([&] {
    HWND h = CreateWindowEx(0, kPlainClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                            nullptr);
    wnd = h;
    // The thread owns the window but serves no messages until released, so the send cannot be
    // answered.
    WaitForSingleObject(release, INFINITE);  // serves nothing meanwhile
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    DestroyWindow(h);
  });
  while (!wnd) std::this_thread::yield();
  std::atomic<bool> done{false};
  DWORD_PTR result = 77;
  LRESULT ok = 1;
  std::thread sender([&] {
    ok = SendMessageTimeout(wnd, WM_USER, 0, 0, SMTO_NORMAL, 500, &result);
    done = true;
  });
  while (TestClockWaiters() < 1) std::this_thread::yield();
  AdvanceTestClock(500);
  sender.join();
  EXPECT_TRUE(done);
  // The timeout expires after exactly 500 ms of test clock, and SendMessageTimeout returns 0.
  EXPECT_EQ(ok, 0);
  // Releases the busy thread, which drains its queue and destroys the window, so it can be joined.
  SetEvent(release);
  busy.join();
  CloseHandle(release);
}

class TSyncWorker : public TThread {
 public:
  // Passes false to TThread, with the counter shared with the test.
  explicit TSyncWorker(std::atomic<int>* ran) : TThread(false), FRan(ran) {}

 protected:
  void Execute() override {
    Synchronize([this] {
      // Stores 2 when the call runs on the main thread and 1 otherwise. PostQuitMessage(4)
      // therefore reaches whichever thread ran the call.
      FRan->store(int(GetCurrentThreadId() == MainThreadID()) + 1);
      PostQuitMessage(4);
    });
  }

 private:
  std::atomic<int>* FRan;
};

TEST_F(Messages, SynchronizeIsServedInsideANestedLoop) {
  HWND a = Make(WS_POPUP, Bounds(0, 0, 10, 10));
  std::atomic<int> ran{0};
  int quitCode = -1;
  TSyncWorker* worker = nullptr;
  Log().Handlers[a] = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_USER) return std::nullopt;
    // The worker is started inside a sent message, so its Synchronize call must be served by the
    // nested GetMessage loop below.
    worker = NewThread<TSyncWorker>(&ran);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
    quitCode = int(msg.wParam);
    return 0;
  };
  SendMessage(a, WM_USER, 0, 0);
  // The call ran on the main thread, and its quit code 4 ended the nested loop.
  EXPECT_EQ(ran.load(), 2);  // ran on the main thread
  EXPECT_EQ(quitCode, 4);
  // The worker is waited for before deletion, so it is not freed while still running.
  worker->WaitFor();
  delete worker;
}

TEST_F(Messages, WaitMessageAndQueueStatus) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 10, 10));
  Drain();
  // Drain has emptied the queue and cleared the status, so nothing is flagged.
  EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), 0u);
  PostMessage(a, WM_USER, 0, 0);
  InvalidateRect(a, nullptr, TRUE);
  DWORD s = GetQueueStatus(QS_ALLINPUT);
  // A posted message and an invalidation set QS_POSTMESSAGE and QS_PAINT in the high word.
  EXPECT_EQ(HIWORD(s) & (QS_POSTMESSAGE | QS_PAINT), DWORD(QS_POSTMESSAGE | QS_PAINT));
  EXPECT_TRUE(WaitMessage());
  // With no handles, WAIT_OBJECT_0 means input is waiting. After Drain, a zero timeout gives
  // WAIT_TIMEOUT.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
  Drain();
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), DWORD(WAIT_TIMEOUT));
  HANDLE e = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  // An already-signaled event satisfies the wait at once.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
  CloseHandle(e);
}

// Four threads post and send to each other's windows.
using ThreadsMessages = UserTest;

TEST_F(ThreadsMessages, FourThreadsPostAndSendToEachOther) {
  constexpr int kThreads = 4, kRounds = 150;
  // Each thread publishes its window here. ready serves as two barriers in turn: one at kThreads,
  // one at 2 * kThreads.
  std::atomic<HWND> wnds[kThreads] = {};
  std::atomic<int> ready{0};
  std::atomic<int> posted[kThreads] = {}, sent[kThreads] = {}, answers[kThreads] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      HWND h = CreateWindowEx(0, kPlainClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                              nullptr);
      // Counts posts and sends for thread t. A send answers WParam + 1, and everything else takes
      // default handling.
      WNDPROC proc = MakeObjectInstance([&, t, h](TMessage& m) {
        if (m.Msg == WM_USER) ++posted[t];
        else if (m.Msg == WM_USER + 1) {
          ++sent[t];
          m.Result = LRESULT(m.WParam) + 1;
        } else m.Result = DefWindowProc(h, m.Msg, m.WParam, m.LParam);
      });
      SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
      wnds[t] = h;
      ++ready;
      while (ready < kThreads) std::this_thread::yield();
      MSG m;
      for (int r = 0; r < kRounds; ++r)
        for (int o = 0; o < kThreads; ++o) {
          if (o == t) continue;
          PostMessage(wnds[o], WM_USER, 0, 0);
          // An answer counts when it equals the round number plus one. While this send waits, the
          // other threads' sends to this thread are served.
          if (SendMessage(wnds[o], WM_USER + 1, WPARAM(r), 0) == r + 1) ++answers[t];
          while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
        }
      // 3 other threads times 150 rounds gives 450 posts and 450 sends expected per thread.
      constexpr int kExpected = (kThreads - 1) * kRounds;
      while (posted[t] < kExpected || sent[t] < kExpected) {
        // Blocks until any input arrives, then drains, until every post and send has reached this
        // thread.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
      }
      // Others may still wait for answers from this thread.
      ++ready;
      while (ready < 2 * kThreads) {
        // Waiting with timeout 0 serves any send still aimed at this window while the thread spins
        // toward the second barrier, so no window is destroyed while another thread may still send
        // to it.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
        std::this_thread::yield();
      }
      DestroyWindow(h);
      FreeObjectInstance(proc);
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(posted[t], (kThreads - 1) * kRounds);
    EXPECT_EQ(sent[t], (kThreads - 1) * kRounds);
    EXPECT_EQ(answers[t], (kThreads - 1) * kRounds);
  }
}

}  // namespace
}  // namespace plat::testing
