// The BMP codec: device-independent bitmap files with the 12-byte, 40-byte,
// 64-byte and later info headers, 1 to 32 bits, RLE4 and RLE8, bit-field
// masks and top-down rows, read into a 1-bit TPxBitmap (black and white
// pictures) or a 24-bit one; written at 1, 4, 8 or 24 bits, optionally
// run-length encoded.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/core/imaging_core_fwd.h"
#include "imaging/core/px_types.h"
#include "imaging/io/codec_progress.h"
#include "platform/rtl/rtl_fwd.h"

namespace imaging {

class TIOParamsVals;

// Reads the BMP at the stream's position. Size: the length of the data
// when known (0: the header's file size, or the rest of the stream).
// ParamsOnly fills Params without touching Bitmap. Failure, an unsupported
// depth or compression included, raises the abort flag and leaves Bitmap
// and Params as they were. When Mask is given, the alpha of 16- and 32-bit
// bit-field images whose header has an alpha mask goes to it (created when
// empty; 0 transparent); alpha that is 0 everywhere is taken as unused.
void ReadBMPStream(TStream* Stream, TPxBitmap* Bitmap, int64_t Size, bool ParamsOnly,
                   TPxCodecProgress& Progress, TIOParamsVals* Params,
                   std::unique_ptr<TPxMask>* Mask = nullptr);
// The picture reduced while its rows are read (see TPxRowReducer) to no
// less than the largest size of its proportions inside BoxWidth x
// BoxHeight: Bitmap is 24-bit at the reduced size without alpha, and
// Params tell the file's own size. A picture that fits the box is read in
// full, as above (its alpha into Mask).
void ReadBMPStreamReduced(TStream* Stream, TPxBitmap* Bitmap, int64_t Size,
                          TPxCodecProgress& Progress, TIOParamsVals* Params,
                          std::unique_ptr<TPxMask>* Mask, Integer BoxWidth, Integer BoxHeight);
// Writes Bitmap at the stream's position in the layout Params choose
// (BitsPerSample, SamplesPerPixel, BmpVersion, BmpCompressed) and leaves the
// position at the end. A short write raises the abort flag.
void WriteBMPStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params,
                    TPxCodecProgress& Progress);

// One row of palette indexes, one a pixel, run-length encoded for 8 or 4
// bits a pixel, ending with the end-of-line code.
std::vector<Byte> EncodeBMPRLERow(const Byte* Indexes, Integer Count, Integer BitsPerPixel);

}  // namespace imaging
