// The TRACKBAR window class.
#include "platform/controls/trackbar.h"

#include <algorithm>

#include "platform/controls/internal/control_util.h"
#include "platform/user/input.h"

namespace plat::controls {

namespace {

// Gap in pixels between each end of the client area and the channel; offsets along the channel are
// measured from here.
constexpr int kChannelMargin = 8;  // from the ends to the channel's ends
// The thumb's extent along the channel; being odd, it spans five pixels either side of the
// position's pixel.
constexpr int kThumbWidth = 11;
// The thumb's default thickness across the channel; ThumbRect caps it at the client's thickness.
constexpr int kDefaultThumbLength = 21;
constexpr UINT kPageTimer = 1;

// Per-window state of a trackbar: the range, position, step sizes and mouse-tracking flags, all
// read and changed through WndProc.
class TTrackBar {
 public:
  explicit TTrackBar(HWND hwnd) : FHandle(hwnd) {}
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  DWORD Style() const { return DWORD(GetWindowLongPtr(FHandle, GWL_STYLE)); }
  bool Vertical() const { return Style() & TBS_VERT; }
  // The usable channel length, which is negative when the client area is shorter than both margins
  // together; Offset and PosAt clamp it.
  int Length() const {
    RECT r;
    GetClientRect(FHandle, &r);
    return (Vertical() ? r.Height() : r.Width()) - 2 * kChannelMargin;
  }
  // Pixel offset along the channel of a position, and back.
  int Offset(int pos) const {
    // Maps a position to a pixel offset linearly, in 64 bits so that length times distance cannot
    // overflow. An empty or inverted range puts every position at 0. For example, range 0..100
    // with length 200 puts position 25 at 50.
    int64_t span = int64_t(FMax) - FMin;
    return span <= 0 ? 0 : int(int64_t(std::max(0, Length())) * (int64_t(pos) - FMin) / span);
  }
  int PosAt(int offset) const {
    // Inverse of Offset: it clamps the offset to the channel and rounds to the nearest position by
    // adding half the length. For example, range 0..100 with length 200 takes offset 51 to (5100 +
    // 100) / 200 = 26.
    int64_t span = int64_t(FMax) - FMin;
    int len = std::max(1, Length());
    return int(FMin + (span * std::clamp(offset, 0, len) + len / 2) / len);
  }
  RECT ChannelRect() const;
  RECT ThumbRect() const;
  bool SetPos(int64_t pos) {
    int old = FPos;
    // Clamps to FMin..max(FMin, FMax), so an inverted range pins the position to FMin. It takes
    // int64_t so that Step's sums cannot overflow before the clamp, repaints only on a change, and
    // reports whether one happened.
    FPos = int(std::clamp<int64_t>(pos, FMin, std::max(FMin, FMax)));
    if (FPos != old) InvalidateRect(FHandle, nullptr, TRUE);
    return FPos != old;
  }
  // Tells the parent of a move the user made.
  void Notify(WORD code, int pos = 0) {
    HWND parent = GetParent(FHandle);
    if (!parent) return;
    // Only the track and final-position codes carry the position, truncated to 16 bits, in the
    // high word; the others send the code alone. lParam names this trackbar to the parent.
    WPARAM wp = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? MAKEWPARAM(code, WORD(pos))
                                                                    : WPARAM(code);
    SendMessage(parent, Vertical() ? WM_VSCROLL : WM_HSCROLL, wp,
                reinterpret_cast<LPARAM>(FHandle));
  }
  void Step(WORD code);
  void PageToward(POINT pt);
  void Paint(HDC dc);

