/*
 * Raises the library's GIF error and does the arithmetic shared across it: padded row lengths,
 * index widths for a colour count, and scans over a byte buffer.
 */
#include "gif/gif_common.h"

namespace gif {

PLAT_IMPLEMENT_CLASS(GIFException, EInvalidGraphic, &NewObject<GIFException>)

void RaiseGIFException(const std::string& Message) { throw GIFException(Message); }

int64_t AlignedRowBytes(int64_t Bits, Integer BitsPerPixel, Integer Alignment) {
  const int64_t a = Alignment;
  // Alignment is in bits and the mask needs a power of two: 10 pixels at 8 bits aligned to 32 give
  // 80 + 31 = 111, masked to 96 bits, so 12 bytes.
  return ((Bits * BitsPerPixel + a - 1) & ~(a - 1)) / 8;
}

Integer BitsNeededForColors(Integer Count) {
  if (Count <= 0) return 0;
  Integer Bits = 1;
  while ((int64_t{1} << Bits) < Count) ++Bits;
  return Bits;
}

bool ContainsByte(const Byte* Buffer, Byte Value, Integer Count) {
  for (Integer i = 0; i < Count; ++i)
    if (Buffer[i] == Value) return true;
  return false;
}

Byte HighestByte(const Byte* Data, int64_t Count) {
  // Kept free of branches, so the loop runs many bytes a step.
  Byte Highest = 0;
  for (int64_t i = 0; i < Count; ++i) Highest = Data[i] > Highest ? Data[i] : Highest;
  return Highest;
}

}  // namespace gif
