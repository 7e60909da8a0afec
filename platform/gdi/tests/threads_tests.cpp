// The handle table under two threads: run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gdi/bitmap_move.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/tests/gdi_test_support.h"

namespace plat {
namespace {

using test::MakeInfo;
using test::TInfo;

TEST(ThreadsGdi, CreateSelectDrawDeleteOnTwoThreads) {
  // Shared between the threads: a palette both read and write, stock
  // objects both select, and a queue of handles one thread makes and the
  // other deletes.
  struct {
    WORD version, count;
    PALETTEENTRY e[4];
  } lp{0x300, 4, {}};
  HPALETTE shared = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
  std::mutex queueLock;
  std::deque<HGDIOBJ> handed;
  std::atomic<int> failures{0};
  std::atomic<bool> producing{true};

  auto worker = [&](int id) {
    for (int i = 0; i < 150; ++i) {
      TInfo info = MakeInfo(16, -8, 32);
      HDC dc = CreateCompatibleDC(nullptr);
      void* bits = nullptr;
      HBITMAP bmp = CreateDIBSection(dc, info.Get(), DIB_RGB_COLORS, &bits, nullptr, 0);
      HGDIOBJ oldBmp = SelectObject(dc, bmp);
      HBRUSH brush = CreateSolidBrush(RGB(uint8_t(id), uint8_t(i), 7));
      HGDIOBJ oldBrush = SelectObject(dc, brush);
      SelectPalette(dc, shared, 0);
      PALETTEENTRY e{uint8_t(i), uint8_t(id), 0, 0};
      SetPaletteEntries(shared, uint32_t(id), 1, &e);
      PALETTEENTRY back[4];
      if (GetPaletteEntries(shared, 0, 4, back) != 4) ++failures;
      PatBlt(dc, 0, 0, 16, 8, PATCOPY);
      HDC copy = CreateCompatibleDC(dc);
      HBITMAP target = CreateCompatibleBitmap(dc, 16, 8);
      HGDIOBJ oldTarget = SelectObject(copy, target);
      BitBlt(copy, 0, 0, 16, 8, dc, 0, 0, SRCCOPY);
      uint32_t px = static_cast<uint32_t*>(bits)[5];
      if (px != (uint32_t(id) << 16 | uint32_t(i & 0xFF) << 8 | 7)) ++failures;
      SelectObject(dc, GetStockObject(BLACK_BRUSH));
      SelectObject(copy, oldTarget);
      SelectObject(dc, oldBrush);
      SelectObject(dc, oldBmp);
      if (!DeleteObject(brush) || !DeleteObject(bmp) || !DeleteObject(target)) ++failures;
      DeleteDC(copy);
      DeleteDC(dc);
      if (GetObjectType(bmp) != 0 || GetObjectType(brush) != 0) ++failures;
      if (id == 0) {
        std::lock_guard<std::mutex> g(queueLock);
        handed.push_back(CreateSolidBrush(RGB(1, 1, 1)));
      }
    }
  };
  std::thread consumer([&] {
    for (;;) {
      HGDIOBJ h = nullptr;
      {
        std::lock_guard<std::mutex> g(queueLock);
        if (!handed.empty()) {
          h = handed.front();
          handed.pop_front();
        } else if (!producing) {
          return;
        }
      }
      if (h == nullptr) {
        std::this_thread::yield();
        continue;
      }
      if (GetObjectType(h) != OBJ_BRUSH || !DeleteObject(h) || GetObjectType(h) != 0) ++failures;
    }
  });
  std::thread a(worker, 0), b(worker, 1);
  a.join();
  b.join();
  producing = false;
  consumer.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_TRUE(DeleteObject(shared));
}

}  // namespace
}  // namespace plat

