// The bar windows' non-drawing routines: work areas, filtered message
// pumps, the menu sounds, the menu font, mouse-leave tracking with its
// polling fallback, and the small clamps and button tests.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/media/sound.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/modules.h"
#include "platform/user/queue.h"
#include "platform/user/settings.h"
#include "toolbars/bar_draw.h"
#include "toolbars/bar_globals.h"
#include "toolbars/internal/globals.h"

namespace toolbars {

using namespace plat;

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

TRect GetWorkAreaAt(TPoint Point) {
  TRect Result;
  // Monitors are asked through the system's module, as callers on older
  // systems had to; without it the primary work area serves.
  HMODULE User32 = GetModuleHandle("USER32");
  if (User32 != nullptr && GetProcAddress(User32, "GetMonitorInfoA") != nullptr &&
      GetProcAddress(User32, "MonitorFromPoint") != nullptr) {
    MONITORINFO Info;
    Info.cbSize = 40;
    if (GetMonitorInfoA(MonitorFromPoint(Point, MONITOR_DEFAULTTONEAREST), &Info)) return Info.rcWork;
  }
  SystemParametersInfo(SPI_GETWORKAREA, 0, &Result, 0);
  return Result;
}

Integer SmallCaptionHeight() { return GetSystemMetrics(SM_CYSMCAPTION); }

void DispatchMouseMessages() { DispatchRange(WM_MOUSEFIRST, WM_MOUSELAST); }

void DispatchPaintMessages() { DispatchRange(WM_PAINT, WM_PAINT); }

void PlayBarSound(Integer Index) {
  PlaySound(BarSoundName(Index), nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT | SND_NOSTOP | SND_NOWAIT);
}

void CreateBarMenuFont(TFont* Font, HFONT& Handle, bool Scaled) {
  if (Handle != nullptr) DeleteObject(Handle);
  Handle = nullptr;
  if (Font == nullptr) return;
  if (!Scaled) {
    Handle = CopyFontHandle(Font->GetHandle());
    return;
  }
  LOGFONT Log{};
  GetObject(Font->GetHandle(), sizeof(Log), &Log);
  LOGFONT Title{};
  if (SystemParametersInfo(SPI_GETICONTITLELOGFONT, sizeof(Title), &Title, 0)) Log.lfHeight = Title.lfHeight;
  // Never smaller than 11 pixels of character height.
  if (Log.lfHeight > -11) Log.lfHeight = -11;
  Handle = CreateFontIndirect(&Log);
}

HFONT CopyFontHandle(HFONT Handle) {
  LOGFONT Log{};
  if (Handle == nullptr || GetObject(Handle, sizeof(Log), &Log) == 0) return nullptr;
  return CreateFontIndirect(&Log);
}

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

void ClampItemWidth(Integer& Width) { Width = std::clamp(Width, kMinItemWidth, kMaxItemWidth); }

// The window system keeps the buttons' key state by their meaning: with
// swapped buttons the physical right button is VK_LBUTTON already. So the
// primary button is VK_LBUTTON whether or not the buttons are swapped.
bool IsPrimaryButtonDown() { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }

bool IsSecondaryButtonDown() { return (GetAsyncKeyState(VK_RBUTTON) & 0x8000) != 0; }

}  // namespace toolbars
