// Reads arbitrary bytes as a portable any-map: the probe, the tokenizer to
// the end, and the reader. None may read outside the data or the image.
#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/core/px_bitmap.h"
#include "imaging/io/io_params.h"
#include "imaging/io/pxm_codec.h"
#include "platform/rtl/streams.h"

using namespace imaging;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  TMemoryStream S;
  if (Size > 0) S.WriteBuffer(Data, int32_t(Size));
  S.SetPosition(0);
  IsPXM(&S);
  std::string Token;
  for (int i = 0; i < 64; ++i) ReadPXMToken(&S, Token);
  S.SetPosition(0);
  TIOParamsVals Params;
  TPxBitmap Image;
  Image.SetMemoryThreshold(UINT64_MAX);
  bool Aborted = false;
  TPxCodecProgress Progress;
  Progress.AbortFlag = &Aborted;
  ReadPXMStream(&S, &Image, &Params, false, Progress);
  return 0;
}
