// Frame pictures read through the image library's compound picture
// component, as the main window reads every picture that is neither GIF nor
// BMP.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/editor_messages.h"
#include "editor/pictor_reader.h"
#include "editor/tests/editor_test_support.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/io/pictor_io.h"
#include "imaging/view/pictor.h"
#include "platform/rtl/sysutils.h"
#include "testing/tests_folder.h"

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
  const std::string Png = ztest::ReadFile(Photo);
  // Extensions the editor takes that no reader claims (a real picture under
  // each, so only the extension decides), damaged and cut files.
  for (const char* Ext : {".jif", ".dcx", ".ljp", ".pic", ".wpg", ".avi"})
    ztest::WriteFile(FFiles / (std::string("photo") + Ext), Png);
  ztest::WriteFile(FFiles / "broken.tga", "not a targa");
  ztest::WriteFile(FFiles / "cut.png", Png.substr(0, Png.size() / 2));
  ztest::WriteFile(FFiles / "garbage.tif", std::string("II*\0", 4) + std::string(300, '\x7f'));
  ztest::WriteFile(FFiles / "notes.png", "These are notes, not a picture.\n");
  // Raw fax pages (end-of-line codes and a few white rows): no reader
  // takes them under the names such pages go by.
  for (const char* Ext : {".fax", ".g3n", ".g3f"})
    ztest::WriteFile(FFiles / (std::string("page") + Ext),
                     std::string("\x00\x10\x01\x00\xB2\x59\x01\x00\x10\x01\x00\x10\x01", 13));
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

  // Each refused file after a good load: no frame, one message, and the
  // picture read before is not handed out again.
  for (const std::string Leaf :
       {"photo.jif", "photo.dcx", "photo.ljp", "photo.pic", "photo.wpg", "photo.avi", "broken.tga",
        "cut.png", "garbage.tif", "notes.png", "page.fax", "page.g3n", "page.g3f"}) {
    SCOPED_TRACE(Leaf);
    TBitmap Good;
    ASSERT_EQ(LoadPictureFile(Photo, &Good, FileTypeOfName(Photo), false, &Reader), 0);
    TBitmap Untouched;
    ztest::MakeBitmap24(Untouched, 1, 1, clFuchsia);
    Shown = BoxesShownBy([&] {
      Result = LoadPictureFile(FFiles / Leaf, &Untouched, FileTypeOfName(Leaf), false, &Reader);
    });
    EXPECT_EQ(Result, -1);
    EXPECT_EQ(Shown, std::vector<std::string>{"Warning: " + Format(sErrorLoading, {FFiles / Leaf})});
    EXPECT_EQ(Untouched.GetWidth(), 1);
    EXPECT_EQ(ztest::Pixel24(Untouched, 0, 0), clFuchsia);
    EXPECT_TRUE(Reader.GetAbortFlag());
    EXPECT_EQ(Reader.GetBitmap()->GetWidth(), 0);
  }

  // An extension the editor does not know never reaches the component: it
  // is refused with a message.
  ztest::WriteFile(FFiles / "photo.xyz", Png);
  TBitmap Untouched;
  ztest::MakeBitmap24(Untouched, 1, 1, clFuchsia);
  Shown = BoxesShownBy([&] {
    Result = LoadPictureFile(FFiles / "photo.xyz", &Untouched, FileTypeOfName("photo.xyz"), false,
                             &Reader);
  });
  EXPECT_EQ(Result, -1);
  EXPECT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Untouched.GetWidth(), 1);

  // A TIFF file under a fax page's name is read as the TIFF it is.
  {
    imaging::TPictorIO Writer(nullptr);
    imaging::TPxBitmap* Image = Writer.GetPxBitmap();
    Image->Allocate(9, 4, imaging::pxpk24RGB);
    for (Integer y = 0; y < 4; ++y) {
      auto* P = reinterpret_cast<imaging::TPxRGBTriple*>(Image->GetScanline(y));
      for (Integer x = 0; x < 9; ++x) P[x] = {0x20, 0x40, 0xC0};
    }
    Writer.SaveToFileTIFF(FFiles / "tiff.fax");
  }
  TBitmap Page;
  Shown = BoxesShownBy([&] {
    Result = LoadPictureFile(FFiles / "tiff.fax", &Page, FileTypeOfName("tiff.fax"), false, &Reader);
  });
  EXPECT_EQ(Result, 0);
  EXPECT_TRUE(Shown.empty());
  EXPECT_EQ(Page.GetWidth(), 9);
  EXPECT_EQ(Page.GetCanvas()->GetPixel(4, 2), TColor(RGB(0xC0, 0x40, 0x20)));
}

