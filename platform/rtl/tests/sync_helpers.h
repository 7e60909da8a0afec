// Helpers for the thread tests: a fixture that runs each test under the
// virtual clock, and a spin that waits for another thread's progress.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/rtl/clock.h"

namespace plat_test {

// Spins (in real time) until Done() holds; fails the test after a minute so
// that a lost wake-up shows as a failure instead of a hang. The limit is far
// beyond any wait that holds, however loaded the machine.
template <class F>
bool SpinUntil(F&& Done) {
  auto Limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > Limit) {
      ADD_FAILURE() << "timed out waiting for another thread";
      return false;
    }
    std::this_thread::yield();
  }
  return true;
}

// Waits until N timed waits are pending on the virtual clock.
inline bool WaitForWaiters(size_t N) {
  return SpinUntil([&] { return plat::TestClockWaiters() >= N; });
}

class TestClockFixture : public ::testing::Test {
 protected:
  void SetUp() override { plat::InstallTestClock(0xFFFFFFF0u); }
  void TearDown() override { plat::UninstallTestClock(); }
};

}  // namespace plat_test
