// The TIFF reader: one page (directory) of an Intel or Motorola TIFF file
// into a 1-bit or 24-bit TPxBitmap, with its tags into the parameters and
// the EXIF fields, and the EXIF block of a JPEG APP1 marker read through it.
// The TIFF writer: one page as a single Intel-order strip, a new file or a
// page inserted into an existing one.
//
// Implemented in tiff_codec.cpp (reading) and tiff_writer.cpp (writing).
//
// The reader is bounded by the stream: every directory, entry, array, strip
// and tile is checked against the bytes present, directory chains that loop
// end the walk, and bad or unsupported data raise the abort flag (it never
// raises). Rows decoded before a failure stay in the bitmap.
#pragma once

#include <memory>
#include <string>
#include <vector>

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

// The page reduced while its strips or tiles are read (see TPxRowReducer)
// to no less than the largest size of its proportions inside BoxWidth x
// BoxHeight: Bitmap is 24-bit at the reduced size without alpha, and Params
// tell the page's own size. A page that fits the box is read in full, as
// ReadTIFFStream reads it.
void ReadTIFFStreamReduced(TPxBitmap* Bitmap, TStream* Stream, Integer& PageCount,
                           bool RelativeOffsets, std::unique_ptr<TPxMask>& Mask,
                           Integer BoxWidth, Integer BoxHeight, TPxCodecProgress& Progress,
                           TIOParamsVals* Params);

// The data of a JPEG APP1 marker: when they start with "Exif", fills the
// EXIF fields of Params and its EXIF thumbnail and returns true.
bool LoadEXIFFromBuffer(const Byte* Data, Integer Length, TIOParamsVals* Params);

// Writes Bitmap as one page of one strip. The parameters choose depth,
// samples, photometric kind and compression (TiffCompression: 0 none, 1
// modified Huffman, 2 and 3 Group 3 one- and two-dimensional, 4 Group 4,
// 5 LZW through the hook, 7 JPEG, 8 PackBits) and are left describing what
// was written. Append inserts the page into the Intel TIFF at the stream's
// position as page TiffImageIndex (appended past the last page); every
// offset written is a stream position. Returns the file's page count, 0
// when nothing was written. Failures raise the abort flag; the JPEG
// binding's EPxJpegException passes through.
Integer WriteTIFFStream(TStream* Stream, bool Append, TPxBitmap* Bitmap,
                        TPxCodecProgress& Progress, TIOParamsVals* Params);
// A new file through the safe save: on failure the old file stays; a write
// the system refused also raises EWriteError naming the file and the reason.
void WriteTIFFFile(const std::string& FileName, TPxBitmap* Bitmap, TIOParamsVals* Params,
                   TPxCodecProgress& Progress);

// One row PackBits-coded: runs of 4 to 128 equal bytes, the rest literal.
std::vector<Byte> PackBitsEncodeRow(const Byte* Row, Integer Count);

}  // namespace imaging
