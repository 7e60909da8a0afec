// The border, frame, focus-box and arrow painters.
#include "widgets/ws_borders.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/numeric.h"
#include "widgets/ws_theme_srv.h"

namespace widgets {

namespace {

// The colour of styled arrows, sampled from the styled combo-box drop
// button; a sample that would vanish on a window background is replaced
// by the dark shadow.
TColor StyledArrowColor() {
  // Paints the drop-button part into a 17x21 24-bit bitmap and reads its pixel at (8, 10); this
  // runs for every styled arrow, since TArrowPen calls it each time.
  TBitmap Sample;
  Sample.SetPixelFormat(pf24bit);
  Sample.SetSize(17, 21);
  SharedThemeServices()->PaintPart(Sample.GetCanvas()->GetHandle(),
                                   TThemeServices::ResolvePart(teComboBox, 2), Rect(0, 0, 16, 20));
  const TColor Color = Sample.GetCanvas()->GetPixel(8, 10);
  return ColorsNearlyEqual(Color, clWindow) ? cl3DDkShadow : Color;
}

// The colours of the upper-left and lower-right sides of one ring.
struct TColorPair {
  TColor UL;
  TColor LR;
};

// Two rings, outer first.
struct TRingColors {
  TColorPair Ring1;
  TColorPair Ring2;
};

// Each table pairs an outer ring with a ring one pixel in; raised and lowered swap light and dark.
constexpr TRingColors kCtl3DRaised{{cl3DLight, cl3DDkShadow}, {clBtnHighlight, clBtnShadow}};
constexpr TRingColors kCtl3DLowered{{clBtnShadow, clBtnHighlight}, {cl3DDkShadow, cl3DLight}};
constexpr TRingColors kButtonUp{{clBtnHighlight, cl3DDkShadow}, {cl3DLight, clBtnShadow}};
constexpr TRingColors kButtonDown{{clBtnText, clBtnText}, {clBtnShadow, clBtnShadow}};

// The upper-left and lower-right colours of the styles drawn from the
// table (the others are drawn by the two-ring tables).
TColorPair FrameStyleColors(TFrameStyleEx Style) {
  // Styles not listed return clNone for both, which PaintEdgeLines skips.
  switch (Style) {
    case fsFlat:
      return {cl3DDkShadow, cl3DDkShadow};
    case fsGroove:
      return {clBtnShadow, clBtnHighlight};
    case fsBump:
      return {clBtnHighlight, clBtnShadow};
    case fsStatus:
      return {clBtnShadow, clBtnHighlight};
    case fsPopup:
      return {clBtnHighlight, clBtnShadow};
    case fsFlatBold:
      return {clBtnShadow, clBtnShadow};
    default:
      return {clNone, clNone};
  }
}

TRect PaintRings(TCanvas* Canvas, const TRect& R, const TRingColors& Colors, TSides Sides) {
  // The inner ring is drawn on the rect the outer ring left, so the result is two pixels in on
  // each listed side.
  const TRect Inner = PaintEdgeLines(Canvas, R, Colors.Ring1.UL, Colors.Ring1.LR, Sides);
  return PaintEdgeLines(Canvas, Inner, Colors.Ring2.UL, Colors.Ring2.LR, Sides);
}

TRect Shrink(const TRect& R, TSides Sides, Integer By) {
  // Only the listed sides move; the others keep their full extent.
  TRect Out = R;
  if (Sides.Contains(sdLeft)) Out.Left += By;
  if (Sides.Contains(sdTop)) Out.Top += By;
  if (Sides.Contains(sdRight)) Out.Right -= By;
  if (Sides.Contains(sdBottom)) Out.Bottom -= By;
  return Out;
}

// A groove (u outside on the upper left, c outside on the lower right) or,
// with the colours swapped, a bump. The corner pixels close the two lines
// where a side ends without its neighbour.
TRect PaintGrooved(TCanvas* Canvas, const TRect& R, TColor u, TColor c, TSides S) {
  const bool Left = S.Contains(sdLeft), Top = S.Contains(sdTop);
  const bool Right = S.Contains(sdRight), Bottom = S.Contains(sdBottom);
  if (Right) Canvas->SetPixel(R.Right - 1, R.Top, c);
  if (Top && !Right) Canvas->SetPixel(R.Right - 1, R.Top, u);
  if (Bottom) Canvas->SetPixel(R.Left, R.Bottom - 1, c);
  if (Left && !Bottom) Canvas->SetPixel(R.Left, R.Bottom - 1, u);
  if (Top && !Left) Canvas->SetPixel(R.Left, R.Top + 1, c);
  if (Left && !Top) Canvas->SetPixel(R.Left + 1, R.Top, c);
  if (Bottom && !Right) Canvas->SetPixel(R.Right - 1, R.Bottom - 2, u);
  if (Right && !Bottom) Canvas->SetPixel(R.Right - 2, R.Bottom - 1, u);
  // The c lines sit one pixel right of and below the u lines, and u is drawn second so it covers
  // their overlap, making a two-pixel groove.
  PaintEdgeLines(Canvas, Rect(R.Left + 1, R.Top + 1, R.Right, R.Bottom), c, c, S);
  PaintEdgeLines(Canvas, Rect(R.Left, R.Top, R.Right - 1, R.Bottom - 1), u, u, S);
  return Shrink(R, S, 2);
}

// Brush colour and pen style of one arrow, restored afterwards.
class TArrowPen {
 public:
  // Disabled arrows use the button shadow, and enabled ones use the sampled styled colour or
  // black; a clear pen makes Polygon fill without an outline.
  TArrowPen(TCanvas* Canvas, bool Styled, bool Enabled) : FCanvas(Canvas) {
    FSaved = Canvas->GetBrush()->GetColor();
    Canvas->GetBrush()->SetColor(!Enabled ? clBtnShadow : Styled ? StyledArrowColor() : clBlack);
    Canvas->GetPen()->SetStyle(psClear);
  }
  ~TArrowPen() {
    FCanvas->GetPen()->SetStyle(psSolid);
    FCanvas->GetBrush()->SetColor(FSaved);
  }
  TArrowPen(const TArrowPen&) = delete;
  TArrowPen& operator=(const TArrowPen&) = delete;

