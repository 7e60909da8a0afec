// Gradients, transparent stretched blits and painting the parent behind a
// control.
#include <gtest/gtest.h>

#include <set>

#include "platform/forms/controls.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/scroll_box.h"
#include "platform/gdi/gdi.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/paint.h"
#include "testing/golden.h"
#include "widgets/tests/widgets_test_support.h"
#include "widgets/ws_grafx.h"

namespace widgetstest {
namespace {

const TColor kA = TColor(RGB(200, 20, 0));
const TColor kB = TColor(RGB(0, 60, 220));

TEST_F(WidgetsTest, GradientEdgeCases) {
  {  // Kind 2 with one row: ColorB.
    TPaper P(10, 1);
    RenderGradient(P.Canvas(), Rect(0, 0, 10, 1), 2, kA, kB, 1);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(P.At(x, 0), kB) << x;
  }
  {  // Kind 3 with one row: row 0 in ColorB, the empty second run skipped.
    TPaper P(10, 1);
    RenderGradient(P.Canvas(), Rect(0, 0, 10, 1), 3, kA, kB, 1);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(P.At(x, 0), kB) << x;
    TPaper Q(1, 10);
    RenderGradient(Q.Canvas(), Rect(0, 0, 1, 10), 6, kA, kB, 1);
    for (int y = 0; y < 10; ++y) EXPECT_EQ(Q.At(0, y), kB) << y;
  }
  for (Byte Kind : {Byte(0), Byte(1), Byte(4), Byte(7), Byte(8), Byte(9)}) {  // equal colours
    TPaper P(13, 9);
    RenderGradient(P.Canvas(), Rect(0, 0, 13, 9), Kind, clTeal, clTeal, 1);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 13; ++x)
        ASSERT_EQ(P.At(x, y), clTeal) << int(Kind) << " " << x << "," << y;
  }
  {  // The ends of a linear run: ColorB exactly at the far end, one step
     // short of ColorA at row 0 (the run divides by its 10 positions).
    TPaper P(3, 10);
    RenderGradient(P.Canvas(), Rect(0, 0, 3, 10), 2, TColor(RGB(200, 0, 0)), TColor(RGB(0, 0, 200)),
                   1);
    EXPECT_EQ(COLORREF(P.At(0, 9)), RGB(0, 0, 200));
    EXPECT_EQ(COLORREF(P.At(2, 0)), RGB(180, 0, 20));
    EXPECT_EQ(COLORREF(P.At(1, 4)), RGB(100, 0, 100));
    TPaper Q(10, 2);
    RenderGradient(Q.Canvas(), Rect(0, 0, 10, 2), 5, TColor(RGB(200, 0, 0)), TColor(RGB(0, 0, 200)),
                   1);
    EXPECT_EQ(COLORREF(Q.At(9, 1)), RGB(0, 0, 200));
    EXPECT_EQ(COLORREF(Q.At(0, 0)), RGB(180, 0, 20));
  }
  {  // Mirrored: ColorB on the middle row, near ColorA at both edges.
    TPaper P(2, 11);
    RenderGradient(P.Canvas(), Rect(0, 0, 2, 11), 3, TColor(RGB(200, 0, 0)), TColor(RGB(0, 0, 200)),
                   1);
    EXPECT_EQ(COLORREF(P.At(0, 5)), RGB(0, 0, 200));
    // The first run ends one step short of ColorA (it divides by its 6
    // positions), the second starts at ColorA.
    EXPECT_EQ(COLORREF(P.At(1, 0)), RGB(166, 0, 33));
    EXPECT_EQ(COLORREF(P.At(0, 10)), RGB(200, 0, 0));
  }
}

TEST_F(WidgetsTest, GradientBandsCoverAtLeastTheirLength) {
  struct Case {
    Byte Bands;
    int Least;
  };
  for (const Case& c :
       {Case{16, 16}, Case{8, 8}, Case{3, 3}, Case{100, 3}, Case{1, 1}, Case{0, 1}}) {
    TPaper P(4, 200);
    RenderGradient(P.Canvas(), Rect(0, 0, 4, 200), 2, clBlack, clWhite, c.Bands);
    // Rows of one colour, from the bottom (where the run starts).
    std::vector<int> Lengths{1};
    for (int y = 198; y >= 0; --y) {
      if (P.At(0, y) == P.At(0, y + 1))
        ++Lengths.back();
      else
        Lengths.push_back(1);
    }
    ASSERT_GT(Lengths.size(), 2u);
    for (size_t i = 0; i + 1 < Lengths.size(); ++i)  // the last band ends with the run
      EXPECT_GE(Lengths[i], c.Least) << int(c.Bands) << " band " << i;
  }
}

TEST_F(WidgetsTest, GradientBoxesAreSymmetricAfterMirroring) {
  for (Byte Kind : {Byte(4), Byte(7), Byte(8), Byte(9)})
    for (TSize Size : {TSize{37, 23}, TSize{64, 64}, TSize{20, 7}}) {
      const int W = Size.cx, H = Size.cy;
      TPaper P(W, H);
      RenderGradient(P.Canvas(), Rect(0, 0, W, H), Kind, kA, kB, 1);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          ASSERT_EQ(P.At(x, y), P.At(W - 1 - x, y)) << int(Kind) << " " << W << "x" << H;
          ASSERT_EQ(P.At(x, y), P.At(x, H - 1 - y)) << int(Kind) << " " << W << "x" << H;
        }
      EXPECT_EQ(P.At((W - 1) / 2, (H - 1) / 2), kB) << int(Kind);
      EXPECT_NE(P.At(0, 0), kB) << int(Kind);
    }
  // The diagonals run corner to corner.
  TPaper P(30, 30);
  RenderGradient(P.Canvas(), Rect(0, 0, 30, 30), 0, kA, kB, 1);
  EXPECT_EQ(P.At(0, 29), kA);
  EXPECT_NE(P.At(29, 0), kA);
  TPaper Q(30, 30);
  RenderGradient(Q.Canvas(), Rect(0, 0, 30, 30), 1, kA, kB, 1);
  EXPECT_EQ(Q.At(29, 29), kB);
}

