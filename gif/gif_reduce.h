// Colour reduction of any platform bitmap to one a GIF frame can hold: the
// library's entry to the reduction and dithering that importing a picture
// as a frame uses (gif_quantizer.cpp).
#pragma once

#include <memory>

#include "gif/gif_types.h"
#include "platform/gdi/gdi_types.h"
#include "platform/graphics/graphics_fwd.h"

namespace gif {

// A new bitmap for Bitmap's picture: a 24-bit copy for crNone; otherwise an
// 8-bit bitmap of the method's palette (the colour table has 256 entries,
// zero after the palette's), dithered by DitherMethod, for which Bitmap is
// converted to 24 bits in place. QuantizeBits (1..8) gives crOctree's
// 2^QuantizeBits colours; CustomPalette (not taken over) is crCustomPalette's
// palette. A palette without entries gives an empty bitmap. Raises
// GIFException "Invalid reduction method" or "Invalid dither method" for
// values outside the enumerations (Bitmap is then left as it was).
std::unique_ptr<TBitmap> ReduceBitmapColors(TBitmap* Bitmap, TReductionMethod ReductionMethod,
                                            TDitherMethod DitherMethod, Integer QuantizeBits,
                                            HPALETTE CustomPalette);

}  // namespace gif
