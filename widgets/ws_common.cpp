// The colour, font and system routines of the widget set.
#include "widgets/ws_common.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/numeric.h"
#include "platform/user/paint.h"

namespace widgets {

namespace {

// Rounds V with the library's Round and keeps the result as a byte, so callers pass values already
// scaled into 0..255.
Byte NearestByte(double V) { return static_cast<Byte>(Round(V)); }

// The channel of a scaled value, clamped at full intensity.
Byte Channel(double V) { return NearestByte((V > 1.0 ? 1.0 : V) * 255); }

// The screen DC with Font selected, for metrics.
class TScreenFontDC {
 public:
  // Takes the whole-screen DC and remembers the object that Font's handle displaces, so the
  // destructor can put it back before releasing the DC. Copying is deleted so that each DC is
  // selected back and released exactly once.
  explicit TScreenFontDC(TFont* Font) : FDC(GetDC(nullptr)) {
    FOld = SelectObject(FDC, Font->GetHandle());
  }
  ~TScreenFontDC() {
    SelectObject(FDC, FOld);
    ReleaseDC(nullptr, FDC);
  }
  TScreenFontDC(const TScreenFontDC&) = delete;
  TScreenFontDC& operator=(const TScreenFontDC&) = delete;
  TEXTMETRIC Metrics() const {
    // Zeroed first, so a failing GetTextMetrics yields zero metrics.
    TEXTMETRIC Tm{};
    GetTextMetrics(FDC, &Tm);
    return Tm;
  }

