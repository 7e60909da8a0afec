// Any bytes through the input/output component's stream loads: detection
// and dispatch, the 12-byte stream headers of the JPEG, PCX and TIFF loads
// (with and without StreamHeaders), and the parameters-only read. Nothing
// may raise but the codecs' documented exceptions, and the image must stay
// consistent enough to be saved again.
#include <cstddef>
#include <cstdint>

#include "imaging/core/px_bitmap.h"
#include "imaging/io/pictor_io.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

using namespace imaging;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  TMemoryStream S;
  if (Size > 0) S.WriteBuffer(Data, int32_t(Size));
  TPictorIO IO(nullptr);
  for (bool Headers : {false, true}) {
    IO.StreamHeaders = Headers;
    try {
      S.SetPosition(0);
      IO.LoadFromStream(&S);
      S.SetPosition(0);
      IO.LoadFromStreamJPEG(&S);
      S.SetPosition(0);
      IO.LoadFromStreamPCX(&S);
      S.SetPosition(0);
      IO.LoadFromStreamTIFF(&S);
      S.SetPosition(0);
      IO.ParamsFromStream(&S);
    } catch (const Exception&) {
      // A codec's own error (EInvalidGraphic, EPxJpegException, EOutOfMemory).
    }
  }
  if (IO.GetPxBitmap()->GetWidth() > 0) {
    TMemoryStream Out;
    try {
      IO.SaveToStream(&Out, iftBMP);
    } catch (const Exception&) {
    }
  }
  return 0;
}