  HWND FHandle;
  int FMin = 0;
  int FMax = 100;
  int FPos = 0;
  int FLine = 1;
  int FPage = 20;
  int FTicFreq = 1;
  int FThumbLength = kDefaultThumbLength;
  bool FDragging = false;
  bool FPaging = false;
  // Distance along the channel from the thumb's centre pixel to where the press landed, so
  // dragging keeps the thumb under that same point instead of jumping.
  int FDragOffset = 0;
  // Last pointer position while paging; each timer tick pages toward it.
  POINT FPagePoint{};
  bool FFocused = false;
};

// A band 4 pixels thick, centred across the client and inset by the margin at both ends.
RECT TTrackBar::ChannelRect() const {
  RECT client;
  GetClientRect(FHandle, &client);
  int middle = (Vertical() ? client.Width() : client.Height()) / 2;
  if (!Vertical())
    return RECT{kChannelMargin, middle - 2, client.Right - kChannelMargin, middle + 2};
  return RECT{middle - 2, kChannelMargin, middle + 2, client.Bottom - kChannelMargin};
}

// Centred on the position's pixel. For example, horizontal, 30 high, offset 50: along is 58, the
// span is 53 to 64, the thickness is 21, and top and bottom are 5 and 26.
RECT TTrackBar::ThumbRect() const {
  RECT client;
  GetClientRect(FHandle, &client);
  int along = kChannelMargin + Offset(FPos);
  int thick = std::min(FThumbLength, int(Vertical() ? client.Width() : client.Height()));
  int middle = (Vertical() ? client.Width() : client.Height()) / 2;
  if (!Vertical())
    return RECT{along - kThumbWidth / 2, middle - thick / 2, along + kThumbWidth / 2 + 1,
                middle - thick / 2 + thick};
  return RECT{middle - thick / 2, along - kThumbWidth / 2, middle - thick / 2 + thick,
              along + kThumbWidth / 2 + 1};
}

// A line or page step, or a jump to an end, as the keys and clicks make.
void TTrackBar::Step(WORD code) {
  int64_t pos = FPos;
  switch (code) {
    case TB_LINEUP:
      pos -= FLine;
      break;
    case TB_LINEDOWN:
      pos += FLine;
      break;
    case TB_PAGEUP:
      pos -= FPage;
      break;
    case TB_PAGEDOWN:
      pos += FPage;
      break;
    case TB_TOP:
      pos = FMin;
      break;
    case TB_BOTTOM:
      pos = FMax;
      break;
    default:
      return;
  }
  // The parent is notified even when the position is already at the end and does not move.
  SetPos(pos);
  Notify(code);
}

// Pages toward the point when it lies before or after the thumb; over the thumb nothing happens,
// which stops held paging once the thumb reaches the pointer.
void TTrackBar::PageToward(POINT pt) {
  RECT thumb = ThumbRect();
  int at = Vertical() ? pt.Y : pt.X;
  int lo = Vertical() ? thumb.Top : thumb.Left, hi = Vertical() ? thumb.Bottom : thumb.Right;
  if (at < lo)
    Step(TB_PAGEUP);
  else if (at >= hi)
    Step(TB_PAGEDOWN);
}

void TTrackBar::Paint(HDC dc) {
  RECT client;
  GetClientRect(FHandle, &client);
  HBRUSH back = ControlColors(FHandle, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE, COLOR_BTNTEXT);
  FillRect(dc, &client, back);
  RECT channel = ChannelRect();
  DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
  DWORD style = Style();
  // Ticks are drawn only with TBS_AUTOTICKS and without TBS_NOTICKS, for a non-empty range, and at
  // most 4097 of them. They go below the thumb when horizontal and to its right when vertical.
  if ((style & TBS_AUTOTICKS) && !(style & TBS_NOTICKS) && FTicFreq > 0 && FMax > FMin) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    TSelectGuard p(dc, pen);
    RECT thumb = ThumbRect();
    int64_t ticks = (int64_t(FMax) - FMin) / FTicFreq;
    for (int64_t k = 0; k <= ticks && k <= 4096; ++k) {
      int at = kChannelMargin + Offset(int(FMin + k * FTicFreq));
      if (!Vertical()) {
        MoveToEx(dc, at, thumb.Bottom + 2, nullptr);
        LineTo(dc, at, thumb.Bottom + 5);
      } else {
        MoveToEx(dc, thumb.Right + 2, at, nullptr);
        LineTo(dc, thumb.Right + 5, at);
      }
    }
    // Selects a stock pen so the created pen is no longer selected when it is deleted.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }
  if (!(style & TBS_NOTHUMB)) {
    RECT thumb = ThumbRect();
    FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
  }
  if (FFocused) DrawFocusRect(dc, &client);
}

LRESULT TTrackBar::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND h = FHandle;
  switch (msg) {
    case WM_ERASEBKGND:
      // Paint fills the whole client itself, so erasing is skipped.
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      PaintInto(h, wParam, [this](HDC dc) { Paint(dc); });
      return 0;
    case WM_GETDLGCODE:
      // Asks a dialog to pass the arrow keys through to the trackbar.
      return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      FFocused = msg == WM_SETFOCUS;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_KEYDOWN: {
      WORD code;
      switch (wParam) {
        case VK_LEFT:
        case VK_UP:
          code = TB_LINEUP;
          break;
        case VK_RIGHT:
        case VK_DOWN:
          code = TB_LINEDOWN;
          break;
        case VK_PRIOR:
          code = TB_PAGEUP;
          break;
        case VK_NEXT:
          code = TB_PAGEDOWN;
          break;
        case VK_HOME:
          code = TB_TOP;
          break;
        case VK_END:
          code = TB_BOTTOM;
          break;
        default:
          return 0;
      }
      // Left and Up lower the position, Right and Down raise it; keys not listed return before any
      // step.
      Step(code);
      return 0;
    }
    case WM_KEYUP:
      switch (wParam) {
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END:
          // Releasing any of the stepping keys ends the move for the parent.
          Notify(TB_ENDTRACK);
          break;
        default:
          break;
      }
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(h);
      // SetFocus can run other windows' code, which may destroy this one, so it is checked before
      // it is touched again.
      if (!IsWindow(h)) return 0;
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT thumb = ThumbRect();
      SetCapture(h);
      if (pt.X >= thumb.Left && pt.X < thumb.Right && pt.Y >= thumb.Top && pt.Y < thumb.Bottom) {
        FDragging = true;
        // For example, with the thumb's centre at 58 and the press at 61, the offset is 3.
        FDragOffset = (Vertical() ? pt.Y : pt.X) - (kChannelMargin + Offset(FPos));
        return 0;
      }
      // A press on the channel pages toward the pointer, and again while held.
      FPaging = true;
      FPagePoint = pt;
      PageToward(pt);
      // The first repeat comes after 500 ms; each tick then re-arms the timer at 100 ms.
      if (IsWindow(h)) SetTimer(h, kPageTimer, 500, nullptr);
      return 0;
    }
    case WM_TIMER:
      if (wParam == kPageTimer && FPaging) {
        SetTimer(h, kPageTimer, 100, nullptr);
        PageToward(FPagePoint);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (FDragging) {
        int at = GET_X_LPARAM(lParam);
        if (Vertical()) at = GET_Y_LPARAM(lParam);
        // Turns the pointer into a channel offset by taking off the grab offset and the margin,
        // and notifies only when the position changes.
        if (SetPos(PosAt(at - FDragOffset - kChannelMargin))) Notify(TB_THUMBTRACK, FPos);
      } else if (FPaging) {
        FPagePoint = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      }
      return 0;
    case WM_LBUTTONUP:
    // Losing capture ends a drag or a page just as the button going up does. Capture is released
    // only on button-up, when it is still held; a finished drag reports its final position, and
    // either kind reports the end unless the window is gone.
    case WM_CAPTURECHANGED: {
      bool dragged = FDragging, paged = FPaging;
      FDragging = FPaging = false;
      KillTimer(h, kPageTimer);
      if (msg == WM_LBUTTONUP && GetCapture() == h) ReleaseCapture();
      if (dragged) Notify(TB_THUMBPOSITION, FPos);
      if ((dragged || paged) && IsWindow(h)) Notify(TB_ENDTRACK);
      return 0;
    }
    case TBM_GETPOS:
      return FPos;
    case TBM_GETRANGEMIN:
      return FMin;
    case TBM_GETRANGEMAX:
      return FMax;
    case TBM_SETPOS:
      SetPos(int(lParam));
      return 0;
    case TBM_SETRANGE:
      // The low word is the minimum and the high word the maximum, each sign-extended, so low 5
      // and high 50 give 5..50; the position is then re-clamped.
      FMin = int(int16_t(LOWORD(uint32_t(lParam))));
      FMax = int(int16_t(HIWORD(uint32_t(lParam))));
      SetPos(FPos);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
      (msg == TBM_SETRANGEMIN ? FMin : FMax) = int(lParam);
      SetPos(FPos);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case TBM_SETTICFREQ:
      // Kept at 1 or more, since Paint divides the range by it.
      FTicFreq = std::max(1, int(wParam));
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case TBM_SETPAGESIZE:
    case TBM_SETLINESIZE: {
      int& size = msg == TBM_SETPAGESIZE ? FPage : FLine;
      int old = size;
      // Stored without checking; the previous size is returned.
      size = int(lParam);
      return old;
    }
    case TBM_GETPAGESIZE:
      return FPage;
    case TBM_GETLINESIZE:
      return FLine;
    case TBM_SETTHUMBLENGTH:
      FThumbLength = std::max(1, int(wParam));
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case TBM_GETTHUMBLENGTH:
      return FThumbLength;
    case TBM_GETTHUMBRECT:
    case TBM_GETCHANNELRECT:
      // A null lParam is ignored.
      if (auto* r = reinterpret_cast<RECT*>(lParam))
        *r = msg == TBM_GETTHUMBRECT ? ThumbRect() : ChannelRect();
      return 0;
    default:
      break;
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace

// Registers the class to redraw on every resize, since every rectangle is derived from the client
// size.
void RegisterTrackBarClass() { RegisterStateClass<TTrackBar>(TRACKBAR_CLASS, CS_HREDRAW | CS_VREDRAW); }

}  // namespace plat::controls