// A picture its reader refuses for the size it declares (a G4 fax page of
// 65535 x 31744 white pixels in 4 KB) is told by that size; one whose data
// cannot hold what its header claims (a PCX of 65535 x 65535 in 64 bytes of
// runs) is damaged, whatever the file read before it declared.
TEST_F(PictorReaderTest, APictureRefusedForItsDeclaredSizeIsToldByItsSize) {
  std::string Pcx(128, '\0');
  const Byte PcxHeader[] = {10, 5, 1, 8, 0, 0, 0, 0, 0xFE, 0xFF, 0xFE, 0xFF, 72, 0, 72, 0};
  std::copy(std::begin(PcxHeader), std::end(PcxHeader), Pcx.begin());
  Pcx[65] = 1;                 // one plane
  Pcx[66] = Pcx[67] = '\xFF';  // 65535 bytes a line
  Pcx[68] = 1;                 // a palette of colours
  for (int i = 0; i < 32; ++i) Pcx += std::string("\xFF\x00", 2);
  ztest::WriteFile(FFiles / "huge.pcx", Pcx);
  ztest::WriteFile(FFiles / "page.tif",
                   ztest::ReadFile(ztest::TestsFile("files/white_fax_page_65535x31744.tif")));
  TPictorFileReader Reader(FPictor);
  const std::pair<const char*, std::string> Cases[] = {
      {"page.tif", Format(sPictureTooLarge, {"page.tif", 65535, 31744})},
      {"huge.pcx", Format(sErrorLoading, {FFiles / "huge.pcx"})},
  };
  for (const auto& [Leaf, Message] : Cases) {
    SCOPED_TRACE(Leaf);
    TBitmap Untouched;
    Integer Result = 0;
    const auto Shown = BoxesShownBy([&, Leaf = Leaf] {
      Result = LoadPictureFile(FFiles / Leaf, &Untouched, FileTypeOfName(Leaf), false, &Reader);
    });
    EXPECT_EQ(Result, -1);
    EXPECT_EQ(Shown, std::vector<std::string>{"Warning: " + Message});
    EXPECT_EQ(Untouched.GetWidth(), 0);
  }
}

// Targa files keep their rows bottom up (what most writers write) or top
// down, as the descriptor says; a frame made of either stands upright.
TEST_F(PictorReaderTest, TargaPicturesStandUprightWhicheverWayTheirRowsRun) {
  struct TCase {
    const char* Name;
    Byte Depth, Descriptor;
  };
  for (const TCase& Case : {TCase{"bottom-up 24", 24, 0x00}, TCase{"bottom-up 32", 32, 0x08},
                            TCase{"top-down 24", 24, 0x20}, TCase{"top-down 32", 32, 0x28}}) {
    SCOPED_TRACE(Case.Name);
    // 3 x 2, uncompressed true colour: a red top row over a blue one.
    std::string Tga(18, '\0');
    Tga[2] = 2;
    Tga[12] = 3;
    Tga[14] = 2;
    Tga[16] = static_cast<char>(Case.Depth);
    Tga[17] = static_cast<char>(Case.Descriptor);
    const bool TopDown = (Case.Descriptor & 0x20) != 0;
    for (const char* Row : TopDown ? std::initializer_list<const char*>{"red", "blue"}
                                   : std::initializer_list<const char*>{"blue", "red"})
      for (int x = 0; x < 3; ++x) {
        // Blue, green, red (and alpha) per pixel.
        Tga += std::string(Row) == "red" ? std::string("\0\0\xFF", 3) : std::string("\xFF\0\0", 3);
        if (Case.Depth == 32) Tga += '\xFF';
      }
    ztest::WriteFile(FFiles / "rows.tga", Tga);
    TPictorFileReader Reader(FPictor);
    TBitmap Bitmap;
    ASSERT_EQ(LoadPictureFile(FFiles / "rows.tga", &Bitmap, FileTypeOfName("rows.tga"), false,
                              &Reader),
              0);
    ASSERT_EQ(Bitmap.GetHeight(), 2);
    EXPECT_EQ(Bitmap.GetCanvas()->GetPixel(1, 0), clRed);
    EXPECT_EQ(Bitmap.GetCanvas()->GetPixel(1, 1), clBlue);
    TGIFImage Image;
    TGIFSubImage* Frame = FrameOf(Image, AddFrameFromBitmap(&Image, &Bitmap, 0));
    TGIFColorMap* Colors = Frame->EffectiveColorMap();
    EXPECT_EQ(Colors->ColorAt(Frame->PixelAt(1, 0)), clRed);
    EXPECT_EQ(Colors->ColorAt(Frame->PixelAt(1, 1)), clBlue);
  }
}
