// TControlCanvas: a canvas bound to a control. Outside the paint cycle it
// takes a device context of the control's window (of its parent's, clipped
// and moved to the control, for a windowless control) on the first drawing
// call and keeps it until FreeHandle, or until the window goes. Its handle
// can also be set to a device context from elsewhere.
#pragma once

#include "platform/forms/forms_fwd.h"
#include "platform/graphics/canvas.h"

namespace plat {

class TControlCanvas : public TCanvas {
  PLAT_DECLARE_CLASS(TControlCanvas, TCanvas)
  TControlCanvas() = default;
  ~TControlCanvas() override;

  TControl* GetControl() const { return FControl; }
  void SetControl(TControl* AControl);
  // Gives back the device context the canvas took (a foreign one is only
  // detached).
  void FreeHandle();
  void UpdateTextFlags();

 protected:
  void CreateHandle() override;

 private:
  friend void FreeDeviceContexts(HWND Window);
  TControl* FControl = nullptr;
  HDC FDeviceContext = nullptr;
  HWND FWindowHandle = nullptr;
};

// Frees the device contexts control canvases hold on Window (before the
// window goes).
void FreeDeviceContexts(HWND Window);

}  // namespace plat
