// The portable any-map codec: bitmaps, greymaps and pixmaps, plain (P1 to
// P3) and raw (P4 to P6), read into a 1-bit or 24-bit TPxBitmap with their
// header comments; written as P4, P5 or P6.
#pragma once

#include <string>

#include "imaging/io/codec_progress.h"
#include "platform/rtl/rtl_fwd.h"

namespace imaging {

class TPxBitmap;
class TIOParamsVals;

// The next header token: a run of letters and digits, of which the one
// byte after it is consumed as its separator; a comment comes back as "#"
// and its trimmed text; "" at the end of the stream.
void ReadPXMToken(TStream* Stream, std::string& Token);
// True for a P1 to P6 header with a width and height above 0; the stream's
// position is kept.
bool IsPXM(TStream* Stream);
// Reads the image at the stream's position. A header without a usable
// size or maxval, or raw data shorter than the image, raise the abort flag
// and change nothing; plain data that end early raise it after the rows
// read.
void ReadPXMStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params, bool ParamsOnly,
                   TPxCodecProgress& Progress);
// The picture reduced while its rows are read from the stream (see
// TPxRowReducer) to no less than the largest size of its proportions
// inside BoxWidth x BoxHeight: Bitmap is 24-bit at the reduced size and
// Params tell the file's own size; the file is never held whole. A picture
// that fits the box is read in full, as ReadPXMStream reads it.
void ReadPXMStreamReduced(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params,
                          Integer BoxWidth, Integer BoxHeight, TPxCodecProgress& Progress);
// Writes P4 for 1-bit output, P5 for 8 bits of one sample, else P6, with
// PxmComments after the magic.
void WritePXMStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params,
                    TPxCodecProgress& Progress);

}  // namespace imaging
