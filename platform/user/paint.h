// Painting: update regions, invalidation and validation. Invalidation is
// safe from any thread and never blocks.
#pragma once

#include "platform/user/user.h"

namespace plat {

// Rectangles and regions are in client coordinates; nil means the whole
// client area. bErase asks for WM_ERASEBKGND in the next paint.
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
BOOL ValidateRect(HWND hWnd, const RECT* lpRect);
BOOL ValidateRgn(HWND hWnd, HRGN hRgn);
// The bounding box of the update region; FALSE when there is none.
BOOL GetUpdateRect(HWND hWnd, RECT* lpRect, BOOL bErase);
// Copies the update region into hRgn; returns its kind (NULLREGION when none).
int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
// Sends WM_PAINT at once when the window has an update region.
BOOL UpdateWindow(HWND hWnd);

}  // namespace plat

namespace plat {

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;  // the background still has to be erased
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

// The DC is clipped to the update region; the region is validated. When
// the update asked for erasing, WM_ERASEBKGND goes first (fErase is TRUE
// when it answered 0).
HDC BeginPaint(HWND hWnd, PAINTSTRUCT* lpPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);

enum : DWORD {
  DCX_WINDOW = 0x00000001,
  DCX_CACHE = 0x00000002,
  DCX_NORESETATTRS = 0x00000004,
  DCX_CLIPCHILDREN = 0x00000008,
  DCX_CLIPSIBLINGS = 0x00000010,
  DCX_PARENTCLIP = 0x00000020,
  DCX_EXCLUDERGN = 0x00000040,
  DCX_INTERSECTRGN = 0x00000080,
  DCX_INTERSECTUPDATE = 0x00000200,
  DCX_VALIDATE = 0x00200000,
};
// Client DCs over the window's backing store, clipped to what is visible
// (children per WS_CLIPCHILDREN or DCX_CLIPCHILDREN, siblings per
// WS_CLIPSIBLINGS); a window DC covers the frame in window coordinates. Nil
// or the desktop gives a DC over the composed screen. Any thread may use
// them. hrgnClip is in client (window, for DCX_WINDOW) coordinates.
HDC GetDC(HWND hWnd);
HDC GetDCEx(HWND hWnd, HRGN hrgnClip, DWORD flags);
HDC GetWindowDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);
HWND WindowFromDC(HDC hDC);

enum : UINT {
  RDW_INVALIDATE = 0x0001,
  RDW_INTERNALPAINT = 0x0002,
  RDW_ERASE = 0x0004,
  RDW_VALIDATE = 0x0008,
  RDW_NOINTERNALPAINT = 0x0010,
  RDW_NOERASE = 0x0020,
  RDW_NOCHILDREN = 0x0040,
  RDW_ALLCHILDREN = 0x0080,
  RDW_UPDATENOW = 0x0100,
  RDW_ERASENOW = 0x0200,
  RDW_FRAME = 0x0400,
  RDW_NOFRAME = 0x0800,
};
BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);

enum : UINT {
  SW_SCROLLCHILDREN = 0x0001,
  SW_INVALIDATE = 0x0002,
  SW_ERASE = 0x0004,
};
// Moves the client pixels of prcScroll (nil: the whole client area) by
// (dx, dy) in the window's backing store, only within prcClip (nil: the
// client area) and only pixels of this window that show: what takes no
// moved pixel (the strip left behind, what comes from outside either
// rectangle or from under a child or another window) is what the scroll
// uncovered, in hrgnUpdate and prcUpdate when given, invalidated with
// SW_INVALIDATE (erased too with SW_ERASE). The pending update region moves
// with the pixels. SW_SCROLLCHILDREN moves the children that meet prcScroll
// too, to paint anew. Returns the kind of the uncovered region, ERROR for
// a bad window.
int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll, const RECT* prcClip,
                   HRGN hrgnUpdate, RECT* prcUpdate, UINT flags);

// WM_PRINT flags.
enum : LPARAM {
  PRF_CHECKVISIBLE = 0x01,
  PRF_NONCLIENT = 0x02,
  PRF_CLIENT = 0x04,
  PRF_ERASEBKGND = 0x08,
  PRF_CHILDREN = 0x10,
  PRF_OWNED = 0x20,
};

}  // namespace plat
