// Reads arbitrary bytes as a JP2 file or a code stream, whole and as a
// parameters-only read: the binding must stay in bounds, refuse sizes the
// data cannot justify, and report damage through the abort flag.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/io/j2000_codec.h"
#include "platform/rtl/streams.h"

using namespace imaging;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 20) return 0;
  for (int Mode = 0; Mode < 2; ++Mode) {
    TMemoryStream Stream;
    Stream.Write(Data, static_cast<int32_t>(Size));
    Stream.SetPosition(0);
    TPxBitmap Bitmap;
    TIOParamsVals Params;
    bool Abort = false;
    TPxCodecProgress Progress;
    Progress.AbortFlag = &Abort;
    std::unique_ptr<TPxMask> Mask;
    ReadJ2000Stream(&Stream, &Bitmap, &Params, Mode == 1, Progress, &Mask);
    if (!Abort && Mode == 0 && Bitmap.GetHeight() > 0) Bitmap.GetPixelRGB(0, Bitmap.GetHeight() - 1);
  }
  return 0;
}
