// Shared by the forms tests: the fixture (test clock, default screen, the
// controls unit started), a pump, and a log of the messages controls see
// through their WindowProc.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/units.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/queue.h"

namespace plat::testing {

class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallTestClock();
    headless::ResetScreen();
    InitializeUnit(ControlsUnit());
  }
  void TearDown() override {
    Pump();
    FinalizeUnit(ControlsUnit());
    UninstallTestClock();
  }
  // Dispatches everything queued, paints included.
  static void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
};

// The same with the forms unit started: the screen and the application.
class FormsUnitTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    InitializeUnit(FormsUnit());
  }
  void TearDown() override {
    FinalizeUnit(FormsUnit());
    FormsTest::TearDown();
  }
};

// A new control of class T, owned by Parent and placed on it at (Left, Top).
template <class T>
T* AddControl(TWinControl* Parent, const std::string& Name, Integer Left, Integer Top) {
  auto* Control = new T(Parent);
  Control->SetName(Name);
  Control->SetParent(Parent);
  Control->SetLeft(Left);
  Control->SetTop(Top);
  return Control;
}

// Records the chosen messages each watched control receives, as
// "Name:message" in arrival order.
class TMessageLog {
 public:
  void Watch(TControl* Control, std::vector<UINT> Msgs) {
    TWndMethod Old = Control->GetWindowProc();
    Control->SetWindowProc([this, Control, Old, Msgs](TMessage& Message) {
      if (std::find(Msgs.begin(), Msgs.end(), Message.Msg) != Msgs.end())
        FEntries.push_back({Control->GetName(), Message.Msg});
      Old(Message);
    });
  }
  size_t Count(const std::string& Name, UINT Msg) const {
    return static_cast<size_t>(std::count(FEntries.begin(), FEntries.end(),
                                          std::make_pair(Name, Msg)));
  }
  const std::vector<std::pair<std::string, UINT>>& Entries() const { return FEntries; }
  void Clear() { FEntries.clear(); }

 private:
  std::vector<std::pair<std::string, UINT>> FEntries;
};

// A colour as the screen's 0xRRGGBB pixel value.
inline uint32_t Rgb(TColor C) {
  const auto V = static_cast<uint32_t>(ColorToRGB(C));
  return ((V & 0xFF) << 16) | (V & 0xFF00) | ((V >> 16) & 0xFF);
}

}  // namespace plat::testing
