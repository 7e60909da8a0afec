// Arbitrary bytes as a selection stream read into a view that holds a
// selection: the reader stays inside the data, and when it refuses the
// bytes the selection, the mask and the outline are exactly what they were.
// A selection it takes is then used: moved, resized, saved again, and a
// processing operation works through its mask.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "imaging/core/pictor_proc.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/view/pictor_view.h"
#include "platform/forms/controls.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/units.h"

using namespace imaging;

namespace {

std::string Saved(TPictorView& View) {
  TMemoryStream Stream;
  View.SaveSelectionToStream(&Stream);
  return std::string(static_cast<const char*>(Stream.GetMemory()),
                     static_cast<size_t>(Stream.GetSize()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static std::once_flag Once;
  std::call_once(Once, [] {
    InitializeUnit(ControlsUnit());
    InitializeUnit(ImagingViewUnit());
  });
  if (Size > 1 << 16) return 0;
  // The corpus' streams were written for this size.
  TPictorView View(nullptr);
  View.SetSelectionBase(pxsbBitmap);
  TPxBitmap* Image = View.GetPxBitmap();
  Image->Allocate(37, 23, pxpk24RGB);
  for (Integer y = 0; y < 23; ++y)
    for (Integer x = 0; x < 37; ++x)
      reinterpret_cast<TPxRGBTriple*>(Image->GetScanline(y))[x] =
          TPxRGBTriple{Byte(x * 7), Byte(y * 11), Byte(x * y)};
  View.Update();
  View.Select(3, 2, 20, 15, 0);
  View.Select(25, 10, 33, 20, 1);
  const std::string Before = Saved(View);

  TMemoryStream Stream;
  if (Size > 0) Stream.WriteBuffer(Data, static_cast<int32_t>(Size));
  Stream.SetPosition(0);
  if (!View.LoadSelectionFromStream(&Stream)) {
    if (Saved(View) != Before) __builtin_trap();
    return 0;
  }
  View.GetProc()->SetAutoUndo(false);
  View.GetProc()->ConvertToGray();
  View.MoveSelection(0, 4, -3);
  View.ResizeByGrip(2, 40, 30, true);
  View.EndSelect();
  Saved(View);
  return 0;
}
