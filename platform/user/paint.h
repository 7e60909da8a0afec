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
