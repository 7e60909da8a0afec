/*
 * Mirrors, quarter-turns and nearest-neighbour resizes TPxBitmap images. Rows pass through scratch
 * vectors, so a row from one bitmap is never held while another row of the same bitmap is fetched.
 * The public functions check kind and size, then call the anonymous helpers. FlipPixels mirrors
 * rows, and TurnPixels builds each destination row from one source column. TurnInto picks either
 * one TurnPixels pass or two mirrors, and TurnImage turns the alpha channel too before assigning
 * the result back. RotateBitmap first reduces its angle to a count of quarter turns.
 */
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
  // Dividing by Rows + 0.5 keeps the last report under 100. For example, 10 of 10 rows reports 95,
  // and 1 of 1 reports 66.
  if (OnProgress) OnProgress(Sender, static_cast<Integer>(Done * (100.0 / (Rows + 0.5))));
}

// A scratch bitmap that stores like Model.
void PrepareLike(TPxBitmap& Temp, TPxBitmap* Model, Integer Width, Integer Height,
                 TPxPixelKind Kind) {
  // The threshold is copied before Allocate so the allocation uses the model's storage setting.
  Temp.SetMemoryThreshold(Model->GetMemoryThreshold());
  Temp.Allocate(Width, Height, Kind);
}

// Mirrors the rows of Source (1-bit or whole bytes per pixel) into Dest of
// the same size and kind.
void FlipPixels(TPxBitmap* Source, TPxBitmap* Dest, Byte Direction) {
  Integer w = Source->GetWidth(), h = Source->GetHeight();
  Integer RowLength = Source->GetRowLength();
  std::vector<Byte> Row;
  SetLength(Row, RowLength);
  std::vector<Byte> Reversed;
  // The extra byte gives the bit copy room to read one byte past the last whole byte.
  if (Source->GetPixelFormat() == pxpk1Bit) SetLength(Reversed, RowLength + 1);
  // Zero for 1-bit images, which use the bit path instead.
  size_t Bpp = size_t(Source->GetBitCount() / 8);
  for (Integer y = 0; y < h; ++y) {
    // One row view per bitmap: copy the source row before fetching Dest's.
    std::memcpy(Row.data(), Source->GetScanline(Direction == 1 ? h - 1 - y : y), Row.size());
    Byte* Dst = Dest->GetScanline(y);
    if (Direction == 1) {
      std::memcpy(Dst, Row.data(), Row.size());
    } else if (Source->GetPixelFormat() == pxpk1Bit) {
      // Reversing Bytes bytes and each byte's bits puts the w pixels at the end of the row, Spare
      // bits in from the start. Example: w = 10 gives Bytes 2 and Spare 6, so the copy shifts them
      // back by 6 to start at bit 0.
      Integer Bytes = (w + 7) / 8, Spare = (8 - w % 8) % 8;
      for (Integer i = 0; i < Bytes; ++i) Reversed[size_t(i)] = BitReverseTable[Row[size_t(Bytes - 1 - i)]];
      // The row's padding bits end clear.
      std::memset(Dst, 0, size_t(RowLength));
      if (Spare == 0)
        std::memcpy(Dst, Reversed.data(), size_t(Bytes));
      else
        CopyBitRange(Dst, Reversed.data(), 0, Bytes, w, Spare);
    } else {
      for (Integer x = 0; x < w; ++x)
        std::memcpy(Dst + size_t(x) * Bpp, Row.data() + size_t(w - 1 - x) * Bpp, Bpp);
    }
  }
}

