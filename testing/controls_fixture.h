// A fixture for tests over the class framework's controls on the headless
// backend: the test clock, the default screen and the controls unit, and a
// pump that dispatches everything queued. Only test executables that link
// platform/forms include this.
#pragma once

#include <gtest/gtest.h>

#include "platform/forms/controls.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/units.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/queue.h"

namespace ztest {

class TControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::InstallTestClock();
    plat::headless::ResetScreen();
    plat::InitializeUnit(plat::ControlsUnit());
  }
  void TearDown() override {
    Pump();
    plat::FinalizeUnit(plat::ControlsUnit());
    plat::UninstallTestClock();
  }
  // Dispatches everything queued, paints included.
  static void Pump() {
    plat::MSG m;
    while (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
      plat::TranslateMessage(&m);
      plat::DispatchMessage(&m);
    }
  }
};

}  // namespace ztest
