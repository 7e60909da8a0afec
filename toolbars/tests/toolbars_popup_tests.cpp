// The framework's own small menus, driven with injected input: the toolbars
// popup of a right click (nothing at all on the editor-like form), the
// customising popup of an item while customising, the quick customising
// menu a toolbar's mark drops (its entries, where it opens, what closes it),
// and sizing an in-place item's width with the mouse while customising.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/controls/msgbox.h"
#include "platform/forms/forms.h"
#include "platform/rtl/clock.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/nonclient.h"
#include "platform/user/user.h"
#include "testing/golden.h"
#include "testing/ui/ui_test_kit.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_edit.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_quick.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_toolbars_popup.h"
#include "toolbars/dock_control.h"
#include "toolbars/tests/menu_support.h"
#include "toolbars/tests/toolbar_layout_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

// Injects a move to Screen, then a press and release of button 1, the right button in the headless
// backend's numbering. RunUntilIdle lets the resulting popup open, or fail to open, before the
// caller checks anything.
void RightClick(TPoint Screen) {
  headless::InjectMouseMove(Screen.X, Screen.Y);
  headless::InjectButton(1, true);
  headless::InjectButton(1, false);
  TUITest::RunUntilIdle();
}

// Same as RightClick, but with button 0, the left button. The popup or command reacts before this
// returns.
void LeftClick(TPoint Screen) {
  headless::InjectMouseMove(Screen.X, Screen.Y);
  headless::InjectButton(0, true);
  headless::InjectButton(0, false);
  TUITest::RunUntilIdle();
}

// The item rect is in the bar control's client coordinates. Its midpoint is taken with integer
// division and then mapped to screen, so Left 10 and Right 35 give X 22.
TPoint CentreOf(TcbBarItemLink* Link) {
  const TRect R = Link->GetItemRect();
  return Link->BarControl()->ClientToScreen(TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
}

// --- The editor's bars ---------------------------------------------------------------------------

class EditorPopupTest : public TToolbarLayoutFixture {};

// The editor form's manager cannot customise. So neither its bars nor its top dock may open the
// toolbars popup, and no temporary menu items may be left behind.
TEST_F(EditorPopupTest, ARightClickOnTheEditorsBarsAndDockShowsNothing) {
  TEditorBarsForm* Form = MakeEditorForm();
  TcbBarManager* Manager = GetBarManagerByForm(Form);
  ASSERT_NE(Manager, nullptr);
  ASSERT_FALSE(Manager->GetCanCustomize());
  // Temporary items a popup would create are counted before the clicks. An opened-and-freed popup
  // still shows up only if its items outlive it.
  const Integer TempBefore = TempItemCount();
  for (const char* Caption : {"Main", "Toolbar"}) {
    TcbBarControl* Window = Manager->BarByCaption(Caption)->GetControl();
    ASSERT_NE(Window, nullptr) << Caption;
    // The click lands 3 pixels inside the bar's right edge, vertically centred, past the last item
    // on the bar.
    RightClick(Window->ClientToScreen(TPoint{Window->GetClientWidth() - 3, Window->GetClientHeight() / 2}));
    EXPECT_EQ(ActiveBarControl(), nullptr) << Caption;
    EXPECT_EQ(TempItemCount(), TempBefore) << Caption;
  }
  TcbDockControl* Top = Manager->GetBars()->GetDockControl(dsTop);
  // This press goes straight to the dock's window procedure, 2 pixels inside its bottom-right
  // corner, rather than through injected input.
  SendMessage(Top->GetHandle(), WM_RBUTTONDOWN, 0, MAKELPARAM(Top->GetClientWidth() - 2, Top->GetClientHeight() - 2));
  TUITest::RunUntilIdle();
  EXPECT_EQ(ActiveBarControl(), nullptr);
  EXPECT_EQ(TempItemCount(), TempBefore);
}

// --- Bars of commands ------------------------------------------------------------------------------

class PopupTest : public TMenuFixture {
 protected:
  // Fonts can be changed by earlier tests through the system-wide non-client metrics. Because of
  // that, each test reads them back, fixes only the menu font and writes them out again, so popup
  // sizes stay comparable.
  void SetUp() override {
    TMenuFixture::SetUp();
    // The menu font at the platform's own height, whatever an earlier test
    // left.
    NONCLIENTMETRICS Metrics{};
    Metrics.cbSize = sizeof(Metrics);
    SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0);
    // A negative lfHeight asks for a character height of 11 units rather than a cell height.
    Metrics.lfMenuFont.lfHeight = -11;
    SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0);
    TUITest::RunUntilIdle();
  }
  // Customising is left, and every bar hidden, before the base fixture tears down. This way no
  // popup or customising state survives into the next test.
  void TearDown() override {
    if (FManager->GetCustomizing()) FManager->SetCustomizing(false);
    FManager->HideAll();
    TUITest::RunUntilIdle();
    TMenuFixture::TearDown();
  }
  // Each entry becomes its caption, prefixed "+" for a button that is down and then "-" for a
  // disabled item. A disabled, down entry therefore reads "-+Caption".
  static std::vector<std::string> Entries(TcbBarItemLinks* Links) {
    std::vector<std::string> Result;
    for (Integer i = 0; i < Links->GetCount(); ++i) {
      TcbBarItem* Item = Links->GetItem(i)->GetItem();
      std::string Entry = Item->GetCaption();
      if (auto* Button = dynamic_cast<TcbBarButton*>(Item); Button != nullptr && Button->GetDown())
        Entry = "+" + Entry;
      if (!Item->GetEnabled()) Entry = "-" + Entry;
      Result.push_back(Entry);
    }
    return Result;
  }
};

