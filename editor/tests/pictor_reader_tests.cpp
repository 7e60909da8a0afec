// Frame pictures read through the image library's compound picture
// component, as the main window reads every picture that is neither GIF nor
// BMP.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "editor/pictor_reader.h"
#include "editor/tests/editor_test_support.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/io/pictor_io.h"
#include "imaging/view/pictor.h"

using namespace editortest;

namespace {

class PictorReaderTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    InitializeUnit(imaging::ImagingViewUnit());
    FForm = std::make_unique<TForm>(nullptr);
    FPictor = new imaging::TPictor(FForm.get());
    FPictor->SetParent(FForm.get());
    FPictor->SetVisible(false);
  }
  void TearDown() override {
    FForm.reset();
    FinalizeUnit(imaging::ImagingViewUnit());
    EditorTest::TearDown();
  }
  std::unique_ptr<TForm> FForm;
  imaging::TPictor* FPictor = nullptr;
};

// A 24-bit PNG of 30 x 20 pixels of about 600 colours.
std::string WritePhoto(const std::string& Name) {
  imaging::TPictorIO Writer(nullptr);
  imaging::TPxBitmap* Image = Writer.GetPxBitmap();
  Image->Allocate(30, 20, imaging::pxpk24RGB);
  for (Integer y = 0; y < 20; ++y) {
    auto* P = reinterpret_cast<imaging::TPxRGBTriple*>(Image->GetScanline(y));
    for (Integer x = 0; x < 30; ++x) P[x] = {Byte(x * 8), Byte(y * 12), Byte(x * y)};
  }
  Writer.SaveToFilePNG(Name);
  return Name;
}

}  // namespace

TEST_F(PictorReaderTest, APictureBecomesA256ColourBitmapAndAFailureInsertsNothing) {
  const std::string Photo = WritePhoto(FFiles / "photo.png");
  ztest::WriteFile(FFiles / "photo.jif", ztest::ReadFile(Photo));
  ztest::WriteFile(FFiles / "broken.tga", "not a targa");
  TPictorFileReader Reader(FPictor);

  TBitmap Bitmap;
  Integer Result = -2;
  auto Shown = BoxesShownBy(
      [&] { Result = LoadPictureFile(Photo, &Bitmap, FileTypeOfName(Photo), false, &Reader); });
  EXPECT_EQ(Result, 0);
  EXPECT_TRUE(Shown.empty());
  EXPECT_EQ(Bitmap.GetWidth(), 30);
  EXPECT_EQ(Bitmap.GetHeight(), 20);
  std::set<TColor> Colors;
  for (Integer y = 0; y < 20; ++y)
    for (Integer x = 0; x < 30; ++x) Colors.insert(Bitmap.GetCanvas()->GetPixel(x, y));
  EXPECT_LE(Colors.size(), 256u);
  EXPECT_GT(Colors.size(), 16u);

  // The extension no reader claims and the damaged file: no frame, no
  // message, and the picture read before is not handed out again.
  for (const std::string Leaf : {"photo.jif", "broken.tga"}) {
    SCOPED_TRACE(Leaf);
    TBitmap Untouched;
    ztest::MakeBitmap24(Untouched, 1, 1, clFuchsia);
    Shown = BoxesShownBy([&] {
      Result = LoadPictureFile(FFiles / Leaf, &Untouched, FileTypeOfName(Leaf), false, &Reader);
    });
    EXPECT_EQ(Result, -1);
    EXPECT_TRUE(Shown.empty());
    EXPECT_EQ(Untouched.GetWidth(), 1);
    EXPECT_EQ(ztest::Pixel24(Untouched, 0, 0), clFuchsia);
    EXPECT_TRUE(Reader.GetAbortFlag());
    EXPECT_EQ(Reader.GetBitmap()->GetWidth(), 0);
  }
}
