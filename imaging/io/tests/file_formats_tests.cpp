/*
 * Tests the format registry: each type code's extensions and name, lookups by extension, and which
 * rows can read and write. Detection is tested from a stream's content and from a file's name and
 * content, and a content test can be plugged in through AppendFormatInfo. The FileFormatFiles
 * tests have ImageMagick's convert write small gradient files into a folder. They read those files
 * through each row's ReadFunction and compare the result with the peer's pixels, and they write
 * through WriteFunction for the peer to read back.
 */
#include "imaging/io/file_formats.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "imaging/io/tests/imaging_io_test_support.h"
#include "platform/rtl/streams.h"

namespace {

using namespace imaging;
using namespace iotest;

std::string Repeat(char C, size_t N) { return std::string(N, C); }

// The file's pixels as the peers read it; ImageMagick turns Targa files
// upside down, so those go through netpbm.
std::unique_ptr<TPxBitmap> PeerOf(const std::string& Path, TPxFileType Code) {
  return Code == iftTGA ? PixelsOfCommand({"tgatoppm", Path}) : PeerPixels(Path);
}

TEST(FileFormatRegistry, NamesExtensionsAndLookups) {
  // TGA has six extensions, so index 5 is its last one and 6 or -1 give an empty string; an
  // unknown or unregistered code has none.
  EXPECT_EQ(GetFileExtCount(iftTIFF), 5);
  EXPECT_EQ(GetFileExtCount(iftTGA), 6);
  EXPECT_EQ(GetFileExt(iftPXM, 4), "PNM");
  EXPECT_EQ(GetFileExtCount(iftUnknown), 0);
  EXPECT_EQ(GetFileExtCount(15), 0);
  EXPECT_EQ(GetFileExt(iftTGA, 0), "TGA");
  EXPECT_EQ(GetFileExt(iftTGA, 5), "PIX");
  EXPECT_EQ(GetFileExt(iftTGA, 6), "");
  EXPECT_EQ(GetFileExt(iftTGA, -1), "");
  EXPECT_EQ(GetFileFormatInfo(iftPXM)->FullName, "Portable Pixmap, GreyMap, BitMap");

  // Lookups ignore case, as "pix", "PIX" and "Jpe" show, while an empty name or one carrying the
  // list separator, as "tif;" does, finds no row.
  struct {
    const char* Ext;
    TPxFileType Code;
  } const Cases[] = {{"pix", iftTGA}, {"PIX", iftTGA},     {"Jpe", iftJPEG}, {"g3f", iftTIFF},
                     {"j2c", iftJ2K}, {"win", iftUnknown}, {"", iftUnknown}, {"tif;", iftUnknown}};
  for (const auto& c : Cases) {
    const TPxFileFormatInfo* Row = FindFileFormatInfo(c.Ext);
    EXPECT_EQ(Row == nullptr ? iftUnknown : Row->FileType, c.Code) << c.Ext;
  }
  // Icons, cursors and metafiles cannot be written.
  for (TPxFileType Code = iftTIFF; Code <= iftJ2K; ++Code) {
    const bool Writable = Code != iftICO && Code != iftCUR && Code != iftWMF && Code != iftEMF;
    EXPECT_EQ(GetFileFormatInfo(Code)->WriteFunction != nullptr, Writable) << Code;
    EXPECT_NE(GetFileFormatInfo(Code)->ReadFunction, nullptr) << Code;
  }
}

// Detection from the start position, which every probe leaves unchanged.
// Each case also runs after 5 bytes of junk, and must give the same code:
// the size tests count only the bytes from the start position on.
TEST(FileFormatDetection, ProbeOrder) {
  const std::string Png = "\x89PNG\r\n\x1a\n" + Repeat('\0', 8);
  // The cases mark the size thresholds: 13 bytes for the JFIF stream header, 14 for a GIF tag, and
  // 129 with a version byte of 5 for the PCX byte pattern. The 8-byte PNG signature alone is not
  // enough. "II" ahead of a PNG shows that the TIFF test runs first, and the JPEG case is found
  // with three other bytes ahead of it.
  struct {
    const char* What;
    std::string Bytes;
    TPxFileType Code;
  } const Cases[] = {
      {"empty", "", iftUnknown},
      {"four unknown bytes", "abcd", iftUnknown},
      {"12-byte stream header", "JFIF" + Repeat('\0', 8), iftUnknown},
      {"13-byte stream header", "JFIF" + Repeat('\0', 9), iftJPEG},
      {"tag longer than JFIF", "JFIFX" + Repeat('\0', 8), iftUnknown},
      {"GIF then anything", "GIF" + Repeat('\xff', 11), iftGIF},
      {"GIF too short", "GIF" + Repeat('\xff', 10), iftUnknown},
      {"PCX2 header", "PCX2" + Repeat('\0', 9), iftPCX},
      {"old PCX header", std::string("PCX\0\0", 5), iftPCX},
      {"BM then anything", "BM" + Repeat('\x7f', 13), iftBMP},
      {"PCX bytes, 129", "\x0a\x05" + Repeat('\x7f', 127), iftPCX},
      {"PCX bytes, 128", "\x0a\x05" + Repeat('\x7f', 126), iftUnknown},
      {"PCX bytes, version 6", "\x0a\x06" + Repeat('\x7f', 127), iftUnknown},
      {"TIFF stream header", "TIFF" + Repeat('\0', 9), iftTIFF},
      {"II before PNG", "II" + Png, iftTIFF},
      {"MM", std::string("MM\0*", 4) + Repeat('\0', 5), iftTIFF},
      {"PNG", Png, iftPNG},
      {"PNG of 8 bytes", Png.substr(0, 8), iftUnknown},
      {"JPEG after junk", "abc\xff\xd8\xff\xe0" + Repeat('\x7f', 20), iftJPEG},
      {"JP2", std::string("\0\0\0\x0cjP  \r\n\x87\n", 12) + Repeat('\x7f', 8), iftJP2},
      {"J2K", "\xff\x4f\xff\x51" + Repeat('\x7f', 40), iftJ2K},
  };
  for (const auto& c : Cases)
    for (const std::string& Junk : {std::string(), std::string("\x7f\x7f\x7f\x7f\x7f")}) {
      // The junk goes ahead of the case's bytes and the position is set past it, so detection must
      // start at the position and leave it where it was.
      auto S = StreamOf(AsBytes(Junk + c.Bytes));
      S->SetPosition(static_cast<int64_t>(Junk.size()));
      EXPECT_EQ(FindStreamFormat(S.get()), c.Code) << c.What << " after " << Junk.size();
      EXPECT_EQ(S->GetPosition(), static_cast<int64_t>(Junk.size())) << c.What;
    }
}

// A plugged-in content test runs before the built-in ones; one that raises
// ends detection with nothing found and the position restored.
bool TryZ(TStream* Stream) {
  char B[2] = {};
  // Only "ZZ" as the next two bytes is a match; "ZX" throws, and anything else, including fewer
  // than two bytes, is not a match.
  if (Stream->Read(B, 2) != 2 || B[0] != 'Z') return false;
  if (B[1] == 'X') throw std::runtime_error("bad");
  return B[1] == 'Z';
}

TEST(FileFormatDetection, PluggedInTestsComeFirstAndMayRaise) {
  // Registers code 40 with no read or write function, with TryZ as its content test and with the
  // extensions "ZED" and "GIF", so the lookups below show that "gif" still finds the built-in GIF
  // row.
  AppendFormatInfo({40, "Zed", "ZED;GIF", nullptr, nullptr, TryZ});
  // A GIF header follows the "ZZ" at the start position, so getting 40 shows that the plugged-in
  // test ran before the built-in GIF test.
  auto S = StreamOf(AsBytes("xxZZGIF89a" + Repeat('\0', 20)));
  S->SetPosition(2);
  EXPECT_EQ(FindStreamFormat(S.get()), 40);
  EXPECT_EQ(S->GetPosition(), 2);
  // Here TryZ throws; detection gives unknown even though a GIF header follows, and the position
  // is restored.
  auto Bad = StreamOf(AsBytes("xxZXGIF89a" + Repeat('\0', 20)));
  Bad->SetPosition(2);
  EXPECT_EQ(FindStreamFormat(Bad.get()), iftUnknown);
  EXPECT_EQ(Bad->GetPosition(), 2);
  // Lookups by extension go by the first row of a code.
  EXPECT_EQ(FindFileFormatInfo("gif")->FileType, iftGIF);
  EXPECT_EQ(FindFileFormatInfo("zed")->FileType, 40);
}

class FileFormatFiles : public ::testing::Test {
 protected:
  TCodecFolder FFolder;