// Bar Two starts hidden, so the popup must list One as checked and Two as unchecked. The popup's
// top-left corner must sit exactly at the clicked point.
TEST_F(PopupTest, TheToolbarsPopupOpensWhereClickedAndShowsOrHidesABar) {
  TcbBar* One = Docked("One", dsTop, 0, {"A", "B"});
  TcbBar* Two = Docked("Two", dsTop, 1, {"C"});
  Two->SetVisible(false);
  TUITest::RunUntilIdle();
  const Integer TempBefore = TempItemCount();
  const TPoint At = CentreOf(One->GetItemLinks()->GetItem(1));
  RightClick(At);
  auto* Popup = dynamic_cast<TcbBarToolbarsPopup*>(ActiveBarControl());
  ASSERT_NE(Popup, nullptr);
  EXPECT_EQ(Entries(Popup->GetItemLinks()), (std::vector<std::string>{"+One", "Two", "&Customize..."}));
  EXPECT_EQ(WindowRect(Popup).Left, At.X);
  EXPECT_EQ(WindowRect(Popup).Top, At.Y);
  // The hidden bar's entry shows it and closes the menu.
  LeftClick(CentreOf(Popup->GetItemLinks()->GetItem(1)));
  EXPECT_TRUE(Two->GetVisible());
  EXPECT_EQ(ActiveBarControl(), nullptr);
  // The next popup frees the entries of the last one.
  RightClick(CentreOf(One->GetItemLinks()->GetItem(0)));
  ASSERT_NE(dynamic_cast<TcbBarToolbarsPopup*>(ActiveBarControl()), nullptr);
  // Only this popup's three entries may be alive now. The previous popup's entries must have been
  // freed when it closed.
  EXPECT_EQ(TempItemCount(), TempBefore + 3);
  // Entry 0 is One's line; being checked, clicking it hides One.
  LeftClick(CentreOf(ActiveBarControl()->GetItemLinks()->GetItem(0)));
  EXPECT_FALSE(One->GetVisible());
  // A right click while customising opens no toolbars popup.
  FManager->SetCustomizing(true);
  // The point is 3 pixels inside Two's right edge and 5 below its top, a spot on the now-visible
  // bar.
  RightClick(TPoint{WindowRect(Two->GetControl()).Right - 3, WindowRect(Two->GetControl()).Top + 5});
  EXPECT_EQ(dynamic_cast<TcbBarToolbarsPopup*>(ActiveBarControl()), nullptr);
}

