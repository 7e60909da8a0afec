// The icon and cursor readers: the probes, the size and depth rules, the
// XOR and AND data at every depth, and icons of the peer tool.
#include <gtest/gtest.h>

#include "imaging/core/px_mask.h"
#include "imaging/core/px_utils.h"
#include "imaging/io/ico_codec.h"
#include "imaging/io/tests/imaging_io_test_support.h"
#include "testing/icon_file.h"

using namespace imaging;
using namespace iotest;
using ztest::TByteWriter;

namespace {

using ztest::IconFile;
using TEntry = ztest::TIconEntry;

// Info header (height doubled), colour table, XOR rows and AND rows, both
// bottom-up as given.
TBytes BuildImage(int32_t Width, int32_t Height, Word Bits, const std::vector<Cardinal>& Palette,
                  const TBytes& Xor, const TBytes& And) {
  // The 40-byte info header is written field by field: size 40, width, twice the height, one
  // plane, then the bit count. The doubled height covers the XOR rows plus the AND rows that
  // follow them, so the "height halved" case of SizeRules reads 2 from a header written as 4.
  TByteWriter F;
  F.U32(40).U32(Cardinal(Width)).U32(Cardinal(Height * 2)).U16(1).U16(Bits);
  // Compression, image size, both resolutions and the two colour counts are all zero, so the
  // reader sees uncompressed data and must size the colour table from the bit count or the
  // directory entry.
  F.U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
  // Each 0xRRGGBB colour is stored blue, green, red, then a zero byte. For example, 0xFF0000
  // becomes 00 00 FF 00.
  for (Cardinal c : Palette) F.U8(Byte(c)).U8(Byte(c >> 8)).U8(Byte(c >> 16)).U8(0);
  // Rows are copied without padding, so callers pass rows already padded to four bytes.
  F.Raw(Xor).Raw(And);
  return F.B;
}

// Each test gets a fresh fixture, but within one test the image, the parameters, the mask and the
// abort flag carry over from read to read. That is why loops reset FProbe.Aborted and FMask before
// reading again.
class ICO : public ::testing::Test {
 protected:
  TCodecFolder FFolder;
  TIOParamsVals FParams;
  TProgressProbe FProbe;
  TPxBitmap FImage;
  std::unique_ptr<TPxMask> FMask;

