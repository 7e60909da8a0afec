/*
 * Out-of-line helpers for the imaging routines: rounding a double up or down to an Integer,
 * turning a colour value into an RGB triple, ordering rectangle corners, copying bit runs between
 * 1-bit rows, and moving palettes and whole images in and out of platform bitmaps. The functions
 * share no state. The palette helpers translate between TPxRGBTriple arrays and the GDI palette
 * structures, and CloneTBitmap builds on CopyBitmapBits.
 */
#include "imaging/core/px_arith.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"

namespace imaging {

Integer CeilToInt(double X) {
  double t = std::trunc(X);
  return static_cast<Integer>(X - t > 0 ? t + 1 : t);
}

// The mirror of CeilToInt: a negative fraction steps down, so -2.3 gives -3 and 2.3 gives 2.
Integer FloorToInt(double X) {
  double t = std::trunc(X);
  return static_cast<Integer>(X - t < 0 ? t - 1 : t);
}

TPxRGBTriple TColorToRGB(TColor Color) {
  TColor c = ColorToRGB(Color);
  // The resolved value carries red in the low byte and blue in bits 16 to 23; the triple's first
  // field is blue, as in MakeRGB.
  return TPxRGBTriple{static_cast<Byte>(c >> 16), static_cast<Byte>(c >> 8),
                      static_cast<Byte>(c)};
}

void OrderRect(Integer& X1, Integer& Y1, Integer& X2, Integer& Y2) {
  if (X2 < X1) std::swap(X1, X2);
  if (Y2 < Y1) std::swap(Y1, Y2);
}

void CopyBitRange(Byte* Dst, const Byte* Src, Integer DstBit, Integer SrcLen, Integer Count,
                  Integer SrcBit) {
  if (Count < 1 || DstBit < 0 || SrcBit < 0) return;
  auto SrcByte = [&](int64_t I) -> unsigned { return I < SrcLen ? Src[I] : 0u; };
  // Byte-aligned fast path. With SrcBit 16, Count 24 and SrcLen 4, s is 2 and n is 3, so two bytes
  // are moved and the third is zeroed.
  if ((DstBit & 7) == 0 && (SrcBit & 7) == 0 && (Count & 7) == 0) {
    int64_t n = Count / 8, s = SrcBit / 8;
    int64_t Avail = std::clamp<int64_t>(SrcLen - s, 0, n);
    if (Avail > 0) std::memmove(Dst + DstBit / 8, Src + s, size_t(Avail));
    std::memset(Dst + DstBit / 8 + Avail, 0, size_t(n - Avail));
    return;
  }
  int64_t Last = int64_t(DstBit) + Count - 1;
  for (int64_t d = DstBit / 8; d <= Last / 8; ++d) {
    int64_t Lo = std::max<int64_t>(DstBit, d * 8), Hi = std::min<int64_t>(Last, d * 8 + 7);
    // The source bits for destination bits lo..hi, lined up from the top.
    int64_t s = SrcBit + (Lo - DstBit);
    // Two source bytes form a 16-bit window, shifted so the first wanted bit sits at bit 15. Its
    // high byte, shifted right by Lo & 7, lines up with the destination byte. Mask keeps only bits
    // Lo..Hi, for example 0x3C for bits 2 to 5 from the top.
    unsigned Window = (SrcByte(s / 8) << 8 | SrcByte(s / 8 + 1)) << (s & 7);
    unsigned Bits = ((Window >> 8) & 0xFF) >> (Lo & 7);
    unsigned Mask = (0xFFu >> (Lo & 7)) & (0xFFu << (7 - (Hi & 7))) & 0xFF;
    Dst[d] = static_cast<Byte>((Dst[d] & ~Mask) | (Bits & Mask));
  }
}

void SetTBitmapPalette(TBitmap* Bitmap, const TPxRGBTriple* Entries, Integer Count) {
  std::vector<Byte> Block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * size_t(Count));
  auto* Pal = reinterpret_cast<LOGPALETTE*>(Block.data());
  Pal->palVersion = 0x300;
  Pal->palNumEntries = static_cast<WORD>(Count);
  for (Integer i = 0; i < Count; ++i)
    Pal->palPalEntry[i] = PALETTEENTRY{Entries[i].Red, Entries[i].Green, Entries[i].Blue, 0};
  Bitmap->SetPalette(CreatePalette(Pal));
}

void GetTBitmapPalette(TBitmap* Bitmap, TPxRGBTriple* Entries, Integer Count) {
  // Zero-filled, so that a bitmap without a palette reads as black.
  std::vector<PALETTEENTRY> System(size_t(Count), PALETTEENTRY{});
  if (HPALETTE Pal = Bitmap->GetPalette()) GetPaletteEntries(Pal, 0, UINT(Count), System.data());
  for (Integer i = 0; i < Count; ++i)
    Entries[i] = MakeRGB(System[size_t(i)].peRed, System[size_t(i)].peGreen,
                         System[size_t(i)].peBlue);
}

void CopyBitmapBits(TBitmap* Source, TBitmap* Dest) {
  // The platform bitmap's own copy takes format, palette, size and pixels.
  if (Source != Dest) Dest->Assign(Source);
}

TBitmap* CloneTBitmap(TBitmap* Source) {
  auto* Result = new TBitmap();
  try {
    CopyBitmapBits(Source, Result);
  } catch (...) {
    delete Result;
    throw;
  }
  return Result;
}

}  // namespace imaging
