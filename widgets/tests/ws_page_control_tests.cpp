// The page control and its pages, and how the tab control answers the
// user: pages behind hidden tabs, Ctrl+Tab, closing, reordering, colours,
// windows given up by hidden pages, a silent load of the editor's page
// control with its golden picture, a dialog driven through the UI test kit
// (clicks, keys, accelerators, hovering on the test clock, per-tab hints),
// hit testing of overlapping tabs, the scroll arrows and the close button,
// and tabs dragged to reorder the pages with a drop marker on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/forms/docking.h"
#include "platform/forms/forms.h"
#include "platform/forms/std_edits.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/streams.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "testing/form_descriptions.h"
#include "testing/golden.h"
#include "testing/ui/ui_test_kit.h"
#include "widgets/tests/fake_style_library.h"
#include "widgets/tests/widgets_test_support.h"
#include "widgets/ws_frame_controller.h"
#include "widgets/ws_page_control.h"

namespace widgetstest {

// A page control that logs its change events from birth, so that a form
// read with it shows whether loading fired any.
class TLoggingPages : public TWsPageControl {
  PLAT_DECLARE_CLASS(TLoggingPages, TWsPageControl)
  explicit TLoggingPages(TComponent* AOwner) : TWsPageControl(AOwner) {
    OnChanging = [this](TObject*, Integer NewIndex, bool&) {
      Log.push_back("changing " + std::to_string(NewIndex));
    };
    OnChange = [this](TObject*) { Log.push_back("change " + std::to_string(GetTabIndex())); };
  }
  std::vector<std::string> Log;
};
PLAT_IMPLEMENT_CLASS(TLoggingPages, TWsPageControl, &NewComponent<TLoggingPages>)

namespace {

class PageControlTest : public WidgetsTest {
 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    InitializeUnit(StdEditsUnit());
    FDisplay.UseFixedMetricFonts();
    FForm = new TForm(Application);
    FForm->SetBounds(0, 0, 320, 240);
  }
  void TearDown() override {
    TUITest::ReleaseAll();
    delete FForm;
    FinalizeUnit(StdEditsUnit());
    WidgetsTest::TearDown();
  }
  TWsPageControl* MakePages(std::vector<std::string> Captions) {
    auto* Pages = new TWsPageControl(FForm);
    Pages->SetParent(FForm);
    Pages->SetBounds(10, 10, 280, 180);
    for (const std::string& c : Captions) {
      auto* Page = new TWsTabSheet(FForm);
      Page->SetName("ts" + std::to_string(Pages->PageCount()));
      Page->SetCaption(c);
      Page->SetPageControl(Pages);
    }
    return Pages;
  }
  void Show() {
    FForm->Show();
    TUITest::RunUntilIdle();
  }
  // Moves the test clock on by Ms in steps of 10, handling what comes due.
  static void Wait(uint64_t Ms) {
    for (uint64_t i = 0; i < Ms; i += 10) {
      AdvanceTestClock(10);
      TUITest::RunUntilIdle();
    }
  }
  static TPoint Centre(const TRect& R) { return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }
  static std::string Read(const std::string& Text, TComponent* Root) {
    TMemoryStream Stream;
    Stream.WriteBuffer(Text.data(), int32_t(Text.size()));
    Stream.SetPosition(0);
    try {
      ReadComponentFromStream(&Stream, Root);
      return "";
    } catch (const Exception& E) {
      return E.Message;
    }
  }
  ztest::TDisplayGuard FDisplay;
  TForm* FForm = nullptr;
};

TEST_F(PageControlTest, HiddenTabsAndTheirPages) {
  TWsPageControl* Pages = MakePages({"A", "B", "C"});
  TWsTabSheet* A = Pages->Pages(0);
  TWsTabSheet* B = Pages->Pages(1);
  TWsTabSheet* C = Pages->Pages(2);
  A->SetTabVisible(false);
  Show();
  EXPECT_EQ(A->VisibleTabIndex(), -1);
  EXPECT_EQ(B->VisibleTabIndex(), 0);
  EXPECT_EQ(C->VisibleTabIndex(), 1);
  EXPECT_EQ(Pages->GetTabDataList()->Count(), 2);
  Pages->SetTabIndex(1);
  EXPECT_EQ(Pages->GetActivePage(), C);
  EXPECT_TRUE(C->TCustomControl::GetVisible());
  // A page whose tab is hidden can still be shown; no tab is selected.
  Pages->SetActivePage(A);
  EXPECT_EQ(Pages->GetActivePage(), A);
  EXPECT_EQ(Pages->GetTabIndex(), -1);
  EXPECT_TRUE(A->TCustomControl::GetVisible());
  EXPECT_FALSE(C->TCustomControl::GetVisible());
  // Stepping wraps over pages with visible tabs only.
  EXPECT_EQ(Pages->FindNextPage(C, true, true), B);
  EXPECT_EQ(Pages->FindNextPage(B, false, true), C);
  EXPECT_EQ(Pages->FindNextPage(C, true, false), A);
  EXPECT_EQ(Pages->FindNextPage(nullptr, true, true), B);
  EXPECT_EQ(Pages->PageForTab(0), B);
  EXPECT_EQ(Pages->PageForTab(2), nullptr);
}

TEST_F(PageControlTest, PageIndexAndVisibleGuardTheirValues) {
  TWsPageControl* Pages = MakePages({"A", "B", "C"});
  TWsTabSheet* C = Pages->Pages(2);
  C->SetPageIndex(0);
  EXPECT_EQ(Pages->Pages(0), C);
  EXPECT_EQ(Pages->GetTabDataList()->Items(0)->GetCaption(), "C");
  for (Integer Bad : {-1, 3, 50}) {
    try {
      C->SetPageIndex(Bad);
      ADD_FAILURE() << Bad;
    } catch (const EListError& E) {
      EXPECT_EQ(E.Message, std::to_string(Bad) +
                               " is an invalid PageIndex value. PageIndex must be between 0 and 2");
    }
  }
  EXPECT_EQ(C->GetPageIndex(), 0);
  try {
    C->SetVisible(true);
    ADD_FAILURE();
  } catch (const EInvalidOperation& E) {
    EXPECT_EQ(E.Message, "You cannot change the Visible property of a page");
  }
  // The same through a form description, naming the component.
  const std::string Error = Read(
      "object Host: TForm\n  object P: TWsPageControl\n    object S: TWsTabSheet\n"
      "      Visible = True\n    end\n  end\nend\n",
      nullptr);
  EXPECT_NE(Error.find("You cannot change the Visible property of a page"), std::string::npos)
      << Error;
}

// Dropping the active tab on another moves its page to the place of that
// tab's page, hidden pages counted.
TEST_F(PageControlTest, MovingTheActiveTabCountsHiddenPages) {
  class TMoving : public TWsPageControl {
   public:
    using TWsPageControl::TWsPageControl;
    void Move(Integer NewIndex) { MoveActiveTab(NewIndex); }
  };
  auto* Pages = new TMoving(FForm);
  Pages->SetParent(FForm);
  for (const char* c : {"A", "B", "C", "D"}) {
    auto* Page = new TWsTabSheet(FForm);
    Page->SetCaption(c);
    Page->SetPageControl(Pages);
  }
  Pages->Pages(1)->SetTabVisible(false);  // tabs: A C D
  Show();
  Pages->SetActivePage(Pages->Pages(3));  // D
  Pages->Move(1);                         // onto C's tab: C is page 2
  std::string Order;
  for (Integer i = 0; i < Pages->PageCount(); ++i) Order += Pages->Pages(i)->GetCaption();
  EXPECT_EQ(Order, "ABDC");
  EXPECT_EQ(Pages->GetActivePage()->GetCaption(), "D");
  EXPECT_EQ(Pages->GetTabIndex(), 1);
}

// Where the drop marker goes: across the strip at the card edge of the
// tab, along it at the leading edge of a tab before the selected one or
// the trailing edge of one after it, moved to where each style's outline
// meets the strip. One row per side and place, a rectangle per style
// (single slant, double slant, cut corner, round corners).
TEST(TabDropMarker, RectanglePerSideStyleAndPlace) {
  const TRect Tab = Rect(40, 10, 100, 30);
  constexpr Integer kFixed = 19;  // half of it: 9
  struct TCase {
    TWsTabOrientation Side;
    bool Before;
    TRect PerStyle[4];
  };
  const TCase Cases[] = {
      {toTop, true, {Rect(32, 8, 47, 16), Rect(41, 8, 56, 16), Rect(32, 8, 47, 16), Rect(32, 8, 47, 16)}},
      {toTop, false, {Rect(84, 8, 99, 16), Rect(84, 8, 99, 16), Rect(94, 8, 109, 16), Rect(94, 8, 109, 16)}},
      {toBottom, true, {Rect(32, 24, 47, 32), Rect(41, 24, 56, 32), Rect(32, 24, 47, 32), Rect(32, 24, 47, 32)}},
      {toBottom, false, {Rect(84, 24, 99, 32), Rect(84, 24, 99, 32), Rect(94, 24, 109, 32), Rect(94, 24, 109, 32)}},
      {toLeft, true, {Rect(38, 23, 46, 38), Rect(38, 14, 46, 29), Rect(38, 24, 46, 39), Rect(38, 24, 46, 39)}},
      {toLeft, false, {Rect(38, 11, 46, 26), Rect(38, 11, 46, 26), Rect(38, 2, 46, 17), Rect(38, 2, 46, 17)}},
      {toRight, true, {Rect(95, 2, 103, 17), Rect(95, 12, 103, 27), Rect(95, 2, 103, 17), Rect(95, 2, 103, 17)}},
      {toRight, false, {Rect(95, 14, 103, 29), Rect(95, 14, 103, 29), Rect(95, 24, 103, 39), Rect(95, 24, 103, 39)}},
  };
  const TWsTabStyle Styles[] = {tsSingleSlant, tsDoubleSlant, tsCutCorner, tsRoundCorners};
  for (const TCase& c : Cases)
    for (int s = 0; s < 4; ++s)
      EXPECT_EQ(TWsCustomTabControl::DropMarkerBounds(Tab, kFixed, c.Side, Styles[s], c.Before),
                c.PerStyle[s])
          << "side " << int(c.Side) << (c.Before ? " before" : " after") << " style " << s;
}

// A tab dragged across the strip on the headless screen: the marker is the
// XOR of its picture with the screen, nothing over the dragged tab itself
// or outside the control, and the drop moves the page.
TEST_F(PageControlTest, DraggingTheActiveTabMovesItsPage) {
  TWsPageControl* Pages = MakePages({"A", "B", "C", "D"});
  Pages->Pages(1)->SetTabVisible(false);  // tabs: A C D
  Pages->SetAllowTabDragging(true);
  Pages->SetHotTrack(false);  // no hot tab repainted under the marker
  Show();
  Pages->SetActivePage(Pages->Pages(0));
  TUITest::RunUntilIdle();
  // Before or after the selected tab, in either sequence.
  EXPECT_EQ(Pages->DropMarkerRect(1).Left, Pages->TabRect(1).Right - 7 - Pages->GetFixedDimension() / 2);
  Pages->SetTabSequence(tsReverse);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Pages->DropMarkerRect(1).Left, Pages->TabRect(1).Left - 8);
  Pages->SetTabSequence(tsStandard);
  TUITest::RunUntilIdle();

