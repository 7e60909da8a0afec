// The plain routines every bar window and item control draws and tracks
// with: arrows, selection frames, item glyphs in their states, gradients,
// the checkered brush of pressed buttons, shifted system colours, the work
// area at a point, the filtered message pumps, the menu sounds, the menu
// font, mouse-leave tracking and a few clamps and button tests.
//
// Implemented in bar_draw.cpp (drawing) and bar_tracking.cpp (sounds,
// pumps, fonts, work areas, mouse-leave tracking).
#pragma once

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
// Remakes CheckeredBrush: an 8 by 8 pattern, button face where x and y have
// the same parity and button highlight elsewhere.
void CreateCheckeredBrush();
void DeleteCheckeredBrush();
// A system colour with the deltas added to its channels, each clamped to
// 0..255.
TColor ShiftedSysColor(Integer Index, Integer DeltaRed, Integer DeltaGreen, Integer DeltaBlue);
// The nearest colour the screen shows.
TColor NearestScreenColor(TColor Color);
// The work area of the monitor nearest to a screen point (the primary work
// area when monitors cannot be asked).
TRect GetWorkAreaAt(TPoint Point);
Integer SmallCaptionHeight();
// Dispatch the pending mouse (or paint) messages only; a WM_QUIT met on
// the way is posted again.
void DispatchMouseMessages();
void DispatchPaintMessages();
// Plays the menu sound of index kBarSoundPopup or kBarSoundCommand,
// asynchronously, without stopping a sound already playing.
void PlayBarSound(Integer Index);
// Deletes Handle and makes the menu font from Font: Scaled, with the
// icon-title font's height (at least 11 pixels); else a copy of Font's.
void CreateBarMenuFont(plat::TFont* Font, plat::HFONT& Handle, bool Scaled);
plat::HFONT CopyFontHandle(plat::HFONT Handle);
// Mouse-leave tracking: the window gets WM_MOUSELEAVE once the cursor has
// left it (through the system's tracking, or a 50 ms polling timer when
// the system has none).
bool IsMouseTracked(plat::HWND Window);
void BeginMouseTracking(plat::HWND Window);
void EndMouseTracking(plat::HWND Window);
// Raises Width to 20 and lowers it to 600.
void ClampItemWidth(Integer& Width);
// The left (right) mouse button's state now, swapped buttons honoured.
bool IsPrimaryButtonDown();
bool IsSecondaryButtonDown();

}  // namespace toolbars
