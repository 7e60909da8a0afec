// Reads arbitrary bytes as a BMP file, from a stream with and without a
// size. The reader must stay inside the data and the image, and a file it
// accepts must write back.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/io/bmp_codec.h"
#include "imaging/io/io_params.h"
#include "platform/rtl/streams.h"

using namespace imaging;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  for (const int64_t Given : {int64_t(0), int64_t(Size)}) {
    TMemoryStream S;
    if (Size > 0) S.WriteBuffer(Data, int32_t(Size));
    S.SetPosition(0);
    TIOParamsVals Params;
    TPxBitmap Image;
    Image.SetMemoryThreshold(UINT64_MAX);
    bool Aborted = false;
    TPxCodecProgress Progress;
    Progress.AbortFlag = &Aborted;
    // The second pass also takes the alpha.
    std::unique_ptr<TPxMask> Mask;
    ReadBMPStream(&S, &Image, Given, false, Progress, &Params, Given != 0 ? &Mask : nullptr);
    if (!Aborted && Image.GetWidth() > 0 && Image.GetWidth() * int64_t(Image.GetHeight()) < 1 << 16) {
      TMemoryStream Out;
      Params.BmpCompressed = true;
      WriteBMPStream(&Out, &Image, &Params, Progress);
    }
  }
  return 0;
}