 private:
  TCanvas* FCanvas;
  TColor FSaved;
};

// The centre of an arrow's rectangle; an even height centres one pixel up.
TPoint ArrowCentre(const TRect& R) {
  // Height 16 from top 0 gives y 7, the same as height 15; the width is halved downward.
  const Integer h = R.Bottom - R.Top;
  Integer y = R.Top + Div(h, 2);
  if (h % 2 == 0) --y;
  return Point(R.Left + Div(R.Right - R.Left, 2), y);
}

}  // namespace

TRect PaintEdgeLines(TCanvas* Canvas, const TRect& R, TColor ULColor, TColor LRColor,
                     TSides Sides) {
  // clNone skips both sides of that colour; upper-left lines run along the rect's first column and
  // row, lower-right ones along its last (Right - 1, Bottom - 1).
  if (ULColor != clNone) {
    Canvas->GetPen()->SetColor(ULColor);
    if (Sides.Contains(sdLeft)) {
      Canvas->MoveTo(R.Left, R.Top);
      Canvas->LineTo(R.Left, R.Bottom);
    }
    if (Sides.Contains(sdTop)) {
      Canvas->MoveTo(R.Left, R.Top);
      Canvas->LineTo(R.Right, R.Top);
    }
  }
  if (LRColor != clNone) {
    Canvas->GetPen()->SetColor(LRColor);
    if (Sides.Contains(sdRight)) {
      Canvas->MoveTo(R.Right - 1, R.Top);
      Canvas->LineTo(R.Right - 1, R.Bottom);
    }
    if (Sides.Contains(sdBottom)) {
      Canvas->MoveTo(R.Left, R.Bottom - 1);
      Canvas->LineTo(R.Right, R.Bottom - 1);
    }
  }
  // The result is one pixel in on each listed side, even when a colour was clNone.
  return Shrink(R, Sides, 1);
}

TRect PaintEdgeRings(TCanvas* Canvas, const TRect& R, TColor ULColor, TColor LRColor, TSides Sides,
                     Integer Count) {
  // Count 0 paints nothing and returns R; each further ring is drawn inside the one before.
  Canvas->GetPen()->SetWidth(1);
  TRect Inner = R;
  for (Integer i = 0; i < Count; ++i)
    Inner = PaintEdgeLines(Canvas, Inner, ULColor, LRColor, Sides);
  return Inner;
}

TRect PaintCtl3DEdges(TCanvas* Canvas, const TRect& R, bool Lowered, TSides Sides) {
  return PaintRings(Canvas, R, Lowered ? kCtl3DLowered : kCtl3DRaised, Sides);
}

TRect PaintButtonEdges(TCanvas* Canvas, const TRect& R, bool Down, TSides Sides) {
  return PaintRings(Canvas, R, Down ? kButtonDown : kButtonUp, Sides);
}

TRect PaintButtonBox(TCanvas* Canvas, const TRect& R, bool Down) {
  return PaintButtonEdges(Canvas, R, Down, kAllSides);
}

TRect PaintColorButtonEdges(TCanvas* Canvas, const TRect& R, TColor FaceColor, bool Down,
                            TSides Sides) {
  TRingColors Colors;
  // Shades of the face colour replace the system table: a pressed button gets dark rings only,
  // while a released one is lightened upper left and darkened lower right, the outer ring by 100
  // and the inner by 40 or 50.
  if (Down) {
    const TColor Dark100 = DarkenColorBy(FaceColor, 100);
    const TColor Dark50 = DarkenColorBy(FaceColor, 50);
    Colors = {{Dark100, Dark100}, {Dark50, Dark50}};
  } else {
    Colors = {{LightenColorBy(FaceColor, 100), DarkenColorBy(FaceColor, 100)},
              {LightenColorBy(FaceColor, 40), DarkenColorBy(FaceColor, 50)}};
  }
  return PaintRings(Canvas, R, Colors, Sides);
}

TRect PaintColorButtonBox(TCanvas* Canvas, const TRect& R, TColor FaceColor, bool Down) {
  return PaintColorButtonEdges(Canvas, R, FaceColor, Down, kAllSides);
}

TRect PaintFrameStyleEdges(TCanvas* Canvas, const TRect& R, TFrameStyleEx Style, TSides Sides) {
  const TColorPair c = FrameStyleColors(Style);
  // Styles without a case, fsNone among them, paint nothing and return R.
  switch (Style) {
    case fsFlat:
    case fsStatus:
    case fsPopup:
      return PaintEdgeLines(Canvas, R, c.UL, c.LR, Sides);
    case fsLowered:
    case fsRaised:
      return PaintCtl3DEdges(Canvas, R, Style == fsLowered, Sides);
    case fsButtonDown:
    case fsButtonUp:
      return PaintButtonEdges(Canvas, R, Style == fsButtonDown, Sides);
    case fsFlatBold:
      return PaintEdgeRings(Canvas, R, c.UL, c.LR, Sides, 2);
    case fsGroove:
    case fsBump:
      return PaintGrooved(Canvas, R, c.UL, c.LR, Sides);
    default:
      return R;
  }
}

TRect PaintFrameStyleBox(TCanvas* Canvas, const TRect& R, TFrameStyleEx Style) {
  return PaintFrameStyleEdges(Canvas, R, Style, kAllSides);
}

TRect PaintTintedFrameEdges(TCanvas* Canvas, const TRect& R, TColor FaceColor, TSides Sides,
                            TFrameStyleEx Style) {
  // The same shapes as PaintFrameStyleEdges, in shades of the given face colour instead of system
  // colours.
  auto Dark = [FaceColor](Byte n) { return DarkenColorBy(FaceColor, n); };
  auto Light = [FaceColor](Byte n) { return LightenColorBy(FaceColor, n); };
  switch (Style) {
    case fsNone:
      return R;
    case fsFlat:
      return PaintEdgeLines(Canvas, R, Dark(50), Dark(50), Sides);
    case fsGroove:
      return PaintGrooved(Canvas, R, Dark(50), Light(100), Sides);
    case fsLowered: {
      const TRect Inner = PaintEdgeLines(Canvas, R, Dark(50), Light(100), Sides);
      return PaintEdgeLines(Canvas, Inner, Dark(100), Light(50), Sides);
    }
    case fsRaised: {
      const TRect Inner = PaintEdgeLines(Canvas, R, Light(50), Dark(100), Sides);
      return PaintEdgeLines(Canvas, Inner, Light(100), Dark(50), Sides);
    }
    case fsButtonDown:
    case fsButtonUp:
      return PaintColorButtonEdges(Canvas, R, FaceColor, Style == fsButtonDown, Sides);
    case fsStatus:
      return PaintEdgeLines(Canvas, R, Dark(50), Light(100), Sides);
    case fsPopup:
      return PaintEdgeLines(Canvas, R, Light(100), Dark(50), Sides);
    case fsFlatBold:
      return PaintEdgeRings(Canvas, R, Dark(50), Dark(50), Sides, 2);
    default:
      return PaintGrooved(Canvas, R, Light(100), Dark(50), Sides);  // fsBump and the rest
  }
}

TRect PaintTintedFrameBox(TCanvas* Canvas, const TRect& R, TColor FaceColor, TFrameStyleEx Style) {
  return PaintTintedFrameEdges(Canvas, R, FaceColor, kAllSides, Style);
}

// Dots fall on every other pixel, starting one in from each corner; the result is one pixel in on
// all sides.
TRect PaintDottedFocusBox(TCanvas* Canvas, const TRect& R) {
  // Each dot is its own value combined with itself by exclusive or: black,
  // not the inverting dots of a focus rectangle.
  for (Integer y = R.Top + 1; y < R.Bottom; y += 2) {
    Canvas->SetPixel(R.Left, y, clBlack);
    Canvas->SetPixel(R.Right - 1, y, clBlack);
  }
  for (Integer x = R.Left + 1; x < R.Right; x += 2) {
    Canvas->SetPixel(x, R.Top, clBlack);
    Canvas->SetPixel(x, R.Bottom - 1, clBlack);
  }
  return Rect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
}

TRect PaintRoundedFlatEdges(TCanvas* Canvas, const TRect& R, TColor Color, TSides Sides) {
  const bool Left = Sides.Contains(sdLeft), Top = Sides.Contains(sdTop);
  const bool Right = Sides.Contains(sdRight), Bottom = Sides.Contains(sdBottom);
  // A side that meets a drawn neighbour stops two pixels short of it, and one pixel placed
  // diagonally rounds that corner; the result is two pixels in on each drawn side.
  const Integer t = Top ? R.Top + 2 : R.Top;
  const Integer b = Bottom ? R.Bottom - 2 : R.Bottom;
  const Integer l = Left ? R.Left + 2 : R.Left;
  const Integer r = Right ? R.Right - 2 : R.Right;
  Canvas->GetPen()->SetColor(Color);
  if (Left) {
    Canvas->MoveTo(R.Left, t);
    Canvas->LineTo(R.Left, b);
  }
  if (Top) {
    Canvas->MoveTo(l, R.Top);
    Canvas->LineTo(r, R.Top);
  }
  if (Right) {
    Canvas->MoveTo(R.Right - 1, t);
    Canvas->LineTo(R.Right - 1, b);
  }
  if (Bottom) {
    Canvas->MoveTo(l, R.Bottom - 1);
    Canvas->LineTo(r, R.Bottom - 1);
  }
  if (Left && Top) Canvas->SetPixel(R.Left + 1, R.Top + 1, Color);
  if (Top && Right) Canvas->SetPixel(R.Right - 2, R.Top + 1, Color);
  if (Right && Bottom) Canvas->SetPixel(R.Right - 2, R.Bottom - 2, Color);
  if (Left && Bottom) Canvas->SetPixel(R.Left + 1, R.Bottom - 2, Color);
  return Rect(l, t, r, b);
}

TRect PaintInnerOuterFrame(TCanvas* Canvas, const TRect& R, TFrameStyleEx BorderOuter,
                           TFrameStyleEx BorderInner, TSides BorderSides, Integer BevelWidth,
                           Integer BorderWidth, TColor BorderColor, TColor BorderHighlight,
                           TColor BorderShadow, TColor FlatColor, Integer FlatColorAdjustment,
                           TColor Color, TColor ParentColor, bool Transparent) {
  // The flat styles use FlatColor shifted in lightness by FlatColorAdjustment.
  const TColor Flat = ShiftColorLightness(FlatColor, FlatColorAdjustment);
  auto Ring = [&](const TRect& On, TColor UL, TColor LR, Integer Count = 1) {
    return PaintEdgeRings(Canvas, On, UL, LR, BorderSides, Count);
  };
  // Whether a border or an inner bevel follows; this decides the colour of the rounded outer
  // style's second ring.
  const bool Bordered = BorderWidth > 0 || BorderInner != fsNone;

  TRect Inner;
  switch (BorderOuter) {
    case fsFlat:
      Inner = Ring(R, Flat, Flat);
      break;
    case fsFlatBold:
      Inner = Ring(R, Flat, Flat, 2);
      break;
    case fsFlatRounded:
      // Opaque: the outermost ring takes the parent's colour so the cut corners blend with it, and
      // the ring inside takes the border colour, or the control colour when nothing follows; the
      // rounded line is then drawn over the outermost ring.
      if (!Transparent) {
        const TRect In = Ring(R, ParentColor, ParentColor);
        const TColor C2 = Bordered ? BorderColor : Color;
        Ring(In, C2, C2);
      } else if (Bordered) {
        Ring(Rect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1), BorderColor, BorderColor);
      }
      Inner = PaintRoundedFlatEdges(Canvas, R, Flat, BorderSides);
      break;
    case fsPopup:
      // Popup and status bevels repeat BevelWidth rings, with highlight and shadow on opposite
      // sides.
      Inner = Ring(R, BorderHighlight, BorderShadow, BevelWidth);
      break;
    case fsStatus:
      Inner = Ring(R, BorderShadow, BorderHighlight, BevelWidth);
      break;
    default:
      Inner = PaintFrameStyleEdges(Canvas, R, BorderOuter, BorderSides);
      break;
  }

