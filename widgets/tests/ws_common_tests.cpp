// The colour, font and system routines. Expected HSL values come from an
// independent conversion (the hue scaled by 239 on the way back), rounded
// halves to even.
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/numeric.h"
#include "widgets/tests/widgets_test_support.h"

namespace widgetstest {
namespace {

// Checks the colour, geometry, system and font helpers against fixed tables. The colour tests
// convert RGB to HSL on a 0..240 scale and back, shift lightness (including system colours
// resolved through the colour table), mix two colours by a weight and compare colours loosely.
// HslOf gathers RgbToHsl240's three out parameters into a THsl, and the stream operator lets gtest
// print that triple when a check fails. The rest covers rectangle centring, version and
// colour-depth queries, font metrics and the LOGFONT behind an angled font. The one test that
// changes the system colour table puts the saved entry back before it returns.
struct THsl {
  int H, S, L;
  friend bool operator==(const THsl&, const THsl&) = default;
};

// The channels are copied into int fields, so the result compares as one value with the defaulted
// operator== and prints as numbers.
THsl HslOf(TColor Color) {
  Byte H, S, L;
  RgbToHsl240(Color, H, S, L);
  return {H, S, L};
}

std::ostream& operator<<(std::ostream& Out, const THsl& v) {
  return Out << "(" << v.H << "," << v.S << "," << v.L << ")";
}

// Red traces as max 255 and min 0, giving L = 255/2 scaled to 240 = 120 and full saturation 240.
// The tinted cases each fall in a different sextant, so every branch of the hue formula is used
// once, and HueOfColor must give the same hue as the full conversion.
TEST_F(WidgetsTest, RgbToHsl240CoversEverySextant) {
  struct Case {
    TColor Color;
    THsl Expected;
  };
  const Case Cases[] = {
      {TColor(RGB(255, 0, 0)), {0, 240, 120}},
      {TColor(RGB(255, 255, 255)), {0, 0, 240}},
      {TColor(RGB(0, 0, 0)), {0, 0, 0}},
      {TColor(RGB(128, 128, 128)), {0, 0, 120}},
      {TColor(RGB(210, 150, 40)), {26, 163, 118}},   // red to yellow
      {TColor(RGB(120, 200, 30)), {59, 177, 108}},   // yellow to green
      {TColor(RGB(30, 200, 120)), {101, 177, 108}},  // green to cyan
      {TColor(RGB(40, 100, 220)), {147, 173, 122}},  // cyan to blue
      {TColor(RGB(150, 40, 220)), {184, 173, 122}},  // blue to magenta
      {TColor(RGB(220, 40, 120)), {222, 173, 122}},  // magenta to red
      {TColor(RGB(0, 30, 160)), {152, 240, 75}},     // hue 152.5: halves go to even
  };
  for (const Case& c : Cases) {
    // The colour prints in hex on failure, so the three channels can be read off directly.
    EXPECT_EQ(HslOf(c.Color), c.Expected) << std::hex << c.Color;
    EXPECT_EQ(HueOfColor(c.Color), c.Expected.H);
  }
}

// Each row is H, S and L on the 0..240 scale, with the exact RGB the converter must produce. The
// last rows feed values beyond that scale on purpose.
TEST_F(WidgetsTest, Hsl240ToRgbKeepsTheHueAndLightnessQuirks) {
  struct Case {
    Byte H, S, L;
    COLORREF Expected;
  };
  const Case Cases[] = {
      {0, 0, 240, RGB(255, 255, 255)},
      {0, 0, 0, RGB(0, 0, 0)},
      {20, 200, 100, RGB(195, 107, 18)},
      {60, 120, 60, RGB(63, 96, 32)},
      {100, 240, 120, RGB(0, 255, 130)},
      {140, 90, 200, RGB(197, 212, 228)},
      {180, 200, 40, RGB(44, 7, 78)},
      {220, 150, 130, RGB(211, 65, 135)},
      {238, 240, 120, RGB(255, 0, 6)},
      // Hue 240 is past the last sextant (240 / 239 * 6 > 6) and takes the
      // first one's formula.
      {240, 240, 120, RGB(255, 6, 0)},
      // Lightness above 240 overflows every channel, which is clamped.
      {0, 0, 255, RGB(255, 255, 255)},
      {80, 240, 255, RGB(255, 255, 255)},
  };
  // The inputs are printed through int on failure, so they show as numbers.
  for (const Case& c : Cases)
    EXPECT_EQ(COLORREF(Hsl240ToRgb(c.H, c.S, c.L)), c.Expected)
        << int(c.H) << "," << int(c.S) << "," << int(c.L);
}

// Grey 200 plus 100 asks for lightness 300, and the result is clamped to white. 200 minus 250
// stops at black.
TEST_F(WidgetsTest, LightnessShiftsResolveSystemColoursExceptByZero) {
  const TColor Grey200 = TColor(RGB(213, 213, 213));  // L 200
  ASSERT_EQ(HslOf(Grey200).L, 200);
  EXPECT_EQ(LightenColorBy(Grey200, 100), clWhite);  // L 255, clamped per channel
  EXPECT_EQ(DarkenColorBy(Grey200, 250), clBlack);   // floors at 0
  EXPECT_EQ(COLORREF(DarkenColorBy(TColor(RGB(40, 100, 220)), 50)),
            RGB(21, 56, 132));  // L 122 to 72

  // clBtnFace is resolved through the system table, which a test may change.
  const int Index = COLOR_BTNFACE;
  const COLORREF Old = GetSysColor(Index);
  const COLORREF Teal = RGB(0, 128, 128);
  SetSysColors(1, &Index, &Teal);
  // A shift of zero returns clBtnFace itself rather than the teal it stands for. Any other shift
  // resolves the system colour first and then lightens or darkens it.
  EXPECT_EQ(ShiftColorLightness(clBtnFace, 0), clBtnFace);  // not resolved
  EXPECT_EQ(ShiftColorLightness(clBtnFace, -30), DarkenColorBy(TColor(Teal), 30));
  EXPECT_EQ(ShiftColorLightness(clBtnFace, 30), LightenColorBy(TColor(Teal), 30));
  EXPECT_EQ(HslOf(clBtnFace), HslOf(TColor(Teal)));
  SetSysColors(1, &Index, &Old);
}

// With weight 128, the first colour counts 128/255 ≈ 0.502. Green is 100·0.502 + 50·0.498 = 75.1,
// which gives 75. Blue is 200·0.498 = 99.6, which gives 100.
TEST_F(WidgetsTest, MixColorsWeighsTheFirstColour) {
  const TColor A = TColor(RGB(255, 100, 0));
  const TColor B = TColor(RGB(0, 50, 200));
  EXPECT_EQ(MixColors(A, B, 255), A);
  EXPECT_EQ(MixColors(A, B, 0), B);
  EXPECT_EQ(COLORREF(MixColors(A, B, 128)), RGB(128, 75, 100));
  // A weight held in single precision gives the same table as in double.
  for (int w = 0; w < 256; ++w)
    for (int C1 : {0, 37, 128, 200, 255})
      for (int C2 : {0, 99, 255}) {
        // The expected channel is worked out in double for all 256 weights. ASSERT stops at the
        // first mismatch instead of reporting thousands of failures.
        const double Wd = w / 255.0;
        const COLORREF Expected = RGB(Round(C1 * Wd + (1 - Wd) * C2), 0, 0);
        ASSERT_EQ(COLORREF(MixColors(TColor(RGB(C1, 0, 0)), TColor(RGB(C2, 0, 0)), Byte(w))),
                  Expected)
            << w << " " << C1 << " " << C2;
      }
}

// Lightness gaps of about 30 and 52 count as near, and gaps of about 89 and 94 do not. Hue is
// compared as a plain difference, so 0 and 239 are far apart.
TEST_F(WidgetsTest, ColorsNearlyEqualComparesHueAndLightnessOnly) {
  struct Case {
    TColor A, B;
    bool Expected;
  };
  const Case Cases[] = {
      {TColor(RGB(255, 0, 0)), TColor(RGB(255, 0, 4)), false},  // hues 0 and 239: not wrapped
      {TColor(RGB(255, 0, 0)), TColor(RGB(255, 40, 0)), true},
      {TColor(RGB(255, 0, 0)), TColor(RGB(128, 64, 64)), true},  // saturation ignored
      {TColor(RGB(255, 0, 0)), TColor(RGB(255, 200, 200)), false},
      {clWhite, TColor(RGB(200, 200, 200)), true},
      {clWhite, TColor(RGB(160, 160, 160)), false},
  };
  for (const Case& c : Cases)
    EXPECT_EQ(ColorsNearlyEqual(c.A, c.B), c.Expected) << HslOf(c.A) << " " << HslOf(c.B);
}

// The expected values follow Left = (R.Left + R.Right − W) div 2 with truncation, and Right = Left
// + W. The first case gives (0 + 10 − 4) / 2 = 3. The last gives (0 + 4 − 10) / 2 = −3, so a
// rectangle larger than R spills out evenly on both sides.
TEST_F(WidgetsTest, CenteredRectHalvesTowardZero) {
  struct Case {
    TRect R;
    Integer W, H;
    TRect Expected;
  };
  const Case Cases[] = {
      {Rect(0, 0, 10, 10), 4, 4, Rect(3, 3, 7, 7)},
      {Rect(0, 0, 10, 9), 3, 4, Rect(3, 2, 6, 6)},         // odd spare
      {Rect(-10, -10, 1, 0), 4, 3, Rect(-6, -6, -2, -3)},  // -13 div 2 = -6, -13 div 2 = -6
      {Rect(-5, -4, 0, 0), 2, 1, Rect(-3, -2, -1, -1)},    // -7 div 2 = -3, -5 div 2 = -2
      {Rect(0, 0, 4, 4), 10, 8, Rect(-3, -2, 7, 6)},       // larger than R
  };
  for (const Case& c : Cases) {
    const TRect Got = CenteredRect(c.R, c.W, c.H);
    EXPECT_EQ(Got, c.Expected) << Got.Left << "," << Got.Top << "," << Got.Right << ","
                               << Got.Bottom;
  }
  // The negative operand checks that the comparison is signed.
  EXPECT_EQ(MinInt(-3, 2), -3);
  EXPECT_EQ(MaxInt(-3, 2), 2);
}

TEST_F(WidgetsTest, SystemTests) {
  // All 256 byte codes are rejected by IsWindowsVersion in this environment.
  for (int Code = 0; Code < 256; ++Code) EXPECT_FALSE(IsWindowsVersion(Byte(Code))) << Code;
  EXPECT_TRUE(ScreenHasFullColor());
  // The guard is scoped to this test, and the full-colour answer is read before and after dropping
  // the depth to 8 bits per pixel.
  ztest::TDisplayGuard Display;
  Display.SetBitsPerPixel(8);
  EXPECT_FALSE(ScreenHasFullColor());
}

// The same default font is assigned to the canvas of a 4×4 paper, so FontTextHeight can be checked
// as the canvas height of "Xg" plus 2.
TEST_F(WidgetsTest, FontMetricsComeFromTheFontEngine) {
  ztest::TDisplayGuard Display;
  Display.UseFixedMetricFonts();
  TFont Fixed;  // a default face: the built-in bitmap font
  TPaper Paper(4, 4);
  Paper.Canvas()->GetFont()->Assign(&Fixed);
  EXPECT_EQ(FontTextHeight(&Fixed), Paper.Canvas()->TextHeight("Xg") + 2);
  EXPECT_FALSE(FontIsTrueType(&Fixed));

  TFont Symbols;
  Symbols.SetName("Marlett");
  EXPECT_TRUE(FontIsTrueType(&Symbols));
  TFont Outline;
  Outline.SetName("Arial");  // an installed outline face after substitution
  EXPECT_TRUE(FontIsTrueType(&Outline));
}

// The escapement is the angle in tenths of a degree and is passed through without wrapping: −45
// gives −450 and 270 gives 2700. Orientation, width, output precision and quality stay 0. Bold
// maps to FW_BOLD and each pitch maps to its GDI constant.
TEST_F(WidgetsTest, CreateAngledFontDescribesTheTurnedFont) {
  struct Case {
    Integer Angle;
    TFontStyles Style;
    TFontPitch Pitch;
    const char* Face;
    LONG Weight;
    BYTE Pitches;
  };
  const Case Cases[] = {
      {90, {}, fpDefault, "Arial", FW_NORMAL, DEFAULT_PITCH},
      {-45, {fsBold}, fpVariable, "Tahoma", FW_BOLD, VARIABLE_PITCH},
      {270, {fsItalic, fsUnderline, fsStrikeOut}, fpFixed, "Courier New", FW_NORMAL, FIXED_PITCH},
      {0, {fsBold, fsItalic}, fpDefault, "MS Sans Serif", FW_BOLD, DEFAULT_PITCH},
  };
  for (const Case& c : Cases) {
    TFont Font;
    Font.SetName(c.Face);
    Font.SetHeight(-13);
    Font.SetStyle(c.Style);
    Font.SetPitch(c.Pitch);
    HFONT Turned = CreateAngledFont(&Font, c.Angle);
    // ASSERT ends the test here, so GetObject is never asked about a null handle.
    ASSERT_NE(Turned, nullptr);
    LOGFONT Log{};
    // GetObject returns the bytes it filled, so a full LOGFONT shows the handle is a font.
    ASSERT_EQ(GetObject(Turned, sizeof(Log), &Log), int(sizeof(Log)));
    EXPECT_EQ(Log.lfHeight, -13);
    EXPECT_EQ(Log.lfWidth, 0);
    EXPECT_EQ(Log.lfEscapement, c.Angle * 10);
    EXPECT_EQ(Log.lfOrientation, 0);
    EXPECT_EQ(Log.lfWeight, c.Weight);
    EXPECT_EQ(Log.lfItalic != 0, c.Style.Contains(fsItalic));
    EXPECT_EQ(Log.lfUnderline != 0, c.Style.Contains(fsUnderline));
    EXPECT_EQ(Log.lfStrikeOut != 0, c.Style.Contains(fsStrikeOut));
    EXPECT_EQ(Log.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(Log.lfOutPrecision, 0);
    EXPECT_EQ(Log.lfQuality, 0);
    EXPECT_EQ(Log.lfPitchAndFamily, c.Pitches);
    EXPECT_STREQ(Log.lfFaceName, c.Face);
    // Each font is created and deleted within its own iteration.
    DeleteObject(Turned);
  }
}

}  // namespace
}  // namespace widgetstest
