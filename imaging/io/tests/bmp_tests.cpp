// The BMP codec: the header layouts and depths read from hand-built files,
// the writer's layouts and run-length rules, damaged and unsupported files,
// and files of the peer tool read here and files written here read by it.
#include <gtest/gtest.h>

#include "imaging/core/px_mask.h"

#include <cstring>

#include "imaging/core/px_utils.h"
#include "imaging/io/bmp_codec.h"
#include "imaging/io/tests/imaging_io_test_support.h"

using namespace imaging;
using namespace iotest;
using ztest::TByteWriter;

namespace {

// Each test reads into FImage and FParams through Read and writes through Write. FParams is
// shared, so what a read reports feeds the next write; ResolutionsWriteBackAsRead relies on this.
// FProbe records the progress percentages and the abort flag. Tests that check the flag clear it
// before reading.
class BMP : public ::testing::Test {
 protected:
  TCodecFolder FFolder;
  TIOParamsVals FParams;
  TProgressProbe FProbe;
  TPxBitmap FImage;

  // Size is passed through to the reader. With 0, the reader takes the run-length data's length
  // from the header, as RunLengthFilesRoundTrip shows. ImageSizeFieldBoundsTheRunLengthData passes
  // a real size, and that size takes the rest of the data.
  void Read(const TBytes& File, int64_t Size = 0) {
    auto S = StreamOf(File);
    ReadBMPStream(S.get(), &FImage, Size, false, FProbe.Progress, &FParams);
  }
  // FParams picks the depth, header version and compression. All bytes written are returned,
  // including a partly written file when the progress callback aborts.
  TBytes Write(TPxBitmap* B) {
    TMemoryStream S;
    WriteBMPStream(&S, B, &FParams, FProbe.Progress);
    return StreamBytes(S);
  }
};

// The defaults describe a 1 x 1, 24-bit, uncompressed file with the 40-byte Windows header. A
// HeaderSize of 12 selects the core layout. Height is signed, so a negative value gives a top-down
// file.
struct TInfo {
  Cardinal HeaderSize = 40;
  int32_t Width = 1;
  int32_t Height = 1;
  Word Bits = 24;
  Cardinal Compression = 0;
  Cardinal ImageSize = 0;
  int32_t Ppm = 0;
  Cardinal ColorsUsed = 0;
  std::vector<Cardinal> Palette;  // 0xRRGGBB
  std::vector<Cardinal> HeaderMasks;  // placed at header offset 40
  // These masks are written after the colour table, where a 40-byte header with bit-field
  // compression keeps them.
  std::vector<Cardinal> TrailingMasks;
  // Stored as given, so a built file states no file size unless a test sets one.
  Cardinal FileSize = 0;
};

// A BMP file: headers, colour table, masks, then Pixels.
TBytes BuildBmp(const TInfo& I, const TBytes& Pixels) {
  // Info gathers the info header, the colour table and any trailing masks, so that its length
  // gives the pixel offset.
  TByteWriter Info;
  Info.U32(I.HeaderSize);
  if (I.HeaderSize == 12) {
    // In the core layout, width and height are 16-bit words.
    Info.U16(Word(I.Width)).U16(Word(I.Height)).U16(1).U16(I.Bits);
  } else {
    Info.U32(Cardinal(I.Width)).U32(Cardinal(I.Height)).U16(1).U16(I.Bits).U32(I.Compression);
    // A ColorsUsed of 0 falls back to the table's length. Used300 states 300 while writing only
    // 256 entries.
    const auto Used = I.ColorsUsed != 0 ? I.ColorsUsed : Cardinal(I.Palette.size());
    // Both resolution fields take Ppm, and the important-colours count is 0.
    Info.U32(I.ImageSize).U32(Cardinal(I.Ppm)).U32(Cardinal(I.Ppm)).U32(Used).U32(0);
    for (Cardinal m : I.HeaderMasks) Info.U32(m);
    // Masks land at offset 40 and the rest of the header is zero-filled to HeaderSize. For a
    // 108-byte V4 header, the three masks sit at 40, 44 and 48.
    Info.B.resize(I.HeaderSize, 0);
  }
  // Entries are stored blue, green, red. Windows entries add a zero fourth byte; core entries are
  // 3 bytes each.
  for (Cardinal c : I.Palette) {
    Info.U8(Byte(c)).U8(Byte(c >> 8)).U8(Byte(c >> 16));
    if (I.HeaderSize != 12) Info.U8(0);
  }
  for (Cardinal m : I.TrailingMasks) Info.U32(m);
  TByteWriter F;
  // The 14-byte file header comes before Info. Example: a 40-byte header with four colours gives
  // 14 + 40 + 16 = 70.
  const auto Offset = Cardinal(14 + Info.B.size());
  // Order: "BM", file size, the two reserved words as one zero U32, then the pixel offset.
  F.U8('B').U8('M').U32(I.FileSize).U32(0).U32(Offset).Raw(Info.B).Raw(Pixels);
  return F.B;
}

TEST_F(BMP, DefaultParametersWrite24BitUncompressedWithTheWindowsHeader) {
  auto Src = MakeImage(5, 3, Gradient);
  FParams.DpiX = FParams.DpiY = 72;
  const TBytes F = Write(Src.get());
  // 14 + 40 + 48 = 102 bytes.
  ASSERT_EQ(F.size(), 14u + 40 + 16 * 3);  // rows of 15 bytes padded to 16
  // Little-endian 32-bit field at byte o.
  auto U32 = [&](size_t o) { return Cardinal(F[o] | F[o + 1] << 8 | F[o + 2] << 16 | F[o + 3] << 24); };
  EXPECT_EQ(U32(2), F.size());
  // No colour table, so the pixels start at 14 + 40.
  EXPECT_EQ(U32(10), 54u);
  EXPECT_EQ(U32(14), 40u);
  // The low byte of the bit count at offset 28.
  EXPECT_EQ(F[28], 24);
  EXPECT_EQ(U32(30), 0u);           // no compression
  EXPECT_EQ(U32(34), 16u * 3);       // image size
  // 72 dpi is 72 / 0.0254 = 2834.6 pixels per metre, stored as 2835.
  EXPECT_EQ(U32(38), 2835u);        // 72 dpi
  // The bottom row comes first.
  EXPECT_EQ(F[54], Src->GetPixelRGB(0, 2).Blue);
  Read(F);
  EXPECT_FALSE(FProbe.Aborted);
  EXPECT_EQ(PixelDifference(&FImage, Src.get()), "");
  EXPECT_EQ(FParams.DpiX, 72);
}

TEST_F(BMP, ReadsEveryDepthAndHeaderLayout) {
  // One row of two pixels in each layout; expected colours as 0xRRGGBB.
  struct TCase {
    const char* Name;
    TInfo Info;
    TBytes Pixels;
    Cardinal Left, Right;
  };
  const std::vector<Cardinal> Grey4 = {0x000000, 0x404040, 0x808080, 0xC0C0C0};
  TInfo Os2;
  // A 256-entry core table of 3-byte entries, all 0x102030 except index 7. Pixels {7, 1} read
  // 0xFF8000 and 0x102030.
  Os2.HeaderSize = 12, Os2.Width = 2, Os2.Bits = 8, Os2.Palette.assign(256, 0x102030);
  Os2.Palette[7] = 0xFF8000;
  TInfo Pal4;
  // With 4 bits, byte 0x31 holds the left pixel in the high nibble (3 → 0xC0C0C0) and the right
  // one in the low nibble (1 → 0x404040).
  Pal4.Width = 2, Pal4.Bits = 4, Pal4.ColorsUsed = 4, Pal4.Palette = Grey4;
  TInfo Pal8;
  Pal8.Width = 2, Pal8.Bits = 8, Pal8.ColorsUsed = 4, Pal8.Palette = Grey4;
  TInfo Rgb16;
  Rgb16.Width = 2, Rgb16.Bits = 16;
  TInfo Rgb565 = Rgb16;
  // Pixels are little-endian words: 0xFFFF is white, and 0x07E0 is full green under the 5-6-5
  // masks.
  Rgb565.Compression = 3, Rgb565.TrailingMasks = {0xF800, 0x07E0, 0x001F};
  TInfo V4 = Rgb565;
  V4.HeaderSize = 108, V4.TrailingMasks.clear(), V4.HeaderMasks = {0xF800, 0x07E0, 0x001F};
  TInfo Narrow = Rgb16;  // 4-4-4: the masks are narrower than 8 bits
  // 0x0F00 is red 15 of 15 and reads 255; 0x00F0 is full green.
  Narrow.Compression = 3, Narrow.TrailingMasks = {0x0F00, 0x00F0, 0x000F};
  TInfo Rgb24;
  Rgb24.Width = 2;
  TInfo Rgb32;
  Rgb32.Width = 2, Rgb32.Bits = 32;
  TInfo Other = Rgb24;  // an unknown header size read with the Windows layout
  Other.HeaderSize = 48;
  TInfo Used300 = Pal8;  // colours used above 256 means the full table
  // Index 255 lies in a table of 256 entries, so it reads 0x123456 although ColorsUsed states 300.
  Used300.ColorsUsed = 300, Used300.Palette.assign(256, 0);
  Used300.Palette[255] = 0x123456;
  const std::vector<TCase> Cases = {
      {"os2 8-bit", Os2, {7, 1, 0, 0}, 0xFF8000, 0x102030},
      {"4-bit", Pal4, {0x31, 0, 0, 0}, 0xC0C0C0, 0x404040},
      {"8-bit, index past the table reads black", Pal8, {2, 9, 0, 0}, 0x808080, 0x000000},
      // Narrow channels reach the full range: the largest value is 255.
      {"16-bit 5-5-5", Rgb16, {0xFF, 0x7F, 0x00, 0x7C}, 0xFFFFFF, 0xFF0000},
      {"16-bit 5-6-5 masks after the header", Rgb565, {0xFF, 0xFF, 0xE0, 0x07}, 0xFFFFFF, 0x00FF00},
      {"16-bit 5-6-5 masks inside a V4 header", V4, {0xFF, 0xFF, 0xE0, 0x07}, 0xFFFFFF, 0x00FF00},
      {"16-bit 4-4-4", Narrow, {0x00, 0x0F, 0xF0, 0x00}, 0xFF0000, 0x00FF00},
      {"16-bit 5-5-5, middle values", Rgb16, {0x10, 0x42, 0x01, 0x00}, 0x848484, 0x000008},
      {"24-bit", Rgb24, {1, 2, 3, 4, 5, 6, 0, 0}, 0x030201, 0x060504},
      {"32-bit drops the fourth byte", Rgb32, {1, 2, 3, 99, 4, 5, 6, 99}, 0x030201, 0x060504},
      {"48-byte header", Other, {1, 2, 3, 4, 5, 6, 0, 0}, 0x030201, 0x060504},
      {"colours used 300", Used300, {255, 0, 0, 0}, 0x123456, 0},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    // The probe's flag stays raised across reads, so each case clears it first.
    FProbe.Aborted = false;
    Read(BuildBmp(c.Info, c.Pixels));
    ASSERT_FALSE(FProbe.Aborted);
    ASSERT_EQ(FImage.GetWidth(), 2);
    // Packs a pixel as 0xRRGGBB to compare with the case's expected values.
    auto Hex = [](TPxRGBTriple p) { return Cardinal(p.Red << 16 | p.Green << 8 | p.Blue); };
    EXPECT_EQ(Hex(FImage.GetPixelRGB(0, 0)), c.Left);
    EXPECT_EQ(Hex(FImage.GetPixelRGB(1, 0)), c.Right);
  }
}

TEST_F(BMP, ReportedParametersFollowTheHeader) {
  TInfo I;
  // 16-bit without masks reads as 5-5-5. A row of 3 pixels is 6 bytes padded to 8, so two rows
  // take 16 bytes.
  I.Width = 3, I.Height = 2, I.Bits = 16, I.Ppm = 2835;
  Read(BuildBmp(I, TBytes(16, 0)));
  EXPECT_EQ(FParams.BitsPerSample, 5);
  EXPECT_EQ(FParams.SamplesPerPixel, 3);
  EXPECT_EQ(FParams.DpiX, 72);
  // A 40-byte header reports BmpVersion 1; the 64-byte one below reports 3.
  EXPECT_EQ(FParams.BmpVersion, 1);
  I.HeaderSize = 64, I.Bits = 8, I.Ppm = 0, I.Palette.assign(256, 0);
  // 3 bytes a row padded to 4, for two rows.
  Read(BuildBmp(I, TBytes(8, 0)));
  EXPECT_EQ(FParams.BitsPerSample, 8);
  EXPECT_EQ(FParams.SamplesPerPixel, 1);
  EXPECT_EQ(FParams.BmpVersion, 3);
  EXPECT_EQ(FParams.ColorMapCount, 256);
  EXPECT_EQ(FParams.DpiX, ScreenDpiX);  // no resolution stated
}

// Resolutions read from a header go back into one, the largest a file can
// state included.
TEST_F(BMP, ResolutionsWriteBackAsRead) {
  // INT32_MAX is the largest value the signed resolution field holds.
  for (const int32_t Ppm : {2835, INT32_MAX}) {
    SCOPED_TRACE(Ppm);
    TInfo I;
    I.Ppm = Ppm;
    // One 24-bit pixel is 3 bytes padded to 4.
    Read(BuildBmp(I, TBytes(4, 0)));
    ASSERT_FALSE(FProbe.Aborted);
    // Version 1 gives the 40-byte header, so the resolution fields exist at 38 and 42.
    FParams.BmpVersion = 1;
    const TBytes F = Write(&FImage);
    const auto U32 = [&](size_t o) {
      // The cast keeps the top byte's shift out of int for bytes of 0x80 and up.
      return Cardinal(F[o] | F[o + 1] << 8 | F[o + 2] << 16 | Cardinal(F[o + 3]) << 24);
    };
    EXPECT_EQ(U32(38), Cardinal(Ppm));
    EXPECT_EQ(U32(42), U32(38));
  }
}

TEST_F(BMP, BilevelFilesLookTheSameWhicheverWayTheTableRuns) {
  // Left pixel white, right pixel black, in both table orders.
  TInfo BlackWhite;
  // With black first, byte 0x80 sets the left pixel to index 1, white. With white first, 0x40 sets
  // the right pixel to index 1, black. Both read as the same 1-bit image.
  BlackWhite.Width = 2, BlackWhite.Bits = 1, BlackWhite.Palette = {0x000000, 0xFFFFFF};
  TInfo WhiteBlack = BlackWhite;
  WhiteBlack.Palette = {0xFFFFFF, 0x000000};
  Read(BuildBmp(BlackWhite, {0x80, 0, 0, 0}));
  auto First = MakeBilevel(2, 1, [](Integer x, Integer) { return x == 0; });
  EXPECT_EQ(FImage.GetPixelFormat(), pxpk1Bit);
  EXPECT_EQ(PixelDifference(&FImage, First.get()), "");
  Read(BuildBmp(WhiteBlack, {0x40, 0, 0, 0}));
  EXPECT_EQ(PixelDifference(&FImage, First.get()), "");
}

// A 1-bit file whose table holds two colours other than black and white
// reads as those colours, read in full or reduced; a table cut short
// reads black and white where it stops.
TEST_F(BMP, OneBitFilesOfOtherColoursKeepThem) {
  struct TCase {
    // The last case's table has one entry, so index 1 falls past it and reads white.
    std::vector<Cardinal> Palette;  // 0xRRGGBB
    TPxRGBTriple Zero, One;
  };
  const TPxRGBTriple Orange = MakeRGB(255, 165, 0), Navy = MakeRGB(0, 0, 128);
  const TCase Cases[] = {
      {{0xFFA500, 0x000080}, Orange, Navy},
      {{0x000080, 0xFFA500}, Navy, Orange},
      {{0xFFA500, 0xFFA500}, Orange, Orange},
      {{0xFFA500}, Orange, MakeRGB(255, 255, 255)},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(testing::PrintToString(c.Palette));
    TInfo I;
    I.Width = 9, I.Height = 6, I.Bits = 1, I.Palette = c.Palette;
    // Set bits on the left of every row.
    TBytes Rows;
    // 0xF0 sets pixels 0 to 3 to index 1. Nine pixels at 1 bit take 2 bytes, padded to 4.
    for (int y = 0; y < 6; ++y) Rows.insert(Rows.end(), {0xF0, 0, 0, 0});
    const TBytes File = BuildBmp(I, Rows);
    auto Expected = MakeImage(9, 6, [&](Integer x, Integer) { return x < 4 ? c.One : c.Zero; });
    Read(File);
    ASSERT_FALSE(FProbe.Aborted);
    EXPECT_EQ(FImage.GetPixelFormat(), pxpk24RGB);
    EXPECT_EQ(PixelDifference(&FImage, Expected.get()), "");
    // Read reduced to a third of its size: the left and the right third
    // each of one colour.
    auto S = StreamOf(File);
    TPxBitmap Small;
    // A box of 3 x 2 reduces 9 x 6 to a third. Pixel (0, 0) covers x 0 to 2, all One, and (2, 1)
    // covers x 6 to 8, all Zero. The middle third mixes both, so it is not checked.
    ReadBMPStreamReduced(S.get(), &Small, 0, FProbe.Progress, &FParams, nullptr, 3, 2);
    ASSERT_EQ(Small.GetWidth(), 3);
    EXPECT_EQ(Small.GetPixelRGB(0, 0), c.One);
    EXPECT_EQ(Small.GetPixelRGB(2, 1), c.Zero);
  }
}

TEST_F(BMP, TopDownRowsLandInOrder) {
  TInfo I;
  // A negative height makes the first stored row the top one.
  I.Width = 1, I.Height = -2;
  Read(BuildBmp(I, {1, 1, 1, 0, 2, 2, 2, 0}));
  ASSERT_FALSE(FProbe.Aborted);
  EXPECT_EQ(FImage.GetHeight(), 2);
  EXPECT_EQ(FImage.GetPixelRGB(0, 0).Red, 1);
  EXPECT_EQ(FImage.GetPixelRGB(0, 1).Red, 2);
  // The reported height is positive.
  EXPECT_EQ(FParams.Height, 2);
}

TEST_F(BMP, RowsArePaddedToFourBytes) {
  FParams.BmpVersion = 1;
  for (Integer Bits : {1, 8}) {
    SCOPED_TRACE(Bits);
    FParams.BitsPerSample = Bits;
    FParams.SamplesPerPixel = 1;
    auto Src = MakeBilevel(3, 2, [](Integer x, Integer y) { return (x + y) % 2 == 0; });
    const TBytes F = Write(Src.get());
    // 4 bytes per table entry times 2^Bits entries: 8 bytes for 1 bit, 1024 for 8 bits. A 3-pixel
    // row pads to 4 bytes at either depth.
    const size_t Table = size_t(4) << Bits;
    EXPECT_EQ(F.size(), 14 + 40 + Table + 2 * 4);
    Read(F);
    ASSERT_FALSE(FProbe.Aborted);
    auto Expected = MakeImage(3, 2, [&](Integer x, Integer y) { return Src->GetPixelRGB(x, y); });
    EXPECT_EQ(PixelDifference(&FImage, Expected.get()), "");
  }
}

TEST_F(BMP, RunLengthEncoderRules) {
  struct TCase {
    const char* Name;
    TBytes Indexes;
    Integer Bits;
    TBytes Coded;
  };
  // A run is a count and an index pair; a count is at most 255, so 300 splits into 255 + 45. Every
  // row ends with 0, 0.
  TBytes Long(300, 5), LongCoded = {255, 5, 45, 5, 0, 0};
  // An absolute run starts 0, n and needs at least 3 indexes, padded to an even byte count. In the
  // 4-bit cases counts are in pixels and two nibbles share a byte, so a run of 2 alternates 1 and
  // 2 as 0x12.
  const std::vector<TCase> Cases = {
      {"a run of 300 is 255 and 45", Long, 8, LongCoded},
      {"one literal", {7}, 8, {1, 7, 0, 0}},
      {"two literals as two runs", {7, 8}, 8, {1, 7, 1, 8, 0, 0}},
      {"odd absolute run is padded", {1, 2, 3}, 8, {0, 3, 1, 2, 3, 0, 0, 0}},
      {"even absolute run is not", {1, 2, 3, 4}, 8, {0, 4, 1, 2, 3, 4, 0, 0}},
      {"literals then a run", {1, 2, 3, 3}, 8, {1, 1, 1, 2, 2, 3, 0, 0}},
      {"4-bit run repeats its index in both nibbles", {6, 6, 6}, 4, {3, 0x66, 0, 0}},
      {"4-bit pair", {1, 2}, 4, {2, 0x12, 0, 0}},
      {"4-bit odd absolute run", {1, 2, 3}, 4, {0, 3, 0x12, 0x30, 0, 0}},
      {"4-bit absolute run of 5 needs a pad", {1, 2, 3, 4, 5}, 4, {0, 5, 0x12, 0x34, 0x50, 0, 0, 0}},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(EncodeBMPRLERow(c.Indexes.data(), Integer(c.Indexes.size()), c.Bits), c.Coded);
  }
  // Literal stretches longer than 255 are cut into absolute runs.
  TBytes Ramp(600);
  // Adjacent values never repeat, so no run forms and the first absolute run takes the full 255.
  for (size_t i = 0; i < Ramp.size(); ++i) Ramp[i] = Byte(i % 251);
  const TBytes Coded = EncodeBMPRLERow(Ramp.data(), 600, 8);
  EXPECT_EQ(Coded[0], 0);
  EXPECT_EQ(Coded[1], 255);
}

TEST_F(BMP, RunLengthFilesRoundTripAndEndWithTheEndCodes) {
  auto Src = MakeImage(37, 9, Pattern);
  for (Integer Bits : {4, 8}) {
    SCOPED_TRACE(Bits);
    FParams.BitsPerSample = Bits;
    FParams.SamplesPerPixel = 1;
    FParams.BmpCompressed = true;
    FParams.BmpVersion = 1;
    const TBytes F = Write(Src.get());
    ASSERT_GE(F.size(), 4u);
    EXPECT_EQ(TBytes(F.end() - 4, F.end()), (TBytes{0, 0, 0, 1}));
    // The compression field at offset 30: 2 means RLE4, 1 means RLE8.
    EXPECT_EQ(F[30], Bits == 4 ? 2 : 1);
    // The writer reports the table it wrote: 16 or 256 colours.
    EXPECT_EQ(FParams.ColorMapCount, 1 << Bits);
    Read(F);
    ASSERT_FALSE(FProbe.Aborted);
    EXPECT_TRUE(FParams.BmpCompressed);
    EXPECT_EQ(PixelDifference(&FImage, Src.get()), "");
    // The same data read from a stream whose header gives no file size:
    // the length comes from the image-size field.
    TBytes NoSize = F;
    // Zeroes the file-size field at offset 2.
    std::memset(NoSize.data() + 2, 0, 4);
    Read(NoSize);
    EXPECT_EQ(PixelDifference(&FImage, Src.get()), "");
  }
}

TEST_F(BMP, TheCoreHeaderNeverCompresses) {
  auto Src = MakeImage(8, 2, Pattern);
  FParams.BitsPerSample = 8;
  FParams.SamplesPerPixel = 1;
  FParams.BmpCompressed = true;
  // Version 2 is the 12-byte core header, which has no compression field. The request is ignored:
  // 256 three-byte entries, and 8-byte rows that need no padding.
  FParams.BmpVersion = 2;
  const TBytes F = Write(Src.get());
  EXPECT_EQ(F.size(), 14u + 12 + 256 * 3 + 2 * 8);
  Read(F);
  EXPECT_EQ(FParams.BmpVersion, 2);
  EXPECT_FALSE(FParams.BmpCompressed);
  EXPECT_EQ(PixelDifference(&FImage, Src.get()), "");
}

TEST_F(BMP, ImageSizeFieldBoundsTheRunLengthData) {
  // Two rows of one pixel; the image-size field covers the first row only,
  // and what follows would paint the second row.
  TInfo I;
  // ImageSize 4 covers only the bytes 1, 1, 0, 0: a red pixel, then end of line.
  I.Width = 1, I.Height = 2, I.Bits = 8, I.Compression = 1, I.ImageSize = 4;
  I.Palette = {0, 0xFF0000};
  Read(BuildBmp(I, {1, 1, 0, 0, 1, 1, 0, 1}));
  ASSERT_FALSE(FProbe.Aborted);
  EXPECT_EQ(FImage.GetPixelRGB(0, 1).Red, 255);  // bottom row
  EXPECT_EQ(FImage.GetPixelRGB(0, 0).Red, 0);
  // 14 + 40 + 8 + 8 is the whole file, so the second row is painted red and then the picture ends.
  Read(BuildBmp(I, {1, 1, 0, 0, 1, 1, 0, 1}), 14 + 40 + 8 + 8);
  EXPECT_EQ(FImage.GetPixelRGB(0, 0).Red, 255);  // a size given takes the rest
}

TEST_F(BMP, RunLengthCodesStayInsideTheImage) {
  TInfo I;
  // Palette: 0 black, 1 red, 2 green.
  I.Width = 4, I.Height = 3, I.Bits = 8, I.Compression = 1, I.Palette = {0, 0xFF0000, 0x00FF00};
  // A run longer than the row, end of line, a delta one right, an absolute
  // run cut at the row's end, a delta past the top.
  Read(BuildBmp(I, {9, 1, 0, 0, 0, 2, 1, 0, 0, 5, 2, 2, 2, 2, 2, 0, 0, 2, 0, 9}));
  ASSERT_FALSE(FProbe.Aborted);
  auto At = [&](Integer x, Integer y) { return FImage.GetPixelRGB(x, y); };
  EXPECT_EQ(At(3, 2).Red, 255);   // bottom row filled, the rest of the run dropped
  EXPECT_EQ(At(0, 1).Green, 0);   // skipped by the delta
  EXPECT_EQ(At(1, 1).Green, 255);
  EXPECT_EQ(At(3, 1).Green, 255);
  EXPECT_EQ(At(0, 0).Green, 0);   // never reached
}

TEST_F(BMP, BadFilesRaiseTheFlagAndChangeNothing) {
  TInfo Two;
  Two.Bits = 2;
  TInfo Jpeg;
  Jpeg.Compression = 4;
  TInfo Rle8At4;
  Rle8At4.Bits = 4, Rle8At4.Compression = 1;
  TInfo Huge;
  // Any one of these files fails.
  Huge.Width = 1 << 20, Huge.Height = 1 << 20;
  TInfo Empty;
  Empty.Width = 0;
  TInfo Rle8Huge;
  // The data {0, 1} is an immediate end of bitmap.
  Rle8Huge.Width = 60000, Rle8Huge.Height = 60000, Rle8Huge.Bits = 8, Rle8Huge.Compression = 1;
  // One row: the end of a line, or of the picture, leaves any width black.
  TInfo Rle8Row = Rle8Huge;
  // 1024 zero bytes are all end-of-line codes.
  Rle8Row.Width = 268435456, Rle8Row.Height = 1;
  TInfo Rle4Row = Rle8Row;
  // 0, 2, 255, 0 is a delta of 255 pixels right; 0, 1 ends the picture.
  Rle4Row.Width = 33554438, Rle4Row.Bits = 4, Rle4Row.Compression = 2;
  struct TCase {
    const char* Name;
    TBytes File;
  };
  const std::vector<TCase> Cases = {
      {"not BM", AsBytes("XM0000000000000000000000000000000000000000000000000000000")},
      {"2 bits", BuildBmp(Two, TBytes(4, 0))},
      {"embedded JPEG", BuildBmp(Jpeg, TBytes(4, 0))},
      {"RLE8 at 4 bits", BuildBmp(Rle8At4, TBytes(4, 0))},
      {"a million squared in a tiny file", BuildBmp(Huge, TBytes(4, 0))},
      {"no width", BuildBmp(Empty, TBytes(4, 0))},
      {"RLE image far larger than its data", BuildBmp(Rle8Huge, {0, 1})},
      {"RLE8 row far longer than its data", BuildBmp(Rle8Row, TBytes(1024, 0))},
      {"RLE4 row far longer than its data", BuildBmp(Rle4Row, {0, 2, 255, 0, 0, 1})},
      {"truncated rows", BuildBmp(TInfo{}, TBytes(2, 0))},
      {"cut inside the header", TByteWriter().U8('B').U8('M').U32(0).U32(0).U32(0).U16(40).B},
  };
  auto Original = MakeImage(2, 2, Gradient);
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from a known image and parameter values that no case reports, so any change
    // shows up.
    FImage.Assign(Original.get());
    FParams.Width = 77;
    FParams.BitsPerSample = 3;
    FProbe.Aborted = false;
    Read(c.File);
    EXPECT_TRUE(FProbe.Aborted);
    EXPECT_EQ(PixelDifference(&FImage, Original.get()), "");
    EXPECT_EQ(FParams.Width, 77);
    EXPECT_EQ(FParams.BitsPerSample, 3);
  }
}