  const TPoint OnA = Centre(Pages->TabRect(0)), OnC = Centre(Pages->TabRect(1));
  const TPoint Corner = Pages->ClientToScreen(Point(0, 0));
  auto ScreenShot = [] {
    headless::TScreenshot Shot;
    headless::CaptureScreen(Shot);
    return Shot;
  };
  TUITest::MouseDown(Pages, OnA.X, OnA.Y);
  const headless::TScreenshot Before = ScreenShot();
  // Past the threshold onto C's tab: the marker shows there.
  TUITest::MouseMove(Pages, OnA.X + 1, OnA.Y, TShiftState{ssLeft});
  EXPECT_FALSE(Pages->Dragging());
  TUITest::MouseMove(Pages, OnC.X, OnC.Y, TShiftState{ssLeft});
  EXPECT_TRUE(Pages->Dragging());
  EXPECT_EQ(Pages->GetDropTarget(), 1);
  ASSERT_TRUE(Pages->GetDropMarkerShown());
  const TRect Marker = Pages->DropMarkerRect(1);
  const headless::TScreenshot Over = ScreenShot();
  const uint32_t ShadowRgb = ScreenRgb(clBtnShadow);
  int Arrow = 0, Different = 0;
  for (int y = 0; y < Over.Height; ++y)
    for (int x = 0; x < Over.Width; ++x) {
      const uint32_t Diff = Over.At(x, y) ^ Before.At(x, y);
      if (Diff == 0) continue;
      ++Different;
      const int InX = x - Corner.X, InY = y - Corner.Y;
      const bool Inside =
          InX >= Marker.Left && InX < Marker.Right && InY >= Marker.Top && InY < Marker.Bottom;
      EXPECT_TRUE(Inside) << x << "," << y;
      EXPECT_EQ(Diff, ShadowRgb) << x << "," << y;
      if (Diff == ShadowRgb) ++Arrow;
    }
  // An arrow, not the whole rectangle: the triangles left the screen as it was.
  EXPECT_EQ(Different, Arrow) << "every changed pixel is the marker's";
  EXPECT_GT(Arrow, 10);
  EXPECT_LT(Arrow, Marker.Width() * Marker.Height());
  // The point of the arrow (toward the card) is narrower than its base.
  auto Row = [&](int y) {
    int Changed = 0;
    for (int x = Marker.Left; x < Marker.Right; ++x)
      Changed += Over.At(Corner.X + x, Corner.Y + y) != Before.At(Corner.X + x, Corner.Y + y);
    return Changed;
  };
  EXPECT_GT(Row(Marker.Top), Row(Marker.Bottom - 2));

