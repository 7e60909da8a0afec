// Non-client defaults: window scroll bars, cursors over the frame, the move
// and size loop, system commands; the cursor table and carets.
#include "platform/user/nonclient.h"
#include "platform/rtl/never_destroyed.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/kernel.h"
#include "platform/rtl/resources.h"
#include "platform/rtl/syserror.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/thread.h"
#include "platform/user/backend.h"
#include "platform/user/input.h"
#include "platform/user/internal/window.h"
#include "platform/user/metrics.h"
#include "platform/user/paint.h"
#include "platform/user/queue.h"

namespace plat::user {

namespace {

// Timer id used only by the scroll-bar loop; ModalMouseLoop matches it together with the window,
// so the window's other timers are dispatched as usual.
constexpr UINT_PTR kRepeatTimer = 0xFFF1;  // arrow and track auto-repeat
// Milliseconds: the first repeat waits 400, then each tick re-arms the timer at 50, so a held
// arrow scrolls once, pauses, then repeats about twenty times a second.
constexpr UINT kRepeatFirst = 400, kRepeatNext = 50;

// Parts in order along the bar's axis, from the top or left end to the bottom or right end; "Up"
// names the start end for horizontal bars too.
enum class TPart { None, ArrowUp, TrackUp, Thumb, TrackDown, ArrowDown };

// A bar's geometry in window coordinates, along its own axis.
struct TBarGeometry {
  TRect Area;
  int Arrow = 0;     // arrow length
  // ThumbTop includes the first arrow's length, so it is measured from Area's start, not from the
  // track's.
  int ThumbTop = 0;  // offsets along the axis from Area's start
  int ThumbLen = 0;
  int TrackLen = 0;
};

// The largest position the thumb can reach: Max less one page. With Min 0, Max 99, Page 10 this is
// 90; Page 0 or 1 gives 99; it never drops below Min.
int MaxPos(const TScrollBar& b) { return std::max(b.Min, b.Max - std::max(b.Page - 1, 0)); }

// Fills g and a copy of the bar's state under the tree lock; false when the window is gone or
// lacks that bar's style bit. Example, vertical bar 200 high, arrow metric 16: Arrow 16, TrackLen
// 168; Min 0, Max 99, Page 10 give a thumb of 16 (or the minimum thumb metric if larger), span 90,
// and Pos 45 puts ThumbTop at 16 + 152*45/90 = 92.
bool BarGeometry(HWND hWnd, int bar, TBarGeometry& g, TScrollBar& state) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(hWnd);
  if (!w || !(w->Style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL))) return false;
  state = w->Bars[bar];
  TPoint wo = WindowOriginLocked(*w), co = ClientOriginLocked(*w);
  // The client rectangle in window-relative coordinates; the bar sits against its right or bottom
  // edge.
  TRect cr = Bounds(co.X - wo.X, co.Y - wo.Y, w->Client.Width(), w->Client.Height());
  bool vert = bar == SB_VERT;
  if (vert) g.Area = TRect{cr.Right, cr.Top, cr.Right + GetSystemMetrics(SM_CXVSCROLL), cr.Bottom};
  else g.Area = TRect{cr.Left, cr.Bottom, cr.Right, cr.Bottom + GetSystemMetrics(SM_CYHSCROLL)};
  int len = vert ? g.Area.Height() : g.Area.Width();
  // Capped at half the length so on a short bar the two arrows meet rather than overlap.
  g.Arrow = std::min(GetSystemMetrics(vert ? SM_CYVSCROLL : SM_CXHSCROLL), len / 2);
  g.TrackLen = std::max(0, len - 2 * g.Arrow);
  int range = state.Max - state.Min + 1;
  int minThumb = GetSystemMetrics(vert ? SM_CYVTHUMB : SM_CXHTHUMB);
  // Thumb length is page over range, in 64 bits so a long track times a large page cannot overflow
  // int; with no page set it is the minimum thumb size.
  g.ThumbLen = state.Page > 0 && range > 0 ? std::max(minThumb, int(int64_t(g.TrackLen) * state.Page / range))
                                           : minThumb;
  // With ThumbLen 0, PartAt reports the track as None and the thumb is neither drawn nor reported.
  if (g.ThumbLen > g.TrackLen) g.ThumbLen = 0;  // no room for a thumb
  int span = MaxPos(state) - state.Min;
  // With span 0, where the whole range fits in one page, the thumb stays right after the first
  // arrow.
  g.ThumbTop = g.Arrow + (span > 0 ? int(int64_t(g.TrackLen - g.ThumbLen) * (state.Pos - state.Min) / span) : 0);
  return true;
}

// Classifies a window-relative point by its distance along the bar; arrows are tested before the
// thumb, and with no thumb the track reports None, so a press there does nothing.
TPart PartAt(const TBarGeometry& g, int bar, TPoint windowPt) {
  int along = bar == SB_VERT ? windowPt.Y - g.Area.Top : windowPt.X - g.Area.Left;
  int len = bar == SB_VERT ? g.Area.Height() : g.Area.Width();
  if (along < 0 || along >= len) return TPart::None;
  if (along < g.Arrow) return TPart::ArrowUp;
  if (along >= len - g.Arrow) return TPart::ArrowDown;
  if (g.ThumbLen == 0) return TPart::None;
  if (along < g.ThumbTop) return TPart::TrackUp;
  if (along < g.ThumbTop + g.ThumbLen) return TPart::Thumb;
  return TPart::TrackDown;
}

// Screen to window-relative: the window rectangle's top-left is the origin that BarGeometry's Area
// uses.
TPoint ToWindow(HWND hWnd, TPoint screen) {
  RECT wr;
  GetWindowRect(hWnd, &wr);
  return TPoint{screen.X - wr.Left, screen.Y - wr.Top};
}

// The screen point of a mouse message taken in a modal loop.
// Where the pointer was when it was queued: client coordinates would go
// stale once the loop has moved the window.
TPoint MessagePoint(const MSG& m) { return m.pt; }

