// The PROGRESS window class: a bar filled to its position within a range,
// moved by PBM_SETPOS, PBM_DELTAPOS and PBM_STEPIT (which wraps to the
// start past the end). It notifies nobody.
#pragma once

#include "platform/controls/controls.h"

namespace plat {

inline constexpr DWORD PBS_SMOOTH = 0x01;
inline constexpr DWORD PBS_VERTICAL = 0x04;

struct PBRANGE {
  int iLow;
  int iHigh;
};

enum : UINT {
  PBM_SETRANGE = 0x0401,
  PBM_SETPOS = 0x0402,
  PBM_DELTAPOS = 0x0403,
  PBM_SETSTEP = 0x0404,
  PBM_STEPIT = 0x0405,
  PBM_SETRANGE32 = 0x0406,
  PBM_GETRANGE = 0x0407,
  PBM_GETPOS = 0x0408,
  PBM_GETSTEP = 0x040D,
};

}  // namespace plat
