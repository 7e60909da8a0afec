#include "imaging/core/px_quantizer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "imaging/core/px_trained_quantizers.h"
#include "imaging/core/px_bitmap.h"
#include "platform/rtl/memory.h"

namespace imaging {

PLAT_IMPLEMENT_CLASS(TPxQuantizer, TObject, nullptr)

namespace {

Cardinal Pack(const TPxRGBTriple& C) {
  return Cardinal(C.Blue) | Cardinal(C.Green) << 8 | Cardinal(C.Red) << 16;
}

}  // namespace

bool IsGrayscale(TPxBitmap* Bitmap) {
  if (Bitmap->GetPixelFormat() != pxpk24RGB) return false;
  for (Integer y = 0; y < Bitmap->GetHeight(); ++y) {
    const auto* Row = reinterpret_cast<const TPxRGBTriple*>(Bitmap->GetScanline(y));
    for (Integer x = 0; x < Bitmap->GetWidth(); ++x)
      if (Row[x].Red != Row[x].Green || Row[x].Green != Row[x].Blue) return false;
  }
  return true;
}

TPxQuantizer::TPxQuantizer(TPxBitmap* Bitmap, TPxRGBTriple* Palette, Integer NColors,
                           Integer Quality, Integer Method)
    : FNColors(NColors) {
  if (Bitmap->GetPixelFormat() != pxpk24RGB || NColors < 1) {
    FHasExactPalette = true;  // empty: every colour maps to 0
    return;
  }
  FGrayIdentity = NColors == 256 && IsGrayscale(Bitmap);
  if (FGrayIdentity) {
    for (Integer i = 0; i < 256; ++i) Palette[i] = TPxRGBTriple{Byte(i), Byte(i), Byte(i)};
    return;
  }
  if (BuildExactPalette(Bitmap, Palette)) return;
  FMethod = NColors < 128 ? 1 : 0;
  if (FMethod == 1) {
    FVariance = std::make_unique<TVarianceQuantizer>(Bitmap, Palette, NColors);
  } else {
    FNeural = std::make_unique<TNeuralNet>(Bitmap, Quality, NColors);
    FNeural->Learn();
    FNeural->Unbias();
    FNeural->WritePalette(Palette);
    FNeural->BuildIndex();
  }
}

TPxQuantizer::~TPxQuantizer() = default;

bool TPxQuantizer::BuildExactPalette(TPxBitmap* Bitmap, TPxRGBTriple* Palette) {
  // A hash index instead of the linear search; the order of first
  // appearance is the same.
  for (Integer y = 0; y < Bitmap->GetHeight(); ++y) {
    const auto* Row = reinterpret_cast<const TPxRGBTriple*>(Bitmap->GetScanline(y));
    for (Integer x = 0; x < Bitmap->GetWidth(); ++x) {
      Cardinal Key = Pack(Row[x]);
      if (FExactIndex.count(Key)) continue;
      if (Integer(FExactPalette.size()) >= FNColors) {
        FExactPalette.clear();
        FExactIndex.clear();
        return false;
      }
      CheckedAlloc([&] {
        FExactIndex.emplace(Key, Integer(FExactPalette.size()));
        FExactPalette.push_back(Row[x]);
      });
    }
  }
  std::copy(FExactPalette.begin(), FExactPalette.end(), Palette);
  FHasExactPalette = true;
  return true;
}

Integer TPxQuantizer::ColorIndex(const TPxRGBTriple& Color) const {
  if (FHasExactPalette) {
    auto It = FExactIndex.find(Pack(Color));
    if (It != FExactIndex.end()) return It->second;
    // A colour the image did not have: the nearest entry (first of equals).
    Integer Best = 0, BestDist = INT32_MAX;
    for (size_t i = 0; i < FExactPalette.size(); ++i) {
      const TPxRGBTriple& p = FExactPalette[i];
      Integer d = std::abs(p.Red - Color.Red) + std::abs(p.Green - Color.Green) +
                  std::abs(p.Blue - Color.Blue);
      if (d < BestDist) {
        BestDist = d;
        Best = Integer(i);
      }
    }
    return Best;
  }
  if (FGrayIdentity) return Color.Red;
  if (FNeural) return FNeural->Search(Color.Blue, Color.Green, Color.Red);
  if (FVariance) return FVariance->ColorIndex(Color);
  return 0;
}

Integer ConvertPixelRow(const Byte* Src, Byte* Dst, Integer SrcBits, const TPxQuantizer* Quantizer,
                        const TPxRGBTriple* Palette, Integer Count, Integer DstBits) {
  Count = std::max(Count, 0);
  auto Bit = [&](Integer X) { return (Src[X >> 3] >> (7 - (X & 7))) & 1; };
  auto Nibble = [&](Integer X) { return (X & 1) ? Src[X >> 1] & 0x0F : Src[X >> 1] >> 4; };
  auto OrNibble = [&](Integer X, Integer V) {
    Dst[X >> 1] |= static_cast<Byte>((X & 1) ? (V & 0x0F) : (V & 0x0F) << 4);
  };
  auto PutColour = [&](Integer X, const TPxRGBTriple& C) { std::memcpy(Dst + 3 * X, &C, 3); };
  auto Index = [&](Integer X) {
    TPxRGBTriple c;
    std::memcpy(&c, Src + 3 * X, 3);
    return Quantizer->ColorIndex(c);
  };
  switch (SrcBits * 100 + DstBits) {
    case 101: std::memcpy(Dst, Src, size_t(Count + 7) / 8); break;
    case 104: for (Integer x = 0; x < Count; ++x) OrNibble(x, Bit(x)); break;
    case 108: for (Integer x = 0; x < Count; ++x) Dst[x] = Byte(Bit(x)); break;
    case 124: for (Integer x = 0; x < Count; ++x) PutColour(x, Palette[Bit(x)]); break;
    case 404: std::memcpy(Dst, Src, size_t(Count + 1) / 2); break;
    case 408: for (Integer x = 0; x < Count; ++x) Dst[x] = Byte(Nibble(x)); break;
    case 424: for (Integer x = 0; x < Count; ++x) PutColour(x, Palette[Nibble(x)]); break;
    case 801:
      std::memset(Dst, 0, size_t(Count + 7) / 8);
      for (Integer x = 0; x < Count; ++x)
        Dst[x >> 3] |= static_cast<Byte>((Src[x] & 1) << (7 - (x & 7)));
      break;
    case 808: std::memcpy(Dst, Src, size_t(Count)); break;
    case 824: for (Integer x = 0; x < Count; ++x) PutColour(x, Palette[Src[x]]); break;
    case 2404: for (Integer x = 0; x < Count; ++x) OrNibble(x, Index(x)); break;
    case 2408: for (Integer x = 0; x < Count; ++x) Dst[x] = Byte(Index(x)); break;
    case 2424: std::memcpy(Dst, Src, size_t(Count) * 3); break;
    case 3224: for (Integer x = 0; x < Count; ++x) std::memcpy(Dst + 3 * x, Src + 4 * x, 3); break;
    default: break;
  }
  switch (DstBits) {
    case 1: return (Count + 7) / 8;
    case 4: return (Count + 1) / 2;
    case 8: return Count;
    case 24: return 3 * Count;
    default: return 0;
  }
}

}  // namespace imaging
