// Update regions and the paint messages.
#include "platform/user/paint.h"

#include "platform/gdi/gdi.h"
#include "platform/user/internal/window.h"

namespace plat::user {

namespace {

// Adds (or, with add false, removes) a client-coordinate region to the
// window's update region. rgn nil: the whole client area.
bool ChangeUpdate(HWND hWnd, HRGN rgn, const RECT* rect, bool add, bool erase) {
  DWORD thread;
  {
    std::lock_guard lock(TreeLock());
    TWnd* w = FindWndLocked(hWnd);
    if (!w) return false;
    TRect client{0, 0, w->Client.Width(), w->Client.Height()};
    HRGN piece = nullptr;
    if (rgn) {
      piece = CreateRectRgn(0, 0, 0, 0);
      CombineRgn(piece, rgn, nullptr, RGN_COPY);
    } else {
      TRect r = rect ? *rect : client;
      piece = CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
    }
    HRGN clientRgn = CreateRectRgn(client.Left, client.Top, client.Right, client.Bottom);
    CombineRgn(piece, piece, clientRgn, RGN_AND);
    DeleteObject(clientRgn);
    if (add) {
      if (!w->Update) w->Update = CreateRectRgn(0, 0, 0, 0);
      CombineRgn(w->Update, w->Update, piece, RGN_OR);
      if (erase) w->UpdateErase = true;
    } else if (w->Update) {
      CombineRgn(w->Update, w->Update, piece, RGN_DIFF);
    }
    DeleteObject(piece);
    if (w->Update) {
      RECT box;
      if (GetRgnBox(w->Update, &box) == NULLREGION) {
        DeleteObject(w->Update);
        w->Update = nullptr;
        w->UpdateErase = false;
      }
    }
    thread = w->ThreadId;
  }
  if (add) WakeThread(thread);
  return true;
}

bool WantsPaintLocked(const TWnd& w) {
  return w.Update && w.Redraw && VisibleLocked(w);
}

HWND FindPaintLocked(const TWnd& w, DWORD threadId) {
  if (w.ThreadId == threadId && WantsPaintLocked(w)) return w.Handle;
  for (HWND c : w.Children)
    if (TWnd* child = FindWndLocked(c))
      if (HWND found = FindPaintLocked(*child, threadId)) return found;
  return nullptr;
}

}  // namespace

HWND FindPaintWindow(DWORD threadId, HWND filter) {
  std::lock_guard lock(TreeLock());
  TWnd* root = filter ? FindWndLocked(filter) : DesktopLocked();
  if (!root) return nullptr;
  if (!filter) {
    for (HWND h : root->Children)
      if (TWnd* w = FindWndLocked(h))
        if (HWND found = FindPaintLocked(*w, threadId)) return found;
    return nullptr;
  }
  return FindPaintLocked(*root, threadId);
}

void WindowMoved(HWND hWnd, const TRect& oldRect, const TRect& oldClient, UINT flags) {}

LRESULT DefWindowProcMore(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      ValidateRect(hWnd, nullptr);
      return 0;
  }
  return 0;
}

}  // namespace plat::user

namespace plat {

using namespace user;

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  return ChangeUpdate(hWnd, nullptr, lpRect, true, bErase);
}
BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  return ChangeUpdate(hWnd, hRgn, nullptr, true, bErase);
}
BOOL ValidateRect(HWND hWnd, const RECT* lpRect) {
  return ChangeUpdate(hWnd, nullptr, lpRect, false, false);
}
BOOL ValidateRgn(HWND hWnd, HRGN hRgn) { return ChangeUpdate(hWnd, hRgn, nullptr, false, false); }

BOOL GetUpdateRect(HWND hWnd, RECT* lpRect, BOOL bErase) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(hWnd);
  if (!w || !w->Update) {
    if (lpRect) *lpRect = TRect{};
    return FALSE;
  }
  RECT box;
  GetRgnBox(w->Update, &box);
  if (lpRect) *lpRect = box;
  return TRUE;
}

int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(hWnd);
  if (!w) return 0;
  if (!w->Update) {
    SetRectRgn(hRgn, 0, 0, 0, 0);
    return NULLREGION;
  }
  return CombineRgn(hRgn, w->Update, nullptr, RGN_COPY);
}

BOOL UpdateWindow(HWND hWnd) {
  bool needs;
  {
    std::lock_guard lock(TreeLock());
    TWnd* w = FindWndLocked(hWnd);
    if (!w) return FALSE;
    needs = WantsPaintLocked(*w);
  }
  if (needs) SendMessage(hWnd, WM_PAINT, 0, 0);
  return TRUE;
}

}  // namespace plat
