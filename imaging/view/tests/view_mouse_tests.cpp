// The mouse and the keys in the view, driven through the window system's
// injected input: the MouseInteract rules, click zoom, drag scrolling,
// rectangles with Shift and Alt, grips, polygons finished by a double
// click, the lasso, circles, the zoom rectangle, the 45-degree snap, the
// scrolling of a drag that leaves the view, the cursors and the keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/view/pictor_view.h"
#include "imaging/view/tests/imaging_view_test_support.h"
#include "platform/forms/control_messages.h"
#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/rtl/resources.h"
#include "platform/user/input.h"
#include "platform/user/nonclient.h"
#include "testing/golden.h"
#include "testing/ui/ui_test_kit.h"

using namespace imaging;

namespace {

// Gives every test a 200 x 150 view over a 400 x 300 gradient, twice the client each way, so the
// image can scroll in both directions.
class MouseTest : public viewtest::TViewFixture {
 protected:
  void SetUp() override {
    TViewFixture::SetUp();
    FForm = MakeForm(200, 150);
    FView = PlaceView(FForm.get(), 200, 150);
    // With centring off the image starts at the client's top left, so at zoom 100 and origin (0,
    // 0) a screen point is the same image point; the drags below rely on that.
    FView->SetCenter(false);
    // Without scroll bars the client keeps its full 200 x 150, the size the zoom rectangle test
    // divides by.
    FView->SetScrollBars(ssNone);
    viewtest::FillGradient(*FView->GetPxBitmap(), 400, 300);
    FView->Update();
    // Showing and pumping before any input lets the view get its window and first paint, so
    // injected messages reach a live control.
    FForm->Show();
    Pump();
  }
  // Releasing every button and key and resetting the screen cursor keeps a test that fails
  // mid-drag from leaving a held button or the hand cursor for the next one.
  void TearDown() override {
    TUITest::ReleaseAll();
    Screen->SetCursor(crDefault);
    FForm.reset();
    TViewFixture::TearDown();
  }
  // A drag with the left button through the points, Shift held throughout.
  void Drag(const std::vector<TPoint>& Points, TShiftState Shift = {}) {
    // The last point is both the final move and the release, so a two-point drag makes exactly one
    // move; the pump lets messages posted during the release run before the checks.
    TUITest::MouseDown(FView, Points.front().X, Points.front().Y, mbLeft, Shift);
    for (size_t i = 1; i < Points.size(); ++i)
      TUITest::MouseMove(FView, Points[i].X, Points[i].Y, Shift);
    TUITest::MouseUp(FView, Points.back().X, Points.back().Y, mbLeft, Shift);
    Pump();
  }
  std::vector<TPoint> Points() const {
    // A null point list means no selection and gives an empty vector.
    const TPoint* P = FView->GetSelectionPoints();
    return P == nullptr ? std::vector<TPoint>()
                        : std::vector<TPoint>(P, P + FView->GetSelectionPointCount());
  }
  // The tests compare this box with one past the last pixel dragged to: a drag from (20, 20) to
  // (59, 39) gives (20, 20, 60, 40).
  TRect OutlineBox() const {
    const TPxSelectionOutline* O = FView->GetCurrentOutline();
    return TRect{O->X1, O->Y1, O->X2, O->Y2};
  }

  std::unique_ptr<TForm> FForm;
  TPictorView* FView = nullptr;
};

}  // namespace

// Each row sets From, then To, and reads back the result. In the first row miScroll is the new
// item and miSelect is dropped; in the third all three are new and miSelect is still dropped; in
// the fourth miSelect and miZoom stay together.
TEST_F(MouseTest, TheNewlyAddedItemDecidesWhatStays) {
  struct {
    TPxMouseInteract From, To, Kept;
  } const Cases[] = {
      {{miSelect}, {miSelect, miScroll}, {miScroll}},
      {{}, {miZoom, miSelectPolygon}, {miSelectPolygon}},
      {{}, {miZoom, miScroll, miSelect}, {miZoom, miScroll}},
      {{miSelect}, {miSelect, miZoom}, {miSelect, miZoom}},
      {{miSelectPolygon}, {miSelectPolygon, miZoom}, {miZoom}},
      {{}, {miSelectMagicWand, miSelect}, {miSelect}},
      {{miZoom}, {miZoom, miSelectMagicWand}, {miSelectMagicWand}},
      {{}, {miSelectCircle, miSelectLasso, miZoom}, {miZoom, miSelectCircle}},
      {{}, {miSelectZoom, miZoom}, {miSelectZoom, miZoom}},
  };
  for (const auto& C : Cases) {
    FView->SetMouseInteract(C.From);
    FView->SetMouseInteract(C.To);
    // The row index identifies a failing row.
    EXPECT_TRUE(FView->GetMouseInteract() == C.Kept) << &C - Cases;
  }
}

