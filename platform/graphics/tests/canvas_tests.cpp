/*
 * Checks that a canvas routes drawing calls to graphics, GDI blits and its pen and brush, then
 * reads the results back pixel by pixel. Each test draws onto its own 24-bit bitmap built by
 * MakeBitmap24, which starts white unless given a colour. It then compares pixels through Pixel24.
 * TProbeGraphic records the rectangle and canvas that each Draw receives, so the rectangle the
 * canvas computes can be checked directly. The last tests cover a canvas bound to a device context
 * made outside it, and the canvas's nesting lock count.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/exceptions.h"
#include "testing/picture_support.h"

using namespace plat;
using namespace ztest;

namespace {

// A graphic that records how it is drawn.
class TProbeGraphic : public TGraphic {
  // Starts at 4x3 and reports empty only when W is 0, so a test can make it empty by clearing W.
  PLAT_DECLARE_CLASS(TProbeGraphic, TGraphic)
  std::vector<TRect> Drawn;
  TCanvas* DrawnOn = nullptr;
  Integer W = 4, H = 3;
  bool GetEmpty() override { return W == 0; }
  Integer GetWidth() override { return W; }
  void SetWidth(Integer Value) override { W = Value; }
  Integer GetHeight() override { return H; }
  void SetHeight(Integer Value) override { H = Value; }
  void LoadFromStream(TStream*) override {}
  void SaveToStream(TStream*) override {}

 protected:
  // Keeps the target canvas and appends every rectangle, letting a test compare the whole call
  // sequence.
  void Draw(TCanvas* ACanvas, const TRect& Rect) override {
    DrawnOn = ACanvas;
    Drawn.push_back(Rect);
  }
};
PLAT_IMPLEMENT_CLASS(TProbeGraphic, TGraphic, &NewObject<TProbeGraphic>)

TEST(Canvas, DrawReachesTheGraphicsDraw) {
  TBitmap Target;
  MakeBitmap24(Target, 10, 10);
  TCanvas* C = Target.GetCanvas();
  int changes = 0;
  C->OnChange = [&](TObject*) { ++changes; };
  TProbeGraphic G;
  // Draw takes the graphic's own size, so (2, 3) with 4x3 becomes Rect(2, 3, 6, 6): right 2+4,
  // bottom 3+3.
  C->Draw(2, 3, &G);
  C->StretchDraw(Rect(1, 1, 9, 5), &G);
  EXPECT_EQ(G.Drawn, (std::vector<TRect>{Rect(2, 3, 6, 6), Rect(1, 1, 9, 5)}));
  EXPECT_EQ(G.DrawnOn, C);
  // One OnChange per drawing call: Draw and StretchDraw give two.
  EXPECT_EQ(changes, 2);
  G.W = 0;  // empty graphics and nil draw nothing
  C->Draw(0, 0, &G);
  // The empty graphic and the null one are both skipped before Draw or OnChange, so both counts
  // stay unchanged.
  C->Draw(0, 0, nullptr);
  EXPECT_EQ(G.Drawn.size(), 2u);
  EXPECT_EQ(changes, 2);
}

TEST(Canvas, DrawingABitmapStretchesIt) {
  TBitmap Source;
  MakeBitmap24(Source, 2, 1, clRed);
  SetPixel24(Source, 1, 0, clBlue);
  TBitmap Target;
  MakeBitmap24(Target, 4, 2);
  // The 2x1 source fills a 4x2 target, so each source pixel covers a 2x2 block: red on the left
  // half, blue on the right.
  Target.GetCanvas()->StretchDraw(Rect(0, 0, 4, 2), &Source);
  const TColor expected[2][4] = {{clRed, clRed, clBlue, clBlue}, {clRed, clRed, clBlue, clBlue}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel24(Target, x, y), expected[y][x]);
}

TEST(Canvas, CopyRectHonoursCopyMode) {
  TBitmap Source, Target;
  MakeBitmap24(Source, 3, 1, TColor(RGB(0x0F, 0xF0, 0x33)));
  MakeBitmap24(Target, 3, 1, TColor(RGB(0xFF, 0x0F, 0x30)));
  SetPixel24(Target, 2, 0, clBlack);
  TCanvas* C = Target.GetCanvas();
  // cmSrcInvert XORs source into destination per channel: 0x0F^0xFF=0xF0, 0xF0^0x0F=0xFF,
  // 0x33^0x30=0x03.
  C->SetCopyMode(cmSrcInvert);
  // Only destination x 0..1 are written, from source x 1..2, so pixel 2 keeps its black.
  C->CopyRect(Rect(0, 0, 2, 1), Source.GetCanvas(), Rect(1, 0, 3, 1));
  EXPECT_EQ(Pixel24(Target, 0, 0), TColor(RGB(0xF0, 0xFF, 0x03)));
  EXPECT_EQ(Pixel24(Target, 1, 0), TColor(RGB(0xF0, 0xFF, 0x03)));
  EXPECT_EQ(Pixel24(Target, 2, 0), clBlack);
  // Inverting again restores the destination.
  C->CopyRect(Rect(0, 0, 2, 1), Source.GetCanvas(), Rect(1, 0, 3, 1));
  EXPECT_EQ(Pixel24(Target, 0, 0), TColor(RGB(0xFF, 0x0F, 0x30)));
  C->SetCopyMode(cmSrcCopy);
  // With cmSrcCopy the source overwrites, including pixel 2.
  C->CopyRect(Rect(0, 0, 3, 1), Source.GetCanvas(), Rect(0, 0, 3, 1));
  EXPECT_EQ(Pixel24(Target, 2, 0), TColor(RGB(0x0F, 0xF0, 0x33)));
}

TEST(Canvas, BrushCopyReplacesOneColour) {
  TBitmap Source;
  MakeBitmap24(Source, 3, 2, clRed);
  SetPixel24(Source, 1, 0, clBlue);
  SetPixel24(Source, 2, 1, clBlue);
  TBitmap Target;
  MakeBitmap24(Target, 3, 2);
  TCanvas* C = Target.GetCanvas();
  C->GetBrush()->SetColor(clLime);
  // Source pixels matching clRed take the brush colour, and the two blue ones are copied through
  // unchanged.
  C->BrushCopy(Rect(0, 0, 3, 2), &Source, Rect(0, 0, 3, 2), clRed);
  const TColor expected[2][3] = {{clLime, clBlue, clLime}, {clLime, clLime, clBlue}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(Pixel24(Target, x, y), expected[y][x]) << x << y;

  // A monochrome bitmap: set bits take the brush, clear ones keep the target.
  TBitmap Mono;
  Mono.SetPixelFormat(pf1bit);
  Mono.SetSize(2, 1);
  *static_cast<uint8_t*>(Mono.GetScanLine(0)) = 0x40;  // 0, 1
  // Remakes Target as 2x1 yellow; C is still Target's canvas and is reused below.
  MakeBitmap24(Target, 2, 1, clYellow);
  C->GetBrush()->SetColor(clNavy);
  C->BrushCopy(Rect(0, 0, 2, 1), &Mono, Rect(0, 0, 2, 1), clBlack);
  EXPECT_EQ(Pixel24(Target, 0, 0), clYellow);
  EXPECT_EQ(Pixel24(Target, 1, 0), clNavy);
}

TEST(Canvas, ShapesUseThePenAndTheBrush) {
  TBitmap B;
  MakeBitmap24(B, 8, 8);
  TCanvas* C = B.GetCanvas();
  C->GetPen()->SetColor(clRed);
  C->GetBrush()->SetColor(clBlue);
  // The pen outlines and the brush fills; the right and bottom coordinates are exclusive, so the
  // frame covers 0..3.
  C->Rectangle(0, 0, 4, 4);
  EXPECT_EQ(Pixel24(B, 0, 0), clRed);
  EXPECT_EQ(Pixel24(B, 3, 3), clRed);
  EXPECT_EQ(Pixel24(B, 1, 2), clBlue);
  EXPECT_EQ(Pixel24(B, 4, 4), clWhite);  // right and bottom edges left out

  // Changes after a drawing call reach the next one.
  C->GetPen()->SetColor(clGreen);
  C->MoveTo(0, 6);
  C->LineTo(5, 6);
  // LineTo moves the pen position to its end point, but the end pixel (5, 6) itself stays
  // unpainted.
  EXPECT_EQ(C->GetPenPos(), Point(5, 6));
  EXPECT_EQ(Pixel24(B, 4, 6), clGreen);
  EXPECT_EQ(Pixel24(B, 5, 6), clWhite);
  C->GetBrush()->SetStyle(bsClear);
  C->GetPen()->SetColor(clBlack);
  C->Rectangle(Rect(4, 0, 8, 4));
  EXPECT_EQ(Pixel24(B, 5, 1), clWhite);  // a clear brush leaves the inside
  EXPECT_EQ(Pixel24(B, 4, 0), clBlack);

  C->GetBrush()->SetColor(clYellow);
  C->FillRect(Rect(0, 0, 2, 2));
  EXPECT_EQ(Pixel24(B, 1, 1), clYellow);
  C->GetBrush()->SetColor(clFuchsia);
  // FrameRect draws only the border, in the brush colour, so (1, 1) keeps the yellow fill.
  C->FrameRect(Rect(0, 0, 3, 3));
  EXPECT_EQ(Pixel24(B, 2, 0), clFuchsia);
  EXPECT_EQ(Pixel24(B, 1, 1), clYellow);
  // pmNot inverts the destination whatever the pen colour, turning white into black.
  C->GetPen()->SetMode(pmNot);
  C->Polyline({Point(7, 7), Point(7, 5)});
  EXPECT_EQ(Pixel24(B, 7, 7), clBlack);  // white inverted
  C->GetPen()->SetMode(pmCopy);
  C->GetPen()->SetColor(clAqua);
  C->GetBrush()->SetColor(clAqua);
  // Polygon fills with the brush as well as outlining with the pen.
  C->Polygon({Point(5, 5), Point(7, 5), Point(7, 7)});
  EXPECT_EQ(Pixel24(B, 6, 5), clAqua);
  C->Ellipse(0, 4, 4, 8);
  EXPECT_EQ(Pixel24(B, 2, 6), clAqua);
  // (0, 4) is the bounding box corner, outside the curve, so it stays white.
  EXPECT_EQ(Pixel24(B, 0, 4), clWhite);  // outside the ellipse's corner
}

TEST(Canvas, HatchedBrushesLeaveTheirGaps) {
  TBitmap B;
  MakeBitmap24(B, 8, 8, clYellow);
  TCanvas* C = B.GetCanvas();
  C->GetBrush()->SetColor(clRed);
  C->GetBrush()->SetStyle(bsHorizontal);
  // A horizontal hatch paints one row in each eight; the gaps keep the yellow underneath.
  C->FillRect(Rect(0, 0, 8, 8));
  int red = 0, yellow = 0;
  for (int y = 0; y < 8; ++y) {
    (Pixel24(B, 0, y) == clRed ? red : yellow)++;
    // Hatch rows run the full width, so column 5 matches column 0 on every row.
    EXPECT_EQ(Pixel24(B, 5, y), Pixel24(B, 0, y));
  }
  EXPECT_EQ(red, 1);
  EXPECT_EQ(yellow, 7);
}

TEST(Canvas, PixelsFocusRectAndClipRect) {
  TBitmap B;
  MakeBitmap24(B, 6, 5);
  TCanvas* C = B.GetCanvas();
  C->SetPixel(2, 2, clBtnFace);
  // GetPixel returns the resolved RGB, not the system colour constant written.
  EXPECT_EQ(C->GetPixel(2, 2), ColorToRGB(clBtnFace));
  // x 6 lies past a width of 6, so GetPixel gives -1.
  EXPECT_EQ(C->GetPixel(6, 0), TColor(-1));
  EXPECT_EQ(C->GetClipRect(), Rect(0, 0, 6, 5));

  // DrawFocusRect XORs a dotted frame: on the 6-pixel top row every other pixel inverts, three in
  // all.
  C->DrawFocusRect(Rect(0, 0, 6, 5));
  int inverted = 0;
  for (int x = 0; x < 6; ++x) inverted += Pixel24(B, x, 0) == clBlack;
  EXPECT_EQ(inverted, 3);                              // every other pixel
  EXPECT_EQ(Pixel24(B, 2, 2), ColorToRGB(clBtnFace));  // the inside stays
  // A second identical call XORs the same dots back, restoring white everywhere except the earlier
  // (2, 2).
  C->DrawFocusRect(Rect(0, 0, 6, 5));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x)
      if (x != 2 || y != 2) {
        EXPECT_EQ(Pixel24(B, x, y), clWhite) << x << "," << y;
      }
}

TEST(Canvas, ForeignDeviceContext) {
  TBitmap Pixels;
  MakeBitmap24(Pixels, 4, 4);
  // ReleaseHandle leaves the bitmap unowned by Pixels, so this test must delete it at the end.
  HBITMAP bitmap = Pixels.ReleaseHandle();
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  {
    TCanvas C;
    // A canvas with no handle refuses to draw.
    EXPECT_THROW(C.FillRect(Rect(0, 0, 1, 1)), EInvalidOperation);
    C.SetHandle(dc);
    EXPECT_EQ(C.GetHandle(), dc);
    C.GetBrush()->SetColor(clRed);
    C.GetPen()->SetColor(clRed);
    C.Rectangle(0, 0, 2, 2);
    EXPECT_NE(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    // Detaching puts stock objects back in the DC, so the canvas's own pen and brush are no longer
    // selected there.
    C.SetHandle(nullptr);
    // The canvas's objects are out of the DC again.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(HOLLOW_BRUSH));
  }
  // The drawing outlives the canvas because it went into the DC's bitmap.
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
  // The original bitmap is selected back before DeleteDC, and only then is the bitmap itself
  // deleted.
  SelectObject(dc, oldBitmap);
  DeleteDC(dc);
  DeleteObject(bitmap);
}

TEST(Canvas, LockCounts) {
  TCanvas C;
  EXPECT_EQ(C.GetLockCount(), 0);
  C.Lock();
  // TryLock on a canvas this thread already holds succeeds and nests, taking the count to 2.
  EXPECT_TRUE(C.TryLock());
  EXPECT_EQ(C.GetLockCount(), 2);
  C.Unlock();
  // Each Lock or successful TryLock needs its own Unlock to bring the count back to 0.
  C.Unlock();
  EXPECT_EQ(C.GetLockCount(), 0);
}

}  // namespace
