// Internal to imaging/io: the image a writer codes from, in the pixel kind
// it needs (the 1-bit one by the exact two-colour reduction when it fits).
#pragma once

#include <memory>

#include "imaging/core/px_bitmap.h"

namespace imaging {

// The image as 1-bit: itself when it is, else its two colours exactly, else
// a converted copy; a copy is kept in Copy.
TPxBitmap* AsOneBitSource(TPxBitmap* Bitmap, std::unique_ptr<TPxBitmap>& Copy);

// The image as 24-bit: itself when it is, else a converted copy kept in Copy.
TPxBitmap* AsRGBSource(TPxBitmap* Bitmap, std::unique_ptr<TPxBitmap>& Copy);

}  // namespace imaging
