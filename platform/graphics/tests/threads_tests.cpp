/*
 * Tests bitmaps and canvases used from several threads: workers each building and saving a bitmap
 * of their own, workers sharing one canvas under its Lock and Unlock, two threads racing for a
 * bitmap's first canvas, and a palette swapped while another thread reads the bitmap's handle.
 * Every test joins all its threads before checking results.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/rtl/streams.h"
#include "testing/picture_support.h"

using namespace plat;
using namespace ztest;

namespace {

TEST(ThreadsBitmap, CreatedAndDrawnOnWorkers) {
  constexpr int kWorkers = 4;
  // Each worker writes only to its own stream, Results[i].
  std::vector<TMemoryStream> Results(kWorkers);
  std::vector<std::thread> Workers;
  for (int i = 0; i < kWorkers; ++i) {
    Workers.emplace_back([i, &Results] {
      TBitmap B;
      B.SetPixelFormat(pf24bit);
      B.SetSize(32, 16);
      TCanvas* C = B.GetCanvas();
      C->Lock();
      C->GetBrush()->SetColor(TColor(RGB(uint8_t(i * 40), 0, 0)));
      C->FillRect(Rect(0, 0, 32, 16));
      C->GetPen()->SetColor(clBlue);
      C->MoveTo(0, i);
      C->LineTo(32, i);
      C->Unlock();
      // The 8-bit conversion comes after drawing; the checks then show it kept pure blue on row i
      // and the red fill on row i + 1, e.g. worker 3: blue at y 3, RGB(120, 0, 0) at y 4.
      B.SetPixelFormat(pf8bit);
      B.SaveToStream(&Results[size_t(i)]);
    });
  }
  for (std::thread& t : Workers) t.join();
  for (int i = 0; i < kWorkers; ++i) {
    Results[size_t(i)].SetPosition(0);
    TBitmap B;
    B.LoadFromStream(&Results[size_t(i)]);
    EXPECT_EQ(B.GetPixelFormat(), pf8bit);
    EXPECT_EQ(B.GetCanvas()->GetPixel(5, i), clBlue);
    EXPECT_NE(B.GetCanvas()->GetPixel(5, (i + 1) % 16), clBlue);
  }
}

// Worker i owns rows 2i and 2i + 1. The brush belongs to the shared canvas, so the lock spans
// SetColor, FillRect and the read-back; a mismatch means another thread changed the brush between
// them.
TEST(ThreadsBitmap, SharedCanvasUnderLock) {
  TBitmap Shared;
  MakeBitmap24(Shared, 8, 8);
  TCanvas* C = Shared.GetCanvas();
  std::atomic<int> Mismatches{0};
  std::vector<std::thread> Workers;
  for (int i = 0; i < 4; ++i) {
    Workers.emplace_back([&, i] {
      const TColor Mine = TColor(RGB(uint8_t(10 + i), 0, 0));
      for (int Round = 0; Round < 50; ++Round) {
        C->Lock();
        C->GetBrush()->SetColor(Mine);
        C->FillRect(Rect(0, 2 * i, 8, 2 * i + 2));
        if (C->GetPixel(7, 2 * i + 1) != Mine) ++Mismatches;
        C->Unlock();
      }
    });
  }
  for (std::thread& t : Workers) t.join();
  EXPECT_EQ(Mismatches.load(), 0);
  // Each pair of rows holds its owner's colour, e.g. rows 6 and 7 RGB(13, 0, 0).
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(Pixel24(Shared, 3, 2 * i), TColor(RGB(uint8_t(10 + i), 0, 0)));

  // TryLock fails while another thread holds the lock.
  C->Lock();
  bool Got = true;
  // The other thread tries and is joined while this one still holds the lock.
  std::thread([&] { Got = C->TryLock(); }).join();
  EXPECT_FALSE(Got);
  C->Unlock();
}

// Go lets both threads ask at once; over 20 rounds they must get the same canvas, and later calls
// that one too.
TEST(ThreadsBitmap, FirstCanvasRequestsFromTwoThreadsShareOneCanvas) {
  for (int Round = 0; Round < 20; ++Round) {
    TBitmap B;
    std::atomic<bool> Go{false};
    TCanvas* Seen[2] = {nullptr, nullptr};
    std::vector<std::thread> Workers;
    for (int t = 0; t < 2; ++t)
      Workers.emplace_back([&, t] {
        while (!Go) std::this_thread::yield();
        Seen[t] = B.GetCanvas();
      });
    Go = true;
    for (std::thread& w : Workers) w.join();
    EXPECT_EQ(Seen[0], Seen[1]);
    EXPECT_EQ(Seen[0], B.GetCanvas());
  }
}

// A new palette goes in while another thread reads the bitmap through its
// handle: the reader sees one whole colour table, old or new, and a DC the
// handle is selected into shows the new colours at once.
TEST(ThreadsBitmap, PaletteChangedWhileAnotherThreadReadsTheHandle) {
  constexpr int kSide = 16;
  TBitmap B;
  B.SetPixelFormat(pf8bit);
  B.SetSize(kSide, kSide);
  // Pixel (x, y) takes index y * 16 + x, so each of the 256 entries is used once.
  for (int y = 0; y < kSide; ++y) {
    auto* Row = static_cast<uint8_t*>(B.GetScanLine(y));
    for (int x = 0; x < kSide; ++x) Row[x] = uint8_t(y * kSide + x);
  }
  const COLORREF Colors[2] = {RGB(200, 10, 10), RGB(10, 10, 200)};
  // Every palette repeats one colour, so a whole table gives a single-colour picture and a mixed
  // one shows as pixels unlike the first.
  B.SetPalette(MakePalette(std::vector<COLORREF>(256, Colors[1])));
  const HBITMAP Handle = B.GetHandle();
  HDC Dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ Old = SelectObject(Dc, Handle);
  ASSERT_NE(Old, nullptr);
  std::atomic<bool> Running{true};
  std::atomic<int> Failures{0};

  std::thread Reader([&] {
    int Reads = 0;
    // Reads == 0 makes the reader read at least once even if the writer finishes first.
    while (Running || Reads == 0) {
      struct {
        BITMAPINFOHEADER Header;
        RGBQUAD Colors[256];
      } Info{};
      Info.Header.biSize = sizeof(BITMAPINFOHEADER);
      Info.Header.biWidth = kSide;
      // A negative height asks for top-down rows.
      Info.Header.biHeight = -kSide;
      Info.Header.biPlanes = 1;
      Info.Header.biBitCount = 32;
      std::vector<uint32_t> Pixels(kSide * kSide);
      HDC Probe = CreateCompatibleDC(nullptr);
      if (GetDIBits(Probe, Handle, 0, kSide, Pixels.data(),
                    reinterpret_cast<BITMAPINFO*>(&Info), DIB_RGB_COLORS) != kSide)
        ++Failures;
      DeleteDC(Probe);
      for (uint32_t p : Pixels)
        if (p != Pixels[0]) ++Failures;  // a table half old, half new
      ++Reads;
    }
  });
  for (int i = 0; i < 200; ++i) {
    const COLORREF Color = Colors[i & 1];
    B.SetPalette(MakePalette(std::vector<COLORREF>(256, Color)));
    if (GetPixel(Dc, 3, 9) != Color) ++Failures;
  }
  Running = false;
  Reader.join();
  EXPECT_EQ(Failures.load(), 0);
  SelectObject(Dc, Old);
  DeleteDC(Dc);
}

}  // namespace
