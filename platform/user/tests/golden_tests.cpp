// The shared golden comparison: what it accepts, and what a failure tells.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gdi/gdi.h"
#include "testing/golden.h"
#include "testing/temp_folder.h"
#include "testing/tests_folder.h"

namespace plat {
namespace {

// A 4 x 3 32-bit bitmap whose pixels the test writes (rgb32, top down).
struct TSmallBitmap {
  HBITMAP Handle = nullptr;
  uint32_t* Bits = nullptr;
  // The negative biHeight makes the rows run top down, which is why At indexes y * 4 + x.
  TSmallBitmap() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = -3;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    Handle = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    Bits = static_cast<uint32_t*>(p);
    // Pixel i gets 0x102030 times i, so each of the 12 pixels differs and (3, 2) holds index 11.
    for (int i = 0; i < 12; ++i) Bits[i] = 0x102030u * uint32_t(i);
  }
  ~TSmallBitmap() { DeleteObject(Handle); }
  uint32_t& At(int x, int y) { return Bits[y * 4 + x]; }
};

TEST(GoldenComparison, MatchesWithinToleranceAndNamesTheFirstDifference) {
  ztest::TTempFolder folder;
  const std::string golden = folder / "small.png";
  TSmallBitmap bitmap;
  ztest::TPicturePixels shot;
  // The capture must give back the pixels as written, checked at the last pixel.
  ASSERT_TRUE(ztest::CaptureBitmap(bitmap.Handle, shot));
  EXPECT_EQ(shot.At(3, 2), 0x102030u * 11);
  ASSERT_TRUE(headless::SavePng(shot, golden));
  EXPECT_TRUE(ztest::MatchesGolden(bitmap.Handle, golden));
  // A match leaves no .actual.png beside the golden.
  EXPECT_FALSE(std::filesystem::exists(golden + ".actual.png"));

  bitmap.At(1, 1) += 0x000003;  // blue 3 further
  bitmap.At(3, 2) ^= 0x020000;  // red 2 off
  struct TCase {
    int Tolerance;
    bool Match;
  } cases[] = {{0, false}, {2, false}, {3, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Tolerance);
    const ::testing::AssertionResult r = ztest::MatchesGolden(bitmap.Handle, golden, c.Tolerance);
    EXPECT_EQ(bool(r), c.Match);
  }
  // With the default tolerance the message counts both changed pixels and names (1, 1) as the
  // first in row order. The captured picture is written to .actual.png, so its (1, 1) holds the
  // changed value.
  const std::string message = ztest::MatchesGolden(bitmap.Handle, golden).message();
  EXPECT_NE(message.find("2 pixel(s) differ"), std::string::npos) << message;
  EXPECT_NE(message.find("the first at (1, 1)"), std::string::npos) << message;
  ztest::TPicturePixels written;
  ASSERT_TRUE(headless::LoadPng(golden + ".actual.png", written));
  EXPECT_EQ(written.At(1, 1), bitmap.At(1, 1));
}

TEST(GoldenComparison, OtherSizeOrMissingGoldenFails) {
  ztest::TTempFolder folder;
  TSmallBitmap bitmap;
  // A 5 x 3 golden against the 4 x 3 bitmap must fail, and the message must give the bitmap's
  // size.
  ztest::TPicturePixels wide{5, 3, std::vector<uint32_t>(15, 0)};
  ASSERT_TRUE(headless::SavePng(wide, folder / "wide.png"));
  const ::testing::AssertionResult sized = ztest::MatchesGolden(bitmap.Handle, folder / "wide.png");
  EXPECT_FALSE(sized);
  EXPECT_NE(std::string(sized.message()).find("4x3"), std::string::npos) << sized.message();
  if (std::getenv("ZANDREL_WRITE_GOLDEN") == nullptr) {
    EXPECT_FALSE(ztest::MatchesGolden(bitmap.Handle, folder / "none.png"));
  }
  // A null bitmap fails rather than matching.
  EXPECT_FALSE(ztest::MatchesGolden(HBITMAP(nullptr), folder / "wide.png"));
}

// A relative name is found in the program's tests folder of the source
// tree, so a test program started from another folder finds its pictures.
TEST(GoldenComparison, RelativeNamesAreFoundFromAnyWorkingFolder) {
  ztest::TTempFolder folder;
  const std::filesystem::path started = std::filesystem::current_path();
  // The working folder is moved to an empty temporary one, so only the tests-folder lookup can
  // find the picture.
  std::filesystem::current_path(folder.Path());
  ztest::TPicturePixels shot;
  const bool read = headless::LoadPng(ztest::TestsFile("golden/bordered_window.png"), shot);
  const ::testing::AssertionResult same = ztest::MatchesGolden(shot, "golden/bordered_window.png");
  // The folder is restored before any ASSERT, since a failed ASSERT returns early and would leave
  // the process in the temporary folder.
  std::filesystem::current_path(started);
  ASSERT_TRUE(read);
  EXPECT_TRUE(same);
  // An absolute name comes back unchanged.
  EXPECT_EQ(ztest::TestsFile("/abs/x.png"), "/abs/x.png");
}

}  // namespace
}  // namespace plat
