#include "imaging/core/px_geometry.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_utils.h"
#include "platform/rtl/memory.h"

namespace imaging {

namespace {

void Progress(const TPxProgressEvent& OnProgress, TObject* Sender, Integer Done, Integer Rows) {
  if (OnProgress) OnProgress(Sender, static_cast<Integer>(Done * (100.0 / (Rows + 0.5))));
}

// A scratch bitmap that stores like Model.
void PrepareLike(TPxBitmap& Temp, TPxBitmap* Model, Integer Width, Integer Height,
                 TPxPixelKind Kind) {
  Temp.SetMemoryThreshold(Model->GetMemoryThreshold());
  Temp.Allocate(Width, Height, Kind);
}

// Mirrors the rows of Source (1-bit or whole bytes per pixel) into Dest of
// the same size and kind.
void FlipPixels(TPxBitmap* Source, TPxBitmap* Dest, Byte Direction) {
  Integer w = Source->GetWidth(), h = Source->GetHeight();
  Integer rowLength = Source->GetRowLength();
  std::vector<Byte> row;
  SetLength(row, rowLength);
  std::vector<Byte> reversed;
  if (Source->GetPixelFormat() == pxpk1Bit) SetLength(reversed, rowLength + 1);
  size_t bpp = size_t(Source->GetBitCount() / 8);
  for (Integer y = 0; y < h; ++y) {
    // One row view per bitmap: copy the source row before fetching Dest's.
    std::memcpy(row.data(), Source->GetScanline(Direction == 1 ? h - 1 - y : y), row.size());
    Byte* dst = Dest->GetScanline(y);
    if (Direction == 1) {
      std::memcpy(dst, row.data(), row.size());
    } else if (Source->GetPixelFormat() == pxpk1Bit) {
      Integer bytes = (w + 7) / 8, spare = (8 - w % 8) % 8;
      for (Integer i = 0; i < bytes; ++i) reversed[size_t(i)] = BitReverseTable[row[size_t(bytes - 1 - i)]];
      // The row's padding bits end clear.
      std::memset(dst, 0, size_t(rowLength));
      if (spare == 0)
        std::memcpy(dst, reversed.data(), size_t(bytes));
      else
        CopyBitRange(dst, reversed.data(), 0, bytes, w, spare);
    } else {
      for (Integer x = 0; x < w; ++x)
        std::memcpy(dst + size_t(x) * bpp, row.data() + size_t(w - 1 - x) * bpp, bpp);
    }
  }
}

// Dest becomes Source turned by a quarter: counter-clockwise sends source
// (x, y) to (y, width - 1 - x), clockwise to (height - 1 - y, x).
void TurnPixels(TPxBitmap* Source, TPxBitmap* Dest, bool Clockwise,
                const TPxProgressEvent& OnProgress = {}, TObject* Sender = nullptr) {
  TPxPixelKind kind = Source->GetPixelFormat();
  Integer w = Source->GetWidth(), h = Source->GetHeight();
  Dest->Allocate(h, w, kind);
  if (Dest->GetWidth() != h || Dest->GetHeight() != w || kind == pxpkNone) return;
  if (kind == pxpk8Palette)
    for (Integer i = 0; i < Source->GetPaletteCount(); ++i)
      Dest->SetPaletteEntry(i, Source->GetPaletteEntry(i));
  size_t bpp = size_t(Source->GetBitCount() / 8);
  std::vector<Byte> row;
  SetLength(row, Dest->GetRowLength());
  // Dest row r reads one source column, top to bottom or bottom to top.
  for (Integer r = 0; r < w; ++r) {
    Integer column = Clockwise ? r : w - 1 - r;
    if (kind == pxpk1Bit) std::memset(row.data(), 0, row.size());
    for (Integer c = 0; c < h; ++c) {
      const Byte* src = Source->GetScanline(Clockwise ? h - 1 - c : c);
      if (kind == pxpk1Bit) {
        if (GetRowBit(src, column)) SetRowBit(row.data(), c, true);
      } else {
        std::memcpy(row.data() + size_t(c) * bpp, src + size_t(column) * bpp, bpp);
      }
    }
    std::memcpy(Dest->GetScanline(r), row.data(), row.size());
    Progress(OnProgress, Sender, r + 1, w);
  }
}

// Result becomes Image turned by Turns quarter turns counter-clockwise
// (1..3); a half turn is two mirrors.
void TurnInto(TPxBitmap* Image, TPxBitmap* Result, Integer Turns,
              const TPxProgressEvent& OnProgress, TObject* Sender) {
  Result->SetMemoryThreshold(Image->GetMemoryThreshold());
  if (Turns != 2) {
    TurnPixels(Image, Result, Turns == 3, OnProgress, Sender);
    return;
  }
  Integer w = Image->GetWidth(), h = Image->GetHeight();
  TPxBitmap half;
  PrepareLike(half, Image, w, h, Image->GetPixelFormat());
  Result->Allocate(w, h, Image->GetPixelFormat());
  FlipPixels(Image, &half, 0);
  FlipPixels(&half, Result, 1);
  for (Integer i = 0; i < Image->GetPaletteCount(); ++i)
    Result->SetPaletteEntry(i, Image->GetPaletteEntry(i));
  Progress(OnProgress, Sender, 1, 1);
}

// Turns the image and its alpha channel; Full and the dither method stay.
void TurnImage(TPxBitmap* Bitmap, Integer Turns, const TPxProgressEvent& OnProgress,
               TObject* Sender) {
  if (Bitmap->GetWidth() <= 0 || Bitmap->GetHeight() <= 0) return;
  TPxBitmap turned;
  TurnInto(Bitmap, &turned, Turns, OnProgress, Sender);
  if (Bitmap->HasAlphaChannel()) {
    TPxBitmap* alpha = Bitmap->GetAlphaChannel();
    TPxBitmap* turnedAlpha = turned.GetAlphaChannel();
    TurnInto(alpha, turnedAlpha, Turns, {}, nullptr);
    turnedAlpha->SetFull(alpha->GetFull());
  }
  turned.SetFull(Bitmap->GetFull());
  turned.SetBWDitherMethod(Bitmap->GetBWDitherMethod());
  Bitmap->Assign(&turned);
}

}  // namespace

void FlipBitmap(TPxBitmap* Bitmap, Byte Direction) {
  TPxPixelKind kind = Bitmap->GetPixelFormat();
  if ((kind != pxpk24RGB && kind != pxpk1Bit) || Direction > 1) return;
  if (Bitmap->GetWidth() <= 0 || Bitmap->GetHeight() <= 0) return;
  TPxBitmap flipped;
  PrepareLike(flipped, Bitmap, Bitmap->GetWidth(), Bitmap->GetHeight(), kind);
  FlipPixels(Bitmap, &flipped, Direction);
  if (Bitmap->HasAlphaChannel()) {
    TPxBitmap* alpha = Bitmap->GetAlphaChannel();
    FlipPixels(alpha, flipped.GetAlphaChannel(), Direction);
    flipped.GetAlphaChannel()->SetFull(alpha->GetFull());
  }
  flipped.SetFull(Bitmap->GetFull());
  Bitmap->Assign(&flipped);
}

void RotateBitmap90CW(TPxBitmap* Source, TPxBitmap* Dest) {
  if (Source != Dest) TurnPixels(Source, Dest, true);
}

void RotateBitmap90CCW(TPxBitmap* Source, TPxBitmap* Dest) {
  if (Source != Dest) TurnPixels(Source, Dest, false);
}

void RotateBitmap(TPxBitmap* Bitmap, Byte Antialias, TObject* Sender,
                  const TPxProgressEvent& OnProgress, TPxRGBTriple Background, double Angle) {
  (void)Antialias;
  if (Angle == 0 || !std::isfinite(Angle)) return;
  TPxPixelKind kind = Bitmap->GetPixelFormat();
  if (kind == pxpkNone) return;
  // Whole thousandths of a degree, reduced to one turn either way.
  double a = double(std::fmod(std::trunc(Angle * 1000), 360000.0)) / 1000;
  Integer turns = 0;
  for (; a > 45; a -= 90) ++turns;
  for (; a < -45; a += 90) --turns;
  turns = ((turns % 4) + 4) % 4;
  if (turns == 0) return;
  if (kind == pxpk1Bit && turns != 2) {
    bool fillWhite = Background.Red != 0 && Background.Green != 0 && Background.Blue != 0;
    RotateBilevel(Bitmap, fillWhite, Sender, OnProgress, turns == 1 ? 90 : -90);
    return;
  }
  TurnImage(Bitmap, turns, OnProgress, Sender);
}

void RotateBilevel(TPxBitmap* Bitmap, bool FillWhite, TObject* Sender,
                   const TPxProgressEvent& OnProgress, double Angle) {
  (void)FillWhite;
  if (Bitmap->GetPixelFormat() != pxpk1Bit) return;
  if (Angle == 90)
    TurnImage(Bitmap, 1, OnProgress, Sender);
  else if (Angle == -90 || Angle == 270)
    TurnImage(Bitmap, 3, OnProgress, Sender);
}

void ResampleNearest(TPxBitmap* Source, TPxBitmap* Dest) {
  TPxPixelKind kind = Source->GetPixelFormat();
  Integer sw = Source->GetWidth(), sh = Source->GetHeight();
  Integer dw = Dest->GetWidth(), dh = Dest->GetHeight();
  if (kind == pxpkNone || Dest->GetPixelFormat() != kind || sw <= 0 || sh <= 0 || dw <= 0 ||
      dh <= 0)
    return;
  std::vector<Integer> columns;
  SetLength(columns, dw);
  double ratio = double(sw) / dw;
  for (Integer i = 0; i < dw; ++i) columns[size_t(i)] = IntMin(Integer(i * ratio), sw - 1);
  double rowRatio = double(sh) / dh;
  std::vector<Byte> row;
  SetLength(row, Source->GetRowLength());
  Integer lastRow = -1;
  size_t bpp = size_t(Source->GetBitCount() / 8);
  for (Integer j = 0; j < dh; ++j) {
    Integer sourceRow = IntMin(Integer(j * rowRatio), sh - 1);
    if (sourceRow != lastRow) {
      std::memcpy(row.data(), Source->GetScanline(sourceRow), row.size());
      lastRow = sourceRow;
    }
    Byte* dst = Dest->GetScanline(j);
    if (kind == pxpk1Bit) {
      for (Integer i = 0; i < dw; ++i) SetRowBit(dst, i, GetRowBit(row.data(), columns[size_t(i)]));
    } else if (bpp == 1) {
      for (Integer i = 0; i < dw; ++i) dst[i] = row[size_t(columns[size_t(i)])];
    } else {
      for (Integer i = 0; i < dw; ++i)
        std::memcpy(dst + size_t(i) * bpp, row.data() + size_t(columns[size_t(i)]) * bpp, bpp);
    }
  }
}

}  // namespace imaging
