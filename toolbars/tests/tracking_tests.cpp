// The bar windows' non-drawing routines: mouse-leave tracking with and
// without the system's tracking, the menu sounds, the filtered message
// pumps and the work area at a point.
#include <string>
#include <vector>

#include "platform/media/sound.h"
#include "platform/rtl/clock.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/modules.h"
#include "platform/user/paint.h"
#include "platform/user/queue.h"
#include "platform/user/settings.h"
#include "platform/user/user.h"
#include "toolbars/bar_pump.h"
#include "toolbars/bar_system.h"
#include "toolbars/tests/toolbars_test_support.h"
#include "toolbars/toolbars_unit.h"

namespace toolbars::testing {
namespace {

using namespace plat;

// A plain top-level window that counts the messages it is sent.
std::vector<UINT>* Received = nullptr;

// Every message is recorded while Received points at a test's list, then given default handling.
LRESULT CountingProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Received != nullptr) Received->push_back(Msg);
  return DefWindowProc(Wnd, Msg, WParam, LParam);
}

class TrackingTest : public TToolbarsTest {
 protected:
  // The window covers 100,80 to 300,230, so the cursor placed at 150,120 starts inside it.
  // Received is set before the window is created so creation messages are recorded too.
  void SetUp() override {
    TToolbarsTest::SetUp();
    Received = &FReceived;
    WNDCLASS Class;
    Class.lpfnWndProc = CountingProc;
    Class.lpszClassName = "ToolbarTrackingTest";
    RegisterClass(&Class);
    FWindow = CreateWindowEx(0, "ToolbarTrackingTest", "", WS_POPUP | WS_VISIBLE, 100, 80, 200, 150,
                             nullptr, nullptr, nullptr, nullptr);
    SetCursorPos(150, 120);
    Pump();
  }
  // TrackMouseEvent is made visible again so later tests start the unit with system tracking.
  void TearDown() override {
    DestroyWindow(FWindow);
    UnregisterClass("ToolbarTrackingTest", nullptr);
    Received = nullptr;
    HideModuleFunction("USER32", "TrackMouseEvent", false);
    TToolbarsTest::TearDown();
  }
  // Starts the toolbar unit again on a system without TrackMouseEvent.
  void HideSystemTracking() {
    FinalizeUnit(ToolbarsUnit());
    HideModuleFunction("USER32", "TrackMouseEvent", true);
    InitializeUnit(ToolbarsUnit());
  }
  // Counts WM_MOUSELEAVE among the recorded messages.
  size_t Leaves() const {
    size_t n = 0;
    for (UINT Msg : FReceived) n += Msg == WM_MOUSELEAVE;
    return n;
  }

  HWND FWindow = nullptr;
  std::vector<UINT> FReceived;
};

// With polling, the leave is not reported 40 ms after the cursor moves out, but is by 50 ms. It
// comes exactly once, and tracking ends with it.
TEST_F(TrackingTest, PollingReportsTheLeaveWithinOnePeriodOnce) {
  HideSystemTracking();
  BeginMouseTracking(FWindow);
  EXPECT_TRUE(IsMouseTracked(FWindow));
  AdvanceTestClock(100);
  Pump();
  EXPECT_EQ(Leaves(), 0u);  // still inside

  SetCursorPos(10, 10);
  AdvanceTestClock(40);
  Pump();
  EXPECT_EQ(Leaves(), 0u);
  AdvanceTestClock(10);
  Pump();
  EXPECT_EQ(Leaves(), 1u);
  EXPECT_FALSE(IsMouseTracked(FWindow));
  AdvanceTestClock(500);
  Pump();
  EXPECT_EQ(Leaves(), 1u);
}

// In both modes, a second begin adds nothing, and of the two ends only one produces a leave.
TEST_F(TrackingTest, EndingTrackingSendsTheLeaveOnce) {
  for (bool Polling : {false, true}) {
    if (Polling) HideSystemTracking();
    FReceived.clear();
    BeginMouseTracking(FWindow);
    BeginMouseTracking(FWindow);  // already tracked: nothing more
    EXPECT_TRUE(IsMouseTracked(FWindow)) << Polling;
    EndMouseTracking(FWindow);
    EndMouseTracking(FWindow);
    AdvanceTestClock(200);
    Pump();
    EXPECT_EQ(Leaves(), 1u) << Polling;
    EXPECT_FALSE(IsMouseTracked(FWindow)) << Polling;
  }
}

// With system tracking, one pump after the cursor leaves is enough, with no clock advance.
TEST_F(TrackingTest, SystemTrackingReportsTheLeave) {
  BeginMouseTracking(FWindow);
  SetCursorPos(10, 10);
  Pump();
  EXPECT_EQ(Leaves(), 1u);
  EXPECT_FALSE(IsMouseTracked(FWindow));
}