  // A new stream is built from the bytes for each call, so reads never share a position.
  void ReadIcon(const TBytes& File, bool NoMask = false, bool ParamsOnly = false) {
    auto S = StreamOf(File);
    ReadICOStream(S.get(), &FImage, &FParams, NoMask, FMask, FProbe.Progress, ParamsOnly);
  }
  // A cursor is always read with its mask and in full, because NoMask and ParamsOnly are fixed to
  // false.
  void ReadCursor(const TBytes& File) {
    auto S = StreamOf(File);
    ReadCURStream(S.get(), &FImage, &FParams, false, FMask, FProbe.Progress, false);
  }
};

// A 2 x 2 8-bit icon: top row red, green; bottom row blue and a masked
// pixel; rows of 4 bytes, the bottom one first.
TEntry EightBitEntry(Byte W = 2, Byte H = 2) {
  // Field6 serves as the depth for icons here. The cursor tests put the hot spot's Y there
  // instead.
  TEntry e;
  e.Width = W, e.Height = H, e.Field6 = 8;
  std::vector<Cardinal> Pal(256, 0);
  Pal[1] = 0xFF0000, Pal[2] = 0x00FF00, Pal[3] = 0x0000FF;
  // Two 8-bit pixels pad to 4-byte rows. The bottom row {3, 9} comes first: index 3 is blue, and
  // index 9 is a zero table entry that the AND byte 0x40 masks (its second bit). The top row {1,
  // 2} is red and green. The AND data is two 1-bit rows of 4 bytes each.
  e.Data = BuildImage(2, 2, 8, Pal, {3, 9, 0, 0, 1, 2, 0, 0}, {0x40, 0, 0, 0, 0, 0, 0, 0});
  return e;
}

// Byte offsets follow the directory layout: a 6-byte header, then 16-byte entries. Offset 4 is the
// image count, 9 is the entry's reserved byte, 14 to 17 are the data size and 18 is the data
// offset's low byte. An offset of 10 points inside the 22 bytes of header plus entry, and 255
// entries would need far more bytes than the file has.
TEST_F(ICO, ProbesCheckTheDirectory) {
  const TBytes Icon = IconFile(1, {EightBitEntry()});
  const TBytes Cursor = IconFile(2, {EightBitEntry()});
  TBytes BadReserved = Icon;
  BadReserved[9] = 1;
  TBytes NoData = Icon;
  NoData[14] = NoData[15] = NoData[16] = NoData[17] = 0;
  TBytes InsideDirectory = Icon;
  InsideDirectory[18] = 10;
  TBytes Count0 = Icon;
  Count0[4] = 0;
  TBytes ManyEntries = Icon;
  ManyEntries[4] = 0xFF;
  struct TCase {
    const char* Name;
    TBytes File;
    bool Icon, Cursor;
  };
  const std::vector<TCase> Cases = {
      {"icon", Icon, true, false},
      {"cursor", Cursor, false, true},
      {"22 bytes", TBytes(Icon.begin(), Icon.begin() + 22), false, false},
      {"reserved byte set", BadReserved, false, false},
      {"no data", NoData, false, false},
      {"data inside the directory", InsideDirectory, false, false},
      {"no images", Count0, false, false},
      {"more entries than the file holds", ManyEntries, false, false},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    auto S = StreamOf(c.File);
    S->SetPosition(0);
    EXPECT_EQ(IsICO(S.get()), c.Icon);
    // Each probe must leave the stream where it found it, so the second probe reads the same bytes
    // as the first.
    EXPECT_EQ(S->GetPosition(), 0);
    EXPECT_EQ(IsCUR(S.get()), c.Cursor);
    EXPECT_EQ(S->GetPosition(), 0);
  }
}

// Pixel (1, 1) is the second pixel of the bottom row, the one stored first, whose AND bit is set.
// It is painted in the background colour whether or not a mask is kept.
TEST_F(ICO, EightBitIconPaintsTheBackgroundEvenWithoutAMask) {
  FParams.IcoBackground = MakeRGB(9, 9, 9);
  for (bool NoMask : {false, true}) {
    SCOPED_TRACE(NoMask);
    FMask.reset();
    ReadIcon(IconFile(1, {EightBitEntry()}), NoMask);
    ASSERT_FALSE(FProbe.Aborted);
    EXPECT_EQ(FImage.GetPixelRGB(0, 0), MakeRGB(255, 0, 0));
    EXPECT_EQ(FImage.GetPixelRGB(1, 0), MakeRGB(0, 255, 0));
    EXPECT_EQ(FImage.GetPixelRGB(0, 1), MakeRGB(0, 0, 255));
    EXPECT_EQ(FImage.GetPixelRGB(1, 1), MakeRGB(9, 9, 9));  // masked
    // A mask exists only when one was asked for; it is 0 where transparent and 255 where opaque.
    EXPECT_EQ(FMask == nullptr, NoMask);
    if (FMask) {
      EXPECT_EQ(FMask->GetPixel(1, 1), 0);
      EXPECT_EQ(FMask->GetPixel(1, 0), 255);
      EXPECT_FALSE(FMask->GetFull());
    }
  }
  EXPECT_EQ(FParams.BitsPerSample, 8);
  EXPECT_EQ(FParams.SamplesPerPixel, 1);
  // The count is 256 because EightBitEntry writes a full 256-entry table.
  EXPECT_EQ(FParams.ColorMapCount, 256);
}

// A 0 in the entry means the header gives the size, with its stored height halved. When entry and
// header disagree, the header wins: 32 x 32 over a header of 48 wide and 96 stored reads as 48 x
// 48.
TEST_F(ICO, SizeRules) {
  struct TCase {
    const char* Name;
    Byte EntryW, EntryH;
    int32_t HeaderW, HeaderH;
    Integer W, H;
  };
  const std::vector<TCase> Cases = {
      {"0 x 0 takes the header, height halved", 0, 0, 3, 2, 3, 2},
      {"entry agrees", 3, 2, 3, 2, 3, 2},
      {"32 x 32 entry over a 48 x 96 header", 32, 32, 48, 48, 48, 48},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    TEntry e;
    e.Width = c.EntryW, e.Height = c.EntryH;
    // There are enough rows for either height a reader might pick, so choosing the entry size over
    // the header size could not fail for lack of data.
    const int64_t Rows = std::max(c.H, Integer(c.EntryH));
    e.Data = BuildImage(c.HeaderW, c.HeaderH, 24, {},
                        TBytes(size_t(BitmapRowLength(c.HeaderW, 24) * Rows), 7),
                        TBytes(size_t(4 * Rows), 0));
    FProbe.Aborted = false;
    ReadIcon(IconFile(1, {e}));
    ASSERT_FALSE(FProbe.Aborted);
    EXPECT_EQ(FImage.GetWidth(), c.W);
    EXPECT_EQ(FImage.GetHeight(), c.H);
    EXPECT_EQ(FParams.Width, c.W);
  }
}

TEST_F(ICO, BilevelIconShowsTransparentAndInvertingPixels) {
  // Pixels: opaque black, opaque white, transparent (AND 1, XOR 0),
  // inverting (AND 1, XOR 1).
  TEntry e;
  e.Width = 4, e.Height = 1, e.Field6 = 1;
  e.Data = BuildImage(4, 1, 1, {0, 0xFFFFFF}, {0x50, 0, 0, 0}, {0x30, 0, 0, 0});
  FParams.IcoBackground = MakeRGB(255, 255, 255);
  ReadIcon(IconFile(1, {e}));
  ASSERT_EQ(FImage.GetPixelFormat(), pxpk1Bit);
  // XOR 0101 and AND 0011 give black, white, transparent and inverting. Over a white background
  // the transparent pixel is white and the inverting one flips white to black, so only x 1 and 2
  // are set.
  auto Expected = MakeBilevel(4, 1, [](Integer x, Integer) { return x == 1 || x == 2; });
  EXPECT_EQ(PixelDifference(&FImage, Expected.get()), "");
  // Both the transparent and the inverting pixel count as masked.
  EXPECT_EQ(FMask->GetPixel(2, 0), 0);
  EXPECT_EQ(FMask->GetPixel(3, 0), 0);
  EXPECT_EQ(FMask->GetPixel(1, 0), 255);
  // Any other background keeps the XOR bits.
  FParams.IcoBackground = MakeRGB(1, 2, 3);
  ReadIcon(IconFile(1, {e}));
  Expected = MakeBilevel(4, 1, [](Integer x, Integer) { return x == 1 || x == 3; });
  EXPECT_EQ(PixelDifference(&FImage, Expected.get()), "");
}

// A 1-bit icon whose table holds two colours other than black then white
// reads as those colours, its transparent places (AND set) in the
// background, as a deeper icon's; a cursor too.
TEST_F(ICO, OneBitIconsOfOtherColoursKeepThem) {
  const TPxRGBTriple Orange = MakeRGB(255, 165, 0), Navy = MakeRGB(0, 0, 128);
  const TPxRGBTriple White = MakeRGB(255, 255, 255), Black{};
  struct TCase {
    std::vector<Cardinal> Palette;  // 0xRRGGBB
    TPxRGBTriple Zero, One;
  };
  const TCase Cases[] = {
      {{0xFFA500, 0x000000}, Orange, Black},
      {{0x0000FF, 0xFFFF00}, MakeRGB(0, 0, 255), MakeRGB(255, 255, 0)},
      {{0xFFFFFF, 0x000000}, White, Black},
      {{0x000080, 0xFFA500}, Navy, Orange},
  };
  // Both backgrounds are set to the same colour, so a case's expectations hold for icon and cursor
  // alike.
  FParams.IcoBackground = FParams.CurBackground = MakeRGB(1, 2, 3);
  for (const bool Cursor : {false, true})
    for (const TCase& c : Cases) {
      SCOPED_TRACE(testing::PrintToString(c.Palette) + (Cursor ? " cursor" : " icon"));
      // XOR bits 0101, the last place transparent (AND set).
      TEntry e;
      e.Width = 4, e.Height = 1;
      // A cursor's Field6 is its hot spot Y, so 0 here. An icon's is its depth.
      e.Field6 = Cursor ? 0 : 1;
      // AND 0x10 marks only the fourth pixel, and XOR 0x50 selects table entry 1 at x 1 and 3.
      e.Data = BuildImage(4, 1, 1, c.Palette, {0x50, 0, 0, 0}, {0x10, 0, 0, 0});
      const TBytes File = IconFile(Cursor ? 2 : 1, {e});
      if (Cursor)
        ReadCursor(File);
      else
        ReadIcon(File);
      ASSERT_FALSE(FProbe.Aborted);
      ASSERT_EQ(FImage.GetPixelFormat(), pxpk24RGB);
      const TPxRGBTriple Expected[] = {c.Zero, c.One, c.Zero, MakeRGB(1, 2, 3)};
      for (Integer x = 0; x < 4; ++x) EXPECT_EQ(FImage.GetPixelRGB(x, 0), Expected[x]) << x;
      // Opaque pixel 2 is 255 in the mask, and the transparent pixel 3 is 0.
      EXPECT_EQ(FMask->GetPixel(2, 0), 255);
      EXPECT_EQ(FMask->GetPixel(3, 0), 0);
    }
}

TEST_F(ICO, DeepIconsCarryTheirTransparency) {
  // 32 bits: alpha goes to the mask; 16 bits: 5-5-5 with the AND mask;
  // 24 bits: the AND mask too.
  TEntry Deep32;
  Deep32.Width = 2, Deep32.Height = 1;
  // 32-bit pixels are blue, green, red, alpha: pixel 1 (4, 5, 6, 128) reads as RGB(6, 5, 4) with
  // mask 128.
  Deep32.Data = BuildImage(2, 1, 32, {}, {1, 2, 3, 255, 4, 5, 6, 128}, {0, 0, 0, 0});
  TEntry Deep16;
  Deep16.Width = 2, Deep16.Height = 1;
  // Little-endian 0x7FFF sets all three 5-bit fields to 31, which reads as 255 each. 0x7C00 sets
  // only red. AND 0x40 masks pixel 1, and the test still expects its colour read as red.
  Deep16.Data = BuildImage(2, 1, 16, {}, {0xFF, 0x7F, 0x00, 0x7C}, {0x40, 0, 0, 0});
  TEntry Deep24;
  Deep24.Width = 2, Deep24.Height = 1;
  // Two 24-bit pixels take 6 bytes, padded to 8. AND 0x80 masks pixel 0, whose bytes 1, 2, 3 read
  // as RGB(3, 2, 1).
  Deep24.Data = BuildImage(2, 1, 24, {}, {1, 2, 3, 4, 5, 6, 0, 0}, {0x80, 0, 0, 0});
  ReadIcon(IconFile(1, {Deep32}));
  EXPECT_EQ(FImage.GetPixelRGB(1, 0), MakeRGB(6, 5, 4));
  EXPECT_EQ(FMask->GetPixel(0, 0), 255);
  EXPECT_EQ(FMask->GetPixel(1, 0), 128);
  EXPECT_EQ(FParams.BitsPerSample, 8);
  EXPECT_EQ(FParams.SamplesPerPixel, 3);
  ReadIcon(IconFile(1, {Deep16}));
  EXPECT_EQ(FImage.GetPixelRGB(0, 0), MakeRGB(255, 255, 255));
  EXPECT_EQ(FImage.GetPixelRGB(1, 0), MakeRGB(255, 0, 0));
  EXPECT_EQ(FMask->GetPixel(1, 0), 0);
  EXPECT_EQ(FMask->GetPixel(0, 0), 255);
  ReadIcon(IconFile(1, {Deep24}));
  EXPECT_EQ(FImage.GetPixelRGB(0, 0), MakeRGB(3, 2, 1));
  EXPECT_EQ(FMask->GetPixel(0, 0), 0);
  EXPECT_FALSE(FProbe.Aborted);
}

TEST_F(ICO, ADepthComesFromTheEntryOrItsColourCount) {
  TEntry e = EightBitEntry();
  // Offset 14 of the info header is its bit count, so zeroing it leaves the entry's Field6 of 8 as
  // the depth.
  e.Data[14] = 0;  // header bits 0: the entry's 8 bits
  ReadIcon(IconFile(1, {e}));
  EXPECT_EQ(FParams.BitsPerSample, 8);
  e.Field6 = 0;
  e.Colors = 0;
  FProbe.Aborted = false;
  ReadIcon(IconFile(1, {e}));
  // With the entry's depth and colour count both zero, and the header's bit count zero too, no
  // depth is left, and the read aborts.
  EXPECT_TRUE(FProbe.Aborted);  // nothing to derive it from
}

TEST_F(ICO, CursorReportsItsHotSpotAndBoundsItsTable) {
  // Two table entries while the 8-bit indexes reach 3: index 3 reads black.
  TEntry e;
  // Field4 and Field6 give hot spot X 5 and Y 7. Colors 2 limits the table to the two entries
  // written.
  e.Width = 2, e.Height = 2, e.Colors = 2, e.Field4 = 5, e.Field6 = 7;
  e.Data = BuildImage(2, 2, 8, {0xFF0000, 0x00FF00}, {3, 0, 0, 0, 1, 0, 0, 0},
                      TBytes(8, 0));
  ReadCursor(IconFile(2, {e}));
  ASSERT_FALSE(FProbe.Aborted);
  EXPECT_EQ(FParams.CurHotX, 5);
  EXPECT_EQ(FParams.CurHotY, 7);
  EXPECT_EQ(FParams.SamplesPerPixel, 1);
  EXPECT_EQ(FParams.ColorMapCount, 2);
  // The top row is stored second, so (0, 0) is index 1, green. The bottom row's index 3 lies past
  // the two-entry table and reads black.
  EXPECT_EQ(FImage.GetPixelRGB(0, 0), MakeRGB(0, 255, 0));
  EXPECT_EQ(FImage.GetPixelRGB(0, 1), TPxRGBTriple{});
}

TEST_F(ICO, ChoosesTheImageByIndexAndIgnoresOneOutOfRange) {
  TEntry Small = EightBitEntry();
  TEntry Other;
  Other.Width = 1, Other.Height = 1;
  Other.Data = BuildImage(1, 1, 24, {}, {10, 20, 30, 0}, {0, 0, 0, 0});
  const TBytes File = IconFile(1, {Small, Other});
  FParams.IcoImageIndex = 1;
  ReadIcon(File);
  // Index 1 picks the 1 x 1 24-bit entry, whose bytes 10, 20, 30 read as RGB(30, 20, 10).
  EXPECT_EQ(FImage.GetPixelRGB(0, 0), MakeRGB(30, 20, 10));
  auto Before = MakeImage(1, 1, [](Integer, Integer) { return MakeRGB(30, 20, 10); });
  // Indexes past either end are ignored without aborting: the image and the parameters keep the
  // previous read's values.
  for (Integer Index : {2, -1}) {
    FParams.IcoImageIndex = Index;
    FParams.Width = 55;
    ReadIcon(File);
    EXPECT_FALSE(FProbe.Aborted);
    EXPECT_EQ(FParams.Width, 55);
    EXPECT_EQ(PixelDifference(&FImage, Before.get()), "");
  }
}

TEST_F(ICO, BitmapFileLoadsAsBMPAndDamagedPNGEntriesAbort) {
  TByteWriter Bmp;
  // This is a plain BMP: "BM", file size 0, reserved 0, pixels at offset 54, then a 40-byte header
  // for a 1 x 1 image whose height is not doubled. The 24-bit pixel 1, 2, 3 is padded by one byte.
  Bmp.U8('B').U8('M').U32(0).U32(0).U32(54).U32(40).U32(1).U32(1).U16(1).U16(24);
  Bmp.U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U8(1).U8(2).U8(3).U8(0);
  ReadIcon(Bmp.B);
  ASSERT_FALSE(FProbe.Aborted);
  EXPECT_EQ(FImage.GetPixelRGB(0, 0), MakeRGB(3, 2, 1));
  TEntry Png;
  // The PNG signature is followed only by zero bytes, so the PNG entry is damaged. The image from
  // the BMP read above must survive the abort.
  Png.Data = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 0};
  auto Before = MakeImage(1, 1, [](Integer, Integer) { return MakeRGB(3, 2, 1); });
  ReadIcon(IconFile(1, {Png}));
  EXPECT_TRUE(FProbe.Aborted);
  EXPECT_EQ(PixelDifference(&FImage, Before.get()), "");
}

