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

namespace {

std::string LittleEndian(uint32_t Value, int Bytes) {
  std::string Out;
  for (int i = 0; i < Bytes; ++i) Out += static_cast<char>(Value >> (8 * i));
  return Out;
}

std::string BigEndian32(uint32_t Value) {
  return {static_cast<char>(Value >> 24), static_cast<char>(Value >> 16),
          static_cast<char>(Value >> 8), static_cast<char>(Value)};
}

// A PNG chunk with its length and check sum.
std::string PngChunk(const std::string& Type, const std::string& Data) {
  uint32_t Crc = 0xFFFFFFFF;
  for (const char c : Type + Data) {
    Crc ^= static_cast<Byte>(c);
    for (int k = 0; k < 8; ++k) Crc = (Crc >> 1) ^ (0xEDB88320u & (0u - (Crc & 1)));
  }
  return BigEndian32(static_cast<uint32_t>(Data.size())) + Type + Data + BigEndian32(~Crc);
}

// The headers of an 8-bit grey PNG of Width x Height, its data cut off
// after their first two bytes.
std::string PngHeaders(uint32_t Width, uint32_t Height) {
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         PngChunk("IHDR", BigEndian32(Width) + BigEndian32(Height) + std::string("\x08\0\0\0\0", 5)) +
         BigEndian32(400000) + "IDAT\x78\x9c";
}

// The headers of a BMP file of Width x Height, Bits per pixel (RLE8 for
// 8), without its colours and pixels.
std::string BmpHeaders(uint32_t Width, uint32_t Height, uint32_t Bits) {
  const uint32_t Colors = Bits <= 8 ? 1u << Bits : 0;
  return "BM" + LittleEndian(0, 4) + LittleEndian(0, 4) + LittleEndian(54 + 4 * Colors, 4) +
         LittleEndian(40, 4) + LittleEndian(Width, 4) + LittleEndian(Height, 4) +
         LittleEndian(1, 2) + LittleEndian(Bits, 2) + LittleEndian(Bits == 8 ? 1 : 0, 4) +
         std::string(20, '\0');
}

}  // namespace

// A picture whose headers declare a size too large to insert is refused
// with that size before any of its pixels are read, whatever its format:
// an RLE8 BMP of 20000 x 20000, a PNG of 40000 x 40000, one of 20000 x
// 20000 inside an icon, a G4 fax page of 65535 x 65535. Their data stop
// after the headers, which a read of the pixels would find damaged, and
// the picture read before stays with the reader: nothing was loaded. A BMP
// the platform's codec refuses for its size (10000 x 10000 at 24 bits) is
// told by its size too; a smaller one cut short is damaged.
TEST_F(PictorReaderTest, APictureTooLargeToInsertIsRefusedBeforeItsPixelsAreRead) {
  const std::string Photo = WritePhoto(FFiles / "photo.png");
  const std::string Png = PngHeaders(20000, 20000);
  const std::string Ico = LittleEndian(0, 2) + LittleEndian(1, 2) + LittleEndian(1, 2) +
                          std::string(4, '\0') + LittleEndian(1, 2) + LittleEndian(32, 2) +
                          LittleEndian(static_cast<uint32_t>(Png.size()), 4) + LittleEndian(22, 4) +
                          Png;
  // Width, height, one sample of one bit, Group 4, white is zero, the
  // strip past the end of the file, one strip of every row.
  std::string Tif = std::string("II*\0", 4) + LittleEndian(8, 4) + LittleEndian(9, 2);
  const uint32_t Tags[][4] = {{256, 4, 1, 65535}, {257, 4, 1, 65535}, {258, 3, 1, 1},
                              {259, 3, 1, 4},     {262, 3, 1, 0},     {273, 4, 1, 4096},
                              {277, 3, 1, 1},     {278, 4, 1, 65535}, {279, 4, 1, 8192}};
  for (const auto& Tag : Tags)
    Tif += LittleEndian(Tag[0], 2) + LittleEndian(Tag[1], 2) + LittleEndian(Tag[2], 4) +
           LittleEndian(Tag[3], 4);
  Tif += LittleEndian(0, 4);
  struct TCase {
    const char* Name;
    std::string Bytes;
    std::string Message;
  };
  const TCase Cases[] = {
      {"rle.bmp", BmpHeaders(20000, 20000, 8), Format(sPictureTooLarge, {"rle.bmp", 20000, 20000})},
      {"wide.bmp", BmpHeaders(10000, 10000, 24),
       Format(sPictureTooLarge, {"wide.bmp", 10000, 10000})},
      {"cut.bmp", BmpHeaders(3000, 3000, 24), Format(sErrorLoading, {FFiles / "cut.bmp"})},
      {"huge.png", PngHeaders(40000, 40000), Format(sPictureTooLarge, {"huge.png", 40000, 40000})},
      {"huge.ico", Ico, Format(sPictureTooLarge, {"huge.ico", 20000, 20000})},
      {"huge.tif", Tif, Format(sPictureTooLarge, {"huge.tif", 65535, 65535})},
  };
  TPictorFileReader Reader(FPictor);
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    ztest::WriteFile(FFiles / Case.Name, Case.Bytes);
    TBitmap Good;
    ASSERT_EQ(LoadPictureFile(Photo, &Good, FileTypeOfName(Photo), false, &Reader), 0);
    TBitmap Untouched;
    Integer Result = 0;
    const auto Shown = BoxesShownBy([&] {
      Result = LoadPictureFile(FFiles / Case.Name, &Untouched, FileTypeOfName(Case.Name), false,
                               &Reader);
    });
    EXPECT_EQ(Result, -1);
    EXPECT_EQ(Shown, std::vector<std::string>{"Warning: " + Case.Message});
    EXPECT_EQ(Untouched.GetWidth(), 0);
    EXPECT_EQ(Reader.GetBitmap()->GetWidth(), 30);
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
