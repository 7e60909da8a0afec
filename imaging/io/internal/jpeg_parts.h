// Internal to imaging/io: a JPEG stream read as one part of a picture (a
// TIFF's tile or strip), its scans counted against the one budget of work
// of the whole picture (platform/rtl/decode_limits.h) rather than one of
// its own.
#pragma once

#include "imaging/io/codec_progress.h"
#include "imaging/io/io_params.h"
#include "platform/rtl/decode_limits.h"
#include "platform/rtl/rtl_fwd.h"

namespace imaging::internal {

// As ReadJPEGStream (colours converted, the whole picture), its scans
// counted in Work; past Work's budget the stream is refused as a file of
// too many scans is.
void ReadJPEGStreamOfPicture(TStream* Stream, TStream* TablesStream, TPxBitmap* Bitmap,
                             TPxCodecProgress& Progress, TIOParamsVals* Params,
                             plat::TJpegScanWork& Work);

}  // namespace imaging::internal