// Every kind at every small size and band count, in the middle of a
// larger canvas: nothing is written outside R, every pixel inside is
// painted (the work bitmap starts white, the colours are not), nothing
// divides by zero or overflows.
TEST_F(WidgetsTest, GradientSweepStaysInsideItsRectangle) {
  const TColor Sentinel = TColor(RGB(1, 2, 3));
  TPaper P(30, 30, Sentinel);
  for (Byte Kind = 0; Kind <= 10; ++Kind)
    for (int W = 0; W <= 20; ++W)
      for (int H = 0; H <= 20; ++H)
        for (Byte Bands : {Byte(0), Byte(1), Byte(2), Byte(8), Byte(9), Byte(16), Byte(255)}) {
          const TRect R = Rect(5, 4, 5 + W, 4 + H);
          RenderGradient(P.Canvas(), R, Kind, kA, kB, Bands);
          // The first wrong pixel, found with plain comparisons: an
          // assertion per pixel made this sweep the suite's slowest test.
          int BadX = -1, BadY = -1;
          TColor Bad = Sentinel;
          for (int y = 0; y < 30 && BadX < 0; ++y) {
            const auto* Row = static_cast<const uint8_t*>(P.Bitmap().GetScanLine(y));
            for (int x = 0; x < 30; ++x) {
              const TColor c = TColor(RGB(Row[3 * x + 2], Row[3 * x + 1], Row[3 * x]));
              const bool Inside = x >= R.Left && x < R.Right && y >= R.Top && y < R.Bottom;
              if (Inside ? Kind <= 9 && c == clWhite : c != Sentinel) {
                BadX = x, BadY = y, Bad = c;
                break;
              }
            }
          }
          ASSERT_EQ(BadX, -1) << int(Kind) << " " << W << "x" << H << " " << int(Bands) << " at "
                              << BadX << "," << BadY << ": " << Bad;
          P.Canvas()->GetBrush()->SetColor(Sentinel);
          P.Canvas()->FillRect(R);
        }
  // Very large extents keep their 16.16 arithmetic in range.
  TPaper Big(4, 4);
  for (Byte Kind = 0; Kind <= 9; ++Kind) {
    RenderGradient(Big.Canvas(), Rect(-40000, 1, 4, 3), Kind, kA, kB, 0);
    RenderGradient(Big.Canvas(), Rect(1, -40000, 3, 4), Kind, kA, kB, 16);
  }
}

