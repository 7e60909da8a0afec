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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plat;
  if (size > (size_t{1} << 20)) return 0;
  TMemoryStream in;
  if (size > 0) in.WriteBuffer(data, int32_t(size));
  in.SetPosition(0);
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf4bit);
  bitmap.SetSize(3, 2);
  try {
    bitmap.LoadFromStream(&in);
  } catch (const EInvalidGraphic&) {
    if (bitmap.GetPixelFormat() != pf4bit || bitmap.GetWidth() != 3) std::abort();
    return 0;
  }
  // Huge images prove nothing more and slow the search.
  if (bitmap.GetEmpty() || int64_t(bitmap.GetWidth()) * bitmap.GetHeight() > (int64_t{1} << 20))
    return 0;
  TMemoryStream saved;
  bitmap.SaveToStream(&saved);
  saved.SetPosition(0);
  TBitmap again;
  again.LoadFromStream(&saved);
  if (!again.Equals(&bitmap) || again.GetPixelFormat() != bitmap.GetPixelFormat()) std::abort();
  again.SetPixelFormat(pf8bit);
  again.SetPixelFormat(pf24bit);
  if (again.GetWidth() != bitmap.GetWidth() || again.GetHeight() != bitmap.GetHeight())
    std::abort();
  return 0;
}
