// The PCX codec: one plane of 1, 4 or 8 bits, three planes of 8 bits and
// four 1-bit planes, raw or run-length encoded, read into a 1-bit or 24-bit
// TPxBitmap; written at 1, 4, 8 or 24 bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/core/imaging_core_fwd.h"
#include "imaging/io/codec_progress.h"
#include "platform/rtl/rtl_fwd.h"

namespace imaging {

class TIOParamsVals;

// Reads the PCX image at the stream's position, Size bytes long (0 or less:
// the rest of the stream). ParamsOnly fills Params only. A header or layout
// that cannot be read raises the abort flag and changes nothing; data that
// end early raise it after the rows read.
void ReadPCXStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params, bool ParamsOnly,
                   TPxCodecProgress& Progress, int64_t Size);
// Opens the file (others may read it) and reads it whole.
void ReadPCXFile(const std::string& FileName, TPxBitmap* Bitmap, TIOParamsVals* Params,
                 TPxCodecProgress& Progress);
// Writes Bitmap at the stream's position at the depth Params choose
// (BitsPerSample x SamplesPerPixel: 1, 4, 8, else 24 bits).
void WritePCXStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params,
                    TPxCodecProgress& Progress);

// One plane line of Count samples, run-length encoded, with the zero pad
// that an odd Count needs to fill the even line length.
std::vector<Byte> EncodePCXLine(const Byte* Samples, Integer Count);

}  // namespace imaging
