// The Targa codec: colour-mapped, true-colour and grey images of 1 to 32
// bits, raw or run-length encoded in either row order, with the 2.0 footer
// and extension area (author, date, job name, key colour, aspect ratio,
// gamma). An 8-bit alpha channel travels as a TPxMask.
#pragma once

#include <memory>
#include <vector>

#include "imaging/core/imaging_core_fwd.h"
#include "imaging/io/codec_progress.h"
#include "platform/rtl/rtl_fwd.h"

namespace imaging {

class TIOParamsVals;

// True when the 18 header bytes name a known image type and depth; the
// stream's position is kept.
bool IsTGA(TStream* Stream);
// Reads the image at the stream's position. With NoMask clear, a 32-bit
// image with 8 alpha bits fills Mask (created when empty). A header this
// reader refuses, or raw data shorter than the image, raise the abort flag
// and change nothing; run-length data that end early raise it after the
// rows read.
void ReadTGAStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params, bool NoMask,
                   std::unique_ptr<TPxMask>& Mask, bool ParamsOnly, TPxCodecProgress& Progress);
// Writes Bitmap at the stream's position with 1, 4 or 8 bits of colour
// (SamplesPerPixel 1), a byte a pixel (1 bit as 8-bit grey of black and
// white, 4 bits as 16 colours in an 8-bit colour map), else 24 bits, or 32
// bits when Mask (nullptr or the image's 8-bit transparency) is not full;
// then the extension area and the footer.
void WriteTGAStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params, TPxMask* Mask,
                    TPxCodecProgress& Progress);

// One row of Count pixels of PixelBytes bytes each, as run and raw packets.
std::vector<Byte> EncodeTGARLERow(const Byte* Pixels, Integer Count, Integer PixelBytes);

}  // namespace imaging
