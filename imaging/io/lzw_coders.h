// The library's own LZW coders, installed as the default hooks of the GIF
// and TIFF codecs (io_params.h), with the hooks' signatures:
// - TIFF strips: codes written most significant bit first, 9 to 12 bits
//   wide, the width growing one code before the table needs it (the
//   variant every TIFF writer uses), a clear code at the start of each
//   strip and an end code at its end;
// - GIF image data: the GIF library's own decoder and encoder, on a frame
//   of no document.
#pragma once

#include <functional>

#include "imaging/core/px_types.h"
#include "imaging/io/io_params.h"
#include "platform/rtl/rtl_fwd.h"

namespace imaging {

// The next RowBytes bytes of the strip of DataSize bytes at Data; nullptr
// when the codes are damaged or end first. Data nullptr releases State.
const Byte* TiffLZWDecodeRow(const Byte* Data, Integer DataSize, Integer RowBytes, void*& State);
// Codes one row of a strip into Stream; Row nullptr ends the strip (the
// last codes and the end code) and releases State. A failed write raises
// the stream's exception; State is released all the same by the end call.
void TiffLZWEncodeRow(const Byte* Row, Integer RowBytes, TStream* Stream, void*& State);

// The image data at the stream's position (code size, sub-blocks,
// terminator) into Width x Height indexes, rows top down; damage the data
// cannot survive raises the GIF library's exception.
void GifLZWDecode(TStream* Stream, Integer Height, Integer Width, Byte* Pixels, bool Interlaced);
// The same data a row at a time, each row handed to RowDone with its place
// from the top (an interlaced frame's in the order the data hold them);
// the frame's indexes are never held whole.
void GifLZWDecodeRows(TStream* Stream, Integer Height, Integer Width, bool Interlaced,
                      const std::function<void(Integer Row, const Byte* Pixels)>& RowDone);
// GifLZWDecode as a hook. GifLZWDefaultDecompressor starts as a copy of it,
// and a hook equal to it is the library's decoder, which the reduced reads
// ask for rows (GifLZWDecodeRows).
const TPxGifLZWDecompressor& LibraryGifLZWDecompressor();
// Writes Width x Height indexes below 2^BitsPerPixel as image data.
void GifLZWEncode(TStream* Stream, Integer Height, Integer Width, Integer BitsPerPixel,
                  const Byte* Pixels, bool Interlaced);

}  // namespace imaging
