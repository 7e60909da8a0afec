// Reads arbitrary bytes as the extension blocks in front of a frame, writes
// what was read and reads that again: errors must be GIF exceptions, never
// crashes, hangs or stray memory accesses.
#include <cstddef>
#include <cstdint>

#include "gif/gif_common.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_stream.h"
#include "platform/rtl/streams.h"

using namespace gif;

namespace {

void ReadExtensions(TGIFSubImage* Frame, TStream* Stream) {
  try {
    Frame->GetExtensions()->LoadFromStream(Stream, Frame);
  } catch (const GIFException&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  TGIFImage Image;
  auto* Frame = new TGIFSubImage(&Image);
  Image.AddFrame(Frame);
  TMemoryStream In;
  if (Size > 0) In.WriteBuffer(Data, static_cast<int32_t>(Size));
  In.SetPosition(0);
  ReadExtensions(Frame, &In);

  // A colour table read from what follows.
  Byte Count;
  if (StreamReadByte(&In, Count)) {
    try {
      Frame->GetColorMap()->LoadFromStream(&In, Count);
    } catch (const GIFException&) {
    }
  }

  TMemoryStream Out;
  Frame->GetExtensions()->SaveToStream(&Out);
  Frame->GetColorMap()->SaveToStream(&Out);
  Out.SetPosition(0);
  auto* Copy = new TGIFSubImage(&Image);
  Image.AddFrame(Copy);
  ReadExtensions(Copy, &Out);
  return 0;
}
