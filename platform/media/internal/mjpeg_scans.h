// Internal to platform/media (its decoders, tests and fuzz target use it):
// the JPEG scans of a motion JPEG chunk, found in its markers before the
// codec sees it, counted against the one budget of JPEG work of the clip
// (TJpegScanWork, platform/rtl/decode_limits.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/rtl/decode_limits.h"

namespace plat {

// Counts every frame and scan of the chunk into Work and returns the bytes
// the codec may be given, empty when the chunk is refused: the walk is the
// authority, so the codec sees only what it counted, and bytes it could
// read otherwise than the walk does are refused rather than guessed at.
// They are the chunk's own while the walk leaves nothing out, else written
// into Spare (kept by the caller from chunk to chunk, so it grows to the
// largest and no chunk allocates).
//
// A marker is FF followed by C0 to FE wherever it stands. The chunk holds
// an image (SOI to EOI) or two (a frame's fields); what follows them is
// cut off, and an image the chunk ends in is taken to its end. In an
// image, every segment lies whole in the chunk, and no marker stands in
// its body (but for quantisation tables, which are checked whole): one
// frame (SOF0 to SOF3 or JPEG-LS) of 1 to 4 components no larger than the
// stream's Width x Height, whole Huffman and quantisation tables, restart
// intervals, application data, comments and JPEG-LS parameters, and scans
// of the frame's components, each scan's coded data running to the first
// marker that is no restart. Every component counts the blocks of the
// stream's whole frame (pixels for lossless and JPEG-LS frames, whose
// scans add nothing after the first), however its frame samples it.
//
// Application data and comments that hold a marker (a camera's thumbnail,
// a colour profile) carry nothing the picture needs: they are left out of
// the bytes given, unread, rather than refused. Those without one stay
// (the field order, the colour transform).
//
// Refused: no image, a segment past the chunk, too short for what it
// declares or holding a marker, a second frame in an image, a scan before
// the frame or of components it lacks, a segment of any other kind, work
// past Work's budget, or bytes on either side of a segment left out that
// would join into a marker.
std::span<const uint8_t> CountMjpegScans(std::span<const uint8_t> chunk, int32_t width,
                                         int32_t height, TJpegScanWork& work,
                                         std::vector<uint8_t>& spare);

}  // namespace plat
