// Internal to imaging/io: the readers' pixel buffers taken from the memory
// budget of the picture being read (see platform/rtl/decode_limits.h), so
// a picture that declares more than there is memory for is refused before
// anything is allocated.
#pragma once

#include <cstdint>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/core/px_utils.h"
#include "platform/rtl/decode_limits.h"

namespace imaging::internal {

// The bytes a Width x Height image of BitsPerPixel takes in its rows
// (INT64_MAX when that does not fit).
inline int64_t ImageBytes(Integer Width, Integer Height, Integer BitsPerPixel) {
  if (Width <= 0 || Height <= 0) return 0;
  const int64_t Row = BitmapRowLength(Width, BitsPerPixel);
  return Row > INT64_MAX / Height ? INT64_MAX : Row * Height;
}

// Takes the image's bytes from Budget (EOutOfMemory past it, the bitmap
// untouched), then allocates.
inline void AllocateFromBudget(plat::TDecodeBudget& Budget, TPxBitmap* Bitmap, Integer Width,
                               Integer Height, TPxPixelKind Kind) {
  Budget.Take(ImageBytes(Width, Height, PxPixelKindBits[Kind]));
  Bitmap->Allocate(Width, Height, Kind);
}

inline void AllocateFromBudget(plat::TDecodeBudget& Budget, TPxMask* Mask, Integer Width,
                               Integer Height, Integer BitsPerPixel) {
  Budget.Take(ImageBytes(Width, Height, BitsPerPixel));
  Mask->Allocate(Width, Height, BitsPerPixel);
}

}  // namespace imaging::internal