// The bar holds three links: 0 is command A, 1 is edit E, and 2 is command B. Customising is
// switched on before any test runs.
class CustomizingPopupTest : public PopupTest {
 protected:
  void SetUp() override {
    PopupTest::SetUp();
    FBar = Docked("One", dsTop, 0, {"A"});
    FEdit = new TcbBarEdit(FForm);
    FEdit->SetCaption("E");
    FBar->GetItemLinks()->Add()->SetItem(FEdit);
    AddCommand(FBar->GetItemLinks(), "B");
    FManager->SetCustomizing(true);
    TUITest::RunUntilIdle();
  }
  // Returns null when the right click opened no customising popup.
  TcbBarCustomizingPopup* OpenFor(Integer Index) {
    RightClick(CentreOf(FBar->GetItemLinks()->GetItem(Index)));
    return CurrentCustomizingPopup();
  }
  TcbBar* FBar = nullptr;
  TcbBarEdit* FEdit = nullptr;
};

// Link 2 is set to caption-and-glyph style with a group start. The style entries then differ per
// link: link 0 cannot begin a group, the edit at link 1 gets no style choices, and link 2 shows
// both settings as down.
TEST_F(CustomizingPopupTest, TheEntriesFollowTheLink) {
  FBar->GetItemLinks()->GetItem(2)->SetUserPaintStyle(psCaptionGlyph);
  FBar->GetItemLinks()->GetItem(2)->SetBeginGroup(true);
  TUITest::RunUntilIdle();
  const struct {
    // Index of the link whose popup is opened.
    Integer Link;
    // Entries 3..7: "+" down, "-" disabled.
    std::vector<std::string> Styles;
  } Cases[] = {
      {0, {"+Defa&ult style", "&Text Only (Always)", "Text &Only (in Menus)", "Image &and Text", "-Begin a &Group"}},
      {1,
       {"-+Defa&ult style", "-&Text Only (Always)", "-Text &Only (in Menus)", "-Image &and Text", "Begin a &Group"}},
      {2, {"Defa&ult style", "&Text Only (Always)", "Text &Only (in Menus)", "+Image &and Text", "+Begin a &Group"}},
  };
  for (const auto& c : Cases) {
    TcbBarCustomizingPopup* Popup = OpenFor(c.Link);
    ASSERT_NE(Popup, nullptr) << c.Link;
    EXPECT_EQ(CurrentCustomizingLink(), FBar->GetItemLinks()->GetItem(c.Link));
    std::vector<std::string> All = Entries(Popup->GetItemLinks());
    // Eight entries are expected, with the name edit at index 2 and the five style and group
    // entries at 3 to 7.
    ASSERT_EQ(All.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(All.begin() + 3, All.end()), c.Styles) << c.Link;
    // The name edit is filled with the link's current caption.
    EXPECT_EQ(static_cast<TcbBarEdit*>(Popup->Entry(2))->GetText(),
              FBar->GetItemLinks()->GetItem(c.Link)->GetCaption());
    if (c.Link == 0) {
      EXPECT_TRUE(ztest::MatchesGolden(Popup->GetHandle(), "golden/customizing_popup.png"));
    }
    // Closed explicitly so the next iteration's right click opens a fresh popup for a different
    // link.
    Popup->CloseMenu();
    TUITest::RunUntilIdle();
  }
}

// Entry 6 is "Image &and Text", the fourth style entry. Picking it sets the link's style and
// closes the popup; entry 0 then clears the user settings again.
TEST_F(CustomizingPopupTest, StylesResetAndDeleteActOnTheLink) {
  TcbBarItemLink* A = FBar->GetItemLinks()->GetItem(0);
  TcbBarCustomizingPopup* Popup = OpenFor(0);
  ASSERT_NE(Popup, nullptr);
  LeftClick(CentreOf(Popup->GetItemLinks()->GetItem(6)));
  EXPECT_EQ(A->GetUserPaintStyle(), psCaptionGlyph);
  EXPECT_EQ(CurrentCustomizingPopup(), nullptr);
  Popup = OpenFor(0);
  LeftClick(CentreOf(Popup->GetItemLinks()->GetItem(0)));
  EXPECT_TRUE(A->GetUserDefine().Empty());
  Popup = OpenFor(2);
  // On link 2, entry 1 removes that link from the bar, taking the count from 3 to 2, and clears
  // the customising link.
  LeftClick(CentreOf(Popup->GetItemLinks()->GetItem(1)));
  EXPECT_EQ(FBar->GetItemLinks()->GetCount(), 2);
  EXPECT_EQ(CurrentCustomizingLink(), nullptr);
}

