// The default window procedure: texts, the non-client frame, positions.
#include <algorithm>
#include <cstring>

#include "platform/user/internal/window.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/modules.h"
#include "platform/user/queue.h"

namespace plat::user {

namespace {

// Bits of WINDOWPOS::flags that, when set, skip the WM_SIZE or the WM_MOVE that
// WM_WINDOWPOSCHANGED would otherwise send.
constexpr UINT kNoClientSize = 0x0800;
constexpr UINT kNoClientMove = 0x1000;

// Classifies a screen point against a snapshot of the window, taken under the tree lock and used
// after the lock is released. The order of the tests decides overlaps. The client area wins over
// everything, a minimized window is all caption, and thick-frame corners beat plain edges. For
// example, with SM_CXFRAME 4, wr.Left 100 and a point at X 102 in the top band, the result is
// HTTOPLEFT.
LRESULT HitTest(HWND hWnd, TPoint p) {
  TRect wr;
  DWORD style, exStyle;
  TPoint client;
  TRect cr;
  {
    // Only copies are taken here, so the metric calls and tests below run without holding
    // TreeLock.
    std::lock_guard lock(TreeLock());
    TWnd* w = FindWndLocked(hWnd);
    if (!w) return HTNOWHERE;
    TPoint o = WindowOriginLocked(*w);
    wr = Bounds(o.X, o.Y, w->Rect.Width(), w->Rect.Height());
    client = ClientOriginLocked(*w);
    cr = Bounds(client.X, client.Y, w->Client.Width(), w->Client.Height());
    style = w->Style;
    exStyle = w->ExStyle;
  }
  auto in = [](const TRect& r, TPoint q) {
    return q.X >= r.Left && q.X < r.Right && q.Y >= r.Top && q.Y < r.Bottom;
  };
  // A point outside the window rectangle is HTNOWHERE even when the window has a frame.
  if (!in(wr, p)) return HTNOWHERE;
  if (in(cr, p)) return HTCLIENT;
  if (style & WS_MINIMIZE) return HTCAPTION;
  if (style & WS_THICKFRAME) {
    int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
    bool l = p.X < wr.Left + fx, r = p.X >= wr.Right - fx;
    bool t = p.Y < wr.Top + fy, b = p.Y >= wr.Bottom - fy;
    if (t) return l ? HTTOPLEFT : r ? HTTOPRIGHT : HTTOP;
    if (b) return l ? HTBOTTOMLEFT : r ? HTBOTTOMRIGHT : HTBOTTOM;
    if (l) return HTLEFT;
    if (r) return HTRIGHT;
  }
  // The frame is measured with the scroll-bar and client-edge bits masked out, so those areas stay
  // inside `inner` and are judged by the client-rectangle tests below.
  TRect f = FrameInsets(style & ~(WS_VSCROLL | WS_HSCROLL),
                        exStyle & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
  TRect inner{wr.Left + f.Left, wr.Top + f.Top, wr.Right - f.Right, wr.Bottom - f.Bottom};
  if ((style & WS_CAPTION) == WS_CAPTION)
    inner.Top -= GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
  if ((style & WS_CAPTION) == WS_CAPTION) {
    int ch = GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    if (p.Y >= inner.Top && p.Y < inner.Top + ch) {
      int bw = GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CXSMSIZE : SM_CXSIZE);
      // The close box is the rightmost button-width strip of the caption row, plus two pixels. It
      // exists only with WS_SYSMENU.
      if ((style & WS_SYSMENU) && p.X >= inner.Right - bw - 2) return HTCLOSE;
      return HTCAPTION;
    }
  }
  // The vertical bar is the column right of the client rectangle within its rows, and the
  // horizontal bar is the row below it within its columns. The corner matches neither test, so it
  // falls through to HTSIZE.
  if ((style & WS_VSCROLL) && p.X >= cr.Right && p.Y >= cr.Top && p.Y < cr.Bottom) return HTVSCROLL;
  if ((style & WS_HSCROLL) && p.Y >= cr.Bottom && p.X >= cr.Left && p.X < cr.Right) return HTHSCROLL;
  if ((style & (WS_VSCROLL | WS_HSCROLL)) == (WS_VSCROLL | WS_HSCROLL) && p.X >= cr.Right &&
      p.Y >= cr.Bottom)
    return HTSIZE;
  // Any other point inside the window but outside the areas above counts as border.
  return HTBORDER;
}

}  // namespace

}  // namespace plat::user

