// Moving toolbars with the mouse on the editor-like form: out of the top
// dock, resting over the left one until the bar docks, back into the top
// dock; Ctrl and WM_QUIT during a drag; bars that may not dock or float;
// Escape; double clicks that toggle docked and floating; and tearing a
// detachable sub-menu off into its detaching bar.
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/numeric.h"
#include "platform/rtl/thread.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/queue.h"
#include "platform/user/user.h"
#include "testing/ui/ui_test_kit.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_edit.h"
#include "toolbars/bar_hint.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/dock_control.h"
#include "toolbars/tests/drag_script.h"
#include "toolbars/tests/toolbar_layout_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

TRect ScreenRect(TWinControl* Control) {
  TRect R;
  GetWindowRect(Control->GetHandle(), &R);
  return R;
}

// Half-open: for a rect with Left 10 and Right 20, X 19 is inside and X 20 is not.
bool Holds(const TRect& R, TPoint P) { return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom; }

// EnumThreadWindows callback: counts the top-level window, then each of its descendants through
// the inner lambda; EnumChildWindows already reaches grandchildren, so the lambda does not
// recurse.
BOOL CountOne(HWND Wnd, LPARAM Count) {
  ++*reinterpret_cast<int*>(Count);
  // The comma expression bumps the count, then returns TRUE so enumeration goes on.
  EnumChildWindows(Wnd, [](HWND, LPARAM C) -> BOOL { return ++*reinterpret_cast<int*>(C), TRUE; }, Count);
  return TRUE;
}

// Every window of the thread, children included.
int WindowCount() {
  int Count = 0;
  EnumThreadWindows(GetCurrentThreadId(), &CountOne, reinterpret_cast<LPARAM>(&Count));
  return Count;
}

// Each test gets the editor form, its manager and the bar captioned "Toolbar", and asserts that
// this bar has a window before any drag.
class BarMoveTest : public TToolbarLayoutFixture {
 protected:
  void SetUp() override {
    TToolbarLayoutFixture::SetUp();
    FEditor = MakeEditorForm();
    FBars = GetBarManagerByForm(FEditor);
    ASSERT_NE(FBars, nullptr);
    FTool = FBars->BarByCaption("Toolbar");
    ASSERT_NE(FTool, nullptr);
    ASSERT_NE(FTool->GetControl(), nullptr);
  }
  void TearDown() override {
    // A test that fails mid-drag can leave Ctrl or the left button down in the headless input
    // state; both are lifted and the capture released so the next test starts clean.
    if (GetAsyncKeyState(VK_CONTROL) < 0) headless::InjectKey(VK_CONTROL, false);
    if (GetAsyncKeyState(VK_LBUTTON) < 0) headless::InjectButton(0, false);
    ReleaseCapture();
    TToolbarLayoutFixture::TearDown();
  }
  TcbDockControl* Site(TcbBarDockingStyle Style) const { return FBars->GetBars()->GetDockControl(Style); }
  // The middle of the docked toolbar's drag handle, on the screen.
  TPoint Handle() const {
    const TRect W = ScreenRect(FTool->GetControl());
    // For a docked window at screen (0, 24) with height 26 this gives (3, 37).
    return TPoint{W.Left + 3, W.Top + W.Height() / 2};
  }
  // A point of the form's client area (screen coordinates).
  TPoint InForm(Integer X, Integer Y) const { return FEditor->ClientToScreen(TPoint{X, Y}); }
  // Presses the left button at At and runs the script inside the loop the
  // press starts.
  void Drag(TPoint At, std::vector<TDragScript::TStep> Steps) {
    TDragScript Script(std::move(Steps));
    PressAndRun(At, Script);
  }
  // Rest is what the step hands back to the script; the tests pass 30 where a rest must pass
  // before the next check.
  static TDragScript::TStep Check(std::function<void()> What, DWORD Rest = 0) {
    return [What, Rest] {
      What();
      return Rest;
    };
  }
  // Lifting the left button is the step that ends a move in most scripts below.
  static TDragScript::TStep Release() {
    return [] {
      headless::InjectButton(0, false);
      return DWORD(0);
    };
  }

