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

void BasePingPong(benchmark::State& state) {
  std::mutex lock;
  std::condition_variable cv;
  int turn = 0;  // 0: main's, 1: the other's, 2: stop
  std::thread other([&] {
    std::unique_lock l(lock);
    for (;;) {
      cv.wait(l, [&] { return turn != 0; });
      if (turn == 2) return;
      turn = 0;
      cv.notify_all();
    }
  });
  for (auto _ : state) {
    std::unique_lock l(lock);
    turn = 1;
    cv.notify_all();
    cv.wait(l, [&] { return turn == 0; });
  }
  {
    std::lock_guard l(lock);
    turn = 2;
  }
  cv.notify_all();
  other.join();
  state.SetBytesProcessed(state.iterations());
}

const char* PlainClass() {
  static const char* name = [] {
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "BenchPlain";
    RegisterClass(&wc);
    return "BenchPlain";
  }();
  return name;
}

HWND MakeWindow() {
  return CreateWindowEx(0, PlainClass(), "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                        nullptr);
}

void PostPeekSameThread(benchmark::State& state) {
  HWND h = MakeWindow();
  MSG m;
  for (auto _ : state) {
    PostMessage(h, WM_USER, 0, 0);
    PeekMessage(&m, nullptr, 0, 0, PM_REMOVE);
    DispatchMessage(&m);
  }
  DestroyWindow(h);
  state.SetBytesProcessed(state.iterations());
}

// The worker answers every WM_USER posted to its window by posting back.
void PostAcrossThreads(benchmark::State& state) {
  HWND mine = MakeWindow();
  std::atomic<HWND> theirs{nullptr};
  std::thread worker([&] {
    HWND h = MakeWindow();
    theirs = h;
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0)
      if (m.message == WM_USER) PostMessage(mine, WM_USER, 0, 0);
    DestroyWindow(h);
  });
  while (!theirs) std::this_thread::yield();
  MSG m;
  for (auto _ : state) {
    PostMessage(theirs, WM_USER, 0, 0);
    GetMessage(&m, nullptr, 0, 0);
  }
  PostMessage(theirs, WM_QUIT, 0, 0);
  worker.join();
  DestroyWindow(mine);
  state.SetBytesProcessed(state.iterations());
}

void SendAcrossThreads(benchmark::State& state) {
  std::atomic<HWND> theirs{nullptr};
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    HWND h = MakeWindow();
    theirs = h;
    MSG m;
    while (!stop && GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    DestroyWindow(h);
  });
  while (!theirs) std::this_thread::yield();
  for (auto _ : state) SendMessage(theirs, WM_USER, 0, 0);
  stop = true;
  PostMessage(theirs, WM_QUIT, 0, 0);
  worker.join();
  state.SetBytesProcessed(state.iterations());
}

BENCHMARK(BasePingPong)->UseRealTime();
BENCHMARK(PostPeekSameThread);
BENCHMARK(PostAcrossThreads)->UseRealTime();
BENCHMARK(SendAcrossThreads)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return RunWithRatios(argc, argv, "BasePingPong", "vs condvar");
}
