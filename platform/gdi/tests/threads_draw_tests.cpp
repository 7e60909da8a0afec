// Pens, brushes and regions shared by threads that draw at the same time.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/tests/gdi_test_support.h"

namespace plat {
namespace {

// Two workers draw with the same pen, hatch brush and clip region while a third thread keeps
// switching the button-face system colour and the region's rectangle between two states.
TEST(ThreadsGdiDraw, SharedObjectsWhileTheSchemeAndRegionsChange) {
  HPEN pen = CreatePen(PS_DOT, 1, RGB(1, 2, 3));
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(4, 5, 6));
  HRGN shared = CreateRectRgn(2, 2, 20, 20);
  // These are the only two rectangles the changer ever gives the shared region, so any clip box
  // read while it runs must equal one of them.
  const RECT first{2, 2, 20, 20}, second{4, 4, 30, 30};
  std::atomic<bool> stop{false};

  auto worker = [&] {
    test::TDibDC dc(32, 32);
    HRGN mine = CreateRectRgn(0, 0, 0, 0);
    SelectObject(dc.DC, pen);
    SelectObject(dc.DC, hatch);
    const RECT all{0, 0, 32, 32};
    for (int i = 0; i < 100; ++i) {
      // The clip is taken from the shared region while the changer may be resetting it, so the
      // check below passes only if each read yields one whole rectangle.
      SelectClipRgn(dc.DC, shared);
      RECT box;
      GetClipBox(dc.DC, &box);
      EXPECT_TRUE(box == first || box == second);
      // ORing the shared region into this thread's region, which starts empty, reads it once more
      // from this thread while it changes.
      EXPECT_NE(CombineRgn(mine, shared, mine, RGN_OR), ERROR);
      Rectangle(dc.DC, i % 7, 1, 28, 26);
      Ellipse(dc.DC, 3, i % 5, 30, 31);
      // Filling the whole DC after the shapes leaves only the system brush's colour, so the pixel
      // read next must be one of the two face colours the changer sets.
      FillRect(dc.DC, &all, GetSysColorBrush(COLOR_BTNFACE));
      const COLORREF face = GetPixel(dc.DC, box.Left, box.Top);
      EXPECT_TRUE(face == RGB(192, 192, 192) || face == RGB(10, 20, 30));
    }
    // Stock objects are selected back before the DC goes, so the shared pen and brush are no
    // longer selected anywhere when the test deletes them.
    SelectObject(dc.DC, GetStockObject(BLACK_PEN));
    SelectObject(dc.DC, GetStockObject(WHITE_BRUSH));
    DeleteObject(mine);
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) threads.emplace_back(worker);
  std::thread changer([&] {
    const int index = COLOR_BTNFACE;
    // The changer runs until both workers have joined, then puts back the standard face colour so
    // later tests see it.
    for (int i = 0; !stop.load(); ++i) {
      const COLORREF color = i % 2 ? RGB(10, 20, 30) : RGB(192, 192, 192);
      SetSysColors(1, &index, &color);
      const RECT& r = i % 2 ? second : first;
      SetRectRgn(shared, r.Left, r.Top, r.Right, r.Bottom);
      std::this_thread::yield();
    }
    const COLORREF original = RGB(192, 192, 192);
    SetSysColors(1, &index, &original);
  });
  // The stop flag is set only after both workers finish, so the colour and the region keep
  // changing for the whole of the drawing.
  for (auto& t : threads) t.join();
  stop.store(true);
  changer.join();
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(hatch));
  EXPECT_TRUE(DeleteObject(shared));
}

// Fonts and their glyph caches are shared by every thread that draws with
// them: threads drawing the same text at once get the same pixels.
TEST(ThreadsGdiDraw, TextWithSharedFonts) {
  // Fixed metric fonts are turned on for this test, and the saved settings are restored at its
  // end.
  TDisplaySettings saved = GetDisplaySettings(), fixed = saved;
  fixed.FixedMetricFonts = true;
  SetDisplaySettings(fixed);
  HFONT fonts[] = {CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif"),
                   CreateFont(-15, 0, 0, 0, FW_BOLD, 1, 0, 0, 0, 0, 0, 0, 0, "Verdana")};
  // The text mixes ASCII with multibyte UTF-8 sequences and an "&" prefix, so decoding, prefix
  // handling and word breaking all run on every draw.
  const char* text = "Threads \xc3\xa9\xce\xa9\xd0\x96 &draw text together";
  auto draw = [&](test::TDibDC& dc) {
    dc.Fill(RGB(255, 255, 255));
    RECT r{0, 0, 80, 60};
    for (HFONT f : fonts) {
      SelectObject(dc.DC, f);
      DrawText(dc.DC, text, -1, &r, DT_WORDBREAK);
      // Each font's text goes 20 units further down in the same rectangle.
      r.Top += 20;
    }
    // The system font is selected back so neither created font is still selected when it is
    // deleted.
    SelectObject(dc.DC, GetStockObject(SYSTEM_FONT));
  };
  std::vector<std::vector<uint8_t>> results(4);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&, i] {
      test::TDibDC dc(80, 60);
      // Five draws on each thread repeat the glyph lookups while the other threads use the same
      // fonts.
      for (int k = 0; k < 5; ++k) draw(dc);
      const auto* bits = static_cast<const uint8_t*>(dc.Bits);
      // Stride times 60 rows copies the whole bitmap, row padding included, so the comparison
      // covers every byte.
      results[i].assign(bits, bits + size_t(dc.Stride) * 60);
    });
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, results[0]);
  for (HFONT f : fonts) DeleteObject(f);
  SetDisplaySettings(saved);
}

}  // namespace
}  // namespace plat
