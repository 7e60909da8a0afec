// The input/output component's metafile import: the rendered size (kept
// proportions, the cap), the whole picture kept to its last row and column,
// the background under it, and the parameters it reports.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_utils.h"
#include "imaging/io/file_formats.h"
#include "imaging/io/pictor_io.h"
#include "imaging/io/tests/imaging_io_test_support.h"
#include "platform/gdi/gdi.h"
#include "testing/controls_fixture.h"
#include "testing/metafile_builder.h"
#include "testing/temp_folder.h"

using namespace imaging;
using namespace iotest;
using ztest::TEmfBuilder;
using ztest::TWmfBuilder;

namespace {

constexpr uint16_t kWmfSetWindowExt = 0x020C;
constexpr uint16_t kWmfCreateBrush = 0x02FC;
constexpr uint16_t kWmfCreatePen = 0x02FA;
constexpr uint16_t kWmfSelect = 0x012D;
constexpr uint16_t kWmfRectangle = 0x041B;
constexpr uint32_t kEmfSaveDC = 33;

// A placeable metafile of Width x Height pixels at 96 an inch, red from its
// top-left corner to a little past (Right, Bottom), the rest not drawn.
TBytes RedWmf(int Width, int Height, int Right, int Bottom) {
  TWmfBuilder W;
  W.Record(kWmfSetWindowExt, {Height, Width})
      .Record(kWmfCreateBrush, {BS_SOLID, 0x00FF, 0, 0})
      .Record(kWmfSelect, {0})
      .Record(kWmfCreatePen, {PS_NULL, 0, 0, 0, 0})
      .Record(kWmfSelect, {1})
      // Past the corner: a rectangle without a pen fills up to a pixel
      // short of its sides, wherever scaling puts them.
      .Record(kWmfRectangle, {Bottom + 8, Right + 8, 0, 0});
  return W.Placeable(0, 0, Width, Height, 96, 2);
}

// An enhanced metafile of 400 x 300 pixels at 96 an inch (its frame in
// 0.01 mm), drawing nothing.
TBytes EmptyEmf() { return TEmfBuilder(0, 0, 10583, 7937).Record(kEmfSaveDC, {}).Finish(1); }

class PictorIOMetafile : public ztest::TControlsTest {
 protected:
  void SetUp() override {
    TControlsTest::SetUp();
    FIO = std::make_unique<TPictorIO>(nullptr);
    FIO->SetBackground(TColor(0x00FF00));  // green
    FIO->OnFinishWork = [this](TObject*) { ++FFinished; };
  }
  void TearDown() override {
    FIO.reset();
    TControlsTest::TearDown();
  }
  std::string File(const std::string& Name, const TBytes& Bytes) {
    const std::string Path = FFolder.Path() + "/" + Name;
    ztest::WriteFile(Path, std::string(Bytes.begin(), Bytes.end()));
    return Path;
  }
  TPxRGBTriple Pixel(Integer x, Integer y) {
    return reinterpret_cast<TPxRGBTriple*>(FIO->GetPxBitmap()->GetScanline(y))[x];
  }

  ztest::TTempFolder FFolder;
  std::unique_ptr<TPictorIO> FIO;
  Integer FFinished = 0;
};

bool IsRed(TPxRGBTriple P) { return P.Red == 255 && P.Green == 0 && P.Blue == 0; }
bool IsGreen(TPxRGBTriple P) { return P.Red == 0 && P.Green == 255 && P.Blue == 0; }

TEST_F(PictorIOMetafile, RenderedSizes) {
  const std::string Small = File("small.wmf", RedWmf(400, 300, 400, 300));
  const std::string Large = File("large.wmf", RedWmf(5600, 2800, 5600, 2800));
  struct TCase {
    const std::string* Name;
    Integer W, H;
    Integer Width, Height;
  } const Cases[] = {
      {&Small, -1, -1, 400, 300},    // its own size
      {&Small, 200, -1, 200, 150},   // proportions kept
      {&Small, -1, 150, 200, 150},
      {&Small, 120, 80, 120, 80},    // as asked
      {&Large, -1, -1, 2800, 1400},  // the longer side capped
      {&Small, 3000, 6000, 1400, 2800},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.W) + " x " + std::to_string(C.H));
    FFinished = 0;
    FIO->ImportMetafile(*C.Name, C.W, C.H);
    EXPECT_FALSE(FIO->AbortFlag);
    EXPECT_EQ(FFinished, 1);
    TPxBitmap* B = FIO->GetPxBitmap();
    ASSERT_EQ(B->GetWidth(), C.Width);
    ASSERT_EQ(B->GetHeight(), C.Height);
    EXPECT_EQ(B->GetPixelFormat(), pxpk24RGB);
    EXPECT_EQ(FIO->GetParams()->Width, C.Width);
    EXPECT_EQ(FIO->GetParams()->Height, C.Height);
    // The picture reaches every edge: nothing of it is cut away.
    EXPECT_TRUE(IsRed(Pixel(0, 0)));
    EXPECT_TRUE(IsRed(Pixel(C.Width - 1, C.Height - 1)));
  }
}

