// The bar windows' drawing routines: arrows, selection frames, glyphs in
// their states, gradients, the checkered brush and derived colours.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/user/paint.h"
#include "toolbars/bar_draw.h"
#include "toolbars/bar_globals.h"

namespace toolbars {

using namespace plat;

void CreateCheckeredBrush() {
  HDC Screen = GetDC(nullptr);
  HDC Dc = CreateCompatibleDC(Screen);
  HBITMAP Bitmap = CreateCompatibleBitmap(Screen, 8, 8);
  ReleaseDC(nullptr, Screen);
  HGDIOBJ Old = SelectObject(Dc, Bitmap);
  const COLORREF Face = GetSysColor(COLOR_BTNFACE);
  const COLORREF Highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) SetPixel(Dc, x, y, (x % 2) == (y % 2) ? Face : Highlight);
  SelectObject(Dc, Old);
  DeleteDC(Dc);
  DeleteCheckeredBrush();
  CheckeredBrush = CreatePatternBrush(Bitmap);
  DeleteObject(Bitmap);
}

void DeleteCheckeredBrush() {
  if (CheckeredBrush != nullptr) DeleteObject(CheckeredBrush);
  CheckeredBrush = nullptr;
}

TColor ShiftedSysColor(Integer Index, Integer DeltaRed, Integer DeltaGreen, Integer DeltaBlue) {
  const COLORREF Base = GetSysColor(Index);
  // Clamped both ways: a dark face minus the deltas stays dark.
  auto Shift = [](Integer Channel, Integer Delta) {
    return static_cast<uint8_t>(std::clamp(Channel + Delta, 0, 255));
  };
  return TColor(RGB(Shift(GetRValue(Base), DeltaRed), Shift(GetGValue(Base), DeltaGreen),
                    Shift(GetBValue(Base), DeltaBlue)));
}

TColor NearestScreenColor(TColor Color) {
  HDC Screen = GetDC(nullptr);
  const COLORREF Result = GetNearestColor(Screen, COLORREF(Color));
  ReleaseDC(nullptr, Screen);
  return TColor(Result);
}

void DrawSelectionFrame(HDC DC, const TRect& R) {
  FrameRect(DC, &R, GetSysColorBrush(COLOR_HIGHLIGHT));
}

Integer ArrowSize(const TRect& R, bool Down) {
  const Integer E = Down ? R.Width() - 8 : R.Height() - 6;
  Integer Size = (E - 1) / 2 + (E % 2 != 0 ? 1 : 0);
  return std::max<Integer>(Size, 3);
}

}  // namespace toolbars
