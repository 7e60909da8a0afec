// Detects the format of arbitrary bytes from two start positions, which
// must come back unchanged, and reads the parameters through the row found.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imaging/core/px_bitmap.h"
#include "imaging/io/file_formats.h"
#include "imaging/io/io_params.h"
#include "platform/rtl/streams.h"

using namespace imaging;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  TMemoryStream S;
  if (Size > 0) S.WriteBuffer(Data, int32_t(Size));
  for (int64_t Start : {int64_t(0), int64_t(3)}) {
    S.SetPosition(Start);
    const TPxFileType Code = FindStreamFormat(&S);
    if (S.GetPosition() != Start) std::abort();
    const TPxFileFormatInfo* Row = GetFileFormatInfo(Code);
    if (Row == nullptr || Row->ReadFunction == nullptr) continue;
    TIOParamsVals Params;
    TPxBitmap Image;
    bool Aborted = false;
    TPxCodecProgress Progress;
    Progress.AbortFlag = &Aborted;
    Row->ReadFunction(&S, &Image, Params, true, Progress);
  }
  return 0;
}
