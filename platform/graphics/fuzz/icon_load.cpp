// Loads arbitrary bytes as an icon. What loads must save and load again to
// the same size and pixels; bad data may only raise EInvalidGraphic and
// leave the icon as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/icon.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace {

uint32_t Checksum(plat::TIcon& Icon) {
  using namespace plat;
  TBitmap B;
  B.SetPixelFormat(pf24bit);
  B.SetSize(Icon.GetWidth(), Icon.GetHeight());
  B.GetCanvas()->Draw(0, 0, &Icon);
  uint32_t Sum = 0;
  for (int y = 0; y < B.GetHeight(); ++y)
    for (int x = 0; x < B.GetWidth(); ++x) Sum = Sum * 31 + uint32_t(B.GetCanvas()->GetPixel(x, y));
  return Sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plat;
  if (size > (size_t{1} << 20)) return 0;
  TMemoryStream in;
  if (size > 0) in.WriteBuffer(data, int32_t(size));
  in.SetPosition(0);
  TIcon icon;
  try {
    icon.LoadFromStream(&in);
  } catch (const EInvalidGraphic&) {
    if (!icon.GetEmpty()) std::abort();
    return 0;
  }
  TMemoryStream saved;
  icon.SaveToStream(&saved);
  saved.SetPosition(0);
  TIcon again;
  again.LoadFromStream(&saved);
  if (again.GetWidth() != icon.GetWidth() || again.GetHeight() != icon.GetHeight()) std::abort();
  if (Checksum(again) != Checksum(icon)) std::abort();
  return 0;
}
