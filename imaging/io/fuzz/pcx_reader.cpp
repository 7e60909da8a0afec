// Reads arbitrary bytes as a PCX file, with and without parameters only.
// The reader must stay inside the data, its line buffers and the image.
#include <cstddef>
#include <cstdint>

#include "imaging/core/px_bitmap.h"
#include "imaging/io/io_params.h"
#include "imaging/io/pcx_codec.h"
#include "platform/rtl/streams.h"

using namespace imaging;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  for (const bool ParamsOnly : {true, false}) {
    TMemoryStream S;
    if (Size > 0) S.WriteBuffer(Data, int32_t(Size));
    S.SetPosition(0);
    TIOParamsVals Params;
    TPxBitmap Image;
    Image.SetMemoryThreshold(UINT64_MAX);
    bool Aborted = false;
    TPxCodecProgress Progress;
    Progress.AbortFlag = &Aborted;
    ReadPCXStream(&S, &Image, &Params, ParamsOnly, Progress, int64_t(Size));
  }
  return 0;
}
