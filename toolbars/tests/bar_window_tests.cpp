// The base bar window: keys against the selected link in a toolbar and a
// menu, accelerators, the active chain, the mouse (presses, clicks,
// capture, hot tracking, dropped messages), focus and activation that never
// stay, background erasing, hints, and windows freed by what a click runs.
#include <map>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/rtl/exceptions.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/paint.h"
#include "testing/ui/ui_test_kit.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/tests/bar_window_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

class BarWindowTest : public TBarWindowFixture {};

// --- Keys ----------------------------------------------------------------------------------

TEST_F(BarWindowTest, KeysMoveTheSelectionInARowAndAColumn) {
  const std::vector<std::string> Captions = {"&Open", "&Save", "Sa&ve As", "Hidden", "&Print", "&Quit"};
  const struct {
    std::vector<Word> Keys;
    bool Shift;
    std::string Toolbar, Menu;
  } Steps[] = {
      {{VK_HOME}, false, "&Open", "&Open"},
      {{VK_END}, false, "&Quit", "&Quit"},
      {{VK_RIGHT}, false, "&Open", "&Quit"},  // a menu drops Left and Right
      {{VK_LEFT}, false, "&Quit", "&Quit"},
      {{VK_DOWN}, false, "&Quit", "&Open"},  // in a menu Down is Right, wrapping
      {{VK_UP}, false, "&Quit", "&Quit"},
      {{VK_TAB}, false, "&Open", "&Open"},
      {{VK_TAB}, false, "&Save", "&Save"},  // a disabled link is reached
      {{VK_TAB}, true, "&Open", "&Open"},
      {{VK_END, VK_LEFT}, false, "&Print", "&Quit"},  // the hidden link is passed over
      {{VK_LEFT}, false, "Sa&ve As", "&Quit"},
      {{VK_UP}, false, "Sa&ve As", "&Print"},
      {{VK_UP}, false, "Sa&ve As", "Sa&ve As"},
  };
  for (bool IsMenu : {false, true}) {
    TCustomcbBarControl* Window = IsMenu ? static_cast<TCustomcbBarControl*>(MakeMenu(Captions))
                                         : static_cast<TCustomcbBarControl*>(MakeToolbar(Captions));
    TcbBarItemLinks* Links = Window->GetItemLinks();
    Links->GetItem(1)->GetItem()->SetEnabled(false);
    Links->GetItem(3)->SetVisible(false);
    Window->RecalcBar();
    Window->SetIsActive(true);
    for (const auto& Step : Steps) {
      if (Step.Shift) TUITest::KeyDown(VK_SHIFT);
      for (Word K : Step.Keys) Key(Window, K);
      if (Step.Shift) TUITest::KeyUp(VK_SHIFT);
      EXPECT_EQ(Selected(Window), IsMenu ? Step.Menu : Step.Toolbar) << IsMenu << " " << Step.Keys[0];
    }
    Window->HideAll();  // a menu window frees itself
    if (IsBarControlAlive(Window)) delete Window;
  }
}

TEST_F(BarWindowTest, AcceleratorsSelectSharedLettersAndRunUniqueOnes) {
  TTestToolbar* Window = MakeToolbar({"&Open", "&Print", "&Save", "&Paste", "Sa&ve As"});
  Window->GetItemLinks()->GetItem(2)->GetItem()->SetEnabled(false);
  std::vector<WPARAM> Returns;
  TWndMethod Old = Window->GetWindowProc();
  Window->SetWindowProc([&Returns, Old](TMessage& Message) {
    if (Message.Msg == WM_KEYDOWN && Message.WParam == VK_RETURN) Returns.push_back(Message.WParam);
    Old(Message);
  });
  // A unique letter is run by Enter, which on a toolbar clicks the command
  // and closes the chain; each step starts with the window active.
  const struct {
    Word Key;
    std::string Selected;
    size_t Returns, Clicked;
  } Steps[] = {
      {'P', "&Print", 0, 0},  // shared with Paste: selected, not run
      {'P', "&Paste", 0, 0},  // the next one
      {'P', "&Print", 0, 0},  // round again
      {'O', "", 1, 1},        // unique: run by Enter
      {'S', "", 1, 1},        // the only S is disabled: nothing
      {'V', "", 2, 2},        // unique
      {'Z', "", 2, 2},        // none
  };
  for (const auto& Step : Steps) {
    Window->SetIsActive(true);
    Key(Window, Step.Key);
    EXPECT_EQ(Selected(Window), Step.Selected) << char(Step.Key);
    EXPECT_EQ(Returns.size(), Step.Returns) << char(Step.Key);
    EXPECT_EQ(FClicked.size(), Step.Clicked) << char(Step.Key);
  }
  EXPECT_EQ(FClicked, (std::vector<std::string>{"&Open", "Sa&ve As"}));
  Window->SetWindowProc(Old);
}

