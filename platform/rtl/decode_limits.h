// Bounds for pictures decoded from outside data, shared by every codec: a
// picture may cost no more memory than its data can describe (beyond a
// fixed allowance for small pictures), and the pictures of one document no
// more than the memory there is.
#pragma once

#include <cstdint>

namespace plat {

// Pixels any picture may declare whatever its data: small damaged pictures
// keep loading.
constexpr int64_t kDecodeAllowancePixels = int64_t{16} << 20;

// True when Pixels is within kDecodeAllowancePixels, or DataBytes of
// compressed data can produce that many pixels at PixelsPerByte, the
// format's greatest expansion. Negative counts are never describable.
bool DataCanDescribe(int64_t Pixels, int64_t DataBytes, int64_t PixelsPerByte);

}  // namespace plat