  // Onto the dragged tab itself: refused, no marker.
  TUITest::MouseMove(Pages, OnA.X, OnA.Y, TShiftState{ssLeft});
  EXPECT_FALSE(Pages->GetDropMarkerShown());
  EXPECT_EQ(ScreenShot().Pixels, Before.Pixels);
  // Back over C, then out of the control: the screen is as it was.
  TUITest::MouseMove(Pages, OnC.X, OnC.Y, TShiftState{ssLeft});
  EXPECT_TRUE(Pages->GetDropMarkerShown());
  TUITest::MouseMove(Pages, Pages->GetWidth() + 10, Pages->GetHeight() + 10, TShiftState{ssLeft});
  EXPECT_FALSE(Pages->GetDropMarkerShown());
  EXPECT_EQ(Pages->GetDropTarget(), -1);
  EXPECT_EQ(ScreenShot().Pixels, Before.Pixels);

  // Back and dropped on C's tab: A takes C's page's place (hidden B counted).
  TUITest::MouseMove(Pages, OnC.X, OnC.Y, TShiftState{ssLeft});
  TUITest::MouseUp(Pages, OnC.X + 1, OnC.Y);
  EXPECT_FALSE(Pages->Dragging());
  EXPECT_FALSE(Pages->GetDropMarkerShown());
  std::string Order;
  for (Integer i = 0; i < Pages->PageCount(); ++i) Order += Pages->Pages(i)->GetCaption();
  EXPECT_EQ(Order, "BCAD");
  EXPECT_EQ(Pages->GetActivePage()->GetCaption(), "A");
  EXPECT_EQ(Pages->GetTabIndex(), 1);
  std::string Strip;
  for (Integer i = 0; i < Pages->GetTabDataList()->Count(); ++i)
    Strip += Pages->GetTabDataList()->Items(i)->GetCaption();
  EXPECT_EQ(Strip, "CAD");
  // Nothing of the marker stays over the window.
  headless::TScreenshot Window;
  ASSERT_TRUE(headless::CaptureWindow(FForm->GetHandle(), Window));
  const headless::TScreenshot After = ScreenShot();
  const TRect Frame = FForm->GetBoundsRect();
  for (int y = 0; y < Window.Height; ++y)
    for (int x = 0; x < Window.Width; ++x)
      ASSERT_EQ(After.At(Frame.Left + x, Frame.Top + y), Window.At(x, y)) << x << "," << y;
}

