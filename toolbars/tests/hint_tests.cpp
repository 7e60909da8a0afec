// The toolbar hints on the editor-like form with the test clock: a second's
// rest shows the hint 20 pixels below the cursor and ten more seconds hide
// it; a hint that follows another, or comes within 400 ms of one hiding,
// shows at once; the short part of the hint with its shortcut when asked;
// none for disabled buttons (unless asked), items of an open menu or with
// hints off; a forced text; placement on each monitor's work area; an
// action's OnHint that frees what it hints; and a manager that goes while
// its hint waits.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/forms/actions.h"
#include "platform/forms/forms.h"
#include "platform/rtl/clock.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "platform/user/settings.h"
#include "testing/golden.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_hint.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/tests/toolbar_layout_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

class HintTest : public TToolbarLayoutFixture {
 protected:
  void SetUp() override {
    TToolbarLayoutFixture::SetUp();
    FOldHintShortCuts = Application->GetHintShortCuts();
    Application->SetHintShortCuts(false);
  }
  void TearDown() override {
    Application->SetHintShortCuts(FOldHintShortCuts);
    TToolbarLayoutFixture::TearDown();
  }
  void OpenEditor() {
    FEditor = MakeEditorForm();
    FEditorManager = GetBarManagerByForm(FEditor);
    FToolbar = FEditorManager->BarByCaption("Toolbar")->GetControl();
  }
  TcbBarButton* Button(const char* Name) const { return dynamic_cast<TcbBarButton*>(TUITest::Find(FEditor, Name)); }
  // The centre of the toolbar link of the button, in the toolbar's client
  // coordinates.
  TPoint CentreOf(const char* Name) const {
    TcbBarItemLinks* Links = FToolbar->GetItemLinks();
    for (Integer i = 0; i < Links->GetCount(); ++i)
      if (Links->GetItem(i)->GetItem() == Button(Name)) {
        const TRect R = Links->GetItem(i)->GetItemRect();
        return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
      }
    ADD_FAILURE() << Name;
    return {};
  }
  void RestOn(const char* Name) {
    const TPoint P = CentreOf(Name);
    TUITest::MouseMove(FToolbar, P.X, P.Y);
  }
  void MoveOff() { TUITest::MouseMove(FEditor, 300, 350); }
  static void Wait(uint64_t Milliseconds) {
    AdvanceTestClock(Milliseconds);
    TUITest::RunUntilIdle();
  }
  static bool Shown() {
    TcbBarHintWindow* Window = BarHintWindow();
    return Window != nullptr && Window->HandleAllocated() && IsWindowVisible(Window->GetHandle());
  }
  static std::string Text() { return Shown() ? BarHintWindow()->GetText() : std::string(); }
  static TRect HintRect() {
    RECT R{};
    GetWindowRect(BarHintWindow()->GetHandle(), &R);
    return R;
  }

  TEditorBarsForm* FEditor = nullptr;
  TcbBarManager* FEditorManager = nullptr;
  TcbBarControl* FToolbar = nullptr;
  bool FOldHintShortCuts = true;
};

TEST_F(HintTest, ARestShowsTheHintAfterASecondBelowTheCursorForTenSeconds) {
  OpenEditor();
  RestOn("btnOpen");
  Wait(999);
  EXPECT_FALSE(Shown());
  Wait(1);
  ASSERT_TRUE(Shown());
  EXPECT_EQ(Text(), "Open");
  POINT Cursor;
  GetCursorPos(&Cursor);
  EXPECT_EQ(HintRect().Left, Cursor.X);
  EXPECT_EQ(HintRect().Top, Cursor.Y + 20);
  Wait(9999);
  EXPECT_TRUE(Shown());
  Wait(1);
  EXPECT_FALSE(Shown());
}

