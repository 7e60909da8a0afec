// Reads arbitrary bytes as a JPEG, whole, scaled, as raw colour and as a
// parameters-only read, and as the tables for a second image: the reader
// must stay in bounds, allocate only what the data can justify, and report
// damage through the abort flag, never by raising.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imaging/core/px_bitmap.h"
#include "imaging/io/jpeg_codec.h"
#include "platform/rtl/streams.h"

using namespace imaging;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 20) return 0;
  for (int Mode = 0; Mode < 4; ++Mode) {
    TMemoryStream Stream;
    Stream.Write(Data, static_cast<int32_t>(Size));
    Stream.SetPosition(0);
    TPxBitmap Bitmap;
    TIOParamsVals Params;
    Params.JpegScale = Mode == 1 ? 0 : 1;
    Params.Width = 10;
    Params.Height = 10;
    bool Abort = false;
    TPxCodecProgress Progress;
    Progress.AbortFlag = &Abort;
    try {
      ReadJPEGStream(&Stream, nullptr, &Bitmap, Mode == 2, Mode == 3, Progress, &Params);
    } catch (...) {
      std::abort();  // reading reports through the abort flag only
    }
    if (!Abort && Mode == 0) {
      JpegMarkersToIptc(&Params);
      if (Bitmap.GetHeight() > 0) Bitmap.GetPixelRGB(0, Bitmap.GetHeight() - 1);
    }
  }
  return 0;
}