 private:
  HDC FDC;
  HGDIOBJ FOld;
};

}  // namespace

// Converts RGB to HSL, each component scaled from 0..1 to 0..240. Example: (255,0,0) gives Max 1,
// Min 0, Light 0.5; because Light is not below 0.5, Sat = 1/(2-1) = 1 and Hue = 0, so the result
// is H 0, S 240, L 120.
void RgbToHsl240(TColor Color, Byte& H, Byte& S, Byte& L) {
  const COLORREF c = COLORREF(ColorToRGB(Color));
  const double r = GetRValue(c) / 255.0;
  const double g = GetGValue(c) / 255.0;
  const double b = GetBValue(c) / 255.0;
  const double Max = std::max(r, std::max(g, b));
  const double Min = std::min(r, std::min(g, b));
  const double Light = (Max + Min) / 2;
  double Hue = 0;
  double Sat = 0;
  // For greys (Max == Min), hue and saturation both stay 0.
  if (Max != Min) {
    const double d = Max - Min;
    Sat = Light < 0.5 ? d / (Max + Min) : d / (2 - Max - Min);
    // Each maximum channel starts its own hue range: red at 0, green at 2, blue (the remaining
    // branch) at 4. Dividing by 6 turns these into fractions of the circle.
    if (r == Max)
      Hue = (g - b) / d;
    else if (g != Max)
      Hue = 4 + (r - g) / d;
    else
      Hue = 2 + (b - r) / d;
    Hue /= 6;
    // Red as the maximum with blue above green gives a negative hue, which is wrapped back into
    // 0..1.
    if (Hue < 0) Hue += 1;
  }
  H = NearestByte(Hue * 240);
  S = NearestByte(Sat * 240);
  L = NearestByte(Light * 240);
}

Byte HueOfColor(TColor Color) {
  Byte H, S, L;
  RgbToHsl240(Color, H, S, L);
  return H;
}

// Example: H 0, S 240, L 120 gives l 0.5 and s 1, so M2 1 and M1 0; then h 0, Sextant 0, t 0, and
// the default case yields (1, 0, 0), which is red.
TColor Hsl240ToRgb(Byte H, Byte S, Byte L) {
  const double l = L / 240.0;
  const double s = S / 240.0;
  const double M2 = l < 0.5 ? l * (1 + s) : l + s - l * s;
  // Lightness 0 makes M2 zero, so black is returned whatever H and S are.
  if (M2 <= 0) return clBlack;
  const double M1 = 2 * l - M2;
  const double h = H / 239.0 * 6;
  // Sextant is the whole part of h. t is the fraction past it, scaled by M2 - M1; one channel
  // climbs through Up while another falls through Down.
  const int64_t Sextant = Trunc(h);
  const double t = (M2 - M1) * (h - double(Sextant));
  const double Up = M1 + t;
  const double Down = M2 - t;
  double r, g, b;
  switch (Sextant) {
    case 1:
      r = Down, g = M2, b = M1;
      break;
    case 2:
      r = M1, g = M2, b = Up;
      break;
    case 3:
      r = M1, g = Down, b = M2;
      break;
    case 4:
      r = Up, g = M1, b = M2;
      break;
    case 5:
      r = M2, g = M1, b = Down;
      break;
    default:
      r = M2, g = Up, b = M1;
      break;  // 0, and 6 for hue 240
  }
  return TColor(RGB(Channel(r), Channel(g), Channel(b)));
}

TColor DarkenColorBy(TColor Color, Byte Amount) {
  Byte H, S, L;
  RgbToHsl240(Color, H, S, L);
  // Lightness stops at 0 rather than wrapping below it.
  return Hsl240ToRgb(H, S, Byte(std::max(int(L) - int(Amount), 0)));
}

TColor LightenColorBy(TColor Color, Byte Amount) {
  Byte H, S, L;
  RgbToHsl240(Color, H, S, L);
  // Lightness is capped at 255, the top of a byte.
  return Hsl240ToRgb(H, S, Byte(std::min(int(L) + int(Amount), 255)));
}

TColor ShiftColorLightness(TColor Color, Integer Amount) {
  // Amounts beyond 255 in either direction are capped at 255 before the cast.
  if (Amount < 0) return DarkenColorBy(Color, Byte(std::min(-Amount, 255)));
  if (Amount > 0) return LightenColorBy(Color, Byte(std::min(Amount, 255)));
  return Color;
}

TColor MixColors(TColor Color1, TColor Color2, Byte Weight) {
  const COLORREF C1 = COLORREF(ColorToRGB(Color1));
  const COLORREF C2 = COLORREF(ColorToRGB(Color2));
  // The weight is held in single precision, the sums are not.
  const double w = static_cast<float>(Weight) / 255.0f;
  auto Mix = [w](Byte A, Byte B) { return NearestByte(A * w + (1 - w) * B); };
  return TColor(RGB(Mix(GetRValue(C1), GetRValue(C2)), Mix(GetGValue(C1), GetGValue(C2)),
                    Mix(GetBValue(C1), GetBValue(C2))));
}

bool ColorsNearlyEqual(TColor Color1, TColor Color2) {
  Byte H1, S1, L1, H2, S2, L2;
  RgbToHsl240(Color1, H1, S1, L1);
  RgbToHsl240(Color2, H2, S2, L2);
  // Example: hues 10 and 25 with lightness 100 and 150 count as near; hues 5 and 235 do not,
  // although they sit close on the circle.
  return std::abs(int(H1) - int(H2)) < 20 && std::abs(int(L1) - int(L2)) < 60;
}

bool ScreenHasFullColor() {
  HDC DC = GetDC(nullptr);
  const int Colors = GetDeviceCaps(DC, NUMCOLORS);
  ReleaseDC(nullptr, DC);
  // GetDeviceCaps reports NUMCOLORS as -1 for devices deeper than 8 bits per pixel; palette
  // devices report a count instead.
  return Colors == -1;
}

TRect CenteredRect(const TRect& R, Integer Width, Integer Height) {
  // Example: R spanning 0..10 with Width 4 gives Left = Div(6, 2) = 3, so the result spans 3..7.
  const Integer Left = Div(R.Left + R.Right - Width, 2);
  const Integer Top = Div(R.Top + R.Bottom - Height, 2);
  return Rect(Left, Top, Left + Width, Top + Height);
}

Integer FontTextHeight(TFont* Font) { return TScreenFontDC(Font).Metrics().tmHeight + 2; }

bool FontIsTrueType(TFont* Font) {
  // TMPF_TRUETYPE is the metric bit that marks a TrueType face.
  return (TScreenFontDC(Font).Metrics().tmPitchAndFamily & TMPF_TRUETYPE) != 0;
}

HFONT CreateAngledFont(TFont* Font, Integer Angle) {
  LOGFONT Log{};
  Log.lfHeight = Font->GetHeight();
  // Escapement is counted in tenths of a degree, so Angle 90 becomes 900.
  Log.lfEscapement = Angle * 10;
  const TFontStyles Style = Font->GetStyle();
  Log.lfWeight = Style.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  Log.lfItalic = Style.Contains(fsItalic) ? 1 : 0;
  Log.lfUnderline = Style.Contains(fsUnderline) ? 1 : 0;
  Log.lfStrikeOut = Style.Contains(fsStrikeOut) ? 1 : 0;
  Log.lfCharSet = DEFAULT_CHARSET;
  switch (Font->GetPitch()) {
    case fpVariable:
      Log.lfPitchAndFamily = VARIABLE_PITCH;
      break;
    case fpFixed:
      Log.lfPitchAndFamily = FIXED_PITCH;
      break;
    default:
      Log.lfPitchAndFamily = DEFAULT_PITCH;
      break;
  }
  const std::string Name = Font->GetName();
  // At most LF_FACESIZE - 1 bytes are copied, and Log was zeroed, so the last byte stays the
  // terminator and longer names are cut short.
  std::strncpy(Log.lfFaceName, Name.c_str(), LF_FACESIZE - 1);
  return CreateFontIndirect(&Log);
}

bool IsWindowsVersion(Byte Code) { return false; }

void NotifyDesignerModified(TControl* Control) {
  // Forms are designed nowhere in a running program: there is no designer
  // to tell.
}

}  // namespace widgets