// A shown hint follows the mouse to the next button at once, and so does a
// hint within 400 ms of the last one hiding; later the second's wait is back.
TEST_F(HintTest, AHintThatFollowsAnotherShowsAtOnce) {
  OpenEditor();
  RestOn("btnOpen");
  Wait(1000);
  ASSERT_EQ(Text(), "Open");
  RestOn("btnNew");
  EXPECT_EQ(Text(), "New");
  MoveOff();
  EXPECT_FALSE(Shown());
  Wait(399);
  RestOn("btnOpen");
  EXPECT_EQ(Text(), "Open");
  MoveOff();
  Wait(400);
  RestOn("btnNew");
  EXPECT_FALSE(Shown());
  Wait(1000);
  EXPECT_EQ(Text(), "New");
}

TEST_F(HintTest, TheHintsTextFollowsTheButtonAndTheOptions) {
  OpenEditor();
  struct TCase {
    const char* Name;
    const char* Hint;
    bool ShortCutInHint;
    bool Enabled;
    bool ForDisabled;
    bool ShowHint;
    const char* Expected;  // "" for no hint
  };
  const TCase Cases[] = {
      {"short part", "Open|Opens a file", false, true, true, true, "Open"},
      {"with the shortcut", "Open|Opens a file", true, true, true, true, "Open (Ctrl+O)"},
      {"disabled, hints for disabled", "Open", false, false, true, true, "Open"},
      {"disabled", "Open", false, false, false, true, ""},
      {"hints off", "Open", false, true, true, false, ""},
      {"no hint", "", false, true, true, true, ""},
  };
  TcbBarButton* Open = Button("btnOpen");
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Open->SetHint(Case.Hint);
    Open->SetEnabled(Case.Enabled);
    FEditorManager->SetShowShortCutInHint(Case.ShortCutInHint);
    FEditorManager->SetShowHintForDisabledItems(Case.ForDisabled);
    FEditorManager->SetShowHint(Case.ShowHint);
    TUITest::RunUntilIdle();
    RestOn("btnOpen");
    Wait(1000);
    EXPECT_EQ(Text(), Case.Expected);
    MoveOff();
    Wait(1000);
  }
}

TEST_F(HintTest, NoHintInsideAnOpenMenuAndAForcedTextShows) {
  OpenEditor();
  TUITest::KeyDown(VK_MENU);
  TUITest::PressKey('F');
  TUITest::KeyUp(VK_MENU);
  auto* File = dynamic_cast<TcbBarSubMenuControl*>(
      dynamic_cast<TcbBarSubItem*>(TUITest::Find(FEditor, "subFile"))->GetItemLinks()->GetBarControl());
  ASSERT_NE(File, nullptr);
  const TRect R = File->GetItemLinks()->GetItem(1)->GetItemRect();
  TUITest::MouseMove(File, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  Wait(1500);
  EXPECT_FALSE(Shown());
  TUITest::PressKey(VK_ESCAPE);
  TUITest::PressKey(VK_ESCAPE);
  MoveOff();
  FEditorManager->UpdateHint(true, "Drag to customise");
  Wait(1000);
  EXPECT_EQ(Text(), "Drag to customise");
}

// Two monitors, one left of the primary: near each one's right and bottom
// edges the hint stays on that monitor's work area.
TEST_F(HintTest, TheHintStaysOnTheWorkAreaOfItsMonitor) {
  const TRect Primary{0, 0, 1024, 768}, PrimaryWork{0, 0, 1024, 738};
  const TRect Left{-800, 0, 0, 600};
  ASSERT_TRUE(headless::SetMonitors({{Primary, PrimaryWork, true}, {Left, Left, false}}));
  OpenEditor();
  TcbBarHintWindow* Window = BarHintWindow();
  Window->ActivateHint(TPoint{10, 10}, "Open", FEditorManager);
  const Integer W = HintRect().Width(), H = HintRect().Height();
  struct TCase {
    TPoint At;
    TPoint Expected;
  };
  const TCase Cases[] = {
      {{1020, 100}, {1024 - W, 100}},
      {{100, 730}, {100, 730 - 50}},
      {{1020, 730}, {1024 - W, 730 - 50}},
      {{-5, 595}, {-W, 595 - 50}},
      {{-790, 10}, {-790, 10}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::to_string(Case.At.X) + "," + std::to_string(Case.At.Y));
    Window->ActivateHint(Case.At, "Open", FEditorManager);
    EXPECT_EQ(HintRect().Left, Case.Expected.X);
    EXPECT_EQ(HintRect().Top, Case.Expected.Y);
    EXPECT_EQ(HintRect().Width(), W);
    EXPECT_EQ(HintRect().Height(), H);
  }
  Window->Hide();
}

// The built-in font as the status font; a short hint and a long one that
// wraps at the width of a narrow monitor.
TEST_F(HintTest, GoldenShortAndWrappedHints) {
  ASSERT_TRUE(headless::SetMonitors({{{0, 0, 200, 300}, {0, 0, 200, 300}, true}}));
  NONCLIENTMETRICS Metrics{};
  Metrics.cbSize = sizeof(Metrics);
  SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0);
  std::snprintf(Metrics.lfStatusFont.lfFaceName, sizeof Metrics.lfStatusFont.lfFaceName, "%s", kFixedMetricFace);
  Metrics.lfStatusFont.lfHeight = -13;
  SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0);
  FManager->SetUseSystemFont(true);
  TcbBarHintWindow* Window = BarHintWindow();
  Window->ActivateHint(TPoint{20, 20}, "Open", FManager);
  TUITest::RunUntilIdle();
  EXPECT_TRUE(ztest::MatchesGolden(Window->GetHandle(), "golden/hint_short.png"));
  Window->ActivateHint(TPoint{0, 20}, "Optimize my animation for the smallest file it can be", FManager);
  TUITest::RunUntilIdle();
  EXPECT_LE(HintRect().Width(), 200);
  EXPECT_TRUE(ztest::MatchesGolden(Window->GetHandle(), "golden/hint_wrapped.png"));
  Window->Hide();
}

