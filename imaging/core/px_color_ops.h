// Colour routines of the image library over TPxBitmap rows: the mean
// colour, the two ways of making a 1-bit image (the 8 x 8 ordered matrix
// and a threshold at the mean luminance), and the expansion of 1-bit
// platform bitmaps to 24 bits, and the exact two-colour reduction and the
// palette and row helpers of the file writers.
#pragma once

#include <memory>

#include "imaging/core/px_types.h"
#include "platform/graphics/graphics_fwd.h"

namespace imaging {

class TPxBitmap;

// The 8 x 8 ordered matrix, indexed [x mod 8][y mod 8].
extern const Byte DitherMatrix[8][8];

// The mean colour of any pixel kind; 128, 128, 128 for an empty image.
void AverageColor(TPxBitmap* Bitmap, Integer& R, Integer& G, Integer& B);
// Writes Dest (1-bit, Source's size): a pixel is set when its luminance
// is at least Threshold (-1: the luminance of the mean colour). A 1-bit
// Source is copied.
void ThresholdToBilevel(TPxBitmap* Source, TPxBitmap* Dest, Integer Threshold,
                        const TPxProgressEvent& OnProgress = {}, TObject* Sender = nullptr);
// A 24-bit image becomes 1-bit by ThresholdToBilevel; other kinds are left.
void ThresholdTo1Bit(TPxBitmap* Bitmap, Integer Threshold, const TPxProgressEvent& OnProgress = {},
                     TObject* Sender = nullptr);
// A 24-bit image becomes 1-bit by the ordered matrix: set where luminance
// shr 2 exceeds the matrix value; other kinds are left.
void OrderedDitherTo1Bit(TPxBitmap* Bitmap, const TPxProgressEvent& OnProgress = {},
                         TObject* Sender = nullptr);
// Dest becomes a pf24bit copy of a 1-bit Source, set bits white.
void Expand1BitTo24Bit(TBitmap* Source, TBitmap* Dest, const TPxProgressEvent& OnProgress = {},
                       TObject* Sender = nullptr);

// An exact two-colour image: a new 1-bit copy whose clear bits are Color0,
// the darker of the two (of equal luminance, the first seen), and set bits
// Color1; nullptr when the image holds one colour or more than two.
std::unique_ptr<TPxBitmap> ReduceToTwoColors(TPxBitmap* Bitmap, TPxRGBTriple& Color0,
                                             TPxRGBTriple& Color1);
// Inverts every byte of every row, padding included.
void InvertBitmap(TPxBitmap* Bitmap);
// Exchanges red and blue of Count entries in place.
void SwapRedBluePalette(TPxRGBTriple* Palette, Integer Count);
// Exchanges bytes 0 and 2 of Count 3-byte pixels in place.
void SwapRedBlueRow(Byte* Row, Integer Count);
// The entry nearest Color by city-block distance; the first of equally
// near ones, 0 for an empty palette.
Integer NearestPaletteIndex(const TPxRGBTriple* Palette, Integer Count, const TPxRGBTriple& Color);

// A 24-bit image reduced in place to NColors colours; Palette (NColors
// entries, may be nil) receives them. Other kinds are left.
void QuantizeBitmap(TPxBitmap* Bitmap, Integer NColors, TPxRGBTriple* Palette,
                    const TPxProgressEvent& OnProgress = {}, TObject* Sender = nullptr);
// Greys columns X1..X2-1 of rows Y1..Y2-1 of a 24-bit image (R = G = B =
// the luminance); X2 and Y2 are limited to the image, other kinds left.
void ConvertRectToGray(TPxBitmap* Bitmap, Integer X1, Integer Y1, Integer X2, Integer Y2,
                       const TPxProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

}  // namespace imaging
