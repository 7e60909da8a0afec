/*
 * Implements colour routines over TPxBitmap rows: the mean colour, two ways to reach 1 bit (a
 * luminance threshold and the 8 x 8 ordered matrix), and expansion of 1-bit platform bitmaps. It
 * also holds the exact two-colour reduction and the palette, row, quantising and greying helpers.
 * The in-place 1-bit conversions build a separate 1-bit TPxBitmap and hand it back through
 * AssignWithoutAlpha, so the original is replaced only after every row is written. Row loops
 * report progress after each row through the shared Progress helper, which does nothing without a
 * handler. Pixels of any kind are read through GetPixelRGB, while the 24-bit-only routines work on
 * raw rows.
 */
#include "imaging/core/px_color_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_containers.h"
#include "imaging/core/px_quantizer.h"
#include "platform/graphics/bitmap.h"

namespace imaging {

// Holds each value 0..63 once, so a level L on 0..63 compared against the cell sets exactly L of
// every 8 x 8 block. ConvertRows uses the same matrix with the same rule.
const Byte DitherMatrix[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

namespace {

// Percent after each row: trunc(rows done * 100 / (rows + 0.5)).
void Progress(const TPxProgressEvent& OnProgress, TObject* Sender, Integer Done, Integer Rows) {
  // Dividing by rows + 0.5 keeps the last report below 100: 10 rows end at 95 and 1 row at 66.
  if (OnProgress) OnProgress(Sender, static_cast<Integer>(Done * (100.0 / (Rows + 0.5))));
}

}  // namespace

// Averages each row first with truncation, then averages the row means with truncation again. This
// can fall below the exact mean: a red row of 1, 1, 0 gives a row mean of 0, not 0.67.
void AverageColor(TPxBitmap* Bitmap, Integer& R, Integer& G, Integer& B) {
  Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
  TPxPixelKind Kind = Bitmap->GetPixelFormat();
  if (w <= 0 || h <= 0 || Kind == pxpkNone) {
    R = G = B = 128;
    return;
  }
  int64_t Tr = 0, Tg = 0, Tb = 0;
  for (Integer y = 0; y < h; ++y) {
    int64_t Sr = 0, Sg = 0, Sb = 0;
    for (Integer x = 0; x < w; ++x) {
      TPxRGBTriple c = Bitmap->GetPixelRGB(x, y);
      Sr += c.Red;
      Sg += c.Green;
      Sb += c.Blue;
    }
    Tr += Sr / w;
    Tg += Sg / w;
    Tb += Sb / w;
  }
  R = Integer(Tr / h);
  G = Integer(Tg / h);
  B = Integer(Tb / h);
}

void ThresholdToBilevel(TPxBitmap* Source, TPxBitmap* Dest, Integer Threshold,
                        const TPxProgressEvent& OnProgress, TObject* Sender) {
  if (Source->GetPixelFormat() == pxpk1Bit) {
    Dest->AssignWithoutAlpha(Source);
    return;
  }
  Integer r, g, b;
  if (Threshold == -1) {
    AverageColor(Source, r, g, b);
    // The mean colour goes through RGBToGray, so the threshold is on the same 0..255 scale as the
    // pixel luminances compared below.
    Threshold = RGBToGray(MakeRGB(Byte(r), Byte(g), Byte(b)));
  }
  Integer w = Source->GetWidth(), h = Source->GetHeight();
  TPxPixelKind Kind = Source->GetPixelFormat();
  for (Integer y = 0; y < h; ++y) {
    // Kinds other than palette, the two greys and 24-bit stop before the first row and leave Dest
    // unwritten.
    if (Kind != pxpk8Palette && Kind != pxpk8Gray && Kind != pxpk16Gray && Kind != pxpk24RGB)
      break;
    // Dest must already be a 1-bit image at least Source's width. Each row is built in a zeroed
    // buffer of Dest's row length and copied whole, padding included.
    std::vector<Byte> Bits(size_t(Dest->GetRowLength()), 0);
    for (Integer x = 0; x < w; ++x) {
      TPxRGBTriple c = Source->GetPixelRGB(x, y);
      // Grey kinds use the red component as their level, and colour kinds go through RGBToGray.
      Integer l = Kind == pxpk24RGB || Kind == pxpk8Palette ? RGBToGray(c) : c.Red;
      SetRowBit(Bits.data(), x, l >= Threshold);
    }
    std::memcpy(Dest->GetScanline(y), Bits.data(), Bits.size());
    Progress(OnProgress, Sender, y + 1, h);
  }
}

void ThresholdTo1Bit(TPxBitmap* Bitmap, Integer Threshold, const TPxProgressEvent& OnProgress,
                     TObject* Sender) {
  if (Bitmap->GetPixelFormat() != pxpk24RGB) return;
  TPxBitmap Bilevel;
  // Bilevel gets Source's size in 1 bit first, because ThresholdToBilevel writes into existing
  // rows.
  Bilevel.Allocate(Bitmap->GetWidth(), Bitmap->GetHeight(), pxpk1Bit);
  ThresholdToBilevel(Bitmap, &Bilevel, Threshold, OnProgress, Sender);
  Bitmap->AssignWithoutAlpha(&Bilevel);
}

void OrderedDitherTo1Bit(TPxBitmap* Bitmap, const TPxProgressEvent& OnProgress, TObject* Sender) {
  if (Bitmap->GetPixelFormat() != pxpk24RGB) return;
  Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
  TPxBitmap Bilevel;
  Bilevel.Allocate(w, h, pxpk1Bit);
  for (Integer y = 0; y < h; ++y) {
    const auto* Src = reinterpret_cast<const TPxRGBTriple*>(Bitmap->GetScanline(y));
    Byte* Dst = Bilevel.GetScanline(y);
    std::memset(Dst, 0, size_t(Bilevel.GetRowLength()));
    for (Integer x = 0; x < w; ++x)
      if ((RGBToGray(Src[x]) >> 2) > DitherMatrix[x & 7][y & 7]) SetRowBit(Dst, x, true);
    Progress(OnProgress, Sender, y + 1, h);
  }
  Bitmap->AssignWithoutAlpha(&Bilevel);
}

void Expand1BitTo24Bit(TBitmap* Source, TBitmap* Dest, const TPxProgressEvent& OnProgress,
                       TObject* Sender) {
  Integer w = Source->GetWidth(), h = Source->GetHeight();
  // Dest is made 1 x 1 before the format change and only then sized to Source. Source is read as 1
  // bit per pixel whatever its format.
  Dest->SetSize(1, 1);
  Dest->SetPixelFormat(pf24bit);
  Dest->SetSize(w, h);
  static const TPxRGBTriple White = MakeRGB(255, 255, 255), Black{};
  for (Integer y = 0; y < h; ++y) {
    const auto* Src = static_cast<const Byte*>(Source->GetScanLine(y));
    auto* Dst = static_cast<TPxRGBTriple*>(Dest->GetScanLine(y));
    for (Integer x = 0; x < w; ++x) Dst[x] = GetRowBit(Src, x) ? White : Black;
    Progress(OnProgress, Sender, y + 1, h);
  }
}

std::unique_ptr<TPxBitmap> ReduceToTwoColors(TPxBitmap* Bitmap, TPxRGBTriple& Color0,
                                             TPxRGBTriple& Color1) {
  const Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
  if (w <= 0 || h <= 0 || Bitmap->GetPixelFormat() == pxpkNone) return nullptr;
  // A hash set of 2^13 buckets over RGB packed into 24 bits, counting distinct colours.
  THash1 Colors(13);
  auto Result = std::make_unique<TPxBitmap>();
  Result->Allocate(w, h, pxpk1Bit);
  auto Pack = [](const TPxRGBTriple& C) {
    return Cardinal(C.Red) << 16 | Cardinal(C.Green) << 8 | C.Blue;
  };
  std::vector<Byte> Bits(size_t(Result->GetRowLength()));
  // The check comes before each row: the row where a third colour appears
  // is still finished.
  for (Integer y = 0; y < h && Colors.GetCount() <= 2; ++y) {
    std::fill(Bits.begin(), Bits.end(), Byte(0));
    for (Integer x = 0; x < w; ++x) {
      const TPxRGBTriple c = Bitmap->GetPixelRGB(x, y);
      if (Colors.Insert(Pack(c))) {
        // The first new colour becomes Color0 and any later one Color1, so both out-parameters may
        // be written even when nullptr is returned.
        if (Colors.GetCount() == 1)
          Color0 = c;
        else
          Color1 = c;
      }
      // A pixel is set unless it equals Color0, which the very first pixel fixes.
      if (!(c == Color0)) SetRowBit(Bits.data(), x, true);
    }
    std::memcpy(Result->GetScanline(y), Bits.data(), Bits.size());
  }
  // One colour, or more than two, gives no result.
  if (Colors.GetCount() != 2) return nullptr;
  // Luminances rounded half to even, as the file writers always did.
  auto Luma = [](const TPxRGBTriple& C) {
    return std::nearbyint((21.0 * C.Red + 71.0 * C.Green + 8.0 * C.Blue) / 100.0);
  };
  // Luma is on 0..255. When the second colour is darker, every bit including padding is inverted
  // and the colours swap. White seen first and then black gives luma 255 and 0, so black becomes
  // Color0 on the clear bits. Equal lumas keep the first colour seen.
  if (Luma(Color1) < Luma(Color0)) {
    InvertBitmap(Result.get());
    std::swap(Color0, Color1);
  }
  return Result;
}

void InvertBitmap(TPxBitmap* Bitmap) {
  const Integer h = Bitmap->GetHeight(), n = Bitmap->GetRowLength();
  for (Integer y = 0; y < h; ++y) {
    Byte* Row = Bitmap->GetScanline(y);
    for (Integer i = 0; i < n; ++i) Row[i] = Byte(~Row[i]);
  }
}

void SwapRedBluePalette(TPxRGBTriple* Palette, Integer Count) {
  for (Integer i = 0; i < Count; ++i) std::swap(Palette[i].Red, Palette[i].Blue);
}

void SwapRedBlueRow(Byte* Row, Integer Count) {
  for (Integer i = 0; i < Count; ++i) std::swap(Row[3 * i], Row[3 * i + 2]);
}

Integer NearestPaletteIndex(const TPxRGBTriple* Palette, Integer Count, const TPxRGBTriple& Color) {
  // Starting at 1000, above the largest distance 3 * 255 = 765, means the first entry is always
  // taken. The strict comparison keeps the earliest of equally near entries.
  Integer Best = 1000, Result = 0;
  for (Integer i = 0; i < Count; ++i) {
    Integer d = std::abs(Integer(Color.Red) - Palette[i].Red) +
                std::abs(Integer(Color.Green) - Palette[i].Green) +
                std::abs(Integer(Color.Blue) - Palette[i].Blue);
    if (d < Best) {
      Best = d;
      Result = i;
    }
  }
  return Result;
}

void QuantizeBitmap(TPxBitmap* Bitmap, Integer NColors, TPxRGBTriple* Palette,
                    const TPxProgressEvent& OnProgress, TObject* Sender) {
  if (Bitmap->GetPixelFormat() != pxpk24RGB || NColors < 1) return;
  // The quantiser writes 256 entries for a grey image whatever NColors is.
  std::vector<TPxRGBTriple> Own;
  TPxRGBTriple* Entries = Palette;
  if (Entries == nullptr) {
    Own.resize(size_t(std::max<Integer>(NColors, 256)));
    Entries = Own.data();
  }
  TPxQuantizer Quantizer(Bitmap, Entries, NColors, -1, 0);
  const Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
  // Count bounds the accepted indices: the whole size of the own buffer, or NColors for a caller's
  // palette.
  const Integer Count = Palette == nullptr ? static_cast<Integer>(Own.size()) : NColors;
  for (Integer y = 0; y < h; ++y) {
    auto* Row = reinterpret_cast<TPxRGBTriple*>(Bitmap->GetScanline(y));
    for (Integer x = 0; x < w; ++x) {
      Integer Index = Quantizer.ColorIndex(Row[x]);
      // An index outside the palette never reads past it.
      if (Index < 0 || Index >= Count) Index = 0;
      // Each pixel is replaced by its palette colour, so the image stays 24-bit with colours only
      // from the first Count entries.
      Row[x] = Entries[Index];
    }
    Progress(OnProgress, Sender, y + 1, h);
  }
}

void ConvertRectToGray(TPxBitmap* Bitmap, Integer X1, Integer Y1, Integer X2, Integer Y2,
                       const TPxProgressEvent& OnProgress, TObject* Sender) {
  if (Bitmap->GetPixelFormat() != pxpk24RGB) return;
  // X2 and Y2 are limited only from above and X1 and Y1 only from below at 0. An empty or inverted
  // range writes nothing and reports no progress.
  X2 = std::min(X2, Bitmap->GetWidth());
  Y2 = std::min(Y2, Bitmap->GetHeight());
  X1 = std::max<Integer>(X1, 0);
  Y1 = std::max<Integer>(Y1, 0);
  for (Integer y = Y1; y < Y2; ++y) {
    auto* Row = reinterpret_cast<TPxRGBTriple*>(Bitmap->GetScanline(y));
    for (Integer x = X1; x < X2; ++x) {
      Byte l = RGBToGray(Row[x]);
      Row[x] = TPxRGBTriple{l, l, l};
    }
    // Progress counts rows of the rectangle, not of the image.
    Progress(OnProgress, Sender, y - Y1 + 1, Y2 - Y1);
  }
}

}  // namespace imaging
