// The input/output component's metafile import: sizing, the parameters it
// reports and the background under the picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_utils.h"
#include "imaging/io/pictor_io.h"
#include "imaging/io/tests/imaging_io_test_support.h"
#include "imaging/io/tests/pictor_io_test_support.h"
#include "platform/rtl/exceptions.h"
#include "testing/controls_fixture.h"
#include "testing/memory_limit.h"
#include "testing/metafile_builder.h"

using namespace imaging;
using namespace iotest;

namespace {

class PictorIOMetafile : public TPictorIOFixture {
 protected:
  // A placeable metafile of Width x Height pixels at 96 units an inch.
  std::string Wmf(int Width, int Height) {
    const std::string File = FFolder.Path() + "/p" + std::to_string(Width) + ".wmf";
    const ztest::TBytes B = ztest::TWmfBuilder().Placeable(0, 0, Width, Height, 96, 0);
    ztest::WriteFile(File, std::string(B.begin(), B.end()));
    return File;
  }
};

}  // namespace

TEST_F(PictorIOMetafile, SizingTable) {
  // The pictures are of 96 units an inch, the headless display's resolution.
  struct TCase {
    int PictureW, PictureH;
    Integer Width, Height;
    Integer ExpectedW, ExpectedH;
  } Cases[] = {
      {400, 300, -1, -1, 400, 300},   {400, 300, 200, -1, 200, 150},
      {400, 300, -1, 150, 200, 150},  {400, 300, 50, 60, 50, 60},
      {5600, 2800, -1, -1, 2800, 1400}, {300, 6000, -1, -1, 140, 2800},
      {1, 1, -1, -1, 1, 1},
  };
  FIO->SetBackground(0x0000FF);
  for (const TCase& c : Cases) {
    SCOPED_TRACE(testing::Message() << c.PictureW << "x" << c.PictureH << " as " << c.Width << ","
                                    << c.Height);
    FFinished = 0;
    FIO->ImportMetafile(Wmf(c.PictureW, c.PictureH), c.Width, c.Height);
    ASSERT_FALSE(FIO->AbortFlag);
    EXPECT_EQ(FFinished.load(), 1);
    TPxBitmap* Image = FIO->GetPxBitmap();
    EXPECT_EQ(Image->GetWidth(), c.ExpectedW);
    EXPECT_EQ(Image->GetHeight(), c.ExpectedH);
    EXPECT_EQ(FIO->GetParams()->Width, c.ExpectedW);
    // The last row and column are there, in the background colour.
    EXPECT_EQ(RGBToTColor(Image->GetPixelRGB(c.ExpectedW - 1, c.ExpectedH - 1)), 0x0000FFu);
  }
}

TEST_F(PictorIOMetafile, ParametersAndTheWaysIn) {
  FIO->GetParams()->BitsPerSample = 1;
  FIO->ImportMetafile(Wmf(40, 30), -1, -1);
  TIOParamsVals* P = FIO->GetParams();
  EXPECT_EQ(P->FileType, iftWMF);
  EXPECT_EQ(P->BitsPerSample, 8);
  EXPECT_EQ(P->SamplesPerPixel, 3);
  EXPECT_EQ(P->DpiX, ScreenDpiX);
  EXPECT_EQ(P->DpiY, ScreenDpiY);
  EXPECT_EQ(FIO->GetPxBitmap()->GetPixelFormat(), pxpk24RGB);

  // An enhanced metafile (frame in 0.01 mm).
  const ztest::TBytes Emf = ztest::TEmfBuilder(0, 0, 2540, 1270).Finish(1);
  const std::string EmfName = FFolder.Path() + "/a.emf";
  ztest::WriteFile(EmfName, std::string(Emf.begin(), Emf.end()));
  FIO->LoadFromFile(EmfName);
  ASSERT_FALSE(FIO->AbortFlag);
  EXPECT_EQ(P->FileType, iftEMF);
  EXPECT_GT(FIO->GetPxBitmap()->GetWidth(), FIO->GetPxBitmap()->GetHeight());

  // By name and by code, whatever the extension.
  const std::string Odd = FFolder.Path() + "/picture.bin";
  ztest::WriteFile(Odd, ztest::ReadFile(Wmf(20, 10)));
  FIO->LoadFromFileFormat(Odd, iftWMF);
  EXPECT_EQ(FIO->GetPxBitmap()->GetWidth(), 20);
  FIO->LoadFromFile(Wmf(30, 10));
  EXPECT_EQ(FIO->GetPxBitmap()->GetWidth(), 30);
  EXPECT_EQ(P->FileName, FFolder.Path() + "/p30.wmf");
}

TEST_F(PictorIOMetafile, ZeroSidesAndBadFiles) {
  FIO->GetPxBitmap()->Allocate(3, 3, pxpk24RGB);
  FIO->GetParams()->Width = 77;
  FIO->AbortFlag = true;
  FIO->ImportMetafile(Wmf(40, 30), 0, 10);
  EXPECT_FALSE(FIO->AbortFlag);
  EXPECT_EQ(FFinished.load(), 1);
  EXPECT_EQ(FIO->GetPxBitmap()->GetWidth(), 3);
  EXPECT_EQ(FIO->GetParams()->Width, 77);

  // Not a metafile: the error reaches the caller after the finish.
  const std::string Bad = FFolder.Path() + "/bad.wmf";
  ztest::WriteFile(Bad, "not a metafile at all, not at all");
  EXPECT_THROW(FIO->ImportMetafile(Bad, -1, -1), Exception);
  EXPECT_EQ(FFinished.load(), 2);
  EXPECT_EQ(FIO->GetPxBitmap()->GetWidth(), 3);
  // A picture of no size is refused by the metafile reader.
  EXPECT_THROW(FIO->ImportMetafile(Wmf(0, 30), -1, -1), Exception);
  EXPECT_EQ(FFinished.load(), 3);
  EXPECT_EQ(FIO->GetPxBitmap()->GetWidth(), 3);
}

// A picture whose playback runs out of memory is refused: the abort flag
// raised, the image as it was, nothing thrown at the caller. A polyline of
// four million points (16 MB) is imported where the address space may grow
// by enough to read the file and keep it, but not to map the points for
// drawing.
TEST_F(PictorIOMetafile, APlaybackOutOfMemoryIsRefused) {
  if (!ztest::AddressSpaceLimitWorks()) GTEST_SKIP() << "sanitizer allocators ignore address-space limits";
  constexpr int kPoints = 4 << 20;
  constexpr uint32_t kPolyline16 = 87;  // the record of 16-bit points
  const std::string File = FFolder.Path() + "/points.emf";
  {
    ztest::TBytes Points(size_t(kPoints) * 4);
    for (size_t i = 0; i < Points.size(); i += 4) Points[i] = uint8_t(i >> 2);
    ztest::TEmfBuilder B(0, 0, 2540, 1270);
    B.Record(kPolyline16, {0, 0, 0, 0, kPoints}, Points);
    const ztest::TBytes Bytes = B.Finish(1);
    ztest::WriteFile(File, std::string(Bytes.begin(), Bytes.end()));
  }
  FIO->ImportMetafile(Wmf(40, 30), -1, -1);
  ASSERT_FALSE(FIO->AbortFlag);
  const int Status = ztest::RunWithAddressSpaceLimit(uint64_t{kPoints} * 4 * 5 / 2, [&] {
    FIO->ImportMetafile(File, -1, -1);
    return FIO->AbortFlag && FIO->GetPxBitmap()->GetWidth() == 40 ? 0 : 1;
  });
  EXPECT_EQ(Status, 0) << "1: not refused or the image changed, 123: thrown at the caller";
}
