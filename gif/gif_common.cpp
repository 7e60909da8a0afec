#include "gif/gif_common.h"

namespace gif {

PLAT_IMPLEMENT_CLASS(GIFException, EInvalidGraphic, &NewObject<GIFException>)

void RaiseGIFException(const std::string& Message) { throw GIFException(Message); }

void RaiseGraphicsHandleError() { throw EOutOfResources(sOutOfResources); }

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

void ReadExact(TStream* Stream, void* Buffer, Integer Count) {
  if (Count <= 0) return;
  if (Stream->Read(Buffer, Count) != Count) RaiseGIFException(sOutOfData);
}

bool StreamReadByte(TStream* Stream, Byte& B) {
  Byte b;
  if (Stream->Read(&b, 1) != 1) return false;
  B = b;
  return true;
}

Byte StreamReadByte(TStream* Stream) {
  Byte b;
  if (!StreamReadByte(Stream, b)) RaiseGIFException(sOutOfData);
  return b;
}

void StreamWriteByte(TStream* Stream, Byte B) { Stream->WriteBuffer(&B, 1); }

bool ContainsByte(const Byte* Buffer, Byte Value, Integer Count) {
  for (Integer i = 0; i < Count; ++i)
    if (Buffer[i] == Value) return true;
  return false;
}

}  // namespace gif