namespace plat {
namespace {

// One thread keeps rebuilding a bitmap under its handle (a new size each
// time, as a picture does when resized) while another reads it through the
// handle: every reader sees one whole state, never a surface being freed.
TEST(ThreadsGdi, BitmapRebuiltUnderItsHandleWhileAnotherThreadReadsIt) {
  HBITMAP shared = CreateBitmap(4, 4, 1, 32, nullptr);
  ASSERT_NE(shared, nullptr);
  std::atomic<bool> running{true};
  std::atomic<int> failures{0};

  std::thread resizer([&] {
    for (int i = 0; i < 400; ++i) {
      const int side = 64 + (i % 5) * 32;
      TInfo info = MakeInfo(side, side, 32);
      HBITMAP next = (i & 1) ? CreateDIBSection(nullptr, info.Get(), DIB_RGB_COLORS, nullptr,
                                                nullptr, 0)
                             : CreateBitmap(side, side, 1, 32, nullptr);
      if (!next || !MoveBitmapContents(shared, next)) ++failures;
    }
    running = false;
  });
  int reads = 0;
  while (running || reads == 0) {
    DIBSECTION ds{};
    const int got = GetObject(shared, sizeof ds, &ds);
    if (got != int(sizeof(BITMAP)) && got != int(sizeof ds)) ++failures;
    if (ds.dsBm.bmWidth != ds.dsBm.bmHeight) ++failures;  // a square, whatever its size
    TInfo info = MakeInfo(192, -192, 32);
    std::vector<uint32_t> pixels(192 * 192);
    HDC dc = CreateCompatibleDC(nullptr);
    GetDIBits(dc, shared, 0, 192, pixels.data(), info.Get(), DIB_RGB_COLORS);
    SetDIBits(dc, shared, 0, 192, pixels.data(), info.Get(), DIB_RGB_COLORS);
    DeleteDC(dc);
    HBRUSH brush = CreatePatternBrush(shared);
    if (!brush || !DeleteObject(brush)) ++failures;
    ++reads;
  }
  resizer.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_TRUE(DeleteObject(shared));
}

// The colour table of a DIB section changes while another thread reads the
// bitmap through its handle: every reader sees one whole table, and the DC
// that changed it draws with the new one at once.
TEST(ThreadsGdi, ColourTableChangedWhileAnotherThreadReadsIt) {
  constexpr int kSide = 16;
  test::TDibDC dib(kSide, kSide, 8);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) dib.SetRaw(x, y, uint32_t(y * kSide + x));
  const COLORREF colours[2] = {RGB(200, 10, 10), RGB(10, 10, 200)};
  auto tableOf = [](COLORREF c) {
    std::vector<RGBQUAD> table(256, RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0});
    return table;
  };
  const std::vector<RGBQUAD> tables[2] = {tableOf(colours[0]), tableOf(colours[1])};
  SetDIBColorTable(dib.DC, 0, 256, tables[0].data());
  std::atomic<bool> running{true};
  std::atomic<int> failures{0};

  std::thread reader([&] {
    int reads = 0;
    while (running || reads == 0) {
      TInfo info = MakeInfo(kSide, -kSide, 32);
      std::vector<uint32_t> pixels(kSide * kSide);
      HDC dc = CreateCompatibleDC(nullptr);
      if (GetDIBits(dc, dib.Bitmap, 0, kSide, pixels.data(), info.Get(), DIB_RGB_COLORS) != kSide)
        ++failures;
      DeleteDC(dc);
      for (uint32_t p : pixels)
        if (p != pixels[0]) ++failures;  // a table half old, half new
      DIBSECTION ds{};
      if (GetObject(dib.Bitmap, sizeof ds, &ds) != int(sizeof ds)) ++failures;
      HBRUSH brush = CreatePatternBrush(dib.Bitmap);
      if (!brush || !DeleteObject(brush)) ++failures;
      ++reads;
    }
  });
  for (int i = 0; i < 300; ++i) {
    const int k = i & 1;
    if (SetDIBColorTable(dib.DC, 0, 256, tables[k].data()) != 256) ++failures;
    if (GetPixel(dib.DC, 5, 7) != colours[k]) ++failures;
    RGBQUAD back{};
    if (GetDIBColorTable(dib.DC, 255, 1, &back) != 1 || back.rgbBlue != tables[k][0].rgbBlue)
      ++failures;
  }
  running = false;
  reader.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace plat
