// The editor's road (load, reduce to 256 colours, copy the bitmap) over
// pictures another program made: ImageMagick writes each format, and the
// component's pixels before the reduction must be ImageMagick's own
// reading of the same file. Then the files the component refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/pictor_proc.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/io/pictor_io.h"
#include "imaging/view/pictor.h"
#include "imaging/view/tests/imaging_view_test_support.h"
#include "platform/forms/forms.h"
#include "platform/graphics/bitmap.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

using namespace imaging;

namespace {

constexpr Integer kWidth = 41;
constexpr Integer kHeight = 27;

class PictorPeerTest : public viewtest::TViewFixture {
 protected:
  void SetUp() override {
    TViewFixture::SetUp();
    if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    FForm = MakeForm();
    FPictor = PlaceView<TPictor>(FForm.get(), 69, 57);
    FPictor->SetVisible(false);
    // The source every file is made from: far more than 256 colours.
    std::string Ppm = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    for (Integer y = 0; y < kHeight; ++y)
      for (Integer x = 0; x < kWidth; ++x) {
        Ppm += char(x * 6 + y);
        Ppm += char(y * 9 + (x & 3) * 20);
        Ppm += char((x * y) & 0xFF);
      }
    ztest::WriteFile(FFolder / "source.ppm", Ppm);
  }
  void TearDown() override {
    FForm.reset();
    TViewFixture::TearDown();
  }
  // ImageMagick's convert from the source with Options into Leaf.
  std::string Make(const std::string& Leaf, const std::vector<std::string>& Options) {
    std::vector<std::string> Args{"convert", FFolder / "source.ppm"};
    Args.insert(Args.end(), Options.begin(), Options.end());
    Args.push_back(FFolder / Leaf);
    EXPECT_EQ(ztest::RunProgram(Args).Status, 0) << Leaf;
    return FFolder / Leaf;
  }
  // ImageMagick's reading of a file as rows of 8-bit RGB, turned the way
  // the file says its rows run (without -auto-orient a Targa file stored
  // bottom-up would come out upside down).
  static std::string PeerRGB(const std::string& Name) {
    const ztest::TRun Run = ztest::RunProgram(
        {"convert", Name + "[0]", "-auto-orient", "-alpha", "off", "-depth", "8", "rgb:-"});
    return Run.Status == 0 ? Run.Output : std::string();
  }

  ztest::TTempFolder FFolder;
  std::unique_ptr<TForm> FForm;
  TPictor* FPictor = nullptr;
};

// The peak signal-to-noise ratio of Image against RGB rows of its size, in
// decibels (infinite when equal).
double Psnr(TPxBitmap& Image, const std::string& Rgb) {
  double Sum = 0;
  for (Integer y = 0; y < Image.GetHeight(); ++y)
    for (Integer x = 0; x < Image.GetWidth(); ++x) {
      const TPxRGBTriple P = Image.GetPixelRGB(x, y);
      const size_t i = (size_t(y) * Image.GetWidth() + x) * 3;
      const double D[3] = {double(P.Red) - Byte(Rgb[i]), double(P.Green) - Byte(Rgb[i + 1]),
                           double(P.Blue) - Byte(Rgb[i + 2])};
      Sum += D[0] * D[0] + D[1] * D[1] + D[2] * D[2];
    }
  if (Sum == 0) return INFINITY;
  const double Mse = Sum / (3.0 * Image.GetWidth() * Image.GetHeight());
  return 10 * std::log10(255.0 * 255.0 / Mse);
}

}  // namespace

