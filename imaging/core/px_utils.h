// Utilities of the image library: bit and row arithmetic of bitmaps and
// file formats, folders for temporary files, the small geometry of the
// views, frames and drop shadows, CIE L*a*b* pixels and tolerant number
// parsing.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "imaging/core/px_types.h"
#include "platform/graphics/graphics_fwd.h"

namespace imaging {

// The mask of pixel x mod 8 in a 1-bit row (top bit first).
inline constexpr Byte BitTable[8] = {128, 64, 32, 16, 8, 4, 2, 1};
namespace detail {
constexpr std::array<Byte, 256> MakeBitReverseTable() {
  std::array<Byte, 256> t{};
  for (int i = 0; i < 256; ++i)
    for (int b = 0; b < 8; ++b)
      if (i & (1 << b)) t[i] |= static_cast<Byte>(0x80 >> b);
  return t;
}
}  // namespace detail
// Entry i is i with its 8 bits in reverse order.
inline constexpr std::array<Byte, 256> BitReverseTable = detail::MakeBitReverseTable();
// The screen's logical resolution, the resolution of a file that states
// none. The views set them at start-up; until then 96.
extern Integer ScreenDpiX;
extern Integer ScreenDpiY;

// Bits per pixel of the platform pixel formats (0 for pfDevice, pfCustom).
Integer PixelFormatBits(TPixelFormat Format);

// The DWORD-aligned row length in bytes, in 64 bits so that sizes read
// from files cannot overflow; negative inputs give 0.
int64_t BitmapRowLength(int64_t Width, int64_t BitsPerPixel);
int64_t TBitmapRowLength(int64_t Width, TPixelFormat Format);
// The run of set bits starting at the lowest set bit; 0 for 0.
Integer BitMaskWidth(Cardinal Mask);
// -1 for 0; k for 2^k; else the index of the highest set bit + 1.
Integer BitsForColorCount(int64_t N);
// (2^BitsPerSample)^SamplesPerPixel, saturating at INT64_MAX; negative
// inputs count as 0.
int64_t ColorCountFromBits(Integer BitsPerSample, Integer SamplesPerPixel);
void ReverseBits8(Byte& B);
void ReverseBits32(Cardinal& V);
Word ByteSwap16(Word V);
Cardinal ByteSwap32(Cardinal V);
double Power(double Base, double Exponent);
double IntPower(double Base, Integer N);

// Folders. EnsureFolderExists creates Path with its missing parents; an
// empty Path raises EInOutError "Cannot Create Directory". A folder that
// cannot be created shows later, when a file in it cannot be.
bool FolderExists(const std::string& Path);
void EnsureFolderExists(const std::string& Path);

// Geometry; rectangles are inclusive.
bool PointInRect(Integer X, Integer Y, Integer X1, Integer Y1, Integer X2, Integer Y2);
// A's corners may come in either order.
bool RectsOverlap(Integer AX1, Integer AY1, Integer AX2, Integer AY2, Integer BX1, Integer BY1,
                  Integer BX2, Integer BY2);
// 0 apart, 1 crossing, 2 B wholly inside A.
Integer RectOverlapKind(Integer AX1, Integer AY1, Integer AX2, Integer AY2, Integer BX1,
                        Integer BY1, Integer BX2, Integer BY2);
// Moves (X, Y) so that the line from the anchor runs at a multiple of 45
// degrees.
void SnapTo45Degrees(Integer AnchorX, Integer AnchorY, Integer& X, Integer& Y);
double DistanceToLine(Integer X, Integer Y, Integer X1, Integer Y1, Integer X2, Integer Y2);
// 1,000,000 when the end point used lies 45,001 or more away on an axis.
double DistanceToSegment(Integer X, Integer Y, Integer X1, Integer Y1, Integer X2, Integer Y2);

// Left and top edges in one colour, right and bottom in the other.
void Draw3DFrame(TCanvas* Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2,
                 TColor TopLeftColor, TColor BottomRightColor);
// The two strips of a drop shadow: Mode 1 fills the strip with the canvas
// brush, Mode 2 draws the grey gradient 255 * exp(t - 1) across it, Mode 3
// (approximate) the larger of that and the same gradient along the strip.
void DrawRightShadow(TCanvas* Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2, Integer Mode);
void DrawBottomShadow(TCanvas* Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2,
                      Integer Mode);

// sRGB (D65) and the 8-bit CIE L*a*b* encoding of TIFF: L* scaled to
// 0..255, a* and b* signed bytes. CIELabToRGB inverts RGBToCIELab.
void RGBToCIELab(const TPxRGBTriple& Pixel, Byte& L, Byte& A, Byte& B);
TPxRGBTriple CIELabToRGB(Byte L, Byte A, Byte B);

// Always false here: there is no such system version.
bool IsWindowsXP();
// S as a number, trying the other decimal separator when it does not
// parse; Default when neither does.
double StrToFloatTolerant(const std::string& S, double Default);

}  // namespace imaging
