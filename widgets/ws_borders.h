// The widget set's border, frame, focus-box and arrow painters. Each draws
// one-pixel lines on a canvas and returns the rectangle left inside what it
// drew, so borders stack from the outside in. R excludes its right and
// bottom edges. A colour of clNone in a pair leaves that pair's sides
// undrawn (the rectangle still shrinks).
#pragma once

#include "widgets/ws_common.h"

namespace widgets {

// One ring: left and top in ULColor, right and bottom in LRColor.
TRect PaintEdgeLines(TCanvas* Canvas, const TRect& R, TColor ULColor, TColor LRColor, TSides Sides);
// Count rings, each inside the last; Count 0 returns R.
TRect PaintEdgeRings(TCanvas* Canvas, const TRect& R, TColor ULColor, TColor LRColor, TSides Sides,
                     Integer Count);
// Two rings of the three-dimensional look, raised or lowered.
TRect PaintCtl3DEdges(TCanvas* Canvas, const TRect& R, bool Lowered, TSides Sides);
// Two rings of a push button, up or down.
TRect PaintButtonEdges(TCanvas* Canvas, const TRect& R, bool Down, TSides Sides);
TRect PaintButtonBox(TCanvas* Canvas, const TRect& R, bool Down);
// A button's two rings in shades of FaceColor.
TRect PaintColorButtonEdges(TCanvas* Canvas, const TRect& R, TColor FaceColor, bool Down,
                            TSides Sides);
TRect PaintColorButtonBox(TCanvas* Canvas, const TRect& R, TColor FaceColor, bool Down);
// A frame style's border in the system colours; fsFlatRounded draws
// nothing here.
TRect PaintFrameStyleEdges(TCanvas* Canvas, const TRect& R, TFrameStyleEx Style, TSides Sides);
TRect PaintFrameStyleBox(TCanvas* Canvas, const TRect& R, TFrameStyleEx Style);
// A frame style's border in shades of FaceColor; fsFlatRounded gets the
// bump look.
TRect PaintTintedFrameEdges(TCanvas* Canvas, const TRect& R, TColor FaceColor, TSides Sides,
                            TFrameStyleEx Style);
TRect PaintTintedFrameBox(TCanvas* Canvas, const TRect& R, TColor FaceColor, TFrameStyleEx Style);
// Black dots on every other pixel of R's edge; returns R inset by 1.
TRect PaintDottedFocusBox(TCanvas* Canvas, const TRect& R);
// A one-pixel border in Color whose corners are cut by one pixel.
TRect PaintRoundedFlatEdges(TCanvas* Canvas, const TRect& R, TColor Color, TSides Sides);
// The border of a panel or label: the outer look, BorderWidth rings of
// BorderColor, the inner look. The flat looks take FlatColor shifted by
// FlatColorAdjustment; the bevelled status and popup looks take
// BevelWidth rings of BorderHighlight and BorderShadow. ParentColor and
// Transparent decide what fills the cut corners of fsFlatRounded.
TRect PaintInnerOuterFrame(TCanvas* Canvas, const TRect& R, TFrameStyleEx BorderOuter,
                           TFrameStyleEx BorderInner, TSides BorderSides, Integer BevelWidth,
                           Integer BorderWidth, TColor BorderColor, TColor BorderHighlight,
                           TColor BorderShadow, TColor FlatColor, Integer FlatColorAdjustment,
                           TColor Color, TColor ParentColor, bool Transparent);
// The two-pixel non-client frame of an edit-like widget of Width x Height:
// wiped in Color unless NoClear, then the style's border on Sides (in the
// system colours when Color is exactly clWindow, else tinted from Color).
TRect PaintControlFrame(TCanvas* Canvas, Integer Width, Integer Height, TFrameStyleEx Style,
                        TColor Color, TColor FrameColor, TSides Sides, bool NoClear);
// The small downward arrow of a drop button, centred in R. Styled draws the
// styled outline in the colour of the styled combo-box button; disabled
// arrows are clBtnShadow.
void PaintDropArrow(TCanvas* Canvas, const TRect& R, bool Styled, bool Pressed, bool Enabled);
// A small arrow centred in R: Direction 0 up, 1 down, 2 left, 3 right;
// any other direction draws nothing.
void PaintPointingArrow(TCanvas* Canvas, const TRect& R, bool Styled, Byte Direction, bool Pressed,
                        bool Enabled);

}  // namespace widgets
