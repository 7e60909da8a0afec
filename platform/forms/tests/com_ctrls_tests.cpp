/*
 * Tests the status bar, progress bar, up-down, track bar and page control on the fixture's form.
 * Each test checks both the framework's view and the native window's answer, using messages,
 * captured pixels and injected input. ComCtrls adds helpers: Make creates a control owned by the
 * form under any parent, PixelAt reads a screenshot pixel at a control's client point, Rgb
 * converts a colour to the screenshot's channel order, and ClickAt injects a click and drains the
 * queue. PageControls builds three captioned sheets, each holding a buddy edit, and logs
 * OnChanging and OnChange into FEvents, with FAllow deciding whether a change may go ahead. Show
 * must run before most checks, so that windows exist and painting has finished.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/controls/statusbar.h"
#include "platform/controls/tabctrl.h"
#include "platform/controls/trackbar.h"
#include "platform/forms/com_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/std_edits.h"
#include "platform/forms/tests/com_ctrls_test_support.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/streams.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "testing/ui/ui_test_kit.h"

using namespace plat;

namespace {

// A plain standard edit, the buddy of the up-down tests.
class TBuddyEdit : public TWinControl {
  PLAT_DECLARE_CLASS(TBuddyEdit, TWinControl)
  using TWinControl::TWinControl;

 protected:
  // CreateSubClass with WC_EDIT makes the window a standard edit, so it has text that the up-down
  // can write and read back, and it gives each page a focusable control.
  void CreateParams(TCreateParams& Params) override {
    inherited::CreateParams(Params);
    CreateSubClass(Params, WC_EDIT);
  }
};
PLAT_IMPLEMENT_CLASS(TBuddyEdit, TWinControl, &NewComponent<TBuddyEdit>)

class ComCtrls : public plat::testing::CommonControlsTest {
 protected:
  // The owner is always the form, so TearDown frees each control with FForm whatever its parent; a
  // null Parent leaves the control without a window.
  template <class T>
  T* Make(TWinControl* Parent) {
    T* Control = new T(FForm);
    Control->SetParent(Parent);
    return Control;
  }
  // The pixel at a client point of Control, from the form's window.
  uint32_t PixelAt(TControl* Control, TPoint P) {
    // The capture covers the whole window, frame included, so the screen point is offset by the
    // window rectangle, not by the client origin.
    headless::TScreenshot Shot;
    EXPECT_TRUE(headless::CaptureWindow(FForm->GetHandle(), Shot));
    RECT Window;
    GetWindowRect(FForm->GetHandle(), &Window);
    const TPoint S = Control->ClientToScreen(P);
    return Shot.At(S.X - Window.Left, S.Y - Window.Top);
  }
  // ColorToRGB keeps red in the low byte, while the screenshot keeps it in the high byte, so red
  // and blue swap: 0x0000FF becomes 0xFF0000 and green stays where it is.
  static uint32_t Rgb(TColor Color) {
    const auto C = static_cast<uint32_t>(ColorToRGB(Color));
    return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
  }
  // The move comes before the click so the control sees the pointer over it before the press;
  // RunUntilIdle lets the click's messages and handlers finish before the test checks anything.
  static void ClickAt(TControl* Control, TPoint P) {
    const TPoint S = Control->ClientToScreen(P);
    headless::InjectMouseMove(S.X, S.Y);
    headless::InjectClick(S.X, S.Y);
    TUITest::RunUntilIdle();
  }
};

// --- Status bar and progress bar ----------------------------------------------------------

TEST_F(ComCtrls, StatusBarPartsOwnerDrawnPanelsAndAProgressBarInside) {
  auto* Bar = Make<TStatusBar>(FForm);
  struct TPanelCase {
    Integer Width;
    TStatusPanelStyle Style;
    const char* Text;
  };
  // Widths are per part, so the owner-drawn parts end at 20 and 20 + 225 = 245, and the text part,
  // being last, runs on to the bar's end.
  const TPanelCase Cases[] = {{20, psOwnerDraw, ""}, {225, psOwnerDraw, ""}, {50, psText, "Ready"}};
  for (const TPanelCase& Case : Cases) {
    TStatusPanel* Panel = Bar->GetPanels()->Add();
    Panel->SetWidth(Case.Width);
    Panel->SetStyle(Case.Style);
    Panel->SetText(Case.Text);
  }
  std::vector<std::pair<Integer, TRect>> Drawn;
  // Each owner-draw call is recorded, but only panel 1 paints, filling its rectangle with
  // 0x0000FF, which the screenshot reads as 0xFF0000 by the swap in Rgb.
  Bar->OnDrawPanel = [&](TStatusBar* Sender, TStatusPanel* Panel, const TRect& Rect) {
    Drawn.emplace_back(Panel->GetIndex(), Rect);
    if (Panel->GetIndex() == 1) {
      Sender->GetCanvas()->GetBrush()->SetColor(TColor(0x0000FF));
      Sender->GetCanvas()->FillRect(Rect);
    }
  };
  // The progress bar starts hidden, so it neither covers the bar nor takes part while the
  // owner-draw calls are counted; it is moved into the bar afterwards.
  auto* Progress = Make<TProgressBar>(FForm);
  Progress->SetPosition(50);
  Progress->SetVisible(false);
  Show();

  EXPECT_EQ(Bar->GetHeight(), 19);
  // The bar lies along the form's bottom edge across the whole client width.
  EXPECT_EQ(Bar->GetTop() + Bar->GetHeight(), FForm->GetClientHeight());
  EXPECT_EQ(Bar->GetWidth(), FForm->GetClientWidth());
  // Each part ends where the widths add up; the last runs to the end.
  EXPECT_EQ(Bar->PanelRect(0).Right, 20);
  // The second part may start a few pixels after 20 because of the border between parts, hence a
  // range rather than one value.
  EXPECT_GE(Bar->PanelRect(1).Left, 20);
  EXPECT_LT(Bar->PanelRect(1).Left, 25);
  EXPECT_EQ(Bar->PanelRect(1).Right, 245);
  EXPECT_GT(Bar->PanelRect(2).Right, 245 + 50);
  char Text[32] = {};
  // The text part's text is read from the native control, which shows that the framework passed
  // "Ready" on to it.
  SendMessage(Bar->GetHandle(), SB_GETTEXT, 2, reinterpret_cast<LPARAM>(Text));
  EXPECT_STREQ(Text, "Ready");
  // The text part is drawn by the native control, so only the two owner-drawn parts reach
  // OnDrawPanel.
  ASSERT_EQ(Drawn.size(), 2U);
  EXPECT_EQ(Drawn[1].first, 1);
  const TRect Second = Bar->PanelRect(1);
  // The rectangle given to the handler lies inside the part's rectangle, trimmed by borders, yet
  // it still covers more than 200 of the part's 225 pixels.
  EXPECT_GE(Drawn[1].second.Left, Second.Left);
  EXPECT_LE(Drawn[1].second.Right, Second.Right);
  EXPECT_GT(Drawn[1].second.Width(), 200);
  EXPECT_EQ(PixelAt(Bar, TPoint{Second.Left + 30, Second.Top + 8}), 0xFF0000U);

  // The progress bar moved into the second panel shows there, over it.
  Progress->SetParent(Bar);
  // The 2-pixel inset on each side leaves a strip of the red panel showing at Second.Left + 1,
  // which the last check reads.
  Progress->SetBoundsRect(Rect(Second.Left + 2, Second.Top + 2, Second.Right - 2,
                               Second.Bottom - 2));
  Progress->SetVisible(true);
  TUITest::RunUntilIdle();
  // At position 50 the left end is filled with the highlight colour and the right end still shows
  // the button face.
  EXPECT_EQ(PixelAt(Progress, TPoint{5, 5}), Rgb(clHighlight));
  EXPECT_EQ(PixelAt(Progress, TPoint{Progress->GetWidth() - 5, 5}), Rgb(clBtnFace));
  EXPECT_EQ(PixelAt(Bar, TPoint{Second.Left + 1, Second.Top + 8}), 0xFF0000U);
}

TEST_F(ComCtrls, ProgressSteppingIsTheSameWithAndWithoutAWindow) {
  struct TStepCase {
    const char* What;
    std::function<void(TProgressBar*)> Act;
    Integer Position;
  };
  // With step 30 and maximum 100 the steps give 30, 60 and 90. The next step gives 120, which
  // wraps to 120 - 100 = 20. StepBy(-50) from 20 stops at 0, 150 is clamped to 100, and lowering
  // Max to 80 pulls the position down to 80.
  const TStepCase Steps[] = {
      {"step", [](TProgressBar* P) { P->StepIt(); }, 30},
      {"step", [](TProgressBar* P) { P->StepIt(); }, 60},
      {"step", [](TProgressBar* P) { P->StepIt(); }, 90},
      {"past the end starts again", [](TProgressBar* P) { P->StepIt(); }, 20},
      {"by a delta", [](TProgressBar* P) { P->StepBy(-50); }, 0},
      {"over the maximum", [](TProgressBar* P) { P->SetPosition(150); }, 100},
      {"a smaller maximum", [](TProgressBar* P) { P->SetMax(80); }, 80},
  };
  for (bool WithWindow : {false, true}) {
    SCOPED_TRACE(WithWindow ? "with a window" : "without a window");
    // The pass without a window has no parent, so no window can be made, and the framework has to
    // keep the position itself.
    auto* Progress = Make<TProgressBar>(WithWindow ? FForm : nullptr);
    Progress->SetStep(30);
    if (WithWindow) Show();
    for (const TStepCase& Step : Steps) {
      SCOPED_TRACE(Step.What);
      Step.Act(Progress);
      EXPECT_EQ(Progress->GetPosition(), Step.Position);
    }
    // The pass without a window must still have none at the end, so no step may create one on the
    // way.
    EXPECT_EQ(Progress->HandleAllocated(), WithWindow);
  }
}

// --- Up-down ---------------------------------------------------------------------------------

TEST_F(ComCtrls, UpDownBuddyFollowsAndUserStepsAskFirst) {
  auto* Edit = Make<TBuddyEdit>(FForm);
  Edit->SetBounds(10, 10, 100, 22);
  auto* Up = Make<TUpDown>(FForm);
  Up->SetMax(2000);
  Up->SetIncrement(5);
  Up->SetPosition(1500);
  // The position is set before SetAssociate, so the buddy gets its text, "1,500" with separators,
  // when it is attached.
  Up->SetAssociate(Edit);
  std::vector<TUDBtnType> Clicks;
  bool Allow = true;
  Up->OnClick = [&](TObject*, TUDBtnType Button) { Clicks.push_back(Button); };
  // OnClick logs each step the user makes, and OnChanging vetoes steps while Allow is false.
  Up->OnChanging = [&](TObject*, bool& AllowChange) { AllowChange = Allow; };
  Show();
  // The up-down sits in the buddy's old width, at its right.
  EXPECT_EQ(Edit->GetWidth() + Up->GetWidth(), 100);
  EXPECT_EQ(Up->GetLeft(), Edit->GetLeft() + Edit->GetWidth());
  EXPECT_EQ(Edit->GetText(), "1,500");
  // A new window (a style change) takes the same place.
  Up->SetThousands(false);
  EXPECT_EQ(Edit->GetWidth() + Up->GetWidth(), 100);
  EXPECT_EQ(Up->GetLeft(), Edit->GetLeft() + Edit->GetWidth());
  EXPECT_EQ(Edit->GetText(), "1500");
  Up->SetThousands(true);
  EXPECT_EQ(Edit->GetWidth() + Up->GetWidth(), 100);

  // A position set from code updates the buddy but fires no OnClick.
  Up->SetPosition(1995);
  EXPECT_EQ(Edit->GetText(), "1,995");
  EXPECT_TRUE(Clicks.empty());

  // The up arrow fills the upper half and the down arrow the lower half, so the quarter points hit
  // each arrow in its middle.
  const TPoint UpArrow{Up->GetWidth() / 2, Up->GetHeight() / 4};
  const TPoint DownArrow{Up->GetWidth() / 2, Up->GetHeight() * 3 / 4};
  // 1995 down by 5 gives 1990, then two ups give 1995 and 2000, the maximum. The log records
  // btPrev for the down click and btNext for the up clicks.
  ClickAt(Up, DownArrow);
  EXPECT_EQ(Up->GetPosition(), 1990);
  EXPECT_EQ(Edit->GetText(), "1,990");
  ClickAt(Up, UpArrow);
  ClickAt(Up, UpArrow);
  EXPECT_EQ(Up->GetPosition(), 2000);
  EXPECT_EQ(Clicks, (std::vector<TUDBtnType>{btPrev, btNext, btNext}));

  Allow = false;
  // The vetoed step is refused outright: the position stays at 2000 and OnClick is not called.
  ClickAt(Up, DownArrow);
  EXPECT_EQ(Up->GetPosition(), 2000);
  EXPECT_EQ(Clicks.size(), 3U);

  // Text typed into the buddy is the position the next step starts from.
  Allow = true;
  // Text set in the buddy becomes the position, so the next step starts from 40.
  Edit->SetText("40");
  EXPECT_EQ(Up->GetPosition(), 40);
  Clicks.clear();
  // Held down, the arrow repeats on the clock; every step is a click.
  const TPoint S = Up->ClientToScreen(UpArrow);
  headless::InjectMouseMove(S.X, S.Y);
  headless::InjectButton(0, true);
  TUITest::RunUntilIdle();
  // Eight clock advances of 100 with the button still down give the repeat timer room to fire. The
  // number of repeats is not fixed, only that there are more than two.
  for (int i = 0; i < 8; ++i) {
    AdvanceTestClock(100);
    TUITest::RunUntilIdle();
  }
  headless::InjectButton(0, false);
  TUITest::RunUntilIdle();
  EXPECT_GT(Clicks.size(), 2U);
  // Each repeat is one click of Increment 5, so the position must equal 40 + 5 × clicks.
  EXPECT_EQ(Up->GetPosition(), 40 + 5 * static_cast<Integer>(Clicks.size()));
  EXPECT_EQ(Edit->GetText(), std::to_string(Up->GetPosition()));
}

// --- Track bar ---------------------------------------------------------------------------------

TEST_F(ComCtrls, TrackBarReportsTheUsersMovesOnly) {
  auto* Track = Make<TTrackBar>(FForm);
  Track->SetMax(100);
  Track->SetPageSize(10);
  // Thumb length 10 is read back from the native control through TBM_GETTHUMBLENGTH at the end.
  Track->SetThumbLength(10);
  std::vector<Integer> Changes;
  Track->OnChange = [&](TObject* Sender) {
    Changes.push_back(static_cast<TTrackBar*>(Sender)->GetPosition());
  };
  Show();
  Track->SetFocus();
  // A position set from code fires no OnChange.
  Track->SetPosition(50);
  EXPECT_TRUE(Changes.empty());
  // Right gives +1, PageDown gives +PageSize 10, and Left gives -1. End jumps to Max, a second End
  // does not move, and Home returns to 0.
  const std::pair<Word, Integer> Keys[] = {
      {VK_RIGHT, 51}, {VK_NEXT, 61}, {VK_LEFT, 60}, {VK_END, 100}, {VK_END, 100}, {VK_HOME, 0}};
  std::vector<Integer> Expected;
  for (const auto& [Key, Position] : Keys) {
    TUITest::PressKey(Key);
    EXPECT_EQ(Track->GetPosition(), Position);
    // The repeated 100 is dropped from Expected because OnChange fires only when the position
    // actually moves.
    if (Expected.empty() || Expected.back() != Position) Expected.push_back(Position);
  }
  EXPECT_EQ(Changes, Expected);
  EXPECT_EQ(SendMessage(Track->GetHandle(), TBM_GETTHUMBLENGTH, 0, 0), 10);
}

// --- Page control -----------------------------------------------------------------------------

class PageControls : public ComCtrls {
 protected:
  void SetUp() override {
    ComCtrls::SetUp();
    FPages = Make<TPageControl>(FForm);
    FPages->SetBounds(10, 10, 300, 200);
    // SetPageControl adds the sheets in turn, so they become pages 0, 1 and 2. The form owns them,
    // so they are freed with it.
    for (const char* Caption : {"First", "Second", "Third"}) {
      auto* Sheet = new TTabSheet(FForm);
      Sheet->SetCaption(Caption);
      Sheet->SetPageControl(FPages);
      auto* Inside = Make<TBuddyEdit>(Sheet);
      Inside->SetBounds(5, 5, 80, 20);
      FEdits.push_back(Inside);
    }
    FPages->OnChanging = [this](TObject*, bool& Allow) {
      FEvents.push_back("changing");
      Allow = FAllow;
    };
    FPages->OnChange = [this](TObject*) {
      FEvents.push_back("change " + FPages->GetActivePage()->GetCaption());
    };
  }
  // Reads the native tab's text, which can differ from the page at the same index once some tabs
  // are hidden.
  std::string TabText(int Tab) {
    char Buffer[32] = {};
    TCITEM Item;
    Item.mask = TCIF_TEXT;
    Item.pszText = Buffer;
    Item.cchTextMax = sizeof(Buffer);
    SendMessage(FPages->GetHandle(), TCM_GETITEM, static_cast<WPARAM>(Tab),
                reinterpret_cast<LPARAM>(&Item));
    return Buffer;
  }
  // Clicks the middle of the tab rectangle that the native control reports, in the page control's
  // client coordinates.
  void ClickTab(int Tab) {
    RECT R{};
    SendMessage(FPages->GetHandle(), TCM_GETITEMRECT, static_cast<WPARAM>(Tab),
                reinterpret_cast<LPARAM>(&R));
    ClickAt(FPages, TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
  }

  TPageControl* FPages = nullptr;
  std::vector<TBuddyEdit*> FEdits;
  std::vector<std::string> FEvents;
  bool FAllow = true;
};

// Code that changes the page hides the old one and selects the native tab without firing events,
// while a user's click fires changing and then change.
TEST_F(PageControls, CodeChoosesSilentlyAndTheUserIsAskedFirst) {
  Show();
  EXPECT_EQ(FPages->GetActivePage(), FPages->GetPage(0));
  EXPECT_TRUE(FPages->GetPage(0)->GetVisible());
  FPages->SetActivePageIndex(2);
  EXPECT_EQ(FPages->GetActivePage()->GetCaption(), "Third");
  EXPECT_FALSE(FPages->GetPage(0)->GetVisible());
  EXPECT_EQ(SendMessage(FPages->GetHandle(), TCM_GETCURSEL, 0, 0), 2);
  EXPECT_TRUE(FEvents.empty());

  ClickTab(1);
  EXPECT_EQ(FEvents, (std::vector<std::string>{"changing", "change Second"}));
  EXPECT_EQ(FPages->GetActivePageIndex(), 1);
  EXPECT_TRUE(FPages->GetPage(1)->GetVisible());
  EXPECT_FALSE(FPages->GetPage(2)->GetVisible());

  FEvents.clear();
  // With the change vetoed only "changing" is logged, and both the framework's index and the
  // native selection stay on 1.
  FAllow = false;
  ClickTab(0);
  EXPECT_EQ(FEvents, (std::vector<std::string>{"changing"}));
  EXPECT_EQ(FPages->GetActivePageIndex(), 1);
  EXPECT_EQ(SendMessage(FPages->GetHandle(), TCM_GETCURSEL, 0, 0), 1);

  // Showing a control on a page brings its page up.
  FPages->ShowControl(FEdits[0]);
  EXPECT_EQ(FPages->GetActivePageIndex(), 0);
}

TEST_F(PageControls, SwitchedPagesShowOnlyTheirOwnControls) {
  // Each page holds a standard edit at a place of its own.
  const TPoint Places[] = {{5, 5}, {100, 5}, {5, 100}};
  for (int i = 0; i < 3; ++i) {
    auto* Edit = Make<TEdit>(FPages->GetPage(i));
    Edit->SetBounds(Places[i].X, Places[i].Y, 80, 20);
  }
  Show();
  // The order 1, 0, 2 makes each switch both hide a page that was shown and show one that was
  // hidden.
  for (int Page : {1, 0, 2}) {
    FPages->SetActivePageIndex(Page);
    TUITest::RunUntilIdle();
    for (int i = 0; i < 3; ++i) {
      // The inside of the page's own edit, the page's face where the others' are.
      const uint32_t Expected = Rgb(i == Page ? clWindow : clBtnFace);
      // Each point is 40 across and 10 down inside its edit's place, read through the page that is
      // currently active.
      EXPECT_EQ(PixelAt(FPages->GetPage(Page), TPoint{Places[i].X + 40, Places[i].Y + 10}), Expected)
          << "page " << Page << ", edit of page " << i;
    }
  }
}

TEST_F(PageControls, HiddenTabsCtrlTabAndPageOrder) {
  FPages->GetPage(1)->SetTabVisible(false);
  Show();
  // Hiding page 1's tab leaves two native tabs, so tab 1 is "Third". A page's TabIndex is its
  // place among the visible tabs, or -1 when its tab is hidden.
  EXPECT_EQ(SendMessage(FPages->GetHandle(), TCM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(TabText(1), "Third");
  EXPECT_EQ(FPages->GetPage(2)->GetTabIndex(), 1);
  EXPECT_EQ(FPages->GetPage(1)->GetTabIndex(), -1);

  // Ctrl+Tab from a control on the page skips the page without a tab.
  FEdits[0]->SetFocus();
  struct TKeyCase {
    TShiftState Shift;
    const char* Page;
  };
  // From First, Ctrl+Tab skips the hidden Second and lands on Third, a second press wraps round to
  // First, and Ctrl+Shift+Tab goes back to Third.
  const TKeyCase Keys[] = {{{ssCtrl}, "Third"}, {{ssCtrl}, "First"}, {{ssCtrl, ssShift}, "Third"}};
  for (const TKeyCase& Key : Keys) {
    FEvents.clear();
    TUITest::PressKey(VK_TAB, Key.Shift);
    EXPECT_EQ(FPages->GetActivePage()->GetCaption(), Key.Page);
    EXPECT_EQ(FEvents, (std::vector<std::string>{"changing", std::string("change ") + Key.Page}));
  }

  FPages->GetPage(1)->SetTabVisible(true);
  // Moving Third to index 0 reorders both the pages and the native tabs to Third, First, Second.
  // Third was active, so tab 0 is now selected.
  FPages->GetPage(2)->SetPageIndex(0);
  EXPECT_EQ(FPages->GetPage(0)->GetCaption(), "Third");
  EXPECT_EQ(TabText(0), "Third");
  EXPECT_EQ(TabText(2), "Second");
  EXPECT_EQ(SendMessage(FPages->GetHandle(), TCM_GETCURSEL, 0, 0), 0);
  FPages->GetPage(1)->SetCaption("Renamed");
  EXPECT_EQ(TabText(1), "Renamed");

  // Freeing the active page shows the next one.
  delete FPages->GetPage(0);
  // Third was active at index 0, so deleting it leaves two pages and activates the next one, the
  // renamed First.
  EXPECT_EQ(FPages->GetPageCount(), 2);
  EXPECT_EQ(FPages->GetActivePage()->GetCaption(), "Renamed");
}

TEST_F(PageControls, BottomTabsLeaveTheDisplayAreaAbove) {
  Show();
  const TRect Top = FPages->GetPage(0)->GetBoundsRect();
  // With the tabs on top, the sheet starts more than 10 pixels down, below the tab row.
  EXPECT_GT(Top.Top, 10);
  FPages->SetTabPosition(tpBottom);
  TUITest::RunUntilIdle();
  const TRect Bottom = FPages->GetPage(0)->GetBoundsRect();
  // Moving the tabs to the bottom raises the sheet while keeping its height, and the tab row then
  // lies below it.
  EXPECT_LT(Bottom.Top, Top.Top);
  EXPECT_EQ(Bottom.Height(), Top.Height());
  RECT Tab{};
  SendMessage(FPages->GetHandle(), TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&Tab));
  EXPECT_GE(Tab.Top, Bottom.Bottom);
  EXPECT_EQ(FPages->GetActivePage(), FPages->GetPage(0));
  EXPECT_EQ(SendMessage(FPages->GetHandle(), TCM_GETITEMCOUNT, 0, 0), 3);
}

// --- Streaming --------------------------------------------------------------------------------

TEST_F(ComCtrls, FormsReadAndWriteTheBarsAndPages) {
  // Second has TabVisible False yet is named as the active page, so a page whose tab is hidden can
  // still be active after reading.
  const std::string Text =
      "object Main: TForm\n"
      "  object Pages: TPageControl\n"
      "    Left = 8\n"
      "    Top = 8\n"
      "    Width = 200\n"
      "    Height = 120\n"
      "    ActivePage = Second\n"
      "    HotTrack = True\n"
      "    TabPosition = tpBottom\n"
      "    object First: TTabSheet\n"
      "      Caption = 'One'\n"
      "    end\n"
      "    object Second: TTabSheet\n"
      "      Caption = 'Two'\n"
      "      TabVisible = False\n"
      "    end\n"
      "  end\n"
      "  object Status: TStatusBar\n"
      "    Panels = <\n"
      "      item\n"
      "        Style = psOwnerDraw\n"
      "        Width = 20\n"
      "      end\n"
      "      item\n"
      "        Text = 'Ready'\n"
      "        Width = 225\n"
      "      end>\n"
      "  end\n"
      "  object Track: TTrackBar\n"
      "    Max = 100\n"
      "    Position = 40\n"
      "    ThumbLength = 10\n"
      "  end\n"
      "end\n";
  // Returns the root even when a check fails, so one lambda serves both the original and the
  // written text; only the first call's result is asserted non-null.
  auto Check = [](const std::string& Description) {
    TMemoryStream Stream;
    Stream.WriteBuffer(Description.data(), static_cast<int32_t>(Description.size()));
    Stream.SetPosition(0);
    std::unique_ptr<TComponent> Root(ReadComponentFromStream(&Stream, nullptr));
    EXPECT_NE(Root, nullptr);
    if (Root == nullptr) return Root;
    auto* Pages = dynamic_cast<TPageControl*>(Root->FindComponent("Pages"));
    auto* Status = dynamic_cast<TStatusBar*>(Root->FindComponent("Status"));
    auto* Track = dynamic_cast<TTrackBar*>(Root->FindComponent("Track"));
    EXPECT_TRUE(Pages != nullptr && Status != nullptr && Track != nullptr);
    if (Pages == nullptr || Status == nullptr || Track == nullptr) return Root;
    EXPECT_EQ(Pages->GetPageCount(), 2);
    EXPECT_EQ(Pages->GetActivePage(), Root->FindComponent("Second"));
    EXPECT_FALSE(Pages->GetPage(1)->GetTabVisible());
    EXPECT_TRUE(Pages->GetHotTrack());
    EXPECT_EQ(Pages->GetTabPosition(), tpBottom);
    EXPECT_EQ(Status->GetPanels()->GetCount(), 2);
    EXPECT_EQ(Status->GetPanels()->GetItem(0)->GetStyle(), psOwnerDraw);
    EXPECT_EQ(Status->GetPanels()->GetItem(1)->GetText(), "Ready");
    // The description stores no Align, so alBottom is the status bar's own default.
    EXPECT_EQ(Status->GetAlign(), alBottom);
    EXPECT_EQ(Track->GetPosition(), 40);
    EXPECT_EQ(Track->GetThumbLength(), 10);
    return Root;
  };
  std::unique_ptr<TComponent> Root = Check(Text);
  ASSERT_NE(Root, nullptr);
  TMemoryStream Out;
  WriteComponentToStream(&Out, Root.get());
  const std::string Written(static_cast<const char*>(Out.GetMemory()), size_t(Out.GetSize()));
  // Only the active page shows; the sheets store no Visible.
  EXPECT_EQ(Written.find("      Visible ="), std::string::npos) << Written;
  // Pages are written in page order, First before Second.
  EXPECT_LT(Written.find("object First"), Written.find("object Second"));
  // Reading the written text back must give the same tree, checked by the same expectations, which
  // shows the round trip loses nothing that is checked.
  Check(Written);
}

}  // namespace