TEST_F(ICO, DamagedImagesAbortAndChangeNothing) {
  TEntry Short = EightBitEntry();
  // This keeps the header, the 256-entry table and 3 of the 8 XOR bytes.
  Short.Data.resize(40 + 1024 + 3);  // XOR rows cut
  TEntry FarOffset = EightBitEntry();
  TBytes Far = IconFile(1, {FarOffset});
  // The three low offset bytes point far past the end of the file.
  Far[18] = 0xFF, Far[19] = 0xFF, Far[20] = 0xFF;
  TEntry Huge = EightBitEntry(0, 0);
  // The 0 x 0 entry sends the reader to the header, whose width bytes are raised here.
  Huge.Data[4] = Huge.Data[5] = Huge.Data[6] = 0x7F;  // header width
  struct TCase {
    const char* Name;
    TBytes File;
  };
  const std::vector<TCase> Cases = {
      {"cut XOR data", IconFile(1, {Short})},
      {"offset past the end", Far},
      {"huge width", IconFile(1, {Huge})},
      {"cut directory", {0, 0, 1}},
  };
  auto Before = MakeImage(2, 2, Gradient);
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from a known image and width, so any partial write by a failed read would
    // show.
    FImage.Assign(Before.get());
    FParams.Width = 66;
    FProbe.Aborted = false;
    ReadIcon(c.File);
    EXPECT_TRUE(FProbe.Aborted);
    EXPECT_EQ(FParams.Width, 66);
    EXPECT_EQ(PixelDifference(&FImage, Before.get()), "");
  }
}