// Dest becomes Source turned by a quarter: counter-clockwise sends source
// (x, y) to (y, width - 1 - x), clockwise to (height - 1 - y, x).
void TurnPixels(TPxBitmap* Source, TPxBitmap* Dest, bool Clockwise,
                const TPxProgressEvent& OnProgress = {}, TObject* Sender = nullptr) {
  TPxPixelKind Kind = Source->GetPixelFormat();
  Integer w = Source->GetWidth(), h = Source->GetHeight();
  Dest->Allocate(h, w, Kind);
  // Stops if Dest could not take the swapped size, or if the kind has no pixel layout.
  if (Dest->GetWidth() != h || Dest->GetHeight() != w || Kind == pxpkNone) return;
  if (Kind == pxpk8Palette)
    for (Integer i = 0; i < Source->GetPaletteCount(); ++i)
      Dest->SetPaletteEntry(i, Source->GetPaletteEntry(i));
  size_t Bpp = size_t(Source->GetBitCount() / 8);
  std::vector<Byte> Row;
  SetLength(Row, Dest->GetRowLength());
  // Dest row r reads one source column, top to bottom or bottom to top.
  for (Integer r = 0; r < w; ++r) {
    Integer Column = Clockwise ? r : w - 1 - r;
    // The 1-bit path only sets bits, so the row must start all zero.
    if (Kind == pxpk1Bit) std::memset(Row.data(), 0, Row.size());
    for (Integer c = 0; c < h; ++c) {
      // Clockwise reads the column bottom to top, so Dest row r at position c holds Source(r,
      // h-1-c). Counter-clockwise reads column w-1-r top to bottom.
      const Byte* Src = Source->GetScanline(Clockwise ? h - 1 - c : c);
      if (Kind == pxpk1Bit) {
        if (GetRowBit(Src, Column)) SetRowBit(Row.data(), c, true);
      } else {
        std::memcpy(Row.data() + size_t(c) * Bpp, Src + size_t(Column) * Bpp, Bpp);
      }
    }
    // Dest's row is fetched only after the whole row is built, so only one Source scanline is in
    // use at a time while reading.
    std::memcpy(Dest->GetScanline(r), Row.data(), Row.size());
    Progress(OnProgress, Sender, r + 1, w);
  }
}

// Result becomes Image turned by Turns quarter turns counter-clockwise
// (1..3); a half turn is two mirrors.
void TurnInto(TPxBitmap* Image, TPxBitmap* Result, Integer Turns,
              const TPxProgressEvent& OnProgress, TObject* Sender) {
  Result->SetMemoryThreshold(Image->GetMemoryThreshold());
  if (Turns != 2) {
    // Turns 3 is one clockwise pass; Turns 1 is one counter-clockwise pass.
    TurnPixels(Image, Result, Turns == 3, OnProgress, Sender);
    return;
  }
  Integer w = Image->GetWidth(), h = Image->GetHeight();
  TPxBitmap Half;
  PrepareLike(Half, Image, w, h, Image->GetPixelFormat());
  Result->Allocate(w, h, Image->GetPixelFormat());
  // A left-right mirror into Half and then a top-bottom mirror into Result give the half turn.
  // FlipPixels copies whole bytes per pixel, so palette kinds work too.
  FlipPixels(Image, &Half, 0);
  FlipPixels(&Half, Result, 1);
  for (Integer i = 0; i < Image->GetPaletteCount(); ++i)
    Result->SetPaletteEntry(i, Image->GetPaletteEntry(i));
  // The half turn reports progress only once, at the end.
  Progress(OnProgress, Sender, 1, 1);
}

// Turns the image and its alpha channel; Full and the dither method stay.
void TurnImage(TPxBitmap* Bitmap, Integer Turns, const TPxProgressEvent& OnProgress,
               TObject* Sender) {
  if (Bitmap->GetWidth() <= 0 || Bitmap->GetHeight() <= 0) return;
  TPxBitmap Turned;
  TurnInto(Bitmap, &Turned, Turns, OnProgress, Sender);
  if (Bitmap->HasAlphaChannel()) {
    TPxBitmap* Alpha = Bitmap->GetAlphaChannel();
    TPxBitmap* TurnedAlpha = Turned.GetAlphaChannel();
    // The alpha channel turns the same way but reports no progress.
    TurnInto(Alpha, TurnedAlpha, Turns, {}, nullptr);
    TurnedAlpha->SetFull(Alpha->GetFull());
  }
  Turned.SetFull(Bitmap->GetFull());
  Turned.SetBWDitherMethod(Bitmap->GetBWDitherMethod());
  // Turned replaces the contents of Bitmap, so the caller's object keeps its identity.
  Bitmap->Assign(&Turned);
}

}  // namespace

void FlipBitmap(TPxBitmap* Bitmap, Byte Direction) {
  TPxPixelKind Kind = Bitmap->GetPixelFormat();
  // Only 24-bit and 1-bit images are mirrored, and any Direction above 1 is ignored.
  if ((Kind != pxpk24RGB && Kind != pxpk1Bit) || Direction > 1) return;
  if (Bitmap->GetWidth() <= 0 || Bitmap->GetHeight() <= 0) return;
  TPxBitmap Flipped;
  PrepareLike(Flipped, Bitmap, Bitmap->GetWidth(), Bitmap->GetHeight(), Kind);
  FlipPixels(Bitmap, &Flipped, Direction);
  if (Bitmap->HasAlphaChannel()) {
    TPxBitmap* Alpha = Bitmap->GetAlphaChannel();
    FlipPixels(Alpha, Flipped.GetAlphaChannel(), Direction);
    Flipped.GetAlphaChannel()->SetFull(Alpha->GetFull());
  }
  Flipped.SetFull(Bitmap->GetFull());
  Bitmap->Assign(&Flipped);
}

