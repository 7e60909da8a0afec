// Internal to the GIF library; its tests use it too.
//
// Small helpers shared by the whole GIF library: raising its errors, row
// and colour-count arithmetic. Its texts are in gif_messages.h, its stream
// helpers in gif_stream.h.
#pragma once

#include <cstdint>
#include <string>

#include "gif/gif_types.h"

namespace gif {

[[noreturn]] void RaiseGIFException(const std::string& Message);

// Bytes in a row of Bits pixels of BitsPerPixel bits, padded to a multiple
// of Alignment bits (a power of two).
int64_t AlignedRowBytes(int64_t Bits, Integer BitsPerPixel, Integer Alignment);

// 0 for 0 colours, else the smallest b >= 1 with 2^b >= Count.
Integer BitsNeededForColors(Integer Count);

// True when one of the first Count bytes of Buffer equals Value.
bool ContainsByte(const Byte* Buffer, Byte Value, Integer Count);

// The highest of the first Count bytes of Data (0 for none).
Byte HighestByte(const Byte* Data, int64_t Count);

}  // namespace gif
