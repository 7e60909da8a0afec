// Internal to the GIF library; its tests use it too.
//
// Byte-level stream helpers of the GIF library's readers and writers.
#pragma once

#include "gif/gif_types.h"
#include "platform/rtl/streams.h"

namespace gif {

// Reads exactly Count bytes; fewer raises "Premature end of data".
void ReadExact(TStream* Stream, void* Buffer, Integer Count);

// Reads one byte into B; false (B untouched) at the end of the data.
bool StreamReadByte(TStream* Stream, Byte& B);
// Reads one byte; raises "Premature end of data" at the end of the data.
Byte StreamReadByte(TStream* Stream);
void StreamWriteByte(TStream* Stream, Byte B);

}  // namespace gif
