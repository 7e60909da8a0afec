/*
 * Tests for the virtual test clock, events, waits and critical sections. The ThreadsClock and
 * ThreadsEvents fixtures install the test clock at tick 0xFFFFFFF0 and remove it afterwards. Timed
 * waits there end only when AdvanceTestClock moves the clock past their deadline. A test first
 * spins until the expected number of waits is pending and then moves the clock. Tests without a
 * fixture run on the real clock.
 */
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

// Starting at 0xFFFFFFF0, an advance of 0x20 reaches 0x100000010 on the 64-bit count, and the low
// 32 bits wrap to 0x10.
TEST_F(ThreadsClock, TicksWrapAroundThirtyTwoBits) {
  const DWORD Start = GetTickCount();
  EXPECT_EQ(Start, 0xFFFFFFF0u);
  AdvanceTestClock(0x20);
  EXPECT_EQ(GetTickCount(), 0x10u);
  EXPECT_EQ(timeGetTime(), 0x10u);
  // Unsigned 32-bit subtraction still gives the elapsed 0x20 across the wrap.
  EXPECT_EQ(static_cast<DWORD>(GetTickCount() - Start), 0x20u);
  EXPECT_EQ(GetTickCount64(), 0x100000010u);
  // Setting the clock to 5, below the current time, raises.
  EXPECT_THROW(SetTestClock(5), EInvalidOperation);
}

TEST_F(ThreadsClock, WallTimeFollowsVirtualTicks) {
  EXPECT_EQ(ClockWallMilliseconds(), kTestClockDefaultWall);
  // An advance of 86400000 ms moves the wall clock by the same amount.
  AdvanceTestClock(86400000);
  EXPECT_EQ(ClockWallMilliseconds(), kTestClockDefaultWall + 86400000);
}

TEST(ThreadsClockReal, RealClockIsMonotonicAndRefusesMoves) {
  uint64_t a = GetTickCount64();
  uint64_t b = GetTickCount64();
  EXPECT_LE(a, b);
  EXPECT_GT(ClockWallMilliseconds(), kTestClockDefaultWall);
  // Without an installed test clock, advancing it raises.
  EXPECT_THROW(AdvanceTestClock(1), EInvalidOperation);
}

// A timed wait ends when the clock reaches its deadline, and not one
// millisecond before; Sleep does the same.
TEST_F(ThreadsClock, TimedWaitsEndExactlyAtTheirDeadline) {
  // A manual-reset event that starts unsignaled, so the wait below can only time out.
  HANDLE Ev = CreateEvent(nullptr, 1, 0, nullptr);
  std::atomic<DWORD> WaitResult{1234};
  std::atomic<bool> Slept{false};
  std::thread Waiter([&] { WaitResult = WaitForSingleObject(Ev, 100); });
  std::thread Sleeper([&] {
    Sleep(150);
    Slept = true;
  });
  // Both waits must be pending before the clock moves, or an advance could pass before either
  // deadline was taken.
  ASSERT_TRUE(WaitForWaiters(2));
  // After 99 of 100 ms, both waits are still pending.
  AdvanceTestClock(99);
  EXPECT_EQ(TestClockWaiters(), 2u);
  // The 100th millisecond ends the event wait but not the 150 ms sleep.
  AdvanceTestClock(1);
  EXPECT_EQ(TestClockWaiters(), 1u);  // the wait had ended when Advance returned
  Waiter.join();
  EXPECT_EQ(WaitResult.load(), WAIT_TIMEOUT);
  EXPECT_FALSE(Slept.load());
  // 50 more, 150 in all, ends the sleep.
  AdvanceTestClock(50);
  EXPECT_EQ(TestClockWaiters(), 0u);
  Sleeper.join();
  EXPECT_TRUE(Slept.load());
  CloseHandle(Ev);
}

TEST_F(ThreadsClock, ListenersHearEveryMove) {
  std::vector<uint64_t> Heard;
  // The listener receives the new time after each move until it is removed.
  int Id = AddClockListener([&](uint64_t Now) { Heard.push_back(Now); });
  AdvanceTestClock(10);
  SetTestClock(0x100000000u);
  RemoveClockListener(Id);
  AdvanceTestClock(1);
  // Advancing 10 from 0xFFFFFFF0 gives 0xFFFFFFFA; then comes the set value, and the advance after
  // removal is not heard.
  EXPECT_EQ(Heard, (std::vector<uint64_t>{0xFFFFFFFAu, 0x100000000u}));
}

// A wait begun under the test clock keeps its remaining time when the real
// clock returns, so a forgotten worker does not hang.
TEST(ThreadsClockSwitch, WaitCarriesOverToTheRealClock) {
  // This test has no fixture, so it installs and removes the test clock itself.
  InstallTestClock();
  std::atomic<bool> Done{false};
  std::thread t([&] {
    Sleep(20);
    Done = true;
  });
  ASSERT_TRUE(WaitForWaiters(1));
  // Half of the 20 ms sleep has passed on the test clock; after UninstallTestClock, the remaining
  // 10 ms run in real time.
  AdvanceTestClock(10);
  EXPECT_FALSE(Done.load());
  UninstallTestClock();
  t.join();
  EXPECT_TRUE(Done.load());
}

