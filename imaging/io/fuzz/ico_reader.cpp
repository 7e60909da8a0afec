// Reads arbitrary bytes as an icon and as a cursor file, every image of the
// directory, with and without a mask. The readers must stay inside the
// data, the image, the mask and the colour table.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/io/ico_codec.h"
#include "imaging/io/io_params.h"
#include "platform/rtl/streams.h"

using namespace imaging;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  TMemoryStream S;
  if (Size > 0) S.WriteBuffer(Data, int32_t(Size));
  for (int Cursor = 0; Cursor < 2; ++Cursor)
    for (Integer Index = 0; Index < 3; ++Index) {
      S.SetPosition(0);
      if (Cursor ? IsCUR(&S) : IsICO(&S)) S.SetPosition(0);
      TIOParamsVals Params;
      Params.IcoImageIndex = Params.CurImageIndex = Index;
      TPxBitmap Image;
      Image.SetMemoryThreshold(UINT64_MAX);
      std::unique_ptr<TPxMask> Mask;
      bool Aborted = false;
      TPxCodecProgress Progress;
      Progress.AbortFlag = &Aborted;
      if (Cursor)
        ReadCURStream(&S, &Image, &Params, Index == 1, Mask, Progress, false);
      else
        ReadICOStream(&S, &Image, &Params, Index == 1, Mask, Progress, false);
    }
  return 0;
}
