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
  virtual void TopLevelChanged(HWND hWnd, const TRect& bounds, bool visible) {}
  virtual void TopLevelDestroyed(HWND hWnd) {}

  // Text shared with the rest of the desktop; headless keeps it in memory.
  virtual void SetDesktopClipboardText(const std::string& text) {}
  virtual bool GetDesktopClipboardText(std::string& text) { return false; }
  // Whether the desktop clipboard still holds what this program put there
  // last: false once another program has put something there since.
  virtual bool OwnsDesktopClipboard() { return true; }

  // The cursor shown over the program's windows changed; standardId is its
  // IDC_* number when it is one of the standard cursors, else 0.
  virtual void CursorChanged(HCURSOR cursor, int standardId) {}

  // A desktop backend owns the main thread's waits: its events arrive on
  // that thread only. PumpEvents turns pending desktop events into input;
  // WaitEvents shows what was painted, then sleeps until a desktop event,
  // a WakeEvents (any thread) or timeout ms (INFINITE: no limit).
  virtual bool RunsWaits() const { return false; }
  virtual void PumpEvents() {}
  virtual void WaitEvents(DWORD timeout) {}
  virtual void WakeEvents() {}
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
  // Mouse events from a desktop: the top-level window the desktop saw the
  // pointer in, which wins over our own z-order where the two disagree
  // (nil: found by the point); or the pointer is over none of our windows.
  HWND Window = nullptr;
  bool Outside = false;
};
void DeliverInput(const TInputEvent& event);

// The backend in use, chosen on first use: ZANDREL_BACKEND ("headless" or
// "sdl") decides; without it the desktop backend is used when a display is
// present (DISPLAY or WAYLAND_DISPLAY), else headless. A desktop backend
// that cannot start says why on the debug output and leaves headless in
// use.
TUserBackend& Backend();
// Whether the desktop backend was to be used but could not start, so that
// headless stands in and nothing the program shows can be seen (choosing
// the backend if none is chosen yet).
bool DesktopUnavailable();
// Replaces the backend (tests); returns the previous one.
std::unique_ptr<TUserBackend> SetBackend(std::unique_ptr<TUserBackend> newBackend);
// Whether the backend in use runs the main thread's waits (cheap).
bool BackendRunsWaits();

}  // namespace plat