// Typing into the name edit renames the link at once. Emptying it instead raises a message box,
// closes the popup and keeps the last accepted name.
TEST_F(CustomizingPopupTest, ABlankNameIsRefusedWithAMessage) {
  TcbBarItemLink* A = FBar->GetItemLinks()->GetItem(0);
  TcbBarCustomizingPopup* Popup = OpenFor(0);
  ASSERT_NE(Popup, nullptr);
  auto* Name = static_cast<TcbBarEdit*>(Popup->Entry(2));
  Name->SetText("Apple");
  EXPECT_EQ(A->GetUserCaption(), "Apple");
  EXPECT_EQ(A->GetCaption(), "Apple");
  std::string Seen;
  // The next message box is answered with OK, and its text is captured for the check below.
  TUITest::AnswerNextMessageBox(IDOK, [&](const std::string&, const std::string& Text) { Seen = Text; });
  Name->SetText("");
  TUITest::RunUntilIdle();
  EXPECT_EQ(Seen, "A command name cannot be blank. Please enter a name.");
  EXPECT_EQ(CurrentCustomizingPopup(), nullptr);
  EXPECT_EQ(A->GetCaption(), "Apple");
}

// --- The quick customising menu ------------------------------------------------------------------

class QuickTest : public PopupTest {
 protected:
  // The quick customising menu is exercised in the enhanced style.
  void SetUp() override {
    PopupTest::SetUp();
    FManager->SetStyle(bmsEnhanced);
  }
  // A bar of Count commands docked in Style, with its mark.
  TcbBar* MarkedBar(TcbBarDockingStyle Style, Integer Count, const std::string& Caption = "Tools") {
    std::vector<std::string> Commands;
    for (Integer i = 1; i <= Count; ++i) Commands.push_back("Cmd" + std::to_string(i));
    TcbBar* Bar = Docked(Caption, Style, 0, Commands);
    Bar->SetShowMark(true);
    TUITest::RunUntilIdle();
    return Bar;
  }
  static TPoint MarkCentre(TcbBarControl* Window) {
    const TRect M = Window->GetMarkRect();
    return Window->ClientToScreen(TPoint{(M.Left + M.Right) / 2, (M.Top + M.Bottom) / 2});
  }
  // The mark rect is moved to screen coordinates, keeping its width and height.
  static TRect MarkOnScreen(TcbBarControl* Window) {
    const TRect M = Window->GetMarkRect();
    const TPoint P = Window->ClientToScreen(TPoint{M.Left, M.Top});
    return TRect{P.X, P.Y, P.X + M.Width(), P.Y + M.Height()};
  }
  // A visible link whose item rect has no width counts as cut off by the bar's length.
  static Integer CutOffCount(TcbBarItemLinks* Links) {
    Integer Count = 0;
    for (Integer i = 0; i < Links->VisibleItemCount(); ++i)
      if (Links->VisibleItems(i)->GetItemRect().Width() <= 0) ++Count;
    return Count;
  }
};