TEST_F(PictorPeerTest, ImageMagicksPicturesReadAsImageMagickReadsThemAndComeOutReduced) {
  // JPEG decoders may round their colour conversion and upsampling
  // differently; 40 dB is far closer than any wrong reading gets.
  constexpr double kJpegPsnr = 40;
  struct {
    const char* Leaf;
    std::vector<std::string> Options;
    bool OneBit;
  } const Cases[] = {
      {"a.png", {}, false},
      {"a.jpg", {"-quality", "90"}, false},
      {"a.pcx", {}, false},
      {"a.tga", {}, false},
      {"top.tga", {"-orient", "TopLeft"}, false},
      {"a.tif", {"-compress", "none"}, false},
      {"lzw.tif", {"-compress", "lzw"}, false},
      {"a.ppm", {}, false},
      {"a.pgm", {"-colorspace", "gray"}, false},
      {"bw.png", {"-monochrome", "-define", "png:bit-depth=1"}, true},
      {"bw.tif", {"-monochrome", "-depth", "1", "-compress", "none"}, true},
      {"a.pbm", {"-monochrome"}, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Leaf);
    const std::string Name = Make(C.Leaf, C.Options);
    const std::string Peer = PeerRGB(Name);
    ASSERT_EQ(Peer.size(), size_t(kWidth) * kHeight * 3);

    FPictor->LoadFromFile(Name);
    ASSERT_FALSE(FPictor->GetIO()->AbortFlag);
    TPxBitmap* Image = FPictor->GetPxBitmap();
    ASSERT_EQ(Image->GetWidth(), kWidth);
    ASSERT_EQ(Image->GetHeight(), kHeight);
    const double Quality = Psnr(*Image, Peer);
    if (std::string(C.Leaf) == "a.jpg")
      EXPECT_GE(Quality, kJpegPsnr);
    else
      EXPECT_EQ(Quality, INFINITY);

    FPictor->ConvertTo(256, 0);
    TBitmap Frame;
    Frame.Assign(FPictor->GetBitmap());
    EXPECT_EQ(Frame.GetWidth(), kWidth);
    EXPECT_EQ(Frame.GetHeight(), kHeight);
    if (C.OneBit) {
      EXPECT_EQ(Image->GetPixelFormat(), pxpk1Bit);
      EXPECT_EQ(Frame.GetPixelFormat(), pf1bit);
    } else {
      EXPECT_EQ(Frame.GetPixelFormat(), pf24bit);
      EXPECT_LE(viewtest::DistinctColors(Frame), 256u);
    }
  }
}

TEST_F(PictorPeerTest, RefusedFilesLeaveTheAbortFlagAndAnEmptyView) {
  const std::string Good = Make("good.png", {});
  const std::string Png = ztest::ReadFile(Good);
  const std::string Tiff = ztest::ReadFile(Make("good.tif", {"-compress", "none"}));
  // A real picture under every extension the editor takes but nothing
  // reads, so only the extension decides.
  for (const char* Ext : {".xyz", ".jif", ".dcx", ".ljp", ".pic", ".wpg", ".avi"})
    ztest::WriteFile(FFolder / (std::string("a") + Ext), Png);
  ztest::WriteFile(FFolder / "cut.png", Png.substr(0, Png.size() / 2));
  ztest::WriteFile(FFolder / "cut.tif", Tiff.substr(0, Tiff.size() / 2));
  std::string Garbage;
  for (Integer i = 0; i < 4000; ++i) Garbage += char((i * 7919 + 13) >> 3);
  ztest::WriteFile(FFolder / "garbage.tga", Garbage);
  ztest::WriteFile(FFolder / "garbage.pcx", Garbage);
  ztest::WriteFile(FFolder / "garbage.tif", "II*\0" + Garbage);
  for (const char* Leaf : {"a.xyz", "a.jif", "a.dcx", "a.ljp", "a.pic", "a.wpg", "a.avi", "cut.png",
                           "cut.tif", "garbage.tga", "garbage.pcx", "garbage.tif"}) {
    SCOPED_TRACE(Leaf);
    FPictor->LoadFromFile(Good);
    ASSERT_EQ(FPictor->GetPxBitmap()->GetWidth(), kWidth);
    EXPECT_NO_THROW(FPictor->LoadFromFile(FFolder / Leaf));
    EXPECT_TRUE(FPictor->GetIO()->AbortFlag);
    EXPECT_TRUE(FPictor->IsEmpty());
    EXPECT_EQ(FPictor->GetBitmap()->GetWidth(), 0);
  }
}
