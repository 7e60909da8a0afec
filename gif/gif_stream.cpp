/*
 * Wraps TStream reads so that a short read raises the library's out-of-data error; the Boolean
 * StreamReadByte instead lets a caller handle the end of data itself.
 */
#include "gif/gif_stream.h"

#include "gif/gif_common.h"
#include "gif/gif_messages.h"

namespace gif {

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

}  // namespace gif
