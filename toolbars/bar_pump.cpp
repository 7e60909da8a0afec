// The filtered message pumps and mouse-leave tracking with its polling
// fallback.
#include "toolbars/bar_pump.h"

#include "platform/forms/controls.h"
#include "platform/user/input.h"
#include "platform/user/queue.h"
#include "toolbars/internal/globals.h"

namespace toolbars {

using namespace plat;

namespace internal {
TTrackMouseEventProc TrackMouseEventProc = nullptr;
}  // namespace internal

namespace {

// The polled window and its 50 ms thread timer, when the system cannot
// track the mouse itself.
HWND PolledWindow = nullptr;
UINT_PTR PollTimer = 0;

void PollTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  POINT P;
  GetCursorPos(&P);
  if (PolledWindow != nullptr && WindowAtScreenPoint(P) != PolledWindow) EndMouseTracking(PolledWindow);
}

// Pumps the messages of one range, dispatching them untranslated; a
// WM_QUIT met on the way is posted again and ends the pump.
void DispatchRange(UINT First, UINT Last) {
  MSG Msg;
  while (PeekMessage(&Msg, nullptr, First, Last, PM_NOREMOVE)) {
    if (Msg.message == WM_QUIT) {
      PeekMessage(&Msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
      PostQuitMessage(int(Msg.wParam));
      return;
    }
    const BOOL Got = GetMessage(&Msg, nullptr, First, Last);
    if (Got == -1) return;
    if (Got == 0) {
      PostQuitMessage(int(Msg.wParam));
      return;
    }
    DispatchMessage(&Msg);
  }
}

}  // namespace

namespace internal {
void ResetMouseTracking() {
  if (PollTimer != 0) KillTimer(nullptr, PollTimer);
  PollTimer = 0;
  PolledWindow = nullptr;
}
}  // namespace internal

void DispatchMouseMessages() { DispatchRange(WM_MOUSEFIRST, WM_MOUSELAST); }

void DispatchPaintMessages() { DispatchRange(WM_PAINT, WM_PAINT); }

bool IsMouseTracked(HWND Window) {
  if (internal::TrackMouseEventProc != nullptr) {
    TRACKMOUSEEVENT Event;
    Event.dwFlags = TME_QUERY;
    Event.hwndTrack = Window;
    Event.dwHoverTime = 0;
    return internal::TrackMouseEventProc(&Event) && (Event.dwFlags & TME_LEAVE) != 0 &&
           Event.hwndTrack == Window;
  }
  return Window != nullptr && Window == PolledWindow;
}

void BeginMouseTracking(HWND Window) {
  if (Window == nullptr || IsMouseTracked(Window)) return;
  if (internal::TrackMouseEventProc != nullptr) {
    TRACKMOUSEEVENT Event;
    Event.dwFlags = TME_LEAVE;
    Event.hwndTrack = Window;
    Event.dwHoverTime = 0;
    internal::TrackMouseEventProc(&Event);
    return;
  }
  if (PolledWindow != nullptr) EndMouseTracking(PolledWindow);
  PolledWindow = Window;
  PollTimer = SetTimer(nullptr, 0, 50, PollTimerProc);
}

void EndMouseTracking(HWND Window) {
  if (!IsMouseTracked(Window)) return;
  if (internal::TrackMouseEventProc != nullptr) {
    TRACKMOUSEEVENT Event;
    Event.dwFlags = TME_CANCEL | TME_LEAVE;
    Event.hwndTrack = Window;
    Event.dwHoverTime = 0;
    internal::TrackMouseEventProc(&Event);
  } else {
    internal::ResetMouseTracking();
  }
  SendMessage(Window, WM_MOUSELEAVE, 0, 0);
}

}  // namespace toolbars
