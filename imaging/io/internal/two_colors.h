// Internal to imaging/io: the exact two-colour reduction the writers use to
// store an image as 1-bit.
#pragma once

#include <memory>

#include "imaging/core/px_bitmap.h"

namespace imaging {

// The image's two colours as a 1-bit image, bit 0 the darker colour (of two
// equally light ones, the first seen) in Color0 and bit 1 in Color1;
// nullptr unless the image holds exactly two colours.
std::unique_ptr<TPxBitmap> ReduceToTwoColors(TPxBitmap* Bitmap, TPxRGBTriple& Color0,
                                             TPxRGBTriple& Color1);

}  // namespace imaging