TEST_F(ThreadsEvents, AutoResetReleasesExactlyOneWaiter) {
  // An auto-reset event that starts unsignaled.
  HANDLE Ev = CreateEvent(nullptr, 0, 0, nullptr);
  std::atomic<int> Released{0};
  std::vector<std::thread> Waiters;
  for (int i = 0; i < 2; ++i)
    Waiters.emplace_back([&] {
      EXPECT_EQ(WaitForSingleObject(Ev, INFINITE), WAIT_OBJECT_0);
      ++Released;
    });
  // One SetEvent wakes exactly one of the two waiters; the spin waits until that release is seen.
  SetEvent(Ev);
  ASSERT_TRUE(SpinUntil([&] { return Released.load() == 1; }));
  // The one release consumed the signal.
  EXPECT_EQ(WaitForSingleObject(Ev, 0), WAIT_TIMEOUT);
  // The second SetEvent wakes the other waiter, and that release also resets the event.
  SetEvent(Ev);
  for (auto& t : Waiters) t.join();
  EXPECT_EQ(Released.load(), 2);
  EXPECT_EQ(WaitForSingleObject(Ev, 0), WAIT_TIMEOUT);
  CloseHandle(Ev);
}

TEST_F(ThreadsEvents, ManualResetReleasesEveryWaiterUntilReset) {
  // A manual-reset event: one SetEvent releases all three waiters and stays signaled until
  // ResetEvent.
  HANDLE Ev = CreateEvent(nullptr, 1, 0, nullptr);
  std::atomic<int> Released{0};
  std::vector<std::thread> Waiters;
  for (int i = 0; i < 3; ++i)
    Waiters.emplace_back([&] {
      WaitForSingleObject(Ev, INFINITE);
      ++Released;
    });
  SetEvent(Ev);
  for (auto& t : Waiters) t.join();
  EXPECT_EQ(Released.load(), 3);
  EXPECT_EQ(WaitForSingleObject(Ev, 0), WAIT_OBJECT_0);
  ResetEvent(Ev);
  EXPECT_EQ(WaitForSingleObject(Ev, 0), WAIT_TIMEOUT);
  CloseHandle(Ev);
}

TEST(ThreadsEventsSingle, WaitForMultipleAnyAllAndFailures) {
  HANDLE a = CreateEvent(nullptr, 1, 0, nullptr);
  // b is auto-reset and starts signaled; a is manual-reset and unsignaled.
  HANDLE b = CreateEvent(nullptr, 0, 1, nullptr);
  HANDLE Both[] = {a, b};
  // In "any" mode the result is WAIT_OBJECT_0 plus the index of the signaled handle, here 1 for b.
  EXPECT_EQ(WaitForMultipleObjects(2, Both, 0, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, Both, 0, 0), WAIT_TIMEOUT);  // b was auto-reset
  SetEvent(b);
  // In "all" mode with a unsignaled, the wait times out without consuming b.
  EXPECT_EQ(WaitForMultipleObjects(2, Both, 1, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);  // "all" took nothing
  SetEvent(a);
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(2, Both, 1, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);  // "all" took b

  // A count of zero fails at once.
  EXPECT_EQ(WaitForMultipleObjects(0, Both, 0, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
  EXPECT_EQ(CloseHandle(a), 1);
  // Closing twice returns 0 the second time, and the closed handle then fails every wait and
  // SetEvent.
  EXPECT_EQ(CloseHandle(a), 0);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_FAILED);
  EXPECT_EQ(SetEvent(a), 0);
  // A closed handle in the array makes even an INFINITE wait fail at once instead of blocking.
  EXPECT_EQ(WaitForMultipleObjects(2, Both, 0, INFINITE), WAIT_FAILED);
  CloseHandle(b);
}

TEST(ThreadsCriticalSection, ReentrantForTheOwnerExclusiveForOthers) {
  TRTLCriticalSection Cs;
  InitializeCriticalSection(Cs);
  EnterCriticalSection(Cs);
  // The owner may enter again; each entry needs its own Leave.
  EXPECT_EQ(TryEnterCriticalSection(Cs), 1);  // the owner again
  std::thread([&] { EXPECT_EQ(TryEnterCriticalSection(Cs), 0); }).join();
  LeaveCriticalSection(Cs);
  // After one Leave the section is still held, so another thread still cannot enter.
  std::thread([&] { EXPECT_EQ(TryEnterCriticalSection(Cs), 0); }).join();
  LeaveCriticalSection(Cs);
  std::thread([&] {
    EXPECT_EQ(TryEnterCriticalSection(Cs), 1);
    LeaveCriticalSection(Cs);
  }).join();
  DeleteCriticalSection(Cs);
  // Entering a deleted section raises.
  EXPECT_THROW(EnterCriticalSection(Cs), EInvalidOperation);

  TCriticalSection Section;
  Section.Enter();
  // Enter and Acquire both lock the section, and Release and Leave both unlock it, so two unlocks
  // free it for the next thread.
  Section.Acquire();
  std::thread([&] { EXPECT_FALSE(Section.TryEnter()); }).join();
  Section.Release();
  Section.Leave();
  std::thread([&] {
    EXPECT_TRUE(Section.TryEnter());
    Section.Leave();
  }).join();
}

}  // namespace
