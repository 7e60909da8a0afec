#include "gif/gif_common.h"

#include "platform/rtl/syserror.h"

namespace gif {

PLAT_IMPLEMENT_CLASS(GIFException, EInvalidGraphic, &NewObject<GIFException>)

void RaiseGIFException(const std::string& Message) { throw GIFException(Message); }

void RaiseGraphicsHandleError() { GDIError(); }

int64_t AlignedRowBytes(int64_t Bits, Integer BitsPerPixel, Integer Alignment) {
  const int64_t a = Alignment;
  return ((Bits * BitsPerPixel + a - 1) & ~(a - 1)) / 8;
}

Integer BitsNeededForColors(Integer Count) {
  if (Count <= 0) return 0;
  Integer bits = 1;
  while ((int64_t{1} << bits) < Count) ++bits;
  return bits;
}

bool ContainsByte(const Byte* Buffer, Byte Value, Integer Count) {
  for (Integer i = 0; i < Count; ++i)
    if (Buffer[i] == Value) return true;
  return false;
}

}  // namespace gif
