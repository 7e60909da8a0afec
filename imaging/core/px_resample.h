// Filtered resizing: ResampleBitmap for 24-bit images with the kernel
// filters (two integer passes; the centre of destination pixel i lies at
// (i + 0.5) x source / destination - 0.5 in source pixels, so pictures do
// not shift; taps outside the picture are left out), bilinear (the
// triangle kernel) and bicubic (Catmull-Rom) among them, and the fast
// linear routine; the same for 1-bit sources (into grey), 8-bit masks and
// alpha channels; and the box averages that turn 1-bit images into grey
// thumbnails. Every routine leaves its destination untouched when a side is
// empty.
#pragma once

#include <vector>

#include "imaging/core/px_types.h"

namespace imaging {

class TPxBitmap;
class TPxMask;

// The kernel of a filter (rfTriangle .. rfLinear) and its support in
// source pixels; nullptr and 0 for the others.
using TFilterFunc = double (*)(double);
TFilterFunc FilterKernel(TResampleFilter Filter);
double FilterSupport(TResampleFilter Filter);

// Dest is allocated at the wanted size; only 24-bit sources are resized.
// Progress runs over the source rows, then the destination.
void ResampleBitmap(TPxBitmap* Source, TPxBitmap* Dest, TResampleFilter Filter,
                    TObject* Sender = nullptr, const TPxProgressEvent& OnProgress = {});
// A 1-bit Source into a 24-bit grey Dest.
void ResampleBilevel(TPxBitmap* Source, TPxBitmap* Dest, TResampleFilter Filter);
// 8-bit masks, Dest allocated.
void ResampleMask(TPxMask* Source, TPxMask* Dest, TResampleFilter Filter);
// 8-bit grey alpha channels, Dest of the wanted size.
void ResampleAlphaChannel(TPxBitmap* Source, TPxBitmap* Dest, TResampleFilter Filter);

// 17-bit fixed-point interpolation at the destination pixels' centres on
// enlargement, averages of the source pixels each destination pixel covers
// on reduction.
void ResampleFastLinear(TPxBitmap* Source, TPxBitmap* Dest, TObject* Sender = nullptr,
                        const TPxProgressEvent& OnProgress = {});
void ResampleFastLinearBilevel(TPxBitmap* Source, TPxBitmap* Dest, TObject* Sender = nullptr,
                               const TPxProgressEvent& OnProgress = {});
void ResampleFastLinearMask(TPxMask* Source, TPxMask* Dest, TObject* Sender = nullptr,
                            const TPxProgressEvent& OnProgress = {});
// Mode 0 bilinear, 1 bicubic: ResampleBitmap with rfBilinear or rfBicubic.
void ResampleBilinearBicubic(TPxBitmap* Source, TPxBitmap* Dest, Integer Mode,
                             TObject* Sender = nullptr, const TPxProgressEvent& OnProgress = {});
// Cubic convolution (a = -1/2, the bicubic filter's kernel) of samples at
// -1, 0, +1, +2 at fraction X, clamped to 0 .. 255.
double BicubicWeight(double A, double B, double C, double D, double X);

// Box averages (255 per set bit) of the inclusive source rectangle into
// every pixel of a 24-bit Dest, as grey: each destination pixel averages
// the source pixels it covers.
void ShrinkBilevelToGray(TPxBitmap* Source, Integer X1, Integer Y1, TPxBitmap* Dest, Integer Y2,
                         Integer X2);
// The same from bottom-up 1-bit DIB rows into a new bottom-up 24-bit block
// (rows DWORD-aligned); empty when DstWidth or DstHeight is below 1.
std::vector<Byte> StretchBilevelDIBToRGB(const Byte* Bits, Integer SrcWidth, Integer SrcHeight,
                                         Integer DstHeight, Integer DstWidth, Integer Y2,
                                         Integer X2, Integer Y1, Integer X1);

}  // namespace imaging
