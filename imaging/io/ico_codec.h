// The icon and cursor readers: one image of an icon or cursor file (1 to
// 32 bits, XOR colours and AND transparency, or a PNG file read through
// the PNG binding) into a TPxBitmap and an 8-bit TPxMask (0 transparent),
// and the probes of both formats. There is no writer.
#pragma once

#include <memory>

#include "imaging/core/imaging_core_fwd.h"
#include "imaging/io/codec_progress.h"
#include "platform/rtl/rtl_fwd.h"

namespace imaging {

class TIOParamsVals;

// True for a directory of icons (cursors) whose every entry is plausible;
// the stream's position is kept.
bool IsICO(TStream* Stream);
bool IsCUR(TStream* Stream);

// Reads the image IcoImageIndex (CurImageIndex) of the file that starts at
// the stream's position. An index out of range changes nothing; bad data
// raise the abort flag and leave Bitmap, Mask and Params as they were. With
// NoMask clear, Mask (created when empty) receives the transparency; with
// ParamsOnly only Params are filled. An icon file that is a plain bitmap is
// read as one.
void ReadICOStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params, bool NoMask,
                   std::unique_ptr<TPxMask>& Mask, TPxCodecProgress& Progress, bool ParamsOnly);
void ReadCURStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params, bool NoMask,
                   std::unique_ptr<TPxMask>& Mask, TPxCodecProgress& Progress, bool ParamsOnly);

}  // namespace imaging
