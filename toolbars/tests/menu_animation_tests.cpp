// Opening animations of menu windows, driven by the test clock: the frames
// of unfolding and sliding menus (their count, the edges next to the opener
// kept, a flipped menu growing up and left), the final picture equal to the
// menu opened at once, a menu too small for one step, a key finishing the
// animation first, both kinds from maRandom, and many animations broken off
// by keys, presses, moves and closing. The worker is a thread: the suites
// also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "platform/rtl/clock.h"
#include "platform/rtl/numeric.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/paint.h"
#include "platform/user/queue.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_registry.h"
#include "toolbars/tests/menu_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

class ThreadsMenuAnimationTest : public TMenuFixture {
 protected:
  TcbBarSubItem* Menu(Integer Commands) {
    std::vector<std::string> Captions;
    for (Integer i = 0; i < Commands; ++i) Captions.push_back("Command " + std::to_string(i + 1));
    return MakeSubItem("&Menu", Captions);
  }
  // Opens the menu window of Links as an opener asking for animation does.
  TcbBarSubMenuControl* OpenAnimated(TcbBarItemLinks* Links, TPoint At, Integer ExclusionWidth = 0) {
    auto* Window = dynamic_cast<TcbBarSubMenuControl*>(Links->CreateBarControl());
    Window->SetBounds(At.X, At.Y, Window->GetWidth(), Window->GetHeight());
    Window->SetExclusionWidth(ExclusionWidth);
    Window->SetAnimate(true);
    Window->ShowMenu();
    return Window;
  }
  // Serves the worker's sends until it waits on the clock; false when it
  // ended instead. The bound only turns a hang into a failure: a minute of
  // real time, however fast the loop turns (a count of turns would run out
  // sooner the faster the machine, while the worker may be waiting for a
  // processor).
  static bool WorkerWaits(TcbBarSubMenuControl* Window) {
    const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < GiveUp) {
      MSG Msg;
      PeekMessage(&Msg, nullptr, 0, 0, PM_NOREMOVE);
      // The last frame drawn, the worker asks for the end.
      if (PeekMessage(&Msg, Window->GetHandle(), kMenuAnimationDone, kMenuAnimationDone, PM_REMOVE))
        DispatchMessage(&Msg);
      if (TestClockWaiters() > 0) return true;
      if (!Window->GetAnimate()) return false;
      std::this_thread::yield();
    }
    ADD_FAILURE() << "the worker neither waits nor ends";
    return false;
  }
  static headless::TScreenshot Picture(TCustomcbBarControl* Window) {
    headless::TScreenshot Shot;
    headless::CaptureWindow(Window->GetHandle(), Shot);
    return Shot;
  }
};

// Each kind, opened where it fits and flipped up and left: the number of
// frames, the window growing from the edges next to its opener, and the
// final bounds and picture of the menu opened at once.
TEST_F(ThreadsMenuAnimationTest, FramesGrowFromTheOpenerAndEndAsTheMenuOpenedAtOnce) {
  RECT Work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &Work, 0);
  TcbBarSubItem* Item = Menu(8);
  struct TCase {
    const char* Name;
    TcbBarMenuAnimations Kind;
    TPoint At;
    Integer Exclusion;
    bool Left;
    bool Up;
  };
  const TPoint Plain{100, 100}, NearRight{Work.Right - 5, 100}, NearBottom{100, Work.Bottom - 5};
  const TCase Cases[] = {
      {"unfold", maUnfold, Plain, 0, false, false},       {"slide", maSlide, Plain, 0, false, false},
      {"unfold left", maUnfold, NearRight, 30, true, false}, {"slide left", maSlide, NearRight, 30, true, false},
      {"unfold up", maUnfold, NearBottom, 0, false, true},   {"slide up", maSlide, NearBottom, 0, false, true},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TPoint At = Case.At;
    const Integer Exclusion = Case.Exclusion;
    // At once, for the final bounds and picture.
    FManager->SetMenuAnimations(maNone);
    TcbBarSubMenuControl* Still = OpenAnimated(Item->GetItemLinks(), At, Exclusion);
    TUITest::RunUntilIdle();
    const TRect Final = WindowRect(Still);
    RECT Client;
    ::plat::GetClientRect(Still->GetHandle(), &Client);
    const headless::TScreenshot Expected = Picture(Still);
    EXPECT_EQ(Still->GetFlippedHorizontally(), Case.Left);
    EXPECT_EQ(Still->GetFlippedVertically(), Case.Up);
    Still->CloseMenu();
    TUITest::RunUntilIdle();

    FManager->SetMenuAnimations(Case.Kind);
    TcbBarSubMenuControl* Window = OpenAnimated(Item->GetItemLinks(), At, Exclusion);
    const Integer W = Client.Width(), H = Client.Height();
    const Integer FrameW = Final.Width() - W, FrameH = Final.Height() - H;
    const Integer Frames = Case.Kind == maUnfold ? std::min(W, H) / 8 : H / 17;
    ASSERT_GT(Frames, 1);
    Integer Seen = 0;
    while (WorkerWaits(Window)) {
      ++Seen;
      const TRect R = WindowRect(Window);
      const Integer Grown = Seen * (Case.Kind == maUnfold ? 8 : 17);
      if (Case.Kind == maSlide) {
        EXPECT_EQ(R.Width(), W + FrameW);
        EXPECT_EQ(R.Height(), Grown + FrameH);
      } else {
        EXPECT_EQ(std::min(R.Width() - FrameW, R.Height() - FrameH), Grown);
      }
      EXPECT_EQ(Case.Left ? R.Right : R.Left, Case.Left ? Final.Right : Final.Left);
      EXPECT_EQ(Case.Up ? R.Bottom : R.Top, Case.Up ? Final.Bottom : Final.Top);
      AdvanceTestClock(1);
    }
    EXPECT_EQ(Seen, Frames);
    TUITest::RunUntilIdle();
    EXPECT_FALSE(Window->GetAnimate());
    EXPECT_EQ(WindowRect(Window), Final);
    const headless::TScreenshot Got = Picture(Window);
    EXPECT_TRUE(Got.Width == Expected.Width && Got.Height == Expected.Height && Got.Pixels == Expected.Pixels);
    Window->CloseMenu();
    TUITest::RunUntilIdle();
  }
}