// A captioned form docked into the page control becomes a page of its own:
// its caption and visibility follow to the tab, a press on the tab drags
// it, a double click floats it again and frees its page.
TEST_F(PageControlTest, DockedFormsBecomePages) {
  TWsPageControl* Pages = MakePages({"Main"});
  Pages->SetDockSite(true);
  Show();
  auto* Tool = new TForm(Application);
  Tool->SetCaption("Tool");
  Tool->SetBounds(400, 300, 120, 80);
  Tool->SetDragKind(dkDock);
  Tool->Show();
  TUITest::RunUntilIdle();

  ASSERT_TRUE(Tool->ManualDock(Pages));
  ASSERT_EQ(Pages->PageCount(), 2);
  TWsTabSheet* Page = Pages->Pages(1);
  EXPECT_EQ(Page->GetCaption(), "Tool");
  EXPECT_EQ(Page->GetOwner(), Pages);
  EXPECT_EQ(Pages->GetActivePage(), Page);
  EXPECT_EQ(Tool->GetParent(), Page);
  EXPECT_EQ(Tool->GetHostDockSite(), Pages);
  EXPECT_EQ(Pages->DockPageOf(Tool), Page);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Tool->GetBoundsRect(), Page->GetClientRect());
  // Its caption, up to the first line break, and its visibility go to the tab.
  Tool->SetCaption("Playing Frame 3 of 9\nmore");
  EXPECT_EQ(Page->GetCaption(), "Playing Frame 3 of 9");
  Tool->Hide();
  EXPECT_FALSE(Page->GetTabVisible());
  Tool->Show();
  EXPECT_TRUE(Page->GetTabVisible());
  // Docked already: the control does not take it again.
  bool CanDock = true;
  TRect Influence;
  Pages->GetSiteInfo(Tool, Influence, Point(0, 0), CanDock);
  EXPECT_FALSE(CanDock);
  // The dock rectangle offered is the whole control.
  TDragDockObject Offer(Tool);
  Pages->PositionDockRect(&Offer);
  const TPoint Corner = Pages->ClientToScreen(Point(0, 0));
  EXPECT_EQ(Offer.DockRect, Bounds(Corner.X, Corner.Y, Pages->GetWidth(), Pages->GetHeight()));

  // A press on its tab, moved past the threshold, drags the form.
  TUITest::RunUntilIdle();
  const TPoint OnTab = Centre(Pages->TabRect(1));
  EXPECT_EQ(Pages->DockClientOfTab(1), Tool);
  EXPECT_EQ(Pages->DockClientOfTab(0), nullptr);
  TUITest::MouseDown(Pages, OnTab.X, OnTab.Y);
  TUITest::MouseMove(Pages, OnTab.X + 20, OnTab.Y + 20, TShiftState{ssLeft});
  EXPECT_TRUE(Tool->Dragging());
  Tool->EndDrag(false);
  TUITest::ReleaseAll();
  TUITest::RunUntilIdle();
  EXPECT_EQ(Tool->GetHostDockSite(), Pages);

  // A double click on the tab floats it, frees its page, selects the next.
  Pages->SetActivePage(Page);
  TUITest::RunUntilIdle();
  TUITest::DoubleClickAt(Pages, OnTab.X, OnTab.Y);
  EXPECT_EQ(Tool->GetHostDockSite(), nullptr);
  EXPECT_EQ(Tool->GetParent(), nullptr);
  EXPECT_TRUE(Tool->GetFloating());
  EXPECT_EQ(Tool->GetAlign(), alNone);
  ASSERT_EQ(Pages->PageCount(), 1);
  EXPECT_EQ(Pages->GetActivePage(), Pages->Pages(0));
  EXPECT_EQ(Pages->GetComponentCount(), 0);
  delete Tool;
}

// A dock that fails leaves no page behind and passes the failure on.
TEST_F(PageControlTest, AFailedDockLeavesNoPage) {
  class TRefusing : public TWsPageControl {
   public:
    using TWsPageControl::TWsPageControl;

   protected:
    void DoAddDockClient(TControl* Client, const TRect& ARect) override {
      throw EInvalidOperation("no room");
    }
  };
  auto* Pages = new TRefusing(FForm);
  Pages->SetParent(FForm);
  Pages->SetBounds(10, 10, 280, 180);
  Pages->SetDockSite(true);
  Show();
  auto* Client = new TEdit(FForm);
  Client->SetParent(FForm);
  Client->SetDragKind(dkDock);
  EXPECT_THROW(Client->ManualDock(Pages), EInvalidOperation);
  EXPECT_EQ(Pages->PageCount(), 0);
  EXPECT_EQ(Pages->GetComponentCount(), 0);
  EXPECT_EQ(Client->GetHostDockSite(), nullptr);
  EXPECT_EQ(Pages->GetDockClientCount(), 0);
  EXPECT_EQ(Client->GetParent(), FForm);
}

TEST_F(PageControlTest, ClosingSelectsTheTabBefore) {
  struct Case {
    Integer Closed;
    Integer Tab;
    const char* Active;
  };
  const Case Cases[] = {{0, 0, "B"}, {1, 0, "A"}, {2, 1, "B"}};
  for (const Case& c : Cases) {
    TWsPageControl* Pages = MakePages({"A", "B", "C"});
    Show();
    Pages->SetTabIndex(c.Closed);
    Pages->SetShowCloseButton(true);
    Integer Asked = 0;
    bool Allow = false;
    Pages->OnClose = [&](TObject*, bool& AllowClose) {
      ++Asked;
      AllowClose = Allow;
    };
    TUITest::RunUntilIdle();
    TWsTabCloseButton* Close = Pages->GetCloseButton();
    ASSERT_NE(Close, nullptr);
    ASSERT_TRUE(Close->GetVisible());
    TUITest::Click(Close);  // refused
    EXPECT_EQ(Pages->PageCount(), 3);
    Allow = true;
    TUITest::Click(Close);
    EXPECT_EQ(Asked, 2);
    ASSERT_EQ(Pages->PageCount(), 2);
    EXPECT_EQ(Pages->GetTabIndex(), c.Tab) << c.Closed;
    ASSERT_NE(Pages->GetActivePage(), nullptr);
    EXPECT_EQ(Pages->GetActivePage()->GetCaption(), c.Active) << c.Closed;
    delete Pages;
    for (Integer i = FForm->GetComponentCount() - 1; i >= 0; --i)
      if (dynamic_cast<TWsTabSheet*>(FForm->GetComponent(i))) delete FForm->GetComponent(i);
  }
}