TEST_F(BMP, ProgressRunsByRowAndAnAbortStopsTheWriter) {
  auto Src = MakeImage(4, 4, Gradient);
  TBytes F = Write(Src.get());
  // One report before each of the four rows: 0, 25, 50 and 75.
  EXPECT_EQ(FProbe.Reports, (std::vector<Integer>{0, 25, 50, 75}));
  FProbe.Reports.clear();
  FProbe.Progress.OnProgress = [&](TObject*, Integer Per) {
    if (Per >= 50) FProbe.Aborted = true;
  };
  const TBytes Cut = Write(Src.get());
  EXPECT_TRUE(FProbe.Aborted);
  // Rows are 4 x 3 = 12 bytes with no padding. The writer stops after two rows, and the file-size
  // field stays 0.
  EXPECT_EQ(Cut.size(), 14u + 40 + 2 * 12);  // two rows, headers never completed
  EXPECT_EQ(Cut[2], 0);
}

TEST_F(BMP, FilesOfThePeerReadToItsPixels) {
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  auto Src = MakeImage(13, 7, Pattern);
  auto Photo = MakeImage(13, 7, Gradient);
  ztest::WriteFile(FFolder / "pattern.ppm", PPMOf(Src.get()));
  ztest::WriteFile(FFolder / "photo.ppm", PPMOf(Photo.get()));
  struct TCase {
    const char* Name;
    const char* Source;
    std::vector<std::string> Options;
    Integer Bits;
  };
  // Both widen 5-bit samples by repeating their bits.
  const std::vector<TCase> Cases = {
      {"1-bit", "pattern", {"-monochrome", "BMP3:"}, 1},
      {"1-bit of two colours", "pattern", {"-colors", "2", "-type", "Palette", "BMP3:"}, 1},
      {"4-bit", "pattern", {"-type", "Palette", "BMP3:"}, 4},
      {"8-bit", "photo", {"-colors", "200", "-type", "Palette", "BMP3:"}, 8},
      {"8-bit RLE",
       "photo",
       {"-colors", "200", "-type", "Palette", "-compress", "RLE", "BMP3:"},
       8},
      {"OS/2 8-bit", "photo", {"-colors", "200", "-type", "Palette", "BMP2:"}, 8},
      {"16-bit 5-5-5", "photo", {"-define", "bmp:subtype=RGB555", "BMP:"}, 5},
      {"16-bit 5-6-5", "photo", {"-define", "bmp:subtype=RGB565", "BMP:"}, 5},
      {"24-bit", "photo", {"-type", "TrueColor", "BMP3:"}, 8},
      {"24-bit V5", "photo", {"-type", "TrueColor", "BMP:"}, 8},
      {"32-bit", "photo", {"-define", "bmp:subtype=ARGB8888", "BMP:"}, 8},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> Args = {"convert", FFolder / (std::string(c.Source) + ".ppm")};
    // All options but the last; the last is a format prefix, joined below to the output path.
    Args.insert(Args.end(), c.Options.begin(), c.Options.end() - 1);
    const std::string Out = FFolder / "peer.bmp";
    Args.push_back(c.Options.back() + Out);
    ASSERT_EQ(ztest::RunProgram(Args).Status, 0);
    // Peer pixels are ImageMagick's own reading of the file it wrote.
    auto Expected = PeerPixels(Out);
    ASSERT_NE(Expected, nullptr);
    FProbe.Aborted = false;
    Read(AsBytes(ztest::ReadFile(Out)));
    ASSERT_FALSE(FProbe.Aborted);
    // Both 16-bit layouts report 5, the 5-6-5 file included.
    EXPECT_EQ(FParams.BitsPerSample, c.Bits);
    EXPECT_EQ(PixelDifference(&FImage, Expected.get()), "");
  }
}

