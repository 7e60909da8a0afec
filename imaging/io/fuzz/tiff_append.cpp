// Inserts a page into arbitrary bytes taken as an Intel TIFF file, at the
// first page and past the last. The walk of the existing directory chain
// must stay inside the stream and end on chains that loop; a page put
// first must read back. (Past the last page, a damaged chain may overlap
// the link written, so that page is only read.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/io/io_params.h"
#include "imaging/io/tiff_codec.h"
#include "platform/rtl/streams.h"

using namespace imaging;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  TPxBitmap Page;
  Page.Allocate(3, 2, pxpk24RGB);
  Page.Fill(0x40);
  for (const Integer Index : {0, 1000}) {
    TMemoryStream S;
    if (Size > 0) S.WriteBuffer(Data, int32_t(Size));
    S.SetPosition(0);
    TIOParamsVals Params;
    Params.TiffImageIndex = Index;
    bool Aborted = false;
    TPxCodecProgress Progress;
    Progress.AbortFlag = &Aborted;
    const Integer Pages = WriteTIFFStream(&S, true, &Page, Progress, &Params);
    if (Pages == 0) continue;
    S.SetPosition(0);
    TIOParamsVals Read;
    Read.TiffImageIndex = Index == 0 ? 0 : Pages - 1;
    TPxBitmap Back;
    std::unique_ptr<TPxMask> Mask;
    bool ReadAborted = false;
    TPxCodecProgress ReadProgress;
    ReadProgress.AbortFlag = &ReadAborted;
    Integer Found = 0;
    ReadTIFFStream(&Back, &S, Found, true, false, Mask, false, ReadProgress, &Read);
    if (Index == 0 && (ReadAborted || Back.GetWidth() != 3 || Back.GetHeight() != 2)) abort();
  }
  return 0;
}
