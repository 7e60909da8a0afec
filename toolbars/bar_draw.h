// The plain routines every bar window and item control draws with: arrows,
// selection frames, item glyphs in their states, gradients, the checkered
// brush of pressed buttons, shifted system colours, the menu font and
// captions without their accelerator marks.
//
// Implemented in bar_draw.cpp.
#pragma once

#include <string>

#include "platform/forms/forms_fwd.h"
#include "platform/graphics/graphics_fwd.h"
#include "toolbars/bar_types.h"

namespace toolbars {

// A drop-down arrow (Down, pointing down) or a sub-menu arrow (pointing
// right) centred in R, its size derived from R.
void DrawArrow(plat::HDC DC, const TRect& R, bool Down, bool Flat, bool Enabled, bool Selected);
void DrawArrowEx(plat::HDC DC, const TRect& R, bool Down, bool Flat, bool Enabled, bool Selected,
                 Integer Size);
// The size DrawArrow takes for a box: (E - 1) div 2, plus 1 for odd E, at
// least 3, with E the box's height less 6 (right) or width less 8 (down).
Integer ArrowSize(const TRect& R, bool Down);
// A one-pixel frame in the highlight colour.
void DrawSelectionFrame(plat::HDC DC, const TRect& R);
// An item's glyph box, composed off-screen and copied in one blit: Brush as
// background; the glyph from Glyph (when not empty) or image ImageIndex of
// Images, stretched to GlyphRect, its bottom-left pixel's colour
// transparent (an image list's background is TransparentColor); hot in
// flat style shifted with a shadow; disabled embossed; Greyed in grey.
void DrawBarGlyph(plat::HDC DC, plat::HBRUSH Brush, const TRect& R, TColor TransparentColor,
                  bool Pressed, bool Selected, bool Flat, bool Greyed, bool Enabled,
                  Integer ImageIndex, plat::TCustomImageList* Images, plat::TBitmap* Glyph,
                  const TRect& GlyphRect);
// Vertical gradient over R through the canvas brush, 256 contiguous bands.
void FillGradient(plat::TCanvas* Canvas, const TRect& R, Byte FromRed, Byte ToRed,
                  Byte FromGreen, Byte ToGreen, Byte FromBlue, Byte ToBlue);
// Every pixel of a device bitmap but those of KeepColor becomes grey
// ((r + g + b) div 3).
void DesaturateBitmap(plat::HDC DC, plat::HBITMAP Bitmap, Integer Width, TColor KeepColor,
                      Integer Height);
// The pattern brush of pressed check buttons (made at start-up and on every
// system colour change).
extern plat::HBRUSH CheckeredBrush;
// Remakes CheckeredBrush: an 8 by 8 pattern, button face where x and y have
// the same parity and button highlight elsewhere.
void CreateCheckeredBrush();
void DeleteCheckeredBrush();
// A system colour with the deltas added to its channels, each clamped to
// 0..255.
TColor ShiftedSysColor(Integer Index, Integer DeltaRed, Integer DeltaGreen, Integer DeltaBlue);
// The nearest colour the screen shows.
TColor NearestScreenColor(TColor Color);
// Deletes Handle and makes the menu font from Font: Scaled, with the
// icon-title font's height (at least 11 pixels); else a copy of Font's.
void CreateBarMenuFont(plat::TFont* Font, plat::HFONT& Handle, bool Scaled);
plat::HFONT CopyFontHandle(plat::HFONT Handle);
// The caption without its accelerator marks: "&" goes, "&&" becomes "&",
// and an "&" in the last place stays.
std::string StripAccelChars(const std::string& Caption);

}  // namespace toolbars