  // BorderWidth rings of BorderColor sit between the outer and inner bevels.
  if (BorderWidth > 0) Inner = Ring(Inner, BorderColor, BorderColor, BorderWidth);

  // The inner style is drawn on what the outer bevel and the border left, and its interior is the
  // result.
  switch (BorderInner) {
    case fsFlat:
      return Ring(Inner, Flat, Flat);
    case fsFlatBold:
      return Ring(Inner, Flat, Flat, 2);
    case fsFlatRounded: {
      const TRect In = Ring(Inner, BorderColor, BorderColor);
      if (!Transparent) Ring(In, Color, Color);
      return PaintRoundedFlatEdges(Canvas, Inner, Flat, BorderSides);
    }
    case fsStatus:
      return Ring(Inner, BorderShadow, BorderHighlight, BevelWidth);
    case fsPopup:
      return Ring(Inner, BorderHighlight, BorderShadow, BevelWidth);
    default:
      return PaintFrameStyleEdges(Canvas, Inner, BorderInner, BorderSides);
  }
}

TRect PaintControlFrame(TCanvas* Canvas, Integer Width, Integer Height, TFrameStyleEx Style,
                        TColor Color, TColor FrameColor, TSides Sides, bool NoClear) {
  const TRect R = Rect(0, 0, Width, Height);
  // Unless NoClear is set, two rings of the control colour wipe any previous frame on all sides
  // before the new frame is drawn on the chosen sides.
  if (!NoClear) PaintEdgeRings(Canvas, R, Color, Color, kAllSides, 2);
  switch (Style) {
    case fsFlat:
      return PaintEdgeRings(Canvas, R, FrameColor, FrameColor, Sides, 1);
    case fsFlatBold:
      return PaintEdgeRings(Canvas, R, FrameColor, FrameColor, Sides, 2);
    default:
      // Only the system colour itself follows the system table; a plain
      // colour, white included, gets its own shades.
      if (Color == clWindow) return PaintFrameStyleEdges(Canvas, R, Style, Sides);
      return PaintTintedFrameEdges(Canvas, R, Color, Sides, Style);
  }
}

