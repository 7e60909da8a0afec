// The fixture of the views' tests: the views' unit on the headless backend
// with the test clock, a form to place views on, and small picture helpers.
#pragma once

#include <gtest/gtest.h>

#include <set>

#include "imaging/core/px_bitmap.h"
#include "imaging/view/pictor_view.h"
#include "platform/forms/forms.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/units.h"
#include "testing/controls_fixture.h"
#include "testing/picture_support.h"

namespace viewtest {

using namespace imaging;

class TViewFixture : public ztest::TControlsTest {
 protected:
  void SetUp() override {
    TControlsTest::SetUp();
    InitializeUnit(ImagingViewUnit());
  }
  void TearDown() override {
    Pump();
    FinalizeUnit(ImagingViewUnit());
    TControlsTest::TearDown();
  }
  // A borderless form whose client is the view's parent.
  static std::unique_ptr<TForm> MakeForm(Integer ClientWidth = 300, Integer ClientHeight = 200) {
    auto Form = std::make_unique<TForm>(nullptr);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, ClientWidth, ClientHeight);
    return Form;
  }
  // A view without a frame of the given outer size on Form.
  template <class T = TPictorView>
  static T* PlaceView(TForm* Form, Integer Width, Integer Height) {
    auto* View = new T(Form);
    View->SetBorderStyle(bsNone);
    View->SetParent(Form);
    View->SetBounds(0, 0, Width, Height);
    return View;
  }
};

// A 24-bit image whose every pixel has a colour of its own.
inline void FillGradient(TPxBitmap& Image, Integer Width, Integer Height) {
  Image.Allocate(Width, Height, pxpk24RGB);
  for (Integer y = 0; y < Height; ++y) {
    auto* P = reinterpret_cast<TPxRGBTriple*>(Image.GetScanline(y));
    for (Integer x = 0; x < Width; ++x)
      P[x] = TPxRGBTriple{Byte(x * 7 + y), Byte(y * 5 + x * 3), Byte((x * y) & 0xFF)};
  }
}

inline TPxRGBTriple PixelOf(TPxBitmap& Image, Integer X, Integer Y) {
  return reinterpret_cast<TPxRGBTriple*>(Image.GetScanline(Y))[X];
}

// Distinct colours of a pf24bit platform bitmap.
inline size_t DistinctColors(TBitmap& Bitmap) {
  std::set<TColor> Colors;
  for (Integer y = 0; y < Bitmap.GetHeight(); ++y)
    for (Integer x = 0; x < Bitmap.GetWidth(); ++x) Colors.insert(ztest::Pixel24(Bitmap, x, y));
  return Colors.size();
}

}  // namespace viewtest
