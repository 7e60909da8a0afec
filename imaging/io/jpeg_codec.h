// JPEG files to and from a TPxBitmap through libjpeg (the version 62
// interface), with the file's APPn and COM markers kept in the parameters,
// and the input/output component's JPEG metadata steps.
#pragma once

#include <cstdint>

#include "imaging/io/codec_progress.h"
#include "imaging/io/io_params.h"
#include "platform/rtl/rtl_fwd.h"

namespace imaging {

// The stream position of the first FF D8 FF among the current position and
// the 99 after it; -1 when there is none. The position is restored.
int64_t JPEGFindHeader(TStream* Stream);

// Decodes the JPEG found within 100 bytes of the stream's position into a
// 24-bit Bitmap (blue, green, red; CMYK files through the inversion), at the
// scale JpegScale asks for (0: the largest reduction that still covers the
// wanted Width and Height). TablesStream, when given and not Stream, holds
// the abbreviated tables the image needs. RawColor gives the YCbCr samples
// unconverted. Any failure sets the abort flag; a file that ends early
// decodes to the full height with a warning counted in JpegWarningCount.
void ReadJPEGStream(TStream* Stream, TStream* TablesStream, TPxBitmap* Bitmap, bool RawColor,
                    bool ParamsOnly, TPxCodecProgress& Progress, TIOParamsVals* Params);
// The picture reduced for a box: the library's own scaling (as JpegScale 0
// with the box as Width and Height), then its rows reduced as they come
// (see TPxRowReducer) to no less than the largest size of its proportions
// inside the box, no picture of the scaled size being made. Params tell the
// scaled size and the file's own (JpegOriginalWidth, JpegOriginalHeight).
void ReadJPEGStreamReduced(TStream* Stream, TPxBitmap* Bitmap, Integer BoxWidth,
                           Integer BoxHeight, TPxCodecProgress& Progress, TIOParamsVals* Params);

// Encodes Bitmap with the JPEG settings of Params and writes JpegMarkers
// after the header. A library failure raises EPxJpegException; a short
// write sets the abort flag.
void WriteJPEGStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params,
                     TPxCodecProgress& Progress);

// After a JPEG read: the datasets of the first APP13 marker into IptcInfo.
void JpegMarkersToIptc(TIOParamsVals* Params);

// Before a JPEG write: when IptcInfo was changed by the user, its datasets
// in the Photoshop resource form replace the first APP13 marker, or join
// the markers as a new one.
void JpegIptcToMarkers(TIOParamsVals* Params);

}  // namespace imaging