// Left at 100 doubles, while from 30 and 75 it goes to 33 and 100; right from 150 and 250 takes
// 100 away, from 33 falls to 25, and stops at 2.
TEST_F(MouseTest, ClicksZoomByHundredsOrSteps) {
  FView->SetMouseInteract({miZoom});
  struct {
    double From;
    TMouseButton Button;
    double To;
  } const Cases[] = {
      {100, mbLeft, 200}, {30, mbLeft, 33},   {75, mbLeft, 100}, {150, mbRight, 100},
      {250, mbRight, 150}, {3, mbRight, 2},   {2, mbRight, 2},   {33, mbRight, 25},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.From << (C.Button == mbLeft ? " left" : " right"));
    FView->SetZoom(C.From);
    // Resetting the origin for each row keeps the click point on the image.
    FView->SetViewOrigin(0, 0);
    // A point on the image at every zoom of the table.
    const Integer X = std::min(Integer(5), FView->GetExtentX() - 1);
    const Integer Y = std::min(Integer(4), FView->GetExtentY() - 1);
    TUITest::ClickAt(FView, X, Y, C.Button);
    Pump();
    EXPECT_DOUBLE_EQ(FView->GetZoom(), C.To);
    if (C.To == 200) {
      // Centred on the click as far as the origin allows.
      EXPECT_EQ(FView->GetViewOriginX(), 0);
      FView->SetZoom(100);
      FView->SetViewOrigin(150, 100);
      // At zoom 100 and origin (150, 100) this click is image point (250, 150); after the zoom the
      // client centre (100, 75) shows it.
      TUITest::ClickAt(FView, 100, 50, mbLeft);
      // Within the mapping tables' rounding.
      EXPECT_NEAR(FView->ScreenToImageX(100), 250, 1);
      EXPECT_NEAR(FView->ScreenToImageY(75), 150, 1);
    }
  }

  // The handler may change the target; the current zoom cancels.
  FView->SetZoom(100);
  FView->OnZoomIn = [](TObject*, double& Z) { Z = 100; };
  TUITest::ClickAt(FView, 10, 10);
  EXPECT_DOUBLE_EQ(FView->GetZoom(), 100);
  // The handler's 400 replaces the 200 that doubling would give.
  FView->OnZoomIn = [](TObject*, double& Z) { Z = 400; };
  TUITest::ClickAt(FView, 10, 10);
  EXPECT_DOUBLE_EQ(FView->GetZoom(), 400);
}

// The origin moves against the mouse by the offset from the press point, not from the last move:
// (80, 60) is 20 left and 15 up, so 50, 40 becomes 70, 55; (130, 95) is 30 right and 20 down, so
// 20, 20.
TEST_F(MouseTest, DraggingScrollsWithTheHandCursor) {
  FView->SetMouseInteract({miZoom, miScroll});
  FView->SetViewOrigin(50, 40);
  TUITest::MouseDown(FView, 100, 75);
  // Both the screen's cursor property and the cursor actually shown are checked.
  EXPECT_EQ(Screen->GetCursor(), crPxHand);
  EXPECT_EQ(GetCursor(), LoadCursor(HInstance, "MANO"));
  TUITest::MouseMove(FView, 80, 60);
  EXPECT_EQ(FView->GetViewOriginX(), 70);
  EXPECT_EQ(FView->GetViewOriginY(), 55);
  TUITest::MouseMove(FView, 130, 95);
  EXPECT_EQ(FView->GetViewOriginX(), 20);
  EXPECT_EQ(FView->GetViewOriginY(), 20);
  TUITest::MouseUp(FView, 130, 95);
  EXPECT_EQ(FView->GetViewOriginX(), 20);
  EXPECT_EQ(Screen->GetCursor(), crDefault);
  // With miZoom also set, a drag scrolls without zooming.
  EXPECT_DOUBLE_EQ(FView->GetZoom(), 100);
}