TEST_F(BMP, FilesWrittenHereReadByThePeerToTheSamePixels) {
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  auto Pattern13 = MakeImage(13, 7, Pattern);
  auto Photo = MakeImage(13, 7, Gradient);
  auto Bilevel = MakeBilevel(13, 7, [](Integer x, Integer y) { return (x * y) % 3 == 0; });
  struct TCase {
    const char* Name;
    TPxBitmap* Source;
    Integer Bits, Samples, Version;
    bool Compressed;
  };
  const std::vector<TCase> Cases = {
      {"1-bit", Bilevel.get(), 1, 1, 1, false},
      {"4-bit", Pattern13.get(), 4, 1, 1, false},
      {"4-bit RLE", Pattern13.get(), 4, 1, 1, true},
      {"8-bit", Pattern13.get(), 8, 1, 1, false},
      {"8-bit RLE", Pattern13.get(), 8, 1, 1, true},
      {"8-bit core header", Pattern13.get(), 8, 1, 2, false},
      {"24-bit", Photo.get(), 8, 3, 1, false},
      {"24-bit 64-byte header", Photo.get(), 8, 3, 3, false},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    FParams.BitsPerSample = c.Bits;
    FParams.SamplesPerPixel = c.Samples;
    // 2 is the core header; 3 is the 64-byte header, as ReportedParametersFollowTheHeader shows.
    FParams.BmpVersion = Byte(c.Version);
    FParams.BmpCompressed = c.Compressed;
    ztest::WriteFile(FFolder / "ours.bmp", AsString(Write(c.Source)));
    auto Seen = PeerPixels(FFolder / "ours.bmp");
    ASSERT_NE(Seen, nullptr);
    EXPECT_EQ(PixelDifference(Seen.get(), c.Source), "");
  }
}