  TEditorBarsForm* FEditor = nullptr;
  TcbBarManager* FBars = nullptr;
  TcbBar* FTool = nullptr;
};

// --- Out of the top dock, resting over the left one, back into the top dock -----------------------

TEST_F(BarMoveTest, ToolbarFloatsDocksAfterRestingAndReturnsToTheTopDock) {
  TcbBarControl* Window = FTool->GetControl();
  const int WindowsBefore = WindowCount();
  const TPoint Grab = Handle();
  const TRect Start = ScreenRect(Window);
  // Free lies well inside the client; OverLeft is 4 px in from the left edge, over the left site;
  // TopSecondRow is 4 px past the top site's height, where the test expects a new second row.
  const TPoint Free = InForm(200, 200);
  const TPoint OverLeft = InForm(4, 200);
  const TPoint TopSecondRow = InForm(150, Site(dsTop)->GetHeight() + 4);
  Drag(Grab,
       {Check([&] {
          // During a move the window holds a docked and a floating handle at once, and they
          // differ.
          EXPECT_TRUE(FBars->GetBars()->GetMoving());
          EXPECT_NE(Window->GetDockedHandle(), nullptr);
          EXPECT_NE(Window->GetFloatingHandle(), nullptr);
          EXPECT_NE(Window->GetDockedHandle(), Window->GetFloatingHandle());
        }),
        MoveTo(Free),
        Check([&] {
          // Floating under the cursor, the grab scaled to the new shape.
          EXPECT_EQ(Window->GetDockingStyle(), dsNone);
          EXPECT_EQ(FTool->GetDockingStyle(), dsNone);
          EXPECT_EQ(Window->GetWindowHandle(), Window->GetFloatingHandle());
          const TRect W = ScreenRect(Window);
          EXPECT_TRUE(Holds(W, Free));
          // The grab keeps its fraction of the window: with Start width 200 grabbed 3 px in and a
          // floating width of 120, MulDiv(120, 3, 200) rounds 1.8 to 2, so Left is Free.X - 2.
          EXPECT_EQ(W.Left, Free.X - MulDiv(W.Width(), Grab.X - Start.Left, Start.Width()));
          EXPECT_EQ(W.Top, Free.Y - MulDiv(W.Height(), Grab.Y - Start.Top, Start.Height()));
          EXPECT_TRUE(IsWindowVisible(Window->GetWindowHandle()));
          EXPECT_FALSE(IsWindowVisible(Window->GetDockedHandle()));
        }),
        // Passing over the left dock without a rest leaves it floating.
        MoveTo(OverLeft), MoveTo(TPoint{OverLeft.X, OverLeft.Y + 10}),
        Check([&] { EXPECT_EQ(Window->GetDockingStyle(), dsNone); }, 30),
        Check([&] {
          EXPECT_EQ(Window->GetDockingStyle(), dsLeft);
          EXPECT_EQ(FTool->GetDockingStyle(), dsLeft);
          EXPECT_EQ(Window->GetDockControl(), Site(dsLeft));
          EXPECT_EQ(Window->GetWindowHandle(), Window->GetDockedHandle());
          EXPECT_EQ(GetParent(Window->GetWindowHandle()), Site(dsLeft)->GetHandle());
          EXPECT_EQ(Site(dsLeft)->GetRowCount(), 1);
        }),
        // A docked bar changes sites at once.
        MoveTo(TopSecondRow),
        Check([&] {
          // Moving the docked bar over the top site moves it without floating first and leaves the
          // left site with no rows.
          EXPECT_EQ(Window->GetDockingStyle(), dsTop);
          EXPECT_EQ(Site(dsLeft)->GetRowCount(), 0);
          ASSERT_EQ(Site(dsTop)->GetRowCount(), 2);
          EXPECT_EQ(Site(dsTop)->GetRow(1)->GetCol(0)->GetBarControl(), Window);
        }),
        Release()});
  // After the release both temporary handles are gone, and the thread has exactly as many windows
  // as before the drag.
  EXPECT_FALSE(FBars->GetBars()->GetMoving());
  EXPECT_EQ(GetCapture(), nullptr);
  ASSERT_EQ(FTool->GetControl(), Window);
  EXPECT_EQ(Window->GetDockedHandle(), nullptr);
  EXPECT_EQ(Window->GetFloatingHandle(), nullptr);
  EXPECT_EQ(WindowCount(), WindowsBefore);
  // The bar keeps where its window stands.
  EXPECT_EQ(FTool->GetDockingStyle(), dsTop);
  EXPECT_EQ(FTool->GetDockedDockingStyle(), dsTop);
  EXPECT_EQ(FTool->GetDockedDockControl(), nullptr);
  EXPECT_EQ(FTool->GetRow(), 1);
  EXPECT_TRUE(FTool->GetOneOnRow());
  EXPECT_EQ(FTool->GetDockedLeft(), Window->GetLeft());
  EXPECT_EQ(FTool->GetDockedTop(), Window->GetTop());
  // The second row starts where the main menu bar's row ends.
  EXPECT_EQ(Window->GetTop(), FBars->GetMainMenuBar()->GetControl()->GetHeight());
  EXPECT_TRUE(IsWindowVisible(Window->GetWindowHandle()));
}

