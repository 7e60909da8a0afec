// The UPDOWN window class: two arrow buttons that step a 32-bit position
// within a range, with an optional buddy window (UDS_AUTOBUDDY takes the
// control made just before) whose text shows the position
// (UDS_SETBUDDYINT). Each step asks the parent first (UDN_DELTAPOS, a
// non-zero answer vetoes), then reports WM_VSCROLL (WM_HSCROLL for
// UDS_HORZ) with SB_THUMBPOSITION; holding an arrow repeats on a timer and
// the release sends SB_ENDSCROLL. UDM_SETPOS from code notifies nobody.
#pragma once

#include "platform/controls/controls.h"

namespace plat {

inline constexpr DWORD UDS_WRAP = 0x0001;
inline constexpr DWORD UDS_SETBUDDYINT = 0x0002;
inline constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
inline constexpr DWORD UDS_ALIGNLEFT = 0x0008;
inline constexpr DWORD UDS_AUTOBUDDY = 0x0010;
inline constexpr DWORD UDS_ARROWKEYS = 0x0020;
inline constexpr DWORD UDS_HORZ = 0x0040;
inline constexpr DWORD UDS_NOTHOUSANDS = 0x0080;

inline constexpr UINT UDN_DELTAPOS = UINT(-722);

struct NMUPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
};

// The first delay before an arrow held down repeats, and the repeat period.
inline constexpr UINT kUpDownFirstDelay = 500;
inline constexpr UINT kUpDownRepeat = 100;

enum : UINT {
  UDM_SETRANGE = 0x0465,
  UDM_GETRANGE = 0x0466,
  UDM_SETPOS = 0x0467,
  UDM_GETPOS = 0x0468,
  UDM_SETBUDDY = 0x0469,
  UDM_GETBUDDY = 0x046A,
  UDM_SETBASE = 0x046D,
  UDM_GETBASE = 0x046E,
  UDM_SETRANGE32 = 0x046F,
  UDM_GETRANGE32 = 0x0470,
  UDM_SETPOS32 = 0x0471,
  UDM_GETPOS32 = 0x0472,
};

}  // namespace plat
