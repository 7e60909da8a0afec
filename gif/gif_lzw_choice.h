// Internal to the GIF library; its tests use it too.
//
// Choosing, pixel by pixel, the indexes of a raster whose pixels may each
// take either of two values (their colour, or the transparent index where
// they repeat what the screen shows), so that the LZW coder finds longer
// strings: a greedy parse over an LZW string table of its own, kept as the
// encoder keeps its, that extends the current string with the transparent
// index where a pixel may take it and the table holds that string, else
// with the pixel's own value, and starts each new string with the value
// whose string reaches further ahead. The raster it leaves is coded by the
// ordinary encoder like any other, in the same strings.
#pragma once

#include <cstdint>

#include "gif/gif_types.h"

namespace gif {

// What a choice left: whether any pixel holds the transparent index, and
// the bytes of the image data the LZW encoder writes for the pixels as
// chosen at the choice's code size (the code size byte, the sub-blocks and
// their terminator), or -1 where its table would grow past what the choice
// follows (a clear, or a refusal of a full table).
struct TLZWChoice {
  bool Uses = false;
  int64_t DataSize = -1;
};

// Pixels holds Count indexes below 2^MinCodeSize (2 to 8); where Fixed[n]
// is 0, pixel n may take Transparent instead (where it is 1, it keeps its
// own), and the chosen value is written back into Pixels.
TLZWChoice ChooseLZWPixels(Byte* Pixels, const Byte* Fixed, int64_t Count, Byte Transparent,
                           Integer MinCodeSize);

}  // namespace gif
