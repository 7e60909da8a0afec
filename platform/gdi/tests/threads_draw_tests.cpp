// Pens, brushes and regions shared by threads that draw at the same time.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/tests/gdi_test_support.h"

namespace plat {
namespace {

TEST(ThreadsGdiDraw, SharedObjectsWhileTheSchemeAndRegionsChange) {
  HPEN pen = CreatePen(PS_DOT, 1, RGB(1, 2, 3));
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(4, 5, 6));
  HRGN shared = CreateRectRgn(2, 2, 20, 20);
  const RECT first{2, 2, 20, 20}, second{4, 4, 30, 30};
  std::atomic<bool> stop{false};

  auto worker = [&] {
    test::TDibDC dc(32, 32);
    HRGN mine = CreateRectRgn(0, 0, 0, 0);
    SelectObject(dc.DC, pen);
    SelectObject(dc.DC, hatch);
    const RECT all{0, 0, 32, 32};
    for (int i = 0; i < 100; ++i) {
      SelectClipRgn(dc.DC, shared);
      RECT box;
      GetClipBox(dc.DC, &box);
      EXPECT_TRUE(box == first || box == second);
      EXPECT_NE(CombineRgn(mine, shared, mine, RGN_OR), ERROR);
      Rectangle(dc.DC, i % 7, 1, 28, 26);
      Ellipse(dc.DC, 3, i % 5, 30, 31);
      FillRect(dc.DC, &all, GetSysColorBrush(COLOR_BTNFACE));
      const COLORREF face = GetPixel(dc.DC, box.Left, box.Top);
      EXPECT_TRUE(face == RGB(192, 192, 192) || face == RGB(10, 20, 30));
    }
    SelectObject(dc.DC, GetStockObject(BLACK_PEN));
    SelectObject(dc.DC, GetStockObject(WHITE_BRUSH));
    DeleteObject(mine);
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) threads.emplace_back(worker);
  std::thread changer([&] {
    const int index = COLOR_BTNFACE;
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
  for (auto& t : threads) t.join();
  stop.store(true);
  changer.join();
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(hatch));
  EXPECT_TRUE(DeleteObject(shared));
}

}  // namespace
}  // namespace plat
