// The widget set's shared types and its stateless helpers: the frame
// styles and sides every framed widget names, the colour routines on the
// 0..240 hue/saturation/lightness scale from which widgets derive their
// shades, colour mixing and comparison, the centred rectangle, font
// metrics and angled fonts, and the system tests. The border, frame and
// arrow painters are in ws_borders.h.
#pragma once

#include <cstdint>

#include "platform/forms/forms_fwd.h"
#include "platform/graphics/graphics_fwd.h"
#include "platform/graphics/graphics_types.h"
#include "platform/rtl/rtl_fwd.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/wintypes.h"

namespace widgets {

using namespace plat;

// Border looks. TFrameStyle is the subrange fsNone .. fsFlatBold, the
// looks a frame controller and the framed widgets offer.
enum TFrameStyleEx : uint8_t {
  fsNone,
  fsFlat,
  fsGroove,
  fsBump,
  fsLowered,
  fsButtonDown,
  fsRaised,
  fsButtonUp,
  fsStatus,
  fsPopup,
  fsFlatBold,
  fsFlatRounded
};
using TFrameStyle = TFrameStyleEx;

// The sides of a border: sdLeft, sdTop, sdRight, sdBottom are the bits 1,
// 2, 4 and 8 of the set.
enum TSide : uint8_t { sdLeft, sdTop, sdRight, sdBottom };
using TSides = TSet<TSide>;
inline constexpr TSides kAllSides{sdLeft, sdTop, sdRight, sdBottom};

enum TFramingPreference : uint8_t { fpCustomFraming, fpXPThemes };
enum TOrientation : uint8_t { orHorizontal, orVertical };

// Colours on the 0..240 scale. Every routine resolves system colours
// first (through the current system colour table).
void RgbToHsl240(TColor Color, Byte& H, Byte& S, Byte& L);
Byte HueOfColor(TColor Color);
// L may go up to 255; channels above full intensity are clamped. The hue
// is divided by 239, so 240 lands past the last sextant and takes the
// first one's formula.
TColor Hsl240ToRgb(Byte H, Byte S, Byte L);
TColor DarkenColorBy(TColor Color, Byte Amount);
// Lightness may reach 255 (not 240), which washes the colour out.
TColor LightenColorBy(TColor Color, Byte Amount);
// Negative darkens, positive lightens; 0 gives Color itself, unresolved.
TColor ShiftColorLightness(TColor Color, Integer Amount);
// Weight 255 gives Color1, 0 gives Color2.
TColor MixColors(TColor Color1, TColor Color2, Byte Weight);
// Hues less than 20 apart (not around the circle) and lightness less than
// 60 apart; saturation is ignored.
bool ColorsNearlyEqual(TColor Color1, TColor Color2);
// The screen shows every colour (no palette display).
bool ScreenHasFullColor();

// A rectangle of the given size centred in R, halving toward zero.
TRect CenteredRect(const TRect& R, Integer Width, Integer Height);
inline Integer MinInt(Integer A, Integer B) { return A < B ? A : B; }
inline Integer MaxInt(Integer A, Integer B) { return A > B ? A : B; }

// The font's text height on the screen plus 2.
Integer FontTextHeight(TFont* Font);
// An outline (scalable) face.
bool FontIsTrueType(TFont* Font);
// A new font object like Font, turned by Angle degrees counterclockwise;
// the caller deletes it.
HFONT CreateAngledFont(TFont* Font, Integer Angle);

// The running system is a given Windows version (codes 0 to 6); never on
// this platform.
bool IsWindowsVersion(Byte Code);

// Tells a form designer that Control changed. Nothing designs forms in a
// running program, so it does nothing there.
void NotifyDesignerModified(TControl* Control);

}  // namespace widgets
