// Drawing handles: what DrawDibDraw puts on a device context is what
// StretchDIBits puts there for the same rectangles.
#include "platform/media/drawdib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"

using namespace plat;

namespace {

// With 13 columns a 24-bit row holds 39 bytes and pads to a 40-byte stride, and a 1-bit row holds
// 13 bits and pads to 4 bytes, so both depths carry row padding.
constexpr int kW = 13, kH = 9;  // the source picture
// The largest destination, "stretched" at (3, 1) with size 26 by 18, ends at column 28 and row 18,
// inside this canvas.
constexpr int kCanvasW = 32, kCanvasH = 24;

// A DIB with its header and colour table in one block, as the views keep it.
struct TSourceDib {
  // The header comes first, then any RGBQUAD colour table, all in one block.
  std::vector<uint8_t> Info;
  // Pixel rows, each padded to a multiple of 4 bytes.
  std::vector<uint8_t> Bits;
  // Header and BitmapInfo view the same bytes: DrawDibDraw takes the header and StretchDIBits
  // takes the BITMAPINFO.
  const BITMAPINFOHEADER* Header() const {
    return reinterpret_cast<const BITMAPINFOHEADER*>(Info.data());
  }
  const BITMAPINFO* BitmapInfo() const { return reinterpret_cast<const BITMAPINFO*>(Info.data()); }
};

// Pixel (x, y), counted from the top, is distinct everywhere for 24 bits;
// for 1 bit it follows a pattern over a red and blue table.
COLORREF SourceColor(int bits, int x, int y) {
  // For example, (0, 0) gives 0 % 7 = 0, which is red, and (1, 0) gives 3, which is blue.
  if (bits == 1) return ((x * 3 + y * 5) % 7 < 3) ? RGB(255, 0, 0) : RGB(0, 0, 255);
  // The largest values are 12 * 19 = 228, 8 * 28 = 224 and 20 * 7 = 140, so no channel passes 255,
  // and red and green alone fix x and y.
  return RGB(x * 19, y * 28, (x + y) * 7);
}

TSourceDib MakeDib(int bits, bool topDown) {
  TSourceDib d;
  // Only the 1-bit picture has a colour table, with two entries; the 24-bit one has none.
  const int colors = bits == 1 ? 2 : 0;
  d.Info.assign(sizeof(BITMAPINFOHEADER) + colors * sizeof(RGBQUAD), 0);
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(d.Info.data());
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = kW;
  // A negative height marks rows stored from the top down.
  h->biHeight = topDown ? -kH : kH;
  h->biPlanes = 1;
  h->biBitCount = WORD(bits);
  h->biCompression = BI_RGB;
  if (bits == 1) {
    auto* table = reinterpret_cast<RGBQUAD*>(d.Info.data() + sizeof(BITMAPINFOHEADER));
    // RGBQUAD holds blue, green, red in that order, so entry 0 is red and entry 1 is blue, which
    // makes a clear bit red and a set bit blue.
    table[0] = RGBQUAD{0, 0, 255, 0};  // red
    table[1] = RGBQUAD{255, 0, 0, 0};  // blue
  }
  // Rows round up to 4 bytes: (13 * 24 + 31) / 32 * 4 = 40, and (13 + 31) / 32 * 4 = 4.
  const int stride = ((kW * bits + 31) / 32) * 4;
  d.Bits.assign(size_t(stride) * kH, 0);
  for (int y = 0; y < kH; ++y) {
    // In a bottom-up DIB, picture row y sits at memory row kH - 1 - y, so the top row comes last.
    uint8_t* row = d.Bits.data() + size_t(topDown ? y : kH - 1 - y) * stride;
    for (int x = 0; x < kW; ++x) {
      const COLORREF c = SourceColor(bits, x, y);
      if (bits == 1) {
        // Bits run from the most significant bit down: x = 9 sets mask 0x40 in byte 1.
        if (c == RGB(0, 0, 255)) row[x / 8] |= uint8_t(0x80 >> (x % 8));
      } else {
        // 24-bit pixels are stored in blue, green, red order.
        row[x * 3] = GetBValue(c);
        row[x * 3 + 1] = GetGValue(c);
        row[x * 3 + 2] = GetRValue(c);
      }
    }
  }
  return d;
}

// A memory device context over a 24-bit canvas cleared to grey.
class TCanvas {
 public:
  TCanvas() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kCanvasW;
    info.bmiHeader.biHeight = kCanvasH;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    // The canvas is a bottom-up 24-bit DIB section selected into a memory device context.
    FDC = CreateCompatibleDC(nullptr);
    FBitmap = CreateDIBSection(FDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The old object is kept so the destructor can put it back before it deletes the bitmap.
    FOld = SelectObject(FDC, FBitmap);
    // The stride (32 * 3 + 3) & ~3 is 96 bytes, and 24 rows are filled, so every canvas pixel
    // starts as RGB(128, 128, 128).
    std::memset(bits, 0x80, size_t(((kCanvasW * 3 + 3) & ~3) * kCanvasH));
  }
  ~TCanvas() {
    // The bitmap is deselected first, because GDI does not delete an object that is still selected
    // into a device context.
    SelectObject(FDC, FOld);
    DeleteObject(FBitmap);
    DeleteDC(FDC);
  }
  HDC DC() const { return FDC; }
  // Pixels are read row by row from the top, so comparing two canvases compares them pixel for
  // pixel.
  std::vector<COLORREF> Pixels() const {
    std::vector<COLORREF> p;
    for (int y = 0; y < kCanvasH; ++y)
      for (int x = 0; x < kCanvasW; ++x) p.push_back(GetPixel(FDC, x, y));
    return p;
  }