TEST_F(BarMoveTest, InPlaceWindowsGoForTheMoveAndComeBackInTheNewHandle) {
  FEditor->SetClientWidth(900);
  auto* Edit = new TcbBarEdit(FEditor);
  Edit->SetText("kept");
  // The bar is hidden while its links change and shown again; idle processing then lets its window
  // and the edit's control come up.
  FTool->SetVisible(false);
  TcbBarItemLink* Link = FTool->GetItemLinks()->Add();
  Link->SetItem(Edit);
  FTool->SetVisible(true);
  TUITest::RunUntilIdle();
  TcbBarControl* Window = FTool->GetControl();
  auto* Control = dynamic_cast<TcbBarEditControl*>(Link->GetControl());
  ASSERT_NE(Control, nullptr);
  ASSERT_NE(Control->GetWindow(), nullptr);
  // While the move runs, the edit has no control or a control with no window.
  Drag(Handle(), {Check([&] {
                    auto* During = dynamic_cast<TcbBarEditControl*>(Link->GetControl());
                    EXPECT_TRUE(During == nullptr || During->GetWindow() == nullptr);
                  }),
                  MoveTo(InForm(200, 200)), Release()});
  ASSERT_EQ(FTool->GetControl(), Window);
  EXPECT_EQ(Window->GetDockingStyle(), dsNone);
  Control = dynamic_cast<TcbBarEditControl*>(Link->GetControl());
  ASSERT_NE(Control, nullptr);
  ASSERT_NE(Control->GetWindow(), nullptr);
  // After the drop the edit's window is a child of the floating window, and its text survives.
  EXPECT_EQ(GetParent(Control->GetWindow()), Window->GetWindowHandle());
  EXPECT_EQ(Control->GetEditText(), "kept");
}

// --- Ctrl and WM_QUIT -----------------------------------------------------------------------------------