// A work area too low for one sliding step cuts the menu below a step: it
// opens at once.
TEST_F(ThreadsMenuAnimationTest, AMenuSmallerThanOneStepOpensAtOnce) {
  ASSERT_TRUE(headless::SetMonitors({{{0, 0, 640, 16}, {0, 0, 640, 16}, true}}));
  FManager->SetMenuAnimations(maSlide);
  TcbBarSubItem* Item = Menu(3);
  TcbBarSubMenuControl* Window = OpenAnimated(Item->GetItemLinks(), {100, 0});
  RECT Client;
  ::plat::GetClientRect(Window->GetHandle(), &Client);
  EXPECT_LT(Client.Height(), 17);
  EXPECT_GT(Client.Height(), 0);
  EXPECT_FALSE(Window->GetAnimate());
  EXPECT_EQ(TestClockWaiters(), 0u);
  Window->CloseMenu();
}

// A key in the middle of the animation finishes it first: final bounds and
// a painted window when the key is handled.
TEST_F(ThreadsMenuAnimationTest, AKeyFinishesTheAnimationFirst) {
  FManager->SetMenuAnimations(maSlide);
  TcbBarSubItem* Item = Menu(8);
  FManager->SetMenuAnimations(maNone);
  TcbBarSubMenuControl* Still = OpenAnimated(Item->GetItemLinks(), {100, 100});
  const TRect Final = WindowRect(Still);
  Still->CloseMenu();
  TUITest::RunUntilIdle();
  FManager->SetMenuAnimations(maSlide);
  TcbBarSubMenuControl* Window = OpenAnimated(Item->GetItemLinks(), {100, 100});
  ASSERT_TRUE(WorkerWaits(Window));
  ASSERT_LT(WindowRect(Window).Height(), Final.Height());
  Key(Window, VK_DOWN);
  EXPECT_FALSE(Window->GetAnimate());
  EXPECT_EQ(WindowRect(Window), Final);
  EXPECT_FALSE(GetUpdateRect(Window->GetHandle(), nullptr, FALSE));
  EXPECT_EQ(Selected(Window), "Command 1");
  EXPECT_EQ(TestClockWaiters(), 0u);
  Window->CloseMenu();
}

TEST_F(ThreadsMenuAnimationTest, RandomAnimationsTakeBothKinds) {
  RandSeed = 12345;
  FManager->SetMenuAnimations(maRandom);
  TcbBarSubItem* Item = Menu(8);
  std::set<bool> Slides;
  for (int i = 0; i < 12; ++i) {
    TcbBarSubMenuControl* Window = OpenAnimated(Item->GetItemLinks(), {100, 100});
    ASSERT_TRUE(WorkerWaits(Window));
    RECT Client;
    ::plat::GetClientRect(Window->GetHandle(), &Client);
    // Sliding keeps the whole width from the first frame.
    Slides.insert(Client.Height() == 17);
    Window->CloseMenu();
    TUITest::RunUntilIdle();
  }
  EXPECT_EQ(Slides.size(), 2u);
}

// Back to back, each animation broken off at a different frame by a key, a
// press, a move or closing the menu.
TEST_F(ThreadsMenuAnimationTest, AnimationsBrokenOffAnyWayEndCleanly) {
  TcbBarSubItem* Item = Menu(10);
  for (int i = 0; i < 24; ++i) {
    SCOPED_TRACE(i);
    FManager->SetMenuAnimations(i % 2 == 0 ? maSlide : maUnfold);
    TcbBarSubMenuControl* Window = OpenAnimated(Item->GetItemLinks(), {100, 100});
    for (int Frame = 0; Frame < i % 4 && WorkerWaits(Window); ++Frame) AdvanceTestClock(1);
    switch (i % 4) {
      case 0:
        Key(Window, VK_DOWN);
        break;
      case 1:
        SendMessage(Window->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        break;
      case 2:
        SendMessage(Window->GetHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
        break;
      default:
        break;
    }
    if (IsBarControlAlive(Window)) {
      Window->FinishAnimation();
      EXPECT_FALSE(Window->GetAnimate());
      Window->CloseMenu();
    }
    TUITest::RunUntilIdle();
    EXPECT_EQ(TestClockWaiters(), 0u);
  }
}

}  // namespace
}  // namespace toolbars::testing