// Two commands fit on the bar, while fourteen leave some cut off. The "Add or Remove Buttons"
// entry is enabled only when quick customising is allowed.
TEST_F(QuickTest, TheMenuShowsTheCutOffLinksThenAddOrRemove) {
  const struct {
    Integer Commands;
    bool AllowQuick;
  } Cases[] = {{2, true}, {14, false}, {14, true}};
  for (const auto& c : Cases) {
    TcbBar* Bar = MarkedBar(dsTop, c.Commands);
    Bar->SetAllowQuickCustomizing(c.AllowQuick);
    TcbBarControl* Window = Bar->GetControl();
    const Integer CutOff = CutOffCount(Bar->GetItemLinks());
    EXPECT_EQ(CutOff > 0, c.Commands > 10) << c.Commands;
    LeftClick(MarkCentre(Window));
    TcbBarQuickControl* Quick = QuickControl();
    ASSERT_NE(Quick, nullptr) << c.Commands;
    // Mark state 2 is what the mark shows while its menu is open.
    EXPECT_EQ(Window->GetMarkState(), 2);
    TcbBarItemLinks* Links = Quick->GetItemLinks();
    // The quick menu holds one entry per cut-off link, then the add-or-remove entry last.
    ASSERT_EQ(Links->GetCount(), CutOff + 1);
    for (Integer i = 0; i < CutOff; ++i) {
      TcbBarItemLink* Source = Links->GetItem(i)->GetSourceLink();
      ASSERT_NE(Source, nullptr);
      EXPECT_EQ(Source->GetLinks(), Bar->GetItemLinks());
      // Each entry shares the item of the bar link it stands for, and points back to that link as
      // its source.
      EXPECT_EQ(Links->GetItem(i)->GetItem(), Source->GetItem());
    }
    TcbBarItem* AddRemove = Links->GetItem(CutOff)->GetItem();
    EXPECT_EQ(AddRemove->GetCaption(), "&Add or Remove Buttons");
    EXPECT_EQ(AddRemove->GetEnabled(), c.AllowQuick);
    // The quick menu's bar is hidden and goes with the window.
    const Integer BarsOpen = FManager->GetBars()->GetCount();
    LeftClick(MarkCentre(Window));
    EXPECT_EQ(QuickControl(), nullptr);
    EXPECT_EQ(FManager->GetBars()->GetCount(), BarsOpen - 1);
    // Deleting the bar keeps the next case's bar, which has the same caption, from meeting it.
    delete Bar;
    TUITest::RunUntilIdle();
  }
}

// Toggling a link from the add-or-remove sub-menu leaves the quick window and the sub-menu's
// window in place. Several links can therefore be switched in one visit.
TEST_F(QuickTest, AnEntryShowsOrHidesItsLinkAndTheMenuStays) {
  TcbBar* Bar = MarkedBar(dsTop, 14);
  LeftClick(MarkCentre(Bar->GetControl()));
  TcbBarQuickControl* Quick = QuickControl();
  ASSERT_NE(Quick, nullptr);
  TcbBarSubItem* AddRemove = Quick->GetAddRemoveSubItem();
  // The last entry is "Add or Remove Buttons"; clicking it opens its sub-menu.
  LeftClick(CentreOf(Quick->GetItemLinks()->GetItem(Quick->GetItemLinks()->GetCount() - 1)));
  TCustomcbBarControl* Menu = AddRemove->GetItemLinks()->GetBarControl();
  ASSERT_NE(Menu, nullptr);
  TcbBarItemLinks* Entries = AddRemove->GetItemLinks();
  // One entry per link, then Customize with its own group (no reset here).
  ASSERT_EQ(Entries->GetCount(), 15);
  EXPECT_EQ(Entries->GetItem(14)->GetItem()->GetCaption(), "&Customize...");
  EXPECT_TRUE(Entries->GetItem(14)->GetStoredBeginGroup());
  EXPECT_TRUE(ztest::MatchesGolden(Quick->GetHandle(), "golden/quick_menu.png"));
  EXPECT_TRUE(ztest::MatchesGolden(Menu->GetHandle(), "golden/quick_add_remove.png"));
  TcbBarItemLink* First = Bar->GetItemLinks()->GetItem(0);
  LeftClick(CentreOf(Entries->GetItem(0)));
  EXPECT_FALSE(First->GetVisible());
  EXPECT_EQ(QuickControl(), Quick);
  EXPECT_EQ(AddRemove->GetItemLinks()->GetBarControl(), Menu);
  LeftClick(CentreOf(Entries->GetItem(0)));
  EXPECT_TRUE(First->GetVisible());
}

