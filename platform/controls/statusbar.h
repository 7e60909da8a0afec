// The STATUSBAR window class: a strip along the bottom of its parent split
// into parts (SB_SETPARTS: right edges, -1 to the end) with texts or
// owner-drawn parts (WM_DRAWITEM to the parent, itemID the part, itemData
// the value given), a size grip, a simple one-part mode, and room for child
// windows placed over its parts (a progress bar moved into it).
#pragma once

#include "platform/controls/controls.h"

namespace plat {

inline constexpr DWORD SBARS_SIZEGRIP = 0x0100;
inline constexpr DWORD CCS_TOP = 0x0001;
inline constexpr DWORD CCS_NORESIZE = 0x0004;
inline constexpr DWORD CCS_NOPARENTALIGN = 0x0008;
inline constexpr DWORD CCS_BOTTOM = 0x0003;

// The high byte of SB_SETTEXT's wParam.
inline constexpr UINT SBT_NOBORDERS = 0x0100;
inline constexpr UINT SBT_POPOUT = 0x0200;
inline constexpr UINT SBT_OWNERDRAW = 0x1000;
inline constexpr UINT SB_SIMPLEID = 0x00FF;

inline constexpr int kStatusBarHeight = 19;

enum : UINT {
  SB_SETPARTS = 0x0404,
  SB_GETPARTS = 0x0406,
  SB_GETBORDERS = 0x0407,
  SB_SETMINHEIGHT = 0x0408,
  SB_SIMPLE = 0x0409,
  SB_GETRECT = 0x040A,
  SB_SETTEXT = 0x040B,
  SB_GETTEXTLENGTH = 0x040C,
  SB_GETTEXT = 0x040D,
  SB_ISSIMPLE = 0x040E,
};

}  // namespace plat
