// The interface between the window system and what shows it: the virtual
// screen in memory (backends/headless) or real desktop windows. The window
// system tells the backend about top-level windows; the backend gives the
// monitors, and pushes input and clock moves through the public calls.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/wintypes.h"

namespace plat {

struct TMonitorSpec {
  TRect Bounds;    // screen coordinates; the primary monitor starts at (0, 0)
  TRect WorkArea;  // inside Bounds
  bool Primary = false;
};

class TUserBackend {
 public:
  virtual ~TUserBackend() = default;
  virtual const char* Name() const = 0;

  // The monitors, the primary one first.
  virtual std::vector<TMonitorSpec> Monitors() const = 0;

  // Top-level windows: shown, hidden, moved or resized (screen rectangle),
  // destroyed. Headless keeps nothing of its own for them.
  virtual void TopLevelChanged(HWND hWnd, const TRect& Bounds, bool Visible) {}
  virtual void TopLevelDestroyed(HWND hWnd) {}

  // Text shared with the rest of the desktop; headless keeps it in memory.
  virtual void SetDesktopClipboardText(const std::string& Text) {}
  virtual bool GetDesktopClipboardText(std::string& Text) { return false; }
};

// Input as backends report it. Every event goes through DeliverInput, the
// one path into the queues (hooks, capture, activation, double clicks and
// key state all happen there), whether a desktop or a test produced it.
enum class TInputKind { MouseMove, ButtonDown, ButtonUp, Wheel, KeyDown, KeyUp, Text };
struct TInputEvent {
  TInputKind Kind = TInputKind::MouseMove;
  TPoint Pt;          // screen coordinates (mouse events)
  int Button = 0;     // 0 left, 1 right, 2 middle: the physical button
  int WheelDelta = 0; // multiples of 120
  uint16_t Vk = 0;    // key events
  std::string Text;   // typed text (UTF-8)
};
void DeliverInput(const TInputEvent& Event);

// The backend in use: chosen on first use by ZANDREL_BACKEND
// ("headless" or "sdl"; headless when unset or when the desktop backend is
// not available).
TUserBackend& Backend();
// Replaces the backend (tests); returns the previous one.
std::unique_ptr<TUserBackend> SetBackend(std::unique_ptr<TUserBackend> NewBackend);

}  // namespace plat