// Both the client and the non-client mouse ranges; the modal loop swallows such messages it does
// not handle itself.
bool IsMouse(UINT msg) {
  return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK);
}
// Only the left button ends a modal loop; right or middle releases are swallowed with the other
// mouse messages.
bool IsButtonUp(UINT msg) { return msg == WM_LBUTTONUP || msg == WM_NCLBUTTONUP; }

// Another window holding capture is sent WM_CANCELMODE first so it can end its own tracking; the
// default handler for that message releases capture.
void CancelOtherCapture(HWND hWnd) {
  HWND holder = GetCapture();
  if (holder && holder != hWnd) SendMessage(holder, WM_CANCELMODE, 0, 0);
}

// Pumps messages until the left button is released (true) or the loop is
// cancelled by Escape, a quit or a lost capture (false). onMove sees every
// mouse move, onTimer every repeat tick.
template <class Move, class Tick>
bool ModalMouseLoop(HWND hWnd, Move onMove, Tick onTimer) {
  MSG m;
  for (;;) {
    // WM_QUIT is posted again so the caller's own message loop still sees it and ends; any end of
    // GetMessage counts as a cancel.
    if (GetMessage(&m, nullptr, 0, 0) <= 0) {
      if (m.message == WM_QUIT) PostQuitMessage(int(m.wParam));
      return false;
    }
    if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) onMove(MessagePoint(m));
    else if (IsButtonUp(m.message)) {
      // The release point goes to onMove first so the final state matches where the button came
      // up.
      onMove(MessagePoint(m));
      return true;
    } else if (m.message == WM_TIMER && m.hwnd == hWnd && m.wParam == kRepeatTimer) onTimer();
    else if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) return false;
    else if (!IsMouse(m.message)) {
      // Keyboard, paint and other messages still run normally; Escape is tested earlier, so it is
      // never dispatched.
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    // Tested after every message: if a dispatched message or another window took capture away, the
    // loop ends as cancelled.
    if (GetCapture() != hWnd) return false;
  }
}

// Arrows and track send one line or page command at once and repeat it on the timer until release;
// the thumb sends SB_THUMBTRACK while dragging and SB_THUMBPOSITION at the end; SB_ENDSCROLL
// closes each session. Nothing is sent for a press off the bar or on a disabled arrow.
void TrackScrollBar(HWND hWnd, int bar, TPoint screen) {
  TBarGeometry g;
  TScrollBar state;
  if (!BarGeometry(hWnd, bar, g, state)) return;
  TPart part = PartAt(g, bar, ToWindow(hWnd, screen));
  if (part == TPart::None) return;
  if (part == TPart::ArrowUp && (state.Disabled & ESB_DISABLE_LTUP)) return;
  if (part == TPart::ArrowDown && (state.Disabled & ESB_DISABLE_RTDN)) return;
  // A fully disabled bar ignores presses on the track and thumb too, not only on the arrows.
  if (state.Disabled == ESB_DISABLE_BOTH) return;
  UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  // The position rides in wParam's high word, cut to 16 bits; the full value is kept in TrackPos
  // for GetScrollInfo.
  auto send = [&](int code, int pos) {
    SendMessage(hWnd, msg, MAKEWPARAM(code, uint16_t(pos)), 0);
  };
  CancelOtherCapture(hWnd);
  SetCapture(hWnd);
  if (part == TPart::Thumb) {
    int start = bar == SB_VERT ? screen.Y : screen.X;
    int span = MaxPos(state) - state.Min, room = g.TrackLen - g.ThumbLen;
    int pos = state.Pos;
    auto move = [&](TPoint p) {
      int delta = (bar == SB_VERT ? p.Y : p.X) - start;
      // Pixels become positions by span/room. With span 90 and room 152, a 76-pixel drag moves 45
      // positions; a drag back moves back, and the clamp holds the result in Min..MaxPos.
      int next = room > 0 ? state.Pos + int(int64_t(delta) * span / room) : state.Pos;
      next = std::clamp(next, state.Min, MaxPos(state));
      // Only a change of position sends SB_THUMBTRACK, so small moves within one position stay
      // quiet.
      if (next == pos) return;
      pos = next;
      {
        std::lock_guard lock(TreeLock());
        // Stored in the window so GetScrollInfo with SIF_TRACKPOS reports the dragged position
        // while the owner handles the message.
        if (TWnd* w = FindWndLocked(hWnd)) w->Bars[bar].TrackPos = pos;
      }
      send(SB_THUMBTRACK, pos);
    };
    bool released = ModalMouseLoop(hWnd, move, [] {});
    // A cancelled drag reports the position the bar had at the press, so the owner can snap back.
    send(SB_THUMBPOSITION, released ? pos : state.Pos);
  } else {
    int code = part == TPart::ArrowUp ? SB_LINEUP : part == TPart::ArrowDown ? SB_LINEDOWN
               : part == TPart::TrackUp ? SB_PAGEUP : SB_PAGEDOWN;
    // Armed before the first command so the repeat delay counts from the press; each tick re-arms
    // at the shorter interval.
    SetTimer(hWnd, kRepeatTimer, kRepeatFirst, nullptr);
    send(code, 0);
    // Pointer moves are ignored: the repeat goes on even after the pointer leaves the part that
    // was pressed.
    ModalMouseLoop(hWnd, [](TPoint) {}, [&] {
      SetTimer(hWnd, kRepeatTimer, kRepeatNext, nullptr);
      send(code, 0);
    });
    KillTimer(hWnd, kRepeatTimer);
  }
  // Released only if still held; a cancelled loop may already have lost capture.
  if (GetCapture() == hWnd) ReleaseCapture();
  send(SB_ENDSCROLL, 0);
}

