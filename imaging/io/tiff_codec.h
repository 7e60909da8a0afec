// The TIFF reader: one page (directory) of an Intel or Motorola TIFF file
// into a 1-bit or 24-bit TPxBitmap, with its tags into the parameters and
// the EXIF fields, and the EXIF block of a JPEG APP1 marker read through it.
//
// The reader is bounded by the stream: every directory, entry, array, strip
// and tile is checked against the bytes present, directory chains that loop
// end the walk, and bad or unsupported data raise the abort flag (it never
// raises). Rows decoded before a failure stay in the bitmap.
#pragma once

#include <memory>

#include "imaging/io/codec_progress.h"
#include "platform/rtl/rtl_fwd.h"

namespace imaging {

class TPxBitmap;
class TPxMask;
class TIOParamsVals;

// Reads page Params->TiffImageIndex (Params nullptr: none) of the TIFF file
// at the stream's position. PageCount receives the directories met on the
// way (also ImageCount of Params). IgnoreAlpha: no mask, 4-sample RGB read
// as RGB. RelativeOffsets: file offsets count from the stream's position,
// else from 0. Mask is created when the image has alpha and it is empty.
// ParamsOnly fills Params only.
void ReadTIFFStream(TPxBitmap* Bitmap, TStream* Stream, Integer& PageCount, bool IgnoreAlpha,
                    bool RelativeOffsets, std::unique_ptr<TPxMask>& Mask, bool ParamsOnly,
                    TPxCodecProgress& Progress, TIOParamsVals* Params);

// The data of a JPEG APP1 marker: when they start with "Exif", fills the
// EXIF fields of Params and its EXIF thumbnail and returns true.
bool LoadEXIFFromBuffer(const Byte* Data, Integer Length, TIOParamsVals* Params);

}  // namespace imaging
