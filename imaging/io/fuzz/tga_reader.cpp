// Reads arbitrary bytes as a Targa file with and without a mask. The
// reader must stay inside the data, the palette, its row buffers, the
// image and the mask; a file it accepts must write back.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/io/io_params.h"
#include "imaging/io/tga_codec.h"
#include "platform/rtl/streams.h"

using namespace imaging;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  for (const bool NoMask : {false, true}) {
    TMemoryStream S;
    if (Size > 0) S.WriteBuffer(Data, int32_t(Size));
    S.SetPosition(0);
    IsTGA(&S);
    TIOParamsVals Params;
    TPxBitmap Image;
    Image.SetMemoryThreshold(UINT64_MAX);
    std::unique_ptr<TPxMask> Mask;
    bool Aborted = false;
    TPxCodecProgress Progress;
    Progress.AbortFlag = &Aborted;
    ReadTGAStream(&S, &Image, &Params, NoMask, Mask, false, Progress);
    if (!Aborted && Image.GetWidth() * int64_t(Image.GetHeight()) < 1 << 16) {
      TMemoryStream Out;
      WriteTGAStream(&Out, &Image, &Params, Mask.get(), Progress);
    }
  }
  return 0;
}
