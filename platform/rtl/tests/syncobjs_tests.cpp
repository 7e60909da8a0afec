#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/syncobjs.h"
#include "sync_helpers.h"

using namespace plat;
using plat_test::SpinUntil;
using plat_test::WaitForWaiters;

namespace {

using ThreadsClock = plat_test::TestClockFixture;
using ThreadsEvents = plat_test::TestClockFixture;

TEST_F(ThreadsClock, TicksWrapAroundThirtyTwoBits) {
  const DWORD start = GetTickCount();
  EXPECT_EQ(start, 0xFFFFFFF0u);
  AdvanceTestClock(0x20);
  EXPECT_EQ(GetTickCount(), 0x10u);
  EXPECT_EQ(timeGetTime(), 0x10u);
  EXPECT_EQ(static_cast<DWORD>(GetTickCount() - start), 0x20u);
  EXPECT_EQ(GetTickCount64(), 0x100000010u);
  EXPECT_THROW(SetTestClock(5), EInvalidOperation);
}

TEST_F(ThreadsClock, WallTimeFollowsVirtualTicks) {
  EXPECT_EQ(ClockWallMilliseconds(), kTestClockDefaultWall);
  AdvanceTestClock(86400000);
  EXPECT_EQ(ClockWallMilliseconds(), kTestClockDefaultWall + 86400000);
}

TEST(ThreadsClockReal, RealClockIsMonotonicAndRefusesMoves) {
  uint64_t a = GetTickCount64();
  uint64_t b = GetTickCount64();
  EXPECT_LE(a, b);
  EXPECT_GT(ClockWallMilliseconds(), kTestClockDefaultWall);
  EXPECT_THROW(AdvanceTestClock(1), EInvalidOperation);
}

// A timed wait ends when the clock reaches its deadline, and not one
// millisecond before; Sleep does the same.
TEST_F(ThreadsClock, TimedWaitsEndExactlyAtTheirDeadline) {
  HANDLE ev = CreateEvent(nullptr, 1, 0, nullptr);
  std::atomic<DWORD> waitResult{1234};
  std::atomic<bool> slept{false};
  std::thread waiter([&] { waitResult = WaitForSingleObject(ev, 100); });
  std::thread sleeper([&] {
    Sleep(150);
    slept = true;
  });
  ASSERT_TRUE(WaitForWaiters(2));
  AdvanceTestClock(99);
  EXPECT_EQ(TestClockWaiters(), 2u);
  AdvanceTestClock(1);
  EXPECT_EQ(TestClockWaiters(), 1u);  // the wait had ended when Advance returned
  waiter.join();
  EXPECT_EQ(waitResult.load(), WAIT_TIMEOUT);
  EXPECT_FALSE(slept.load());
  AdvanceTestClock(50);
  EXPECT_EQ(TestClockWaiters(), 0u);
  sleeper.join();
  EXPECT_TRUE(slept.load());
  CloseHandle(ev);
}

TEST_F(ThreadsClock, ListenersHearEveryMove) {
  std::vector<uint64_t> heard;
  int id = AddClockListener([&](uint64_t now) { heard.push_back(now); });
  AdvanceTestClock(10);
  SetTestClock(0x100000000u);
  RemoveClockListener(id);
  AdvanceTestClock(1);
  EXPECT_EQ(heard, (std::vector<uint64_t>{0xFFFFFFFAu, 0x100000000u}));
}

// A wait begun under the test clock keeps its remaining time when the real
// clock returns, so a forgotten worker does not hang.
TEST(ThreadsClockSwitch, WaitCarriesOverToTheRealClock) {
  InstallTestClock();
  std::atomic<bool> done{false};
  std::thread t([&] {
    Sleep(20);
    done = true;
  });
  ASSERT_TRUE(WaitForWaiters(1));
  AdvanceTestClock(10);
  EXPECT_FALSE(done.load());
  UninstallTestClock();
  t.join();
  EXPECT_TRUE(done.load());
}

TEST_F(ThreadsEvents, AutoResetReleasesExactlyOneWaiter) {
  HANDLE ev = CreateEvent(nullptr, 0, 0, nullptr);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i)
    waiters.emplace_back([&] {
      EXPECT_EQ(WaitForSingleObject(ev, INFINITE), WAIT_OBJECT_0);
      ++released;
    });
  SetEvent(ev);
  ASSERT_TRUE(SpinUntil([&] { return released.load() == 1; }));
  // The one release consumed the signal.
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
  SetEvent(ev);
  for (auto& t : waiters) t.join();
  EXPECT_EQ(released.load(), 2);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
  CloseHandle(ev);
}

TEST_F(ThreadsEvents, ManualResetReleasesEveryWaiterUntilReset) {
  HANDLE ev = CreateEvent(nullptr, 1, 0, nullptr);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      WaitForSingleObject(ev, INFINITE);
      ++released;
    });
  SetEvent(ev);
  for (auto& t : waiters) t.join();
  EXPECT_EQ(released.load(), 3);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
  ResetEvent(ev);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
  CloseHandle(ev);
}

TEST(ThreadsEventsSingle, WaitForMultipleAnyAllAndFailures) {
  HANDLE a = CreateEvent(nullptr, 1, 0, nullptr);
  HANDLE b = CreateEvent(nullptr, 0, 1, nullptr);
  HANDLE both[] = {a, b};
  EXPECT_EQ(WaitForMultipleObjects(2, both, 0, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, both, 0, 0), WAIT_TIMEOUT);  // b was auto-reset
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(2, both, 1, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);  // "all" took nothing
  SetEvent(a);
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(2, both, 1, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);  // "all" took b

  EXPECT_EQ(WaitForMultipleObjects(0, both, 0, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
  EXPECT_EQ(CloseHandle(a), 1);
  EXPECT_EQ(CloseHandle(a), 0);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_FAILED);
  EXPECT_EQ(SetEvent(a), 0);
  EXPECT_EQ(WaitForMultipleObjects(2, both, 0, INFINITE), WAIT_FAILED);
  CloseHandle(b);
}

TEST(ThreadsCriticalSection, ReentrantForTheOwnerExclusiveForOthers) {
  TRTLCriticalSection cs;
  InitializeCriticalSection(cs);
  EnterCriticalSection(cs);
  EXPECT_EQ(TryEnterCriticalSection(cs), 1);  // the owner again
  std::thread([&] { EXPECT_EQ(TryEnterCriticalSection(cs), 0); }).join();
  LeaveCriticalSection(cs);
  std::thread([&] { EXPECT_EQ(TryEnterCriticalSection(cs), 0); }).join();
  LeaveCriticalSection(cs);
  std::thread([&] {
    EXPECT_EQ(TryEnterCriticalSection(cs), 1);
    LeaveCriticalSection(cs);
  }).join();
  DeleteCriticalSection(cs);
  EXPECT_THROW(EnterCriticalSection(cs), EInvalidOperation);

  TCriticalSection section;
  section.Enter();
  section.Acquire();
  std::thread([&] { EXPECT_FALSE(section.TryEnter()); }).join();
  section.Release();
  section.Leave();
  std::thread([&] {
    EXPECT_TRUE(section.TryEnter());
    section.Leave();
  }).join();
}

}  // namespace
