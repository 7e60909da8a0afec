// TTimer, and the hidden windows that carry messages to objects that are
// not controls (AllocateHWnd). A timer fires OnTimer every Interval
// milliseconds on the thread that made it, through its message loop (modal
// loops included); Interval 0, Enabled false or no OnTimer stop it.
#pragma once

#include "platform/rtl/components.h"
#include "platform/user/user.h"

namespace plat {

// A hidden window whose messages go to Method; DeallocateHWnd destroys it.
HWND AllocateHWnd(TWndMethod Method);
void DeallocateHWnd(HWND Wnd);

class TTimer : public TComponent {
  PLAT_DECLARE_CLASS(TTimer, TComponent)
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  Cardinal GetInterval() const { return FInterval; }
  // A new value starts the count again.
  void SetInterval(Cardinal Value);
  TNotifyEvent GetOnTimer() const { return FOnTimer; }
  void SetOnTimer(TNotifyEvent Value);

 protected:
  // Fires OnTimer.
  virtual void Timer();

 private:
  void UpdateTimer();
  void WndProc(TMessage& Message);

  Cardinal FInterval = 1000;
  bool FEnabled = true;
  HWND FWindowHandle = nullptr;
  TNotifyEvent FOnTimer;
};

}  // namespace plat
