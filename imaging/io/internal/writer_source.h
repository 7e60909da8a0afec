// Internal to imaging/io: the image a writer codes from, in the pixel kind
// it needs, and the exact two-colour reduction behind the 1-bit one.
#pragma once

#include <memory>

#include "imaging/core/px_bitmap.h"

namespace imaging {

// The image's two colours as a 1-bit image, bit 0 the darker colour (of two
// equally light ones, the first seen) in Color0 and bit 1 in Color1;
// nullptr unless the image holds exactly two colours.
std::unique_ptr<TPxBitmap> ReduceToTwoColors(TPxBitmap* Bitmap, TPxRGBTriple& Color0,
                                             TPxRGBTriple& Color1);

// The image as 1-bit: itself when it is, else its two colours exactly, else
// a converted copy; a copy is kept in Copy.
TPxBitmap* AsOneBitSource(TPxBitmap* Bitmap, std::unique_ptr<TPxBitmap>& Copy);

// The image as 24-bit: itself when it is, else a converted copy kept in Copy.
TPxBitmap* AsRGBSource(TPxBitmap* Bitmap, std::unique_ptr<TPxBitmap>& Copy);

}  // namespace imaging
