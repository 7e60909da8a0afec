// TControlCanvas: a canvas bound to a control. Outside the paint cycle it
// takes a device context of the control's window (of its parent's, clipped
// and moved to the control, for a windowless control) on the first drawing
// call and keeps it until FreeHandle, until the application's loop frees
// the device contexts after a message, or until the window goes. Its handle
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
// Frees the device contexts the calling thread's control canvases took,
// skipping a canvas another thread has locked. A window DC that stays out
// makes the window system compose the screen again and again, and drawing
// after it takes a new one. Canvases inside a paint hold BeginPaint's DC
// and are left alone; a canvas drawn on from another thread frees its own.
void FreeDeviceContexts();
  friend void FreeDeviceContexts();
  TControl* FControl = nullptr;
  HDC FDeviceContext = nullptr;
  HWND FWindowHandle = nullptr;
  DWORD FDeviceThread = 0;  // the thread that took FDeviceContext
};

// Frees the device contexts control canvases hold on Window (before the
// window goes).
void FreeDeviceContexts(HWND Window);
// Frees the device contexts the calling thread's control canvases took,
// skipping a canvas another thread has locked. A window DC that stays out
// makes the window system compose the screen again and again, and drawing
// after it takes a new one. Canvases inside a paint hold BeginPaint's DC
// and are left alone; a canvas drawn on from another thread frees its own.
void FreeDeviceContexts();

}  // namespace plat