void RotateBitmap90CW(TPxBitmap* Source, TPxBitmap* Dest) {
  // Source and Dest must be different objects, because TurnPixels resizes Dest before it reads
  // Source.
  if (Source != Dest) TurnPixels(Source, Dest, true);
}

void RotateBitmap90CCW(TPxBitmap* Source, TPxBitmap* Dest) {
  if (Source != Dest) TurnPixels(Source, Dest, false);
}

void RotateBitmap(TPxBitmap* Bitmap, Byte Antialias, TObject* Sender,
                  const TPxProgressEvent& OnProgress, TPxRGBTriple Background, double Angle) {
  (void)Antialias;
  if (Angle == 0 || !std::isfinite(Angle)) return;
  TPxPixelKind Kind = Bitmap->GetPixelFormat();
  if (Kind == pxpkNone) return;
  // Whole thousandths of a degree, reduced to one turn either way.
  double a = double(std::fmod(std::trunc(Angle * 1000), 360000.0)) / 1000;
  Integer Turns = 0;
  // Each step removes 90 degrees while more than 45 remain, so 135 is one turn (45 is left over)
  // and 136 is two. Example: -100 gives Turns -1, which the modulo below turns into 3.
  for (; a > 45; a -= 90) ++Turns;
  for (; a < -45; a += 90) --Turns;
  Turns = ((Turns % 4) + 4) % 4;
  if (Turns == 0) return;
  if (Kind == pxpk1Bit && Turns != 2) {
    // White only when all three channels are non-zero. RotateBilevel ignores this value.
    bool FillWhite = Background.Red != 0 && Background.Green != 0 && Background.Blue != 0;
    // 1-bit quarter turns go through RotateBilevel with 90 for one counter-clockwise turn and -90
    // for three. A 1-bit half turn falls through to TurnImage.
    RotateBilevel(Bitmap, FillWhite, Sender, OnProgress, Turns == 1 ? 90 : -90);
    return;
  }
  TurnImage(Bitmap, Turns, OnProgress, Sender);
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
  TPxPixelKind Kind = Source->GetPixelFormat();
  Integer Sw = Source->GetWidth(), Sh = Source->GetHeight();
  Integer Dw = Dest->GetWidth(), Dh = Dest->GetHeight();
  if (Kind == pxpkNone || Dest->GetPixelFormat() != Kind || Sw <= 0 || Sh <= 0 || Dw <= 0 ||
      Dh <= 0)
    return;
  std::vector<Integer> Columns;
  SetLength(Columns, Dw);
  double Ratio = double(Sw) / Dw;
  // Columns are mapped once for every row. Example: Sw 3 and Dw 5 give a ratio of 0.6 and columns
  // 0, 0, 1, 1, 2; IntMin keeps rounding from passing Sw - 1.
  for (Integer i = 0; i < Dw; ++i) Columns[size_t(i)] = IntMin(Integer(i * Ratio), Sw - 1);
  double RowRatio = double(Sh) / Dh;
  std::vector<Byte> Row;
  SetLength(Row, Source->GetRowLength());
  Integer LastRow = -1;
  size_t Bpp = size_t(Source->GetBitCount() / 8);
  for (Integer j = 0; j < Dh; ++j) {
    Integer SourceRow = IntMin(Integer(j * RowRatio), Sh - 1);
    // When enlarging, several destination rows share one source row, so the copy is made only when
    // the source row changes.
    if (SourceRow != LastRow) {
      std::memcpy(Row.data(), Source->GetScanline(SourceRow), Row.size());
      LastRow = SourceRow;
    }
    Byte* Dst = Dest->GetScanline(j);
    if (Kind == pxpk1Bit) {
      // SetRowBit writes both clear and set bits, so Dest's earlier contents do not matter.
      for (Integer i = 0; i < Dw; ++i) SetRowBit(Dst, i, GetRowBit(Row.data(), Columns[size_t(i)]));
    } else if (Bpp == 1) {
      for (Integer i = 0; i < Dw; ++i) Dst[i] = Row[size_t(Columns[size_t(i)])];
    } else {
      for (Integer i = 0; i < Dw; ++i)
        std::memcpy(Dst + size_t(i) * Bpp, Row.data() + size_t(Columns[size_t(i)]) * Bpp, Bpp);
    }
  }
}

}  // namespace imaging
