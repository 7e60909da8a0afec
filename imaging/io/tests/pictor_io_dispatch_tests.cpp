// The input/output component's loads and saves by name, code and content,
// and its parameters-only reads.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "imaging/core/px_bitmap.h"
#include "imaging/io/pictor_io.h"
#include "imaging/io/tests/codecs_test_support.h"
#include "imaging/io/tests/imaging_io_test_support.h"
#include "imaging/io/tests/pictor_io_test_support.h"
#include "platform/rtl/streams.h"
#include "testing/controls_fixture.h"

using namespace imaging;
using namespace iotest;
using codectest::MaxDifference;

namespace {

class PictorIODispatch : public TPictorIOFixture {
 protected:
  void SetUp() override {
    TPictorIOFixture::SetUp();
    FSource = MakeImage(7, 5, Gradient);
  }
  void Reset() {
    FIO->GetPxBitmap()->Assign(FSource.get());
    FIO->AbortFlag = false;
    FFinished = 0;
  }
  std::unique_ptr<TPxBitmap> FSource;
};

}  // namespace

TEST_F(PictorIODispatch, SaveAndLoadByName) {
  // Name, the format the name stands for (0: none), whether a save and a
  // load finish.
  struct TCase {
    const char* Leaf;
    TPxFileType FileType;
    bool SaveFinishes;
    bool LoadFinishes;
  } Cases[] = {
      {"a.JPG", iftJPEG, true, true},  {"a.win", iftTGA, true, true},
      {"a.pix", iftTGA, true, true},   {"a.Png", iftPNG, true, true},
      {"a.dib", iftBMP, true, true},   {"a.pgm", iftPXM, true, true},
      {"a.pnm", iftPXM, true, true},
      {"a.tiff", iftTIFF, true, true}, {"a.j2c", iftJ2K, true, true},
      {"a.ico", 0, false, true},       {"a.xyz", 0, false, true},
      {"noext", 0, false, true},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Leaf);
    Reset();
    FIO->SaveToFile(Name(c.Leaf));
    EXPECT_EQ(FIO->AbortFlag, c.FileType == 0);
    EXPECT_EQ(FFinished.load(), c.SaveFinishes ? 1 : 0);
    Reset();
    FIO->GetPxBitmap()->FreeImage();
    if (c.FileType == 0) {
      // Nothing was written: a file of another format under that name.
      ztest::WriteFile(Name(c.Leaf), "not a picture");
    }
    FIO->LoadFromFile(Name(c.Leaf));
    EXPECT_EQ(FFinished.load(), c.LoadFinishes ? 1 : 0);
    if (c.FileType == 0) {
      EXPECT_TRUE(FIO->AbortFlag);
      continue;
    }
    ASSERT_FALSE(FIO->AbortFlag);
    EXPECT_EQ(FIO->GetParams()->FileType, c.FileType);
    EXPECT_EQ(FIO->GetParams()->FileName, Name(c.Leaf));
    EXPECT_EQ(FIO->GetPxBitmap()->GetWidth(), 7);
  }
  // An empty name: a save does nothing at all; a load fails and finishes.
  Reset();
  FIO->SaveToFile("");
  EXPECT_FALSE(FIO->AbortFlag);
  EXPECT_EQ(FFinished.load(), 0);
  FIO->LoadFromFile("");
  EXPECT_TRUE(FIO->AbortFlag);
  EXPECT_EQ(FFinished.load(), 1);
}

