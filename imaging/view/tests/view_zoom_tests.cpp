// The view's geometry: zoom about the centre or a point, the mapping tables
// against a reference built here, scroll messages, the wheel, and a thumb
// drag and an anchored wheel zoom driven as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/px_bitmap.h"
#include "imaging/view/pictor_view.h"
#include "imaging/view/tests/imaging_view_test_support.h"
#include "platform/forms/forms.h"
#include "platform/rtl/debug_output.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/metrics.h"
#include "platform/user/nonclient.h"
#include "testing/ui/ui_test_kit.h"

using namespace imaging;

namespace {

class ZoomTest : public viewtest::TViewFixture {
 protected:
  void SetUp() override {
    TViewFixture::SetUp();
    FOldSink = SetDebugOutputSink([](const std::string& Text) { ADD_FAILURE() << Text; });
    FForm = MakeForm(400, 300);
  }
  void TearDown() override {
    TUITest::ReleaseAll();
    FForm.reset();
    SetDebugOutputSink(FOldSink);
    TViewFixture::TearDown();
  }
  TPictorView* View(Integer Width, Integer Height, Integer ImageWidth, Integer ImageHeight) {
    TPictorView* V = PlaceView(FForm.get(), Width, Height);
    Positions(*V->GetPxBitmap(), ImageWidth, ImageHeight);
    V->Update();
    return V;
  }
  // Every pixel names its position: red and green the low bytes of x and
  // y, blue the high bits of both.
  static void Positions(TPxBitmap& Image, Integer Width, Integer Height) {
    Image.Allocate(Width, Height, pxpk24RGB);
    for (Integer y = 0; y < Height; ++y) {
      auto* P = reinterpret_cast<TPxRGBTriple*>(Image.GetScanline(y));
      for (Integer x = 0; x < Width; ++x)
        P[x] = TPxRGBTriple{Byte((x >> 8) << 4 | (y >> 8)), Byte(y), Byte(x)};
    }
  }
  static uint32_t Rgb32(TPxRGBTriple P) {
    return uint32_t(P.Red) << 16 | uint32_t(P.Green) << 8 | P.Blue;
  }
  // The window's pixel at a client point against the image pixel the view
  // maps it to.
  static void ExpectShowsMappedPixel(TPictorView* V, Integer X, Integer Y) {
    headless::TScreenshot Shot;
    ASSERT_TRUE(headless::CaptureWindow(V->GetHandle(), Shot));
    const Integer IX = V->ScreenToImageX(X), IY = V->ScreenToImageY(Y);
    ASSERT_TRUE(IX >= 0 && IX < V->GetPxBitmap()->GetWidth() && IY >= 0 &&
                IY < V->GetPxBitmap()->GetHeight())
        << "client (" << X << ", " << Y << ") -> image (" << IX << ", " << IY << ")";
    EXPECT_EQ(Shot.At(X, Y), Rgb32(viewtest::PixelOf(*V->GetPxBitmap(), IX, IY)))
        << "client (" << X << ", " << Y << ") -> image (" << IX << ", " << IY << ")";
  }

  TDebugOutputSink FOldSink;
  std::unique_ptr<TForm> FForm;
};

}  // namespace

TEST_F(ZoomTest, SetZoomKeepsTheCentreAndIgnoresWhatChangesNothing) {
  TPictorView* V = View(200, 150, 1000, 800);
  std::vector<Integer> Changes;
  V->OnViewChange = [&](TObject*, Integer Change) { Changes.push_back(Change); };
  V->SetViewOrigin(100, 120);
  const Integer CX = V->GetViewWidth() / 2, CY = V->GetViewHeight() / 2;
  Changes.clear();
  for (double Ignored : {0.0, -50.0, 100.0}) V->SetZoom(Ignored);
  EXPECT_TRUE(Changes.empty());
  EXPECT_DOUBLE_EQ(V->GetZoom(), 100);

  // Each step keeps the image point at the centre, to the pixel.
  for (double Zoom : {150.0, 80.0, 250.0, 100.0}) {
    SCOPED_TRACE(Zoom);
    V->ComputeVisibleRect();
    const Integer ImageX = V->ScreenToImageX(CX), ImageY = V->ScreenToImageY(CY);
    V->SetZoom(Zoom);
    EXPECT_DOUBLE_EQ(V->GetZoom(), Zoom);
    V->ComputeVisibleRect();
    EXPECT_NEAR(V->ScreenToImageX(CX), ImageX, 1);
    EXPECT_NEAR(V->ScreenToImageY(CY), ImageY, 1);
    EXPECT_EQ(Changes.back(), 1);
  }
}