TEST_F(MouseTest, RectanglesAreDrawnAddedSquaredAndClickedAway) {
  FView->SetMouseInteract({miSelect});
  Drag({{20, 20}, {40, 30}, {60, 50}});
  // The corners lie one past the released pixel, so (60, 50) is in the mask and (61, 50) is not.
  EXPECT_EQ(Points(), (std::vector<TPoint>{{20, 20}, {61, 20}, {61, 51}, {20, 51}}));
  EXPECT_TRUE(FView->GetSelectionMask()->IsPixelSet(60, 50));
  EXPECT_FALSE(FView->GetSelectionMask()->IsPixelSet(61, 50));

  // Shift adds a second rectangle, redrawn on every move.
  Drag({{100, 20}, {110, 40}, {120, 30}}, {ssShift});
  EXPECT_EQ(FView->GetSelectionPointCount(), 9);
  EXPECT_TRUE(FView->GetSelectionMask()->IsPixelSet(30, 30));
  EXPECT_TRUE(FView->GetSelectionMask()->IsPixelSet(115, 25));

  // A click away removes it.
  TUITest::ClickAt(FView, 150, 100);
  EXPECT_FALSE(FView->HasSelection());

  // Alt keeps it square.
  Drag({{10, 10}, {50, 20}}, {ssAlt});
  // The larger side wins: 41 wide against 11 high makes both 41, ending at (51, 51).
  EXPECT_EQ(OutlineBox(), (TRect{10, 10, 51, 51}));
}

TEST_F(MouseTest, GripsResizeAndAltKeepsTheProportions) {
  FView->SetMouseInteract({miSelect});
  Drag({{20, 20}, {59, 39}});
  ASSERT_EQ(OutlineBox(), (TRect{20, 20, 60, 40}));
  // Bottom-right corner outward: free, then with Alt (40 x 20 stays 2 : 1).
  Drag({{60, 40}, {70, 45}, {80, 70}});
  EXPECT_EQ(OutlineBox(), (TRect{20, 20, 81, 71}));
  EXPECT_TRUE(FView->GetSelectionMask()->IsPixelSet(80, 70));
  FView->Deselect();
  Drag({{20, 20}, {59, 39}});
  Drag({{60, 40}, {70, 45}, {100, 70}}, {ssAlt});
  // The horizontal movement decides: 80 pixels wide gives 40 high, so the bottom edge ends at 61
  // rather than 71.
  EXPECT_EQ(OutlineBox(), (TRect{20, 20, 101, 61}));
  EXPECT_TRUE(FView->GetSelectionMask()->IsPixelSet(100, 60));

  // Inside, the selection moves; its mask follows when the drag ends.
  Drag({{50, 40}, {55, 42}, {60, 50}});
  // The drag moved by (10, 10), shifting (20, 20, 101, 61) to (30, 30, 111, 71).
  EXPECT_EQ(OutlineBox(), (TRect{30, 30, 111, 71}));
  EXPECT_TRUE(FView->GetSelectionMask()->IsPixelSet(110, 70));
  EXPECT_FALSE(FView->GetSelectionMask()->IsPixelSet(25, 25));
}

TEST_F(MouseTest, PolygonsEndWithADoubleClickAndLassosWithTheRelease) {
  FView->SetMouseInteract({miSelectPolygon});
  std::vector<Integer> Changes;
  FView->OnSelectionChange = [&](TObject*) { Changes.push_back(FView->GetSelectionPointCount()); };
  TUITest::ClickAt(FView, 10, 10);
  TUITest::ClickAt(FView, 60, 10);
  EXPECT_EQ(FView->GetSelectionPointCount(), 2);
  TUITest::DoubleClickAt(FView, 35, 50);
  Pump();
  EXPECT_EQ(Points(), (std::vector<TPoint>{{10, 10}, {60, 10}, {35, 50}}));
  // OnSelectionChange fires once, when the double click closes the polygon, not for the single
  // clicks before it.
  EXPECT_EQ(Changes, (std::vector<Integer>{3}));
  // (35, 20) lies inside the triangle and (15, 40) outside it.
  EXPECT_TRUE(FView->GetSelectionMask()->IsPixelSet(35, 20));
  EXPECT_FALSE(FView->GetSelectionMask()->IsPixelSet(15, 40));
  // The next click starts a new polygon.
  TUITest::ClickAt(FView, 150, 100);
  EXPECT_EQ(FView->GetSelectionPointCount(), 1);

  FView->SetMouseInteract({miSelectLasso});
  // Each point of the drag, press and release included, becomes a vertex, and the release closes
  // the shape.
  Drag({{100, 20}, {130, 25}, {140, 60}, {110, 70}});
  EXPECT_EQ(Points(), (std::vector<TPoint>{{100, 20}, {130, 25}, {140, 60}, {110, 70}}));
  EXPECT_TRUE(FView->GetSelectionMask()->IsPixelSet(120, 40));
}

