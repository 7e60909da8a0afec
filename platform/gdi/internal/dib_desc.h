// Device-independent bitmap descriptions: the checked reading of a
// BITMAPINFO that every DIB function starts from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/gdi/internal/dc.h"

namespace plat::gdi {

struct TDibDesc {
  int32_t Width = 0;
  int32_t Height = 0;  // always positive
  bool TopDown = false;
  int64_t Stride = 0;
  int64_t ImageSize = 0;
  // Bytes of header, masks and colour table: where the rows of a packed DIB
  // start.
  int64_t HeaderBytes = 0;
  DWORD Compression = BI_RGB;
  TPixelLayout Layout;
};

// Reads a bitmap description. The header, the bit-field masks and the
// colour table must lie within `available` bytes (SIZE_MAX when the caller
// vouches for its structure). Uncompressed 1, 4, 8, 16, 24 and 32 bits per
// pixel are accepted, with BI_BITFIELDS masks of contiguous, disjoint bits
// for 16 and 32; colour tables hold RGBQUADs (DIB_RGB_COLORS) or indexes
// into the DC's palette (DIB_PAL_COLORS). Anything else, or a pixel block
// larger than a surface may be, gives nothing.
std::optional<TDibDesc> ParseBitmapInfo(const void* info, size_t available, UINT usage,
                                        const TDCObj* dc);

}  // namespace plat::gdi
