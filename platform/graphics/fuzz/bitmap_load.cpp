// Loads arbitrary bytes into a bitmap. Whatever loads must save and load
// again to an equal bitmap (empty images save nothing) and survive
// conversion to a palette format and back; bad data may only raise
// EInvalidGraphic and leave the bitmap as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/graphics/bitmap.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace plat;
  if (Size > (size_t{1} << 20)) return 0;
  TMemoryStream In;
  if (Size > 0) In.WriteBuffer(Data, int32_t(Size));
  In.SetPosition(0);
  TBitmap Bitmap;
  Bitmap.SetPixelFormat(pf4bit);
  Bitmap.SetSize(3, 2);
  try {
    Bitmap.LoadFromStream(&In);
  } catch (const EInvalidGraphic&) {
    if (Bitmap.GetPixelFormat() != pf4bit || Bitmap.GetWidth() != 3) std::abort();
    return 0;
  }
  // Huge images prove nothing more and slow the search.
  if (Bitmap.GetEmpty() || int64_t(Bitmap.GetWidth()) * Bitmap.GetHeight() > (int64_t{1} << 20))
    return 0;
  TMemoryStream Saved;
  Bitmap.SaveToStream(&Saved);
  Saved.SetPosition(0);
  TBitmap Again;
  Again.LoadFromStream(&Saved);
  if (!Again.Equals(&Bitmap) || Again.GetPixelFormat() != Bitmap.GetPixelFormat()) std::abort();
  Again.SetPixelFormat(pf8bit);
  Again.SetPixelFormat(pf24bit);
  if (Again.GetWidth() != Bitmap.GetWidth() || Again.GetHeight() != Bitmap.GetHeight())
    std::abort();
  return 0;
}
