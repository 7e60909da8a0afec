// System parameters, monitors and the broadcasts of system-wide changes.
#include "platform/user/settings.h"
#include "platform/rtl/never_destroyed.h"

#include <cstring>
#include <mutex>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_syscolor_hook.h"
#include "platform/user/backend.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/internal/window.h"
#include "platform/user/metrics.h"
#include "platform/user/queue.h"

namespace plat {

namespace {

// Fills a zeroed LOGFONT with face, height and weight; strncpy copies at most LF_FACESIZE - 1
// characters, so the zeroed last byte keeps even a long face name terminated.
LOGFONT Font(const char* face, LONG height, LONG weight = FW_NORMAL) {
  LOGFONT f{};
  f.lfHeight = height;
  f.lfWeight = weight;
  f.lfCharSet = DEFAULT_CHARSET;
  std::strncpy(f.lfFaceName, face, LF_FACESIZE - 1);
  return f;
}

// The shared settings store; Lock guards every field, and both the constructor and
// ResetSystemParameters go through Reset, so both give the same defaults.
struct TParameters {
  std::mutex Lock;
  NONCLIENTMETRICS NonClient;
  LOGFONT IconTitle;
  UINT WheelLines = 3;
  TParameters() { Reset(); }
  // Called from outside the constructor only with Lock held.
  void Reset() {
    NonClient = NONCLIENTMETRICS{};
    NonClient.iBorderWidth = 1;
    NonClient.iScrollWidth = 16;
    NonClient.iScrollHeight = 16;
    NonClient.iCaptionWidth = 18;
    NonClient.iCaptionHeight = 18;
    NonClient.lfCaptionFont = Font("Liberation Sans", -11, FW_BOLD);
    NonClient.iSmCaptionWidth = 12;
    NonClient.iSmCaptionHeight = 14;
    NonClient.lfSmCaptionFont = Font("Liberation Sans", -11, FW_BOLD);
    NonClient.iMenuWidth = 18;
    NonClient.iMenuHeight = 18;
    NonClient.lfMenuFont = Font("Liberation Sans", -11);
    NonClient.lfStatusFont = Font("Liberation Sans", -11);
    NonClient.lfMessageFont = Font("Liberation Sans", -11);
    IconTitle = Font("Liberation Sans", -11);
    WheelLines = 3;
  }
};

// The one shared instance, made on the first call as a function-local static.
TParameters& Params() {
  static TNeverDestroyed<TParameters> p;
  return *p;
}

// WM_SETTINGCHANGE goes out, with the SPI code as wParam, only when fWinIni has SPIF_SENDCHANGE;
// otherwise the value is stored silently.
void Changed(UINT action, UINT fWinIni) {
  if (fWinIni & SPIF_SENDCHANGE) BroadcastSystemChange(WM_SETTINGCHANGE, action, 0);
}

// A handle is the monitor index plus one, so index 0 never becomes a null handle; GetMonitorInfo
// subtracts one to get the index back.
HMONITOR MonitorHandle(size_t index) { return reinterpret_cast<HMONITOR>(index + 1); }

// The monitor index for a point: on it, or the nearest one.
size_t NearestMonitor(const std::vector<TMonitorSpec>& ms, TPoint p, bool* on) {
  // With an empty list this returns 0 and sets *on false, so callers check for an empty list
  // first.
  size_t best = 0;
  int64_t bestDist = INT64_MAX;
  for (size_t i = 0; i < ms.size(); ++i) {
    const TRect& b = ms[i].Bounds;
    // dx is zero across Left up to but excluding Right; past the right edge it counts from the
    // last column, Right - 1. With Left 0 and Right 100, X 150 gives 51 and X -5 gives 5.
    int64_t dx = p.X < b.Left ? b.Left - p.X : p.X >= b.Right ? p.X - b.Right + 1 : 0;
    int64_t dy = p.Y < b.Top ? b.Top - p.Y : p.Y >= b.Bottom ? p.Y - b.Bottom + 1 : 0;
    // Squared distances in 64 bits avoid a square root and overflow; the strict comparison keeps
    // the lowest index on ties.
    int64_t d = dx * dx + dy * dy;
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  *on = bestDist == 0;
  return best;
}

// A point on a monitor always gets that monitor; off all monitors, the flags choose the nearest,
// index 0 as the primary, or null.
HMONITOR Pick(TPoint p, DWORD flags) {
  auto ms = Backend().Monitors();
  if (ms.empty()) return nullptr;
  bool on;
  size_t i = NearestMonitor(ms, p, &on);
  if (on || flags == MONITOR_DEFAULTTONEAREST) return MonitorHandle(i);
  if (flags == MONITOR_DEFAULTTOPRIMARY) return MonitorHandle(0);
  return nullptr;
}

}  // namespace

namespace user {

void InstallSettingsHooks() {
  // Each system-colour change seen by GDI is broadcast as WM_SYSCOLORCHANGE.
  SetSysColorChangeHook([] { BroadcastSystemChange(WM_SYSCOLORCHANGE, 0, 0); });
}

}  // namespace user

void BroadcastSystemChange(UINT Msg, WPARAM wParam, LPARAM lParam) {
  std::vector<HWND> list;
  {
    // The children are copied under the tree lock and sent to after it is released, so procedures
    // that SendNotifyMessage calls at once on this thread run without the lock held.
    std::lock_guard lock(user::TreeLock());
    list = user::DesktopLocked()->Children;
  }
  for (HWND h : list) SendNotifyMessage(h, Msg, wParam, lParam);
}

BOOL SystemParametersInfo(UINT uiAction, UINT uiParam, void* pvParam, UINT fWinIni) {
  TParameters& p = Params();
  switch (uiAction) {
    case SPI_GETNONCLIENTMETRICS: {
      auto* m = static_cast<NONCLIENTMETRICS*>(pvParam);
      // A null pointer or a cbSize other than this struct's size fails without copying anything.
      if (!m || m->cbSize != sizeof(NONCLIENTMETRICS)) return FALSE;
      std::lock_guard lock(p.Lock);
      *m = p.NonClient;
      // The small caption height given out comes from SM_CYSMCAPTION minus one, not from the
      // stored field; the SET path stores the height plus one, so setting 14 makes the metric 15
      // and reads back as 14.
      m->iSmCaptionHeight = GetSystemMetrics(SM_CYSMCAPTION) - 1;
      return TRUE;
    }
    case SPI_SETNONCLIENTMETRICS: {
      auto* m = static_cast<const NONCLIENTMETRICS*>(pvParam);
      if (!m || m->cbSize != sizeof(NONCLIENTMETRICS)) return FALSE;
      {
        std::lock_guard lock(p.Lock);
        p.NonClient = *m;
      }
      // The metric is set after Lock is released, and before the change is broadcast.
      SetSystemMetric(SM_CYSMCAPTION, m->iSmCaptionHeight + 1);
      Changed(uiAction, fWinIni);
      return TRUE;
    }
    case SPI_GETICONTITLELOGFONT: {
      if (!pvParam) return FALSE;
      std::lock_guard lock(p.Lock);
      *static_cast<LOGFONT*>(pvParam) = p.IconTitle;
      return TRUE;
    }
    case SPI_SETICONTITLELOGFONT: {
      if (!pvParam) return FALSE;
      {
        std::lock_guard lock(p.Lock);
        p.IconTitle = *static_cast<const LOGFONT*>(pvParam);
      }
      Changed(uiAction, fWinIni);
      return TRUE;
    }
    case SPI_GETWORKAREA: {
      if (!pvParam) return FALSE;
      auto ms = Backend().Monitors();
      *static_cast<RECT*>(pvParam) = ms.empty() ? Bounds(0, 0, 1024, 768) : ms.front().WorkArea;
      return TRUE;
    }
    case SPI_SETWORKAREA: {
      auto* r = static_cast<const RECT*>(pvParam);
      auto ms = Backend().Monitors();
      if (!r || ms.empty()) return FALSE;
      bool on;
      // The monitor is chosen by the rectangle's top-left corner. The rectangle must be non-empty
      // and lie wholly inside that monitor's bounds, or FALSE returns with nothing changed.
      size_t i = NearestMonitor(ms, TPoint{r->Left, r->Top}, &on);
      const TRect& b = ms[i].Bounds;
      if (r->Left < b.Left || r->Top < b.Top || r->Right > b.Right || r->Bottom > b.Bottom ||
          r->Left >= r->Right || r->Top >= r->Bottom)
        return FALSE;
      ms[i].WorkArea = *r;
      // The changed monitor list goes to the headless backend; if it refuses, FALSE returns and
      // nothing is broadcast.
      if (!headless::SetMonitors(ms)) return FALSE;
      Changed(uiAction, fWinIni);
      return TRUE;
    }
    case SPI_GETWHEELSCROLLLINES: {
      if (!pvParam) return FALSE;
      std::lock_guard lock(p.Lock);
      *static_cast<UINT*>(pvParam) = p.WheelLines;
      return TRUE;
    }
    case SPI_SETWHEELSCROLLLINES: {
      {
        std::lock_guard lock(p.Lock);
        // The line count is taken from uiParam as given, with no range check.
        p.WheelLines = uiParam;
      }
      Changed(uiAction, fWinIni);
      return TRUE;
    }
  }
  // Any action not handled above returns FALSE.
  return FALSE;
}

void ResetSystemParameters() {
  // Holding Lock across Reset means a concurrent GET sees either the old values or the defaults,
  // never a mix.
  std::lock_guard lock(Params().Lock);
  Params().Reset();
}

HMONITOR MonitorFromPoint(POINT pt, DWORD dwFlags) { return Pick(pt, dwFlags); }

HMONITOR MonitorFromRect(const RECT* lprc, DWORD dwFlags) {
  if (!lprc) return nullptr;
  // The monitor with the largest share of the rectangle, else by its centre.
  auto ms = Backend().Monitors();
  // Only a positive overlap counts. The strict comparison keeps the earlier monitor on ties: a
  // rectangle spanning 90 to 110 across monitors 0 to 100 and 100 to 200 of equal height stays on
  // the first.
  int64_t bestArea = 0;
  size_t best = 0;
  for (size_t i = 0; i < ms.size(); ++i) {
    const TRect& b = ms[i].Bounds;
    int64_t w = std::min(b.Right, lprc->Right) - std::max(b.Left, lprc->Left);
    int64_t h = std::min(b.Bottom, lprc->Bottom) - std::max(b.Top, lprc->Top);
    if (w > 0 && h > 0 && w * h > bestArea) {
      bestArea = w * h;
      best = i;
    }
  }
  if (bestArea > 0) return MonitorHandle(best);
  // This is reached when the rectangle overlaps no monitor, is empty, or there are no monitors;
  // the centre point and the flags then decide.
  return Pick(TPoint{(lprc->Left + lprc->Right) / 2, (lprc->Top + lprc->Bottom) / 2}, dwFlags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD dwFlags) {
  RECT r;
  // If the window rectangle cannot be read, this gives null only for MONITOR_DEFAULTTONULL and
  // otherwise the index-0 handle, even when no monitors exist.
  if (!GetWindowRect(hwnd, &r)) return dwFlags == MONITOR_DEFAULTTONULL ? nullptr : MonitorHandle(0);
  return MonitorFromRect(&r, dwFlags);
}

BOOL GetMonitorInfo(HMONITOR hMonitor, MONITORINFO* lpmi) {
  auto ms = Backend().Monitors();
  // A null handle wraps i to the largest value, so the size check rejects it as well; a cbSize
  // larger than MONITORINFO is accepted.
  size_t i = reinterpret_cast<uintptr_t>(hMonitor) - 1;
  if (!lpmi || !hMonitor || i >= ms.size() || lpmi->cbSize < sizeof(MONITORINFO)) return FALSE;
  lpmi->rcMonitor = ms[i].Bounds;
  lpmi->rcWork = ms[i].WorkArea;
  lpmi->dwFlags = ms[i].Primary ? DWORD(MONITORINFOF_PRIMARY) : 0u;
  return TRUE;
}

BOOL EnumDisplayMonitors(HDC hdc, const RECT* lprcClip, MONITORENUMPROC lpfnEnum, LPARAM dwData) {
  if (!lpfnEnum) return FALSE;
  auto ms = Backend().Monitors();
  for (size_t i = 0; i < ms.size(); ++i) {
    // Each monitor's bounds are copied to a local, so the callback may change them; a FALSE from
    // the callback stops the loop, and the call still returns TRUE.
    RECT r = ms[i].Bounds;
    if (!lpfnEnum(MonitorHandle(i), hdc, &r, dwData)) break;
  }
  return TRUE;
}

}  // namespace plat
