// Internal to platform/forms: painting through a control canvas bound to a
// device context for the time of one call.
#pragma once

#include "platform/forms/control_canvas.h"

namespace plat::forms_internal {

template <class F>
void PaintOn(TCanvas* Canvas, HDC DC, F Paint) {
  auto* ControlCanvas = static_cast<TControlCanvas*>(Canvas);
  Canvas->Lock();
  try {
    ControlCanvas->FreeHandle();
    Canvas->SetHandle(DC);
    ControlCanvas->UpdateTextFlags();
    Paint();
  } catch (...) {
    Canvas->SetHandle(nullptr);
    Canvas->Unlock();
    throw;
  }
  Canvas->SetHandle(nullptr);
  Canvas->Unlock();
}

}  // namespace plat::forms_internal