TEST_F(MouseTest, CirclesTakePointsByTheirRadiusAndAltMakesThemRound) {
  FView->SetMouseInteract({miSelectCircle});
  struct {
    TShiftState Shift;
    size_t Count;
    TRect Box;
  } const Cases[] = {
      // Radii 20 and 10: trunc(10 * 2 pi) div 4 points.
      {{}, 15, {40, 50, 80, 70}},
      // Both radii 20.
      {{ssAlt}, 31, {40, 40, 80, 80}},
  };
  for (const auto& C : Cases) {
    FView->Deselect();
    // The press is the centre (60, 60) and the release at (80, 70) sets the radii, 20 across and
    // 10 down.
    Drag({{60, 60}, {70, 65}, {80, 70}}, C.Shift);
    const std::vector<TPoint> P = Points();
    // With Alt both radii are 20: trunc(20 * 2 pi) is 125, and 125 div 4 gives 31.
    ASSERT_EQ(P.size(), C.Count);
    // The first point is at angle zero, one horizontal radius right of the centre.
    EXPECT_EQ(P[0], (TPoint{80, 60}));
    for (const TPoint& Q : P) {
      EXPECT_GE(Q.X, C.Box.Left);
      EXPECT_LE(Q.X, C.Box.Right);
      EXPECT_GE(Q.Y, C.Box.Top);
      EXPECT_LE(Q.Y, C.Box.Bottom);
    }
    EXPECT_TRUE(FView->GetSelectionMask()->IsPixelSet(60, 60));
    // (43, 44) is about 23 pixels from the centre, outside even the round circle of radius 20.
    EXPECT_FALSE(FView->GetSelectionMask()->IsPixelSet(43, 44));
  }
}

TEST_F(MouseTest, AZoomRectangleZoomsToItAndKeepsTheSelection) {
  FView->Select(5, 5, 9, 9, 0);
  const Integer Before = FView->GetSelectionPointCount();
  FView->SetMouseInteract({miSelectZoom});
  Drag({{20, 10}, {40, 20}, {60, 40}});
  // 41 x 31 image pixels into 200 x 150.
  EXPECT_NEAR(FView->GetZoom(), std::min(150 / 0.31, 200 / 0.41), 1e-9);
  // Zooming to the rectangle leaves the selection made before it unchanged.
  EXPECT_EQ(FView->GetSelectionPointCount(), Before);
  EXPECT_TRUE(FView->GetSelectionMask()->IsPixelSet(5, 5));
}

TEST_F(MouseTest, ADragLeavingTheViewScrollsToTheImagesEdge) {
  FView->SetMouseInteract({miSelect});
  Integer MaxX, MaxY;
  FView->GetMaxOrigin(MaxX, MaxY);
  TUITest::MouseDown(FView, 100, 75);
  // The mouse is 60 pixels past the right edge, and the origin goes at once to its maximum.
  TUITest::MouseMove(FView, 260, 80);
  EXPECT_EQ(FView->GetViewOriginX(), MaxX);
  EXPECT_EQ(FView->GetViewOriginY(), 0);
  TUITest::MouseMove(FView, 150, 170);
  EXPECT_EQ(FView->GetViewOriginY(), MaxY);
  // The 351 below is one past image x 350, which screen x 150 reaches with an origin of 200, the
  // 400-pixel image less the 200-pixel client.
  TUITest::MouseUp(FView, 150, 170);
  // The rectangle reaches from the pressed image point to the image's corner.
  EXPECT_EQ(OutlineBox(), (TRect{100, 75, 351, 300}));
}

