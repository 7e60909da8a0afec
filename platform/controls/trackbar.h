// The TRACKBAR window class: a thumb on a channel with ticks, moved by the
// mouse and the keys; every move the user makes is told to the parent as
// WM_HSCROLL (WM_VSCROLL for TBS_VERT) with a TB_* code and the track bar
// as lParam, ended by TB_ENDTRACK. TBM_SETPOS from code notifies nobody.
#pragma once

#include "platform/controls/controls.h"

namespace plat {

inline constexpr DWORD TBS_AUTOTICKS = 0x0001;
inline constexpr DWORD TBS_VERT = 0x0002;
inline constexpr DWORD TBS_HORZ = 0x0000;
inline constexpr DWORD TBS_BOTH = 0x0008;
inline constexpr DWORD TBS_NOTICKS = 0x0010;
inline constexpr DWORD TBS_FIXEDLENGTH = 0x0040;
inline constexpr DWORD TBS_NOTHUMB = 0x0080;

enum : WORD {
  TB_LINEUP = 0,
  TB_LINEDOWN = 1,
  TB_PAGEUP = 2,
  TB_PAGEDOWN = 3,
  TB_THUMBPOSITION = 4,
  TB_THUMBTRACK = 5,
  TB_TOP = 6,
  TB_BOTTOM = 7,
  TB_ENDTRACK = 8,
};

enum : UINT {
  TBM_GETPOS = 0x0400,
  TBM_GETRANGEMIN = 0x0401,
  TBM_GETRANGEMAX = 0x0402,
  TBM_SETPOS = 0x0405,
  TBM_SETRANGE = 0x0406,
  TBM_SETRANGEMIN = 0x0407,
  TBM_SETRANGEMAX = 0x0408,
  TBM_SETTICFREQ = 0x0414,
  TBM_SETPAGESIZE = 0x0415,
  TBM_GETPAGESIZE = 0x0416,
  TBM_SETLINESIZE = 0x0417,
  TBM_GETLINESIZE = 0x0418,
  TBM_GETTHUMBRECT = 0x0419,
  TBM_GETCHANNELRECT = 0x041A,
  TBM_SETTHUMBLENGTH = 0x041B,
  TBM_GETTHUMBLENGTH = 0x041C,
};

}  // namespace plat