TEST_F(BarMoveTest, CtrlReevaluatesAtOnceAndAQuitIsPostedAgain) {
  TcbBarControl* Window = FTool->GetControl();
  const TPoint OverLeft = InForm(4, 200);
  TDragScript Script({MoveTo(OverLeft),
                      Check([&] { EXPECT_EQ(Window->GetDockingStyle(), dsLeft); }),
                      [] {
                        // Pressing Ctrl while docked over the left site floats the bar at once,
                        // before any rest.
                        headless::InjectKey(VK_CONTROL, true);
                        return DWORD(0);
                      },
                      Check([&] { EXPECT_EQ(Window->GetDockingStyle(), dsNone); }, 30),
                      // Held, the bar stays afloat however long it rests.
                      Check([&] { EXPECT_EQ(Window->GetDockingStyle(), dsNone); }),
                      [] {
                        // Once Ctrl goes up, the first check after a rest still sees it floating;
                        // only the check after that sees it docked again.
                        headless::InjectKey(VK_CONTROL, false);
                        return DWORD(0);
                      },
                      Check([&] { EXPECT_EQ(Window->GetDockingStyle(), dsNone); }, 30),
                      Check([&] { EXPECT_EQ(Window->GetDockingStyle(), dsLeft); }),
                      [] {
                        PostQuitMessage(5);
                        return DWORD(0);
                      }});
  const TPoint Grab = Handle();
  // The cursor is moved onto the handle and idled first, so the press lands there; the script is
  // started directly, so the pump below takes what the loop leaves.
  headless::InjectMouseMove(Grab.X, Grab.Y);
  TUITest::RunUntilIdle();
  headless::InjectButton(0, true);
  Script.Start();
  // The loop ends on the quit and posts it again: the pump here sees it.
  bool SawQuit = false;
  WPARAM Code = 0;
  MSG Msg;
  while (PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE)) {
    if (Msg.message == WM_QUIT) {
      SawQuit = true;
      Code = Msg.wParam;
      break;
    }
    TranslateMessage(&Msg);
    DispatchMessage(&Msg);
  }
  // Every one of the nine steps ran, the quit being the last.
  EXPECT_EQ(Script.StepsRun(), 9u);
  EXPECT_TRUE(SawQuit);
  // The reposted quit carries the exit code 5 given to PostQuitMessage.
  EXPECT_EQ(Code, 5u);
  EXPECT_FALSE(FBars->GetBars()->GetMoving());
  EXPECT_EQ(Window->GetDockingStyle(), dsLeft);
  EXPECT_EQ(FTool->GetDockingStyle(), dsLeft);
}

// --- Bars that may not move, Escape --------------------------------------------------------------------

TEST_F(BarMoveTest, NotDockingAndEscapeDecideWhereTheBarStays) {
  enum TEnd { endRelease, endEscape, endCaptureLost };
  struct TCase {
    const char* Name;
    TcbBarDockingStyles NotDocking;
    TEnd End;
    TcbBarDockingStyle Want;
    bool Moves;  // a move loop ran
  };
  // With every style refused no move loop starts and the bar keeps its rect; with floating refused
  // a release in free space leaves it docked at the top; Escape or a lost capture leaves it
  // floating.
  const TCase Cases[] = {
      {"every style refused", TcbBarDockingStyles{dsNone, dsLeft, dsTop, dsRight, dsBottom}, endRelease, dsTop,
       false},
      {"floating refused", TcbBarDockingStyles{dsNone}, endRelease, dsTop, true},
      {"escape where it floats", TcbBarDockingStyles{}, endEscape, dsNone, true},
      {"capture lost where it floats", TcbBarDockingStyles{}, endCaptureLost, dsNone, true},
  };
  const TPoint Free = InForm(200, 200);
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Well apart from the press before: no double click.
    AdvanceTestClock(1000);
    FTool->SetNotDocking(Case.NotDocking);
    // An earlier case that left the bar floating is docked at the top again before the next drag.
    if (FTool->GetDockingStyle() != dsTop) {
      FTool->SetVisible(false);
      FTool->SetDockingStyle(dsTop);
      FTool->SetVisible(true);
      TUITest::RunUntilIdle();
    }
    TcbBarControl* Window = FTool->GetControl();
    ASSERT_NE(Window, nullptr);
    ASSERT_EQ(Window->GetDockingStyle(), dsTop);
    const TRect Before = ScreenRect(Window);
    bool Moved = false;
    Drag(Handle(), {MoveTo(Free),
                    Check([&] { Moved = FBars->GetBars()->GetMoving(); }),
                    [&] {
                      if (Case.End == endEscape) headless::InjectKeyPress(VK_ESCAPE);
                      if (Case.End == endRelease) headless::InjectButton(0, false);
                      // The test takes the capture from the loop, ending it as the third kind of
                      // end.
                      if (Case.End == endCaptureLost) ReleaseCapture();
                      return DWORD(0);
                    }});
    // Moved records whether a move loop was running when the check step ran.
    EXPECT_EQ(Moved, Case.Moves);
    EXPECT_FALSE(FBars->GetBars()->GetMoving());
    EXPECT_EQ(GetCapture(), nullptr);
    Window = FTool->GetControl();
    ASSERT_NE(Window, nullptr);
    EXPECT_EQ(Window->GetDockingStyle(), Case.Want);
    EXPECT_EQ(FTool->GetDockingStyle(), Case.Want);
    if (Case.Want == dsTop) {
      EXPECT_EQ(ScreenRect(Window), Before);
    } else {
      // Escape or a lost capture leaves it where the last step put it, and
      // it says so.
      EXPECT_TRUE(Holds(ScreenRect(Window), Free));
      // The float position and client size are stored from the window as it stands.
      EXPECT_EQ(FTool->GetFloatLeft(), Window->GetLeft());
      EXPECT_EQ(FTool->GetFloatTop(), Window->GetTop());
      EXPECT_EQ(FTool->GetFloatClientWidth(), Window->GetClientWidth());
      EXPECT_EQ(FTool->GetFloatClientHeight(), Window->GetClientHeight());
      EXPECT_EQ(Window->GetDockedHandle(), nullptr);
    }
  }
}