TEST_F(ZoomTest, ZoomingIntoAFittingImageKeepsTheOriginButZoomAtCentresThePoint) {
  TPictorView* V = View(200, 150, 50, 40);
  V->SetZoom(800);
  EXPECT_EQ(V->GetViewOriginX(), 0);
  EXPECT_EQ(V->GetViewOriginY(), 0);

  V->SetZoom(100);
  V->ComputeVisibleRect();
  // Image pixel (40, 30) lies at client (115, 85) with the image centred.
  ASSERT_EQ(V->ScreenToImageX(115), 40);
  ASSERT_EQ(V->ScreenToImageY(85), 30);
  V->ZoomAt(115, 85, 800);
  V->ComputeVisibleRect();
  EXPECT_NEAR(V->ScreenToImageX(V->GetViewWidth() / 2), 40, 1);
  EXPECT_NEAR(V->ScreenToImageY(V->GetViewHeight() / 2), 30, 1);
}

TEST_F(ZoomTest, ZoomToSelectionFillsTheControlWithTheSelection) {
  TPictorView* V = View(200, 150, 400, 300);
  V->SetSelectionBase(pxsbBitmap);
  V->Select(100, 50, 149, 99, 0);
  ASSERT_TRUE(V->HasSelection());
  V->ZoomToSelection();
  EXPECT_FALSE(V->HasSelection());
  EXPECT_DOUBLE_EQ(V->GetZoom(), 300);  // 150 / (50 / 100)
  V->ComputeVisibleRect();
  EXPECT_NEAR(V->ScreenToImageX(V->GetViewWidth() / 2), 125, 1);
  EXPECT_NEAR(V->ScreenToImageY(V->GetViewHeight() / 2), 75, 1);
  // Nothing to zoom to: nothing happens.
  V->ZoomToSelection();
  EXPECT_DOUBLE_EQ(V->GetZoom(), 300);
}

TEST_F(ZoomTest, TheMappingTablesMatchAStraightforwardReference) {
  // Screen column n shows image column SrcX + (step * n) >> 14, the step
  // being SrcWidth / DstWidth in 14-bit fixed point; image column k is
  // shown first at the smallest screen column reaching it.
  struct {
    Integer ImageWidth;
    double Zoom;
    Integer Origin;
  } const Cases[] = {{200000, 1, 0},        {200000, 33, 12345}, {1000, 50, 7},
                     {200000, 100, 150000}, {777, 250, 301},     {200000, 300, 400001},
                     {90, 1600, 333},       {3, 1600, 0},        {200000, 50, 0}};
  TPictorView* V = PlaceView(FForm.get(), 2100, 40);
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.ImageWidth) + " at " + std::to_string(C.Zoom));
    // 1 bit per pixel keeps 200,000 columns small; the height gives every
    // zoom some rows, or there would be no tables at all.
    V->GetPxBitmap()->Allocate(C.ImageWidth, 200, pxpk1Bit);
    V->Update();
    V->SetZoom(C.Zoom);
    V->SetViewOriginX(C.Origin);
    V->ComputeVisibleRect();
    const TRect Source = V->GetVisibleSource();
    const Integer Dst = V->GetDestinationWidth();
    ASSERT_GT(Dst, 0);
    const int64_t Step = int64_t(std::trunc(double(Source.Width()) / Dst * 16384));
    std::vector<Integer> ToImage, ToScreen;
    for (int64_t n = 0; n <= Dst; ++n) ToImage.push_back(Integer(Source.Left + (Step * n >> 14)));
    for (Integer k = Source.Left; k <= ToImage.back(); ++k)
      ToScreen.push_back(
          Integer(std::lower_bound(ToImage.begin(), ToImage.end(), k) - ToImage.begin()));
    EXPECT_EQ(V->GetScreenToImageXTable(), ToImage);
    EXPECT_EQ(V->GetImageToScreenXTable(), ToScreen);
    // The whole source is covered, and the destination stays in the client.
    EXPECT_LE(Source.Right, C.ImageWidth);
    // A partly shown last pixel is drawn whole; the rest is clipped.
    EXPECT_LT(Dst, V->GetViewWidth() + C.Zoom / 100);
  }
}

