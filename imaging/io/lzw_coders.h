// The library's own LZW coders, installed as the default hooks of the GIF
// and TIFF codecs (io_params.h), with the hooks' signatures:
// - TIFF strips: codes written most significant bit first, 9 to 12 bits
//   wide, the width growing one code before the table needs it (the
//   variant every TIFF writer uses), a clear code at the start of each
//   strip and an end code at its end;
// - GIF image data: the GIF library's own decoder and encoder, on a frame
//   of no document.
#pragma once

#include "imaging/core/px_types.h"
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
// Writes Width x Height indexes below 2^BitsPerPixel as image data.
void GifLZWEncode(TStream* Stream, Integer Height, Integer Width, Integer BitsPerPixel,
                  const Byte* Pixels, bool Interlaced);

}  // namespace imaging
