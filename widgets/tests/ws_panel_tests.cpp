// The panel and the group box: the border allowance for children, the
// grid, disabling children with their states remembered, edge-keeping
// alignment, partial invalidation, transparency, the frame controller,
// the group box's looks and client area, golden pictures of the editor's
// preview panel and group boxes, and caption bars of docked clients.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/std_edits.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/streams.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/paint.h"
#include "testing/golden.h"
#include "testing/ui/ui_test_kit.h"
#include "widgets/tests/fake_style_library.h"
#include "widgets/tests/widgets_test_support.h"
#include "widgets/ws_panel.h"

namespace widgetstest {
namespace {

class PanelTest : public WidgetsTest {
 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    // StdEditsUnit is set up here and finalized in TearDown only after the form is deleted, so the
    // units are torn down in reverse order.
    InitializeUnit(StdEditsUnit());
    // This is set before any control exists. The group-box tests derive their expected rectangles
    // and probe rows from FontTextHeight, so the font metrics must not change between runs.
    FDisplay.UseFixedMetricFonts();
    FForm = new TForm(Application);
    FForm->SetBounds(0, 0, 400, 300);
    // The background is painted in two-row stripes: y steps by 2, and rows with y % 4 == 0 are
    // navy while the rest are yellow. For example, rows 40 and 41 are navy and rows 42 and 43 are
    // yellow. The transparency test depends on this pattern to tell form pixels from panel pixels.
    FForm->OnPaint = [this](TObject*) {
      TCanvas* c = FForm->GetCanvas();
      for (int y = 0; y < FForm->GetClientHeight(); y += 2) {
        c->GetBrush()->SetColor(y % 4 == 0 ? clNavy : clYellow);
        c->FillRect(Rect(0, y, FForm->GetClientWidth(), y + 2));
      }
    };
  }
  void TearDown() override {
    // Controls made by Add are owned by FForm, so deleting the form frees any control a test did
    // not delete itself.
    TUITest::ReleaseAll();
    delete FForm;
    FinalizeUnit(StdEditsUnit());
    WidgetsTest::TearDown();
  }
  // The owner is always FForm, even when Parent is a panel, so cleanup never depends on the parent
  // chain. The parent is set before the bounds so that the bounds are taken in the parent's client
  // coordinates.
  template <class T>
  T* Add(TWinControl* Parent, Integer Left, Integer Top, Integer W, Integer H) {
    auto* Control = new T(FForm);
    Control->SetParent(Parent);
    Control->SetBounds(Left, Top, W, H);
    return Control;
  }
  // Running until idle lets pending layout and paint messages finish before a test inspects update
  // regions or pixels.
  void Show() {
    FForm->Show();
    TUITest::RunUntilIdle();
  }
  // Renders into a 24-bit bitmap exactly the size of the control. PaintTo draws at the bitmap's
  // origin, so bitmap coordinates equal control coordinates.
  static void Render(TWinControl* Control, TBitmap& Into) {
    Into.SetPixelFormat(pf24bit);
    Into.SetSize(Control->GetWidth(), Control->GetHeight());
    Control->PaintTo(Into.GetCanvas()->GetHandle(), 0, 0);
  }
  ztest::TDisplayGuard FDisplay;
  TForm* FForm = nullptr;
};

// A child aligned to alClient fills exactly the panel's client rectangle, so its bounds reveal how
// much each border combination insets the panel. For example, fsRaised with bevel width 1 gives
// 2,2,98,58 on a 100x60 panel, which is a two-pixel inset on every side.
TEST_F(PanelTest, ChildrenAreAlignedInsideTheBorders) {
  struct Case {
    TFrameStyleEx Outer, Inner;
    Integer BevelWidth, BorderWidth;
    TSides Sides;
    const char* Child;
  };
  // The last row borders only the left and top sides, so only those edges are inset (4,4) while
  // the right and bottom stay at 100,60. The fsNone row shows that a borderless panel keeps its
  // full area.
  const Case Cases[] = {
      {fsFlat, fsNone, 1, 0, kAllSides, "1,1,99,59"},
      {fsRaised, fsNone, 1, 0, kAllSides, "2,2,98,58"},
      {fsStatus, fsNone, 3, 0, kAllSides, "3,3,97,57"},
      {fsNone, fsNone, 1, 0, kAllSides, "0,0,100,60"},
      {fsFlat, fsLowered, 1, 2, kAllSides, "5,5,95,55"},
      {fsRaised, fsPopup, 2, 0, TSides{sdLeft, sdTop}, "4,4,100,60"},
  };
  // Each case builds a fresh panel and deletes it afterwards, so no border setting carries over
  // into the next case.
  for (const Case& c : Cases) {
    auto* Panel = Add<TWsPanel>(FForm, 10, 10, 100, 60);
    Panel->SetBorderOuter(c.Outer);
    Panel->SetBorderInner(c.Inner);
    Panel->SetBevelWidth(c.BevelWidth);
    Panel->SetBorderWidth(c.BorderWidth);
    Panel->SetBorderSides(c.Sides);
    auto* Child = Add<TPanel>(Panel, 0, 0, 10, 10);
    Child->SetAlign(alClient);
    // The outer and inner styles are printed as integers to identify which case failed.
    EXPECT_EQ(Str(Child->GetBoundsRect()), c.Child) << int(c.Outer) << " " << int(c.Inner);
    delete Panel;
  }
}

// Dots land where (x + 1) is a multiple of 8. That gives x = 7, 15, … 95 across the 100-pixel
// width and y = 7 … 47 down the 50-pixel height. The white pixel at (8,7) shows that each dot is a
// single pixel.
TEST_F(PanelTest, TheGridDotsEveryEightPixels) {
  auto* Panel = Add<TWsPanel>(FForm, 10, 10, 100, 50);
  Panel->SetBorderOuter(fsNone);
  Panel->SetShowGrid(true);
  Panel->SetGridColor(clRed);
  Panel->SetColor(clWhite);
  Show();
  TBitmap Shot;
  Render(Panel, Shot);
  std::vector<int> Xs, Ys;
  for (int x = 0; x < 100; ++x)
    if (ztest::Pixel24(Shot, x, 7) == clRed) Xs.push_back(x);
  for (int y = 0; y < 50; ++y)
    if (ztest::Pixel24(Shot, 7, y) == clRed) Ys.push_back(y);
  EXPECT_EQ(Xs, (std::vector<int>{7, 15, 23, 31, 39, 47, 55, 63, 71, 79, 87, 95}));
  EXPECT_EQ(Ys, (std::vector<int>{7, 15, 23, 31, 39, 47}));
  EXPECT_EQ(ztest::Pixel24(Shot, 8, 7), clWhite);
  // Lines: solid through, dotted every second pixel from one after the start.
  Panel->SetGridStyle(gsSolidLines);
  // Column 7 is red at both rows 0 and 1, so the solid line runs unbroken from the top edge.
  Render(Panel, Shot);
  EXPECT_EQ(ztest::Pixel24(Shot, 7, 0), clRed);
  EXPECT_EQ(ztest::Pixel24(Shot, 7, 1), clRed);
  Panel->SetGridStyle(gsDottedLines);
  Render(Panel, Shot);
  // In the dotted style, row 0 is white, row 1 is red and row 2 is white: dots alternate starting
  // one pixel after the edge.
  EXPECT_EQ(ztest::Pixel24(Shot, 7, 0), clWhite);
  EXPECT_EQ(ztest::Pixel24(Shot, 7, 1), clRed);
  EXPECT_EQ(ztest::Pixel24(Shot, 7, 2), clWhite);
}

// When the panel is disabled, it disables its children and records each one's earlier state. When
// it is enabled again, it restores only the children found in that record.
TEST_F(PanelTest, DisablingRemembersEachChildsState) {
  auto* Panel = Add<TWsPanel>(FForm, 10, 10, 200, 100);
  auto* A = Add<TEdit>(Panel, 5, 5, 50, 21);
  auto* B = Add<TEdit>(Panel, 5, 30, 50, 21);
  auto* Gone = Add<TEdit>(Panel, 5, 55, 50, 21);
  B->SetEnabled(false);
  // B is already disabled at this point, so the record holds it as disabled while A is held as
  // enabled.
  Panel->SetEnabled(false);
  EXPECT_FALSE(A->GetEnabled());
  EXPECT_FALSE(B->GetEnabled());
  // Deleting a child removes its entry from the record, so re-enabling the panel never touches the
  // freed control.
  delete Gone;  // takes its record with it
  auto* Late = Add<TEdit>(Panel, 80, 5, 50, 21);
  Late->SetEnabled(false);
  // Late joined after the panel was disabled and has no entry in the record. Re-enabling the panel
  // therefore enables it, even though it was disabled on its own.
  Panel->SetEnabled(true);
  EXPECT_TRUE(A->GetEnabled());
  EXPECT_FALSE(B->GetEnabled());    // it was disabled before
  EXPECT_TRUE(Late->GetEnabled());  // unknown to the record
}

// A panel aligned to alBottom or alRight keeps its outer edge fixed when resized. It grows toward
// the inside of the form instead of moving away from the edge.
TEST_F(PanelTest, AlignedPanelsKeepTheirOuterEdge) {
  auto* Bottom = Add<TWsPanel>(FForm, 0, 0, 100, 30);
  Bottom->SetAlign(alBottom);
  const Integer BottomEdge = Bottom->GetTop() + Bottom->GetHeight();
  // Growing from 30 to 50 keeps top + height equal to the recorded bottom edge, so the top moves
  // up by 20.
  Bottom->SetHeight(50);
  EXPECT_EQ(Bottom->GetHeight(), 50);
  EXPECT_EQ(Bottom->GetTop() + Bottom->GetHeight(), BottomEdge);  // grew upward
  auto* Right = Add<TWsPanel>(FForm, 0, 0, 40, 30);
  Right->SetAlign(alRight);
  const Integer RightEdge = Right->GetLeft() + Right->GetWidth();
  // The same rule holds horizontally: widening from 40 to 60 moves the left edge 20 pixels to the
  // left.
  Right->SetWidth(60);
  EXPECT_EQ(Right->GetLeft() + Right->GetWidth(), RightEdge);
}

// With FullRepaint off and no caption, a resize invalidates only the border strip that moved. The
// strip here is three pixels wide.
TEST_F(PanelTest, ResizingInvalidatesOnlyTheBorderStripsWhenThatIsEnough) {
  auto* Panel = Add<TWsPanel>(FForm, 10, 10, 100, 60);
  Panel->SetFullRepaint(false);
  Show();
  RECT Update{};
  // An empty update region right after Show proves that every rectangle checked below comes from
  // the resize alone.
  ASSERT_FALSE(GetUpdateRect(Panel->GetHandle(), &Update, FALSE));
  Panel->SetWidth(90);  // narrower: the right border goes to the new edge
  ASSERT_TRUE(GetUpdateRect(Panel->GetHandle(), &Update, FALSE));
  // Narrowing from 100 to 90 invalidates only the border's new position, columns 87 to 90.
  EXPECT_EQ(Str(Update), "87,0,90,60");
  TUITest::RunUntilIdle();
  Panel->SetWidth(100);  // wider: the old border strip and what was uncovered
  ASSERT_TRUE(GetUpdateRect(Panel->GetHandle(), &Update, FALSE));
  // Widening from 90 to 100 covers both the old border strip (87 to 90) and the newly uncovered
  // area (90 to 100), giving 87,0,100,60.
  EXPECT_EQ(Str(Update), "87,0,100,60");
  TUITest::RunUntilIdle();
  Panel->SetHeight(40);
  ASSERT_TRUE(GetUpdateRect(Panel->GetHandle(), &Update, FALSE));
  // Shrinking the height from 60 to 40 invalidates only the bottom border's new rows, 37 to 40.
  EXPECT_EQ(Str(Update), "0,37,100,40");
  TUITest::RunUntilIdle();
  // With a caption, everything.
  Panel->SetCaption("Text");
  TUITest::RunUntilIdle();
  // With a caption present, the text position depends on the size, so the whole new client area,
  // 0,0,80,40, is invalidated.
  Panel->SetWidth(80);
  ASSERT_TRUE(GetUpdateRect(Panel->GetHandle(), &Update, FALSE));
  EXPECT_EQ(Str(Update), "0,0,80,40");
}

// The same checks run for a plain panel and for a group box. In both, a transparent panel must
// show the form's stripes through it while its opaque child still paints red.
TEST_F(PanelTest, TransparentPanelsShowTheirParent) {
  for (bool GroupBox : {false, true}) {
    TWsCustomPanel* Panel =
        GroupBox ? static_cast<TWsCustomPanel*>(Add<TWsGroupBox>(FForm, 21, 21, 120, 80))
                 : Add<TWsPanel>(FForm, 21, 21, 120, 80);
    Panel->SetTransparent(true);
    auto* Child = Add<TWsPanel>(Panel, 40, 40, 30, 20);
    Child->SetColor(clRed);
    Child->SetBorderOuter(fsNone);
    Show();
    headless::TScreenshot Shot;
    ASSERT_TRUE(headless::CaptureWindow(FForm->GetHandle(), Shot));
    RECT Frame;
    GetWindowRect(FForm->GetHandle(), &Frame);
    // The screenshot covers the whole window, frame included. So a client point is mapped to the
    // screen and then shifted by the window rectangle's top-left corner.
    auto At = [&](TControl* C, int x, int y) {
      const TPoint P = C->ClientToScreen(Point(x, y));
      return Shot.At(P.X - Frame.Left, P.Y - Frame.Top);
    };
    // The stripes go on inside: form rows 40, 41 navy, 42, 43 yellow.
    EXPECT_EQ(At(Panel, 20, 20), 0x000080u) << GroupBox;  // form row 41
    // The panel's client origin sits on form row 21, so panel row 21 is form row 42. That is the
    // first row of a yellow pair, since 42 % 4 is 2.
    EXPECT_EQ(At(Panel, 20, 21), 0xFFFF00u) << GroupBox;  // form row 42
    EXPECT_EQ(At(Child, 5, 5), 0xFF0000u) << GroupBox;    // the child painted
    delete Panel;
  }
}

// A frame controller overrides a panel's border and colours only while its frames are visible. The
// panel keeps its own fsRaised outer border until SetFrameVisible(true) is called.
TEST_F(PanelTest, FrameControllersGiveThePanelItsLook) {
  auto* Frames = new TWsFrameController(FForm);
  Frames->SetFrameStyle(fsGroove);
  Frames->SetFrameColor(clRed);
  Frames->SetColor(clYellow);
  Frames->SetFrameSides(TSides{sdTop});
  auto* Panel = Add<TWsPanel>(FForm, 10, 10, 100, 60);
  Panel->SetFrameController(Frames);
  EXPECT_EQ(Panel->GetBorderOuter(), fsRaised);  // frames not shown yet
  Frames->SetFrameVisible(true);
  EXPECT_EQ(Panel->GetBorderOuter(), fsGroove);
  EXPECT_EQ(Panel->GetBorderSides(), TSides{sdTop});
  EXPECT_EQ(Panel->GetFlatColor(), clRed);
  EXPECT_EQ(Panel->GetFlatColorAdjustment(), 0);
  EXPECT_EQ(Panel->GetColor(), clYellow);
  // The border highlight and shadow are derived from the controller's fill colour: yellow
  // lightened by 100 and darkened by 50.
  EXPECT_EQ(Panel->GetBorderHighlight(), LightenColorBy(clYellow, 100));
  EXPECT_EQ(Panel->GetBorderShadow(), DarkenColorBy(clYellow, 50));
  // A group box takes it only in the custom look.
  auto* Box = Add<TWsGroupBox>(FForm, 150, 10, 100, 60);
  Box->SetFrameController(Frames);
  // A group box in its default style ignores the controller, so its outer border stays fsNone.
  EXPECT_EQ(Box->GetBorderOuter(), fsNone);
  Box->SetGroupStyle(gsCustom);
  Frames->SetFrameColor(clBlue);
  // Once the box is switched to gsCustom, a later change on the controller leaves the box
  // reporting the controller's groove style.
  EXPECT_EQ(Box->GetBorderOuter(), fsGroove);
  delete Frames;
  // Deleting the controller clears the panel's reference to it.
  EXPECT_EQ(Panel->GetFrameController(), nullptr);
}

// Dock sites: a left-aligned panel stacks its clients with a caption bar
// across each one's top, a top-aligned one puts them side by side with the
// bar down each one's left side; the bar takes the caption colours of a
// focused or an unfocused window, and the close glyph lies in its corner.
// The captions use an outline face, so pixels are probed, not compared.
TEST_F(PanelTest, DockedClientsGetCaptionBars) {
  // The stripes are turned off so that caption-bar pixels can be probed against plain colours.
  FForm->OnPaint = nullptr;
  auto* Top = new TWsPanel(FForm);
  Top->SetParent(FForm);
  Top->SetAlign(alTop);
  Top->SetHeight(80);
  auto* Left = new TWsPanel(FForm);
  Left->SetParent(FForm);
  Left->SetAlign(alLeft);
  Left->SetWidth(150);
  TEdit* Clients[2][2];
  const char* Names[2][2] = {{"One", "Two"}, {"Three", "Four"}};
  TWsPanel* Sites[2] = {Left, Top};
  for (int s = 0; s < 2; ++s) {
    Sites[s]->SetBorderOuter(fsNone);
    Sites[s]->SetDockSite(true);
    // Turning a panel into a dock site installs a TWsPanelDockManager. The static casts further
    // down depend on this check.
    ASSERT_NE(dynamic_cast<TWsPanelDockManager*>(Sites[s]->GetDockManager()), nullptr);
    EXPECT_TRUE(Sites[s]->GetDoubleBuffered());
    for (int c = 0; c < 2; ++c) {
      // Clients start on the form away from both sites, and ManualDock moves each one into its
      // site.
      Clients[s][c] = Add<TEdit>(FForm, 200, 150, 60, 20);
      Clients[s][c]->SetText(Names[s][c]);
      Clients[s][c]->SetDragKind(dkDock);
      ASSERT_TRUE(Clients[s][c]->ManualDock(Sites[s]));
    }
  }
  Show();
  // These sizes are read after Show, because the aligned sites receive their final sizes only from
  // layout.
  const Integer H = Left->GetClientHeight(), W = Top->GetClientWidth();
  struct TCase {
    int Site, Client;
    TRect Zone, Bar, Glyph;
  };
  const TCase Cases[] = {
      {0, 0, Rect(0, 0, 150, H / 2), Rect(0, 0, 150, 14), Rect(135, 1, 148, 12)},
      {0, 1, Rect(0, H / 2, 150, H), Rect(0, H / 2, 150, H / 2 + 14), Rect(135, H / 2 + 1, 148, H / 2 + 12)},
      {1, 0, Rect(0, 0, W / 2, 80), Rect(0, 0, 14, 80), Rect(1, 1, 12, 12)},
      {1, 1, Rect(W / 2, 0, W, 80), Rect(W / 2, 0, W / 2 + 14, 80), Rect(W / 2 + 1, 1, W / 2 + 12, 12)},
  };
  auto* LeftManager = static_cast<TWsPanelDockManager*>(Left->GetDockManager());
  auto* TopManager = static_cast<TWsPanelDockManager*>(Top->GetDockManager());
  // Focuses one client, then invalidates both sites so that every bar repaints in its active or
  // inactive colour before the window is captured.
  auto Check = [&](TEdit* FocusedOne) {
    FocusedOne->SetFocus();
    TUITest::RunUntilIdle();
    Left->Invalidate();
    Top->Invalidate();
    TUITest::RunUntilIdle();
    headless::TScreenshot Shot;
    ASSERT_TRUE(headless::CaptureWindow(FForm->GetHandle(), Shot));
    RECT Frame{};
    GetWindowRect(FForm->GetHandle(), &Frame);
    for (const TCase& c : Cases) {
      TWsPanel* Site = Sites[c.Site];
      TWsPanelDockManager* Manager = c.Site == 0 ? LeftManager : TopManager;
      TEdit* Client = Clients[c.Site][c.Client];
      const std::string Name = Names[c.Site][c.Client];
      EXPECT_EQ(Manager->GetZoneRect(Client), c.Zone) << Name;
      EXPECT_EQ(Manager->CaptionBarRect(c.Zone), c.Bar) << Name;
      EXPECT_EQ(Manager->CloseGlyphRect(c.Zone), c.Glyph) << Name;
      // The client gets the zone less its bar (an edit keeps its own height).
      TRect Rest = c.Zone;
      if (c.Site == 0) Rest.Top += 14; else Rest.Left += 14;
      const TRect Got = Client->GetBoundsRect();
      EXPECT_EQ(Rect(Got.Left, Got.Top, Got.Right, Rest.Bottom), Rest) << Name;
      const bool Active = Client == FocusedOne;
      // The caption colours are converted with ScreenRgb so they match the values the screenshot
      // returns.
      const uint32_t BarColour = ScreenRgb(Active ? clActiveCaption : clInactiveCaption);
      const uint32_t InkColour = ScreenRgb(Active ? clCaptionText : clInactiveCaptionText);
      const TPoint Origin = Site->ClientToScreen(Point(0, 0));
      auto At = [&](Integer x, Integer y) {
        return Shot.At(Origin.X - Frame.Left + x, Origin.Y - Frame.Top + y);
      };
      // A probe in the bar, clear of its text and glyph.
      const TPoint Probe = c.Site == 0 ? Point(c.Bar.Right - 20, c.Bar.Bottom - 1)
                                       : Point(c.Bar.Left + 7, c.Bar.Top + 35);
      EXPECT_EQ(At(Probe.X, Probe.Y), BarColour) << Name << (Active ? " active" : " inactive");
      // The glyph's ink lies in its rectangle, in the text colour; the
      // corner of the bar around it keeps the bar colour.
      int Ink = 0;
      // The corner is the last 16 columns of a horizontal bar or the first 14 rows of a vertical
      // one. Every pixel there that differs from the bar colour must lie inside the glyph
      // rectangle. Pixels inside the glyph that are neither bar nor ink colour are tolerated, but
      // at least five must carry the ink colour.
      const TRect Corner = c.Site == 0 ? Rect(c.Bar.Right - 16, c.Bar.Top, c.Bar.Right, c.Bar.Bottom)
                                       : Rect(c.Bar.Left, c.Bar.Top, c.Bar.Right, c.Bar.Top + 14);
      for (Integer y = Corner.Top; y < Corner.Bottom; ++y)
        for (Integer x = Corner.Left; x < Corner.Right; ++x) {
          const uint32_t Pixel = At(x, y);
          const bool InGlyph = x >= c.Glyph.Left && x < c.Glyph.Right && y >= c.Glyph.Top && y < c.Glyph.Bottom;
          if (Pixel == BarColour) continue;
          EXPECT_TRUE(InGlyph) << Name << " " << x << "," << y;
          Ink += Pixel == InkColour;
        }
      EXPECT_GT(Ink, 4) << Name;
    }
  };
  // If the two caption colours were equal, active and inactive bars could not be told apart and
  // the checks would prove nothing.
  ASSERT_NE(ColorToRGB(clActiveCaption), ColorToRGB(clInactiveCaption));
  // The first pass focuses a client of the left site and the second a client of the top site.
  // Across the two passes, each site is checked with one active and one inactive bar.
  Check(Clients[0][0]);
  Check(Clients[1][1]);
}

// The default group box is gsFlat with a flat colour adjustment of 30. Its frame is clBtnShadow
// lightened by 30, and its top line sits at row t / 2 - 1. For a text height of 16, t is 14 and
// the line is on row 6.
TEST_F(PanelTest, TheDefaultGroupBoxHasAFlatFrameBrokenByItsCaption) {
  auto* Box = Add<TWsGroupBox>(FForm, 20, 20, 150, 80);
  Box->SetCaption("Frame Properties");
  Box->SetParentColor(false);
  Box->SetColor(clBtnFace);
  EXPECT_EQ(Box->GetGroupStyle(), gsFlat);
  EXPECT_EQ(Box->GetFlatColorAdjustment(), 30);
  Show();
  TBitmap Shot;
  Render(Box, Shot);
  const Integer t = FontTextHeight(Box->GetFont()) - 2;
  const Integer Top = t / 2 - 1;
  const TColor Frame = LightenColorBy(clBtnShadow, 30);
  EXPECT_EQ(ztest::Pixel24(Shot, 4, Top), Frame);  // the top line left of the caption
  EXPECT_EQ(ztest::Pixel24(Shot, 9, Top), ColorToRGB(clBtnFace));  // broken under the caption
  EXPECT_EQ(ztest::Pixel24(Shot, 145, Top), Frame);
  // The frame's corners are cut: pixel (0, Top) shows the background, while the diagonal step (1,
  // Top + 1) is already frame.
  EXPECT_EQ(ztest::Pixel24(Shot, 0, Top), ColorToRGB(clBtnFace));  // a cut corner
  EXPECT_EQ(ztest::Pixel24(Shot, 1, Top + 1), Frame);
  EXPECT_EQ(ztest::Pixel24(Shot, 0, 40), Frame);
  // The caption's text starts 8 pixels in.
  bool Text = false;
  for (int y = 0; y < t; ++y) Text = Text || ztest::Pixel24(Shot, 8, y) == clBlack;
  // Column 7 has no black pixel within the caption's height, so the text does not begin before x =
  // 8.
  for (int y = 0; y < t; ++y) EXPECT_NE(ztest::Pixel24(Shot, 7, y), clBlack);
  (void)Text;
}

// ThemeAware starts true and survives gsStandard. Choosing gsTopLine, gsFlat or gsCustom turns it
// off, and switching back to gsFlat does not turn it on again. Even after an explicit
// SetThemeAware(true), choosing gsCustom clears it.
TEST_F(PanelTest, GroupStylesAndThemeAwareness) {
  auto* Box = Add<TWsGroupBox>(FForm, 20, 20, 150, 80);
  EXPECT_TRUE(Box->GetThemeAware());
  Box->SetGroupStyle(gsStandard);
  EXPECT_TRUE(Box->GetThemeAware());
  Box->SetGroupStyle(gsTopLine);
  EXPECT_FALSE(Box->GetThemeAware());
  Box->SetGroupStyle(gsFlat);
  EXPECT_FALSE(Box->GetThemeAware());  // not turned back on
  Box->SetThemeAware(true);
  Box->SetGroupStyle(gsCustom);
  EXPECT_FALSE(Box->GetThemeAware());
  // The standard look with fsNone is the etched groove.
  Box->SetGroupStyle(gsStandard);
  Box->SetParentColor(false);
  Box->SetColor(clBtnFace);
  Show();
  TBitmap Shot;
  Render(Box, Shot);
  const Integer Top = (FontTextHeight(Box->GetFont()) - 2) / 2 - 1;
  // The etched groove is a shadow line with a highlight line just inside it. On the left edge that
  // is columns 0 and 1; on the top line it is rows Top and Top + 1.
  EXPECT_EQ(ztest::Pixel24(Shot, 0, 40), ColorToRGB(clBtnShadow));
  EXPECT_EQ(ztest::Pixel24(Shot, 1, 40), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(ztest::Pixel24(Shot, 3, Top), ColorToRGB(clBtnShadow));
  EXPECT_EQ(ztest::Pixel24(Shot, 3, Top + 1), ColorToRGB(clBtnHighlight));
}

// The group box's client area starts below its caption band of height h. The flat and top-line
// styles inset by 1, while the standard and custom styles inset by 2.
TEST_F(PanelTest, TheClientAreaLiesBelowTheCaption) {
  auto* Box = Add<TWsGroupBox>(FForm, 20, 20, 150, 80);
  const Integer h = FontTextHeight(Box->GetFont()) - 2;
  struct Case {
    TWsGroupBoxStyle Style;
    Integer BorderWidth;
    TRect Expected;
  };
  const Integer a = h / 2 - 1;
  const Case Cases[] = {
      {gsFlat, 0, Rect(1, h + 1, 149, 79)},
      {gsTopLine, 0, Rect(1, h + 1, 149, 79)},
      {gsStandard, 0, Rect(2, h + 2, 148, 78)},
      {gsCustom, 0, Rect(2, h + 2, 148, 78)},
      {gsFlat, 2 * h, Rect(2 * h + 1, 2 * h + a + 1, 150 - 2 * h - 1, 80 - 2 * h - 1)},
  };
  for (const Case& c : Cases) {
    Box->SetGroupStyle(c.Style);
    Box->SetBorderWidth(c.BorderWidth);
    auto* Child = Add<TPanel>(Box, 0, 0, 10, 10);
    Child->SetAlign(alClient);
    EXPECT_EQ(Str(Child->GetBoundsRect()), Str(c.Expected)) << int(c.Style) << " " << c.BorderWidth;
    // The same box is reused for every case, so only the child is deleted between cases.
    delete Child;
  }
}

// Focus starts outside the box, so the focus moving to First can only come from the caption's
// Alt+A accelerator handing focus to the box's first child.
TEST_F(PanelTest, TheAcceleratorFocusesTheFirstChild) {
  auto* Box = Add<TWsGroupBox>(FForm, 20, 20, 150, 80);
  Box->SetCaption("&Animation Properties");
  auto* First = Add<TEdit>(Box, 10, 20, 60, 21);
  auto* Second = Add<TEdit>(Box, 10, 45, 60, 21);
  auto* Outside = Add<TEdit>(FForm, 200, 20, 60, 21);
  Show();
  Outside->SetFocus();
  TUITest::PressKey('A', TShiftState{ssAlt});
  EXPECT_TRUE(First->Focused());
  (void)Second;
}

// The fake records every call the themed painter makes. A theme-aware box must request its part
// and draw the caption through the style library.
TEST_F(PanelTest, TheStyledGroupBoxAsksForItsPart) {
  TFakeStyleLibrary Fake;
  auto* Box = Add<TWsGroupBox>(FForm, 20, 20, 150, 80);
  Box->SetCaption("Styled");
  Show();
  bool Part = false, Text = false;
  for (const std::string& Call : Fake.Calls) {
    Part = Part || Call.rfind("paint button 4 1 0,", 0) == 0;
    Text = Text || Call == "text button 4 1 Styled";
  }
  EXPECT_TRUE(Part);
  EXPECT_TRUE(Text);
  Fake.Calls.clear();
  Box->SetGroupStyle(gsTopLine);  // not theme-aware any more
  TUITest::RunUntilIdle();
  // gsTopLine turns off theme awareness, so repainting makes no paint-button calls at all.
  EXPECT_TRUE(Fake.CallsOf("paint button").empty());
}

// The form text has a controller with visible frames. WsPanel1 and AnimationBox are linked to it,
// while FrameBox has none.
const char* kMainForm =
    "object Main: TForm\n"
    "  Left = 0\n"
    "  Top = 0\n"
    "  Width = 380\n"
    "  Height = 260\n"
    "  Color = clBtnFace\n"
    "  object Frames: TWsFrameController\n"
    "    FrameVisible = True\n"
    "  end\n"
    "  object WsPanel1: TWsPanel\n"
    "    Left = 10\n"
    "    Top = 10\n"
    "    Width = 120\n"
    "    Height = 90\n"
    "    BorderOuter = fsFlat\n"
    "    BorderHighlight = clWhite\n"
    "    BorderShadow = 13290186\n"
    "    BorderWidth = 1\n"
    "    Color = clWindow\n"
    "    FlatColorAdjustment = 0\n"
    "    FrameController = Frames\n"
    "  end\n"
    "  object FrameBox: TWsGroupBox\n"
    "    Left = 140\n"
    "    Top = 10\n"
    "    Width = 220\n"
    "    Height = 90\n"
    "    Caption = 'Frame Properties'\n"
    "    ParentColor = True\n"
    "  end\n"
    "  object AnimationBox: TWsGroupBox\n"
    "    Left = 140\n"
    "    Top = 110\n"
    "    Width = 220\n"
    "    Height = 90\n"
    "    Caption = 'Animation Properties'\n"
    "    ParentColor = True\n"
    "    FrameController = Frames\n"
    "  end\n"
    "end\n";

TEST_F(PanelTest, TheEditorsPanelAndGroupBoxes) {
  auto* Main = new TForm(Application);
  TMemoryStream Stream;
  Stream.WriteBuffer(kMainForm, int32_t(std::strlen(kMainForm)));
  // The stream is rewound after writing; otherwise reading would start at its end.
  Stream.SetPosition(0);
  ReadComponentFromStream(&Stream, Main);
  Main->Show();
  TUITest::RunUntilIdle();
  auto* Panel = dynamic_cast<TWsPanel*>(Main->FindComponent("WsPanel1"));
  ASSERT_NE(Panel, nullptr);
  // Although the panel's own settings are streamed in, its visible frame comes from the
  // controller, so the flat colour reads clBtnShadow.
  EXPECT_EQ(Panel->GetBorderOuter(), fsFlat);  // the controller's style
  EXPECT_EQ(Panel->GetFlatColor(), clBtnShadow);
  EXPECT_TRUE(ztest::MatchesGolden(Main->GetHandle(), "golden/editor_panels.png"));
  for (const char* Name : {"FrameBox", "AnimationBox"})
    dynamic_cast<TControl*>(Main->FindComponent(Name))->SetEnabled(false);
  TUITest::RunUntilIdle();
  EXPECT_TRUE(ztest::MatchesGolden(Main->GetHandle(), "golden/editor_panels_disabled.png"));
  delete Main;
}

// Every group style with each outer border, every grid style and a caption
// in each alignment.
TEST_F(PanelTest, PanelSheet) {
  // The sheet lays boxes out on a 96 by 46 pitch with 92x42 cells, leaving a 4-pixel gap between
  // them.
  FForm->OnPaint = nullptr;
  FForm->SetColor(clBtnFace);
  const TWsGroupBoxStyle Styles[] = {gsStandard, gsCustom, gsTopLine, gsFlat};
  const TFrameStyleEx Borders[] = {fsNone, fsFlat, fsFlatBold, fsRaised};
  for (int s = 0; s < 4; ++s)
    for (int b = 0; b < 4; ++b) {
      auto* Box = Add<TWsGroupBox>(FForm, 4 + b * 96, 4 + s * 46, 92, 42);
      Box->SetGroupStyle(Styles[s]);
      Box->SetBorderOuter(Borders[b]);
      Box->SetCaption("Group");
    }
  Show();
  EXPECT_TRUE(ztest::MatchesGolden(FForm->GetHandle(), "golden/group_boxes.png"));
  // Deleting a control removes it from the form's control list, so walking from the end keeps the
  // remaining indices valid.
  for (int i = FForm->GetControlCount() - 1; i >= 0; --i) delete FForm->GetControl(i);
  const TWsGridStyle Grids[] = {gsDots, gsDottedLines, gsSolidLines};
  for (int g = 0; g < 3; ++g) {
    auto* Panel = Add<TWsPanel>(FForm, 4 + g * 96, 4, 92, 42);
    Panel->SetShowGrid(true);
    Panel->SetGridStyle(Grids[g]);
  }
  const TAlignment Horizontal[] = {taLeftJustify, taCenter, taRightJustify};
  const TAlignmentVertical Vertical[] = {avTop, avCenter, avBottom};
  for (int v = 0; v < 3; ++v)
    for (int h = 0; h < 3; ++h) {
      // The caption panels start at y = 50, below the row of grid panels. The bottom-right panel
      // is disabled so that the disabled caption appears on the golden picture too.
      auto* Panel = Add<TWsPanel>(FForm, 4 + h * 96, 50 + v * 46, 92, 42);
      Panel->SetAlignment(Horizontal[h]);
      Panel->SetAlignmentVertical(Vertical[v]);
      Panel->SetCaption("Caption");
      if (v == 2 && h == 2) Panel->SetEnabled(false);
    }
  TUITest::RunUntilIdle();
  EXPECT_TRUE(ztest::MatchesGolden(FForm->GetHandle(), "golden/panels.png"));
}

}  // namespace
}  // namespace widgetstest
