// TIcon: .ico files in and out, drawing through the mask, damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/icon.h"
#include "platform/rtl/exceptions.h"
#include "testing/picture_support.h"

using namespace plat;
using namespace ztest;

namespace {

void Put(std::vector<uint8_t>& b, uint32_t v, int Bytes) {
  for (int i = 0; i < Bytes; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A one-image .ico of a 1-bit 8x2 picture: XOR rows then AND rows, bottom
// up, each padded to 32 bits.
std::vector<uint8_t> MonoIco(uint8_t XorTop, uint8_t XorBottom, uint8_t AndTop, uint8_t AndBottom) {
  std::vector<uint8_t> b;
  Put(b, 0, 2), Put(b, 1, 2), Put(b, 1, 2);                        // directory
  Put(b, 8, 1), Put(b, 2, 1), Put(b, 2, 1), Put(b, 0, 1);          // entry
  Put(b, 1, 2), Put(b, 1, 2), Put(b, 40 + 8 + 8 + 8, 4), Put(b, 22, 4);
  Put(b, 40, 4), Put(b, 8, 4), Put(b, 4, 4), Put(b, 1, 2), Put(b, 1, 2);  // header
  for (int i = 0; i < 6; ++i) Put(b, 0, 4);
  Put(b, 0, 4), Put(b, 0xFFFFFF, 4);                               // black, white
  Put(b, XorBottom, 4), Put(b, XorTop, 4);
  Put(b, AndBottom, 4), Put(b, AndTop, 4);
  return b;
}

// Every pixel of a bitmap, top row first, as colour references.
std::vector<COLORREF> ReadColors(HBITMAP Bitmap, int W, int H) {
  BITMAPINFO Info{};
  Info.bmiHeader = {sizeof(BITMAPINFOHEADER), W, -H, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<uint32_t> Px(size_t(W * H));
  HDC Dc = CreateCompatibleDC(nullptr);
  GetDIBits(Dc, Bitmap, 0, UINT(H), Px.data(), &Info, DIB_RGB_COLORS);
  DeleteDC(Dc);
  std::vector<COLORREF> Out;
  for (uint32_t V : Px) Out.push_back(RGB(uint8_t(V >> 16), uint8_t(V >> 8), uint8_t(V)));
  return Out;
}

void Load(TIcon& Icon, const std::vector<uint8_t>& Bytes) {
  TMemoryStream S;
  if (!Bytes.empty()) S.WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
  S.SetPosition(0);
  Icon.LoadFromStream(&S);
}

// The icon drawn on blue.
std::vector<TColor> Drawn(TIcon& Icon, int W, int H) {
  TBitmap B;
  MakeBitmap24(B, W, H, clBlue);
  B.GetCanvas()->Draw(0, 0, &Icon);
  std::vector<TColor> Out;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) Out.push_back(Pixel24(B, x, y));
  return Out;
}

TEST(Icon, MonochromeFileDrawsThroughItsMask) {
  TIcon Icon;
  // Top row: white where the XOR bit is set; bottom row: the left half
  // kept (AND set), the right half black.
  Load(Icon, MonoIco(0xF0, 0x00, 0x00, 0xF0));
  EXPECT_EQ(Icon.GetWidth(), 8);
  EXPECT_EQ(Icon.GetHeight(), 2);
  EXPECT_TRUE(Icon.GetTransparent());
  const std::vector<TColor> Px = Drawn(Icon, 8, 2);
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(Px[size_t(x)], x < 4 ? clWhite : clBlack) << x;
    EXPECT_EQ(Px[size_t(8 + x)], x < 4 ? clBlue : clBlack) << x;
  }
  EXPECT_THROW(Icon.SetWidth(4), EInvalidGraphicOperation);
}

TEST(Icon, SaveAndLoadKeepPixelsAndMask) {
  // A colour icon made in the drawing layer: a gradient, the mask keeping
  // the destination on a diagonal.
  const int W = 5, H = 4;
  std::vector<uint32_t> Pixels(size_t(W * H));
  for (int i = 0; i < W * H; ++i) Pixels[size_t(i)] = uint32_t(i * 0x0A0B0C);
  std::vector<uint8_t> MaskBits(size_t(2 * H), 0);
  for (int y = 0; y < H; ++y) MaskBits[size_t(2 * y)] = uint8_t(0x80 >> y);
  HBITMAP Color = CreateBitmap(W, H, 1, 32, Pixels.data());
  HBITMAP Mask = CreateBitmap(W, H, 1, 1, MaskBits.data());
  ICONINFO Info{1, 0, 0, Mask, Color};
  TIcon Original;
  Original.SetHandle(CreateIconIndirect(&Info));
  DeleteObject(Color);
  DeleteObject(Mask);

  TMemoryStream S;
  Original.SaveToStream(&S);
  S.SetPosition(0);
  TIcon Again;
  Again.LoadFromStream(&S);
  EXPECT_EQ(Again.GetWidth(), W);
  EXPECT_EQ(Again.GetHeight(), H);
  const std::vector<TColor> A = Drawn(Original, W, H), B = Drawn(Again, W, H);
  EXPECT_EQ(A, B);
  EXPECT_EQ(A[0], clBlue);  // the masked diagonal
  EXPECT_NE(A[1], clBlue);
  ICONINFO Back{};
  ASSERT_TRUE(GetIconInfo(Again.GetHandle(), &Back));
  EXPECT_EQ(ReadColors(Back.hbmMask, W, H)[size_t(W + 1)], RGB(255, 255, 255));
  EXPECT_EQ(ReadColors(Back.hbmMask, W, H)[size_t(W + 2)], RGB(0, 0, 0));
  DeleteObject(Back.hbmMask);
  DeleteObject(Back.hbmColor);

  // Assign copies the icon object.
  TIcon Copy;
  Copy.Assign(&Again);
  EXPECT_NE(Copy.GetHandle(), Again.GetHandle());
  EXPECT_EQ(Drawn(Copy, W, H), B);
}

TEST(Icon, DamagedFilesLeaveTheIconAsItWas) {
  const std::vector<uint8_t> Good = MonoIco(0xF0, 0x00, 0x00, 0xF0);
  auto With = [&](size_t At, uint32_t V, int Bytes) {
    std::vector<uint8_t> b = Good;
    for (int i = 0; i < Bytes; ++i) b[At + size_t(i)] = uint8_t(V >> (8 * i));
    return b;
  };
  const std::vector<std::vector<uint8_t>> Bad = {
      {},
      std::vector<uint8_t>(Good.begin(), Good.begin() + 5),
      std::vector<uint8_t>(Good.begin(), Good.end() - 1),  // the mask cut short
      With(2, 3, 2),                                       // not an icon or cursor
      With(4, 0, 2),                                       // no images
      With(4, 9000, 2),                                    // more entries than bytes
      With(18, 0xFFFFFFF0u, 4),                            // image beyond the end
      With(14, 0xFFFFFFFFu, 4),                            // image size past the end
      With(22, 3, 4),                                      // header too small
      With(26, 100000, 4),                                 // absurd width
      With(30, 3, 4),                                      // odd height
      With(36, 7, 2),                                      // bits per pixel
      With(38, 1, 4),                                      // compressed
      With(54, 3, 4),                                      // too many colours
  };
  TIcon Icon;
  Load(Icon, MonoIco(0x0F, 0x0F, 0, 0));
  const std::vector<TColor> Before = Drawn(Icon, 8, 2);
  for (size_t i = 0; i < Bad.size(); ++i) {
    EXPECT_THROW(Load(Icon, Bad[i]), EInvalidGraphic) << i;
    EXPECT_EQ(Icon.GetWidth(), 8) << i;
    EXPECT_EQ(Drawn(Icon, 8, 2), Before) << i;
  }
}

}  // namespace
