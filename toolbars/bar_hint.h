// TcbBarHintWindow, the one tooltip window every manager of the program
// shares for its toolbar buttons' hints, made with the first manager and
// freed with the last.
//
// Implemented in bar_hint.cpp, with the managers' hint timing.
#pragma once

#include <string>

#include "platform/forms/controls.h"
#include "toolbars/bar_types.h"

namespace toolbars {

class TcbBarHintWindow : public plat::TCustomControl {
  PLAT_DECLARE_CLASS(TcbBarHintWindow, plat::TCustomControl)
  explicit TcbBarHintWindow(plat::TComponent* AOwner);

  // Shows Text at Point (screen coordinates) with the manager's font
  // settings.
  virtual void ActivateHint(TPoint Point, const std::string& Text, TcbBarManager* Manager);
  // Hides the window without activating anything.
  void Hide();
  void Paint() override;

 protected:
  void CreateParams(plat::TCreateParams& Params) override;
};

// The shared hint window while a manager exists, else nil.
TcbBarHintWindow* BarHintWindow();

}  // namespace toolbars