// Saving while the quick menu is open closes it and resets the mark. The saved bar count must be
// the one before the menu added its bar.
TEST_F(QuickTest, SavingALayoutClosesTheMenuAndLeavesItsBarOut) {
  TcbBar* Bar = MarkedBar(dsTop, 14);
  const Integer Bars = FManager->GetBars()->GetCount();
  LeftClick(MarkCentre(Bar->GetControl()));
  ASSERT_NE(QuickControl(), nullptr);
  ASSERT_EQ(FManager->GetBars()->GetCount(), Bars + 1);
  const std::string File = ::testing::TempDir() + "quick_layout.ini";
  // A stale file from an earlier run is removed first, so the text read back is this save's.
  std::remove(File.c_str());
  FManager->SaveToIniFile(File);
  EXPECT_EQ(QuickControl(), nullptr);
  EXPECT_EQ(Bar->GetControl()->GetMarkState(), 0);
  std::ifstream In(File);
  const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  // Only the first 300 characters are printed on failure.
  EXPECT_NE(Text.find("BarCount=" + std::to_string(Bars)), std::string::npos) << Text.substr(0, 300);
  std::remove(File.c_str());
}

// The form is pushed against the right or bottom screen edge, or kept away from both. The menu
// must stay on screen, next to the mark: left of it for a right dock, above it for a bottom dock,
// and below it, right-aligned, otherwise.
TEST_F(QuickTest, TheMenuOpensInsideTheScreenNextToTheMark) {
  const Integer ScreenW = GetSystemMetrics(SM_CXSCREEN), ScreenH = GetSystemMetrics(SM_CYSCREEN);
  const struct {
    const char* Name;
    TcbBarDockingStyle Style;
    TRect FormBounds;
  } Cases[] = {
      {"right edge", dsRight, {ScreenW - 300, 100, ScreenW, 400}},
      {"bottom edge", dsBottom, {100, ScreenH - 200, 500, ScreenH}},
      {"top", dsTop, {100, 100, 500, 400}},
  };
  for (const auto& c : Cases) {
    FForm->SetBounds(c.FormBounds.Left, c.FormBounds.Top, c.FormBounds.Width(), c.FormBounds.Height());
    TUITest::RunUntilIdle();
    // Twenty commands make sure the bar has cut-off links to list.
    TcbBar* Bar = MarkedBar(c.Style, 20);
    TcbBarControl* Window = Bar->GetControl();
    const TRect Mark = MarkOnScreen(Window);
    LeftClick(MarkCentre(Window));
    ASSERT_NE(QuickControl(), nullptr) << c.Name;
    const TRect R = WindowRect(QuickControl());
    EXPECT_GE(R.Left, 0) << c.Name;
    EXPECT_LE(R.Right, ScreenW) << c.Name;
    EXPECT_LE(R.Bottom, ScreenH) << c.Name;
    if (c.Style == dsRight) {
      EXPECT_EQ(R.Right, Mark.Left) << c.Name;
    } else if (c.Style == dsBottom) {
      EXPECT_EQ(R.Bottom, Mark.Top) << c.Name;
    } else {
      EXPECT_EQ(R.Top, Mark.Bottom) << c.Name;
      EXPECT_EQ(R.Right, Mark.Right) << c.Name;
    }
    // The mark is reset before the bar is deleted.
    Window->SetMarkState(0);
    delete Bar;
    TUITest::RunUntilIdle();
  }
}

// Hovering another bar's item does not close the quick menu at once. It closes only after the test
// clock moves 210 ms, and the mark returns to state 0.
TEST_F(QuickTest, AnotherBarsItemClosesTheMenuAfterTheCheck) {
  TcbBar* Bar = MarkedBar(dsTop, 14);
  TcbBar* Other = Docked("Other", dsLeft, 0, {"X", "Y"});
  LeftClick(MarkCentre(Bar->GetControl()));
  ASSERT_NE(QuickControl(), nullptr);
  headless::InjectMouseMove(CentreOf(Other->GetItemLinks()->GetItem(0)).X,
                            CentreOf(Other->GetItemLinks()->GetItem(0)).Y);
  TUITest::RunUntilIdle();
  EXPECT_NE(QuickControl(), nullptr);
  AdvanceTestClock(210);
  TUITest::RunUntilIdle();
  EXPECT_EQ(QuickControl(), nullptr);
  EXPECT_EQ(Bar->GetControl()->GetMarkState(), 0);
}