 private:
  HDC FDC;
  HBITMAP FBitmap;
  HGDIOBJ FOld;
};

TEST(DrawDib, DrawsAsStretchDIBits) {
  struct TRects {
    const char* Name;
    int Dx, Dy, Dw, Dh, Sx, Sy, Sw, Sh;
  } rects[] = {
      {"whole", 0, 0, kW, kH, 0, 0, kW, kH},          {"part", 1, 2, 5, 4, 2, 3, 5, 4},
      {"stretched", 3, 1, 26, 18, 0, 0, kW, kH},      {"shrunk", 4, 5, 4, 3, 1, 2, 10, 6},
      {"bottom band", 0, 0, kW, 3, 0, kH - 3, kW, 3},
  };
  struct TDepth {
    int Bits;
    bool TopDown;
  } depths[] = {{1, false}, {24, false}, {24, true}};
  // One handle serves every depth and rectangle, and it is closed at the end.
  HDRAWDIB dd = DrawDibOpen();
  ASSERT_NE(dd, nullptr);
  for (const TDepth& depth : depths) {
    const TSourceDib dib = MakeDib(depth.Bits, depth.TopDown);
    for (const TRects& r : rects) {
      SCOPED_TRACE(testing::Message()
                   << depth.Bits << (depth.TopDown ? " top-down " : " ") << r.Name);
      TCanvas drawn, expected;
      // The view's device context keeps its own stretch mode.
      SetStretchBltMode(drawn.DC(), BLACKONWHITE);
      ASSERT_TRUE(DrawDibDraw(dd, drawn.DC(), r.Dx, r.Dy, r.Dw, r.Dh, dib.Header(), dib.Bits.data(),
                              r.Sx, r.Sy, r.Sw, r.Sh, 0));
      EXPECT_EQ(GetStretchBltMode(drawn.DC()), BLACKONWHITE);
      // The reference uses COLORONCOLOR, so matching pixels mean DrawDibDraw drew that way while
      // the canvas kept BLACKONWHITE.
      SetStretchBltMode(expected.DC(), COLORONCOLOR);
      // StretchDIBits counts a bottom-up source from its bottom row: "part" gives 9 - 3 - 4 = 2,
      // and "bottom band" gives 9 - 6 - 3 = 0.
      const int ySrc =
          depth.TopDown ? r.Sy : kH - r.Sy - r.Sh;  // from the bottom for bottom-up rows
      ASSERT_NE(StretchDIBits(expected.DC(), r.Dx, r.Dy, r.Dw, r.Dh, r.Sx, ySrc, r.Sw, r.Sh,
                              dib.Bits.data(), dib.BitmapInfo(), DIB_RGB_COLORS, SRCCOPY),
                0);
      EXPECT_EQ(drawn.Pixels(), expected.Pixels());
      // Unstretched, the rectangle's corners are the source's own pixels.
      if (r.Dw == r.Sw && r.Dh == r.Sh) {
        EXPECT_EQ(GetPixel(drawn.DC(), r.Dx, r.Dy), SourceColor(depth.Bits, r.Sx, r.Sy));
        EXPECT_EQ(GetPixel(drawn.DC(), r.Dx + r.Dw - 1, r.Dy + r.Dh - 1),
                  SourceColor(depth.Bits, r.Sx + r.Sw - 1, r.Sy + r.Sh - 1));
      }
    }
  }
  EXPECT_TRUE(DrawDibClose(dd));
}

TEST(DrawDib, HandlesAndBadCalls) {
  const TSourceDib dib = MakeDib(24, false);
  TCanvas canvas;
  HDRAWDIB dd = DrawDibOpen();
  // Realizing on a 24-bit canvas reports 0 colours.
  EXPECT_EQ(DrawDibRealize(dd, canvas.DC(), FALSE), 0u);
  // A null header, null bits or a null device context each make the draw fail.
  EXPECT_FALSE(
      DrawDibDraw(dd, canvas.DC(), 0, 0, kW, kH, nullptr, dib.Bits.data(), 0, 0, kW, kH, 0));
  EXPECT_FALSE(DrawDibDraw(dd, canvas.DC(), 0, 0, kW, kH, dib.Header(), nullptr, 0, 0, kW, kH, 0));
  EXPECT_FALSE(
      DrawDibDraw(dd, nullptr, 0, 0, kW, kH, dib.Header(), dib.Bits.data(), 0, 0, kW, kH, 0));
  // Nothing to draw is not a failure.
  EXPECT_TRUE(
      DrawDibDraw(dd, canvas.DC(), 0, 0, 0, 0, dib.Header(), dib.Bits.data(), 0, 0, 0, 0, 0));
  EXPECT_TRUE(DrawDibClose(dd));
  // A second close fails, a closed handle no longer draws, and a null handle cannot be closed.
  EXPECT_FALSE(DrawDibClose(dd));
  EXPECT_FALSE(
      DrawDibDraw(dd, canvas.DC(), 0, 0, kW, kH, dib.Header(), dib.Bits.data(), 0, 0, kW, kH, 0));
  EXPECT_FALSE(DrawDibClose(nullptr));
}

}  // namespace
