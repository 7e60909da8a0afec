// Reads arbitrary bytes as a PNG, with and without the background blend and
// as a parameters-only read: the reader must stay in bounds, allocate only
// what the data can fill, and report damage through the abort flag.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/io/png_codec.h"
#include "platform/rtl/streams.h"

using namespace imaging;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 20) return 0;
  for (int Mode = 0; Mode < 3; ++Mode) {
    TMemoryStream Stream;
    Stream.Write(Data, static_cast<int32_t>(Size));
    Stream.SetPosition(0);
    TPxBitmap Bitmap;
    TIOParamsVals Params;
    std::unique_ptr<TPxMask> Mask;
    bool Abort = false;
    TPxCodecProgress Progress;
    Progress.AbortFlag = &Abort;
    ReadPNGStream(&Stream, &Bitmap, &Params, Mode == 1, Mask, Mode == 2, Progress);
    if (!Abort && Mode == 0 && Bitmap.GetHeight() > 0) Bitmap.GetPixelRGB(0, Bitmap.GetHeight() - 1);
  }
  return 0;
}