// The move (edge 0) or size loop: the rectangle follows the pointer,
// WM_SIZING/WM_MOVING may change it, the track sizes limit it.
void MoveSizeLoop(HWND hWnd, UINT edge, TPoint start) {
  RECT orig;
  GetWindowRect(hWnd, &orig);
  // A child's rectangle is taken in its parent's client coordinates, the space SetWindowPos uses
  // for children, so every rectangle below is in that space.
  HWND parent = (GetWindowLongPtr(hWnd, GWL_STYLE) & WS_CHILD) ? GetParent(hWnd) : nullptr;
  if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&orig), 2);
  CancelOtherCapture(hWnd);
  SetCapture(hWnd);
  SendMessage(hWnd, WM_ENTERSIZEMOVE, 0, 0);
  // Edge flags from a WMSZ_ code: a corner sets two of them; edge 0, a move, sets none.
  bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
  bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
  bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
  bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
  auto move = [&](TPoint p) {
    int dx = p.X - start.X, dy = p.Y - start.Y;
    // Each step starts again from the original rectangle plus the whole offset, so changes made by
    // one step's handlers do not pile up.
    RECT r = orig;
    if (edge == 0) {
      r = TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
      SendMessage(hWnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
    } else {
      if (left) r.Left += dx;
      if (right) r.Right += dx;
      if (top) r.Top += dy;
      if (bottom) r.Bottom += dy;
      SendMessage(hWnd, WM_SIZING, edge, reinterpret_cast<LPARAM>(&r));
      MINMAXINFO mm{};
      mm.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
      // A default maximum of 32768 pixels, which WM_GETMINMAXINFO may lower.
      mm.ptMaxTrackSize = POINT{1 << 15, 1 << 15};
      SendMessage(hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
      // The upper bound is raised to the minimum when a handler sets a maximum below it, keeping
      // std::clamp's rule lo <= hi; the minimum wins then.
      int cx = std::clamp(int(r.Right - r.Left), int(mm.ptMinTrackSize.X), std::max(int(mm.ptMinTrackSize.X), int(mm.ptMaxTrackSize.X)));
      int cy = std::clamp(int(r.Bottom - r.Top), int(mm.ptMinTrackSize.Y), std::max(int(mm.ptMinTrackSize.Y), int(mm.ptMaxTrackSize.Y)));
      // The dragged edge gives way; the opposite one stays.
      if (left) r.Left = r.Right - cx;
      else r.Right = r.Left + cx;
      // Example: dragging the top-left corner down 50 on a window 200 high with minimum 180 gives
      // cy 180, so Top ends 20 below its start and Bottom stays.
      if (top) r.Top = r.Bottom - cy;
      else r.Bottom = r.Top + cy;
    }
    // Applied on every move, so the window follows the pointer live.
    SetWindowPos(hWnd, nullptr, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  };
  // A cancelled loop puts the window back where it was at the start.
  if (!ModalMouseLoop(hWnd, move, [] {}))
    SetWindowPos(hWnd, nullptr, orig.Left, orig.Top, orig.Right - orig.Left, orig.Bottom - orig.Top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  if (GetCapture() == hWnd) ReleaseCapture();
  // Sent on both outcomes, pairing the WM_ENTERSIZEMOVE above.
  SendMessage(hWnd, WM_EXITSIZEMOVE, 0, 0);
}

// The resize cursor for a frame hit-test code; every other code, caption included, gets the arrow.
int SizingCursor(int hit) {
  switch (hit) {
    case HTLEFT: case HTRIGHT: return IDC_SIZEWE;
    case HTTOP: case HTBOTTOM: return IDC_SIZENS;
    case HTTOPLEFT: case HTBOTTOMRIGHT: case HTGROWBOX: return IDC_SIZENWSE;
    case HTTOPRIGHT: case HTBOTTOMLEFT: return IDC_SIZENESW;
    default: return IDC_ARROW;
  }
}

bool IsChildWnd(HWND h) { return GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD; }

// A size grip in the bottom-right corner of a child sizes the top-level
// window when the child sits in that window's client corner.
HWND GripTarget(HWND hWnd) {
  // A top-level window is its own target.
  if (!IsChildWnd(hWnd)) return hWnd;
  HWND root = GetAncestor(hWnd, GA_ROOT);
  RECT wr, cr;
  GetWindowRect(hWnd, &wr);
  GetClientRect(root, &cr);
  MapWindowPoints(root, nullptr, reinterpret_cast<POINT*>(&cr), 2);
  // The child's outer bottom-right must equal the root's client bottom-right on screen exactly;
  // one pixel off keeps the child as its own target.
  return wr.Right == cr.Right && wr.Bottom == cr.Bottom ? root : hWnd;
}

// The cursor table shared by all threads; Lock guards every map and Current.
struct TCursors {
  std::mutex Lock;
  // System caches standard cursors by id, each made once; Registered holds cursors bound to an id
  // by RegisterCursor and is searched first.
  std::map<int, HCURSOR> System, Registered;
  // Cursors made from the program's .cur resources, by upper-case name.
  std::map<std::string, HCURSOR> Named;
  HCURSOR Current = nullptr;
};
TCursors& Cursors() {
  static TNeverDestroyed<TCursors> c;
  return *c;
}

// The one caret of the program, guarded by Lock; every caret function below works on it.
struct TCaret {
  std::mutex Lock;
  HWND Owner = nullptr;
  // The creating thread; only that thread's CaretTick and UntilCaretBlink drive the blink.
  DWORD ThreadId = 0;
  int Width = 0, Height = 0;
  TPoint Pos{0, 0};
  // A counter: HideCaret adds one, ShowCaret takes one off down to zero; the caret can show only
  // at zero.
  int Hidden = 1;   // a new caret is hidden
  bool On = false;  // in the visible half of its blink
  uint64_t Due = 0; // the next blink
  std::vector<uint32_t> Pattern;  // rgb XORed per pixel; empty: inverted
  // Showing needs all three: an owner, a hide count of zero and the visible half of the blink.
  bool Shows() const { return Owner && Hidden == 0 && On; }
  TRect Rect() const { return Bounds(Pos.X, Pos.Y, Width, Height); }
};
TCaret& Caret() {
  static TNeverDestroyed<TCaret> c;
  return *c;
}

// Milliseconds per half blink; atomic so it is read and set without the caret lock. INFINITE stops
// blinking.
std::atomic<UINT> gCaretBlinkTime{530};

// What a caret change must show again: where it was, if it showed, and
// where it is now, if it shows. Taken under the caret's lock, told after.
struct TCaretDamage {
  // Slot 0 is the old area, slot 1 the new one; a null owner means nothing to repaint in that
  // slot.
  HWND Owner[2] = {nullptr, nullptr};
  TRect Rect[2];
  void Before(const TCaret& c) {
    if (c.Shows()) Owner[0] = c.Owner, Rect[0] = c.Rect();
  }
  void After(const TCaret& c) {
    if (c.Shows()) Owner[1] = c.Owner, Rect[1] = c.Rect();
  }
  // Callers declare the damage before their lock_guard, so this destructor runs after the lock is
  // released and CaretAreaChanged is called without the caret lock.
  ~TCaretDamage() {
    for (int i = 0; i < 2; ++i)
      if (Owner[i]) CaretAreaChanged(Owner[i], Rect[i]);
  }
};

// Starts the visible half of a blink: a caret shown or moved is seen at once.
void RestartBlink(TCaret& c) {
  c.On = true;
  c.Due = GetTickCount64() + gCaretBlinkTime.load();
}

// The caret's XOR pattern from a bitmap's pixels.
std::vector<uint32_t> CaretPattern(HBITMAP bitmap, int cx, int cy) {
  // One 32-bit value per pixel, zero-filled before the read.
  std::vector<uint32_t> px(size_t(cx) * size_t(cy), 0);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = cx;
  // A negative height asks for top-down rows, so px starts with the caret's top row.
  bi.bmiHeader.biHeight = -cy;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  HDC dc = CreateCompatibleDC(nullptr);
  // Success only when every row was copied; on failure the empty pattern means the caret is drawn
  // inverted.
  bool ok = GetDIBits(dc, bitmap, 0, UINT(cy), px.data(), &bi, DIB_RGB_COLORS) == cy;
  DeleteDC(dc);
  if (!ok) return {};
  // The top byte is cleared so only the colour reaches the XOR.
  for (auto& p : px) p &= 0xFFFFFF;
  return px;
}

}  // namespace

// Paints each bar the window has, then the corner square where both meet; the thumb appears only
// with room for it, a bar not fully disabled and a range longer than a page.
void DrawWindowScrollBars(HWND hWnd, HDC dc) {
  for (int bar : {SB_HORZ, SB_VERT}) {
    TBarGeometry g;
    TScrollBar s;
    if (!BarGeometry(hWnd, bar, g, s)) continue;
    bool vert = bar == SB_VERT;
    FillRect(dc, &g.Area, GetSysColorBrush(COLOR_SCROLLBAR));
    RECT a1 = vert ? TRect{g.Area.Left, g.Area.Top, g.Area.Right, g.Area.Top + g.Arrow}
                   : TRect{g.Area.Left, g.Area.Top, g.Area.Left + g.Arrow, g.Area.Bottom};
    RECT a2 = vert ? TRect{g.Area.Left, g.Area.Bottom - g.Arrow, g.Area.Right, g.Area.Bottom}
                   : TRect{g.Area.Right - g.Arrow, g.Area.Top, g.Area.Right, g.Area.Bottom};
    UINT off1 = (s.Disabled & ESB_DISABLE_LTUP) ? DFCS_INACTIVE : 0;
    UINT off2 = (s.Disabled & ESB_DISABLE_RTDN) ? DFCS_INACTIVE : 0;
    DrawFrameControl(dc, &a1, DFC_SCROLL, (vert ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | off1);
    DrawFrameControl(dc, &a2, DFC_SCROLL, (vert ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | off2);
    if (g.ThumbLen > 0 && s.Disabled != ESB_DISABLE_BOTH && MaxPos(s) > s.Min) {
      RECT t = vert ? TRect{g.Area.Left, g.Area.Top + g.ThumbTop, g.Area.Right, g.Area.Top + g.ThumbTop + g.ThumbLen}
                    : TRect{g.Area.Left + g.ThumbTop, g.Area.Top, g.Area.Left + g.ThumbTop + g.ThumbLen, g.Area.Bottom};
      FillRect(dc, &t, GetSysColorBrush(COLOR_BTNFACE));
      DrawEdge(dc, &t, EDGE_RAISED, BF_RECT);
    }
  }
  DWORD style = DWORD(GetWindowLongPtr(hWnd, GWL_STYLE));
  // The corner exists only with both bars; it spans the vertical bar's width and the horizontal
  // bar's height.
  if ((style & (WS_HSCROLL | WS_VSCROLL)) == (WS_HSCROLL | WS_VSCROLL)) {
    TBarGeometry h, v;
    TScrollBar s;
    BarGeometry(hWnd, SB_HORZ, h, s);
    BarGeometry(hWnd, SB_VERT, v, s);
    RECT corner{v.Area.Left, h.Area.Top, v.Area.Right, h.Area.Bottom};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    // A grip is drawn for a sizable window, or for a child whose corner sizes its top-level
    // window.
    if ((style & WS_THICKFRAME) || GripTarget(hWnd) != hWnd)
      DrawFrameControl(dc, &corner, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  }
}

// Drops the caret when its owning window goes away and repaints where it showed; another window's
// caret is left alone.
void CaretWindowGone(HWND hWnd) {
  TCaret& c = Caret();
  TCaretDamage damage;
  std::lock_guard lock(c.Lock);
  if (c.Owner != hWnd) return;
  damage.Before(c);
  c.Owner = nullptr;
  c.Hidden = 1;
}

// Hands the drawing code the caret's owner, rectangle and pattern only while it shows with a
// positive size; the pattern is copied, so it stays usable after the lock is released.
bool ShownCaret(TCaretShape& shape) {
  TCaret& c = Caret();
  std::lock_guard lock(c.Lock);
  if (!c.Shows() || c.Width <= 0 || c.Height <= 0) return false;
  shape.Owner = c.Owner;
  shape.Rect = c.Rect();
  shape.Pattern = c.Pattern;
  return true;
}

// Flips the blink when due, on the caret's thread only. With blink 530, due at 1000 and called at
// 1700, it flips once and the next blink is due at 2230, not 1530.
void CaretTick() {
  TCaret& c = Caret();
  TCaretDamage damage;
  std::lock_guard lock(c.Lock);
  UINT blink = gCaretBlinkTime;
  if (!c.Owner || c.Hidden || blink == INFINITE || c.ThreadId != GetCurrentThreadId()) return;
  uint64_t now = GetTickCount64();
  if (now < c.Due) return;
  damage.Before(c);
  c.On = !c.On;
  c.Due = now + blink;  // missed blinks make one
  damage.After(c);
}

// The wait until the next blink, for this thread's message wait: INFINITE with no blinking caret
// on this thread, 0 when a blink is already due.
DWORD UntilCaretBlink() {
  TCaret& c = Caret();
  std::lock_guard lock(c.Lock);
  UINT blink = gCaretBlinkTime;
  if (!c.Owner || c.Hidden || blink == INFINITE || c.ThreadId != GetCurrentThreadId())
    return INFINITE;
  uint64_t now = GetTickCount64();
  // Capped at 0x7FFFFFFF so a long wait never comes out equal to INFINITE.
  return c.Due <= now ? 0 : DWORD(std::min<uint64_t>(c.Due - now, 0x7FFFFFFF));
}

// Default handling for the messages listed; any other message returns 0.
LRESULT DefWindowProcNonClient(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCLBUTTONDOWN: {
      int hit = int(wParam);
      TPoint p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // A caption press becomes SC_MOVE, with HTCAPTION in the low bits.
      if (hit == HTCAPTION) SendMessage(hWnd, WM_SYSCOMMAND, WPARAM(SC_MOVE) | HTCAPTION, lParam);
      else if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT) {
        // A child's bottom-right corner in the top-level window's client
        // corner is that window's grip, as HTGROWBOX is.
        HWND target = hit == HTBOTTOMRIGHT ? GripTarget(hWnd) : hWnd;
        // With the standard values, HTLEFT 10 through HTBOTTOMRIGHT 17 and WMSZ_LEFT 1 through
        // WMSZ_BOTTOMRIGHT 8 in the same order, subtracting 9 turns each frame hit code into its
        // WMSZ_ edge, carried in the low four bits.
        SendMessage(target, WM_SYSCOMMAND, SC_SIZE | UINT(hit - 9), lParam);
      }
      else if (hit == HTGROWBOX) SendMessage(GripTarget(hWnd), WM_SYSCOMMAND, WPARAM(SC_SIZE) | WMSZ_BOTTOMRIGHT, lParam);
      else if (hit == HTVSCROLL || hit == HTHSCROLL) TrackScrollBar(hWnd, hit == HTVSCROLL ? SB_VERT : SB_HORZ, p);
      return 0;
    }
    case WM_NCLBUTTONUP:
      // Close acts on the button's release, not its press.
      if (wParam == HTCLOSE) SendMessage(hWnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      return 0;
    case WM_NCLBUTTONDBLCLK:
      if (wParam == HTCAPTION && (GetWindowLongPtr(hWnd, GWL_STYLE) & WS_MAXIMIZEBOX))
        SendMessage(hWnd, WM_SYSCOMMAND, IsZoomed(hWnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      else if (wParam == HTVSCROLL || wParam == HTHSCROLL)  // a quick second click is a click
        TrackScrollBar(hWnd, wParam == HTVSCROLL ? SB_VERT : SB_HORZ,
                       TPoint{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {  // the low four bits are the system's own
        case SC_CLOSE: SendMessage(hWnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hWnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hWnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hWnd, SW_RESTORE); break;
        case SC_MOVE:
        case SC_SIZE: {
          // A maximized or minimized window is neither moved nor sized.
          if (IsZoomed(hWnd) || IsIconic(hWnd)) break;
          TPoint start{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
          // For SC_SIZE the low four bits are the edge; SC_MOVE passes 0, which MoveSizeLoop
          // treats as a move.
          MoveSizeLoop(hWnd, (wParam & 0xFFF0) == SC_SIZE ? UINT(wParam & 0xF) : 0, start);
          break;
        }
      }
      return 0;
    case WM_SETCURSOR: {
      // The parent has the first say.
      if (IsChildWnd(hWnd))
        if (SendMessage(GetParent(hWnd), WM_SETCURSOR, wParam, lParam)) return TRUE;
      // The signed low word, so a negative code such as HTERROR stays negative.
      int hit = int(int16_t(LOWORD(uint32_t(lParam))));
      if (hit == HTCLIENT) {
        // wParam names the window under the pointer; a window sets a cursor only for itself, and
        // in the client area only when its class has one.
        if (reinterpret_cast<HWND>(wParam) != hWnd) return FALSE;
        if (HCURSOR c = reinterpret_cast<HCURSOR>(GetClassLongPtr(hWnd, GCLP_HCURSOR))) SetCursor(c);
        return FALSE;
      }
      if (hit == HTERROR || reinterpret_cast<HWND>(wParam) != hWnd) return FALSE;
      // Frame edges get their sizing cursor; other non-client parts get the arrow.
      SetCursor(LoadCursor(nullptr, MAKEINTRESOURCE(SizingCursor(hit))));
      return FALSE;
    }
    case WM_NCACTIVATE: {
      {
        std::lock_guard lock(TreeLock());
        // The active flag is stored in the window record, then the frame is invalidated so it
        // repaints in the new state.
        if (TWnd* w = FindWndLocked(hWnd)) w->NcActive = wParam != 0;
      }
      RedrawWindow(hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
      return TRUE;
    }
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(hWnd, &p);
      // A right-button release asks for a context menu at its screen point.
      SendMessage(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(p.X, p.Y));
      return 0;
    }
    case WM_SYSKEYDOWN:
      // Shift+F10 asks from the keyboard: lParam -1 carries no pointer position.
      if (wParam == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000))
        SendMessage(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), LPARAM(-1));
      return 0;
    case WM_CONTEXTMENU:
      // Unhandled context-menu and wheel requests climb one parent per default handler until a
      // top-level window ends them with 0.
      if (IsChildWnd(hWnd)) return SendMessage(GetParent(hWnd), WM_CONTEXTMENU, wParam, lParam);
      return 0;
    case WM_MOUSEWHEEL:  // a turn nobody took goes to the parent
      if (IsChildWnd(hWnd)) return SendMessage(GetParent(hWnd), WM_MOUSEWHEEL, wParam, lParam);
      return 0;
    case WM_CANCELMODE:
      if (GetCapture() == hWnd) ReleaseCapture();
      return 0;
    case WM_GETICON:
    case WM_SETICON: {
      std::lock_guard lock(TreeLock());
      TWnd* w = FindWndLocked(hWnd);
      if (!w) return 0;
      // Any wParam other than ICON_BIG means the small icon; WM_GETICON returns the slot
      // unchanged, WM_SETICON returns the icon it replaced.
      HICON& slot = wParam == ICON_BIG ? w->IconBig : w->IconSmall;
      HICON old = slot;
      if (msg == WM_SETICON) slot = reinterpret_cast<HICON>(lParam);
      return reinterpret_cast<LRESULT>(old);
    }
  }
  return 0;
}

}  // namespace plat::user

namespace plat {

using namespace user;

namespace {

// Only SB_HORZ and SB_VERT pass; others fail with ERROR_INVALID_PARAMETER, an unknown window with
// ERROR_INVALID_WINDOW_HANDLE.
PWnd BarOwner(HWND hWnd, int nBar) {
  if (nBar != SB_HORZ && nBar != SB_VERT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  PWnd w = FindWnd(hWnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// The bars are non-client, so invalidating the frame repaints them.
void RedrawBars(HWND hWnd) { RedrawWindow(hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE); }

}  // namespace

BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
  DWORD bits = wBar == SB_HORZ ? WS_HSCROLL : wBar == SB_VERT ? WS_VSCROLL : wBar == SB_BOTH ? WS_HSCROLL | WS_VSCROLL : 0;
  if (!bits) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!FindWnd(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  DWORD style = DWORD(GetWindowLongPtr(hWnd, GWL_STYLE));
  DWORD next = bShow ? style | bits : style & ~bits;
  // An unchanged style returns TRUE at once, with no frame change.
  if (next == style) return TRUE;
  SetWindowLongPtr(hWnd, GWL_STYLE, LONG_PTR(next));
  // The client area changes at once; WM_SIZE follows from the frame change.
  SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

// Returns TRUE only when some bar's flags changed, and redraws only then; an unknown window fails
// on the first bar visited.
BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
  bool changed = false;
  for (int bar : {SB_HORZ, SB_VERT}) {
    if (!(wSBflags == UINT(bar) || wSBflags == SB_BOTH)) continue;
    PWnd w = BarOwner(hWnd, bar);
    if (!w) return FALSE;
    std::lock_guard lock(TreeLock());
    // Only the two arrow bits of wArrows are kept.
    changed |= w->Bars[bar].Disabled != (wArrows & ESB_DISABLE_BOTH);
    w->Bars[bar].Disabled = wArrows & ESB_DISABLE_BOTH;
  }
  if (changed) RedrawBars(hWnd);
  return changed;
}

// Applies only the fields named in fMask, then always clamps Pos into Min..MaxPos, so a new range
// or page can move the position without SIF_POS. Returns the resulting position, or 0 on failure.
int SetScrollInfo(HWND hwnd, int nBar, const SCROLLINFO* lpsi, BOOL redraw) {
  PWnd w = BarOwner(hwnd, nBar);
  if (!w || !lpsi) return 0;
  int pos;
  {
    std::lock_guard lock(TreeLock());
    TScrollBar& b = w->Bars[nBar];
    if (lpsi->fMask & SIF_RANGE) {
      b.Min = lpsi->nMin;
      // A Max below Min is raised to Min, leaving a one-position range.
      b.Max = std::max(lpsi->nMin, lpsi->nMax);
    }
    if (lpsi->fMask & SIF_PAGE)
      b.Page = int(std::min<int64_t>(lpsi->nPage, int64_t(b.Max) - b.Min + 1));
    if (lpsi->fMask & SIF_POS) b.Pos = lpsi->nPos;
    b.Pos = std::clamp(b.Pos, b.Min, MaxPos(b));
    pos = b.Pos;
  }
  if (redraw) RedrawBars(hwnd);
  return pos;
}

BOOL GetScrollInfo(HWND hwnd, int nBar, SCROLLINFO* lpsi) {
  PWnd w = BarOwner(hwnd, nBar);
  if (!w || !lpsi) return FALSE;
  std::lock_guard lock(TreeLock());
  const TScrollBar& b = w->Bars[nBar];
  if (lpsi->fMask & SIF_RANGE) {
    lpsi->nMin = b.Min;
    lpsi->nMax = b.Max;
  }
  if (lpsi->fMask & SIF_PAGE) lpsi->nPage = UINT(b.Page);
  if (lpsi->fMask & SIF_POS) lpsi->nPos = b.Pos;
  if (lpsi->fMask & SIF_TRACKPOS) lpsi->nTrackPos = b.TrackPos;
  return TRUE;
}

// Returns the position before the change, or 0 when the bar cannot be read.
int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
  int old = GetScrollPos(hWnd, nBar);
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = nPos;
  SetScrollInfo(hWnd, nBar, &si, bRedraw);
  return old;
}

int GetScrollPos(HWND hWnd, int nBar) {
  SCROLLINFO si;
  si.fMask = SIF_POS;
  return GetScrollInfo(hWnd, nBar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  si.nMin = nMinPos;
  si.nMax = nMaxPos;
  // Checked first so a bad bar or window returns FALSE; SetScrollInfo's result is not used.
  if (!BarOwner(hWnd, nBar)) return FALSE;
  SetScrollInfo(hWnd, nBar, &si, bRedraw);
  return TRUE;
}

// A bar the window lacks is reported as invisible rather than as an error.
BOOL GetScrollBarInfo(HWND hwnd, LONG idObject, SCROLLBARINFO* psbi) {
  if (!psbi || (idObject != OBJID_VSCROLL && idObject != OBJID_HSCROLL)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!FindWnd(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const int bar = idObject == OBJID_VSCROLL ? SB_VERT : SB_HORZ;
  *psbi = SCROLLBARINFO{};
  TBarGeometry g;
  TScrollBar s;
  if (!BarGeometry(hwnd, bar, g, s)) {
    // rgstate[0] is the whole bar; 1 and 5 are the up and down arrows.
    psbi->rgstate[0] = STATE_SYSTEM_INVISIBLE;
    return TRUE;
  }
  RECT window{};
  GetWindowRect(hwnd, &window);
  // Area is relative to the window's top-left, so adding the window rectangle's origin gives
  // screen coordinates.
  psbi->rcScrollBar = TRect{window.Left + g.Area.Left, window.Top + g.Area.Top,
                            window.Left + g.Area.Right, window.Top + g.Area.Bottom};
  psbi->dxyLineButton = g.Arrow;
  if (s.Disabled & ESB_DISABLE_LTUP) psbi->rgstate[1] = STATE_SYSTEM_UNAVAILABLE;
  if (s.Disabled & ESB_DISABLE_RTDN) psbi->rgstate[5] = STATE_SYSTEM_UNAVAILABLE;
  // The thumb as DrawWindowScrollBars draws it.
  if (g.ThumbLen > 0 && s.Disabled != ESB_DISABLE_BOTH && MaxPos(s) > s.Min) {
    // Thumb offsets stay relative to the bar's start and include the first arrow.
    psbi->xyThumbTop = g.ThumbTop;
    psbi->xyThumbBottom = g.ThumbTop + g.ThumbLen;
  } else {
    psbi->rgstate[0] = STATE_SYSTEM_UNAVAILABLE;
  }
  return TRUE;
}

BOOL GetScrollRange(HWND hWnd, int nBar, int* lpMinPos, int* lpMaxPos) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  // Both out-pointers are required; nothing is written on failure.
  if (!lpMinPos || !lpMaxPos || !GetScrollInfo(hWnd, nBar, &si)) return FALSE;
  *lpMinPos = si.nMin;
  *lpMaxPos = si.nMax;
  return TRUE;
}

namespace {

// The first image of a .cur file as a cursor with its hot spot; nil for
// anything that is not a well-formed cursor file.
HCURSOR CursorFromFile(const BYTE* data, DWORD size) {
  // The size of the file's directory header and of one directory entry.
  constexpr DWORD kDirSize = 6, kEntrySize = 16;
  if (data == nullptr || size < kDirSize + kEntrySize) return nullptr;
  const auto word = [&](DWORD at) { return DWORD(data[at] | data[at + 1] << 8); };
  const auto dword = [&](DWORD at) { return word(at) | word(at + 2) << 16; };
  // The reserved word must be zero, type 2 marks a cursor file, and at least one image must be
  // listed.
  if (word(0) != 0 || word(2) != 2 || word(4) == 0) return nullptr;
  // The whole directory must fit, checked in 64 bits.
  if (uint64_t(kDirSize) + uint64_t(kEntrySize) * word(4) > size) return nullptr;
  const DWORD hotX = word(kDirSize + 4), hotY = word(kDirSize + 6);
  const uint64_t length = dword(kDirSize + 8), offset = dword(kDirSize + 12);
  // In 64 bits so a huge offset plus length cannot wrap past the check.
  if (offset + length > size) return nullptr;
  // The image with its hot spot in front, as a cursor resource holds it.
  std::vector<BYTE> image(size_t(length) + 4);
  image[0] = BYTE(hotX);
  image[1] = BYTE(hotX >> 8);
  image[2] = BYTE(hotY);
  image[3] = BYTE(hotY >> 8);
  std::copy(data + offset, data + offset + length, image.begin() + 4);
  // FALSE asks for a cursor rather than an icon; zero sizes keep the image's own size.
  return CreateIconFromResourceEx(image.data(), DWORD(image.size()), FALSE, 0x00030000, 0, 0, 0);
}

// Cached by upper-cased name, so names match regardless of case; a failed load is not cached, so a
// later call tries again.
HCURSOR LoadNamedCursor(const char* name) {
  TCursors& c = Cursors();
  const std::string key = UpperCase(name);
  std::lock_guard lock(c.Lock);
  if (auto it = c.Named.find(key); it != c.Named.end()) return it->second;
  HRSRC found = FindResource(nullptr, name, RT_CURSOR);
  HCURSOR made = found == nullptr ? nullptr
                                  : CursorFromFile(static_cast<const BYTE*>(LockResource(
                                                       LoadResource(nullptr, found))),
                                                   SizeofResource(nullptr, found));
  if (made == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // Kept for the program's life: every caller gets the same cursor.
  c.Named[key] = made;
  return made;
}

}  // namespace

// Values above 0xFFFF are name pointers, smaller ones numeric ids with 0 failing. An id is looked
// up in the registered cursors first; otherwise a non-null hInstance fails, and a null one gives
// the standard cursor, made once and cached.
HCURSOR LoadCursor(HINSTANCE hInstance, const char* lpCursorName) {
  uintptr_t id = reinterpret_cast<uintptr_t>(lpCursorName);
  TCursors& c = Cursors();
  if (id > 0xFFFF) return LoadNamedCursor(lpCursorName);
  if (id == 0) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard lock(c.Lock);
  if (auto it = c.Registered.find(int(id)); it != c.Registered.end()) return it->second;
  if (hInstance) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  auto it = c.System.find(int(id));
  if (it != c.System.end()) return it->second;
  HCURSOR made = CreateStandardCursor(int(id));
  if (!made) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  c.System[int(id)] = made;
  return made;
}

// Binds a cursor to an id for LoadCursor; an earlier, different cursor under that id is destroyed,
// so handles returned for it before must not be used. Registering the same cursor again keeps it.
void RegisterCursor(int id, HCURSOR cursor) {
  TCursors& c = Cursors();
  std::lock_guard lock(c.Lock);
  HCURSOR& slot = c.Registered[id];
  if (slot && slot != cursor) DestroyCursor(slot);
  slot = cursor;
}

// Setting the cursor already current does nothing further; otherwise the backend is told, after
// the lock is released, with the standard id or 0 when it is no cached system cursor.
HCURSOR SetCursor(HCURSOR hCursor) {
  TCursors& c = Cursors();
  HCURSOR old;
  int standardId = 0;
  {
    std::lock_guard lock(c.Lock);
    old = std::exchange(c.Current, hCursor);
    if (old == hCursor) return old;
    for (auto& [id, cursor] : c.System)
      if (cursor == hCursor) standardId = id;
  }
  Backend().CursorChanged(hCursor, standardId);
  return old;
}

HCURSOR GetCursor() {
  TCursors& c = Cursors();
  std::lock_guard lock(c.Lock);
  return c.Current;
}

// A bitmap sets the caret's size and XOR pattern, overriding nWidth and nHeight; the handle value
// 1 asks for a grey caret. Sizes of zero or less fall back to the border metrics. The new caret
// starts hidden at (0,0), replacing any earlier one.
BOOL CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight) {
  if (!FindWnd(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::vector<uint32_t> pattern;
  BITMAP bm{};
  bool grey = hBitmap == reinterpret_cast<HBITMAP>(1);
  if (!grey && hBitmap && GetObject(hBitmap, sizeof bm, &bm) && bm.bmWidth > 0 && bm.bmHeight > 0) {
    nWidth = bm.bmWidth;
    nHeight = bm.bmHeight;
    pattern = CaretPattern(hBitmap, nWidth, nHeight);
  }
  nWidth = nWidth > 0 ? nWidth : GetSystemMetrics(SM_CXBORDER);
  nHeight = nHeight > 0 ? nHeight : GetSystemMetrics(SM_CYBORDER);
  if (grey) pattern.assign(size_t(nWidth) * size_t(nHeight), 0x808080);
  TCaret& c = Caret();
  TCaretDamage damage;
  std::lock_guard lock(c.Lock);
  damage.Before(c);  // a caret made anew replaces the old one
  c.Owner = hWnd;
  c.ThreadId = GetCurrentThreadId();
  c.Width = nWidth;
  c.Height = nHeight;
  c.Pattern = std::move(pattern);
  c.Pos = TPoint{0, 0};
  c.Hidden = 1;
  c.On = false;
  return TRUE;
}

BOOL DestroyCaret() {
  TCaret& c = Caret();
  TCaretDamage damage;
  std::lock_guard lock(c.Lock);
  if (!c.Owner) return FALSE;
  damage.Before(c);
  c.Owner = nullptr;
  c.Hidden = 1;
  return TRUE;
}

// A null hWnd matches any owner. Each call undoes one HideCaret; at zero the blink restarts
// visible so the caret appears at once. Further calls at zero still return TRUE.
BOOL ShowCaret(HWND hWnd) {
  TCaret& c = Caret();
  TCaretDamage damage;
  std::lock_guard lock(c.Lock);
  if (!c.Owner || (hWnd && hWnd != c.Owner)) return FALSE;
  if (c.Hidden > 0 && --c.Hidden == 0) {
    RestartBlink(c);
    damage.After(c);
  }
  return TRUE;
}

BOOL HideCaret(HWND hWnd) {
  TCaret& c = Caret();
  TCaretDamage damage;
  std::lock_guard lock(c.Lock);
  if (!c.Owner || (hWnd && hWnd != c.Owner)) return FALSE;
  // Only a caret that was showing leaves an area to repaint.
  damage.Before(c);
  ++c.Hidden;
  return TRUE;
}

BOOL SetCaretPos(int X, int Y) {
  TCaret& c = Caret();
  TCaretDamage damage;
  std::lock_guard lock(c.Lock);
  if (!c.Owner) return FALSE;
  // The same position is a no-op, with no repaint and no blink restart.
  if (c.Pos == TPoint{X, Y}) return TRUE;
  damage.Before(c);
  c.Pos = TPoint{X, Y};
  // A visible caret restarts its blink so it is seen at once in its new place.
  if (c.Hidden == 0) RestartBlink(c);
  damage.After(c);
  return TRUE;
}

UINT GetCaretBlinkTime() { return gCaretBlinkTime; }

// Zero is refused. The new time applies at once: a shown caret turns on and its next blink is
// reset.
BOOL SetCaretBlinkTime(UINT uMSeconds) {
  if (uMSeconds == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  gCaretBlinkTime = uMSeconds;
  TCaret& c = Caret();
  TCaretDamage damage;
  std::lock_guard lock(c.Lock);
  damage.Before(c);
  if (c.Owner && c.Hidden == 0) RestartBlink(c);  // INFINITE leaves it on
  damage.After(c);
  return TRUE;
}

BOOL GetCaretPos(POINT* lpPoint) {
  TCaret& c = Caret();
  std::lock_guard lock(c.Lock);
  if (!lpPoint) return FALSE;
  *lpPoint = c.Pos;
  return TRUE;
}

HWND GetCaretWindow() {
  TCaret& c = Caret();
  std::lock_guard lock(c.Lock);
  return c.Owner;
}

// Unlike ShownCaret, the blink phase is ignored: true in the dark half of a blink too.
bool IsCaretShown() {
  TCaret& c = Caret();
  std::lock_guard lock(c.Lock);
  return c.Owner && c.Hidden == 0;
}

}  // namespace plat
