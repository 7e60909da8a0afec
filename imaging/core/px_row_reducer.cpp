/*
 * Chooses whole reduction factors for a picture and a box, then adds source pixels as rows arrive
 * into one blue, green and red sum per result pixel, and turns those sums into rounded averages at
 * the end. For picks the factors. Cost gives the bytes a reducer with those factors holds, using
 * the same ceiling division the constructor sizes its sums with. The Add routines only add to the
 * sums, so rows can arrive in any order. Finish divides each sum by the number of source pixels
 * its cell really covers.
 */
#include "imaging/core/px_row_reducer.h"

#include <algorithm>
#include <cstring>

#include "imaging/core/px_bitmap.h"
#include "platform/rtl/memory.h"

namespace imaging {

// Empty sides, or a picture already inside the box, give the default 1 and 1. Example: 4000 x 3000
// into 160 x 120 gives Z 0.04, a fitted size of 160 x 120 and both factors 25, which makes 19200
// cells, well within four boxes, so 25 and 25 are kept.
TPxReduction TPxReduction::For(Integer Width, Integer Height, Integer BoxWidth,
                               Integer BoxHeight) {
  TPxReduction By;
  if (Width <= 0 || Height <= 0 || BoxWidth <= 0 || BoxHeight <= 0) return By;
  if (Width <= BoxWidth && Height <= BoxHeight) return By;
  const double Z = std::min(double(BoxWidth) / Width, double(BoxHeight) / Height);
  const auto FitWidth = std::max<Integer>(1, Integer(Width * Z));
  const auto FitHeight = std::max<Integer>(1, Integer(Height * Z));
  // Each side, divided and rounded up, stays at least its fitted size.
  By.X = std::max<Integer>(1, Width / FitWidth);
  By.Y = std::max<Integer>(1, Height / FitHeight);
  // One factor keeps the proportions, unless the side that allows less
  // (one only a few pixels long once fitted) would leave the other far
  // longer than the box.
  const Integer Common = std::min(By.X, By.Y);
  const int64_t Cells =
      ((int64_t{Width} + Common - 1) / Common) * ((int64_t{Height} + Common - 1) / Common);
  // Example: 1000000 x 10 into 100 x 100 gives factors 10000 and 10. The common 10 would leave
  // 100000 cells, more than four times the box's 10000, so the two factors stay apart.
  if (Cells <= int64_t{4} * BoxWidth * BoxHeight) By.X = By.Y = Common;
  return By;
}

int64_t TPxRowReducer::Cost(Integer Width, Integer Height, TPxReduction By) {
  if (Width <= 0 || Height <= 0 || By.X <= 0 || By.Y <= 0) return 0;
  const int64_t Cells = ((int64_t{Width} + By.X - 1) / By.X) * ((int64_t{Height} + By.Y - 1) / By.Y);
  // Each cell costs three 64-bit sums plus its three-byte pixel in the result.
  return Cells * int64_t(3 * sizeof(uint64_t) + 3);
}

TPxRowReducer::TPxRowReducer(Integer Width, Integer Height, TPxReduction By)
    : FSourceWidth(std::max<Integer>(Width, 0)),
      FSourceHeight(std::max<Integer>(Height, 0)),
      FFactorX(std::max<Integer>(By.X, 1)),
      FFactorY(std::max<Integer>(By.Y, 1)),
      FWidth((FSourceWidth + FFactorX - 1) / FFactorX),
      FHeight((FSourceHeight + FFactorY - 1) / FFactorY) {
  SetLength(FSums, int64_t{FWidth} * FHeight * 3);
}

void TPxRowReducer::Add(Integer Y, Integer X, Integer Step, Integer Count,
                        const TPxRGBTriple* Pixels) {
  if (Y < 0 || Y >= FSourceHeight || Step <= 0) return;
  if (Step == 1 && X >= 0) {
    // A run of neighbours: summed a cell at a time, with no division for
    // each pixel.
    uint64_t* Row = FSums.data() + size_t(Y / FFactorY) * size_t(FWidth) * 3;
    // Example: with factor 4, X 6 and Count 5, End is 11. Cell 1 gets columns 6 and 7, and cell 2
    // gets columns 8 to 10.
    const int64_t End = std::min<int64_t>(int64_t{X} + Count, FSourceWidth);
    int64_t x = X;
    while (x < End) {
      const int64_t Cell = x / FFactorX;
      const int64_t CellEnd = std::min(End, (Cell + 1) * FFactorX);
      uint64_t B = 0, G = 0, R = 0;
      for (; x < CellEnd; ++x) {
        const TPxRGBTriple& P = Pixels[x - X];
        B += P.Blue;
        G += P.Green;
        R += P.Red;
      }
      uint64_t* Sum = Row + size_t(Cell) * 3;
      Sum[0] += B;
      Sum[1] += G;
      Sum[2] += R;
    }
    return;
  }
  for (Integer i = 0; i < Count; ++i, X += Step) {
    // Negative columns are skipped one at a time because a positive step can bring later ones into
    // the picture. Once past the right edge, every later column is too, so the loop stops.
    if (X < 0) continue;
    if (X >= FSourceWidth) break;
    uint64_t* Sum = Cell(Y, X);
    Sum[0] += Pixels[i].Blue;
    Sum[1] += Pixels[i].Green;
    Sum[2] += Pixels[i].Red;
  }
}

void TPxRowReducer::AddChannel(Integer Y, Integer Channel, Integer Count, const Byte* Samples) {
  if (Y < 0 || Y >= FSourceHeight || Channel < 0 || Channel > 2) return;
  Count = std::min(Count, FSourceWidth);
  for (Integer x = 0; x < Count; ++x) Cell(Y, x)[Channel] += Samples[x];
}

void TPxRowReducer::AddBits(Integer Y, const Byte* Bits, TPxRGBTriple Zero, TPxRGBTriple One) {
  if (Y < 0 || Y >= FSourceHeight) return;
  // Bits must hold at least (FSourceWidth + 7) / 8 bytes; column 0 is bit 7 of byte 0.
  for (Integer x = 0; x < FSourceWidth; ++x) {
    const TPxRGBTriple& C = (Bits[x >> 3] & (0x80 >> (x & 7))) != 0 ? One : Zero;
    uint64_t* Sum = Cell(Y, x);
    Sum[0] += C.Blue;
    Sum[1] += C.Green;
    Sum[2] += C.Red;
  }
}

void TPxRowReducer::Finish(TPxBitmap* Bitmap) const {
  Bitmap->Allocate(FWidth, FHeight, pxpk24RGB);
  for (Integer y = 0; y < FHeight; ++y) {
    // Rows and Columns count what the cell really covers, so edge cells are not darkened. With
    // width 10 and factor 4, the third cell averages over 2 columns, not 4.
    const int64_t Rows = std::min<int64_t>(FFactorY, FSourceHeight - int64_t{y} * FFactorY);
    auto* Out = reinterpret_cast<TPxRGBTriple*>(Bitmap->GetScanline(y));
    const uint64_t* Sum = FSums.data() + size_t(y) * size_t(FWidth) * 3;
    for (Integer x = 0; x < FWidth; ++x, Sum += 3) {
      const int64_t Columns = std::min<int64_t>(FFactorX, FSourceWidth - int64_t{x} * FFactorX);
      const auto Area = uint64_t(Rows * Columns);
      // Rounded to the nearest.
      Out[x] = TPxRGBTriple{Byte((Sum[0] + Area / 2) / Area), Byte((Sum[1] + Area / 2) / Area),
                            Byte((Sum[2] + Area / 2) / Area)};
    }
  }
}

}  // namespace imaging