// --- Double clicks --------------------------------------------------------------------------------------

TEST_F(BarMoveTest, DoubleClicksFloatAtTheStoredPlaceAndDockInANewLastRow) {
  FTool->SetFloatLeft(300);
  FTool->SetFloatTop(250);
  // Two press and release pairs with no clock advance between them make the double click.
  auto DoubleClick = [](TPoint P) {
    headless::InjectMouseMove(P.X, P.Y);
    TUITest::RunUntilIdle();
    for (int i = 0; i < 2; ++i) {
      headless::InjectButton(0, true);
      headless::InjectButton(0, false);
    }
    TUITest::RunUntilIdle();
  };
  DoubleClick(Handle());
  TcbBarControl* Window = FTool->GetControl();
  ASSERT_NE(Window, nullptr);
  EXPECT_EQ(FTool->GetDockingStyle(), dsNone);
  EXPECT_EQ(Window->GetDockingStyle(), dsNone);
  // The first double click floats the bar at the stored FloatLeft and FloatTop; the top site keeps
  // its single row.
  EXPECT_EQ(Window->GetLeft(), 300);
  EXPECT_EQ(Window->GetTop(), 250);
  EXPECT_EQ(Site(dsTop)->GetRowCount(), 1);
  // The floating caption, then back: a new last row of the top dock.
  const TRect W = ScreenRect(Window);
  // 10 px in and 5 px down lands on the floating caption; a double click there docks the bar alone
  // in a new last row of the top site.
  DoubleClick(TPoint{W.Left + 10, W.Top + 5});
  Window = FTool->GetControl();
  ASSERT_NE(Window, nullptr);
  EXPECT_EQ(FTool->GetDockingStyle(), dsTop);
  ASSERT_EQ(Site(dsTop)->GetRowCount(), 2);
  EXPECT_EQ(Site(dsTop)->GetRow(1)->GetCol(0)->GetBarControl(), Window);
  EXPECT_EQ(FTool->GetRow(), 1);
  EXPECT_TRUE(FTool->GetOneOnRow());
}

// --- Handles ----------------------------------------------------------------------------------------

