// Internal to platform/media (its decoders, tests and fuzz target use it):
// the JPEG scans of a motion JPEG chunk, found in its markers before the
// codec sees it, counted against the one budget of JPEG work of the clip
// (TJpegScanWork, platform/rtl/decode_limits.h).
#pragma once

#include <cstdint>
#include <span>

#include "platform/rtl/decode_limits.h"

namespace plat {

// Counts every frame and scan of the chunk into Work, walking its markers
// as the codec does: a marker is FF followed by C0 to FE wherever it
// stands; the segments the codec reads whole are passed over (but for
// their last byte), any other is searched; a scan's coded data end at the
// first marker that is neither a stuffed byte nor a restart. Lossless and
// JPEG-LS frames count their blocks as pixels and their scans as adding
// nothing after the first. False when the work is past Work's budget, or
// when the chunk holds what its decoder could not place: a scan before any
// frame, a frame wider or taller than the stream's Width x Height.
bool CountMjpegScans(std::span<const uint8_t> chunk, int32_t width, int32_t height,
                     TJpegScanWork& work);

}  // namespace plat