TEST_F(PageControlTest, PageColoursTurnColouredTabsOn) {
  TWsPageControl* Pages = MakePages({"A", "B"});
  Pages->SetColor(RGB(240, 240, 240));
  Pages->Pages(0)->SetColor(RGB(240, 240, 240));
  EXPECT_FALSE(Pages->GetUseColoredTabs());
  Pages->Pages(1)->SetColor(RGB(200, 250, 200));
  EXPECT_TRUE(Pages->GetUseColoredTabs());
  EXPECT_EQ(Pages->GetTabDataList()->Items(1)->GetColor(), RGB(200, 250, 200));
  // Turning it off gives every page the control's colour again.
  Pages->SetUseColoredTabs(false);
  EXPECT_EQ(Pages->Pages(1)->GetColor(), RGB(240, 240, 240));
}

TEST_F(PageControlTest, SaveResourcesGivesUpHiddenWindows) {
  TWsPageControl* Pages = MakePages({"A", "B"});
  auto* Edit = new TEdit(FForm);
  Edit->SetParent(Pages->Pages(0));
  Edit->SetText("kept");
  Show();
  Pages->SetActivePage(Pages->Pages(0));
  TUITest::RunUntilIdle();
  ASSERT_TRUE(Pages->Pages(0)->HandleAllocated());
  Pages->SetSaveResources(true);
  Pages->SetActivePage(Pages->Pages(1));
  TUITest::RunUntilIdle();
  EXPECT_FALSE(Pages->Pages(0)->HandleAllocated());
  EXPECT_FALSE(Edit->HandleAllocated());
  Pages->SetActivePage(Pages->Pages(0));
  TUITest::RunUntilIdle();
  EXPECT_TRUE(Pages->Pages(0)->HandleAllocated());
  EXPECT_TRUE(Edit->HandleAllocated());
  EXPECT_EQ(Edit->GetText(), "kept");
  EXPECT_FALSE(Pages->Pages(1)->HandleAllocated());
}

// The editor's preview: one page, the form's colours, loaded silently.
TEST_F(PageControlTest, TheEditorsPreviewLoadsSilently) {
  RegisterClass(TLoggingPages::StaticClass());
  const char* Text =
      "object Main: TForm\n"
      "  Left = 0\n"
      "  Top = 0\n"
      "  Width = 300\n"
      "  Height = 200\n"
      "  Color = clBtnFace\n"
      "  object FrameController: TWsFrameController\n"
      "  end\n"
      "  object pcPreview: TLoggingPages\n"
      "    Left = 8\n"
      "    Top = 8\n"
      "    Width = 270\n"
      "    Height = 150\n"
      "    ActivePage = tsPreview\n"
      "    Color = 16119543\n"
      "    FlatColor = 10263441\n"
      "    HotTrackColor = 3983359\n"
      "    HotTrackColorType = htctActual\n"
      "    ParentColor = False\n"
      "    TabColors.HighlightBar = 3983359\n"
      "    TabIndex = 0\n"
      "    FixedDimension = 19\n"
      "    object tsPreview: TWsTabSheet\n"
      "      Color = 16119543\n"
      "      Caption = 'Preview - Frame 1'\n"
      "    end\n"
      "  end\n"
      "end\n";
  auto* Main = new TForm(Application);
  ASSERT_EQ(Read(Text, Main), "");
  auto* Preview = dynamic_cast<TLoggingPages*>(Main->FindComponent("pcPreview"));
  ASSERT_NE(Preview, nullptr);
  EXPECT_TRUE(Preview->Log.empty()) << Preview->Log.front();
  EXPECT_EQ(Preview->GetActivePage(), Main->FindComponent("tsPreview"));
  EXPECT_EQ(Preview->GetTabIndex(), 0);
  EXPECT_EQ(Preview->GetTabColors()->GetHighlightBar(), TColor(3983359));
  Main->Show();
  TUITest::RunUntilIdle();
  EXPECT_TRUE(ztest::MatchesGolden(Main->GetHandle(), "golden/editor_preview_page.png"));
  // The editor rewrites the caption at the frame rate: each rewrite lays
  // the tabs out again at once, and nothing is lost.
  TWsTabSheet* Page = Preview->GetActivePage();
  const DWORD Kinds[] = {OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP, OBJ_REGION, OBJ_MEMDC, OBJ_DC};
  Page->SetCaption("Playing Frame 1 of 200");
  Preview->Repaint();
  std::vector<DWORD> Before;
  for (DWORD Kind : Kinds) Before.push_back(GetLiveObjectCount(Kind));
  for (Integer i = 2; i <= 200; ++i) {
    Page->SetCaption("Playing Frame " + std::to_string(i) + " of 200");
    EXPECT_FALSE(Preview->GetLayoutDirty());
    Preview->Repaint();
    EXPECT_FALSE(Preview->GetLayoutDirty());
    EXPECT_EQ(Preview->GetTabDataList()->Items(0)->GetCaption(),
              "Playing Frame " + std::to_string(i) + " of 200");
  }
  Page->SetCaption("Playing Frame 1 of 200");
  Preview->Repaint();
  for (size_t k = 0; k < std::size(Kinds); ++k)
    EXPECT_EQ(GetLiveObjectCount(Kinds[k]), Before[k]) << "kind " << Kinds[k];
  EXPECT_TRUE(Preview->Log.empty());
  delete Main;
  UnRegisterClass(TLoggingPages::StaticClass());
}

