// Small arithmetic of the processing routines, colour values, and the bit
// helpers of 1-bit rows (bit 0 is the top bit of byte 0).
#pragma once

#include <cstdint>
#include <utility>

#include "imaging/core/px_types.h"
#include "platform/graphics/graphics_fwd.h"

namespace imaging {

Integer CeilToInt(double X);
Integer FloorToInt(double X);
inline TPxRGBTriple MakeRGB(Byte R, Byte G, Byte B) { return TPxRGBTriple{B, G, R}; }
// The luminance (21 R + 71 G + 8 B) div 100.
inline Byte RGBToGray(const TPxRGBTriple& C) {
  return static_cast<Byte>((21u * C.Red + 71u * C.Green + 8u * C.Blue) / 100u);
}
inline TColor RGBToTColor(const TPxRGBTriple& C) {
  return TColor(C.Red) | TColor(C.Green) << 8 | TColor(C.Blue) << 16;
}
// System colours are resolved first.
TPxRGBTriple TColorToRGB(TColor Color);
inline double MinDouble(double A, double B) { return B >= A ? A : B; }
inline Integer IntMax(Integer A, Integer B) { return A > B ? A : B; }
inline Integer IntMin(Integer A, Integer B) { return A < B ? A : B; }
inline Integer IntClamp(Integer Value, Integer Low, Integer High) {
  return Value <= Low ? Low : Value < High ? Value : High;
}
inline Byte ClampByte(Integer Value) {
  return static_cast<Byte>(Value < 0 ? 0 : Value > 255 ? 255 : Value);
}
// Src over Dest at Alpha (0 .. 255): 255 gives Src exactly, 0 gives Dest,
// and between, (Src x Alpha + Dest x (255 - Alpha)) / 255 rounded to
// nearest.
inline Byte BlendByte(Byte Src, Byte Dest, Integer Alpha) {
  const Integer t = Src * Alpha + Dest * (255 - Alpha) + 128;
  return static_cast<Byte>((t + (t >> 8)) >> 8);
}
inline void SwapInt(Integer& A, Integer& B) { std::swap(A, B); }
inline void SwapByte(Byte& A, Byte& B) { std::swap(A, B); }
inline bool SameRGB(const TPxRGBTriple& A, const TPxRGBTriple& B) { return A == B; }
void OrderRect(Integer& X1, Integer& Y1, Integer& X2, Integer& Y2);

// Copies Count bits from bit SrcBit of Src to bit DstBit of Dst, keeping
// Dst's other bits. SrcLen is the number of bytes readable at Src; bits
// past it read as 0. Nothing for Count < 1 or a negative offset.
void CopyBitRange(Byte* Dst, const Byte* Src, Integer DstBit, Integer SrcLen, Integer Count,
                  Integer SrcBit);
inline bool GetRowBit(const Byte* Buffer, Integer N) {
  return (Buffer[N >> 3] & (0x80 >> (N & 7))) != 0;
}
inline void SetRowBit(Byte* Buffer, Integer N, bool Value) {
  if (Value)
    Buffer[N >> 3] |= static_cast<Byte>(0x80 >> (N & 7));
  else
    Buffer[N >> 3] &= static_cast<Byte>(~(0x80 >> (N & 7)));
}

// Writes Count entries into a palette bitmap's colour table.
void SetTBitmapPalette(TBitmap* Bitmap, const TPxRGBTriple* Entries, Integer Count);
// Reads Count entries of the bitmap's palette (black where it has none).
void GetTBitmapPalette(TBitmap* Bitmap, TPxRGBTriple* Entries, Integer Count);

// Dest becomes an exact copy of Source: pixel format, palette, size and
// pixels.
void CopyBitmapBits(TBitmap* Source, TBitmap* Dest);
// A new bitmap made by CopyBitmapBits; the caller owns it.
TBitmap* CloneTBitmap(TBitmap* Source);

}  // namespace imaging