// Rounds of a menu, a hint, floating and docking again lose no handle of
// the drawing layer: counts compare exactly, after a first round has made
// what is made once (fonts, the hint window).
TEST_F(BarMoveTest, MenusHintsFloatingAndDockingLoseNoHandle) {
  // The kinds of drawing-layer objects counted before and after the rounds.
  const DWORD Kinds[] = {OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP, OBJ_REGION, OBJ_PAL, OBJ_MEMDC, OBJ_DC};
  TcbBarControl* MenuBar = FBars->GetMainMenuBar()->GetControl();
  auto Round = [&] {
    // A menu opened from its title, walked through and closed.
    TcbBarItemLink* Title = MenuBar->GetItemLinks()->ShownItems(0);
    const TRect T = Title->GetItemRect();
    TUITest::ClickAt(MenuBar, (T.Left + T.Right) / 2, (T.Top + T.Bottom) / 2);
    auto* Opener = dynamic_cast<TcbBarSubItemControl*>(Title->GetControl());
    ASSERT_NE(Opener, nullptr);
    EXPECT_NE(Opener->GetSubMenuControl(), nullptr);
    for (int i = 0; i < 3; ++i) headless::InjectKeyPress(VK_DOWN);
    headless::InjectKeyPress(VK_RIGHT);
    TUITest::RunUntilIdle();
    FBars->HideAll();
    TUITest::RunUntilIdle();
    // A hint shown over a button and hidden again.
    const TRect B = FTool->GetItemLinks()->ShownItems(0)->GetItemRect();
    TUITest::MouseMove(FTool->GetControl(), (B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2);
    // 1100 ms of test clock lets the hint appear, as the next check asserts; 11000 ms after the
    // mouse leaves lets it go.
    AdvanceTestClock(1100);
    TUITest::RunUntilIdle();
    TcbBarHintWindow* Hint = BarHintWindow();
    EXPECT_TRUE(Hint != nullptr && Hint->HandleAllocated() && IsWindowVisible(Hint->GetHandle()));
    TUITest::MouseMove(FEditor, 300, 300);
    AdvanceTestClock(11000);
    TUITest::RunUntilIdle();
    // Floated by a drag, docked again by a double click on its caption.
    AdvanceTestClock(1000);
    Drag(Handle(), {MoveTo(InForm(200, 200)), Release()});
    EXPECT_EQ(FTool->GetDockingStyle(), dsNone);
    const TRect W = ScreenRect(FTool->GetControl());
    AdvanceTestClock(1000);
    headless::InjectMouseMove(W.Left + 10, W.Top + 5);
    TUITest::RunUntilIdle();
    for (int i = 0; i < 2; ++i) {
      headless::InjectButton(0, true);
      headless::InjectButton(0, false);
    }
    TUITest::RunUntilIdle();
    AdvanceTestClock(1000);
    TUITest::RunUntilIdle();
    EXPECT_EQ(FTool->GetDockingStyle(), dsTop);
  };
  Round();
  std::vector<DWORD> Before;
  for (DWORD Kind : Kinds) Before.push_back(GetLiveObjectCount(Kind));
  // Three further rounds must leave every kind's count exactly as after the first.
  for (int i = 0; i < 3; ++i) Round();
  for (size_t k = 0; k < std::size(Kinds); ++k)
    EXPECT_EQ(GetLiveObjectCount(Kinds[k]), Before[k]) << "kind " << Kinds[k];
}

// --- Tearing off a sub-menu -------------------------------------------------------------------------

TEST_F(BarMoveTest, DetachableSubMenuTearsOffIntoItsBarAndComesBack) {
  enum TEnd { endBackInZone, endEscape, endRelease };
  struct TCase {
    const char* Name;
    TEnd End;
    bool MenuOpen;  // afterwards
    bool BarShown;
  };
  // Moving back into the zone or pressing Escape cancels the tear-off, so the menu stays open and
  // the bar hidden; a release away leaves the bar shown and floating, with the menu closed.
  const TCase Cases[] = {
      {"back into the zone", endBackInZone, true, false},
      {"escape", endEscape, true, false},
      {"release", endRelease, false, true},
  };
  auto* File = dynamic_cast<TcbBarSubItem*>(FBars->ItemByName("subFile"));
  ASSERT_NE(File, nullptr);
  File->SetDetachable(true);
  // The tool bar becomes the bar the sub-menu detaches into.
  File->SetDetachingBar(FTool->GetIndex());
  TcbBarControl* MenuBar = FBars->GetMainMenuBar()->GetControl();
  ASSERT_NE(MenuBar, nullptr);
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The tool bar starts docked and shown each time.
    if (!FTool->GetVisible() || FTool->GetDockingStyle() != dsTop) {
      FTool->SetVisible(false);
      FTool->SetDockingStyle(dsTop);
      FTool->SetVisible(true);
    }
    const TOpenedMenu Opened = OpenFirstMenuAtItsCaption(MenuBar);
    TcbBarSubItemControl* Opener = Opened.Opener;
    ASSERT_NE(Opener, nullptr);
    ASSERT_NE(Opened.Menu, nullptr);
    const TPoint Caption = Opened.Caption;
    ASSERT_TRUE(Opened.Menu->GetCaptionHot());
    // Away is 60 px right of and 120 px below the caption, outside the zone the tear-off needs;
    // Further is 40 and 30 px beyond it.
    const TPoint Away{Caption.X + 60, Caption.Y + 120};
    const TPoint Further{Away.X + 40, Away.Y + 30};
    std::vector<TDragScript::TStep> Steps{
        MoveTo(TPoint{Caption.X, Caption.Y + 10}),
        Check([&] { EXPECT_NE(Opener->GetSubMenuControl(), nullptr); }), MoveTo(Away),
        Check([&] {
          EXPECT_TRUE(FBars->GetDetaching());
          EXPECT_EQ(Opener->GetSubMenuControl(), nullptr);
          ASSERT_NE(FTool->GetControl(), nullptr);
          EXPECT_EQ(FTool->GetDockingStyle(), dsNone);
          const TRect W = ScreenRect(FTool->GetControl());
          // On tear-off the bar is placed 100 px left of the cursor and half a small caption above
          // it: with Away at (360, 300) and a caption height of 17, Top is 300 - 8 = 292.
          EXPECT_EQ(W.Left, Away.X - 100);
          EXPECT_EQ(W.Top, Away.Y - GetSystemMetrics(SM_CYSMCAPTION) / 2);
        }),
        // Further moves carry it centred under the cursor.
        MoveTo(Further), Check([&] {
          EXPECT_EQ(FTool->GetDockingStyle(), dsNone);
          const TRect W = ScreenRect(FTool->GetControl());
          // Later moves centre the bar horizontally on the cursor: with width 150 and X 400, Left
          // is 325.
          EXPECT_EQ(W.Left, Further.X - W.Width() / 2);
          EXPECT_TRUE(Holds(W, Further));
        })};
    if (Case.End == endBackInZone) Steps.push_back(MoveTo(Caption));
    if (Case.End == endEscape) Steps.push_back([] {
      headless::InjectKeyPress(VK_ESCAPE);
      return DWORD(0);
    });
    if (Case.End == endRelease) Steps.push_back(Release());
    Drag(Caption, std::move(Steps));
    EXPECT_FALSE(FBars->GetDetaching());
    EXPECT_EQ(GetCapture(), nullptr);
    // Whether the menu is open again and whether the bar is shown show which way the tear-off
    // ended.
    EXPECT_EQ(Opener->GetSubMenuControl() != nullptr, Case.MenuOpen);
    EXPECT_EQ(FTool->GetVisible(), Case.BarShown);
    if (Case.BarShown) {
      EXPECT_EQ(FTool->GetDockingStyle(), dsNone);
    }
    FBars->HideAll();
    TUITest::RunUntilIdle();
  }
}

