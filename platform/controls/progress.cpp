// The PROGRESS window class.
#include "platform/controls/progress.h"

#include <algorithm>

#include "platform/controls/internal/control_util.h"

namespace plat::controls {

namespace {

// Holds one bar's range, position and step; every change to the position goes through SetPos,
// which clamps it into the range and repaints only when it moved.
class TProgress {
 public:
  explicit TProgress(HWND hwnd) : FHandle(hwnd) {}
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  DWORD Style() const { return DWORD(GetWindowLongPtr(FHandle, GWL_STYLE)); }
  // Sets the position within the range; returns the old one.
  int SetPos(int64_t pos) {
    int old = FPos;
    // The upper bound is max(FLow, FHigh) so clamp never gets a high below its low; with a range
    // of 50..10 any position becomes 50. The 64-bit argument lets PBM_DELTAPOS and PBM_STEPIT add
    // without int overflow before clamping.
    FPos = int(std::clamp<int64_t>(pos, FLow, std::max(FLow, FHigh)));
    if (FPos != old) InvalidateRect(FHandle, nullptr, TRUE);
    return old;
  }
  void Paint(HDC dc);

  HWND FHandle;
  int FLow = 0;
  int FHigh = 100;
  int FPos = 0;
  int FStep = 10;
};

void TProgress::Paint(HDC dc) {
  RECT client;
  GetClientRect(FHandle, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  // The span is taken in 64 bits because FHigh - FLow can overflow int; an empty or inverted range
  // paints only the background.
  int64_t span = int64_t(FHigh) - FLow;
  if (span <= 0) return;
  bool vertical = Style() & PBS_VERTICAL;
  // Two pixels less for the one-pixel margin on each side.
  int length = vertical ? client.Height() - 2 : client.Width() - 2;
  // For example a 200-pixel-wide client gives length 198, and range 0..100 at position 25 fills
  // 198 * 25 / 100 = 49 pixels.
  int filled = int(int64_t(length) * (int64_t(FPos) - FLow) / span);
  HBRUSH bar = GetSysColorBrush(COLOR_HIGHLIGHT);
  if (Style() & PBS_SMOOTH) {
    // A vertical bar fills from the bottom edge upward.
    RECT r = vertical ? RECT{1, client.Bottom - 1 - filled, client.Right - 1, client.Bottom - 1}
                      : RECT{1, 1, 1 + filled, client.Bottom - 1};
    FillRect(dc, &r, bar);
    return;
  }
  // Blocks two-thirds as long as the bar is thick, with a gap between.
  int thick = vertical ? client.Width() - 2 : client.Height() - 2;
  // A bar 18 pixels thick gives 12-pixel blocks placed every 14 pixels; the last block is cut
  // short at the filled length.
  int block = std::max(2, thick * 2 / 3);
  for (int at = 0; at < filled; at += block + 2) {
    int end = std::min(filled, at + block);
    RECT r = vertical ? RECT{1, client.Bottom - 1 - end, client.Right - 1, client.Bottom - 1 - at}
                      : RECT{1 + at, 1, 1 + end, client.Bottom - 1};
    FillRect(dc, &r, bar);
  }
}

LRESULT TProgress::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND h = FHandle;
  switch (msg) {
    // Paint fills the whole client area itself, so skipping the erase avoids a flash of
    // background.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      PaintInto(h, wParam, [this](HDC dc) { Paint(dc); });
      return 0;
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      int oldLow = FLow, oldHigh = FHigh;
      if (msg == PBM_SETRANGE) {
        // The 16-bit message packs low and high into lParam's two words, so it can only give a
        // range inside 0..65535.
        FLow = int(LOWORD(uint32_t(lParam)));
        FHigh = int(HIWORD(uint32_t(lParam)));
      } else {
        FLow = int(wParam);
        FHigh = int(lParam);
      }
      // Pulls the current position back into the new range.
      SetPos(FPos);
      InvalidateRect(h, nullptr, TRUE);
      // The old range comes back packed into two 16-bit words, so values outside 16 bits are cut.
      return MAKELONG(WORD(oldLow), WORD(oldHigh));
    }
    case PBM_GETRANGE: {
      if (auto* r = reinterpret_cast<PBRANGE*>(lParam)) *r = PBRANGE{FLow, FHigh};
      // A nonzero wParam asks for the low limit, zero for the high one.
      return wParam ? FLow : FHigh;
    }
    case PBM_SETPOS:
      return SetPos(int(wParam));
    case PBM_DELTAPOS:
      return SetPos(int64_t(FPos) + int(wParam));
    case PBM_GETPOS:
      return FPos;
    case PBM_SETSTEP: {
      int old = FStep;
      FStep = int(wParam);
      return old;
    }
    case PBM_GETSTEP:
      return FStep;
    case PBM_STEPIT: {
      // Past the end the bar starts again from the beginning.
      int64_t next = int64_t(FPos) + FStep;
      int64_t span = int64_t(FHigh) - FLow;
      // With range 0..100, position 95 and step 10, next is 105 and becomes 0 + 105 % 100 = 5; a
      // step of -10 from 5 gives -5, which becomes 100 - 5 % 100 = 95. An empty range skips both
      // and leaves SetPos to clamp.
      if (span > 0 && next > FHigh) next = FLow + (next - FLow) % span;
      if (span > 0 && next < FLow) next = FHigh - (FLow - next) % span;
      return SetPos(next);
    }
    default:
      break;
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace

// CS_HREDRAW and CS_VREDRAW repaint the whole bar on resize, since the filled length depends on
// the client size.
void RegisterProgressClass() { RegisterStateClass<TProgress>(PROGRESS_CLASS, CS_HREDRAW | CS_VREDRAW); }

}  // namespace plat::controls
