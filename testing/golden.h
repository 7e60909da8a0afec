// Golden pictures: a window's or a bitmap's pixels compared with a PNG
// committed beside the tests (header only; for test executables that link
// platform/user, whose headless backend reads and writes PNG through
// libpng).
//
//   EXPECT_TRUE(ztest::MatchesGolden(Form->GetHandle(), "golden/form.png"));
//   ztest::ExpectMatchesGolden(Bitmap.GetHandle(), "golden/dither.png", 2);
//
// A relative golden path names a file in the test program's tests/ folder
// of the source tree (TestsFile, testing/tests_folder.h), so the program may
// be started from any folder. On a difference the actual picture is written beside
// the golden one as NAME.actual.png and the failure names the first
// differing pixel and how many differ. A missing golden is written instead
// when ZANDREL_WRITE_GOLDEN is set, so a new picture is made by running its
// test once that way and looking at it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/user/backends/headless/headless.h"
#include "testing/tests_folder.h"

namespace ztest {

using TPicturePixels = plat::headless::TScreenshot;

// The pixels of a bitmap of any format as rgb32 rows, top down; false when
// the handle is not a bitmap.
inline bool CaptureBitmap(plat::HBITMAP Bitmap, TPicturePixels& Shot) {
  plat::BITMAP Info{};
  if (Bitmap == nullptr || plat::GetObject(Bitmap, sizeof(Info), &Info) == 0) return false;
  plat::BITMAPINFO Format{};
  Format.bmiHeader.biSize = sizeof(Format.bmiHeader);
  Format.bmiHeader.biWidth = Info.bmWidth;
  Format.bmiHeader.biHeight = -Info.bmHeight;  // top down
  Format.bmiHeader.biPlanes = 1;
  Format.bmiHeader.biBitCount = 32;
  Format.bmiHeader.biCompression = plat::BI_RGB;
  Shot.Width = Info.bmWidth;
  Shot.Height = Info.bmHeight;
  Shot.Pixels.assign(size_t(Info.bmWidth) * size_t(Info.bmHeight), 0);
  plat::HDC Dc = plat::CreateCompatibleDC(nullptr);
  const int Lines = plat::GetDIBits(Dc, Bitmap, 0, plat::UINT(Info.bmHeight), Shot.Pixels.data(),
                                    &Format, plat::DIB_RGB_COLORS);
  plat::DeleteDC(Dc);
  if (Lines != Info.bmHeight) return false;
  for (uint32_t& p : Shot.Pixels) p &= 0x00FFFFFF;
  return true;
}

namespace detail {

inline int ChannelDistance(uint32_t A, uint32_t B) {
  int Most = 0;
  for (int Shift = 0; Shift < 24; Shift += 8) {
    const int d = std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF));
    if (d > Most) Most = d;
  }
  return Most;
}

inline std::string Hex(uint32_t Rgb) {
  char Text[16];
  std::snprintf(Text, sizeof(Text), "#%06X", unsigned(Rgb & 0xFFFFFF));
  return Text;
}

}  // namespace detail

// Actual against the PNG Golden: the same size, and no channel of any pixel
// further than Tolerance from the golden one.
inline ::testing::AssertionResult MatchesGolden(const TPicturePixels& Actual,
                                                const std::string& Name, int Tolerance = 0) {
  const std::string Golden = TestsFile(Name);
  if (!std::filesystem::exists(Golden) && std::getenv("ZANDREL_WRITE_GOLDEN") != nullptr) {
    if (!plat::headless::SavePng(Actual, Golden))
      return ::testing::AssertionFailure() << "cannot write the golden picture " << Golden;
    return ::testing::AssertionSuccess() << "wrote " << Golden;
  }
  TPicturePixels Expected;
  std::string Problem;
  if (!plat::headless::LoadPng(Golden, Expected)) {
    Problem = "cannot read " + Golden;
  } else if (Expected.Width != Actual.Width || Expected.Height != Actual.Height) {
    Problem = "the picture is " + std::to_string(Actual.Width) + "x" +
              std::to_string(Actual.Height) + ", " + Golden + " is " +
              std::to_string(Expected.Width) + "x" + std::to_string(Expected.Height);
  } else {
    size_t Count = 0;
    size_t First = 0;
    for (size_t i = 0; i < Actual.Pixels.size(); ++i)
      if (detail::ChannelDistance(Actual.Pixels[i], Expected.Pixels[i]) > Tolerance)
        if (Count++ == 0) First = i;
    if (Count == 0) return ::testing::AssertionSuccess();
    const int x = int(First % size_t(Actual.Width));
    const int y = int(First / size_t(Actual.Width));
    Problem = std::to_string(Count) + " pixel(s) differ from " + Golden + "; the first at (" +
              std::to_string(x) + ", " + std::to_string(y) + ") is " +
              detail::Hex(Actual.Pixels[First]) + ", expected " +
              detail::Hex(Expected.Pixels[First]);
  }
  const std::string Out = Golden + ".actual.png";
  plat::headless::SavePng(Actual, Out);
  return ::testing::AssertionFailure() << Problem << " (see " << Out << ")";
}

// A window with its frame and children, as its backing store holds them.
inline ::testing::AssertionResult MatchesGolden(plat::HWND Wnd, const std::string& Golden,
                                                int Tolerance = 0) {
  TPicturePixels Actual;
  if (!plat::headless::CaptureWindow(Wnd, Actual))
    return ::testing::AssertionFailure() << "cannot capture the window for " << Golden;
  return MatchesGolden(Actual, Golden, Tolerance);
}

inline ::testing::AssertionResult MatchesGolden(plat::HBITMAP Bitmap, const std::string& Golden,
                                                int Tolerance = 0) {
  TPicturePixels Actual;
  if (!CaptureBitmap(Bitmap, Actual))
    return ::testing::AssertionFailure() << "cannot read the bitmap for " << Golden;
  return MatchesGolden(Actual, Golden, Tolerance);
}

// EXPECT_TRUE(MatchesGolden(...)), for tests that name the picture in a
// SCOPED_TRACE or need no line of their own.
template <class TSubject>
void ExpectMatchesGolden(const TSubject& Subject, const std::string& Golden, int Tolerance = 0) {
  EXPECT_TRUE(MatchesGolden(Subject, Golden, Tolerance));
}

}  // namespace ztest
