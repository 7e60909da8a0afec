// Reads arbitrary bytes as a TIFF file: every page, with and without the
// alpha channel and turned upright, and as the EXIF block of a JPEG file.
// The reader must stay inside the data, the colour map, its row buffers,
// the image and the mask, and its directory walks must end.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/io/io_params.h"
#include "imaging/io/tiff_codec.h"
#include "platform/rtl/streams.h"

using namespace imaging;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  for (const Integer Page : {0, 1}) {
    TMemoryStream S;
    if (Size > 0) S.WriteBuffer(Data, int32_t(Size));
    S.SetPosition(0);
    TIOParamsVals Params;
    Params.TiffImageIndex = Page;
    Params.TiffAdjustOrientation = Page == 0;
    TPxBitmap Image;
    Image.SetMemoryThreshold(UINT64_MAX);
    std::unique_ptr<TPxMask> Mask;
    bool Aborted = false;
    TPxCodecProgress Progress;
    Progress.AbortFlag = &Aborted;
    Integer Pages = 0;
    ReadTIFFStream(&Image, &S, Pages, Page == 1, false, Mask, false, Progress, &Params);
  }
  std::vector<Byte> Exif = {'E', 'x', 'i', 'f', 0, 0};
  Exif.insert(Exif.end(), Data, Data + Size);
  TIOParamsVals Params;
  LoadEXIFFromBuffer(Exif.data(), Integer(Exif.size()), &Params);
  return 0;
}
