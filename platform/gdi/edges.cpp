// Edges and frame controls in the classic three-dimensional look, painted
// with the system colour brushes so they follow the colour scheme.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/gdi/internal/font.h"

namespace plat {
namespace {

// Empty or inverted rectangles are skipped, so callers may pass rectangles that shrinking has
// emptied. The colour is a system colour index, painted with its system brush.
void Fill(HDC dc, int l, int t, int r, int b, int color) {
  if (l >= r || t >= b) return;
  const RECT rc{l, t, r, b};
  FillRect(dc, &rc, GetSysColorBrush(color));
}

void Dot(HDC dc, int x, int y, int color) { SetPixelV(dc, x, y, GetSysColor(color)); }

// One ring of one-pixel lines on the sides asked for, then the rectangle
// shrinks by it. The bottom-right colour is drawn last and takes the two
// corners it shares with the top-left lines.
void Ring(HDC dc, RECT& r, UINT sides, int topLeft, int bottomRight) {
  if (sides & BF_TOP) Fill(dc, r.Left, r.Top, r.Right, r.Top + 1, topLeft);
  if (sides & BF_LEFT) Fill(dc, r.Left, r.Top, r.Left + 1, r.Bottom, topLeft);
  if (sides & BF_BOTTOM) Fill(dc, r.Left, r.Bottom - 1, r.Right, r.Bottom, bottomRight);
  if (sides & BF_RIGHT) Fill(dc, r.Right - 1, r.Top, r.Right, r.Bottom, bottomRight);
  // The rectangle shrinks only after all four lines are drawn, so each line spans the full
  // rectangle it was given.
  if (sides & BF_TOP) ++r.Top;
  if (sides & BF_LEFT) ++r.Left;
  if (sides & BF_BOTTOM) --r.Bottom;
  if (sides & BF_RIGHT) --r.Right;
}

// The 7x7 check mark.
constexpr const char* kCheck[] = {"......#", ".....##", "#...###", "##.###.",
                                  "#####..", ".###...", "..#...."};

// Each row is read up to its terminating zero, so rows may differ in length. Only '#' cells are
// painted, and other cells keep what is already there.
void Pattern(HDC dc, int x, int y, const char* const* rows, int n, int color) {
  for (int j = 0; j < n; ++j)
    for (int i = 0; rows[j][i] != 0; ++i)
      if (rows[j][i] == '#') Dot(dc, x + i, y + j, color);
}

void CheckBox(HDC dc, const RECT& rect, UINT state) {
  // The box is at most 13 pixels and is clipped to the shorter side, then centred. For example, a
  // 20x16 rectangle gives size 13 at offsets 3 and 1.
  const int size = std::min({13, int(rect.Right - rect.Left), int(rect.Bottom - rect.Top)});
  if (size <= 0) return;
  const int x = rect.Left + (rect.Right - rect.Left - size) / 2;
  const int y = rect.Top + (rect.Bottom - rect.Top - size) / 2;
  RECT box{x, y, x + size, y + size};
  // Each branch draws the frame and also shrinks `box` inside it, so the fill that follows covers
  // only the interior.
  if (state & DFCS_MONO)
    Ring(dc, box, BF_RECT, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
  else if (state & DFCS_FLAT)
    Ring(dc, box, BF_RECT, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
  else
    DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  // The background is grey when the box is pushed or inactive, and when a three-state box is
  // checked.
  const bool grey = (state & (DFCS_PUSHED | DFCS_INACTIVE)) ||
                    ((state & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED));
  Fill(dc, box.Left, box.Top, box.Right, box.Bottom, grey ? COLOR_BTNFACE : COLOR_WINDOW);
  if (!(state & DFCS_CHECKED)) return;
  const int ink =
      (state & (DFCS_INACTIVE | DFCS_BUTTON3STATE)) ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT;
  // The 7x7 mark is centred in whatever interior remains after the frame.
  const int cx = box.Left + (box.Right - box.Left - 7) / 2;
  const int cy = box.Top + (box.Bottom - box.Top - 7) / 2;
  Pattern(dc, cx, cy, kCheck, 7, ink);
}

void RadioButton(HDC dc, const RECT& rect, UINT state) {
  // The radio button is a disc at most 12 pixels across, centred like the check box.
  const int size = std::min({12, int(rect.Right - rect.Left), int(rect.Bottom - rect.Top)});
  if (size <= 0) return;
  const int x0 = rect.Left + (rect.Right - rect.Left - size) / 2;
  const int y0 = rect.Top + (rect.Bottom - rect.Top - size) / 2;
  // `c` is the centre and `r` the radius, both measured from the square's top-left. Each pixel is
  // tested at its own centre (i + 0.5).
  const double c = size / 2.0, r = size / 2.0;
  // In mask mode every pixel of the square is written: black inside the circle and white outside.
  // All other state bits are ignored.
  const bool mask = (state & 0xFF) & DFCS_BUTTONRADIOMASK;
  const bool grey = state & (DFCS_PUSHED | DFCS_INACTIVE);
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i) {
      const double dx = i + 0.5 - c, dy = j + 0.5 - c, d = std::sqrt(dx * dx + dy * dy);
      // This picks the half above the anti-diagonal through the centre. Shading that half darker
      // and the lower-right half lighter gives the sunken look.
      const bool upperLeft = dx + dy < 0;
      if (mask) {
        SetPixelV(dc, x0 + i, y0 + j, d <= r ? RGB(0, 0, 0) : RGB(255, 255, 255));
        continue;
      }
      // Pixels outside the circle are left untouched, so the background shows around the disc.
      if (d > r) continue;
      int color;
      // The outer one-pixel band is drawn first. A second band is drawn only in 3D style. The dot
      // has radius r/3 + 0.5; for size 12, r is 6 and the dot radius is 2.5.
      if (d > r - 1) {
        color = (state & DFCS_MONO)   ? COLOR_WINDOWFRAME
                : (state & DFCS_FLAT) ? COLOR_BTNSHADOW
                : upperLeft           ? COLOR_BTNSHADOW
                                      : COLOR_BTNHIGHLIGHT;
      } else if (d > r - 2 && !(state & (DFCS_FLAT | DFCS_MONO))) {
        color = upperLeft ? COLOR_3DDKSHADOW : COLOR_3DLIGHT;
      } else if ((state & DFCS_CHECKED) && d <= r / 3 + 0.5) {
        color = (state & DFCS_INACTIVE) ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT;
      } else {
        color = grey ? COLOR_BTNFACE : COLOR_WINDOW;
      }
      Dot(dc, x0 + i, y0 + j, color);
    }
}

UINT ButtonFlags(UINT state) {
  // Every button gets all four sides and a filled middle. Flat, mono and adjust state bits map to
  // their edge flags.
  UINT flags = BF_RECT | BF_MIDDLE;
  if (state & DFCS_FLAT) flags |= BF_FLAT;
  if (state & DFCS_MONO) flags |= BF_MONO;
  if (state & DFCS_ADJUSTRECT) flags |= BF_ADJUST;
  return flags;
}

// A filled triangle of `k` rows with its point at (px, py), pointing along
// (dx, dy).
void Arrow(HDC dc, int px, int py, int dx, int dy, int k, int color) {
  // Row i lies i pixels behind the point and is 2i+1 pixels wide, across the direction of travel.
  // For k = 3 the rows are 1, 3 and 5 pixels wide.
  for (int i = 0; i < k; ++i)
    for (int w = -i; w <= i; ++w) {
      const int x = px - dx * i + (dy != 0 ? w : 0);
      const int y = py - dy * i + (dx != 0 ? w : 0);
      Dot(dc, x, y, color);
    }
}

void ScrollArrow(HDC dc, RECT* rect, UINT state) {
  // The edge is drawn on a copy, so the arrow is placed using the full rectangle. The shrunk copy
  // is written back only with DFCS_ADJUSTRECT.
  RECT inner = *rect;
  if (state & DFCS_PUSHED)
    DrawEdge(dc, &inner, BDR_SUNKENOUTER, BF_RECT | BF_MIDDLE | BF_FLAT);
  else
    DrawEdge(dc, &inner, EDGE_RAISED, ButtonFlags(state) & ~BF_ADJUST);
  const int w = rect->Right - rect->Left, h = rect->Bottom - rect->Top;
  // The arrow has a quarter of the shorter side in rows, rounded, and at least one. A 16x16 button
  // gives (16+1)/4 = 4.
  const int k = std::max(1, (std::min(w, h) + 1) / 4);
  int cx = rect->Left + w / 2, cy = rect->Top + h / 2;
  // A pushed arrow moves one pixel down and right, in step with the sunken edge.
  if (state & DFCS_PUSHED) ++cx, ++cy;
  int dx = 0, dy = 0;
  switch (state & 0xFF) {
    case DFCS_SCROLLUP: dy = -1; break;
    case DFCS_SCROLLLEFT: dx = -1; break;
    case DFCS_SCROLLRIGHT: dx = 1; break;
    default: dy = 1; break;  // down and the combo box
  }
  // The point sits half the arrow's length past the centre.
  const int px = cx + dx * (k / 2) - (dx > 0 ? 1 : 0);
  // For an even side, w/2 and h/2 land on the lower-right of the two middle pixels. Pulling back
  // one pixel for right and down arrows balances them against left and up.
  const int py = cy + dy * (k / 2) - (dy > 0 ? 1 : 0);
  // The inactive arrow is drawn twice. A highlight copy sits one pixel down and right beneath the
  // shadow copy, which gives an embossed look.
  if (state & DFCS_INACTIVE) {
    Arrow(dc, px + 1, py + 1, dx, dy, k, COLOR_BTNHIGHLIGHT);
    Arrow(dc, px, py, dx, dy, k, COLOR_BTNSHADOW);
  } else {
    Arrow(dc, px, py, dx, dy, k, COLOR_BTNTEXT);
  }
  if (state & DFCS_ADJUSTRECT) *rect = inner;
}

void SizeGrip(HDC dc, const RECT& rect, UINT state) {
  if (!(state & DFCS_TRANSPARENT)) Fill(dc, rect.Left, rect.Top, rect.Right, rect.Bottom, COLOR_BTNFACE);
  const int w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
  // Ridges stop one pixel short of the shorter side, so they stay within the corner square.
  const int reach = std::min(w, h) - 1;
  const bool mirrored = (state & 0xFF) == DFCS_SCROLLSIZEGRIPRIGHT;
  // Ridges of one light and two dark diagonals, four pixels apart.
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const int ox = mirrored ? i : w - 1 - i;
      // `s` is the diagonal distance from the bottom-right corner, or from the bottom-left when
      // mirrored. Phase 0 is a gap, phases 1 and 2 are shadow, and phase 3 is highlight. For
      // example, s = 3 is light, 4 is skipped, 5 and 6 are dark, and 7 is light.
      const int s = ox + (h - 1 - j);
      if (s < 1 || s >= reach) continue;
      const int phase = s % 4;
      if (phase == 0) continue;
      Dot(dc, rect.Left + i, rect.Top + j, phase == 3 ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
    }
}

// The caption glyph in the drawn symbol font, its pixels of at least half
// coverage.
void Symbol(HDC dc, const RECT& r, char32_t c, int em, int dx, int dy, int color) {
  LOGFONT log{};
  // A negative height asks for the character height rather than the cell height, so `em` sets the
  // glyph size.
  log.lfHeight = -em;
  std::strcpy(log.lfFaceName, "Marlett");
  auto font = gdi::RealizeFont(log);
  const auto glyph = font->Glyph(c);
  const gdi::TGlyph& g = *glyph;
  // The glyph is centred in the rectangle and then offset by dx and dy. These offsets serve the
  // pushed shift and the embossed shadow.
  const int x0 = r.Left + (r.Right - r.Left - g.Width) / 2 + dx;
  const int y0 = r.Top + (r.Bottom - r.Top - g.Height) / 2 + dy;
  for (int y = 0; y < g.Height; ++y)
    for (int x = 0; x < g.Width; ++x)
      if (g.Coverage[size_t(y * g.Width + x)] >= 128) Dot(dc, x0 + x, y0 + y, color);
}

void CaptionButton(HDC dc, RECT* rect, UINT state) {
  RECT inner = *rect;
  DrawEdge(dc, &inner, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED,
           ButtonFlags(state) & ~BF_ADJUST);
  char32_t glyph = 0;
  switch (state & 0xFF) {
    case DFCS_CAPTIONCLOSE: glyph = U'r'; break;
    case DFCS_CAPTIONMIN: glyph = U'0'; break;
    case DFCS_CAPTIONMAX: glyph = U'1'; break;
    case DFCS_CAPTIONRESTORE: glyph = U'2'; break;
    default: break;
  }
  // The glyph leaves two pixels on each side for the edge. Unknown parts, or buttons too small for
  // an em above 2, get only the edge.
  const int em = std::min(rect->Right - rect->Left, rect->Bottom - rect->Top) - 4;
  if (glyph != 0 && em > 2) {
    const int shift = (state & DFCS_PUSHED) ? 1 : 0;
    if (state & DFCS_INACTIVE) {
      // The inactive glyph is embossed the same way as the inactive scroll arrow.
      Symbol(dc, *rect, glyph, em, shift + 1, shift + 1, COLOR_BTNHIGHLIGHT);
      Symbol(dc, *rect, glyph, em, shift, shift, COLOR_GRAYTEXT);
    } else {
      Symbol(dc, *rect, glyph, em, shift, shift, COLOR_BTNTEXT);
    }
  }
  if (state & DFCS_ADJUSTRECT) *rect = inner;
}

}  // namespace

BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
  if (dc == nullptr || rect == nullptr) return 0;
  RECT r = *rect;
  // Only the four side bits pick which sides are drawn.
  const UINT sides = flags & BF_RECT;
  // The outer ring is drawn first and the inner ring inside it, each taking one pixel from every
  // chosen side. Mono and flat flags override the raised or sunken colours.
  if (edge & BDR_OUTER) {
    int tl, br;
    if (flags & BF_MONO)
      tl = br = COLOR_WINDOWFRAME;
    else if (flags & BF_FLAT)
      tl = br = COLOR_BTNSHADOW;
    else if (edge & BDR_RAISEDOUTER)
      tl = (flags & BF_SOFT) ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, br = COLOR_3DDKSHADOW;
    else
      tl = COLOR_BTNSHADOW, br = COLOR_BTNHIGHLIGHT;
    Ring(dc, r, sides, tl, br);
  }
  if (edge & BDR_INNER) {
    int tl, br;
    if (flags & BF_MONO)
      tl = br = COLOR_WINDOW;
    else if (flags & BF_FLAT)
      tl = br = COLOR_BTNFACE;
    else if (edge & BDR_RAISEDINNER)
      tl = (flags & BF_SOFT) ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, br = COLOR_BTNSHADOW;
    else
      tl = COLOR_3DDKSHADOW, br = COLOR_3DLIGHT;
    Ring(dc, r, sides, tl, br);
  }
  // The middle is whatever remains after both rings.
  if (flags & BF_MIDDLE)
    Fill(dc, r.Left, r.Top, r.Right, r.Bottom, (flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE);
  // Without BF_ADJUST the caller's rectangle is left unchanged. The call fails only on a null
  // context or rectangle.
  if (flags & BF_ADJUST) *rect = r;
  return 1;
}

BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state) {
  if (dc == nullptr || rect == nullptr) return 0;
  switch (type) {
    case DFC_BUTTON:
      if (state & DFCS_BUTTONPUSH) {
        // A push button draws sunken when it is pushed or checked, and raised otherwise.
        const UINT edge = (state & (DFCS_PUSHED | DFCS_CHECKED)) ? EDGE_SUNKEN : EDGE_RAISED;
        return DrawEdge(dc, rect, edge, ButtonFlags(state));
      }
      // Any radio flag selects the disc; everything else is drawn as a check box.
      if (state & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK))
        RadioButton(dc, *rect, state);
      else
        CheckBox(dc, *rect, state);
      return 1;
    case DFC_SCROLL:
      // The low byte of the state selects the scroll part.
      if ((state & 0xFF) == DFCS_SCROLLSIZEGRIP || (state & 0xFF) == DFCS_SCROLLSIZEGRIPRIGHT)
        SizeGrip(dc, *rect, state);
      else
        ScrollArrow(dc, rect, state);
      return 1;
    case DFC_CAPTION:
      CaptionButton(dc, rect, state);
      return 1;
    default:
      // Unknown control types draw nothing and report failure.
      return 0;
  }
}

}  // namespace plat