// An action's OnHint, asked as the hint of its button falls due, frees the
// button, the toolbar or the whole form: no hint shows, and nothing that
// went is touched (the sanitizer build proves it). An action that frees
// only itself leaves the button's hint to show.
TEST_F(HintTest, AnOnHintThatFreesWhatItHintsShowsNoHint) {
  enum TVictim { vItem, vAction, vBar, vForm };
  const struct {
    const char* Name;
    TVictim Victim;
    const char* Shows;
  } Cases[] = {{"the button", vItem, ""},
               {"the action", vAction, "Open"},
               {"the toolbar", vBar, ""},
               {"the form", vForm, ""}};
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    OpenEditor();
    TcbBarButton* Open = Button("btnOpen");
    auto* Action = new TAction(FEditor);
    Action->SetCaption("Open");
    Action->SetHint("Open");
    Open->SetAction(Action);
    TUITest::RunUntilIdle();
    Integer Asked = 0;
    Action->OnHint = [&, Open, Action](std::string&, bool&) {
      ++Asked;
      switch (c.Victim) {
        case vItem:
          delete Open;
          break;
        case vAction:
          delete Action;
          break;
        case vBar:
          delete FEditorManager->BarByCaption("Toolbar");
          break;
        case vForm:
          ForgetForm(FEditor);
          delete FEditor;
          FEditor = nullptr;
          break;
      }
    };
    RestOn("btnOpen");
    Wait(1000);
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(Text(), c.Shows);
    Wait(10000);
    EXPECT_FALSE(Shown());
    if (FEditor != nullptr) {
      ForgetForm(FEditor);
      delete FEditor;
      FEditor = nullptr;
    }
  }
}

// The manager's form goes while its hint waits, and while it shows: the
// timers that were to fire find nothing.
TEST_F(HintTest, AManagerThatGoesLeavesNoTimerBehind) {
  for (bool WhileShown : {false, true}) {
    SCOPED_TRACE(WhileShown);
    OpenEditor();
    RestOn("btnOpen");
    if (WhileShown) {
      Wait(1000);
      ASSERT_TRUE(Shown());
    }
    ForgetForm(FEditor);
    delete FEditor;
    FEditor = nullptr;
    Wait(1000);
    Wait(10000);
    EXPECT_FALSE(Shown());
  }
}

}  // namespace
}  // namespace toolbars::testing
