// A packed DIB from outside data (header, masks, colour table, rows), as
// metafile records and clipboard data carry them: checked against the bytes
// present, then drawn, stored into a bitmap and drawn again from part of
// its scan lines.
#include <cstddef>
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/gdi/internal/dib_desc.h"

using namespace plat;

namespace {

struct TTarget {
  TTarget() {
    BITMAPINFOHEADER h{sizeof h, 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    DC = CreateCompatibleDC(nullptr);
    SelectObject(DC, CreateDIBSection(DC, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS,
                                      nullptr, nullptr, 0));
    Indexed = CreateBitmap(8, 8, 1, 8, nullptr);
  }
  HDC DC;
  HBITMAP Indexed;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TTarget target;
  for (UINT usage : {DIB_RGB_COLORS, DIB_PAL_COLORS}) {
    auto desc = gdi::ParseBitmapInfo(data, size, usage, nullptr);
    if (!desc) continue;
    if (desc->HeaderBytes > int64_t(size) || desc->ImageSize > int64_t(size) - desc->HeaderBytes)
      continue;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(data);
    const uint8_t* bits = data + desc->HeaderBytes;
    StretchDIBits(target.DC, 0, 0, 16, 16, 0, 0, desc->Width, desc->Height, bits, info, usage,
                  SRCCOPY);
    StretchDIBits(target.DC, 15, 0, -7, 5, 1, 1, desc->Width, -desc->Height, bits, info, usage,
                  SRCINVERT);
    SetDIBits(target.DC, target.Indexed, 0, UINT(desc->Height), bits, info, usage);
    if (desc->Height > 1)
      SetDIBitsToDevice(target.DC, 2, 2, 9, 9, 0, 1, 1, UINT(desc->Height - 1), bits + desc->Stride,
                        info, usage);
  }
  return 0;
}