TEST_F(BarMoveTest, TheRootToolbarOfTheChainIsNeverTornOff) {
  auto* File = dynamic_cast<TcbBarSubItem*>(FBars->ItemByName("subFile"));
  ASSERT_NE(File, nullptr);
  File->SetDetachable(true);
  // The detaching bar is the main menu bar itself, the bar the menu was opened from.
  File->SetDetachingBar(FBars->GetMainMenuBar()->GetIndex());
  TcbBarControl* MenuBar = FBars->GetMainMenuBar()->GetControl();
  const TOpenedMenu Opened = OpenFirstMenuAtItsCaption(MenuBar);
  ASSERT_NE(Opened.Menu, nullptr);
  const TPoint Caption = Opened.Caption;
  // Press, move and release are injected directly and processed by idling; the menu bar stays
  // docked at the top with the same window.
  headless::InjectButton(0, true);
  headless::InjectMouseMove(Caption.X + 60, Caption.Y + 120);
  headless::InjectButton(0, false);
  TUITest::RunUntilIdle();
  EXPECT_FALSE(FBars->GetDetaching());
  EXPECT_EQ(FBars->GetMainMenuBar()->GetDockingStyle(), dsTop);
  EXPECT_EQ(MenuBar, FBars->GetMainMenuBar()->GetControl());
  FBars->HideAll();
}

}  // namespace
}  // namespace toolbars::testing
