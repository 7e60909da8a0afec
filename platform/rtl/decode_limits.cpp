#include "platform/rtl/decode_limits.h"

namespace plat {

bool DataCanDescribe(int64_t Pixels, int64_t DataBytes, int64_t PixelsPerByte) {
  if (Pixels < 0 || DataBytes < 0 || PixelsPerByte <= 0) return false;
  if (Pixels <= kDecodeAllowancePixels) return true;
  // Divided rather than multiplied, so no product can overflow.
  return (Pixels - 1) / PixelsPerByte < DataBytes;
}

}  // namespace plat