TEST_F(BarWindowTest, CutOffAcceleratorMatchExpandsThePersonalisedMenu) {
  // A unique cut-off command just runs (the menu closes anyway); a letter
  // shared with a cut-off link expands the menu first.
  auto Make = [this] {
    TTestMenu* Window = MakeMenu({"&Open", "&Paste", "&Print", "&Quit", "&Help"});
    TcbBarItemLinks* Links = Window->GetItemLinks();
    Links->GetItem(2)->SetMostRecentlyUsed(false);
    Links->GetItem(4)->SetMostRecentlyUsed(false);
    Links->SetShownRecentCount(Links->RecentItemCount());
    Window->RecalcBar();
    Window->SetIsActive(true);
    return Window;
  };
  TTestMenu* Window = Make();
  ASSERT_EQ(Window->GetItemLinks()->ShownItemCount(), 3);
  Key(Window, 'H');  // run by its Enter: the menu closes
  EXPECT_EQ(FClicked, (std::vector<std::string>{"&Help"}));
  EXPECT_FALSE(IsBarControlAlive(Window));
  Window = Make();
  TcbBarItemLinks* Links = Window->GetItemLinks();
  Key(Window, 'P');
  EXPECT_EQ(Window->GetMarkState(), 2);
  EXPECT_EQ(Links->ShownItemCount(), 5);
  EXPECT_EQ(Selected(Window), "&Paste");
  Key(Window, 'P');
  EXPECT_EQ(Selected(Window), "&Print");
  Window->HideAll();
}

TEST_F(BarWindowTest, AltClosesTheChainAndF10OnlyWhenAsked) {
  TTestToolbar* Window = MakeToolbar({"&Open"});
  for (bool UseF10 : {false, true}) {
    FManager->SetUseF10ForMenu(UseF10);
    Window->SetIsActive(true);
    Key(Window, VK_F10);
    EXPECT_EQ(Window->GetIsActive(), !UseF10) << UseF10;
    Window->SetIsActive(true);
    Key(Window, VK_MENU);
    EXPECT_FALSE(Window->GetIsActive());
    EXPECT_EQ(ActiveBarControl(), nullptr);
  }
}

// --- The active chain -------------------------------------------------------------------

TEST_F(BarWindowTest, ChainOpensAndClosesFromAnyMember) {
  TTestToolbar* Toolbar = MakeToolbar({"&File"});
  TTestMenu* Menu = MakeMenu({"&Open"});
  TTestMenu* Sub = MakeMenu({"&Recent"});
  MenusExpanded = true;
  Toolbar->SetIsActive(true);
  EXPECT_FALSE(MenusExpanded);  // a new chain starts unexpanded
  Menu->SetParentBar(Toolbar);
  Menu->SetIsActive(true);
  Sub->SetParentBar(Menu);
  Sub->SetIsActive(true);
  EXPECT_EQ(ActiveBarControl(), Sub);
  EXPECT_TRUE(Menu->IsInActiveChain());
  EXPECT_TRUE(Toolbar->IsChildBar(Sub));
  MenusExpanded = true;
  Sub->SetIsActive(false);
  EXPECT_EQ(ActiveBarControl(), Menu);
  EXPECT_TRUE(MenusExpanded);  // the chain goes on
  Sub->SetIsActive(true);
  Sub->HideAll();
  EXPECT_EQ(ActiveBarControl(), nullptr);
  EXPECT_FALSE(Toolbar->GetIsActive());
  EXPECT_FALSE(Menu->GetIsActive());
}

