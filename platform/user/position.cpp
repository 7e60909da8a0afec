// Positions, sizes, z-order, showing and hiding, coordinate mapping and hit
// finding.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/rtl/syserror.h"
#include "platform/user/backend.h"
#include "platform/user/internal/window.h"
#include "platform/user/metrics.h"
#include "platform/user/queue.h"

namespace plat::user {

namespace {

// Flags WM_WINDOWPOSCHANGED carries when the client area kept its place or size.
constexpr UINT kNoClientSize = 0x0800;
constexpr UINT kNoClientMove = 0x1000;

// Only windows that are not children and have either a thick frame or every bit of WS_CAPTION set
// get their size limits through WM_GETMINMAXINFO.
bool HasMinMax(const TWnd& w) {
  return !(w.Style & WS_CHILD) &&
         ((w.Style & WS_THICKFRAME) || (w.Style & WS_CAPTION) == WS_CAPTION);
}

// Seeds MINMAXINFO from the system metrics, lets the window change it through WM_GETMINMAXINFO,
// then clamps cx and cy to the track limits. The lower bound is the smaller of the two limits, so
// std::clamp still gets lo <= hi when a handler sets the minimum above the maximum. For example, a
// minimum of 500 and a maximum of 300 clamp a width of 800 to 300.
void ApplyMinMax(HWND hWnd, int& cx, int& cy) {
  MINMAXINFO mmi{};
  mmi.ptMaxSize = {GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
  mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  SendMessage(hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  cx = std::clamp(cx, std::min(mmi.ptMinTrackSize.X, mmi.ptMaxTrackSize.X), mmi.ptMaxTrackSize.X);
  cy = std::clamp(cy, std::min(mmi.ptMinTrackSize.Y, mmi.ptMaxTrackSize.Y), mmi.ptMaxTrackSize.Y);
}

// Copies the bounds and visibility while holding the tree lock, then reports them to the backend
// after the lock is released. Windows whose parent is not the desktop, and handles that no longer
// resolve, are skipped silently.
void NotifyBackend(HWND hWnd) {
  TRect bounds;
  bool visible;
  {
    std::lock_guard lock(TreeLock());
    TWnd* w = FindWndLocked(hWnd);
    if (!w || w->Parent != DesktopLocked()->Handle) return;
    bounds = w->Rect;
    visible = w->Style & WS_VISIBLE;
  }
  Backend().TopLevelChanged(hWnd, bounds, visible);
}

// Puts the window at its z-order place among its siblings.
void PlaceLocked(TWnd& w, HWND after) {
  // The caller must hold the tree lock. The window is taken out of its sibling list first, so each
  // branch inserts it exactly once. The list runs front to back: the front is the top of the
  // z-order.
  TWnd* p = FindWndLocked(w.Parent);
  if (!p) return;
  auto& s = p->Children;
  s.erase(std::remove(s.begin(), s.end(), w.Handle), s.end());
  if (after == HWND_TOPMOST) {
    w.ExStyle |= WS_EX_TOPMOST;
    s.insert(s.begin(), w.Handle);
  } else if (after == HWND_NOTOPMOST) {
    w.ExStyle &= ~WS_EX_TOPMOST;
    // The top of the non-top-most windows.
    auto it = std::find_if(s.begin(), s.end(), [](HWND h) {
      TWnd* x = FindWndLocked(h);
      return !x || !(x->ExStyle & WS_EX_TOPMOST);
    });
    s.insert(it, w.Handle);
  } else if (after == HWND_TOP) {
    // Only a top-level window without WS_EX_TOPMOST has to stay below the top-most band. Children
    // and top-most windows go to the very front.
    auto it = s.begin();
    if (!(w.ExStyle & WS_EX_TOPMOST) && w.Parent == DesktopLocked()->Handle)
      it = std::find_if(s.begin(), s.end(), [](HWND h) {
        TWnd* x = FindWndLocked(h);
        return !x || !(x->ExStyle & WS_EX_TOPMOST);
      });
    s.insert(it, w.Handle);
  } else if (after == HWND_BOTTOM) {
    if (w.Parent == DesktopLocked()->Handle) w.ExStyle &= ~WS_EX_TOPMOST;
    s.push_back(w.Handle);
  } else if (after) {
    // The window lands just below the named sibling. An insert-after handle that is not among the
    // siblings puts it at the front instead.
    auto it = std::find(s.begin(), s.end(), after);
    s.insert(it == s.end() ? s.begin() : it + 1, w.Handle);
  }
  if (w.Parent == DesktopLocked()->Handle) {
    // Owned windows come along above their owner.
    std::vector<HWND> owned;
    // Owned windows are collected first, then given WS_EX_TOPMOST when their owner has it. This
    // loop never clears the flag; the reordering is left to FixTopLevelOrderLocked.
    for (HWND h : s)
      if (TWnd* x = FindWndLocked(h); x && x->Owner == w.Handle) owned.push_back(h);
    for (HWND h : owned) {
      TWnd* x = FindWndLocked(h);
      if (w.ExStyle & WS_EX_TOPMOST) x->ExStyle |= WS_EX_TOPMOST;
    }
    FixTopLevelOrderLocked();
  }
}

// Shows or hides the owned pop-ups of a top-level window along with it.
void ShowOwned(HWND owner, bool show) {
  // The pop-ups are gathered while holding the lock, and messages are sent only after it is
  // released, because SetWindowPos takes the tree lock itself.
  std::vector<HWND> list;
  {
    std::lock_guard lock(TreeLock());
    for (HWND h : DesktopLocked()->Children) {
      TWnd* x = FindWndLocked(h);
      if (!x || x->Owner != owner) continue;
      if (!show && (x->Style & WS_VISIBLE)) {
        // HiddenWithOwner marks pop-ups that were hidden by this path. Showing the owner later
        // brings back only those, not pop-ups the application hid on its own.
        x->HiddenWithOwner = true;
        list.push_back(h);
      } else if (show && x->HiddenWithOwner) {
        x->HiddenWithOwner = false;
        list.push_back(h);
      }
    }
  }
  for (HWND h : list) {
    SendMessage(h, WM_SHOWWINDOW, show, 3 /* SW_PARENTOPENING / SW_PARENTCLOSING */);
    SetWindowPos(h, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                     (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  }
}

}  // namespace

}  // namespace plat::user

namespace plat {

using namespace user;

// The window's state is captured under the lock. WM_WINDOWPOSCHANGING may then edit wp, the new
// rectangles are computed and committed, and wp.flags is rewritten to say what really changed.
// Only after that do WindowMoved, WM_WINDOWPOSCHANGED, the backend update and activation run.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  PWnd w = FindWnd(hWnd);
  if (!w || hWnd == DesktopHandle()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  WINDOWPOS wp{hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags};
  bool minMax;
  TRect oldRect, oldClient;
  {
    std::lock_guard lock(TreeLock());
    bool visible = w->Style & WS_VISIBLE;
    // A show request for a window that is already visible, or a hide request for one that is
    // already hidden, is dropped. Show and hide handling then runs only on a real change.
    if (visible) wp.flags &= ~SWP_SHOWWINDOW;
    else wp.flags &= ~SWP_HIDEWINDOW;
    // Inserting a window after itself means leaving its z-order as it is.
    if (wp.hwndInsertAfter == hWnd) wp.flags |= SWP_NOZORDER;
    minMax = HasMinMax(*w);
    oldRect = w->Rect;
    oldClient = w->Client;
  }
  if (!(wp.flags & SWP_NOSIZE) && minMax) ApplyMinMax(hWnd, wp.cx, wp.cy);
  if (!(wp.flags & SWP_NOSENDCHANGING))
    SendMessage(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  // A handler of WM_WINDOWPOSCHANGING may have destroyed the window.
  if (w->Dead) return FALSE;

  TRect newRect = oldRect;
  // A move keeps the old size and a resize keeps the new top-left corner. Negative sizes become 0.
  if (!(wp.flags & SWP_NOMOVE)) newRect = Bounds(wp.x, wp.y, oldRect.Width(), oldRect.Height());
  if (!(wp.flags & SWP_NOSIZE))
    newRect = Bounds(newRect.Left, newRect.Top, std::max(wp.cx, 0), std::max(wp.cy, 0));
  // Without WM_NCCALCSIZE, the client rectangle only shifts by the same offset as the window.
  TRect newClient = oldClient;
  newClient.Left += newRect.Left - oldRect.Left;
  newClient.Right += newRect.Left - oldRect.Left;
  newClient.Top += newRect.Top - oldRect.Top;
  newClient.Bottom += newRect.Top - oldRect.Top;
  bool sized = newRect.Width() != oldRect.Width() || newRect.Height() != oldRect.Height();
  if (sized || (wp.flags & SWP_FRAMECHANGED)) {
    // rgrc holds the new window rectangle, the old window rectangle and the old client rectangle.
    // rgrc[0] starts as the new window rectangle, so a handler that leaves it untouched makes the
    // client area cover the whole window. An inverted result is collapsed to zero width or height.
    NCCALCSIZE_PARAMS p{{newRect, oldRect, oldClient}, &wp};
    SendMessage(hWnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
    if (w->Dead) return FALSE;
    newClient = p.rgrc[0];
    if (newClient.Right < newClient.Left) newClient.Right = newClient.Left;
    if (newClient.Bottom < newClient.Top) newClient.Bottom = newClient.Top;
  }
  {
    std::lock_guard lock(TreeLock());
    w->Rect = newRect;
    w->Client = newClient;
    // The normal rectangle is remembered only while the window is neither minimized nor maximized.
    // That is why ShowWindow sets those style bits before it moves the window.
    if (!(w->Style & (WS_MINIMIZE | WS_MAXIMIZE))) w->NormalRect = newRect;
    if (!(wp.flags & SWP_NOZORDER)) PlaceLocked(*w, wp.hwndInsertAfter);
    if (wp.flags & SWP_SHOWWINDOW) w->Style |= WS_VISIBLE;
    if (wp.flags & SWP_HIDEWINDOW) w->Style &= ~WS_VISIBLE;
  }
  // For example, moving the window (10,10,110,60) to X=20 gives (20,10,120,60). The size is
  // unchanged, so SWP_NOSIZE and kNoClientSize are set, but kNoClientMove is not, because the
  // client area moved by 10.
  if (newRect.Left == oldRect.Left && newRect.Top == oldRect.Top) wp.flags |= SWP_NOMOVE;
  if (!sized) wp.flags |= SWP_NOSIZE;
  if (newClient.Width() == oldClient.Width() && newClient.Height() == oldClient.Height())
    wp.flags |= kNoClientSize;
  if (newClient.Left == oldClient.Left && newClient.Top == oldClient.Top) wp.flags |= kNoClientMove;
  wp.x = newRect.Left;
  wp.y = newRect.Top;
  wp.cx = newRect.Width();
  wp.cy = newRect.Height();
  WindowMoved(hWnd, oldRect, oldClient, wp.flags);
  SendMessage(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  NotifyBackend(hWnd);
  // The activation test uses the caller's uFlags, not wp.flags. A visible window inserted after
  // itself is still activated, even though wp.flags gained SWP_NOZORDER.
  if (wp.flags & SWP_SHOWWINDOW) ShowActivation(hWnd, true, wp.flags);
  else if (wp.flags & SWP_HIDEWINDOW) ShowActivation(hWnd, false, wp.flags);
  else if (!(uFlags & (SWP_NOZORDER | SWP_NOACTIVATE)) && IsWindowVisible(hWnd))
    ShowActivation(hWnd, true, wp.flags);
  return TRUE;
}

// The z-order is never changed and the window is never activated. A bRepaint of FALSE only adds
// SWP_NOREDRAW.
BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                      SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0u : UINT(SWP_NOREDRAW)));
}

// No SWP_NOACTIVATE is passed, so SetWindowPos also activates the window when it is visible.
BOOL BringWindowToTop(HWND hWnd) {
  return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Most branches return whether the window was visible before the call. SW_HIDE returns FALSE when
// there was nothing to hide.
BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  PWnd w = FindWnd(hWnd);
  if (!w) return FALSE;
  bool wasVisible, minimized, maximized, topLevel;
  TRect normal;
  {
    std::lock_guard lock(TreeLock());
    wasVisible = w->Style & WS_VISIBLE;
    minimized = w->Style & WS_MINIMIZE;
    maximized = w->Style & WS_MAXIMIZE;
    normal = w->NormalRect;
    topLevel = w->Parent == DesktopLocked()->Handle;
  }
  UINT flags = SWP_NOMOVE | SWP_NOSIZE;
  // Changes style bits under the lock before the resulting SetWindowPos, so SetWindowPos sees the
  // minimized or maximized state.
  auto setState = [&](DWORD add, DWORD remove) {
    std::lock_guard lock(TreeLock());
    w->Style = (w->Style & ~remove) | add;
  };
  switch (nCmdShow) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      SendMessage(hWnd, WM_SHOWWINDOW, FALSE, 0);
      if (topLevel) ShowOwned(hWnd, false);
      SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                   flags | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
      return TRUE;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    // SWP_SHOWWINDOW is passed, so minimizing a hidden window also shows it. The owned pop-ups are
    // hidden, and the window is parked at -32000,-32000 with the minimized size.
    case SW_SHOWMINNOACTIVE: {
      if (!wasVisible) SendMessage(hWnd, WM_SHOWWINDOW, TRUE, 0);
      if (!minimized) setState(WS_MINIMIZE, WS_MAXIMIZE);
      if (topLevel) ShowOwned(hWnd, false);
      int cx = GetSystemMetrics(SM_CXMINIMIZED), cy = GetSystemMetrics(SM_CYMINIMIZED);
      SetWindowPos(hWnd, nullptr, -32000, -32000, cx, cy,
                   SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      std::lock_guard lock(TreeLock());
      // Puts back the normal rectangle captured before the call, whatever the messages sent in
      // between did to it.
      w->NormalRect = normal;
      return wasVisible;
    }
    case SW_MAXIMIZE: {
      if (!wasVisible) SendMessage(hWnd, WM_SHOWWINDOW, TRUE, 0);
      setState(WS_MAXIMIZE, WS_MINIMIZE);
      TRect area = Bounds(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
      if (topLevel) {
        // The work area of the monitor the window is on, the frame outside it.
        POINT centre{normal.Left + normal.Width() / 2, normal.Top + normal.Height() / 2};
        area = WorkAreaNear(centre);
        TRect f = FrameInsets(DWORD(GetWindowLongPtr(hWnd, GWL_STYLE)) & ~WS_CAPTION,
                              DWORD(GetWindowLongPtr(hWnd, GWL_EXSTYLE)) &
                                  ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
        area.Left -= f.Left;
        area.Top -= f.Top;
        area.Right += f.Right;
        area.Bottom += f.Bottom;
      } else {
        // A maximized child fills its parent's client area.
        RECT pr;
        GetClientRect(GetParent(hWnd), &pr);
        area = pr;
      }
      SetWindowPos(hWnd, HWND_TOP, area.Left, area.Top, area.Width(), area.Height(),
                   SWP_SHOWWINDOW | SWP_FRAMECHANGED);
      {
        std::lock_guard lock(TreeLock());
        w->NormalRect = normal;
      }
      // Owned pop-ups come back only when the window was minimized before it was maximized.
      if (minimized && topLevel) ShowOwned(hWnd, true);
      return wasVisible;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
    case SW_SHOWNOACTIVATE:
      if (!wasVisible) SendMessage(hWnd, WM_SHOWWINDOW, TRUE, 0);
      // Only a minimized or maximized window returns to its saved normal rectangle. A normal
      // window is just shown and raised. SW_SHOWNOACTIVATE skips both the raise and the
      // activation.
      if (minimized || maximized) {
        setState(0, WS_MINIMIZE | WS_MAXIMIZE);
        SetWindowPos(hWnd, nullptr, normal.Left, normal.Top, normal.Width(), normal.Height(),
                     SWP_SHOWWINDOW | SWP_FRAMECHANGED |
                         (nCmdShow == SW_SHOWNOACTIVATE ? SWP_NOACTIVATE | SWP_NOZORDER : 0));
      } else {
        SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0,
                     flags | SWP_SHOWWINDOW |
                         (nCmdShow == SW_SHOWNOACTIVATE ? SWP_NOACTIVATE | SWP_NOZORDER : 0));
      }
      if (topLevel) ShowOwned(hWnd, true);
      return wasVisible;
    case SW_SHOW:
    case SW_SHOWNA:
    // Every other value, SW_SHOWNA included, behaves like SW_SHOW. SW_SHOWNA skips the raise and
    // the activation, and owned pop-ups stay hidden while the window is minimized.
    default:
      if (!wasVisible) SendMessage(hWnd, WM_SHOWWINDOW, TRUE, 0);
      SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0,
                   flags | SWP_SHOWWINDOW |
                       (nCmdShow == SW_SHOWNA ? SWP_NOACTIVATE | SWP_NOZORDER : 0));
      if (topLevel && !minimized) ShowOwned(hWnd, true);
      return wasVisible;
  }
}

BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* p) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(hWnd);
  if (!w || !p) return FALSE;
  p->flags = 0;
  // The state is chosen in the order minimized, maximized, visible; anything else counts as
  // hidden. The minimized and maximized positions are always reported as -1,-1.
  p->showCmd = (w->Style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
               : (w->Style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
               : (w->Style & WS_VISIBLE)  ? SW_SHOWNORMAL
                                          : SW_HIDE;
  p->ptMinPosition = {-1, -1};
  p->ptMaxPosition = {-1, -1};
  p->rcNormalPosition = w->NormalRect;
  return TRUE;
}

// Geometry ------------------------------------------------------------------------

BOOL GetWindowRect(HWND hWnd, RECT* lpRect) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(hWnd);
  if (!w || !lpRect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The rectangle keeps the window's size but is placed at its screen origin. The error code is
  // also set when lpRect is null.
  TPoint o = WindowOriginLocked(*w);
  *lpRect = Bounds(o.X, o.Y, w->Rect.Width(), w->Rect.Height());
  return TRUE;
}

BOOL GetClientRect(HWND hWnd, RECT* lpRect) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(hWnd);
  if (!w || !lpRect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *lpRect = TRect{0, 0, w->Client.Width(), w->Client.Height()};
  return TRUE;
}

BOOL ClientToScreen(HWND hWnd, POINT* p) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(hWnd);
  if (!w || !p) return FALSE;
  TPoint o = ClientOriginLocked(*w);
  p->X += o.X;
  p->Y += o.Y;
  return TRUE;
}

BOOL ScreenToClient(HWND hWnd, POINT* p) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(hWnd);
  if (!w || !p) return FALSE;
  TPoint o = ClientOriginLocked(*w);
  p->X -= o.X;
  p->Y -= o.Y;
  return TRUE;
}

// A null handle stands for the screen, with origin 0,0. Each point is shifted by the difference
// between the two client origins.
int MapWindowPoints(HWND hWndFrom, HWND hWndTo, POINT* lpPoints, UINT cPoints) {
  std::lock_guard lock(TreeLock());
  TPoint from{0, 0}, to{0, 0};
  if (hWndFrom) {
    TWnd* w = FindWndOrFailLocked(hWndFrom);
    if (!w) return 0;
    from = ClientOriginLocked(*w);
  }
  if (hWndTo) {
    TWnd* w = FindWndOrFailLocked(hWndTo);
    if (!w) return 0;
    to = ClientOriginLocked(*w);
  }
  int dx = from.X - to.X, dy = from.Y - to.Y;
  for (UINT i = 0; lpPoints && i < cPoints; ++i) {
    lpPoints[i].X += dx;
    lpPoints[i].Y += dy;
  }
  // Clearing the last error lets callers tell a zero offset from failure, since both return 0.
  SetLastError(0);
  // dx goes in the low word and dy in the high word, each cut to 16 bits. For example, origins
  // (100,50) and (30,20) give dx=70 and dy=30, so the result is 30*65536+70 = 1966150.
  return int(MAKELONG(WORD(dx), WORD(dy)));
}

BOOL AdjustWindowRectEx(RECT* lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
  if (!lpRect) return FALSE;
  // Scroll bars are taken out of the style so they do not enlarge the rectangle. A menu adds
  // SM_CYMENU above the client area.
  TRect f = FrameInsets(dwStyle & ~(WS_VSCROLL | WS_HSCROLL), dwExStyle);
  lpRect->Left -= f.Left;
  lpRect->Top -= f.Top;
  lpRect->Right += f.Right;
  lpRect->Bottom += f.Bottom;
  if (bMenu) lpRect->Top -= GetSystemMetrics(SM_CYMENU);
  return TRUE;
}

}  // namespace plat

namespace plat::user {

namespace {

// Whether a point in the parent's client coordinates is inside the window,
// its region honoured.
bool HitsLocked(const TWnd& w, TPoint p) {
  // The rectangle is half-open: Right and Bottom are outside it. A region is tested in coordinates
  // relative to the window's top-left corner. For example, with Rect (10,10,110,60), the point
  // (110,20) misses.
  if (p.X < w.Rect.Left || p.X >= w.Rect.Right || p.Y < w.Rect.Top || p.Y >= w.Rect.Bottom)
    return false;
  if (w.Region && !PtInRegion(w.Region, p.X - w.Rect.Left, p.Y - w.Rect.Top)) return false;
  return true;
}

// p in w's parent's client coordinates.
HWND DeepestLocked(TWnd& w, TPoint p) {
  // A point on the frame rather than the client area returns w itself.
  TPoint c{p.X - w.Client.Left, p.Y - w.Client.Top};
  if (c.X < 0 || c.Y < 0 || c.X >= w.Client.Width() || c.Y >= w.Client.Height()) return w.Handle;
  // Children are searched front to back, and the first visible one hit wins. A disabled child that
  // is hit ends the search, and w is returned rather than the child.
  for (HWND h : w.Children) {
    TWnd* child = FindWndLocked(h);
    if (!child || !(child->Style & WS_VISIBLE) || !HitsLocked(*child, c)) continue;
    if (child->Style & WS_DISABLED) return w.Handle;
    return DeepestLocked(*child, c);
  }
  return w.Handle;
}

}  // namespace

// The given top-level window wins whenever it is visible and under the point, even if another
// window lies above it there. The lock is released before the general search, which takes it
// again.
HWND WindowFromPointIn(HWND top, TPoint point) {
  {
    std::lock_guard lock(TreeLock());
    TWnd* w = top ? FindWndLocked(top) : nullptr;
    if (w && w->Parent == DesktopLocked()->Handle && (w->Style & WS_VISIBLE) && HitsLocked(*w, point))
      return (w->Style & WS_DISABLED) ? w->Handle : DeepestLocked(*w, point);
  }
  return WindowFromPoint(point);
}

HWND WindowBelow(HWND hWnd, TPoint Point) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(hWnd);
  if (!w || !w->Parent) return nullptr;
  TWnd* parent = FindWndLocked(w->Parent);
  if (!parent) return nullptr;
  TPoint p = Point;
  // A parent that itself has no parent uses the point as given. Otherwise the point is made
  // relative to the parent's client area.
  if (parent->Parent) {
    TPoint origin = ClientOriginLocked(*parent);
    p = {Point.X - origin.X, Point.Y - origin.Y};
  }
  auto it = std::find(parent->Children.begin(), parent->Children.end(), hWnd);
  if (it != parent->Children.end()) {
    // Only siblings after hWnd in the list, which are lower in the z-order, are searched.
    for (++it; it != parent->Children.end(); ++it) {
      TWnd* sibling = FindWndLocked(*it);
      if (!sibling || !(sibling->Style & WS_VISIBLE) || !HitsLocked(*sibling, p)) continue;
      if (sibling->Style & WS_DISABLED) return sibling->Handle;
      return DeepestLocked(*sibling, p);
    }
  }
  // With no lower sibling hit, the parent is returned, unless the parent has no parent of its own.
  // This also happens when hWnd is not in its parent's list.
  return parent->Parent ? parent->Handle : nullptr;
}

}  // namespace plat::user

namespace plat {

HWND WindowFromPoint(POINT Point) {
  std::lock_guard lock(TreeLock());
  TWnd* desk = DesktopLocked();
  for (HWND h : desk->Children) {
    TWnd* w = FindWndLocked(h);
    if (!w || !(w->Style & WS_VISIBLE) || !HitsLocked(*w, Point)) continue;
    // Unlike DeepestLocked, a disabled top-level window is returned itself rather than being
    // skipped.
    if (w->Style & WS_DISABLED) return h;  // the disabled window itself, never through it
    return DeepestLocked(*w, Point);
  }
  // No visible top-level window contains the point.
  return nullptr;
}

// Point is in the parent's client coordinates. Only direct children are tested, with no descent
// into grandchildren.
HWND ChildWindowFromPointEx(HWND hWndParent, POINT Point, UINT uFlags) {
  std::lock_guard lock(TreeLock());
  TWnd* p = FindWndLocked(hWndParent);
  if (!p) return nullptr;
  // A point outside the client area gives null, not the parent.
  if (Point.X < 0 || Point.Y < 0 || Point.X >= p->Client.Width() || Point.Y >= p->Client.Height())
    return nullptr;
  for (HWND h : p->Children) {
    TWnd* c = FindWndLocked(h);
    if (!c) continue;
    // Each skip applies only when its flag is passed. Without flags, hidden, disabled and
    // transparent children can all be returned.
    if ((uFlags & CWP_SKIPINVISIBLE) && !(c->Style & WS_VISIBLE)) continue;
    if ((uFlags & CWP_SKIPDISABLED) && (c->Style & WS_DISABLED)) continue;
    if ((uFlags & CWP_SKIPTRANSPARENT) && (c->ExStyle & WS_EX_TRANSPARENT)) continue;
    if (HitsLocked(*c, Point)) return h;
  }
  // Inside the client area but on no child, the parent itself is returned.
  return hWndParent;
}

HWND ChildWindowFromPoint(HWND hWndParent, POINT Point) {
  // CWP_ALL is passed, so no children are skipped.
  return ChildWindowFromPointEx(hWndParent, Point, CWP_ALL);
}

}  // namespace plat
