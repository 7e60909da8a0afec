// The BUTTON window class: push and default push buttons, check boxes
// (plain, automatic, three-state), radio buttons (plain, automatic) and
// group boxes. Clicks reach the parent as WM_COMMAND with BN_CLICKED;
// changing the check from code (BM_SETCHECK) notifies nobody.
#pragma once

#include "platform/controls/controls.h"

namespace plat {

inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
inline constexpr DWORD BS_CHECKBOX = 0x0002;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
inline constexpr DWORD BS_RADIOBUTTON = 0x0004;
inline constexpr DWORD BS_3STATE = 0x0005;
inline constexpr DWORD BS_AUTO3STATE = 0x0006;
inline constexpr DWORD BS_GROUPBOX = 0x0007;
inline constexpr DWORD BS_USERBUTTON = 0x0008;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
inline constexpr DWORD BS_OWNERDRAW = 0x000B;
inline constexpr DWORD BS_TYPEMASK = 0x000F;
inline constexpr DWORD BS_LEFTTEXT = 0x0020;
inline constexpr DWORD BS_RIGHTBUTTON = BS_LEFTTEXT;
inline constexpr DWORD BS_TEXT = 0x0000;
inline constexpr DWORD BS_LEFT = 0x0100;
inline constexpr DWORD BS_RIGHT = 0x0200;
inline constexpr DWORD BS_CENTER = 0x0300;
inline constexpr DWORD BS_TOP = 0x0400;
inline constexpr DWORD BS_BOTTOM = 0x0800;
inline constexpr DWORD BS_VCENTER = 0x0C00;
inline constexpr DWORD BS_PUSHLIKE = 0x1000;
inline constexpr DWORD BS_MULTILINE = 0x2000;
inline constexpr DWORD BS_NOTIFY = 0x4000;
inline constexpr DWORD BS_FLAT = 0x8000;

enum : UINT {
  BM_GETCHECK = 0x00F0,
  BM_SETCHECK = 0x00F1,
  BM_GETSTATE = 0x00F2,
  BM_SETSTATE = 0x00F3,
  BM_SETSTYLE = 0x00F4,
  BM_CLICK = 0x00F5,
};

enum : WPARAM {
  BST_UNCHECKED = 0x0000,
  BST_CHECKED = 0x0001,
  BST_INDETERMINATE = 0x0002,
  BST_PUSHED = 0x0004,
  BST_FOCUS = 0x0008,
};

// Notification codes in the high word of WM_COMMAND's wParam.
enum : WORD {
  BN_CLICKED = 0,
  BN_PAINT = 1,
  BN_HILITE = 2,
  BN_UNHILITE = 3,
  BN_DISABLE = 4,
  BN_DOUBLECLICKED = 5,
  BN_PUSHED = BN_HILITE,
  BN_UNPUSHED = BN_UNHILITE,
  BN_DBLCLK = BN_DOUBLECLICKED,
  BN_SETFOCUS = 6,
  BN_KILLFOCUS = 7,
};

// The dialog helpers over BM_SETCHECK and BM_GETCHECK.
BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
UINT IsDlgButtonChecked(HWND hDlg, int nIDButton);
// Checks nIDCheckButton and clears the others from nIDFirstButton to
// nIDLastButton.
BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);

}  // namespace plat