TEST_F(ZoomTest, MappingBetweenClientAndImage) {
  TPictorView* V = View(200, 150, 100, 60);
  V->SetCenter(false);
  // At zoom 50 two image columns share a screen column: the column no
  // screen column starts at goes with the next.
  V->SetZoom(50);
  V->ComputeVisibleRect();
  for (Integer c : {1, 11, 97}) EXPECT_EQ(V->ImageToScreenX(c), V->ImageToScreenX(c + 1)) << c;
  EXPECT_EQ(V->ImageToScreenX(0) + 1, V->ImageToScreenX(1));
  EXPECT_EQ(V->ScreenToImageX(5), 10);

  // At zoom 300 every image column is three screen columns and comes back.
  V->SetZoom(300);
  V->SetViewOrigin(30, 0);
  V->ComputeVisibleRect();
  for (Integer c = V->GetVisibleSource().Left; c < V->GetVisibleSource().Right; ++c)
    EXPECT_EQ(V->ScreenToImageX(V->ImageToScreenX(c)), c) << c;
  // Outside the tables the formula answers: trunc(x * 100 / zoom + source x).
  EXPECT_EQ(V->ScreenToImageX(-9), 10 - 3);
  EXPECT_EQ(V->ScreenToImageX(5000), Integer(std::trunc(5000 / 3.0 + 10)));
  // nearest((x - nearest(origin * 100 / zoom)) * zoom / 100 + offset)
  EXPECT_EQ(V->ImageToScreenX(2), -24);

  // With Center on a small image sits in the middle: the client's centre
  // shows the image's centre column; with Center off it sits at (0, 0).
  V->SetZoom(100);
  V->SetCenter(true);
  V->ComputeVisibleRect();
  EXPECT_EQ(V->GetOffsetX(), 50);
  EXPECT_EQ(V->ScreenToImageX(100), 50);
  V->SetCenter(false);
  V->ComputeVisibleRect();
  EXPECT_EQ(V->GetOffsetX(), 0);
  EXPECT_EQ(V->ScreenToImageX(100), 100);
}

