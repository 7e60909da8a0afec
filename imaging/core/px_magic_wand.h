// The magic wand: pixels of a 24-bit image whose every channel lies within
// Tolerance of the seed pixel's. The connected region as an outline
// polygon or as mask pixels, or every matching pixel of the image. Other
// kinds and seeds outside the image select nothing.
#pragma once

#include <vector>

#include "imaging/core/px_types.h"

namespace imaging {

class TPxBitmap;
class TPxMask;

// The outline of the connected region around (X, Y), one point per
// straight run of its boundary, in image coordinates; empty when nothing
// is selected. Dilate also takes the region's neighbours inside its
// bounding box. A region whose outline grid cannot be had raises
// EOutOfMemory.
std::vector<TPoint> MagicWandOutline(TPxBitmap* Bitmap, Integer X, Integer Y, Integer Tolerance,
                                     bool Dilate);
// Sets the connected region's mask pixels to 1; Dilate sets each one's
// 3 x 3 neighbourhood (inside the image) instead.
void MagicWandFill(TPxBitmap* Bitmap, Integer X, Integer Y, TPxMask* Mask, Integer Tolerance,
                   bool Dilate);
// Sets every matching pixel, connected or not.
void MagicWandGlobal(TPxBitmap* Bitmap, Integer X, Integer Y, TPxMask* Mask, Integer Tolerance);

}  // namespace imaging