// The mouse pump dispatches only the mouse move. The key press stays queued ahead of the quit, and
// the quit keeps its exit code 3.
TEST_F(TrackingTest, PumpsDispatchTheirRangeAndKeepTheQuit) {
  FReceived.clear();
  PostMessage(FWindow, WM_KEYDOWN, VK_SPACE, 0);
  PostMessage(FWindow, WM_MOUSEMOVE, 0, 0);
  PostQuitMessage(3);
  DispatchMouseMessages();
  EXPECT_EQ(std::count(FReceived.begin(), FReceived.end(), UINT(WM_MOUSEMOVE)), 1);
  EXPECT_EQ(std::count(FReceived.begin(), FReceived.end(), UINT(WM_KEYDOWN)), 0);
  MSG Msg;
  ASSERT_TRUE(PeekMessage(&Msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  ASSERT_TRUE(PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(Msg.message, UINT(WM_QUIT));
  EXPECT_EQ(Msg.wParam, 3u);

  FReceived.clear();
  // The paint pump handles only WM_PAINT, leaving the queued mouse move undelivered.
  InvalidateRect(FWindow, nullptr, TRUE);
  PostMessage(FWindow, WM_MOUSEMOVE, 0, 0);
  DispatchPaintMessages();
  EXPECT_EQ(std::count(FReceived.begin(), FReceived.end(), UINT(WM_PAINT)), 1);
  EXPECT_EQ(std::count(FReceived.begin(), FReceived.end(), UINT(WM_MOUSEMOVE)), 0);
}

// The recorder is swapped in and restored afterwards. Both sounds must be played by alias,
// asynchronously, with no default sound, without stopping a playing sound and without waiting.
TEST_F(TrackingTest, MenuSoundsPlayAsynchronouslyByAlias) {
  std::vector<std::pair<std::string, DWORD>> Played;
  TSoundRecorder Old = SetSoundRecorder(
      [&Played](const std::string& Sound, DWORD Flags) { Played.emplace_back(Sound, Flags); });
  PlayBarSound(kBarSoundPopup);
  PlayBarSound(kBarSoundCommand);
  SetSoundRecorder(std::move(Old));
  const DWORD Flags = SND_ALIAS | SND_ASYNC | SND_NODEFAULT | SND_NOSTOP | SND_NOWAIT;
  EXPECT_EQ(Played, (std::vector<std::pair<std::string, DWORD>>{{"MenuPopup", Flags},
                                                                 {"MenuCommand", Flags}}));
}

// The point 1700,300 lies on neither monitor, yet gets the second one's work area, as the nearer.
// With GetMonitorInfoA hidden, the primary work area answers for every point.
TEST_F(TrackingTest, WorkAreaIsThatOfTheNearestMonitor) {
  ASSERT_TRUE(headless::SetMonitors({{{0, 0, 800, 600}, {0, 0, 800, 570}, true},
                                     {{800, 0, 1600, 600}, {850, 20, 1600, 600}, false}}));
  EXPECT_EQ(GetWorkAreaAt({100, 100}), (TRect{0, 0, 800, 570}));
  EXPECT_EQ(GetWorkAreaAt({1700, 300}), (TRect{850, 20, 1600, 600}));
  // Without monitors to ask, the primary work area serves.
  HideModuleFunction("USER32", "GetMonitorInfoA", true);
  EXPECT_EQ(GetWorkAreaAt({1700, 300}), (TRect{0, 0, 800, 570}));
  HideModuleFunction("USER32", "GetMonitorInfoA", false);
}

// Values below 20, including negatives, become 20; values above 600 become 600; values in between
// are kept.
TEST(ItemWidth, IsClampedToTwentyAndSixHundred) {
  for (const auto& [In, Out] : {std::pair{10, 20}, std::pair{20, 20}, std::pair{300, 300},
                                std::pair{600, 600}, std::pair{1000, 600}, std::pair{-5, 20}}) {
    Integer Width = In;
    ClampItemWidth(Width);
    EXPECT_EQ(Width, Out) << In;
  }
}

// The primary button is pressed exactly when the physical left button is down and buttons are not
// swapped, or the right is down and they are. With swap 1 and button 0, the primary reads up and
// the secondary down.
TEST_F(TrackingTest, PrimaryButtonHonoursSwappedButtons) {
  for (int Swap : {0, 1}) {
    SetSystemMetric(SM_SWAPBUTTON, Swap);
    const int Physical[] = {0, 1};  // left, right
    for (int Button : Physical) {
      headless::InjectButton(Button, true);
      const bool PrimaryPressed = (Button == 0) != (Swap == 1);
      EXPECT_EQ(IsPrimaryButtonDown(), PrimaryPressed) << Swap << Button;
      EXPECT_EQ(IsSecondaryButtonDown(), !PrimaryPressed) << Swap << Button;
      headless::InjectButton(Button, false);
      Pump();
    }
  }
  // The swap is undone so later tests see unswapped buttons.
  SetSystemMetric(SM_SWAPBUTTON, 0);
}

}  // namespace
}  // namespace toolbars::testing
