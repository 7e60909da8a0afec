// Three drawing services the widgets share: a two-colour gradient in ten
// layouts, a stretched blit that leaves one colour of its source
// transparent, and the painting of a control's parent (background and
// contents) behind the control so that the parent shows through it.
#pragma once

#include "widgets/ws_common.h"

namespace widgets {

// Paints a gradient of Kind 0..9 into R (through an off-screen bitmap of
// R's size), in bands of at least Bands positions (0 means 1; above 8 the
// band length comes from 255 or 256 div Bands):
//   0, 1  diagonal: ColorA at the bottom-left to ColorB at the top-right,
//         or ColorB at the bottom-right to ColorA at the top-left;
//   2, 5  ColorA at the top (left) to ColorB at the bottom (right);
//   3, 6  ColorA at both edges, ColorB on the middle row (column);
//   4, 7, 8, 9  boxes: ColorB in a centre bar (horizontal, vertical), a
//         centre point or a centre rectangle, ColorA at the edges.
// Another kind leaves the bitmap as made. An empty R paints nothing.
void RenderGradient(TCanvas* Canvas, const TRect& R, Byte Kind, TColor ColorA, TColor ColorB,
                    Byte Bands);

// Stretches SourceRect of Bitmap onto DestRect of Canvas, leaving the
// canvas where the source has TransparentColor.
void BlitTransparentStretched(TCanvas* Canvas, TBitmap* Bitmap, const TRect& DestRect,
                              const TRect& SourceRect, TColor TransparentColor);

// Paints Control's parent (its background, then its contents and
// windowless children) into DC, which draws at Control's place, so the
// parent shows through. Nothing without a parent. InvalidateParent also
// invalidates the parent, unless it paints itself whole (a custom control
// or a form). A parent whose painting comes back to the same control does
// not paint it again.
void PaintParentBehind(TControl* Control, HDC DC, bool InvalidateParent);
void PaintParentBehind(TControl* Control, TCanvas* Canvas, bool InvalidateParent);

}  // namespace widgets