// A caption rewritten (the editor's "Preview - Frame n" at every step)
// repaints only the room of its text inside its tab where no tab moves, the
// strip where one does; either way the control shows what a whole repaint
// shows.
TEST_F(PageControlTest, ACaptionRewrittenRepaintsWhatItChanges) {
  struct TCase {
    const char* What;
    std::vector<std::string> Captions;
    Integer Page;
    std::string Caption;
    bool InsideTab;  // only the room of its text repaints
    bool Bold = false;  // the selected tab's caption in bold
  } Cases[] = {
      {"the same length", {"Preview - Frame 1"}, 0, "Preview - Frame 2", true},
      {"a tab behind the selected one", {"One", "Two", "Six"}, 1, "Ten", true},
      {"longer: the tabs move", {"Preview - Frame 9"}, 0, "Preview - Frame 10", false},
      {"shorter: the tabs move", {"Preview - Frame 10", "B"}, 0, "Preview - Frame 9", false},
      {"a second line", {"Frame 1", "B"}, 0, "Frame 1\r\nof 9", false},
      {"an accelerator", {"Frame &1", "B"}, 1, "&C", true},
      {"bold, the selected tab", {"Preview - Frame 1", "B"}, 0, "Preview - Frame 2", true, true},
      {"bold, a tab behind the selected one", {"One", "Two", "Six"}, 1, "Ten", true, true},
      {"bold, longer: the tabs move", {"One", "iii"}, 1, "Preview - Frame 10", false, true},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.What);
    TWsPageControl* Pages = MakePages(c.Captions);
    Pages->SetBoldCurrentTab(c.Bold);
    Show();
    Pages->Pages(c.Page)->SetCaption(c.Caption);
    RECT Update{};
    ASSERT_TRUE(GetUpdateRect(Pages->GetHandle(), &Update, FALSE));
    const TRect Tab = Pages->TabRect(c.Page);
    const bool Inside = Update.Left > Tab.Left && Update.Top > Tab.Top &&
                        Update.Right < Tab.Right && Update.Bottom < Tab.Bottom;
    EXPECT_EQ(Inside, c.InsideTab);
    TUITest::RunUntilIdle();
    headless::TScreenshot Shown, Whole;
    ASSERT_TRUE(headless::CaptureWindow(Pages->GetHandle(), Shown));
    Pages->Invalidate();
    TUITest::RunUntilIdle();
    ASSERT_TRUE(headless::CaptureWindow(Pages->GetHandle(), Whole));
    EXPECT_TRUE(Shown.Pixels == Whole.Pixels) << "the caption's repaint left pixels behind";
    delete Pages;
  }
}

// A caption rewritten lays the tabs out at once, and that layout may ask
// OnChanging for a tab to stand in for a disabled active page (every other
// tab vetoed at the last paint), whether the new caption keeps its tab's
// size or not: a handler that frees the control is the last thing the
// caption's rewrite does with it.
TEST_F(PageControlTest, ACaptionRewrittenAfterAHandlerFreedTheControlTouchesNothing) {
  for (const char* Caption : {"B2", "Renamed"}) {
    SCOPED_TRACE(Caption);
    TWsPageControl* Pages = MakePages({"A", "B1", "C"});
    Pages->SetActivePage(Pages->Pages(0));
    Show();
    Pages->OnChanging = [](TObject*, Integer, bool& Allow) { Allow = false; };
    Pages->Pages(0)->SetTabEnabled(false);
    TUITest::RunUntilIdle();
    ASSERT_EQ(Pages->GetActivePage(), Pages->Pages(0));
    bool Freed = false;
    Pages->OnChanging = [&Pages, &Freed](TObject*, Integer, bool&) {
      if (Freed) return;
      Freed = true;
      delete Pages;
    };
    TWsTabSheet* Page = Pages->Pages(1);
    Page->SetCaption(Caption);
    EXPECT_TRUE(Freed);
    TUITest::RunUntilIdle();
  }
}

// Controls written after a page control get their windows like those
// before it: reading the pages must not make the form's window early.
TEST_F(PageControlTest, ControlsReadAfterThePagesGetWindows) {
  const char* Text =
      "object Main: TForm\n"
      "  Width = 300\n"
      "  Height = 200\n"
      "  object Before: TEdit\n"
      "    Width = 60\n"
      "  end\n"
      "  object Pages: TWsPageControl\n"
      "    Top = 30\n"
      "    ActivePage = Sheet\n"
      "    object Sheet: TWsTabSheet\n"
      "      Caption = 'Sheet'\n"
      "      object Inside: TEdit\n"
      "      end\n"
      "    end\n"
      "  end\n"
      "  object After: TEdit\n"
      "    Left = 100\n"
      "    Width = 60\n"
      "  end\n"
      "end\n";
  auto* Main = new TForm(Application);
  ASSERT_EQ(Read(Text, Main), "");
  EXPECT_FALSE(Main->HandleAllocated());
  Main->Show();
  TUITest::RunUntilIdle();
  for (const char* Name : {"Before", "Pages", "Sheet", "Inside", "After"}) {
    auto* Control = dynamic_cast<TWinControl*>(Main->FindComponent(Name));
    ASSERT_NE(Control, nullptr) << Name;
    EXPECT_TRUE(Control->HandleAllocated()) << Name;
  }
  delete Main;
}

TEST_F(PageControlTest, PagesStreamInPageOrder) {
  TWsPageControl* Pages = MakePages({"A", "B", "C"});
  Pages->SetName("Pages");
  FForm->SetName("Host");
  Pages->Pages(2)->SetPageIndex(0);
  const std::string Text = ztest::DescriptionText(FForm);
  const size_t c = Text.find("ts2"), a = Text.find("ts0"), b = Text.find("ts1");
  ASSERT_NE(c, std::string::npos) << Text;
  EXPECT_LT(c, a);
  EXPECT_LT(a, b);
  EXPECT_EQ(Text.find("PageIndex"), std::string::npos) << Text;
  FForm->SetName("");
  auto* Copy = new TForm(Application);
  ASSERT_EQ(Read(Text, Copy), "");
  auto* Read = dynamic_cast<TWsPageControl*>(Copy->FindComponent("Pages"));
  ASSERT_NE(Read, nullptr);
  ASSERT_EQ(Read->PageCount(), 3);
  EXPECT_EQ(Read->Pages(0)->GetCaption(), "C");
  EXPECT_EQ(Read->Pages(2)->GetCaption(), "B");
  delete Copy;
}

