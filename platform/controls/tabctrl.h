// The TAB control window class: one row of tabs along the top (or the
// bottom, TCS_BOTTOM) around a display area (TCM_ADJUSTRECT). A choice by
// the user (click, arrow keys, Ctrl+Tab and Ctrl+Shift+Tab) asks the parent
// first (TCN_SELCHANGING, a non-zero answer vetoes) and reports after
// (TCN_SELCHANGE); TCM_SETCURSEL from code notifies nobody.
#pragma once

#include "platform/controls/controls.h"

namespace plat {

inline constexpr DWORD TCS_BOTTOM = 0x0002;
inline constexpr DWORD TCS_HOTTRACK = 0x0040;
inline constexpr DWORD TCS_FOCUSNEVER = 0x8000;

inline constexpr UINT TCIF_TEXT = 0x0001;
inline constexpr UINT TCIF_IMAGE = 0x0002;
inline constexpr UINT TCIF_PARAM = 0x0008;

struct TCITEM {
  UINT mask = 0;
  DWORD dwState = 0;
  DWORD dwStateMask = 0;
  char* pszText = nullptr;  // UTF-8; on TCM_GETITEM a buffer of cchTextMax bytes
  int cchTextMax = 0;
  int iImage = -1;
  LPARAM lParam = 0;
};

inline constexpr UINT TCHT_NOWHERE = 0x0001;
inline constexpr UINT TCHT_ONITEMLABEL = 0x0004;
inline constexpr UINT TCHT_ONITEM = 0x0006;

struct TCHITTESTINFO {
  POINT pt;
  UINT flags;
};

enum : UINT {
  TCM_GETITEMCOUNT = 0x1304,
  TCM_DELETEITEM = 0x1308,
  TCM_DELETEALLITEMS = 0x1309,
  TCM_GETITEMRECT = 0x130A,
  TCM_GETCURSEL = 0x130B,
  TCM_SETCURSEL = 0x130C,
  TCM_HITTEST = 0x130D,
  TCM_ADJUSTRECT = 0x1328,
  TCM_GETCURFOCUS = 0x132F,
  TCM_GETITEM = 0x133C,
  TCM_SETITEM = 0x133D,
  TCM_INSERTITEM = 0x133E,
};

inline constexpr UINT TCN_KEYDOWN = UINT(-550);
inline constexpr UINT TCN_SELCHANGE = UINT(-551);
inline constexpr UINT TCN_SELCHANGING = UINT(-552);

}  // namespace plat
