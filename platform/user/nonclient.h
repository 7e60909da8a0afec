// Window scroll bars, the cursor table and carets.
#pragma once

#include "platform/user/user.h"

namespace plat {

enum : int { SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3 };
// WM_HSCROLL / WM_VSCROLL codes in the low word of wParam.
enum : int {
  SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1,
  SB_PAGEUP = 2, SB_PAGELEFT = 2, SB_PAGEDOWN = 3, SB_PAGERIGHT = 3,
  SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6, SB_LEFT = 6,
  SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8
};
enum : UINT {
  SIF_RANGE = 0x1, SIF_PAGE = 0x2, SIF_POS = 0x4, SIF_DISABLENOSCROLL = 0x8,
  SIF_TRACKPOS = 0x10, SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS
};
enum : UINT {
  ESB_ENABLE_BOTH = 0, ESB_DISABLE_LTUP = 1, ESB_DISABLE_RTDN = 2, ESB_DISABLE_BOTH = 3
};

struct SCROLLINFO {
  UINT cbSize = sizeof(SCROLLINFO);
  UINT fMask = 0;
  int nMin = 0;
  int nMax = 0;
  UINT nPage = 0;
  int nPos = 0;
  int nTrackPos = 0;
};

// Showing or hiding a bar changes the client area at once (WM_NCCALCSIZE,
// WM_SIZE). The position is kept within nMin .. nMax - max(nPage - 1, 0).
BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow);
BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows);
int SetScrollInfo(HWND hwnd, int nBar, const SCROLLINFO* lpsi, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int nBar, SCROLLINFO* lpsi);
int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
int GetScrollPos(HWND hWnd, int nBar);
BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
BOOL GetScrollRange(HWND hWnd, int nBar, int* lpMinPos, int* lpMaxPos);

// A window's scroll bar as drawn (GetScrollBarInfo, idObject OBJID_VSCROLL
// or OBJID_HSCROLL): its rectangle on the screen, the arrows' length and
// the thumb's extent from the bar's start (0, 0 when no thumb shows);
// rgstate[0] says whether the bar is there and usable, rgstate[1] and [5]
// whether its arrows are. FALSE for another object or a window that is
// gone.
inline constexpr LONG OBJID_HSCROLL = LONG(0xFFFFFFFA);
inline constexpr LONG OBJID_VSCROLL = LONG(0xFFFFFFFB);
enum : DWORD { STATE_SYSTEM_UNAVAILABLE = 0x1, STATE_SYSTEM_INVISIBLE = 0x8000 };
struct SCROLLBARINFO {
  DWORD cbSize = sizeof(SCROLLBARINFO);
  RECT rcScrollBar{};
  int dxyLineButton = 0;
  int xyThumbTop = 0;
  int xyThumbBottom = 0;
  int reserved = 0;
  DWORD rgstate[6] = {};
};
BOOL GetScrollBarInfo(HWND hwnd, LONG idObject, SCROLLBARINFO* psbi);

// Cursors. LoadCursor with a nil instance gives the system cursors
// (IDC_*); other numbers come from the cursors registered with
// RegisterCursor (images embedded in the program). A name (compared without
// case) finds the program's .cur resource (RT_CURSOR), made into a cursor
// with its hot spot once and kept. A missing or damaged one answers nil
// with ERROR_RESOURCE_NAME_NOT_FOUND.
inline const char* MAKEINTRESOURCE(int id) { return reinterpret_cast<const char*>(uintptr_t(uint16_t(id))); }
HCURSOR LoadCursor(HINSTANCE hInstance, const char* lpCursorName);
// Adds a cursor to the table under its resource id; the table owns it.
void RegisterCursor(int id, HCURSOR cursor);
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();

// Carets: one per thread, owned by a window; destroying the owner destroys it.
// A shown caret inverts the owner's pixels under it (a bitmap caret: XORs
// them with the bitmap; hBitmap (HBITMAP)1: with grey), clipped to what of
// the owner can be seen, and blinks at the caret blink time in every message
// loop of its thread. It is laid over the window's pixels when they are
// read or shown, so painting the window never disturbs it.
BOOL CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight);
BOOL DestroyCaret();
// Hiding is counted: as many ShowCaret as HideCaret calls show it again.
BOOL ShowCaret(HWND hWnd);
BOOL HideCaret(HWND hWnd);
BOOL SetCaretPos(int X, int Y);
BOOL GetCaretPos(POINT* lpPoint);
// The caret's owner window (nil: no caret) and whether it is shown.
HWND GetCaretWindow();
bool IsCaretShown();
// Milliseconds between blinks (530 by default); INFINITE: no blinking.
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT uMSeconds);

enum : UINT {
  SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030,
  SC_CLOSE = 0xF060, SC_KEYMENU = 0xF100, SC_RESTORE = 0xF120
};
enum : UINT {
  WMSZ_LEFT = 1, WMSZ_RIGHT = 2, WMSZ_TOP = 3, WMSZ_TOPLEFT = 4, WMSZ_TOPRIGHT = 5,
  WMSZ_BOTTOM = 6, WMSZ_BOTTOMLEFT = 7, WMSZ_BOTTOMRIGHT = 8
};
enum : UINT { WM_CONTEXTMENU = 0x007B, WM_GETICON = 0x007F, WM_SETICON = 0x0080 };
enum : WPARAM { ICON_SMALL = 0, ICON_BIG = 1 };

}  // namespace plat