  // A file ImageMagick writes from a small gradient, named Name.
  std::string Peer(const std::string& Format, const std::string& Name) {
    const std::string Path = FFolder / Name;
    const ztest::TRun Run = ztest::RunProgram(
        {"convert", "-size", "7x5", "gradient:#c02010-#1040e0", Format + ":" + Path});
    EXPECT_EQ(Run.Status, 0) << Format;
    return Path;
  }
};

TEST_F(FileFormatFiles, ExtensionCheck) {
  // The peer's icon is copied under three names. A cursor is made from it by setting byte 2 to 2,
  // which detection without the check reports as iftCUR.
  const std::string Icon = ztest::ReadFile(Peer("ico", "a.ico"));
  std::string Cursor = Icon;
  Cursor[2] = 2;
  ztest::WriteFile(FFolder / "icon.cur", Icon);
  ztest::WriteFile(FFolder / "icon.bmp", Icon);
  ztest::WriteFile(FFolder / "cursor.ico", Cursor);
  const std::string Gif = ztest::ReadFile(Peer("gif", "a.gif"));
  ztest::WriteFile(FFolder / "gif.jpg", Gif);
  ztest::WriteFile(FFolder / "gif.GIF", Gif);
  ztest::WriteFile(FFolder / "gif", Gif);
  struct {
    const char* Name;
    TPxFileType Checked, Unchecked;
  } const Cases[] = {
      {"a.ico", iftICO, iftICO},      {"icon.cur", iftCUR, iftICO},    {"icon.bmp", iftBMP, iftICO},
      {"cursor.ico", iftICO, iftCUR}, {"gif.jpg", iftUnknown, iftGIF}, {"gif.GIF", iftGIF, iftGIF},
      {"gif", iftUnknown, iftGIF},    {"missing.gif", 0, 0},
  };
  // With the extension check, the name's type wins among icon, cursor and bitmap, as icon.cur,
  // icon.bmp and cursor.ico show, while a GIF named .jpg or with no extension is unknown. Without
  // the check the content alone decides. A missing file gives 0 both ways.
  for (const auto& c : Cases) {
    EXPECT_EQ(FindFileFormat(FFolder / c.Name, true), c.Checked) << c.Name;
    EXPECT_EQ(FindFileFormat(FFolder / c.Name, false), c.Unchecked) << c.Name;
  }
}

// Files of every format, as the peer writes them, are detected and read
// through their registry rows to the peer's pixels.
TEST_F(FileFormatFiles, PeerFilesDetectedAndReadThroughTheRegistry) {
  // JPEG and JPEG 2000 are lossy, so only their 7x5 size is checked; the other formats must match
  // the peer's pixels exactly.
  enum TExpect { Exact, SizeOnly };
  struct {
    const char* Format;
    TPxFileType Code;
    TExpect Expect;
  } const Cases[] = {
      {"bmp", iftBMP, Exact},
      {"pcx", iftPCX, Exact},
      {"png", iftPNG, Exact},
      {"tga", iftTGA, Exact},
      {"ppm", iftPXM, Exact},
      {"ico", iftICO, Exact},
      {"jpg", iftJPEG, SizeOnly},
      {"jp2", iftJP2, SizeOnly},
      {"j2k", iftJ2K, SizeOnly},
      {"tif", iftTIFF, Exact},
      {"gif", iftGIF, Exact},
  };
  for (const auto& c : Cases) {
    const std::string Path = Peer(c.Format, std::string("p.") + c.Format);
    EXPECT_EQ(FindFileFormat(Path, true), c.Code) << c.Format;
    const TPxFileFormatInfo* Row = GetFileFormatInfo(c.Code);
    ASSERT_NE(Row, nullptr);
    plat::TFileStream S(Path, plat::fmOpenRead | plat::fmShareDenyWrite);
    TPxBitmap Bitmap;
    TIOParamsVals Params;
    TProgressProbe Probe;
    Row->ReadFunction(&S, &Bitmap, Params, false, Probe.Progress);
    EXPECT_FALSE(Probe.Aborted) << c.Format;
    if (c.Expect == SizeOnly) {
      EXPECT_EQ(Bitmap.GetWidth(), 7) << c.Format;
      EXPECT_EQ(Bitmap.GetHeight(), 5) << c.Format;
    } else {
      auto Expected = PeerOf(Path, c.Code);
      ASSERT_NE(Expected, nullptr) << c.Format;
      EXPECT_EQ(PixelDifference(Expected.get(), &Bitmap), "") << c.Format;
    }
  }
}

// The registry's rows write through the codecs too; the peer reads the
// result back to the same pixels.
TEST_F(FileFormatFiles, RegistryWritesReadByThePeer) {
  auto Image = MakeImage(9, 4, Pattern);
  // Some of these are alternate extensions, such as "pix" for Targa and "j2c" for J2K, and the row
  // found through them must still write its own format.
  for (const char* Ext : {"pix", "dib", "pcx", "png", "ppm", "j2c", "jp2", "tif"}) {
    const TPxFileFormatInfo* Row = FindFileFormatInfo(Ext);
    ASSERT_NE(Row, nullptr) << Ext;
    TIOParamsVals Params;
    Params.SamplesPerPixel = 3;
    TProgressProbe Probe;
    plat::TMemoryStream S;
    Row->WriteFunction(&S, Image.get(), Params, Probe.Progress);
    ASSERT_FALSE(Probe.Aborted) << Ext;
    const std::string Path = FFolder / (std::string("w.") + Ext);
    S.SaveToFile(Path);
    // The saved file must be detected by name and content as the row's own type before the peer
    // reads it.
    EXPECT_EQ(FindFileFormat(Path, true), Row->FileType) << Ext;
    auto Seen = PeerOf(Path, Row->FileType);
    ASSERT_NE(Seen, nullptr) << Ext;
    EXPECT_EQ(PixelDifference(Image.get(), Seen.get()), "") << Ext;
  }
}

}  // namespace
