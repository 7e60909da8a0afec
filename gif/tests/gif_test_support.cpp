/*
 * Registers the fake rendering class with the platform's class system and defines two out-of-line
 * builders. One appends a frame with a local map, a raster and an optional transparent index. The
 * other returns a 32-bit bitmap filled with one colour.
 */
#include "gif/tests/gif_test_support.h"

namespace giftest {

PLAT_IMPLEMENT_CLASS(TFakeRendering, TGraphic, nullptr)

TGIFSubImage* MakeFrame(TGIFImage& Image, const TRect& Place, const std::vector<TColor>& Colors,
                        const std::vector<Byte>& Pixels, int TransparentIndex) {
  auto* Frame = new TGIFSubImage(&Image);
  Image.AddFrame(Frame);
  Frame->SetPlacementAll(static_cast<Word>(Place.Left), static_cast<Word>(Place.Top),
                         static_cast<Word>(Place.Width()), static_cast<Word>(Place.Height()));
  for (TColor c : Colors) Frame->GetColorMap()->AddColor(c);
  // The raster must hold exactly Width times Height bytes, the frame's data size. A mismatch fails
  // the test.
  EXPECT_EQ(static_cast<int64_t>(Pixels.size()), Frame->GetDataSize());
  std::copy(Pixels.begin(), Pixels.end(), Frame->GetData());
  // A graphic control extension is added only for a non-negative index, so -1 leaves the frame
  // without one.
  if (TransparentIndex >= 0) {
    auto* GCE = new TGIFGraphicControlExtension(Frame);
    Frame->GetExtensions()->Add(GCE);
    GCE->SetTransparent(true);
    GCE->SetTransparentColorIndex(static_cast<Byte>(TransparentIndex));
  }
  return Frame;
}

std::unique_ptr<TBitmap> FilledBitmap(Integer Width, Integer Height, TColor Color) {
  auto Bitmap = std::make_unique<TBitmap>();
  Bitmap->SetPixelFormat(pf32bit);
  Bitmap->SetSize(Width, Height);
  Bitmap->GetCanvas()->GetBrush()->SetColor(Color);
  Bitmap->GetCanvas()->FillRect(Rect(0, 0, Width, Height));
  return Bitmap;
}

}  // namespace giftest
