#include "imaging/io/internal/writer_source.h"

#include <algorithm>
#include <cmath>

namespace imaging {

std::unique_ptr<TPxBitmap> ReduceToTwoColors(TPxBitmap* Bitmap, TPxRGBTriple& Color0,
                                             TPxRGBTriple& Color1) {
  const Integer W = Bitmap->GetWidth();
  const Integer H = Bitmap->GetHeight();
  auto Out = std::make_unique<TPxBitmap>();
  Out->Allocate(W, H, pxpk1Bit);
  Integer Count = 0;
  for (Integer y = 0; y < H && Count <= 2; ++y) {
    for (Integer x = 0; x < W; ++x) {
      const TPxRGBTriple C = Bitmap->GetPixelRGB(x, y);
      if (Count == 0) {
        Color0 = C;
        Count = 1;
      } else if (!(C == Color0) && (Count == 1 || !(C == Color1))) {
        if (Count == 1) Color1 = C;
        Count = std::min(Count + 1, 3);
      }
      Byte* Row = Out->GetScanline(y);
      const Byte Bit = static_cast<Byte>(0x80 >> (x & 7));
      if (C == Color0) {
        Row[x >> 3] = static_cast<Byte>(Row[x >> 3] & ~Bit);
      } else {
        Row[x >> 3] = static_cast<Byte>(Row[x >> 3] | Bit);
      }
    }
  }
  if (Count != 2) return nullptr;
  auto Luma = [](const TPxRGBTriple& C) {
    return std::nearbyint((21.0 * C.Red + 71.0 * C.Green + 8.0 * C.Blue) / 100);
  };
  if (Luma(Color1) < Luma(Color0)) {
    for (Integer y = 0; y < H; ++y) {
      Byte* Row = Out->GetScanline(y);
      for (Integer i = 0; i < Out->GetRowLength(); ++i) Row[i] = static_cast<Byte>(~Row[i]);
    }
    std::swap(Color0, Color1);
  }
  return Out;
}

TPxBitmap* AsOneBitSource(TPxBitmap* Bitmap, std::unique_ptr<TPxBitmap>& Copy) {
  if (Bitmap->GetPixelFormat() == pxpk1Bit) return Bitmap;
  TPxRGBTriple Color0, Color1;
  Copy = ReduceToTwoColors(Bitmap, Color0, Color1);
  if (!Copy) {
    Copy = std::make_unique<TPxBitmap>();
    Copy->Assign(Bitmap);
    Copy->SetPixelFormat(pxpk1Bit);
  }
  return Copy.get();
}

TPxBitmap* AsRGBSource(TPxBitmap* Bitmap, std::unique_ptr<TPxBitmap>& Copy) {
  if (Bitmap->GetPixelFormat() == pxpk24RGB) return Bitmap;
  Copy = std::make_unique<TPxBitmap>();
  Copy->Assign(Bitmap);
  Copy->SetPixelFormat(pxpk24RGB);
  return Copy.get();
}

}  // namespace imaging