// The ten kinds (rows) at an odd and an even size, each with Bands 1 and
// 16 (columns), one sheet per size.
TEST_F(WidgetsTest, GradientSheets) {
  for (TSize Size : {TSize{37, 23}, TSize{64, 64}}) {
    const int W = Size.cx, H = Size.cy;
    TPaper P(2 * W + 3, 10 * (H + 1) + 1, clBlack);
    for (Byte Kind = 0; Kind < 10; ++Kind)
      for (int Column = 0; Column < 2; ++Column)
        RenderGradient(P.Canvas(), Bounds(1 + Column * (W + 1), 1 + Kind * (H + 1), W, H), Kind,
                       TColor(RGB(250, 200, 40)), TColor(RGB(30, 60, 160)), Column == 0 ? 1 : 16);
    EXPECT_TRUE(ztest::MatchesGolden(
        P.Bitmap().GetHandle(),
        "golden/gradients_" + std::to_string(W) + "x" + std::to_string(H) + ".png"));
  }
}

TEST_F(WidgetsTest, TransparentStretchedBlitKeepsTheCanvasUnderTheKey) {
  // A 3x2 source: magenta is the key.
  TBitmap Source;
  ztest::MakeBitmap24(Source, 3, 2, clFuchsia);
  ztest::SetPixel24(Source, 0, 0, clRed);
  ztest::SetPixel24(Source, 2, 1, clBlue);
  for (int Scale : {1, 2}) {
    TPaper P(10, 8, clLime);
    BlitTransparentStretched(P.Canvas(), &Source, Rect(1, 1, 1 + 3 * Scale, 1 + 2 * Scale),
                             Rect(0, 0, 3, 2), clFuchsia);
    auto Key = [](TColor c) {
      return c == clRed ? 'r' : c == clBlue ? 'b' : c == clLime ? '.' : '?';
    };
    const char* Expected = Scale == 1 ? ".........."
                                        "\n.r........"
                                        "\n...b......"
                                        "\n.........."
                                        "\n.........."
                                        "\n.........."
                                        "\n.........."
                                        "\n..........\n"
                                      : ".........."
                                        "\n.rr......."
                                        "\n.rr......."
                                        "\n.....bb..."
                                        "\n.....bb..."
                                        "\n.........."
                                        "\n.........."
                                        "\n..........\n";
    EXPECT_EQ(P.Map(Key), Expected) << Scale;
  }
  // A system colour as the key is resolved first.
  TBitmap Face;
  ztest::MakeBitmap24(Face, 2, 2, ColorToRGB(clBtnFace));
  ztest::SetPixel24(Face, 1, 1, clBlack);
  TPaper P(2, 2, clLime);
  BlitTransparentStretched(P.Canvas(), &Face, Rect(0, 0, 2, 2), Rect(0, 0, 2, 2), clBtnFace);
  EXPECT_EQ(P.At(0, 0), clLime);
  EXPECT_EQ(P.At(1, 1), clBlack);
  BlitTransparentStretched(P.Canvas(), &Face, Rect(1, 1, 1, 3), Rect(0, 0, 2, 2), clBtnFace);
}

// A form that paints a pattern of stripes, two rows each.
class TPatternForm : public TForm {
 public:
  explicit TPatternForm(TComponent* AOwner) : TForm(AOwner) {
    OnPaint = [this](TObject*) {
      for (int y = 0; y < GetClientHeight(); y += 2) {
        GetCanvas()->GetBrush()->SetColor(y % 4 == 0 ? clNavy : clYellow);
        GetCanvas()->FillRect(Rect(0, y, GetClientWidth(), y + 2));
      }
    };
  }
};

// A control that shows its parent through itself and marks one pixel.
template <class Base>
class TSeeThrough : public Base {
 public:
  explicit TSeeThrough(TComponent* AOwner) : Base(AOwner) {}
  void Paint() override {
    ++Paints;
    PaintParentBehind(this, this->GetCanvas(), false);
    this->GetCanvas()->SetPixel(0, 0, clFuchsia);
  }
  int Paints = 0;
};

// The pixels of a control's place on its form's screenshot.
std::vector<uint32_t> PixelsAt(TForm* Form, TControl* Control) {
  headless::TScreenshot Shot;
  EXPECT_TRUE(headless::CaptureWindow(Form->GetHandle(), Shot));
  RECT Frame;
  GetWindowRect(Form->GetHandle(), &Frame);
  const TPoint Origin = Control->ClientToScreen(Point(0, 0));
  std::vector<uint32_t> Out;
  for (int y = 0; y < Control->GetHeight(); ++y)
    for (int x = 0; x < Control->GetWidth(); ++x)
      Out.push_back(Shot.At(Origin.X - Frame.Left + x, Origin.Y - Frame.Top + y));
  return Out;
}

