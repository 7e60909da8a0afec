// Geometric routines on TPxBitmap images: mirroring, quarter turns and the
// nearest-neighbour resize. The alpha channel is turned and mirrored with
// the image.
#pragma once

#include "imaging/core/px_types.h"

namespace imaging {

class TPxBitmap;

// Mirrors a 24-bit or 1-bit image: Direction 0 left-right, 1 top-bottom.
// Other kinds are left alone.
void FlipBitmap(TPxBitmap* Bitmap, Byte Direction);

// Turns the image by quarter turns: Angle is reduced to -360 .. 360 and
// every 90 degrees beyond 45 is one turn, so +90 turns counter-clockwise
// and -90 clockwise; 0 does nothing. Antialias and Background play no part
// in quarter turns. 1-bit images turn through RotateBilevel, 8-bit and
// 16-bit ones keep their kind and palette.
void RotateBitmap(TPxBitmap* Bitmap, Byte Antialias, TObject* Sender,
                  const TPxProgressEvent& OnProgress, TPxRGBTriple Background, double Angle);
// Dest becomes Source turned by a quarter (Dest's kind and palette follow
// Source; the alpha channel is not touched).
void RotateBitmap90CW(TPxBitmap* Source, TPxBitmap* Dest);
void RotateBitmap90CCW(TPxBitmap* Source, TPxBitmap* Dest);
// Turns a 1-bit image by 90 (counter-clockwise) or -90 / 270 (clockwise);
// other angles and other kinds do nothing. FillWhite has no uncovered area
// to fill in quarter turns.
void RotateBilevel(TPxBitmap* Bitmap, bool FillWhite, TObject* Sender,
                   const TPxProgressEvent& OnProgress, double Angle);

// Fills Dest, allocated with the wanted size and Source's kind, by
// nearest-neighbour sampling aligned to the top-left corner (the palette is
// not copied). Kinds or sizes that do not fit leave Dest untouched.
void ResampleNearest(TPxBitmap* Source, TPxBitmap* Dest);

}  // namespace imaging
