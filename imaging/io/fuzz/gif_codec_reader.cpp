// Reads arbitrary bytes as a GIF for the first and the third frame, with a
// decoder that takes the frame's sub-blocks as raw indexes, as a
// parameters-only read, and through the library's own LZW decoder: the
// block parser and the decoder must stay in bounds and always end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/io/gif_codec.h"
#include "platform/rtl/streams.h"

using namespace imaging;

namespace {

void RawDecoder(TStream* Stream, Integer Height, Integer Width, Byte* Pixels, bool) {
  Byte CodeSize = 0, Length = 0;
  Stream->Read(&CodeSize, 1);
  int64_t At = 0;
  const int64_t Area = int64_t(Width) * Height;
  while (Stream->Read(&Length, 1) == 1 && Length != 0) {
    Byte Data[255];
    const int32_t Got = Stream->Read(Data, Length);
    for (int32_t i = 0; i < Got && At < Area; ++i) Pixels[At++] = Data[i];
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 20) return 0;
  for (int Mode = 0; Mode < 4; ++Mode) {
    TMemoryStream Stream;
    Stream.Write(Data, static_cast<int32_t>(Size));
    Stream.SetPosition(0);
    TPxBitmap Bitmap;
    TIOParamsVals Params;
    Params.GifImageIndex = Mode == 1 ? 2 : 0;
    if (Mode != 3) Params.GifLZWDecompressor = RawDecoder;
    std::unique_ptr<TPxMask> Mask;
    bool Abort = false;
    TPxCodecProgress Progress;
    Progress.AbortFlag = &Abort;
    Integer Frames = 0;
    ReadGIFStream(&Stream, &Bitmap, Frames, Mode == 1, Mask, Mode == 2, Progress, &Params);
  }
  return 0;
}