// A dialog of three pages, the middle tab hidden, an edit on each page,
// driven as a user would.
TEST_F(PageControlTest, ADialogDrivenByTheUser) {
  TWsPageControl* Pages = MakePages({"&General", "Hidden", "&Colours"});
  Pages->Pages(1)->SetTabVisible(false);
  Pages->SetTabHints(true);
  Pages->SetHint("strip");
  Pages->Pages(0)->SetHint("General settings");
  Pages->Pages(2)->SetHint("Colour settings");
  Pages->UpdateTabs();
  std::vector<TEdit*> Edits;
  for (Integer i = 0; i < 3; ++i) {
    auto* Edit = new TEdit(FForm);
    Edit->SetName("Edit" + std::to_string(i));
    Edit->SetParent(Pages->Pages(i));
    Edit->SetBounds(10, 10, 100, 20);
    Edits.push_back(Edit);
  }
  Pages->SetActivePage(Pages->Pages(0));
  Show();
  std::vector<std::string> Log;
  Pages->OnChanging = [&](TObject*, Integer i, bool&) { Log.push_back("changing " + std::to_string(i)); };
  Pages->OnChange = [&](TObject*) { Log.push_back("change"); };
  Pages->OnTabClick = [&](TObject*) { Log.push_back("click"); };
  const TPoint General = Centre(Pages->TabRect(0)), Colours = Centre(Pages->TabRect(1));
  const TRect Strip = Pages->TabAreaRect();
  struct Step {
    const char* What;
    std::function<void()> Do;
    Integer Tab;
    Integer Page;
    const char* Focused;  // the focused control's name, "" for the strip
    std::vector<std::string> Log;
  };
  auto FocusedName = [&]() -> std::string {
    TWinControl* F = FindControl(GetFocus());
    if (F == Pages) return "";
    return F != nullptr ? F->GetName() : "none";
  };
  const std::vector<Step> Steps = {
      {"focus the first edit", [&] { Edits[0]->SetFocus(); }, 0, 0, "Edit0", {}},
      {"click the second tab: the focus follows into its page",
       [&] { TUITest::ClickAt(Pages, Colours.X, Colours.Y); }, 1, 2, "Edit2",
       {"changing 1", "change", "click"}},
      {"click it again: the strip takes the focus",
       [&] { TUITest::ClickAt(Pages, Colours.X, Colours.Y); }, 1, 2, "", {"click"}},
      {"right click selects nothing",
       [&] { TUITest::ClickAt(Pages, General.X, General.Y, mbRight); }, 1, 2, "", {}},
      {"Left on the strip", [&] { TUITest::PressKey(VK_LEFT); }, 0, 0, "",
       {"changing 0", "change", "click"}},
      {"Left again wraps", [&] { TUITest::PressKey(VK_LEFT); }, 1, 2, "",
       {"changing 1", "change", "click"}},
      {"End stays", [&] { TUITest::PressKey(VK_END); }, 1, 2, "", {}},
      {"Home", [&] { TUITest::PressKey(VK_HOME); }, 0, 0, "", {"changing 0", "change", "click"}},
      {"into the edit", [&] { Edits[0]->SetFocus(); }, 0, 0, "Edit0", {}},
      {"Ctrl+Tab from the edit", [&] { TUITest::PressKey(VK_TAB, TShiftState{ssCtrl}); }, 1, 2,
       "Edit2", {"changing 1", "change"}},
      {"Ctrl+Tab wraps", [&] { TUITest::PressKey(VK_TAB, TShiftState{ssCtrl}); }, 0, 0, "Edit0",
       {"changing 0", "change"}},
      {"Ctrl+Shift+Tab goes back",
       [&] { TUITest::PressKey(VK_TAB, TShiftState{ssCtrl, ssShift}); }, 1, 2, "Edit2",
       {"changing 1", "change"}},
      {"the accelerator of the first tab", [&] { TUITest::PressKey('G', TShiftState{ssAlt}); }, 0,
       0, "", {"changing 0", "change", "click"}},
  };
  for (const Step& s : Steps) {
    Log.clear();
    s.Do();
    TUITest::RunUntilIdle();
    EXPECT_EQ(Pages->GetTabIndex(), s.Tab) << s.What;
    EXPECT_EQ(Pages->GetActivePage(), Pages->Pages(s.Page)) << s.What;
    EXPECT_EQ(FocusedName(), s.Focused) << s.What;
    EXPECT_EQ(Log, s.Log) << s.What;
  }

  // Hovering: the hot tab follows the pointer, with each tab's hint.
  TUITest::MouseMove(Pages, Colours.X, Colours.Y);
  EXPECT_EQ(Pages->GetHotTab(), 1);
  EXPECT_EQ(Pages->GetHint(), "Colour settings");
  TUITest::MouseMove(Pages, General.X, General.Y);
  EXPECT_EQ(Pages->GetHotTab(), 0);
  EXPECT_EQ(Pages->GetHint(), "General settings");
  // Empty strip space: no hint; off the strip (on the card's frame, which
  // no page covers) the control's own.
  TUITest::MouseMove(Pages, Strip.Right - 5, Strip.Top + 3);
  EXPECT_EQ(Pages->GetHotTab(), -1);
  EXPECT_EQ(Pages->GetHint(), "");
  TUITest::MouseMove(Pages, 0, 100);
  EXPECT_EQ(Pages->GetHint(), "strip");
  // Leaving the control with no move reaching it: the hover timer ends
  // hot tracking at its next tick.
  TUITest::MouseMove(Pages, Colours.X, Colours.Y);
  EXPECT_EQ(Pages->GetHotTab(), 1);
  TUITest::MouseMove(nullptr, 900, 700);
  EXPECT_EQ(Pages->GetHotTab(), 1);
  Wait(30);
  EXPECT_EQ(Pages->GetHotTab(), 1);
  Wait(40);
  EXPECT_EQ(Pages->GetHotTab(), -1);
  EXPECT_EQ(Pages->GetHint(), "strip");
}