void PaintDropArrow(TCanvas* Canvas, const TRect& R, bool Styled, bool Pressed, bool Enabled) {
  TArrowPen Pen(Canvas, Styled, Enabled);
  TPoint c = ArrowCentre(R);
  // The tip sits below the centre, by 4 pixels styled and 2 plain, and pressing shifts it one
  // pixel right and down; styled arrows are a six-point chevron, plain ones a filled triangle.
  Integer x = c.X, y = c.Y + (Styled ? 4 : 2);
  if (Pressed) ++x, ++y;
  if (Styled)
    Canvas->Polygon({Point(x, y), Point(x - 4, y - 5), Point(x - 3, y - 7), Point(x, y - 3),
                     Point(x + 3, y - 7), Point(x + 5, y - 5)});
  else
    Canvas->Polygon({Point(x, y), Point(x - 3, y - 4), Point(x + 4, y - 4)});
}

void PaintPointingArrow(TCanvas* Canvas, const TRect& R, bool Styled, Byte Direction, bool Pressed,
                        bool Enabled) {
  // Directions are 0 up, 1 down, 2 left and 3 right, as the polygons below show; any other value
  // draws nothing.
  if (Direction > 3) return;
  TArrowPen Pen(Canvas, Styled, Enabled);
  const TPoint c = ArrowCentre(R);
  // The reference point of each direction, plain and styled.
  static constexpr TPoint kPlainOffset[4] = {{0, 2}, {0, 2}, {-2, 0}, {-2, 0}};
  static constexpr TPoint kStyledOffset[4] = {{0, 4}, {0, 2}, {-1, 0}, {-3, 0}};
  // The check above keeps Direction in 0..3, within both tables.
  const TPoint o = (Styled ? kStyledOffset : kPlainOffset)[Direction];
  Integer Px = c.X + o.X, Py = c.Y + o.Y;
  // Unlike the drop arrow, the pressed shift applies only when the arrow is enabled.
  if (Enabled && Pressed) ++Px, ++Py;
  if (!Styled) {
    switch (Direction) {
      case 0:
        Canvas->Polygon({Point(Px, Py - 5), Point(Px + 4, Py), Point(Px - 4, Py)});
        break;
      case 1:
        Canvas->Polygon({Point(Px, Py + 1), Point(Px - 3, Py - 3), Point(Px + 4, Py - 3)});
        break;
      case 2:
        Canvas->Polygon({Point(Px, Py), Point(Px + 4, Py - 4), Point(Px + 4, Py + 4)});
        break;
      default:
        Canvas->Polygon({Point(Px + 4, Py), Point(Px, Py + 4), Point(Px, Py - 4)});
        break;
    }
    return;
  }
  // The styled shapes are the same triangles with a notch cut into the base, which makes them
  // chevrons.
  switch (Direction) {
    case 0:
      Canvas->Polygon({Point(Px, Py - 5), Point(Px + 4, Py), Point(Px + 1, Py), Point(Px, Py - 2),
                       Point(Px - 1, Py), Point(Px - 4, Py)});
      break;
    case 1:
      Canvas->Polygon({Point(Px, Py), Point(Px - 3, Py - 4), Point(Px, Py - 4), Point(Px, Py - 3),
                       Point(Px + 1, Py - 4), Point(Px + 4, Py - 4)});
      break;
    case 2:
      Canvas->Polygon({Point(Px, Py), Point(Px + 4, Py - 4), Point(Px + 4, Py - 1),
                       Point(Px + 3, Py), Point(Px + 4, Py + 1), Point(Px + 4, Py + 4)});
      break;
    default:
      Canvas->Polygon({Point(Px + 4, Py), Point(Px, Py + 4), Point(Px, Py + 1), Point(Px + 1, Py),
                       Point(Px, Py - 1), Point(Px, Py - 4)});
      break;
  }
}

}  // namespace widgets