// --- Mouse --------------------------------------------------------------------------------

TEST_F(BarWindowTest, ClickRunsTheCommandAndCapturesWhilePressed) {
  TTestToolbar* Window = MakeToolbar({"&Open", "&Save"});
  TUITest::MouseMove(Window, 10, 10);
  EXPECT_EQ(Selected(Window), "&Open");  // hot
  Window->SetIsActive(true);  // a release runs commands on an active window only
  TUITest::MouseDown(Window, 10, 10);
  EXPECT_EQ(Window->GetCapturedControl(), ControlOf(Window, 0));
  EXPECT_EQ(GetCapture(), Window->GetHandle());
  EXPECT_TRUE(Window->MouseInsideCaptured());
  TUITest::MouseMove(Window, 10 + kCell, 10);
  EXPECT_FALSE(Window->MouseInsideCaptured());
  EXPECT_EQ(Selected(Window), "&Open");  // the captured control keeps it
  TUITest::MouseMove(Window, 12, 10);
  EXPECT_TRUE(Window->MouseInsideCaptured());
  TUITest::MouseUp(Window, 12, 10);
  EXPECT_EQ(FClicked, (std::vector<std::string>{"&Open"}));
  EXPECT_EQ(Window->GetCapturedControl(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(Window->GetIsActive());  // a captured press closes the chain on release
  // Released outside: no click.
  Window->SetIsActive(true);
  TUITest::MouseDown(Window, 10 + kCell, 10);
  TUITest::MouseUp(Window, 200, 10);
  EXPECT_EQ(FClicked.size(), 1u);
}

TEST_F(BarWindowTest, IgnoredClickSwallowsOnePressAndRelease) {
  TTestToolbar* Window = MakeToolbar({"&Open"});
  Window->SetIgnoreClick(true);
  Window->SetIsActive(true);
  TUITest::ClickAt(Window, 10, 10);
  EXPECT_TRUE(FClicked.empty());
  EXPECT_FALSE(Window->GetIgnoreClick());
  TUITest::ClickAt(Window, 10, 10);
  EXPECT_EQ(FClicked.size(), 1u);
}

TEST_F(BarWindowTest, ReleaseOnADisabledCommandClosesTheChain) {
  TTestToolbar* Window = MakeToolbar({"&Open", "&Save"});
  Window->GetItemLinks()->GetItem(1)->GetItem()->SetEnabled(false);
  Window->SetIsActive(true);
  Key(Window, VK_HOME);
  TUITest::ClickAt(Window, 10 + kCell, 10);
  EXPECT_FALSE(Window->GetIsActive());
  EXPECT_TRUE(FClicked.empty());
}

TEST_F(BarWindowTest, HotTrackingFollowsTheMouseAndLeaves) {
  TTestToolbar* Window = MakeToolbar({"&Open", "&Save"});
  TUITest::MouseMove(Window, 10 + kCell, 10);
  EXPECT_EQ(Selected(Window), "&Save");
  EXPECT_TRUE(Window->GetSelectedControl()->GetSelectedByMouse());
  TUITest::MouseMove(Window, 200, 10);  // empty space of an inactive toolbar
  EXPECT_EQ(Selected(Window), "");
  TUITest::MouseMove(Window, 10, 10);
  Window->SetIsActive(true);
  TUITest::MouseMove(Window, 210, 12);  // an active toolbar keeps its selection
  EXPECT_EQ(Selected(Window), "&Open");
  Window->SetIsActive(false);
  TUITest::MouseMove(Window, 10, 10);
  EXPECT_EQ(Selected(Window), "&Open");
  TUITest::MouseMove(nullptr, 5, 390);  // off the window: the selection goes
  EXPECT_EQ(Selected(Window), "");
}

TEST_F(BarWindowTest, MouseLeaveKeepsTheSelectionUnderAnOpenChildMenu) {
  TTestToolbar* Toolbar = MakeToolbar({"&File", "&Edit"});
  TTestMenu* Menu = MakeMenu({"&Open"});
  Menu->SetTop(100);
  TUITest::MouseMove(Toolbar, 10, 10);
  ASSERT_EQ(Selected(Toolbar), "&File");
  Toolbar->SetIsActive(true);
  Menu->SetParentBar(Toolbar);  // as the opener does
  Toolbar->SetChildBar(Menu);
  Menu->SetIsActive(true);
  SendMessage(Toolbar->GetHandle(), WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(Selected(Toolbar), "&File");
  Menu->SetIsActive(false);
  Menu->SetParentBar(nullptr);
  Toolbar->SetChildBar(nullptr);
  // An active toolbar keeps its selection as the mouse leaves; an inactive
  // one drops it.
  SendMessage(Toolbar->GetHandle(), WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(Selected(Toolbar), "&File");
  Toolbar->SetIsActive(false);
  TUITest::MouseMove(Toolbar, 12, 10);
  ASSERT_EQ(Selected(Toolbar), "&File");
  SendMessage(Toolbar->GetHandle(), WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(Selected(Toolbar), "");
}

TEST_F(BarWindowTest, WindowsOutsideAnActiveChainGetNoMouse) {
  TTestToolbar* Active = MakeToolbar({"&File"});
  TTestToolbar* Other = MakeToolbar({"&Open"});
  Other->SetTop(100);
  TUITest::RunUntilIdle();
  FForm->SetFocus();
  TUITest::RunUntilIdle();
  HWND Focus = GetFocus();
  Active->SetIsActive(true);
  // Straight to the window: a click through the input would first close
  // the active chain in the mouse hook.
  SendMessage(Other->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  SendMessage(Other->GetHandle(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  TUITest::RunUntilIdle();
  EXPECT_TRUE(FClicked.empty());
  EXPECT_EQ(Selected(Other), "");
  EXPECT_EQ(GetActiveWindow(), FForm->GetHandle());
  EXPECT_EQ(GetFocus(), Focus);
  EXPECT_TRUE(Active->GetIsActive());
}

TEST_F(BarWindowTest, WindowNeverKeepsFocusOrActivation) {
  TTestToolbar* Window = MakeToolbar({"&Open"});
  TUITest::ClickAt(Window, 10, 10);
  EXPECT_EQ(GetActiveWindow(), FForm->GetHandle());
  EXPECT_EQ(SendMessage(Window->GetHandle(), WM_MOUSEACTIVATE, WPARAM(FForm->GetHandle()), 0),
            LRESULT(MA_NOACTIVATE));
  ::plat::SetFocus(Window->GetHandle());
  TUITest::RunUntilIdle();
  EXPECT_EQ(GetFocus(), FForm->GetHandle());
}

TEST_F(BarWindowTest, ClickHandlersMayFreeWhatTheyLike) {
  enum TFree { fWindow, fItem, fForm, fThrow };
  std::vector<std::string> Errors;
  Application->OnException = [&Errors](TObject*, Exception* E) { Errors.push_back(E->Message); };
  for (TFree What : {fWindow, fItem, fThrow, fForm}) {
    TTestToolbar* Window = MakeToolbar({"&Close", "&Other"});
    TcbBarItem* Item = Window->GetItemLinks()->GetItem(0)->GetItem();
    Item->OnClick = [&, What](TObject*) {
      switch (What) {
        case fWindow: delete Window; break;
        case fItem: delete Item; break;  // its links and their controls go
        case fForm: delete FForm; break;  // the manager, its bars, windows and items go
        case fThrow: throw Exception("failed");
      }
    };
    Window->SetIsActive(true);
    TUITest::ClickAt(Window, 10, 10);
    EXPECT_EQ(IsBarControlAlive(Window), What == fItem || What == fThrow) << What;
    if (What == fItem) {
      EXPECT_EQ(Window->GetItemLinks()->GetCount(), 1);
      EXPECT_EQ(Selected(Window), "");
    }
    if (What == fThrow) {
      EXPECT_EQ(Errors, std::vector<std::string>{"failed"});
      EXPECT_FALSE(Window->GetIsActive());
    }
    if (What == fForm) {
      EXPECT_EQ(BarManagers->GetCount(), 0);
      ForgetForm(FForm);
      FForm = nullptr;
    }
  }
  Application->OnException = nullptr;
}

// --- Painting and hints ------------------------------------------------------------------

TEST_F(BarWindowTest, BackgroundIsErasedOnlyWithoutVisibleLinks) {
  TTestToolbar* Window = MakeToolbar({"&Open"});
  HDC DC = GetDC(Window->GetHandle());
  const TRect R{0, 0, 4, 4};
  FillRect(DC, &R, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(SendMessage(Window->GetHandle(), WM_ERASEBKGND, WPARAM(DC), 0), 1);
  EXPECT_EQ(GetPixel(DC, 1, 1), RGB(0, 0, 0));
  Window->GetItemLinks()->GetItem(0)->SetVisible(false);
  EXPECT_EQ(SendMessage(Window->GetHandle(), WM_ERASEBKGND, WPARAM(DC), 0), 1);
  EXPECT_EQ(GetPixel(DC, 1, 1), GetSysColor(COLOR_BTNFACE));
  ReleaseDC(Window->GetHandle(), DC);
}

TEST_F(BarWindowTest, WindowHintIsTheLongPartOfTheSelection) {
  TTestToolbar* Window = MakeToolbar({"&Open", "&Save"});
  TcbBarItemLinks* Links = Window->GetItemLinks();
  Links->GetItem(0)->GetItem()->SetHint("Open|Opens an animation");
  Links->GetItem(1)->GetItem()->SetHint("Save|Saves it");
  Links->GetItem(1)->GetItem()->SetEnabled(false);
  Window->SetIsActive(true);
  Key(Window, VK_HOME);
  EXPECT_EQ(Window->GetHint(), "Opens an animation");
  Key(Window, VK_RIGHT);
  EXPECT_EQ(Window->GetHint(), "Saves it");
  FManager->SetShowHintForDisabledItems(false);
  Key(Window, VK_LEFT);
  Key(Window, VK_RIGHT);
  EXPECT_EQ(Window->GetHint(), "");
  EXPECT_EQ(Application->GetHint(), "");  // only a popup menu's chain sets it
}

TEST_F(BarWindowTest, FlatFloatingWindowHasAShadowAndCutCorners) {
  FManager->SetStyle(bmsFlat);
  TTestToolbar* Window = MakeToolbar({"&Open"});
  EXPECT_TRUE(Window->HasShadow());
  Window->SetBounds(0, 0, 120, 40);
  TUITest::RunUntilIdle();
  HRGN Region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(Window->GetHandle(), Region), ERROR);
  EXPECT_TRUE(PtInRegion(Region, 5, 5));
  EXPECT_FALSE(PtInRegion(Region, 119, 0));  // top right
  EXPECT_FALSE(PtInRegion(Region, 0, 39));   // bottom left
  EXPECT_TRUE(PtInRegion(Region, 119, 39));
  DeleteObject(Region);
  // The shadow's two pixels, then the flat frame and the small caption.
  TRect Client = Window->GetClientRect();
  EXPECT_EQ(Client.Width(), 118 - 2 * FManager->FrameWidth());
  EXPECT_EQ(Client.Height(), 38 - 2 * FManager->FrameHeight() - GetSystemMetrics(SM_CYSMCAPTION));
  const TRect Shadow = Window->GetWindowRectNoShadow();
  EXPECT_EQ(Shadow.Width(), 118);
}

}  // namespace
}  // namespace toolbars::testing
