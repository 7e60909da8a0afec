// The canvas's text members over the drawing layer, with the built-in
// fixed-metric font behind the default face (a 6x11 cell at 8 points).
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "testing/picture_support.h"

using namespace plat;
using namespace ztest;

namespace {

class CanvasText : public ::testing::Test {
 protected:
  void SetUp() override { Display.UseFixedMetricFonts(); }
  TDisplayGuard Display;
};

// The text pixels of a canvas call beside a drawing-layer TextOut of the
// same string at (X, Y) in black on white.
bool SameInk(TBitmap& B, int X, int Y, const std::string& Text, TColor Ink = clBlack) {
  TBitmap R;
  MakeBitmap24(R, B.GetWidth(), B.GetHeight());
  HDC dc = R.GetCanvas()->GetHandle();
  HFONT font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  TextOut(dc, X, Y, Text.data(), int(Text.size()));
  SelectObject(dc, old);
  DeleteObject(font);
  for (int y = 0; y < B.GetHeight(); ++y)
    for (int x = 0; x < B.GetWidth(); ++x)
      if ((Pixel24(R, x, y) == clBlack) != (Pixel24(B, x, y) == Ink)) return false;
  return true;
}

TEST_F(CanvasText, ExtentsFollowTheFont) {
  TBitmap B;
  MakeBitmap24(B, 4, 4);
  TCanvas* C = B.GetCanvas();
  EXPECT_EQ(C->TextWidth("abc"), 18);
  EXPECT_EQ(C->TextHeight("abc"), 11);
  EXPECT_EQ(C->TextWidth("\xc3\xa9t\xc3\xa9"), 18);  // characters, not bytes
  EXPECT_EQ(C->TextExtent(""), (TSize{0, 11}));
  C->GetFont()->SetStyle(TFontStyles{fsBold});
  EXPECT_EQ(C->TextWidth("abc"), 21);
  C->GetFont()->SetSize(16);  // the font object is remade
  EXPECT_EQ(C->TextHeight("x"), 22);
}

TEST_F(CanvasText, TextOutWithTheBrushAsBackground) {
  TBitmap B;
  MakeBitmap24(B, 30, 14);
  TCanvas* C = B.GetCanvas();
  C->GetBrush()->SetColor(clYellow);
  C->TextOut(2, 1, "Ab");
  EXPECT_TRUE(SameInk(B, 2, 1, "Ab"));
  EXPECT_EQ(Pixel24(B, 2, 1), clYellow);   // the cell's background
  EXPECT_EQ(Pixel24(B, 14, 1), clWhite);   // past the two cells
  EXPECT_EQ(C->GetPenPos(), Point(14, 1));

  MakeBitmap24(B, 30, 14);
  C->GetBrush()->SetStyle(bsClear);
  C->GetFont()->SetColor(clRed);
  C->TextOut(2, 1, "Ab");
  EXPECT_TRUE(SameInk(B, 2, 1, "Ab", clRed));
  EXPECT_EQ(Pixel24(B, 2, 1), clWhite);
}

TEST_F(CanvasText, TextRectClipsAndFills) {
  TBitmap B;
  MakeBitmap24(B, 30, 14);
  TCanvas* C = B.GetCanvas();
  C->GetBrush()->SetColor(clAqua);
  C->TextRect(Rect(4, 0, 10, 14), 2, 1, "WWWW");
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 30; ++x) {
      const TColor c = Pixel24(B, x, y);
      if (x < 4 || x >= 10)
        EXPECT_EQ(c, clWhite) << x << "," << y;
      else
        EXPECT_TRUE(c == clAqua || c == clBlack) << x << "," << y;
    }
  // Text flags reach the drawing layer: an opaque rectangle with a clear
  // brush.
  MakeBitmap24(B, 30, 14);
  C->GetBrush()->SetStyle(bsClear);
  C->SetTextFlags(ETO_OPAQUE);
  EXPECT_EQ(C->GetTextFlags(), Integer(ETO_OPAQUE));
  C->TextRect(Rect(20, 0, 30, 14), 20, 1, "");
  EXPECT_NE(Pixel24(B, 25, 5), clWhite);
}

}  // namespace
