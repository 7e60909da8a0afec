// Internal to platform/forms: painting through a control canvas bound to a
// device context for the time of one call.
#pragma once

#include "platform/forms/control_canvas.h"
#include "platform/forms/controls.h"
#include "platform/rtl/free_watch.h"

namespace plat::forms_internal {

// Binds the canvas of a control to DC, calls Paint and unbinds it. A paint
// handler may free the control, and the canvas with it: the answer is
// whether the control lives, and a freed control's canvas is not touched
// again.
template <class F>
[[nodiscard]] bool PaintOn(TCanvas* Canvas, HDC DC, F Paint) {
  auto* ControlCanvas = static_cast<TControlCanvas*>(Canvas);
  const TFreeWatch Watch(ControlCanvas->GetControl());
  Canvas->Lock();
  try {
    ControlCanvas->FreeHandle();
    Canvas->SetHandle(DC);
    ControlCanvas->UpdateTextFlags();
    Paint();
  } catch (...) {
    if (!Watch.Freed()) {
      Canvas->SetHandle(nullptr);
      Canvas->Unlock();
    }
    throw;
  }
  if (Watch.Freed()) return false;
  Canvas->SetHandle(nullptr);
  Canvas->Unlock();
  return true;
}

}  // namespace plat::forms_internal