TEST_F(ZoomTest, EveryScrollCodeMovesTheOriginItsWay) {
  TPictorView* V = View(200, 150, 1000, 2000);
  Integer MaxX, MaxY;
  V->GetMaxOrigin(MaxX, MaxY);
  const Integer Client = V->GetViewHeight();
  SCROLLINFO Info;
  Info.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(V->GetHandle(), SB_VERT, &Info));
  const double Scale = double(Client + MaxY) / 65536;
  struct {
    Integer Code, Thumb, LineAmount, PageAmount;
    bool Tracking;
    Integer From, To;
  } const Cases[] = {
      {SB_LINEDOWN, 0, -1, -1, true, 100, 101},
      {SB_LINEUP, 0, 3, -1, true, 100, 97},
      {SB_PAGEDOWN, 0, -1, -1, true, 100, 100 + Client},
      {SB_PAGEUP, 0, -1, 5, true, 100, 95},
      {SB_LINEUP, 0, -1, -1, true, 0, 0},
      {SB_THUMBPOSITION, 30000, -1, -1, false, 100, Integer(std::trunc(30000 * Scale))},
      {SB_THUMBTRACK, 30000, -1, -1, true, 100, Integer(std::trunc(30000 * Scale))},
      {SB_THUMBTRACK, 30000, -1, -1, false, 100, 100},
      {SB_TOP, 0, -1, -1, true, 500, 0},
      {SB_BOTTOM, 0, -1, -1, true, 500, MaxY},
      {SB_PAGEDOWN, 0, -1, -1, true, MaxY - 3, MaxY},
      {SB_ENDSCROLL, 0, -1, -1, true, 100, 100},
      {9, 0, -1, -1, true, 100, 100},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE("code " + std::to_string(C.Code) + " from " + std::to_string(C.From));
    TPxScrollBarParams* P = V->GetVertScrollBarParams();
    P->LineAmount = C.LineAmount;
    P->PageAmount = C.PageAmount;
    P->ThumbTracking = C.Tracking;
    V->SetViewOriginY(C.From);
    Integer Changes = 0;
    V->OnViewChange = [&](TObject*, Integer) { ++Changes; };
    SendMessage(V->GetHandle(), WM_VSCROLL, MAKEWPARAM(WORD(C.Code), WORD(C.Thumb)), 0);
    V->OnViewChange = nullptr;
    EXPECT_EQ(V->GetViewOriginY(), C.To);
    if (C.To == C.From && C.From != 0 && C.From != MaxY) {
      EXPECT_EQ(Changes, 0);
    }
    // The bar follows the origin.
    ASSERT_TRUE(GetScrollInfo(V->GetHandle(), SB_VERT, &Info));
    EXPECT_EQ(Info.nPos, Integer(std::trunc(C.To / Scale)));
  }
  // A line is a whole image pixel when zoomed in.
  V->SetZoom(250);
  V->GetVertScrollBarParams()->LineAmount = -1;
  V->SetViewOriginY(100);
  SendMessage(V->GetHandle(), WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  EXPECT_EQ(V->GetViewOriginY(), 102);
}

TEST_F(ZoomTest, TheWheelZoomsOrScrollsAsItsParametersSay) {
  TPictorView* V = View(200, 150, 1000, 2000);
  FForm->Show();
  V->SetFocus();
  const Integer X = 50, Y = 40;
  TPxMouseWheelParams* P = V->GetMouseWheelParams();
  // Away from the user zooms out by 8 % of the zoom, at least 1 point.
  std::vector<double> Zooms;
  for (int i = 0; i < 3; ++i) {
    TUITest::MouseWheel(V, X, Y, 1);
    Zooms.push_back(V->GetZoom());
  }
  EXPECT_EQ(Zooms, (std::vector<double>{92, 85, 78}));
  V->SetZoom(100);
  TUITest::MouseWheel(V, X, Y, -1);
  EXPECT_DOUBLE_EQ(V->GetZoom(), 108);
  P->Reverse = true;
  V->SetZoom(100);
  TUITest::MouseWheel(V, X, Y, 1);
  EXPECT_DOUBLE_EQ(V->GetZoom(), 108);
  P->Reverse = false;
  P->StepKind = 0;
  P->StepValue = 30;
  V->SetZoom(100);
  TUITest::MouseWheel(V, X, Y, 1);
  EXPECT_DOUBLE_EQ(V->GetZoom(), 70);

  // Scrolling: relative steps are a part of the client height, absolute
  // ones line units.
  V->SetZoom(100);
  P->WheelAction = 1;
  P->StepKind = 1;
  P->StepValue = 10;
  V->SetViewOriginY(500);
  TUITest::MouseWheel(V, X, Y, 1);
  EXPECT_EQ(V->GetViewOriginY(),
            500 - std::max(Integer(std::nearbyint(V->GetViewHeight() / 10.0)), 1));
  P->StepKind = 0;
  P->StepValue = 7;
  V->SetViewOriginY(500);
  TUITest::MouseWheel(V, X, Y, -1);
  EXPECT_EQ(V->GetViewOriginY(), 507);

  // The platform's own wheel handling: the control's wheel event.
  P->WheelAction = 0;
  Integer Heard = 0;
  V->OnMouseWheel = [&](TObject*, TShiftState, Integer, TPoint, bool& Handled) {
    ++Heard;
    Handled = true;
  };
  TUITest::MouseWheel(V, X, Y, 1);
  EXPECT_EQ(Heard, 1);
  EXPECT_EQ(V->GetViewOriginY(), 507);
  EXPECT_DOUBLE_EQ(V->GetZoom(), 100);
}

