// JPEG 2000 images, in the JP2 file format or as bare code streams, to and
// from a TPxBitmap through OpenJPEG.
#pragma once

#include <memory>

#include "imaging/io/codec_progress.h"
#include "imaging/io/io_params.h"
#include "platform/rtl/rtl_fwd.h"

namespace imaging {

class TPxMask;

// The 12-byte JP2 signature box at the stream's position; position restored.
bool IsJP2(TStream* Stream);
// FF 4F FF 51: a code stream's start and image-size markers; position
// restored.
bool IsJ2K(TStream* Stream);

// Decodes grey (one component), RGB or YCbCr (three) into a 24-bit Bitmap,
// or a 1-bit one for a 1-bit grey image; each sample scaled by its
// precision to 8 bits, sub-sampled components served to every pixel they
// cover. Anything else, and any failure, sets the abort flag. When Mask is
// given, a component after the colour ones that is a fourth one or says it
// is alpha goes to it (created when empty; 0 transparent).
void ReadJ2000Stream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params, bool ParamsOnly,
                     TPxCodecProgress& Progress, std::unique_ptr<TPxMask>* Mask = nullptr);
// The picture decoded by the library at the lowest resolution level whose
// sides still reach the largest size of its proportions inside BoxWidth x
// BoxHeight (see TPxRowReducer::FactorFor): Bitmap is 24-bit at that size
// without alpha, and Params tell the picture's own size. A picture that
// fits the box, or that has no lower level, is read in full as above.
void ReadJ2000StreamReduced(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params,
                            std::unique_ptr<TPxMask>* Mask, Integer BoxWidth, Integer BoxHeight,
                            TPxCodecProgress& Progress);

// Encodes Bitmap as three RGB components (J2kColorSpace 1 or 2) or one grey
// component (0; 1-bit images always, of precision 1) of precision
// BitsPerSample, as JP2 (Format 0) or a code stream (1). J2kRate 1 or more is
// lossless; below 1 it is the fraction of the original size kept. A failure
// of the encoder or of a write sets the abort flag.
void WriteJ2000Stream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params, Integer Format,
                      TPxCodecProgress& Progress);

}  // namespace imaging
