// The image library's own GIF reader and writer: the block structure is
// parsed and written here, the LZW pixel data go through the decoder and
// encoder hooks of the parameters (or the unit-wide defaults). Without a
// hook a read fills the parameters of the wanted frame and stops with the
// abort flag, and a write stops with it after the image descriptor.
#pragma once

#include <memory>
#include <string>

#include "imaging/io/codec_progress.h"
#include "imaging/io/io_params.h"
#include "platform/rtl/rtl_fwd.h"

namespace imaging {

class TPxMask;

// Reads the screen, every frame's blocks and the frame GifImageIndex (its
// pixels through the decoder hook into a 1-bit or 24-bit Bitmap, and its
// transparency into Mask, created when empty, unless IgnoreAlpha).
// FrameCount and GifImageCount receive the frames counted. Failures set the
// abort flag; nothing is raised.
void ReadGIFStream(TStream* Stream, TPxBitmap* Bitmap, Integer& FrameCount, bool IgnoreAlpha,
                   std::unique_ptr<TPxMask>& Mask, bool ParamsOnly, TPxCodecProgress& Progress,
                   TIOParamsVals* Params);
// The frame reduced while its rows are decoded (see TPxRowReducer) to no
// less than the largest size of its proportions inside BoxWidth x
// BoxHeight: Bitmap is 24-bit at the reduced size without transparency,
// and Params tell the frame's own size. With the library's own decoder the
// frame's indexes are never held whole. A frame that fits the box is read
// in full, as ReadGIFStream reads it.
void ReadGIFStreamReduced(TStream* Stream, TPxBitmap* Bitmap, Integer& FrameCount,
                          std::unique_ptr<TPxMask>& Mask, Integer BoxWidth, Integer BoxHeight,
                          TPxCodecProgress& Progress, TIOParamsVals* Params);
void ReadGIFFile(const std::string& FileName, TPxBitmap* Bitmap, Integer& FrameCount,
                 bool IgnoreAlpha, std::unique_ptr<TPxMask>& Mask, bool ParamsOnly,
                 TPxCodecProgress& Progress, TIOParamsVals* Params);

// Writes Bitmap as a one-frame GIF of 2^BitsPerSample colours.
void WriteGIFStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params,
                    TPxCodecProgress& Progress);
// Through the safe save: an aborted or failed write leaves the old file. A
// write the system refused also raises EWriteError naming the file and the
// reason.
void WriteGIFFile(const std::string& FileName, TPxBitmap* Bitmap, TIOParamsVals* Params,
                  TPxCodecProgress& Progress);

}  // namespace imaging
