// Shared by the widget set's tests: the fixture (test clock, headless
// screen, the controls unit and the widget set's unit, which starts the
// forms unit), a small memory canvas with pixel access and a rendering of
// its pixels as text for exact comparisons.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/forms/forms.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_types.h"
#include "platform/rtl/units.h"
#include "testing/controls_fixture.h"
#include "testing/picture_support.h"
#include "widgets/ws_common.h"
#include "widgets/ws_startup.h"

namespace widgetstest {

using namespace widgets;

class WidgetsTest : public ztest::TControlsTest {
 protected:
  void SetUp() override {
    TControlsTest::SetUp();
    InitializeUnit(WidgetsUnit());
  }
  void TearDown() override {
    FinalizeUnit(WidgetsUnit());
    TControlsTest::TearDown();
  }
};

// A colour (system colours resolved) as screenshots hold it: 0x00RRGGBB.
inline uint32_t ScreenRgb(TColor Color) {
  const auto C = uint32_t(ColorToRGB(Color));
  return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
}

// A 24-bit bitmap of W x H filled with Fill, drawn on through its canvas.
class TPaper {
 public:
  TPaper(Integer W, Integer H, TColor Fill = clWhite) { ztest::MakeBitmap24(FBitmap, W, H, Fill); }
  TCanvas* Canvas() { return FBitmap.GetCanvas(); }
  TBitmap& Bitmap() { return FBitmap; }
  TColor At(Integer X, Integer Y) { return ztest::Pixel24(FBitmap, X, Y); }
  Integer Width() { return FBitmap.GetWidth(); }
  Integer Height() { return FBitmap.GetHeight(); }
  // One character a pixel, one line a row: the character Key names for
  // the pixel's colour, '?' for a colour Key does not name.
  template <class F>
  std::string Map(F Key) {
    std::string Out;
    for (Integer y = 0; y < Height(); ++y) {
      for (Integer x = 0; x < Width(); ++x) Out += Key(At(x, y));
      Out += '\n';
    }
    return Out;
  }

 private:
  TBitmap FBitmap;
};

// A rectangle as "left,top,right,bottom", for readable failures.
inline std::string Str(const plat::TRect& R) {
  return std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) +
         "," + std::to_string(R.Bottom);
}

}  // namespace widgetstest
