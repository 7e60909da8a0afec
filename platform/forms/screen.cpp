/*
 * Answers screen, monitor, cursor and mouse queries by calling the platform's window functions on
 * every call. Nothing is cached except the cursor map. The monitor list is enumerated afresh for
 * each query, so an index refers to the enumeration order at that moment. TScreen looks cursors up
 * in its own map of handles first, then among the standard cursors. TMouse wraps the cursor
 * position, mouse capture and the wheel setting.
 */
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/exceptions.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/nonclient.h"
#include "platform/user/paint.h"
#include "platform/user/settings.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TScreen, TComponent, nullptr)

namespace {

BOOL CollectMonitor(HMONITOR Monitor, HDC, RECT*, LPARAM Param) {
  // Param carries the vector being filled, and returning TRUE continues the enumeration.
  reinterpret_cast<std::vector<HMONITOR>*>(Param)->push_back(Monitor);
  return TRUE;
}

std::vector<HMONITOR> MonitorList() {
  std::vector<HMONITOR> List;
  // A null DC and a null clip rect enumerate every display monitor.
  EnumDisplayMonitors(nullptr, nullptr, &CollectMonitor, reinterpret_cast<LPARAM>(&List));
  return List;
}

MONITORINFO MonitorInfo(Integer Index) {
  MONITORINFO Info{};
  Info.cbSize = sizeof(Info);
  const std::vector<HMONITOR> List = MonitorList();
  // An index outside the current list raises through ListIndexError before GetMonitorInfo is
  // reached.
  if (Index < 0 || size_t(Index) >= List.size())
    ListIndexError(Index);
  GetMonitorInfo(List[size_t(Index)], &Info);
  return Info;
}

}  // namespace

void TScreen::SetCursor(TCursor Value) {
  if (FCursor == Value) return;
  FCursor = Value;
  // Any cursor other than crDefault is shown at once.
  if (Value != crDefault) {
    ::plat::SetCursor(GetCursors(Value));
    return;
  }
  // Back to the cursors of the controls under the mouse.
  POINT P;
  GetCursorPos(&P);
  if (HWND Wnd = WindowFromPoint(P))
    SendMessage(Wnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(Wnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

HCURSOR TScreen::GetCursors(Integer Index) const {
  auto It = FCursors.find(Index);
  if (It != FCursors.end()) return It->second;
  // Lookup order: a handle registered through SetCursors, then a standard cursor, then the arrow.
  if (HCURSOR Standard = StandardCursor(static_cast<TCursor>(Index))) return Standard;
  return LoadCursor(nullptr, MAKEINTRESOURCE(IDC_ARROW));
}

void TScreen::SetCursors(Integer Index, HCURSOR Handle) {
  // A null handle removes the entry, so the index falls back to the standard cursor or the arrow.
  if (Handle == nullptr)
    FCursors.erase(Index);
  else
    FCursors[Index] = Handle;
}

TCustomForm* TScreen::GetForms(Integer Index) const {
  if (Index < 0 || Index >= GetFormCount())
    ListIndexError(Index);
  return FForms[size_t(Index)];
}

Integer TScreen::GetPixelsPerInch() const {
  // This uses the screen DC's vertical pixels per inch, and the DC is released before returning.
  HDC DC = GetDC(nullptr);
  const Integer Result = GetDeviceCaps(DC, LOGPIXELSY);
  ReleaseDC(nullptr, DC);
  return Result;
}

Integer TScreen::GetWidth() const { return GetSystemMetrics(SM_CXSCREEN); }
Integer TScreen::GetHeight() const { return GetSystemMetrics(SM_CYSCREEN); }
Integer TScreen::GetMonitorCount() const { return static_cast<Integer>(MonitorList().size()); }
TRect TScreen::GetMonitorBounds(Integer Index) const { return MonitorInfo(Index).rcMonitor; }
TRect TScreen::GetMonitorWorkArea(Integer Index) const { return MonitorInfo(Index).rcWork; }

TPoint TMouse::GetCursorPos() const {
  POINT P;
  ::plat::GetCursorPos(&P);
  return P;
}

void TMouse::SetCursorPos(const TPoint& Value) { ::plat::SetCursorPos(Value.X, Value.Y); }

HWND TMouse::GetCapture() const { return ::plat::GetCapture(); }

void TMouse::SetCapture(HWND Value) {
  if (Value != nullptr)
    ::plat::SetCapture(Value);
  else
    ReleaseCapture();
}

Integer TMouse::GetWheelScrollLines() const {
  // The value 3 is kept if the query fails.
  UINT Lines = 3;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &Lines, 0);
  return static_cast<Integer>(Lines);
}

}  // namespace plat
