// Posted-message round trips within a thread and across threads, beside a
// plain mutex-and-condition-variable ping-pong between two threads (what any
// cross-thread hand-off costs at least). The "MB/s" column of the ratio table
// reads as millions of round trips per second.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "bench/ratio_reporter.h"
#include "platform/user/queue.h"
#include "platform/user/user.h"

namespace {

using namespace plat;

// Each iteration is one round trip: main hands the turn over with Turn = 1 and waits until the
// other thread sets it back to 0. Both waits take a predicate, so a wake that comes before its
// wait is not lost.
void BasePingPong(benchmark::State& State) {
  std::mutex Lock;
  std::condition_variable Wake;
  int Turn = 0;  // 0: main's, 1: the other's, 2: stop
  std::thread Other([&] {
    std::unique_lock l(Lock);
    for (;;) {
      Wake.wait(l, [&] { return Turn != 0; });
      if (Turn == 2) return;
      Turn = 0;
      Wake.notify_all();
    }
  });
  // The lock is held from setting Turn until the wait releases it, so the other thread cannot
  // reply before main is waiting.
  for (auto _ : State) {
    std::unique_lock l(Lock);
    Turn = 1;
    Wake.notify_all();
    Wake.wait(l, [&] { return Turn == 0; });
  }
  {
    std::lock_guard l(Lock);
    Turn = 2;
  }
  Wake.notify_all();
  Other.join();
  State.SetBytesProcessed(State.iterations());
}

// The static local runs its initialiser only once, even across threads, so the class is registered
// once per process although every benchmark here makes windows with it.
const char* PlainClass() {
  static const char* Name = [] {
    WNDCLASS Wc;
    Wc.lpfnWndProc = DefWindowProc;
    Wc.lpszClassName = "BenchPlain";
    RegisterClass(&Wc);
    return "BenchPlain";
  }();
  return Name;
}

HWND MakeWindow() {
  return CreateWindowEx(0, PlainClass(), "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                        nullptr);
}

void PostPeekSameThread(benchmark::State& State) {
  HWND h = MakeWindow();
  MSG m;
  for (auto _ : State) {
    // Nothing else posts to this thread's queue, so each PeekMessage takes the message just
    // posted.
    PostMessage(h, WM_USER, 0, 0);
    PeekMessage(&m, nullptr, 0, 0, PM_REMOVE);
    DispatchMessage(&m);
  }
  DestroyWindow(h);
  State.SetBytesProcessed(State.iterations());
}

// The worker answers every WM_USER posted to its window by posting back.
void PostAcrossThreads(benchmark::State& State) {
  // Mine belongs to the main thread, so the worker's replies land in the queue that the timed
  // loop's GetMessage reads.
  HWND Mine = MakeWindow();
  std::atomic<HWND> Theirs{nullptr};
  std::thread Worker([&] {
    HWND h = MakeWindow();
    Theirs = h;
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0)
      if (m.message == WM_USER) PostMessage(Mine, WM_USER, 0, 0);
    DestroyWindow(h);
  });
  while (!Theirs) std::this_thread::yield();
  MSG m;
  for (auto _ : State) {
    PostMessage(Theirs, WM_USER, 0, 0);
    GetMessage(&m, nullptr, 0, 0);
  }
  // WM_QUIT makes the worker's GetMessage return 0, which ends its loop.
  PostMessage(Theirs, WM_QUIT, 0, 0);
  Worker.join();
  DestroyWindow(Mine);
  State.SetBytesProcessed(State.iterations());
}

void SendAcrossThreads(benchmark::State& State) {
  std::atomic<HWND> Theirs{nullptr};
  std::atomic<bool> Stop{false};
  std::thread Worker([&] {
    HWND h = MakeWindow();
    Theirs = h;
    MSG m;
    while (!Stop && GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    DestroyWindow(h);
  });
  while (!Theirs) std::this_thread::yield();
  // Each SendMessage targets the worker's window, so it waits for the worker's loop to dispatch
  // it.
  for (auto _ : State) SendMessage(Theirs, WM_USER, 0, 0);
  Stop = true;
  PostMessage(Theirs, WM_QUIT, 0, 0);
  Worker.join();
  State.SetBytesProcessed(State.iterations());
}

BENCHMARK(BasePingPong)->UseRealTime();
BENCHMARK(PostPeekSameThread);
BENCHMARK(PostAcrossThreads)->UseRealTime();
BENCHMARK(SendAcrossThreads)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return RunWithRatios(argc, argv, "BasePingPong", "vs condvar");
}
