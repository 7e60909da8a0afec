// TPxRowReducer: a picture made smaller by whole factors while its rows
// are decoded, for thumbnails. Each pixel of the result is the average of
// the FactorX x FactorY source pixels it covers (fewer along the right and
// bottom edges); rows may come in any order, whole or as every n-th pixel
// (interlaced passes, tiles), and a source pixel never given counts as
// black. Only the result's sums are kept, so a picture of any size costs
// memory in step with the result.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/core/px_types.h"

namespace imaging {

class TPxBitmap;

// The factors a picture is reduced by across (X) and down (Y).
struct TPxReduction {
  Integer X = 1;
  Integer Y = 1;
  // The factors that bring Width x Height down to no less than the largest
  // size of its proportions inside the box: one for both sides, unless the
  // picture is so much longer one way that the result would be far larger
  // than the box; 1 and 1 when it fits the box.
  static TPxReduction For(Integer Width, Integer Height, Integer BoxWidth, Integer BoxHeight);
  bool Reduces() const { return X > 1 || Y > 1; }
};

class TPxRowReducer {
 public:
  // The bytes a reducer keeps, the result included.
  static int64_t Cost(Integer Width, Integer Height, TPxReduction By);

  // Raises EOutOfMemory when the sums cannot be had.
  TPxRowReducer(Integer Width, Integer Height, TPxReduction By);

  Integer GetWidth() const { return FWidth; }
  Integer GetHeight() const { return FHeight; }

  // Count pixels of source row Y, the first at column X and each next one
  // Step columns further; pixels outside the picture are left out.
  void Add(Integer Y, Integer X, Integer Step, Integer Count, const TPxRGBTriple* Pixels);
  void AddRow(Integer Y, const TPxRGBTriple* Pixels) { Add(Y, 0, 1, FSourceWidth, Pixels); }
  // One channel (0 blue, 1 green, 2 red) of Count pixels of row Y from
  // column 0, as planar pictures give them.
  void AddChannel(Integer Y, Integer Channel, Integer Count, const Byte* Samples);
  // A row of 1-bit pixels, eight a byte from the top bit: set bits are
  // One, clear ones Zero.
  void AddBits(Integer Y, const Byte* Bits, TPxRGBTriple Zero, TPxRGBTriple One);

  // Makes Bitmap a 24-bit picture of the reduced size holding the averages.
  void Finish(TPxBitmap* Bitmap) const;

 private:
  uint64_t* Cell(Integer Y, Integer X) {
    return FSums.data() + (size_t(Y / FFactorY) * size_t(FWidth) + size_t(X / FFactorX)) * 3;
  }

  Integer FSourceWidth;
  Integer FSourceHeight;
  Integer FFactorX;
  Integer FFactorY;
  Integer FWidth;
  Integer FHeight;
  std::vector<uint64_t> FSums;  // blue, green, red of each result pixel
};

}  // namespace imaging