TEST_F(WidgetsTest, ParentShowsThroughATransparentControl) {
  auto* Form = new TPatternForm(Application);
  Form->SetBounds(0, 0, 200, 150);
  auto* Panel = new TPanel(Form);
  Panel->SetParent(Form);
  Panel->SetBounds(10, 10, 150, 100);
  Panel->SetColor(clSilver);
  auto* Sibling = new TShape(Form);
  Sibling->SetParent(Panel);
  Sibling->SetBounds(20, 15, 30, 20);
  Sibling->GetBrush()->SetColor(clRed);
  auto* Control = new TSeeThrough<TCustomControl>(Form);
  Control->SetParent(Panel);
  Control->SetBounds(12, 10, 50, 40);  // over the shape and the panel's border
  Form->Show();
  Pump();
  std::vector<uint32_t> Through = PixelsAt(Form, Control);
  Control->SetVisible(false);
  Pump();
  std::vector<uint32_t> Behind = PixelsAt(Form, Control);
  ASSERT_EQ(Through.size(), Behind.size());
  EXPECT_EQ(Through[0], 0xFF00FFu);  // the control's own mark
  Through[0] = Behind[0];
  EXPECT_EQ(Through, Behind);
  // The shape is really under it.
  EXPECT_NE(std::find(Behind.begin(), Behind.end(), 0xFF0000u), Behind.end());
  delete Form;
}

TEST_F(WidgetsTest, ParentBehindInvalidatesOnlyParentsThatDoNotPaintThemselvesWhole) {
  auto* Form = new TPatternForm(Application);
  Form->SetBounds(0, 0, 200, 150);
  auto* Box = new TScrollBox(Form);
  Box->SetParent(Form);
  Box->SetBounds(10, 10, 100, 80);
  auto* Panel = new TPanel(Form);
  Panel->SetParent(Form);
  Panel->SetBounds(120, 10, 60, 60);
  auto* OnForm = new TSeeThrough<TCustomControl>(Form);
  OnForm->SetParent(Form);
  OnForm->SetBounds(5, 100, 20, 20);
  auto* OnBox = new TSeeThrough<TCustomControl>(Form);
  OnBox->SetParent(Box);
  auto* OnPanel = new TSeeThrough<TCustomControl>(Form);
  OnPanel->SetParent(Panel);
  Form->Show();
  Pump();
  struct Case {
    TControl* Control;
    TWinControl* Parent;
    bool Invalidated;
  };
  for (const Case& c :
       {Case{OnForm, Form, false}, Case{OnBox, Box, true}, Case{OnPanel, Panel, false}}) {
    Pump();
    TPaper P(20, 20);
    PaintParentBehind(c.Control, P.Canvas(), true);
    RECT Update{};
    EXPECT_EQ(GetUpdateRect(c.Parent->GetHandle(), &Update, FALSE) != 0, c.Invalidated)
        << c.Parent->ClassName();
  }
  // No parent: nothing happens.
  TSeeThrough<TCustomControl> Orphan(nullptr);
  TPaper P(4, 4, clLime);
  PaintParentBehind(&Orphan, P.Canvas(), true);
  EXPECT_EQ(P.At(1, 1), clLime);
  delete Form;
}

TEST_F(WidgetsTest, AWindowlessControlSeesItsParentWithoutPaintingItselfAgain) {
  auto* Form = new TPatternForm(Application);
  Form->SetBounds(0, 0, 120, 100);
  auto* Control = new TSeeThrough<TGraphicControl>(Form);
  Control->SetParent(Form);
  Control->SetBounds(7, 9, 30, 20);
  Form->Show();
  Pump();
  const int Paints = Control->Paints;
  Control->Invalidate();
  Pump();
  // Its parent's painting paints it once more inside, and stops there.
  EXPECT_EQ(Control->Paints, Paints + 2);
  std::vector<uint32_t> Through = PixelsAt(Form, Control);
  EXPECT_EQ(Through[0], 0xFF00FFu);
  // Row 1 of the control is the form's row 10: yellow stripes at rows 2-3 mod 4.
  EXPECT_EQ(Through[size_t(Control->GetWidth())], 0xFFFF00u);
  EXPECT_EQ(Through[size_t(3 * Control->GetWidth())], 0x000080u);
  delete Form;
}

}  // namespace
}  // namespace widgetstest