namespace plat {

using namespace user;

// Messages not handled here go on to DefWindowProcMore.
LRESULT DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  switch (Msg) {
    // Seeds the window text from the creation name. Returning TRUE lets creation continue.
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      if (cs && cs->lpszName) {
        std::lock_guard lock(TreeLock());
        if (TWnd* w = FindWndLocked(hWnd)) w->Text = cs->lpszName;
      }
      return TRUE;
    }
    // Shrinks the proposed window rectangle in place to the client rectangle. std::max keeps the
    // result from inverting: with Left 0, Right 10 and insets of 4 and 8, Left becomes 4 and Right
    // becomes max(4, 2) = 4, an empty client.
    case WM_NCCALCSIZE: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return 0;
      DWORD style, exStyle;
      {
        std::lock_guard lock(TreeLock());
        TWnd* w = FindWndLocked(hWnd);
        if (!w) return 0;
        style = w->Style;
        exStyle = w->ExStyle;
      }
      TRect f = FrameInsets(style, exStyle);
      r->Left += f.Left;
      r->Top += f.Top;
      r->Right = std::max(r->Left, r->Right - f.Right);
      r->Bottom = std::max(r->Top, r->Bottom - f.Bottom);
      return 0;
    }
    case WM_SETTEXT: {
      std::lock_guard lock(TreeLock());
      TWnd* w = FindWndLocked(hWnd);
      if (!w) return FALSE;
      const char* text = reinterpret_cast<const char*>(lParam);
      // A null text pointer clears the text rather than failing.
      w->Text = text ? text : "";
      return TRUE;
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard lock(TreeLock());
      TWnd* w = FindWndLocked(hWnd);
      // This is a byte count of the stored UTF-8 string, not a character count.
      return w ? LRESULT(w->Text.size()) : 0;
    }
    case WM_GETTEXT: {
      char* out = reinterpret_cast<char*>(lParam);
      // A zero-sized or missing buffer returns 0 without writing anything.
      if (!out || wParam == 0) return 0;
      std::lock_guard lock(TreeLock());
      TWnd* w = FindWndLocked(hWnd);
      if (!w) {
        *out = 0;
        return 0;
      }
      // At most wParam-1 bytes fit, which leaves room for the terminator. Tracing "aé" (bytes 61
      // C3 A9) with wParam 3: n = 2, Text[2] is a continuation byte, so n drops to 1, "a" is
      // copied and 1 is returned.
      size_t n = std::min(w->Text.size(), size_t(wParam) - 1);
      // Never cut a character in two.
      if (n < w->Text.size())
        while (n > 0 && (static_cast<unsigned char>(w->Text[n]) & 0xC0) == 0x80) --n;
      std::memcpy(out, w->Text.data(), n);
      out[n] = 0;
      return LRESULT(n);
    }
    case WM_WINDOWPOSCHANGED: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!wp) return 0;
      TRect client;
      DWORD style;
      {
        std::lock_guard lock(TreeLock());
        TWnd* w = FindWndLocked(hWnd);
        if (!w) return 0;
        client = w->Client;
        style = w->Style;
      }
      // WM_MOVE and WM_SIZE report the stored Client rectangle copied under the lock. The sends
      // run after the lock is released, because the handlers may call back in.
      if (!(wp->flags & kNoClientMove))
        SendMessage(hWnd, WM_MOVE, 0, MAKELPARAM(client.Left, client.Top));
      if (!(wp->flags & kNoClientSize)) {
        // The size kind follows the style bits, with minimized checked before maximized.
        WPARAM kind = (style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                      : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                              : SIZE_RESTORED;
        SendMessage(hWnd, WM_SIZE, kind, MAKELPARAM(client.Width(), client.Height()));
      }
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    case WM_NCHITTEST:
      return HitTest(hWnd, TPoint{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCACTIVATE:
      return TRUE;
    case WM_MOUSEACTIVATE: {
      // A child first defers to its parent, and any nonzero parent answer is returned as is. Only
      // when the parent returns 0 does the window's own WS_EX_NOACTIVATE decide.
      if (GetWindowLongPtr(hWnd, GWL_STYLE) & WS_CHILD)
        if (LRESULT r = SendMessage(GetParent(hWnd), WM_MOUSEACTIVATE, wParam, lParam)) return r;
      if (GetWindowLongPtr(hWnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE) return MA_NOACTIVATE;
      return MA_ACTIVATE;
    }
    case WM_ACTIVATE:
      // On activation of a non-minimized window, focus moves to it unless the window or one of its
      // descendants already has focus.
      if (LOWORD(uint32_t(wParam)) != WA_INACTIVE && !IsIconic(hWnd)) {
        HWND focus = GetFocus();
        if (focus != hWnd && !IsChild(hWnd, focus)) SetFocus(hWnd);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == 0x70) {  // F1 asks the focused window for help
        HELPINFO info;
        info.iContextType = HELPINFO_WINDOW;
        info.iCtrlId = GetDlgCtrlID(hWnd);
        info.hItemHandle = hWnd;
        info.dwContextId = 0;
        info.MousePos = CursorPos();
        SendMessage(hWnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      }
      return 0;
    case WM_HELP:
      // Unanswered help requests travel up to the parent.
      if (GetWindowLongPtr(hWnd, GWL_STYLE) & WS_CHILD)
        return SendMessage(GetParent(hWnd), WM_HELP, wParam, lParam);
      // A top-level window ends the chain, and the request goes unanswered.
      return 0;
    default:
      return DefWindowProcMore(hWnd, Msg, wParam, lParam);
  }
}

}  // namespace plat