// Bit-field images whose header has an alpha mask keep their alpha, as
// ImageMagick's RGBA files (a V5 header) read in ImageMagick; alpha that is
// 0 everywhere is a byte the writer left unused.
TEST_F(BMP, AlphaOfBitFieldImagesGoesToTheMask) {
  // Reads with a mask pointer and returns the mask, which is null when the file keeps no alpha.
  const auto ReadMasked = [&](const TBytes& File) {
    std::unique_ptr<TPxMask> Mask;
    auto S = StreamOf(File);
    FProbe.Aborted = false;
    ReadBMPStream(S.get(), &FImage, 0, false, FProbe.Progress, &FParams, &Mask);
    EXPECT_FALSE(FProbe.Aborted);
    return Mask;
  };
  TInfo V4;
  V4.HeaderSize = 108;
  V4.Width = 2;
  V4.Bits = 32;
  V4.Compression = 3;
  V4.HeaderMasks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  // Pixel 0 is the little-endian word 0x40030201. Under the masks, red is 3, green 2, blue 1 and
  // alpha 0x40.
  auto Mask = ReadMasked(BuildBmp(V4, {1, 2, 3, 0x40, 4, 5, 6, 0xFF}));
  ASSERT_NE(Mask, nullptr);
  EXPECT_EQ(Mask->GetPixel(0, 0), 0x40);
  EXPECT_EQ(Mask->GetPixel(1, 0), 0xFF);
  EXPECT_EQ(FImage.GetPixelRGB(0, 0), MakeRGB(3, 2, 1));
  // Alpha 0 in every pixel leaves no mask.
  EXPECT_EQ(ReadMasked(BuildBmp(V4, {1, 2, 3, 0, 4, 5, 6, 0})), nullptr);
  V4.HeaderMasks[3] = 0;
  // Without an alpha mask the fourth byte is ignored.
  EXPECT_EQ(ReadMasked(BuildBmp(V4, {1, 2, 3, 0x40, 4, 5, 6, 0xFF})), nullptr);

  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  // The alpha runs across the columns as i/22: 0 at x = 0 and 1 at x = 22.
  ASSERT_EQ(ztest::RunProgram({"convert", "-size", "23x9", "gradient:red-blue", "-alpha", "set",
                               "-channel", "A", "-fx", "i/22", "+channel", FFolder / "rgba.bmp"})
                .Status,
            0);
  Mask = ReadMasked(AsBytes(ztest::ReadFile(FFolder / "rgba.bmp")));
  ASSERT_NE(Mask, nullptr);
  // The extracted alpha as an 8-bit grey picture, so its red sample equals the opacity.
  auto Opacity = PixelsOfCommand({"convert", FFolder / "rgba.bmp", "-alpha", "extract", "-depth",
                                  "8", "-type", "TrueColor", "ppm:-"});
  ASSERT_NE(Opacity, nullptr);
  for (Integer y = 0; y < 9; ++y)
    for (Integer x = 0; x < 23; ++x)
      ASSERT_EQ(Mask->GetPixel(x, y), Opacity->GetPixelRGB(x, y).Red) << x << "," << y;
}

}  // namespace