// A press on the mark that closes the menu must not reopen it, even while the sub-menu window is
// open.
TEST_F(QuickTest, ThePressOnTheMarkThatClosesTheMenuDoesNotReopenIt) {
  TcbBar* Bar = MarkedBar(dsTop, 14);
  TcbBarControl* Window = Bar->GetControl();
  LeftClick(MarkCentre(Window));
  TcbBarQuickControl* Quick = QuickControl();
  ASSERT_NE(Quick, nullptr);
  // With the sub-menu open the quick window is in the active chain.
  LeftClick(CentreOf(Quick->GetItemLinks()->GetItem(Quick->GetItemLinks()->GetCount() - 1)));
  ASSERT_NE(Quick->GetAddRemoveSubItem()->GetItemLinks()->GetBarControl(), nullptr);
  LeftClick(MarkCentre(Window));
  EXPECT_EQ(QuickControl(), nullptr);
  // The mark must not still show the open state.
  EXPECT_NE(Window->GetMarkState(), 2);
  // The next press opens it again.
  LeftClick(MarkCentre(Window));
  EXPECT_NE(QuickControl(), nullptr);
}

// --- Sizing an in-place item ----------------------------------------------------------------------

TEST_F(CustomizingPopupTest, DraggingAnEditsEdgeSetsItsWidth) {
  // Link 1 is the in-place edit E.
  TcbBarItemLink* Link = FBar->GetItemLinks()->GetItem(1);
  // Dragging the right edge 41 pixels out gives 140, and dragging the left edge 30 pixels out
  // gives 130. A drag far past the left end stops at 20, the lowest width ClampItemWidth allows.
  // If capture is lost mid-drag, the width stays at 100.
  const struct {
    const char* Name;
    bool RightEdge;
    Integer Move;  // along X from the edge's outermost pixel
    bool LoseCapture;
    Integer Expected;
  } Cases[] = {
      {"right wider", true, 41, false, 140},
      {"left wider", false, -30, false, 130},
      {"right far left", true, -400, false, 20},
      {"capture lost", true, 41, true, 100},
  };
  for (const auto& c : Cases) {
    // Clearing the user settings returns the edit to its default width before each case.
    Link->SetUserDefine(TcbBarUserDefines());
    TUITest::RunUntilIdle();
    // Clicking the edit while customising selects it; the edge can be sized only on the selected
    // control.
    LeftClick(CentreOf(Link));
    TcbBarControl* Window = FBar->GetControl();
    ASSERT_EQ(Window->GetSelectedControl(), Link->GetControl()) << c.Name;
    const TRect R = Link->GetItemRect();
    // The right edge is probed at its last pixel inside the rect, R.Right - 1, and the left edge
    // at R.Left.
    const TPoint Edge = Window->ClientToScreen(TPoint{c.RightEdge ? R.Right - 1 : R.Left, (R.Top + R.Bottom) / 2});
    headless::InjectMouseMove(Edge.X, Edge.Y);
    TUITest::RunUntilIdle();
    // Sending WM_SETCURSOR lets the window report which edge is under the mouse and show the
    // sizing cursor: 2 means the right edge and 1 the left.
    SendMessage(Window->GetHandle(), WM_SETCURSOR, WPARAM(Window->GetHandle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(Window->GetEditSizingEdge(), c.RightEdge ? 2 : 1) << c.Name;
    EXPECT_EQ(GetCursor(), Screen->GetCursors(crcbBarEditSizing)) << c.Name;
    headless::InjectButton(0, true);
    TUITest::RunUntilIdle();
    headless::InjectMouseMove(Edge.X + c.Move, Edge.Y);
    TUITest::RunUntilIdle();
    if (c.LoseCapture) {
      // Taking the capture away mid-drag must drop the pending width, so the release below applies
      // nothing.
      ReleaseCapture();
      TUITest::RunUntilIdle();
    }
    headless::InjectButton(0, false);
    TUITest::RunUntilIdle();
    EXPECT_EQ(Link->GetWidth(), c.Expected) << c.Name;
    // After the release no sizing width is pending.
    EXPECT_EQ(Window->GetEditSizingWidth(), 0) << c.Name;
  }
}

}  // namespace
}  // namespace toolbars::testing