TEST_F(PictorIODispatch, ByCodeAndByContent) {
  const TPxFileType Codes[] = {iftTIFF, iftJPEG, iftPCX, iftBMP, iftPNG, iftTGA, iftPXM, iftJP2, iftJ2K};
  for (TPxFileType Code : Codes) {
    SCOPED_TRACE(Code);
    Reset();
    TMemoryStream Stream;
    FIO->SaveToStream(&Stream, Code);
    ASSERT_FALSE(FIO->AbortFlag);
    EXPECT_EQ(FFinished.load(), 1);
    // By content, from the stream's position.
    Stream.SetPosition(0);
    FIO->GetPxBitmap()->FreeImage();
    FIO->LoadFromStream(&Stream);
    ASSERT_FALSE(FIO->AbortFlag);
    EXPECT_EQ(FIO->GetParams()->FileType, Code);
    EXPECT_EQ(FIO->GetPxBitmap()->GetWidth(), 7);
    // By code from a file.
    const std::string File = Name("by-code.bin");
    ztest::WriteFile(File, std::string(static_cast<const char*>(Stream.GetMemory()), size_t(Stream.GetSize())));
    FIO->GetPxBitmap()->FreeImage();
    FIO->LoadFromFileFormat(File, Code);
    ASSERT_FALSE(FIO->AbortFlag);
    EXPECT_EQ(FIO->GetPxBitmap()->GetHeight(), 5);
  }
  // No writer for icons: the flag only.
  Reset();
  TMemoryStream Stream;
  FIO->SaveToStream(&Stream, iftICO);
  EXPECT_TRUE(FIO->AbortFlag);
  EXPECT_EQ(FFinished.load(), 0);
  EXPECT_EQ(Stream.GetSize(), 0);
  // Unrecognised content: the flag, finished, the position unchanged.
  Stream.WriteBuffer("0123456789abcdef", 16);
  Stream.SetPosition(3);
  FIO->LoadFromStream(&Stream);
  EXPECT_TRUE(FIO->AbortFlag);
  EXPECT_EQ(FFinished.load(), 1);
  EXPECT_EQ(Stream.GetPosition(), 3);
  // A code of no format.
  FIO->LoadFromFileFormat(Name("by-code.bin"), 77);
  EXPECT_TRUE(FIO->AbortFlag);
  EXPECT_EQ(FFinished.load(), 2);
}

TEST_F(PictorIODispatch, ParametersOnlyReadsLeaveTheImageAndNeverRaise) {
  Reset();
  FIO->GetParams()->DpiX = 123;
  FIO->GetParams()->DpiY = 123;
  FIO->SaveToFile(Name("a.png"));
  FIO->SaveToFile(Name("a.bmp"));
  FIO->SaveToFile(Name("a.tif"));
  FIO->GetPxBitmap()->Allocate(2, 2, pxpk24RGB);

  FIO->ParamsFromFile(Name("a.png"));
  EXPECT_EQ(FIO->GetParams()->FileType, iftPNG);
  EXPECT_EQ(FIO->GetParams()->Width, 7);
  EXPECT_EQ(FIO->GetParams()->FileName, Name("a.png"));
  EXPECT_EQ(FIO->GetPxBitmap()->GetWidth(), 2);

  // Content and extension disagree.
  const std::string Png = ztest::ReadFile(Name("a.png"));
  ztest::WriteFile(Name("png.jpg"), Png);
  FIO->ParamsFromFile(Name("png.jpg"));
  EXPECT_EQ(FIO->GetParams()->FileType, 0);
  // A missing file.
  FIO->ParamsFromFile(Name("missing.png"));
  EXPECT_EQ(FIO->GetParams()->FileType, 0);
  FIO->ParamsFromFileFormat(Name("missing.png"), iftPNG);
  EXPECT_EQ(FIO->GetParams()->FileType, 0);

  // A TIFF whose strip is LZW-coded, with no decoder installed: the reader
  // stops with the flag.
  const TNoDefaultCoders NoCoders;
  FIO->GetParams()->TiffLZWDecompressor = nullptr;
  std::string Tiff = ztest::ReadFile(Name("a.tif"));
  const std::string None("\x03\x01\x03\x00\x01\x00\x00\x00\x01\x00", 10);
  const size_t At = Tiff.find(None);
  ASSERT_NE(At, std::string::npos);
  Tiff[At + 8] = 5;
  ztest::WriteFile(Name("lzw.tif"), Tiff);
  FIO->ParamsFromFile(Name("lzw.tif"));
  EXPECT_EQ(FIO->GetParams()->FileType, 0);

  // From a stream after other bytes: BMP is given the bytes from there.
  TMemoryStream Stream;
  Stream.WriteBuffer("junk", 4);
  const std::string Bmp = ztest::ReadFile(Name("a.bmp"));
  Stream.WriteBuffer(Bmp.data(), Integer(Bmp.size()));
  Stream.SetPosition(4);
  FIO->ParamsFromStream(&Stream);
  EXPECT_EQ(FIO->GetParams()->FileType, iftBMP);
  EXPECT_EQ(FIO->GetParams()->Height, 5);
  EXPECT_EQ(FIO->GetPxBitmap()->GetWidth(), 2);
  // Unknown content.
  Stream.SetPosition(0);
  FIO->ParamsFromStream(&Stream);
  EXPECT_EQ(FIO->GetParams()->FileType, 0);
}