TEST_F(MouseTest, Alt45DegreeEdgesAtEveryZoom) {
  FView->SetMouseInteract({miSelectPolygon});
  for (double Zoom : {50.0, 100.0, 300.0}) {
    SCOPED_TRACE(Zoom);
    FView->Deselect();
    FView->SetZoom(Zoom);
    FView->SetViewOrigin(0, 0);
    TUITest::ClickAt(FView, 30, 30);
    // Nearly 44 degrees from the first point, down and right.
    TUITest::ClickAt(FView, 30 + 62, 30 + 60, mbLeft, {ssAlt});
    const std::vector<TPoint> P = Points();
    ASSERT_EQ(P.size(), 2u);
    // Comparing in screen pixels makes the check hold at any zoom, where one image pixel covers
    // half a screen pixel or three.
    const Integer DX = FView->ImageToScreenX(P[1].X) - FView->ImageToScreenX(P[0].X);
    const Integer DY = FView->ImageToScreenY(P[1].Y) - FView->ImageToScreenY(P[0].Y);
    // DX above 40 shows the snapped edge kept its length instead of collapsing to a point.
    EXPECT_GT(DX, 40);
    EXPECT_EQ(DX, DY);
    FView->SetMouseInteract({});
    FView->SetMouseInteract({miSelectPolygon});
  }
}

TEST_F(MouseTest, TheCursorFollowsGripsMovesAndShift) {
  FView->SetMouseInteract({miSelect});
  // Each corner is a grip, each edge between them another, the inside moves, and (150, 120) lies
  // outside.
  Drag({{20, 20}, {79, 59}});  // corners (20, 20) and (80, 60)
  // The cursors are the library's own, found by their resource names.
  struct {
    Integer X, Y;
    const char* Cursor;
  } const Cases[] = {
      {20, 20, "MOVE2"}, {80, 60, "MOVE2"}, {80, 20, "MOVE1"}, {20, 60, "MOVE1"},
      {21, 40, "MOVEX"}, {79, 40, "MOVEX"}, {50, 21, "MOVEY"}, {50, 59, "MOVEY"},
      {50, 40, "MOVE"},  {150, 120, "CROCE3"},
  };
  for (const auto& C : Cases) {
    TUITest::MouseMove(FView, C.X, C.Y);
    const HCURSOR Expected = LoadCursor(HInstance, C.Cursor);
    // Asserting first keeps a missing resource from passing as a null cursor compared with a null
    // cursor.
    ASSERT_NE(Expected, nullptr) << C.Cursor;
    EXPECT_EQ(GetCursor(), Expected) << C.X << ", " << C.Y;
  }
  EXPECT_TRUE(ztest::MatchesGolden(FView->GetHandle(), "golden/mouse_rectangle.png"));

  // Shift asks for another selection: the cross with a plus, no grips.
  FView->SetFocus();
  TUITest::KeyDown(VK_SHIFT);
  EXPECT_EQ(FView->GetViewCursor(), crPxCross3Plus);
  TUITest::MouseMove(FView, 20, 20, {ssShift});
  EXPECT_EQ(GetCursor(), LoadCursor(HInstance, "CROCE3+"));
  TUITest::KeyUp(VK_SHIFT);
  EXPECT_EQ(FView->GetViewCursor(), crPxCross3);
  // The plus variant follows whichever cross is set, so crPxCross2 turns into crPxCross2Plus.
  FView->SetViewCursor(crPxCross2);
  TUITest::KeyDown(VK_SHIFT);
  EXPECT_EQ(FView->GetViewCursor(), crPxCross2Plus);
  TUITest::KeyUp(VK_SHIFT);
  EXPECT_EQ(FView->GetViewCursor(), crPxCross2);
}

TEST_F(MouseTest, TheViewClaimsPageKeysHomeEndAndArrows) {
  // Keys 30 to 45 cover VK_PRIOR through VK_DOWN, that is page up and down, end, home and the four
  // arrows, with neighbours on both sides that the view must refuse.
  for (Word Key = 30; Key <= 45; ++Key)
    EXPECT_EQ(FView->Perform(CM_WANTSPECIALKEY, Key, 0), Key >= VK_PRIOR && Key <= VK_DOWN ? 1 : 0)
        << Key;
  // From the keyboard an arrow stays with the view instead of moving the
  // focus to the next control.
  auto* Next = PlaceView(FForm.get(), 20, 20);
  Next->SetLeft(150);
  FView->SetFocus();
  std::vector<Word> Seen;
  FView->OnKeyUp = [&](TObject*, Word& Key, TShiftState) { Seen.push_back(Key); };
  TUITest::PressKey(VK_RIGHT);
  EXPECT_TRUE(FView->Focused());
  ASSERT_FALSE(Seen.empty());
  EXPECT_EQ(Seen.back(), VK_RIGHT);
}
