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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace plat;
  if (Size > (size_t{1} << 20)) return 0;
  TMemoryStream In;
  if (Size > 0) In.WriteBuffer(Data, int32_t(Size));
  In.SetPosition(0);
  TIcon Icon;
  try {
    Icon.LoadFromStream(&In);
  } catch (const EInvalidGraphic&) {
    if (!Icon.GetEmpty()) std::abort();
    return 0;
  }
  TMemoryStream Saved;
  Icon.SaveToStream(&Saved);
  Saved.SetPosition(0);
  TIcon Again;
  Again.LoadFromStream(&Saved);
  if (Again.GetWidth() != Icon.GetWidth() || Again.GetHeight() != Icon.GetHeight()) std::abort();
  if (Checksum(Again) != Checksum(Icon)) std::abort();
  return 0;
}
