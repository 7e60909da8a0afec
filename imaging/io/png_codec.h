// PNG files to and from a TPxBitmap through libpng, with the transparency
// travelling as an 8-bit TPxMask (255 opaque).
#pragma once

#include <memory>

#include "imaging/io/codec_progress.h"
#include "imaging/io/io_params.h"
#include "platform/rtl/rtl_fwd.h"

namespace imaging {

class TPxMask;

// Reads 8 bytes, compares the first 4 with the PNG signature and moves the
// stream back by the bytes read.
bool IsPNG(TStream* Stream);

// Reads one PNG at the stream's position into Bitmap (1-bit for 1-bit grey
// and black-and-white palette files, else 24-bit) and Params. With
// UseBackground transparency is blended against the file's bKGD colour (or
// PngBackground) and no mask is made; without it the transparency goes into
// Mask, created when empty. ParamsOnly fills Params and stops. Any failure
// sets the abort flag without raising; the rows read before it stay.
void ReadPNGStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params, bool UseBackground,
                   std::unique_ptr<TPxMask>& Mask, bool ParamsOnly, TPxCodecProgress& Progress);

// The picture reduced while its rows are read (see TPxRowReducer), every
// interlaced pass included, to no less than the largest size of its
// proportions inside BoxWidth x BoxHeight: Bitmap is 24-bit at the reduced
// size without alpha, and Params tell the file's own size. A picture that
// fits the box is read in full, as ReadPNGStream reads it (no background).
void ReadPNGStreamReduced(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params,
                          std::unique_ptr<TPxMask>& Mask, Integer BoxWidth, Integer BoxHeight,
                          TPxCodecProgress& Progress);

// Writes Bitmap as PNG in the layout Params ask for; Mask is nullptr or the
// image's 8-bit transparency. A library failure raises EInvalidGraphic; a
// short write sets the abort flag and ends the save after the current row.
void WritePNGStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params, TPxMask* Mask,
                    TPxCodecProgress& Progress);

}  // namespace imaging
