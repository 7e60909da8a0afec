// How the tab control paints: the background, the cards of the rows, the
// tabs back to front (their shapes' regions clip them and serve hit
// testing), the outlines with the card frame's opening under the selected
// tab and the shadow, and what lies inside a tab: background, image,
// caption with its accelerator, highlight bar and focus rectangle. All of
// it goes into the paint buffer, copied to the window once.
#include <algorithm>
#include <memory>

#include "platform/forms/img_list.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/free_watch.h"
#include "platform/user/paint.h"
#include "widgets/internal/ws_tab_texts.h"
#include "widgets/ws_grafx.h"
#include "widgets/ws_tabs.h"

namespace widgets {

namespace {

// Rectangles are half-open, so two that only touch do not meet. For example, A.Right = 10 and
// B.Left = 10 give 10 < 10, which is false. Any overlap must cover at least one pixel.
bool TabRectsMeet(const TRect& A, const TRect& B) {
  return MaxInt(A.Left, B.Left) < MinInt(A.Right, B.Right) &&
         MaxInt(A.Top, B.Top) < MinInt(A.Bottom, B.Bottom);
}

// Negative amounts shrink the rectangle. For example, (0,0,80,20) with Dx = -4 and Dy = -2 becomes
// (4,2,76,18).
TRect InflatedRect(const TRect& R, Integer Dx, Integer Dy) {
  return Rect(R.Left - Dx, R.Top - Dy, R.Right + Dx, R.Bottom + Dy);
}

// Shifts the rectangle without changing its size.
TRect MovedRect(const TRect& R, Integer Dx, Integer Dy) {
  return Rect(R.Left + Dx, R.Top + Dy, R.Right + Dx, R.Bottom + Dy);
}

TPoint ShiftedPoint(TPoint P, Integer Dx, Integer Dy) { return TPoint{P.X + Dx, P.Y + Dy}; }

// Outline operation codes.
enum : Integer { opPen, opNone, opResetColor, opMove, opLine, opShadow30, opShadow15 };

}  // namespace

// --- shapes and regions -----------------------------------------------------------

std::vector<TPoint> TWsCustomTabControl::TabPolygon(Integer Index) {
  // The shape is built in strip coordinates with the base on S.Bottom. Every style starts and ends
  // its list on the two base corners, so the base is the side the outline leaves open. For
  // example, single slant with l=0, t=0, r=50, b=20 (so h=20) gives (0,20) (0,2) (2,0) (30,0)
  // (50,20).
  const TRect S = StripRect(Index);
  const Integer l = S.Left, t = S.Top, r = S.Right, b = S.Bottom, h = b - t;
  std::vector<TPoint> P;
  switch (FTabStyle) {
    case tsSingleSlant:
      // The left side is upright with a 2-pixel cut corner. The right side slants over the full
      // height h.
      P = {{l, b}, {l, t + 2}, {l + 2, t}, {r - h, t}, {r, b}};
      break;
    case tsDoubleSlant:
      P = {{l, b}, {l + h, t}, {r - h, t}, {r, b}};
      break;
    case tsCutCorner:
      // Only the far top corner is cut, by FCutCornerSize on each axis.
      P = {{l, b}, {l, t}, {r - FCutCornerSize, t}, {r, t + FCutCornerSize}, {r, b}};
      break;
    default:
      // The default shape cuts both top corners by 2 pixels, giving six points. AddTabOutline
      // relies on that count.
      P = {{l, b}, {l, t + 2}, {l + 2, t}, {r - 2, t}, {r, t + 2}, {r, b}};
      break;
  }
  // Mapping happens last, so the cases above are written once for every orientation.
  for (TPoint& Point : P) Point = LogicalToPhysical(Point);
  return P;
}

HRGN TWsCustomTabControl::TabRegion(Integer Index, const TRect& R) {
  // The cache is keyed by the tab's rectangle, not its index. A tab that has not moved reuses its
  // region without rebuilding it.
  if (HRGN Found = FRegionCache->Find(R)) return Found;
  const std::vector<TPoint> P = TabPolygon(Index);
  // Without at least three points there is no area. PaintTab then skips the fill and content but
  // still draws the outline.
  if (P.size() < 3) return nullptr;
  std::vector<POINT> Points(P.begin(), P.end());
  HRGN Region = CreatePolygonRgn(Points.data(), int(Points.size()), ALTERNATE);
  if (Region == nullptr) throw Exception(internal::sErrorCreatingRegion);
  // The region is stored only after it was created successfully. A failure throws before anything
  // reaches the cache.
  FRegionCache->Add(R, Region);
  return Region;
}

// --- paint ----------------------------------------------------------------------

void TWsCustomTabControl::PaintWindow(HDC DC) {
  // A paint asked for while the layout runs (an OnChanging handler may
  // repaint) comes after it, never inside it.
  if (FPainting) {
    // A paint asked for now is turned into a later one by invalidating the window.
    Invalidate();
    return;
  }
  // The flag is set before the base class runs Paint, so any paint requested inside it takes the
  // branch above.
  FPainting = true;
  // A paint handler may free the control.
  const plat::TFreeWatch Watch(this);
  try {
    TCustomControl::PaintWindow(DC);
  } catch (...) {
    // The flag is reset only while the control still exists. After a free, the member is gone.
    if (!Watch.Freed()) FPainting = false;
    throw;
  }
  if (!Watch.Freed()) FPainting = false;
}

void TWsCustomTabControl::Paint() {
  // This is set before the layout check, so it is already true even if the paint stops early.
  FPainted = true;
  // A tab's OnChanging, asked by the layout, may free this control.
  if (!UpdateLayout()) return;
  const TRect Card = CardRect(0);
  // If FStripOnly is set and the card or the row count differs from what was last painted, the
  // whole control is invalidated. The current card and rows are then remembered for the next
  // comparison.
  if (FStripOnly && (Card != FPaintedCard || FRowCount != FPaintedRows)) Invalidate();
  FStripOnly = false;
  FPaintedCard = Card;
  FPaintedRows = FRowCount;
  const Integer W = GetWidth(), H = GetHeight();
  // The buffer is resized only when the control's size changed.
  if (FPaintBuffer->GetWidth() != W || FPaintBuffer->GetHeight() != H) FPaintBuffer->SetSize(W, H);
  TCanvas* Canvas = FPaintBuffer->GetCanvas();
  const TRect Client = GetClientRect();
  // Only what the paint covers is drawn and copied: a change of a tab or
  // of a part of the card costs its own pixels, not the whole card's.
  TRect Dirty = GetCanvas()->GetClipRect();
  // The window's clip rectangle is cut to the client area. An empty result means nothing needs
  // drawing or copying.
  Dirty = Rect(MaxInt(Dirty.Left, Client.Left), MaxInt(Dirty.Top, Client.Top),
               MinInt(Dirty.Right, Client.Right), MinInt(Dirty.Bottom, Client.Bottom));
  if (Dirty.Left >= Dirty.Right || Dirty.Top >= Dirty.Bottom) return;
  HDC DC = BufferDC();
  // The saved state is restored below, which removes the dirty-rectangle clip again. SaveDC
  // returns 0 on failure.
  const int Saved = SaveDC(DC);
  if (Saved == 0) throw Exception(internal::sErrorSavingDC);
  // Clipping the buffer DC here limits everything below to the dirty area, including what handlers
  // draw.
  IntersectClipRect(DC, Dirty.Left, Dirty.Top, Dirty.Right, Dirty.Bottom);
  Canvas->Refresh();
  // Every paint handler may free the control, and its buffer with it: the
  // paint then ends at once.
  const plat::TFreeWatch Watch(this);
  try {
    bool Handled = false;
    // Survives reports false once the handler has freed the control. The paint then returns
    // without touching the buffer or the DC it owned.
    if (!Survives(this, [&] { DoPaintBackground(Canvas, Client, Handled); })) return;
    if (!Handled) {
      if (FTransparent) {
        // A transparent control shows its parent: the parent is painted into the buffer instead of
        // a fill.
        PaintParentBehind(this, Canvas, false);
      } else {
        Canvas->GetBrush()->SetStyle(bsSolid);
        Canvas->GetBrush()->SetColor(FBackgroundColor);
        Canvas->FillRect(Client);
      }
    }
    PositionCloseButton();
    PositionScroller();
    // A false result means a handler freed the control during the tabs' painting.
    if (!PaintTabs()) return;
  } catch (...) {
    // On an exception, the DC is restored only if the control and its buffer still exist. The
    // exception is then passed on.
    if (!Watch.Freed()) {
      Canvas->Refresh();
      RestoreDC(DC, Saved);
    }
    throw;
  }
  Canvas->Refresh();
  if (!RestoreDC(DC, Saved)) throw Exception(internal::sErrorRestoringDC);
  // Only the dirty part of the buffer reaches the window.
  GetCanvas()->CopyRect(Dirty, Canvas, Dirty);
}

bool TWsCustomTabControl::PaintTabs() {
  const Integer Count = FTabDataList->Count();
  if (Count > 0) {
    Integer b = 0;
    // This finds the first visible tab in the front row (row 0). If there is none, or it is tab 0,
    // b becomes Count, and the loop below starts at the last tab.
    for (Integer i = 0; i < Count; ++i) {
      TWsTabData* Tab = FTabDataList->Items(i);
      if (Tab->GetVisible() && Tab->GetRow() == 0) {
        b = i;
        break;
      }
    }
    if (b == 0) b = Count;
    Integer c = FRowCount - 1;
    // From the tab before the front row's first one downward, wrapping:
    // the back rows first, later tabs before earlier ones.
    for (Integer k = 0; k < Count; ++k) {
      // The index walks down from b-1 and wraps. For example, Count=5 and b=2 give the order 1, 0,
      // 4, 3, 2, so the front row's first tab comes last.
      const Integer i = ((b - 1 - k) % Count + Count) % Count;
      TWsTabData* Tab = FTabDataList->Items(i);
      // The selected tab is skipped here and painted after all others, so it lies over its
      // neighbours. Tabs before FFirstShownTab or not shown are scrolled out.
      if (!Tab->GetVisible() || i == FTabIndex || i < FFirstShownTab || !TabShown(i)) continue;
      // A row's card is painted once the walk reaches a tab of a lower row. It covers the tabs
      // painted before it and lies under the ones after. The test c > 0 keeps card 0 for the end.
      if (Tab->GetRow() < c && c > 0) {
        if (!PaintCard(c)) return false;
        c = Tab->GetRow();
      }
      if (!PaintTab(i)) return false;
    }
    // c still 1 means no front-row tab was reached, so row 1's card has not been painted yet.
    if (c == 1 && !PaintCard(1)) return false;
  }
  if (FTabIndex >= 0 && FTabIndex >= FFirstShownTab && TabShown(FTabIndex) && !PaintTab(FTabIndex))
    return false;
  // Card 0 comes last so its frame, with the opening under the selected tab, is drawn over the
  // selected tab's base.
  return PaintCard(0);
}

bool TWsCustomTabControl::PaintTab(Integer Index) {
  const TRect R = TabRect(Index);
  TCanvas* Canvas = FPaintBuffer->GetCanvas();
  // A tab outside the paint's clip is neither filled nor outlined.
  if (!TabRectsMeet(R, Canvas->GetClipRect())) return true;
  if (HRGN Region = TabRegion(Index, R)) {
    HDC DC = BufferDC();
    Canvas->Refresh();
    const int Saved = SaveDC(DC);
    if (Saved == 0) throw Exception(internal::sErrorSavingDC);
    // RGN_AND combines the tab's shape with the dirty-area clip, so the fill and content cannot
    // spill past the tab's edges.
    ExtSelectClipRgn(DC, Region, RGN_AND);
    const plat::TFreeWatch Watch(this);
    try {
      // A false result means a handler freed the control; the saved DC then belongs to a freed
      // buffer and is not restored.
      if (!PaintTabBackground(Index, R) || !PaintTabContent(Index, R)) return false;
    } catch (...) {
      if (!Watch.Freed()) {
        Canvas->Refresh();
        RestoreDC(DC, Saved);
      }
      throw;
    }
    Canvas->Refresh();
    if (!RestoreDC(DC, Saved)) throw Exception(internal::sErrorRestoringDC);
  }
  // The outline is drawn after the region clip is removed, so its strokes on the shape's edges are
  // not cut off.
  FOutline.clear();
  AddOutline(opResetColor);
  AddTabOutline(Index);
  ExecuteOutline();
  return true;
}

bool TWsCustomTabControl::PaintCard(Integer Row) {
  const TRect C = CardRect(Row);
  // An all-zero rectangle means the row has no card.
  if (C == Rect(0, 0, 0, 0)) return true;
  TRect Fill = C;
  if (FShowCard) {
    // FillRect leaves the right and bottom edges unfilled. The frame strokes at C.Right and
    // C.Bottom lie on those pixels, so one more pixel is filled on each of those sides.
    ++Fill.Right;
    ++Fill.Bottom;
  }
  TCanvas* Canvas = FPaintBuffer->GetCanvas();
  bool Handled = false;
  if (!Survives(this, [&] { DoPaintCardBackground(Canvas, Row, Fill, Handled); })) return false;
  if (!Handled) {
    TColor Color = GetColor();
    // With coloured tabs, the card takes the selected tab's colour so the two read as one surface.
    if (FUseColoredTabs && FTabIndex >= 0) Color = FTabDataList->Items(FTabIndex)->GetColor();
    Canvas->GetBrush()->SetStyle(bsSolid);
    Canvas->GetBrush()->SetColor(Color);
    Canvas->FillRect(Fill);
  }
  if (!FShowCardFrame) return true;
  FOutline.clear();
  AddOutline(opResetColor);
  AddCardFrame(Row);
  ExecuteOutline();
  return true;
}

// --- outlines --------------------------------------------------------------------

void TWsCustomTabControl::AddOutline(Integer Code, Integer X, Integer Y) {
  FOutline.push_back(TOutlineOp{Code, X, Y});
}

void TWsCustomTabControl::AddTabOutline(Integer Index) {
  AddOutline(opPen);
  const std::vector<TPoint> P = TabPolygon(Index);
  auto M = [this](TPoint p) { AddOutline(opMove, p.X, p.Y); };
  auto L = [this](TPoint p) { AddOutline(opLine, p.X, p.Y); };
  // The point count must match what TabPolygon builds for the style: 6 by default, 5 for single
  // slant and cut corner, 4 for double slant. Any other count throws.
  size_t Expected = 6;
  if (FTabStyle == tsSingleSlant || FTabStyle == tsCutCorner) Expected = 5;
  if (FTabStyle == tsDoubleSlant) Expected = 4;
  if (P.size() != Expected) throw Exception(internal::sBadTabPointCount);
  if (FTabStyle != tsRoundCorners) {
    // One polyline runs from one base corner around to the other. The base is left undrawn so the
    // tab merges with the card.
    M(P[0]);
    for (size_t i = 1; i < P.size(); ++i) L(P[i]);
    return;
  }
  // Two strokes from the corner nearer the base's undrawn end.
  if (FTabOrientation == toLeft) {
    // LineTo leaves the end pixel of each stroke undrawn. Starting both strokes at the same corner
    // keeps that corner drawn while one base end stays blank.
    M(P[1]);
    L(P[0]);
    M(P[1]);
    for (size_t i = 2; i < 6; ++i) L(P[i]);
  } else {
    M(P[4]);
    L(P[5]);
    M(P[4]);
    for (Integer i = 3; i >= 0; --i) L(P[size_t(i)]);
  }
}

void TWsCustomTabControl::AddShadow(const TPoint K[4]) {
  // No shadow ops are queued during a hot repaint.
  if (FHotRepaint) return;
  // The first, heavier pass (weight 30) runs one pixel inside the card's right edge, down to one
  // pixel above the bottom, then along the bottom row above the edge.
  AddOutline(opMove, K[1].X - 1, K[1].Y + 1);
  AddOutline(opShadow30, K[2].X - 1, K[2].Y - 1);
  AddOutline(opShadow30, K[3].X, K[3].Y - 1);
  // The second pass (weight 15) runs along the right and bottom edges themselves. It starts one
  // pixel left of the top-right corner and ends one pixel above the bottom-left corner.
  AddOutline(opMove, K[1].X - 1, K[1].Y);
  AddOutline(opShadow15, K[1].X, K[1].Y);
  AddOutline(opShadow15, K[2].X, K[2].Y);
  AddOutline(opShadow15, K[3].X, K[3].Y);
  AddOutline(opShadow15, K[3].X, K[3].Y - 1);
}

void TWsCustomTabControl::AddCardFrame(Integer Row) {
  const TRect C = CardRect(Row);
  // K holds the card's corners clockwise from the top left.
  const TPoint K[4] = {{C.Left, C.Top}, {C.Right, C.Top}, {C.Right, C.Bottom}, {C.Left, C.Bottom}};
  auto M = [this](TPoint p) { AddOutline(opMove, p.X, p.Y); };
  auto L = [this](TPoint p) { AddOutline(opLine, p.X, p.Y); };
  const bool Full = FShowFullFrame;
  // A shadow is drawn only for top tabs in the standard sequence.
  const bool TopShadow = FTabOrientation == toTop && FTabSequence == tsStandard && FShowShadow;
  AddOutline(opPen);
  // Only the front card has the opening, and only while a selected tab is shown.
  const bool Open = Row == 0 && FTabIndex >= 0 && TabShown(FTabIndex);
  if (!Open) {
    if (TopShadow) {
      M(K[0]);
      // With a shadow, the frame stops two pixels short on the right and bottom. This leaves those
      // two pixels for AddShadow's passes.
      L(ShiftedPoint(K[1], -2, 0));
      L(ShiftedPoint(K[2], -2, -2));
      L(ShiftedPoint(K[3], 0, -2));
      L(K[0]);
      AddShadow(K);
    } else {
      M(K[0]);
      L(K[1]);
      if (Full) {
        L(K[2]);
        L(K[3]);
        L(K[0]);
      }
    }
    return;
  }
  // G0 is one pixel past the selected strip's left edge on its base. G1 is the polygon's last
  // point, the base's other corner.
  const std::vector<TPoint> P = TabPolygon(FTabIndex);
  const TRect S = StripRect(FTabIndex);
  const TPoint G0 = LogicalToPhysical(TPoint{S.Left + 1, S.Bottom});
  const TPoint G1 = P.back();
  if (FTabStyle != tsRoundCorners) {
    switch (FTabOrientation) {
      case toTop:
        // For top tabs the frame runs to G0, with G0's pixel undrawn, and resumes at G1. The span
        // between them under the selected tab stays open.
        M(K[0]);
        L(G0);
        M(G1);
        if (TopShadow) {
          L(ShiftedPoint(K[1], -2, 0));
          L(ShiftedPoint(K[2], -2, -2));
          L(ShiftedPoint(K[3], 0, -2));
          L(ShiftedPoint(K[0], 0, -1));
          AddShadow(K);
        } else {
          L(K[1]);
          if (Full) {
            L(K[2]);
            L(K[3]);
            L(ShiftedPoint(K[0], 0, -1));
          }
        }
        break;
      case toLeft:
        if (Full) {
          M(K[0]);
          L(K[1]);
          L(K[2]);
          // Ending one pixel past K[3] makes LineTo include the corner itself, since it leaves its
          // end pixel undrawn. The same holds for the other shifted end points.
          L(ShiftedPoint(K[3], -1, 0));
        }
        M(K[3]);
        L(G0);
        M(G1);
        L(K[0]);
        break;
      case toBottom:
        if (Full) {
          M(K[0]);
          L(K[1]);
          L(ShiftedPoint(K[2], 0, 1));
        }
        M(K[2]);
        // Bottom tabs are drawn from the right corner toward the left. The stroke ends one pixel
        // beyond G1, and the next stroke starts one pixel before G0's column, so both corner
        // pixels of the opening are covered.
        L(ShiftedPoint(G1, -1, 0));
        M(TPoint{G0.X - 1, G1.Y});
        L(K[3]);
        if (Full) L(K[0]);
        break;
      default:
        if (Full) {
          M(K[0]);
          L(ShiftedPoint(K[1], 1, 0));
        }
        M(K[1]);
        L(G0);
        M(G1);
        L(K[2]);
        if (Full) {
          L(K[3]);
          L(K[0]);
        }
        break;
    }
    return;
  }
  switch (FTabOrientation) {
    case toTop:
      if (TopShadow) {
        M(ShiftedPoint(K[3], 0, -2));
        L(K[0]);
        L(G0);
        M(G1);
        L(ShiftedPoint(K[1], -2, 0));
        L(ShiftedPoint(K[2], -2, -2));
        L(ShiftedPoint(K[3], -1, -2));
        AddShadow(K);
      } else {
        if (Full) {
          M(K[3]);
          L(K[0]);
        } else {
          M(K[0]);
        }
        L(G0);
        M(G1);
        L(K[1]);
        if (Full) {
          L(K[2]);
          L(ShiftedPoint(K[3], -1, 0));
        }
      }
      // Moving to G1 and drawing one pixel to the right sets exactly G1's pixel.
      M(G1);
      L(ShiftedPoint(G1, 1, 0));
      break;
    case toLeft:
      M(K[3]);
      L(G0);
      M(G1);
      L(K[0]);
      if (Full) {
        L(K[1]);
        L(K[2]);
        L(ShiftedPoint(K[3], -1, 0));
      }
      break;
    case toBottom:
      if (Full) {
        M(K[3]);
        L(K[0]);
        L(K[1]);
        L(K[2]);
      } else {
        M(K[2]);
      }
      L(ShiftedPoint(G1, -1, 0));
      M(ShiftedPoint(G0, -1, 0));
      L(K[3]);
      break;
    default:
      if (Full) {
        M(K[3]);
        L(K[0]);
        L(ShiftedPoint(K[1], 1, 0));
      }
      M(K[1]);
      L(G0);
      M(G1);
      L(K[2]);
      if (Full) L(ShiftedPoint(K[3], -1, 0));
      break;
  }
}

void TWsCustomTabControl::ExecuteOutline() {
  TCanvas* Canvas = FPaintBuffer->GetCanvas();
  std::unique_ptr<TBitmap> Parent;
  // The shadow mixes with what lies behind the control, which is painted
  // for it only when the paint covers a pixel of the shadow.
  const TRect Clip = Canvas->GetClipRect();
  // An outline the paint covers no pixel of (a caption repainted inside its
  // tab) is not drawn: every stroke would be clipped away.
  bool Meets = false;
  // This searches for any line or shadow stroke whose bounding box, end pixel included, meets the
  // paint's clip. Index 0 is skipped; it holds the colour reset.
  for (size_t i = 1; i < FOutline.size() && !Meets; ++i) {
    const TOutlineOp& Op = FOutline[i];
    if (Op.Code != opLine && Op.Code != opShadow30 && Op.Code != opShadow15) continue;
    const TOutlineOp* From = nullptr;
    // A stroke starts at the nearest earlier op that has a position. If there is none, it starts
    // at the canvas's pen position.
    for (size_t k = i; k-- > 0 && From == nullptr;)
      if (FOutline[k].Code == opMove || FOutline[k].Code == opLine ||
          FOutline[k].Code == opShadow30 || FOutline[k].Code == opShadow15)
        From = &FOutline[k];
    const TPoint A = From != nullptr ? TPoint{From->X, From->Y} : Canvas->GetPenPos();
    Meets = TabRectsMeet(
        Rect(MinInt(A.X, Op.X), MinInt(A.Y, Op.Y), MaxInt(A.X, Op.X) + 1, MaxInt(A.Y, Op.Y) + 1),
        Clip);
  }
  if (!Meets) return;
  // Reach starts inverted (Left > Right), so with no shadow ops it stays empty and meets nothing.
  constexpr Integer kFar = 1 << 30;
  TRect Reach = Rect(kFar, kFar, -kFar, -kFar);
  for (size_t i = 0; i < FOutline.size(); ++i) {
    const TOutlineOp& Op = FOutline[i];
    if ((Op.Code != opShadow30 && Op.Code != opShadow15) || i == 0) continue;
    // In AddShadow, each shadow op follows a move or another shadow op, so the previous op is the
    // stroke's start.
    const TOutlineOp& From = FOutline[i - 1];
    Reach = Rect(MinInt(Reach.Left, MinInt(From.X, Op.X)), MinInt(Reach.Top, MinInt(From.Y, Op.Y)),
                 MaxInt(Reach.Right, MaxInt(From.X, Op.X) + 1),
                 MaxInt(Reach.Bottom, MaxInt(From.Y, Op.Y) + 1));
  }
  const bool Shadow = TabRectsMeet(Reach, Clip);
  // Only the shadow's pixels the paint covers are mixed: what lies behind
  // is painted for those alone, Parent's (0, 0) at Behind's top left.
  const TRect Behind = Rect(MaxInt(Reach.Left, Clip.Left), MaxInt(Reach.Top, Clip.Top),
                            MinInt(Reach.Right, Clip.Right), MinInt(Reach.Bottom, Clip.Bottom));
  if (Shadow) {
    Parent = std::make_unique<TBitmap>();
    Parent->SetPixelFormat(pf24bit);
    Parent->SetSize(Behind.Width(), Behind.Height());
    HDC ParentDC = Parent->GetCanvas()->GetHandle();
    // Shifting the viewport origin makes the parent, painted at control coordinates, land with
    // Behind's top-left at Parent's (0, 0). The origin is reset afterwards.
    SetViewportOrgEx(ParentDC, -Behind.Left, -Behind.Top, nullptr);
    PaintParentBehind(this, Parent->GetCanvas(), false);
    SetViewportOrgEx(ParentDC, 0, 0, nullptr);
  }
  // Current is only ever the adjusted flat colour. opResetColor sets it again and opPen applies it
  // to the pen.
  TColor Current = ShiftColorLightness(FFlatColor, FFlatColorAdjustment);
  for (const TOutlineOp& Op : FOutline) {
    switch (Op.Code) {
      case opPen:
        Canvas->GetPen()->SetStyle(psSolid);
        Canvas->GetPen()->SetWidth(1);
        Canvas->GetPen()->SetColor(Current);
        break;
      case opResetColor:
        Current = ShiftColorLightness(FFlatColor, FFlatColorAdjustment);
        break;
      case opMove:
        Canvas->MoveTo(Op.X, Op.Y);
        break;
      case opLine:
        Canvas->LineTo(Op.X, Op.Y);
        break;
      case opShadow30:
      case opShadow15: {
        if (!Shadow) {
          // Without a shadow to mix, the pen is still moved so the next stroke starts at the right
          // point.
          Canvas->MoveTo(Op.X, Op.Y);
          break;
        }
        // The inner pass mixes with weight 30 and the outer pass with 15.
        const Byte Weight = Op.Code == opShadow30 ? 30 : 15;
        const TPoint From = Canvas->GetPenPos();
        auto Mix = [&](Integer x, Integer y) {
          if (x < Behind.Left || x >= Behind.Right || y < Behind.Top || y >= Behind.Bottom) return;
          // The colour underneath always comes from Parent, not from the buffer. A corner pixel
          // mixed by two strokes therefore ends with the same colour.
          const TColor Under = Parent->GetCanvas()->GetPixel(x - Behind.Left, y - Behind.Top);
          Canvas->SetPixel(x, y, MixColors(clBlack, Under, Weight));
        };
        // Shadow strokes are only vertical or horizontal, and both ends are mixed, unlike LineTo.
        // A horizontal stroke uses the start's Y.
        if (From.X == Op.X) {
          for (Integer y = MinInt(From.Y, Op.Y); y <= MaxInt(From.Y, Op.Y); ++y) Mix(Op.X, y);
        } else {
          for (Integer x = MinInt(From.X, Op.X); x <= MaxInt(From.X, Op.X); ++x) Mix(x, From.Y);
        }
        // The pen is moved explicitly because SetPixel does not move it, and the next shadow op
        // reads its start from the pen.
        Canvas->MoveTo(Op.X, Op.Y);
        break;
      }
      default:
        break;
    }
  }
}

// --- inside a tab ----------------------------------------------------------------

bool TWsCustomTabControl::PaintTabBackground(Integer Index, const TRect& R) {
  TCanvas* Canvas = FPaintBuffer->GetCanvas();
  bool Handled = false;
  if (!Survives(this, [&] { DoPaintTabBackground(Canvas, Index, R, Handled); })) return false;
  if (Handled) return true;
  TWsTabData* Tab = FTabDataList->Items(Index);
  TColor Base = GetColor(), Unselected = FTabColors->GetUnselected(),
         Shadow = FTabColors->GetShadow();
  if (FUseColoredTabs) {
    // With coloured tabs, both fills use the tab's colour, and the shadow is that colour darkened
    // by 30.
    Base = Unselected = Tab->GetColor();
    Shadow = DarkenColorBy(Tab->GetColor(), 30);
  }
  Canvas->GetBrush()->SetStyle(bsSolid);
  // The selected tab is always filled flat with the base colour, so it matches the card it opens
  // onto.
  if (Index == FTabIndex) {
    Canvas->GetBrush()->SetColor(Base);
    Canvas->FillRect(R);
  } else if (FUseGradients && ScreenHasFullColor()) {
    // The shadow colour along the tab's base, next to the card.
    switch (FTabOrientation) {
      case toTop:
        // Top and left tabs take Shadow as the second colour; bottom and right tabs take it as the
        // first.
        RenderGradient(Canvas, R, 2, Unselected, Shadow, 1);
        break;
      case toLeft:
        RenderGradient(Canvas, R, 5, Unselected, Shadow, 1);
        break;
      case toBottom:
        RenderGradient(Canvas, R, 2, Shadow, Unselected, 1);
        break;
      default:
        RenderGradient(Canvas, R, 5, Shadow, Unselected, 1);
        break;
    }
  } else {
    Canvas->GetBrush()->SetColor(Unselected);
    Canvas->FillRect(R);
  }
  return true;
}

TRect TWsCustomTabControl::TextRect(const TRect& R) {
  // The result is the area left for image and caption inside tab rectangle R. For example, the
  // default style with horizontal text turns (0,0,80,20) into (4,2,76,18) and then, by the final
  // shrink, into (5,3,75,17).
  TRect T = R;
  const Integer Cc = FCutCornerSize;
  const bool Vertical = FTextOrientation == orVertical;
  // The last step of the two slanted styles.
  auto Finish = [&]() {
    switch (FTabOrientation) {
      case toTop:
        T = MovedRect(T, 1, 0);
        T.Top += 2;
        break;
      case toBottom:
        T = MovedRect(T, 1, 1);
        T.Bottom -= 2;
        break;
      case toLeft:
        T = MovedRect(T, 0, 1);
        T.Left += 2;
        break;
      default:
        T = MovedRect(T, 1, 1);
        T.Right -= 2;
        break;
    }
  };
  switch (FTabStyle) {
    case tsSingleSlant:
      T = InflatedRect(T, -1, -1);
      if (Horizontal()) {
        // The slanted side needs room twice the slant offset plus 2 pixels. The text then moves 2
        // pixels away from the upright side.
        T.Right -= 2 * SlantOffset(R.Height()) + 2;
        T = MovedRect(T, 2, 0);
      } else if (FTabOrientation == toLeft) {
        T.Top += 2 * SlantOffset(R.Width()) + 2;
        T = MovedRect(T, 0, -2);
      } else {
        T.Bottom -= 2 * SlantOffset(R.Width()) + 2;
        T = MovedRect(T, 0, 2);
      }
      Finish();
      break;
    case tsDoubleSlant:
      if (Horizontal()) {
        T = InflatedRect(T, 1, -1);
        T = InflatedRect(T, -SlantOffset(R.Height()), 0);
      } else {
        T = InflatedRect(T, -1, 1);
        T = InflatedRect(T, 0, -SlantOffset(R.Width()));
        T.Bottom += 2;
      }
      Finish();
      break;
    case tsCutCorner:
      if (Horizontal()) {
        // For horizontal tabs, horizontal text keeps Cc+3 pixels clear on both sides, while
        // vertical text instead gives up Cc+3 at the top or bottom.
        T = Vertical ? InflatedRect(T, -4, -1) : InflatedRect(T, -(Cc + 3), -1);
        const Integer d = Vertical ? Cc + 3 : 3;
        if (FTabOrientation == toTop)
          T.Top += d;
        else
          T = MovedRect(Rect(T.Left, T.Top, T.Right, T.Bottom - d), 0, 1);
      } else {
        T = Vertical ? InflatedRect(T, -1, -(Cc + 3)) : InflatedRect(T, -1, -4);
        const Integer d = Vertical ? 5 : Cc + 5;
        if (FTabOrientation == toLeft)
          T.Left += d;
        else
          T = MovedRect(Rect(T.Left, T.Top, T.Right - d, T.Bottom), 1, 0);
      }
      break;
    default:
      T = Vertical ? InflatedRect(T, -2, -4) : InflatedRect(T, -4, -2);
      break;
  }
  return InflatedRect(T, -1, -1);
}

bool TWsCustomTabControl::CaptionStaysInside(Integer Index, const std::string& Caption,
                                             Integer& Height) {
  TWsTabData* Tab = FTabDataList->Items(Index);
  // Vertical text and tabs with an image never count as fitting. Height is then left unchanged.
  if (FTextOrientation == orVertical || (FImages != nullptr && Tab->GetImageIndex() != -1))
    return false;
  // Measured as DrawCaption measures it, with a pixel to spare for the
  // disabled caption drawn again a pixel to the right and down.
  const TSize Size =
      InTabFont(FBoldCurrentTab && Index == FTabIndex, [&] { return MeasureCaption(Caption); });
  Height = Size.cy;
  return SizeStaysInside(Index, Size);
}

bool TWsCustomTabControl::SizeStaysInside(Integer Index, TSize Size) {
  const TWsTabData* Tab = FTabDataList->Items(Index);
  if (FTextOrientation == orVertical || (FImages != nullptr && Tab->GetImageIndex() != -1))
    return false;
  const TRect T = TextRect(TabRect(Index));
  const Integer Shift = Tab->GetEnabled() ? 0 : 1;
  // A disabled caption is drawn a second time one pixel right and down, so it needs one more pixel
  // each way. For example, a 40-pixel caption in a 40-pixel rect fits when enabled but not when
  // disabled.
  return Size.cx + Shift <= T.Width() && Size.cy + Shift <= T.Height();
}

void TWsCustomTabControl::DrawHighlightBar(Integer Index, bool Hot) {
  // The rectangle is grown by a pixel on every side, but PaintTab's region clip still keeps the
  // bar inside the tab's shape.
  TRect B = InflatedRect(TabRect(Index), 1, 1);
  switch (FTabOrientation) {
    case toTop:
      B.Bottom = B.Top + 6;
      break;
    case toLeft:
      B.Right = B.Left + 6;
      break;
    case toBottom:
      B.Top = B.Bottom - 4;
      break;
    default:
      B.Left = B.Right - 4;
      break;
  }
  TColor Color = FTabColors->GetHighlightBar();
  if (Hot) {
    Color = FHotTrackColor;
    if (FHotTrackColorType == htctComplement) {
      const Byte Hue = HueOfColor(FHotTrackColor);
      // The hue is on a 0 to 239 scale, and the complement lies 120 away. For example, 40 gives
      // 160 and 200 gives 80.
      Color = Hsl240ToRgb(Byte(Hue < 120 ? Hue + 120 : Hue - 120), 240, 140);
    }
  }
  TCanvas* Canvas = FPaintBuffer->GetCanvas();
  const TPenStyle OldPen = Canvas->GetPen()->GetStyle();
  const TColor OldBrush = Canvas->GetBrush()->GetColor();
  Canvas->GetPen()->SetStyle(psClear);
  Canvas->GetBrush()->SetStyle(bsSolid);
  Canvas->GetBrush()->SetColor(Color);
  // With a clear pen the rectangle has no border, only the brush fill. Afterwards the pen style
  // and brush colour are put back.
  Canvas->Rectangle(B);
  Canvas->GetPen()->SetStyle(OldPen);
  Canvas->GetBrush()->SetColor(OldBrush);
}

bool TWsCustomTabControl::PaintTabContent(Integer Index, const TRect& R) {
  TWsTabData* Tab = FTabDataList->Items(Index);
  TCanvas* Canvas = FPaintBuffer->GetCanvas();
  const TRect T = TextRect(R);
  Integer ImageW = 0, ImageH = 0;
  if (FImages != nullptr && Tab->GetImageIndex() != -1) {
    ImageW = FImages->GetWidth();
    ImageH = FImages->GetHeight();
  }
  // The margin between image and caption counts whenever the tab has an image index.
  const Integer m = Tab->GetImageIndex() != -1 ? FImageMargin : 0;
  TRect Caption = T, Image = T;
  switch (FImagePosition) {
    case ipLeft:
      Caption.Left += ImageW + m;
      Image.Right = Image.Left + ImageW;
      break;
    case ipTop:
      Caption.Top += ImageH + m;
      Image.Bottom = Image.Top + ImageH;
      break;
    case ipRight:
      Caption.Right -= ImageW + m;
      Image.Left = Image.Right - ImageW;
      break;
    case ipBottom:
      Caption.Bottom -= ImageH + m;
      Image.Top = Image.Bottom - ImageH;
      break;
    default:
      break;
  }
  if (FImagePosition != ipStretch) {
    // Alignment spreads the image's spare room. For example, 40 pixels of width for a 16-pixel
    // image centred adds 12 to Left.
    const Integer SpareW = Image.Width() - ImageW, SpareH = Image.Height() - ImageH;
    if (FImageAlignment == haCenter) Image.Left += SpareW / 2;
    if (FImageAlignment == haRight) Image.Left += SpareW;
    if (FImageAlignmentVertical == vaCenter) Image.Top += SpareH / 2;
    if (FImageAlignmentVertical == vaBottom) Image.Top += SpareH;
    Image.Right = Image.Left + ImageW;
    Image.Bottom = Image.Top + ImageH;
  }
  if (FImages != nullptr) {
    // Without a disabled index, the tab's image is drawn with the tab's enabled state. With one, a
    // disabled tab shows the image at that index instead.
    if (Tab->GetDisabledIndex() == -1) {
      if (Tab->GetImageIndex() != -1)
        FImages->Draw(Canvas, Image.Left, Image.Top, Tab->GetImageIndex(), Tab->GetEnabled());
    } else if (Tab->GetEnabled()) {
      if (Tab->GetImageIndex() != -1)
        FImages->Draw(Canvas, Image.Left, Image.Top, Tab->GetImageIndex(), true);
    } else {
      FImages->Draw(Canvas, Image.Left, Image.Top, Tab->GetDisabledIndex(), true);
    }
  }

  TColor Color;
  bool Handled = false;
  // Block starts as the caption area. DrawCaption narrows it to the text actually drawn, and the
  // focus rectangle follows it.
  TRect Block = Caption;
  const bool HasCaption = !Tab->GetCaption().empty();
  // OnGetTextColor may free the control: nothing more is drawn then.
  auto TextColor = [&](TWsTextStyle Style) {
    return Survives(this, [&] { DoGetTextColor(Index, Style, Handled, Color); });
  };
  if (Tab->GetEnabled()) {
    if (FHotTrack && Index == FHotTab) {
      Color = FHotTrackStyle == htsText ? FHotTrackColor : FTextColors->GetSelected();
      if (!TextColor(txHot)) return false;
      if (FHotTrackStyle == htsTab) DrawHighlightBar(Index, true);
    } else if (Index == FTabIndex) {
      Color = FTextColors->GetSelected();
      if (!TextColor(txSelected)) return false;
      if (FHotTrack && FHotTrackStyle == htsTab) DrawHighlightBar(Index, false);
    } else {
      Color = FTextColors->GetUnselected();
      if (!TextColor(txUnselected)) return false;
    }
  } else {
    // A disabled tab is drawn twice: first shifted one pixel in the highlight colour, then in
    // place in the shadow colour.
    Color = FTextColors->GetDisabledHighlight();
    if (!TextColor(txDisabledHighlight)) return false;
    if (HasCaption) DrawCaption(Index, Caption, Color, true, Block);
    // Handled is cleared so the second handler call starts fresh rather than carrying the first
    // call's answer.
    Handled = false;
    Color = FTextColors->GetDisabledShadow();
    if (!TextColor(txDisabledShadow)) return false;
  }
  if (HasCaption) DrawCaption(Index, Caption, Color, false, Block);

  if (FShowFocusRect && Index == FTabIndex && HandleAllocated() && Focused()) {
    // The focus rectangle is one pixel wider along the text's direction than the caption block.
    TRect F = Horizontal() ? InflatedRect(Block, 1, 0) : InflatedRect(Block, 0, 1);
    if (FTabStyle == tsRoundCorners) {
      switch (FTabOrientation) {
        case toTop:
          ++F.Top;
          break;
        case toLeft:
          F.Left += 2;
          break;
        case toBottom:
          --F.Bottom;
          break;
        default:
          F.Right -= 2;
          break;
      }
    }
    // Fixed colours are set so the focus frame looks the same whatever colours were left on the
    // canvas.
    Canvas->GetBrush()->SetStyle(bsSolid);
    Canvas->GetBrush()->SetColor(clWhite);
    Canvas->GetFont()->SetColor(clBlack);
    Canvas->DrawFocusRect(F);
  }
  return true;
}

void TWsCustomTabControl::DrawCaption(Integer Index, const TRect& R, TColor Color, bool Shifted,
                                      TRect& Block) {
  // FCaptionBold is read by DrawCaptionWithAccel and cleared again at the end.
  FCaptionBold = FBoldCurrentTab && Index == FTabIndex;
  const std::vector<std::string> Lines = SplitCaptionLines(FTabDataList->Items(Index)->GetCaption());
  const bool Vertical = FTextOrientation == orVertical;
  std::vector<TSize> Sizes;
  TSize Total{0, 0};
  SelectTabFont(FCaptionBold, false);
  for (const std::string& Line : Lines) {
    // Lines are measured without their accelerator markers, in the same font they are drawn in.
    const TWsCaptionLine Parsed = ParseCaptionLine(Line);
    SIZE Size{0, 0};
    if (!GetTextExtentPoint32(BufferDC(), Parsed.Text.data(), int(Parsed.Text.size()), &Size))
      Size = SIZE{0, 0};
    // For vertical text, width and height are swapped. Lines then stack across cx, and the block's
    // height is the tallest line.
    if (Vertical) std::swap(Size.cx, Size.cy);
    Sizes.push_back(TSize{Size.cx, Size.cy});
    if (Vertical) {
      Total.cx += Size.cx;
      Total.cy = MaxInt(Total.cy, Size.cy);
    } else {
      Total.cx = MaxInt(Total.cx, Size.cx);
      Total.cy += Size.cy;
    }
  }
  RestoreTabFont();

  Block = R;
  if (!Vertical) {
    if (FTextAlignmentVertical == vaCenter) {
      // Centring trims both ends equally. For example, a block 30 high with 16 of text gives d=7.
      const Integer d = (Block.Height() - Total.cy) / 2;
      Block.Top += d;
      Block.Bottom -= d;
    } else if (FTextAlignmentVertical == vaBottom) {
      Block.Top = Block.Bottom - Total.cy;
    }
  } else if (FTabOrientation == toRight) {
    if (FTextAlignment == haLeft) Block.Right = Block.Left + Total.cx;
    if (FTextAlignment == haCenter) {
      Block.Left += (Block.Width() - Total.cx) / 2;
      Block.Right = Block.Left + Total.cx;
    }
  } else {
    if (FTextAlignment == haRight) Block.Left = Block.Right - Total.cx;
    if (FTextAlignment == haCenter) {
      Block.Left += (Block.Width() - Total.cx) / 2;
      Block.Right = Block.Left + Total.cx;
    }
  }

  const Integer Offset = Shifted ? 1 : 0;
  Integer Before = 0;
  for (size_t i = 0; i < Lines.size(); ++i) {
    const TSize Size = Sizes[i];
    Integer x, y;
    if (!Vertical) {
      const Integer Spare = Block.Width() - Size.cx;
      x = Block.Left +
          (FTextAlignment == haLeft ? 0 : FTextAlignment == haCenter ? Spare / 2 : Spare);
      y = Block.Top + Before;
      Before += Size.cy;
    } else {
      const Integer Spare = Block.Height() - Size.cy;
      if (FTabOrientation == toRight) {
        // On right tabs, vertical lines run from the block's right edge leftward. On other tabs
        // they run from the left edge rightward, with y measured up from the bottom.
        x = Block.Right - Before;
        y = Block.Top + (FTextAlignmentVertical == vaTop      ? 0
                         : FTextAlignmentVertical == vaCenter ? Spare / 2
                                                              : Spare);
      } else {
        x = Block.Left + Before;
        y = Block.Bottom - (FTextAlignmentVertical == vaTop      ? Spare
                            : FTextAlignmentVertical == vaCenter ? Spare / 2
                                                                 : 0);
      }
      Before += Size.cx;
    }
    // Offset is the one-pixel shift of the disabled highlight copy.
    DrawCaptionWithAccel(x + Offset, y + Offset, Color, Lines[i]);
  }
  FCaptionBold = false;
}

void TWsCustomTabControl::DrawCaptionWithAccel(Integer X, Integer Y, TColor Color,
                                               const std::string& Line) {
  const TWsCaptionLine Parsed = ParseCaptionLine(Line);
  std::vector<std::string> Parts;
  if (Parsed.AccelPos < 0) {
    Parts.push_back(Parsed.Text);
  } else {
    // A line with an accelerator is split into three parts, before, accelerator and after, and the
    // middle part uses the accelerator font. For example, accelerator at 0 with length 1 splits
    // "Open" into "", "O" and "pen".
    const size_t a = size_t(Parsed.AccelPos), n = size_t(Parsed.AccelLen);
    Parts.push_back(Parsed.Text.substr(0, a));
    Parts.push_back(Parsed.Text.substr(a, n));
    Parts.push_back(Parsed.Text.substr(a + n));
  }
  const bool Vertical = FTextOrientation == orVertical;
  for (size_t i = 0; i < Parts.size(); ++i) {
    const std::string& Part = Parts[i];
    SelectTabFont(FCaptionBold, i == 1);
    HDC DC = BufferDC();
    SetBkMode(DC, TRANSPARENT);
    SetTextColor(DC, COLORREF(ColorToRGB(Color)));
    SIZE Size{0, 0};
    const bool Last = i + 1 == Parts.size();
    if (!Part.empty()) {
      TextOut(DC, X, Y, Part.data(), int(Part.size()));
      // Only a part followed by another is measured: the next one starts
      // after it.
      if (!Last) GetTextExtentPoint32(DC, Part.data(), int(Part.size()), &Size);
    }
    RestoreTabFont();
    // An empty part adds no advance. After the last part there is nothing more to place.
    if (Part.empty() || Last) continue;
    if (!Vertical)
      X += Size.cx;
    else if (FTabOrientation == toRight)
      Y += Size.cx;
    else
      Y -= Size.cx;
  }
}

}  // namespace widgets
