// Internal to imaging/io: the image a file writer stores, taken from the
// caller's bitmap as it is or as a converted copy.
#pragma once

#include <memory>

#include "imaging/core/px_bitmap.h"

namespace imaging::internal {

struct TWriterImage {
  TPxBitmap* Image = nullptr;
  std::unique_ptr<TPxBitmap> Owned;  // the copy, when one was made
  // The colours of clear and set bits of a 1-bit image.
  TPxRGBTriple Color0{0, 0, 0};
  TPxRGBTriple Color1{255, 255, 255};
};

// A 1-bit image: the bitmap itself when it is 1-bit (black and white), else
// the exact two-colour reduction with its colours, else a copy converted
// to 1 bit (black and white).
TWriterImage OneBitImage(TPxBitmap* Bitmap);
// A 24-bit image: the bitmap itself, or a converted copy.
TWriterImage TrueColorImage(TPxBitmap* Bitmap);

}  // namespace imaging::internal
