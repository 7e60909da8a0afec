// Keyboard and mouse input: key state, translation, focus, activation,
// enabling, capture, mouse tracking, drag detection and thread hooks.
#pragma once

#include "platform/user/user.h"

namespace plat {

// Virtual keys.
enum : WORD {
  VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_CANCEL = 0x03, VK_MBUTTON = 0x04,
  VK_BACK = 0x08, VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D,
  VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14,
  VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23,
  VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
  VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_HELP = 0x2F,
  VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D,
  VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C,
  VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F,
  VK_F1 = 0x70, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F11, VK_F12,
  VK_NUMLOCK = 0x90, VK_SCROLL = 0x91,
  VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3,
  VK_LMENU = 0xA4, VK_RMENU = 0xA5,
  VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD,
  VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC,
  VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE, VK_PROCESSKEY = 0xE5, VK_PACKET = 0xE7,
};

// Mouse message key flags.
enum : WPARAM {
  MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008,
  MK_MBUTTON = 0x0010,
};
constexpr int WHEEL_DELTA = 120;
constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM w) { return static_cast<short>(HIWORD(uint32_t(w))); }

// Key state: the high bit while down, the low bit toggled. GetKeyState is
// the state as of the input message the thread is handling;
// GetAsyncKeyState the state now.
short GetKeyState(int nVirtKey);
short GetAsyncKeyState(int vKey);
BOOL GetKeyboardState(BYTE* lpKeyState);
BOOL SetKeyboardState(const BYTE* lpKeyState);
// One fixed layout (US English): low byte the key, high byte 1 for Shift;
// -1 for a character the layout cannot type.
short VkKeyScan(char ch);
enum : UINT { MAPVK_VK_TO_VSC = 0, MAPVK_VSC_TO_VK = 1, MAPVK_VK_TO_CHAR = 2 };
UINT MapVirtualKey(UINT uCode, UINT uMapType);

// The pointer.
BOOL GetCursorPos(POINT* lpPoint);
// Moves the pointer as a pointer move of the backend would.
BOOL SetCursorPos(int X, int Y);
UINT GetDoubleClickTime();
BOOL SetDoubleClickTime(UINT uInterval);

// Capture covers every window of the thread; the window losing it gets
// WM_CAPTURECHANGED with the new holder in lParam.
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
HWND GetCapture();

// Focus: WM_KILLFOCUS and WM_SETFOCUS carry the other window; nil takes
// the focus from every window.
HWND SetFocus(HWND hWnd);
HWND GetFocus();

// Activation of top-level windows: WM_NCACTIVATE, WM_ACTIVATE (WA_ and the
// other window), WM_ACTIVATEAPP when activation enters or leaves the
// process. Windows with WS_EX_NOACTIVATE are never activated.
enum : WPARAM { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };
enum : LRESULT { MA_ACTIVATE = 1, MA_ACTIVATEANDEAT = 2, MA_NOACTIVATE = 3, MA_NOACTIVATEANDEAT = 4 };
HWND SetActiveWindow(HWND hWnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hWnd);
HWND GetForegroundWindow();

// Returns whether the window was disabled before; sends WM_ENABLE.
BOOL EnableWindow(HWND hWnd, BOOL bEnable);

// Mouse tracking: exactly one WM_MOUSELEAVE once the pointer has left.
enum : DWORD { TME_HOVER = 1, TME_LEAVE = 2, TME_NONCLIENT = 0x10, TME_QUERY = 0x40000000,
               TME_CANCEL = 0x80000000 };
struct TRACKMOUSEEVENT {
  DWORD cbSize = sizeof(TRACKMOUSEEVENT);
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
};
BOOL TrackMouseEvent(TRACKMOUSEEVENT* lpEventTrack);

// Captures the mouse and waits for the pointer to move beyond the drag
// threshold (TRUE) or for the left button to come up or Escape (FALSE).
BOOL DragDetect(HWND hwnd, POINT pt);

// Thread hooks. A hook set for thread 0 is set for the calling thread.
enum : int { WH_KEYBOARD = 2, WH_CALLWNDPROC = 4, WH_MOUSE = 7 };
enum : int { HC_ACTION = 0, HC_NOREMOVE = 3 };
struct HHOOK__;
using HHOOK = HHOOK__*;
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);
struct MOUSEHOOKSTRUCT {
  POINT pt;
  HWND hwnd;
  UINT wHitTestCode;
  ULONG_PTR dwExtraInfo;
};
struct CWPSTRUCT {
  LPARAM lParam;
  WPARAM wParam;
  UINT message;
  HWND hwnd;
};
HHOOK SetWindowsHookEx(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
BOOL UnhookWindowsHookEx(HHOOK hhk);
LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam);

}  // namespace plat