TEST_F(PageControlTest, OverlappingTabsAndDisabledOnes) {
  TWsPageControl* Pages = MakePages({"One", "Two", "Three", "Four"});
  Show();
  // The slanted overlap of tabs 0 and 1: the earlier tab lies on top,
  // unless the later one is selected.
  const TRect R0 = Pages->TabRect(0), R1 = Pages->TabRect(1);
  const Integer x = R1.Left + 2, y = R0.Bottom - 3;
  ASSERT_LT(x, R0.Right);
  EXPECT_EQ(Pages->TabAtPos(x, y), 0);
  Pages->SetTabIndex(1);
  EXPECT_EQ(Pages->TabAtPos(x, y), 1);
  EXPECT_EQ(Pages->TabAtPos(R0.Left + 3, 150), -1);
  // Arrows skip disabled tabs and wrap; with every other tab disabled the
  // selection stays.
  Pages->Pages(2)->SetTabEnabled(false);
  Pages->SetFocus();
  TUITest::RunUntilIdle();
  TUITest::PressKey(VK_RIGHT);
  EXPECT_EQ(Pages->GetTabIndex(), 3);
  TUITest::PressKey(VK_RIGHT);
  EXPECT_EQ(Pages->GetTabIndex(), 0);
  Pages->Pages(1)->SetTabEnabled(false);
  Pages->Pages(3)->SetTabEnabled(false);
  TUITest::RunUntilIdle();
  TUITest::PressKey(VK_RIGHT);
  TUITest::PressKey(VK_LEFT);
  EXPECT_EQ(Pages->GetTabIndex(), 0);
}

TEST_F(PageControlTest, ScrollArrowsScrollOnlyWhenReleasedOnThem) {
  TWsPageControl* Pages =
      MakePages({"First page", "Second page", "Third page", "Fourth page", "Fifth page"});
  Pages->SetWidth(200);
  Show();
  ASSERT_TRUE(Pages->GetScrollNeeded());
  TWsTabScroller* Scroller = Pages->GetScroller();
  ASSERT_NE(Scroller, nullptr);
  EXPECT_FALSE(Scroller->HalfEnabled(0));
  EXPECT_TRUE(Scroller->HalfEnabled(1));
  const Integer W = Scroller->GetWidth(), H = Scroller->GetHeight();
  // Pressed on the right half, released outside: nothing.
  TUITest::MouseDown(Scroller, W - 3, H / 2);
  EXPECT_TRUE(Scroller->GetPressedIn());
  TUITest::MouseMove(Scroller, W + 30, H / 2);
  EXPECT_FALSE(Scroller->GetPressedIn());
  TUITest::MouseUp(Scroller, W + 30, H / 2);
  EXPECT_EQ(Pages->GetFirstShownTab(), 0);
  TUITest::ClickAt(Scroller, W - 3, H / 2);
  EXPECT_EQ(Pages->GetFirstShownTab(), 1);
  EXPECT_TRUE(Scroller->HalfEnabled(0));
  TUITest::ClickAt(Scroller, 2, H / 2);
  EXPECT_EQ(Pages->GetFirstShownTab(), 0);
}

TEST_F(PageControlTest, StyledArrowsAndCloseButtonAskForTheirParts) {
  TFakeStyleLibrary Fake;
  ASSERT_TRUE(SharedThemeServices()->StylingActive());
  TWsPageControl* Pages =
      MakePages({"First page", "Second page", "Third page", "Fourth page", "Fifth page"});
  Pages->SetWidth(200);
  Pages->SetShowCloseButton(true);
  Pages->SetActivePage(Pages->Pages(0));
  Show();
  TWsTabScroller* Scroller = Pages->GetScroller();
  ASSERT_NE(Scroller, nullptr);
  auto Parts = [&Fake](const char* Of) {
    std::vector<std::string> v;
    for (const std::string& Call : Fake.CallsOf(Of)) v.push_back(Call.substr(0, Call.rfind(' ')));
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  };
  // Horizontal halves: down (pointing left) disabled at the start, up
  // (pointing right) normal; the close button normal with a tab selected.
  EXPECT_EQ(Parts("paint spin"), (std::vector<std::string>{"paint spin 3 1", "paint spin 4 4"}));
  EXPECT_EQ(Parts("paint window"), (std::vector<std::string>{"paint window 19 1"}));
  Fake.Calls.clear();
  TUITest::MouseDown(Scroller, Scroller->GetWidth() - 3, 3);
  EXPECT_EQ(Parts("paint spin"), (std::vector<std::string>{"paint spin 3 3", "paint spin 4 4"}));
  TUITest::MouseUp(Scroller, Scroller->GetWidth() - 3, 3);
  Fake.Calls.clear();
  TUITest::MouseDown(Pages->GetCloseButton(), 3, 3);
  EXPECT_EQ(Parts("paint window"), (std::vector<std::string>{"paint window 19 3"}));
  TUITest::MouseUp(Pages->GetCloseButton(), 3, 3);
  EXPECT_EQ(Pages->PageCount(), 5);  // OnClose allowed nothing
}

}  // namespace
}  // namespace widgetstest
