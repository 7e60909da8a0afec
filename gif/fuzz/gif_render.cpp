// Loads arbitrary bytes as a GIF file, then renders every frame plainly and
// dithered and draws it scaled, tiled and through its mask: frames with
// indexes beyond their colours, odd placements and screens smaller than
// their frames must draw without crashes or stray memory accesses.
#include <cstddef>
#include <cstdint>

#include "gif/gif_common.h"
#include "gif/gif_image.h"
#include "platform/rtl/streams.h"

using namespace gif;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 14) return 0;
  GIFMaxRasterSize = 1 << 16;
  TMemoryStream In;
  if (Size > 0) In.WriteBuffer(Data, static_cast<int32_t>(Size));
  TBitmap Target;
  Target.SetPixelFormat(pf32bit);
  Target.SetSize(48, 40);
  for (TPaintOptions Options : {TPaintOptions(0), TPaintOptions(poDither | poTransparent)}) {
    TGIFImage Image;
    Image.SetPaintOptions(Options);
    In.SetPosition(0);
    try {
      Image.LoadFromStream(&In);
    } catch (const GIFException&) {
    }
    for (Integer i = 0; i < Image.GetImages()->GetCount() && i < 16; ++i) {
      TGIFSubImage* Frame = Image.GetImages()->FrameAt(i);
      try {
        Frame->PaintFrame(Target.GetCanvas(), Rect(0, 0, 48, 40), true, false);
        Frame->PaintFrame(Target.GetCanvas(), Rect(3, 2, 40, 33), (i & 1) != 0, true);
      } catch (const GIFException&) {
        // no colours anywhere for the frame's palette
      }
    }
    try {
      Target.GetCanvas()->StretchDraw(Rect(0, 0, 17, 23), &Image);
    } catch (const GIFException&) {
    }
  }
  return 0;
}