TEST_F(PictorIOMetafile, TheBackgroundShowsWhereThePictureDrawsNothing) {
  FIO->ImportMetafile(File("half.wmf", RedWmf(400, 300, 200, 150)), -1, -1);
  ASSERT_EQ(FIO->GetPxBitmap()->GetWidth(), 400);
  EXPECT_TRUE(IsRed(Pixel(10, 10)));
  EXPECT_TRUE(IsGreen(Pixel(399, 299)));
  EXPECT_TRUE(IsGreen(Pixel(300, 20)));
}

TEST_F(PictorIOMetafile, ParametersOfEachKind) {
  ScreenDpiX = 120;
  ScreenDpiY = 110;
  struct TCase {
    std::string Name;
    TBytes Bytes;
    TPxFileType FileType;
  } const Cases[] = {
      {"a.wmf", RedWmf(400, 300, 400, 300), iftWMF},
      {"a.emf", EmptyEmf(), iftEMF},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Name = File(C.Name, C.Bytes);
    FIO->GetParams()->ColorMapCount = 3;
    FIO->ImportMetafile(Name, -1, -1);
    const TIOParamsVals& P = *FIO->GetParams();
    EXPECT_FALSE(FIO->AbortFlag);
    EXPECT_EQ(P.FileType, C.FileType);
    EXPECT_EQ(P.FileName, Name);
    EXPECT_EQ(P.BitsPerSample, 8);
    EXPECT_EQ(P.SamplesPerPixel, 3);
    EXPECT_EQ(P.DpiX, 120);
    EXPECT_EQ(P.DpiY, 110);
    EXPECT_EQ(P.ColorMapCount, 0);
    EXPECT_EQ(P.Width, 400);
    EXPECT_EQ(P.Height, 300);
    EXPECT_FALSE(FIO->GetPxBitmap()->HasAlphaChannel());
  }
  ScreenDpiX = 96;
  ScreenDpiY = 96;
}

TEST_F(PictorIOMetafile, AZeroSideOnlyFinishes) {
  const std::string Name = File("a.wmf", RedWmf(400, 300, 400, 300));
  FIO->GetPxBitmap()->Allocate(7, 5, pxpk24RGB);
  FIO->GetParams()->FileName = "before";
  for (const auto& [W, H] : {std::pair{0, -1}, std::pair{-1, 0}, std::pair{0, 0}}) {
    FFinished = 0;
    FIO->ImportMetafile(Name, W, H);
    EXPECT_FALSE(FIO->AbortFlag);
    EXPECT_EQ(FFinished, 1);
    EXPECT_EQ(FIO->GetPxBitmap()->GetWidth(), 7);
    EXPECT_EQ(FIO->GetParams()->FileName, "before");
  }
}

TEST_F(PictorIOMetafile, AnUnreadableFileRaisesAfterFinishing) {
  FIO->GetPxBitmap()->Allocate(7, 5, pxpk24RGB);
  for (const std::string& Name :
       {File("bad.wmf", TBytes(64, 0x41)), FFolder.Path() + "/missing.wmf"}) {
    SCOPED_TRACE(Name);
    FFinished = 0;
    EXPECT_ANY_THROW(FIO->ImportMetafile(Name, -1, -1));
    EXPECT_EQ(FFinished, 1);
    EXPECT_TRUE(FIO->AbortFlag);
    EXPECT_EQ(FIO->GetPxBitmap()->GetWidth(), 7);
  }
}

}  // namespace
