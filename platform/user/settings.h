// System settings as the desktop exposes them: SystemParametersInfo,
// monitors and their work areas, and the broadcasts of changes to every
// top-level window (WM_SYSCOLORCHANGE, WM_SETTINGCHANGE, WM_DISPLAYCHANGE).
#pragma once

#include "platform/gdi/gdi_types.h"
#include "platform/user/user.h"

namespace plat {

enum : UINT {
  SPI_GETNONCLIENTMETRICS = 41,
  SPI_SETNONCLIENTMETRICS = 42,
  SPI_GETWORKAREA = 48,
  SPI_SETWORKAREA = 47,
  SPI_GETICONTITLELOGFONT = 31,
  SPI_SETICONTITLELOGFONT = 34,
  SPI_GETWHEELSCROLLLINES = 104,
  SPI_SETWHEELSCROLLLINES = 105,
};
enum : UINT { SPIF_UPDATEINIFILE = 1, SPIF_SENDCHANGE = 2, SPIF_SENDWININICHANGE = 2 };

struct NONCLIENTMETRICS {
  UINT cbSize = sizeof(NONCLIENTMETRICS);
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONT lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONT lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONT lfMenuFont;
  LOGFONT lfStatusFont;
  LOGFONT lfMessageFont;
};
using NONCLIENTMETRICSA = NONCLIENTMETRICS;

// The SET forms store the value and, with SPIF_SENDCHANGE, send
// WM_SETTINGCHANGE (wParam: the SPI code) to every top-level window.
// SPI_SETWORKAREA sets the work area of the monitor the rectangle is on.
BOOL SystemParametersInfo(UINT uiAction, UINT uiParam, void* pvParam, UINT fWinIni);
inline BOOL SystemParametersInfoA(UINT uiAction, UINT uiParam, void* pvParam, UINT fWinIni) {
  return SystemParametersInfo(uiAction, uiParam, pvParam, fWinIni);
}
// Back to the default settings (tests).
void ResetSystemParameters();

// Monitors.
struct HMONITOR__;
using HMONITOR = HMONITOR__*;
enum : DWORD { MONITOR_DEFAULTTONULL = 0, MONITOR_DEFAULTTOPRIMARY = 1, MONITOR_DEFAULTTONEAREST = 2 };
enum : DWORD { MONITORINFOF_PRIMARY = 1 };
struct MONITORINFO {
  DWORD cbSize = sizeof(MONITORINFO);
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
};
HMONITOR MonitorFromPoint(POINT pt, DWORD dwFlags);
HMONITOR MonitorFromRect(const RECT* lprc, DWORD dwFlags);
HMONITOR MonitorFromWindow(HWND hwnd, DWORD dwFlags);
BOOL GetMonitorInfo(HMONITOR hMonitor, MONITORINFO* lpmi);
inline BOOL GetMonitorInfoA(HMONITOR hMonitor, MONITORINFO* lpmi) {
  return GetMonitorInfo(hMonitor, lpmi);
}
using MONITORENUMPROC = BOOL (*)(HMONITOR, HDC, RECT*, LPARAM);
BOOL EnumDisplayMonitors(HDC hdc, const RECT* lprcClip, MONITORENUMPROC lpfnEnum, LPARAM dwData);

// Sends Msg to every top-level window (those of other threads without
// waiting), which hand it on to their controls as they see fit.
void BroadcastSystemChange(UINT Msg, WPARAM wParam, LPARAM lParam);

}  // namespace plat