TEST_F(ICO, IconsOfThePeerReadToItsPixels) {
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  ztest::WriteFile(FFolder / "pattern.ppm", PPMOf(MakeImage(13, 7, Pattern).get()));
  ztest::WriteFile(FFolder / "photo.ppm", PPMOf(MakeImage(13, 7, Gradient).get()));
  struct TCase {
    const char* Name;
    const char* Source;
    std::vector<std::string> Options;
  };
  const std::vector<TCase> Cases = {
      {"1-bit of two colours", "pattern", {"-colors", "2", "-type", "Palette"}},
      {"4-bit", "pattern", {"-type", "Palette"}},
      {"8-bit", "photo", {"-colors", "200", "-type", "Palette"}},
      {"32-bit", "photo", {}},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> Args = {"convert", FFolder / (std::string(c.Source) + ".ppm")};
    Args.insert(Args.end(), c.Options.begin(), c.Options.end());
    Args.push_back(FFolder / "peer.ico");
    // ImageMagick writes the icon at the depth each case's options force, and its own reading of
    // the result is the expected picture.
    ASSERT_EQ(ztest::RunProgram(Args).Status, 0);
    auto Expected = PeerPixels(FFolder / "peer.ico");
    ASSERT_NE(Expected, nullptr);
    auto S = StreamOf(AsBytes(ztest::ReadFile(FFolder / "peer.ico")));
    EXPECT_TRUE(IsICO(S.get()));
    FProbe.Aborted = false;
    ReadICOStream(S.get(), &FImage, &FParams, false, FMask, FProbe.Progress, false);
    ASSERT_FALSE(FProbe.Aborted);
    EXPECT_EQ(PixelDifference(&FImage, Expected.get()), "");
    // The sources carry no alpha, so every pixel should be opaque.
    EXPECT_EQ(FMask->GetPixel(3, 3), 255);
  }
}

