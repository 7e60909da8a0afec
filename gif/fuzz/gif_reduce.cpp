// Reduces a small picture made of arbitrary bytes with an arbitrary
// reduction method, ditherer and colour count: every index written must
// name an entry of the method's palette, and the only errors allowed are
// GIF exceptions for values outside the enumerations.
//
// Bytes: method, ditherer, quantize bits, width (1..64), then colours of a
// custom palette (count byte, then red, green, blue each) and the pixels
// (red, green, blue; the height follows from what is left, at most 64).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gif/gif_color_lookup.h"
#include "gif/gif_common.h"
#include "gif/gif_quantizer.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"

using namespace gif;

namespace {

// The number of palette entries the method maps to (0: not checked).
int PaletteSize(TReductionMethod Method, int Bits, int CustomCount) {
  switch (Method) {
    case crWindows20:
      return 20;
    case crWindowsGray:
      return 4;
    case crMonochrome:
      return 2;
    case crWebCube:
      return 216;
    case crOctree:
      return 1 << Bits;
    case crCustomPalette:
      return CustomCount;
    default:
      return 256;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 5) return 0;
  const auto Method = static_cast<TReductionMethod>(Data[0] % 11);
  const auto Dither = static_cast<TDitherMethod>(Data[1] % 8);
  const int Bits = Data[2] % 10;
  const int Width = 1 + Data[3] % 64;
  size_t Pos = 4;
  const int CustomCount = Data[Pos++] % 8;
  std::vector<PALETTEENTRY> Entries;
  for (int i = 0; i < CustomCount && Pos + 3 <= Size; ++i, Pos += 3)
    Entries.push_back(PALETTEENTRY{Data[Pos], Data[Pos + 1], Data[Pos + 2], 0});
  HPALETTE Custom = CreatePaletteOf(Entries.data(), static_cast<Integer>(Entries.size()));

  const size_t Pixels = (Size - Pos) / 3;
  const int Height = static_cast<int>(std::min<size_t>((Pixels + Width - 1) / Width, 64));
  TBitmap Source;
  Source.SetPixelFormat(pf24bit);
  if (Height > 0) Source.SetSize(Width, Height);
  for (int y = 0; y < Height; ++y) {
    auto* Row = static_cast<uint8_t*>(Source.GetScanLine(y));
    for (int i = 0; i < Width * 3; ++i) Row[i] = Pos < Size ? Data[Pos++] : 0;
  }
  try {
    auto Result = ReduceBitmapColors(&Source, Method, Dither, Bits, Custom);
    const int Count = PaletteSize(Method, Bits, static_cast<int>(Entries.size()));
    if (Method != crNone && !Result->GetEmpty())
      for (int y = 0; y < Result->GetHeight(); ++y) {
        const auto* Row = static_cast<const uint8_t*>(Result->GetScanLine(y));
        for (int x = 0; x < Result->GetWidth(); ++x)
          if (Row[x] >= Count) std::abort();
      }
  } catch (const GIFException&) {
  }
  DeleteObject(Custom);
  return 0;
}
