/*
 * Small helpers shared by the image code: pixel-format and row-size arithmetic, bit and byte
 * reversal, integer-aware powers, inclusive-rectangle and point-to-line geometry for the views,
 * bevelled frames and exponential grey drop shadows drawn on a TCanvas, and sRGB to 8-bit CIE
 * L*a*b* conversion through linear RGB and XYZ. Nothing here keeps state except the two screen
 * resolutions, which other code sets and reads.
 */
#include "imaging/core/px_utils.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "platform/graphics/canvas.h"
#include "platform/rtl/files.h"
#include "platform/rtl/sysutils.h"

namespace imaging {

namespace {

// Repeats Level in the low three bytes, giving a grey: 0x80 gives 0x808080.
TColor GreyColor(Integer Level) { return Level | (Level << 8) | (Level << 16); }

// 255 * exp(K / Span - 1), truncated: with Span 4, K = 0 gives 93, K = 2 gives 154 and K = Span
// gives 255, so the shadow is darkest at k = 0.
Integer ShadowLevel(Integer K, Integer Span) {
  return static_cast<Integer>(std::trunc(255.0 * std::exp(double(K) / Span - 1.0)));
}

// D65 reference white.
constexpr double WhiteX = 0.95047, WhiteY = 1.0, WhiteZ = 1.08883;
constexpr double Delta = 6.0 / 29.0;

// Below Delta cubed the curve is a straight line, which avoids the cube root's infinite slope near
// black.
double LabF(double T) {
  return T > Delta * Delta * Delta ? std::cbrt(T) : T / (3 * Delta * Delta) + 4.0 / 29.0;
}
// Inverse of LabF, split at Delta because LabF(Delta cubed) is Delta.
double LabFInv(double T) { return T > Delta ? T * T * T : 3 * Delta * Delta * (T - 4.0 / 29.0); }
double ToLinear(Byte C) {
  double v = C / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
Byte FromLinear(double V) {
  // Out-of-gamut results from CIELabToRGB are clamped before the sRGB curve is applied.
  V = std::clamp(V, 0.0, 1.0);
  double c = V <= 0.0031308 ? 12.92 * V : 1.055 * std::pow(V, 1 / 2.4) - 0.055;
  return static_cast<Byte>(std::lround(c * 255.0));
}
// Rounds and clamps to -128..127, so 200.4 gives 127.
int8_t SignedByte(double V) { return static_cast<int8_t>(std::clamp(std::lround(V), -128L, 127L)); }

}  // namespace

Integer ScreenDpiX = 96;
Integer ScreenDpiY = 96;

Integer PixelFormatBits(TPixelFormat Format) {
  switch (Format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit: return 15;
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit: return 32;
    default: return 0;
  }
}

// Non-positive inputs give 0 before DibStride sees them, and BitsPerPixel is capped at 64.
int64_t BitmapRowLength(int64_t Width, int64_t BitsPerPixel) {
  if (Width <= 0 || BitsPerPixel <= 0) return 0;
  // Both fit in 32 bits for every caller, so the product fits in 64.
  Width = std::min<int64_t>(Width, INT32_MAX);
  BitsPerPixel = std::min<int64_t>(BitsPerPixel, 64);
  return DibStride(Width, BitsPerPixel);
}

int64_t TBitmapRowLength(int64_t Width, TPixelFormat Format) {
  return BitmapRowLength(Width, PixelFormatBits(Format));
}

// Finds the lowest set bit and then counts the consecutive set bits above it: 0x0000FF00 gives 8,
// and 0x00F00F00 stops after its first run and gives 4. When only bit 31 is set, the loop finds
// nothing, Low stays 31 and the result is 1.
Integer BitMaskWidth(Cardinal Mask) {
  if (Mask == 0) return 0;
  int Low = 31;
  for (int i = 0; i <= 30; ++i)
    if (Mask & (1u << i)) {
      Low = i;
      break;
    }
  int n = 0;
  while (Low + n < 32 && (Mask & (1u << (Low + n)))) ++n;
  return n;
}

// bit_width(N - 1): N = 1 gives 0, 256 gives 8 and 257 gives 9.
Integer BitsForColorCount(int64_t N) {
  if (N <= 0) return -1;
  return static_cast<Integer>(std::bit_width(static_cast<uint64_t>(N - 1)));
}

// Bits is the total depth, so 8 bits times 3 samples gives 2^24 = 16777216; from 63 up the shift
// would overflow the signed result, so it saturates.
int64_t ColorCountFromBits(Integer BitsPerSample, Integer SamplesPerPixel) {
  int64_t Bits = int64_t(std::max(BitsPerSample, 0)) * std::max(SamplesPerPixel, 0);
  if (Bits >= 63) return INT64_MAX;
  return int64_t(1) << Bits;
}

void ReverseBits8(Byte& B) { B = BitReverseTable[B]; }

// Swapping the bytes and then reversing the bits inside each byte reverses all 32 bits: 0x00000001
// becomes 0x80000000.
void ReverseBits32(Cardinal& V) {
  V = ByteSwap32(V);
  V = Cardinal(BitReverseTable[V & 0xFF]) | Cardinal(BitReverseTable[(V >> 8) & 0xFF]) << 8 |
      Cardinal(BitReverseTable[(V >> 16) & 0xFF]) << 16 | Cardinal(BitReverseTable[V >> 24]) << 24;
}

Word ByteSwap16(Word V) { return static_cast<Word>((V >> 8) | (V << 8)); }
Cardinal ByteSwap32(Cardinal V) { return __builtin_bswap32(V); }

double IntPower(double Base, Integer N) {
  // |N| is taken in 64 bits so that INT32_MIN negates without overflow. The squaring loop for Base
  // 2 and N = -3 multiplies 2 by 4 to get 8, and 1/8 is returned.
  uint64_t e = N < 0 ? uint64_t(-int64_t(N)) : uint64_t(N);
  double Result = 1.0, b = Base;
  while (e) {
    if (e & 1) Result *= b;
    b *= b;
    e >>= 1;
  }
  return N < 0 ? 1.0 / Result : Result;
}

double Power(double Base, double Exponent) {
  if (Exponent == 0.0) return 1.0;
  if (Base == 0.0 && Exponent > 0.0) return 0.0;
  // Integral exponents go to IntPower, so Power(2, 10) is exactly 1024 and Power(-2, 3) is -8;
  // other exponents use exp2(Exponent * log2(Base)).
  if (std::trunc(Exponent) == Exponent && std::fabs(Exponent) <= 2147483647.0)
    return IntPower(Base, static_cast<Integer>(Exponent));
  return std::exp2(Exponent * std::log2(Base));
}

bool FolderExists(const std::string& Path) { return DirectoryExists(Path); }

void EnsureFolderExists(const std::string& Path) {
  // Raises "Cannot Create Directory" for an empty path.
  ForceDirectories(Path);
}

bool PointInRect(Integer X, Integer Y, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  return X1 <= X && X <= X2 && Y1 <= Y && Y <= Y2;
}

bool RectsOverlap(Integer AX1, Integer AY1, Integer AX2, Integer AY2, Integer BX1, Integer BY1,
                  Integer BX2, Integer BY2) {
  // A's corners are ordered with min and max, but B's are used as given, so B needs BX1 <= BX2 and
  // BY1 <= BY2; touching edges count as overlap.
  return !(std::max(AX1, AX2) < BX1 || BX2 < std::min(AX1, AX2) || std::max(AY1, AY2) < BY1 ||
           BY2 < std::min(AY1, AY2));
}

Integer RectOverlapKind(Integer AX1, Integer AY1, Integer AX2, Integer AY2, Integer BX1,
                        Integer BY1, Integer BX2, Integer BY2) {
  // Only B's edge coordinates are tested, against A's spans taken as ordered. The result is 1 when
  // at least one x edge and one y edge of B fall inside but not all four do. A B that encloses A,
  // or has no edge in one of A's spans, gives 0.
  bool l = AX1 <= BX1 && BX1 <= AX2, r = AX1 <= BX2 && BX2 <= AX2;
  bool t = AY1 <= BY1 && BY1 <= AY2, b = AY1 <= BY2 && BY2 <= AY2;
  if ((l != r && (t || b)) || ((l || r) && t != b) || (l != r && t != b)) return 1;
  if (l && r && t && b) return 2;
  return 0;
}

void SnapTo45Degrees(Integer AnchorX, Integer AnchorY, Integer& X, Integer& Y) {
  // The offsets run from (X, Y) to the anchor.
  int64_t Dx = int64_t(AnchorX) - X, Dy = int64_t(AnchorY) - Y;
  int64_t e = std::llabs(Dx), f = std::llabs(Dy);
  // When one offset exceeds the other by more than 30, the point snaps onto the axis line through
  // the anchor.
  if (e + 30 < f) {
    X = AnchorX;
    return;
  }
  if (f < e - 30) {
    Y = AnchorY;
    return;
  }
  // Otherwise one coordinate moves by d so both offsets match: with anchor (0, 0) and point (-12,
  // -10), Dx is 12, Dy is 10 and d is 2, so X becomes -10.
  Integer d = static_cast<Integer>(std::llabs(e - f));
  if (Dx < 0 && Dy < 0) {
    if (e >= f) Y += d; else X += d;
  } else if (Dx > 0 && Dy > 0) {
    if (e >= f) X += d; else Y += d;
  } else if (Dx > 0) {
    if (e >= f) Y += d; else X -= d;
  } else if (Dy > 0) {
    if (e >= f) Y -= d; else X += d;
  }
}

double DistanceToLine(Integer X, Integer Y, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  // 64-bit products: the coordinates come from the mouse and can be far
  // apart.
  double Denom = std::hypot(double(Y1) - Y2, double(X2) - X1);
  // A zero-length line reduces to the distance from its single point.
  if (Denom == 0) return std::hypot(double(X) - X1, double(Y) - Y1);
  // Num is the determinant of the line direction and the point's offset, so |Num| divided by the
  // length is the perpendicular distance.
  int64_t Num = int64_t(X) * (int64_t(Y1) - Y2) + (int64_t(X2) - X1) * int64_t(Y) +
                int64_t(X1) * Y2 - int64_t(X2) * Y1;
  return std::fabs(double(Num)) / Denom;
}

double DistanceToSegment(Integer X, Integer Y, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  auto ToPoint = [&](Integer PX, Integer PY) {
    int64_t Dx = int64_t(X) - PX, Dy = int64_t(Y) - PY;
    if (std::llabs(Dx) >= 45001 || std::llabs(Dy) >= 45001) return 1000000.0;
    return std::hypot(double(Dx), double(Dy));
  };
  if (X1 == X2 && Y1 == Y2) return ToPoint(X1, Y1);
  double Len2 = (double(X2) - X1) * (double(X2) - X1) + (double(Y2) - Y1) * (double(Y2) - Y1);
  // t is the projection of the point as a fraction of the segment: past 1 the end (X2, Y2) is
  // nearest, below 0 the start is, otherwise the perpendicular foot lies on the segment.
  double t = ((double(Y2) - Y1) * (double(Y) - Y1) + (double(X) - X1) * (double(X2) - X1)) / Len2;
  if (t > 1) return ToPoint(X2, Y2);
  if (t < 0) return ToPoint(X1, Y1);
  return DistanceToLine(X, Y, X1, Y1, X2, Y2);
}

void Draw3DFrame(TCanvas* Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2,
                 TColor TopLeftColor, TColor BottomRightColor) {
  TPen* Pen = Canvas->GetPen();
  // A solid copy pen keeps earlier pen settings on the canvas from changing the frame.
  Pen->SetStyle(psSolid);
  Pen->SetMode(pmCopy);
  Pen->SetColor(TopLeftColor);
  Canvas->MoveTo(X1, Y2);
  Canvas->LineTo(X1, Y1);
  Canvas->LineTo(X2, Y1);
  Pen->SetColor(BottomRightColor);
  Canvas->MoveTo(X1, Y2);
  Canvas->LineTo(X2, Y2);
  Canvas->LineTo(X2, Y1);
}

void DrawRightShadow(TCanvas* Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2,
                     Integer Mode) {
  // w is the strip width, and the shadow starts w below Y1. Mode 3 takes the lighter of the across
  // and along gradients, so the last w rows fade out; modes other than 1 to 3 draw nothing.
  Integer w = X2 - X1 + 1;
  if (w <= 0) return;
  if (Mode == 1) {
    Canvas->FillRect(TRect{X1, Y1 + w, X2 + 1, Y2 + 1});
    return;
  }
  for (Integer k = 0; k < w; ++k) {
    // Bottom moves one pixel lower with each column, starting at Y2 - w + 3 for k = 0.
    Integer Top = Y1 + w, Bottom = Y2 - w + k + 3;
    if (Mode == 2) {
      Canvas->GetPen()->SetColor(GreyColor(ShadowLevel(k, w)));
      Canvas->MoveTo(X1 + k, Top);
      Canvas->LineTo(X1 + k, Bottom);
    } else if (Mode == 3) {
      for (Integer y = Top; y < Bottom; ++y)
        Canvas->SetPixel(X1 + k, y,
                         GreyColor(std::max(ShadowLevel(k, w), ShadowLevel(y - (Bottom - w), w))));
    }
  }
}

void DrawBottomShadow(TCanvas* Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2,
                      Integer Mode) {
  // The mirror of DrawRightShadow: the strip starts h right of X1, and each row is one pixel
  // longer than the row above.
  Integer h = Y2 - Y1 + 1;
  if (h <= 0) return;
  if (Mode == 1) {
    Canvas->FillRect(TRect{X1 + h, Y1, X2 + 1, Y2 + 1});
    return;
  }
  for (Integer k = 0; k < h; ++k) {
    Integer Left = X1 + h, Right = X2 - h + k + 3;
    if (Mode == 2) {
      Canvas->GetPen()->SetColor(GreyColor(ShadowLevel(k, h)));
      Canvas->MoveTo(Left, Y1 + k);
      Canvas->LineTo(Right, Y1 + k);
    } else if (Mode == 3) {
      for (Integer x = Left; x < Right; ++x)
        Canvas->SetPixel(x, Y1 + k,
                         GreyColor(std::max(ShadowLevel(k, h), ShadowLevel(x - (Right - h), h))));
    }
  }
}

void RGBToCIELab(const TPxRGBTriple& Pixel, Byte& L, Byte& A, Byte& B) {
  // For white, the linear values are all 1, so x = y = z = 1, every f is 1, L* is 100 and the
  // outputs are L = 255 and a = b = 0.
  double r = ToLinear(Pixel.Red), g = ToLinear(Pixel.Green), b = ToLinear(Pixel.Blue);
  double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / WhiteX;
  double y = (0.2126729 * r + 0.7151522 * g + 0.0721750 * b) / WhiteY;
  double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / WhiteZ;
  double Fx = LabF(x), Fy = LabF(y), Fz = LabF(z);
  double LStar = 116 * Fy - 16;
  L = static_cast<Byte>(std::clamp(std::lround(LStar * 255.0 / 100.0), 0L, 255L));
  // a* and b* are clamped signed values kept in a Byte, so -56 is stored as 200.
  A = static_cast<Byte>(SignedByte(500 * (Fx - Fy)));
  B = static_cast<Byte>(SignedByte(200 * (Fy - Fz)));
}

TPxRGBTriple CIELabToRGB(Byte L, Byte A, Byte B) {
  double LStar = L * 100.0 / 255.0;
  double Fy = (LStar + 16) / 116;
  // The cast reads the stored byte back as signed, so 200 means a* = -56.
  double Fx = Fy + static_cast<int8_t>(A) / 500.0;
  double Fz = Fy - static_cast<int8_t>(B) / 200.0;
  double x = WhiteX * LabFInv(Fx), y = WhiteY * LabFInv(Fy), z = WhiteZ * LabFInv(Fz);
  double r = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
  double g = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
  double b = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
  return TPxRGBTriple{FromLinear(b), FromLinear(g), FromLinear(r)};
}

bool IsWindowsXP() { return false; }

double StrToFloatTolerant(const std::string& S, double Default) {
  double Value;
  if (TryStrToFloat(S, Value)) return Value;
  // Only the first comma becomes a point, or, when there is no comma, the first point becomes a
  // comma, and the result is parsed once more.
  std::string t = S;
  if (auto p = t.find(','); p != std::string::npos)
    t[p] = '.';
  else if (auto q = t.find('.'); q != std::string::npos)
    t[q] = ',';
  else
    return Default;
  return TryStrToFloat(t, Value) ? Value : Default;
}

}  // namespace imaging