// Multi-size icons as ImageMagick makes them store their largest entry as
// a PNG file: every entry reads to the pixels ImageMagick reads, and a PNG
// entry's alpha becomes the mask.
TEST_F(ICO, PngEntriesOfThePeerReadToItsPixels) {
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  const std::string Multi = FFolder / "multi.ico", Alpha = FFolder / "alpha.ico";
  // This icon holds three gradient entries of sides 256, 48 and 16, in that order.
  ASSERT_EQ(ztest::RunProgram({"convert", "-size", "300x300", "gradient:red-blue", "-depth", "8",
                               "-define", "icon:auto-resize=256,48,16", Multi})
                .Status,
            0);
  // This is a half-opaque red disc on a transparent ground, so the mask should hold 0, 128 and
  // values between them.
  ASSERT_EQ(ztest::RunProgram({"convert", "-size", "64x64", "xc:none", "-fill",
                               "rgba(255,0,0,0.5)", "-draw", "circle 32,32 32,10", "-depth", "8",
                               "-define", "icon:auto-resize=256,32", Alpha})
                .Status,
            0);
  // "file[i]" names the i-th image of a file for ImageMagick, the same order the index selects.
  const auto Entry = [](const std::string& File, Integer i) {
    return File + "[" + std::to_string(i) + "]";
  };
  const Integer Sides[] = {256, 48, 16};
  for (Integer i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    FParams.IcoImageIndex = i;
    FProbe.Aborted = false;
    ReadIcon(AsBytes(ztest::ReadFile(Multi)));
    ASSERT_FALSE(FProbe.Aborted);
    EXPECT_EQ(FParams.Width, Sides[i]);
    auto Expected = PixelsOfCommand(
        {"convert", Entry(Multi, i), "-alpha", "off", "-depth", "8", "ppm:-"});
    ASSERT_NE(Expected, nullptr);
    EXPECT_EQ(PixelDifference(&FImage, Expected.get()), "");
  }
  FParams.IcoImageIndex = 0;
  FProbe.Aborted = false;
  ReadIcon(AsBytes(ztest::ReadFile(Alpha)));
  ASSERT_FALSE(FProbe.Aborted);
  ASSERT_NE(FMask, nullptr);
  auto Opacity = PixelsOfCommand(
      {"convert", Entry(Alpha, 0), "-alpha", "extract", "-depth", "8", "-type", "TrueColor", "ppm:-"});
  ASSERT_NE(Opacity, nullptr);
  ASSERT_EQ(FMask->GetWidth(), Opacity->GetWidth());
  // A grid of every fifth pixel of the 256 x 256 entry is compared.
  for (Integer y = 0; y < 256; y += 5)
    for (Integer x = 0; x < 256; x += 5)
      ASSERT_EQ(FMask->GetPixel(x, y), Opacity->GetPixelRGB(x, y).Red) << x << "," << y;
  EXPECT_EQ(FMask->GetPixel(0, 0), 0);
  // The centre lies inside the disc at half opacity, which reads 128. The corner is fully
  // transparent.
  EXPECT_EQ(FMask->GetPixel(128, 128), 128);
}

}  // namespace