TEST_F(ZoomTest, AnAnchoredWheelZoomBringsThePointUnderThePointerToTheCentre) {
  TPictorView* V = View(200, 150, 600, 500);
  FForm->Show();
  V->SetFocus();
  V->SetViewOrigin(120, 90);
  TUITest::RunUntilIdle();
  V->GetMouseWheelParams()->ZoomAnchor = 1;
  V->ComputeVisibleRect();
  const Integer PX = 30, PY = 25;
  const Integer ImageX = V->ScreenToImageX(PX), ImageY = V->ScreenToImageY(PY);
  TUITest::MouseWheel(V, PX, PY, -1);
  EXPECT_DOUBLE_EQ(V->GetZoom(), 108);
  TUITest::RunUntilIdle();
  V->ComputeVisibleRect();
  const Integer CX = V->GetViewWidth() / 2, CY = V->GetViewHeight() / 2;
  EXPECT_NEAR(V->ScreenToImageX(CX), ImageX, 1);
  EXPECT_NEAR(V->ScreenToImageY(CY), ImageY, 1);
  ExpectShowsMappedPixel(V, CX, CY);
  ExpectShowsMappedPixel(V, 0, 0);
}

TEST_F(ZoomTest, DraggingTheThumbScrollsAtOnceOrOnRelease) {
  for (bool Tracking : {true, false}) {
    SCOPED_TRACE(Tracking ? "thumb tracking" : "on release");
    TPictorView* V = View(200, 150, 2000, 100);
    FForm->Show();
    TUITest::RunUntilIdle();
    V->GetHorzScrollBarParams()->ThumbTracking = Tracking;
    std::vector<Integer> Origins;
    V->OnViewChange = [&](TObject*, Integer Change) {
      if (Change == 0) Origins.push_back(V->GetViewOriginX());
    };
    // The thumb of the window's own bar, below the client.
    SCROLLINFO Info;
    Info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(V->GetHandle(), SB_HORZ, &Info));
    const Integer Arrow = GetSystemMetrics(SM_CXHSCROLL);
    const Integer Track = V->GetClientWidth() - 2 * Arrow;
    const Integer Thumb =
        std::max(GetSystemMetrics(SM_CXHTHUMB),
                 Integer(int64_t(Track) * Info.nPage / (Info.nMax - Info.nMin + 1)));
    const Integer X = Arrow + Thumb / 2;
    const Integer Y = V->GetClientHeight() + GetSystemMetrics(SM_CYHSCROLL) / 2;
    TUITest::MouseDown(V, X, Y);
    for (Integer Step = 1; Step <= 4; ++Step) TUITest::MouseMove(V, X + Step * 10, Y);
    TUITest::MouseUp(V, X + 40, Y);
    TUITest::RunUntilIdle();

    ASSERT_FALSE(Origins.empty());
    if (Tracking)
      EXPECT_GE(Origins.size(), 4u);
    else
      EXPECT_EQ(Origins.size(), 1u);
    const Integer Final = V->GetViewOriginX();
    EXPECT_GT(Final, 0);
    EXPECT_EQ(Origins.back(), Final);
    ASSERT_TRUE(GetScrollInfo(V->GetHandle(), SB_HORZ, &Info));
    Integer MaxX, MaxY;
    V->GetMaxOrigin(MaxX, MaxY);
    const double Scale = double(V->GetViewWidth() + MaxX) / 65536;
    EXPECT_EQ(Info.nPos, Integer(std::trunc(Final / Scale)));
    V->ComputeVisibleRect();
    // The image is lower than the client and sits in its middle.
    ExpectShowsMappedPixel(V, 0, V->GetOffsetY());
    ExpectShowsMappedPixel(V, V->GetViewWidth() - 1, V->GetOffsetY() + 60);
    delete V;
  }
}
