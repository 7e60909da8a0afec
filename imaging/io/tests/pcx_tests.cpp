// The PCX codec: the header, the run-length rules (count 0, runs across
// line ends, even lines), every layout read and written, refused headers,
// and files of the peer tools read here and files written here read by
// them.
#include <gtest/gtest.h>

#include "imaging/core/px_utils.h"
#include "imaging/io/pcx_codec.h"
#include "imaging/io/tests/imaging_io_test_support.h"

using namespace imaging;
using namespace iotest;

namespace {

// Each test reads and writes through the codec's stream functions, and every call shares FParams,
// FImage and FProbe. Tests that loop over cases therefore clear FProbe.Aborted before each read,
// because that flag is how a refused or failed read shows.
class PCX : public ::testing::Test {
 protected:
  TCodecFolder FFolder;
  TIOParamsVals FParams;
  TProgressProbe FProbe;
  TPxBitmap FImage;

  // Wraps the bytes in a stream and gives the reader the whole file size as the data length. The
  // decoded pixels go to FImage and the header values to FParams. ParamsOnly stays false in every
  // call here, so every read decodes pixels.
  void Read(const TBytes& File, bool ParamsOnly = false) {
    auto S = StreamOf(File);
    ReadPCXStream(S.get(), &FImage, &FParams, ParamsOnly, FProbe.Progress, int64_t(File.size()));
  }
  // Encodes B with whatever FParams holds at the time of the call. Tests therefore set
  // BitsPerSample, SamplesPerPixel or PcxCompressed first, then inspect the returned bytes or pass
  // them to Read.
  TBytes Write(TPxBitmap* B) {
    TMemoryStream S;
    WritePCXStream(&S, B, &FParams, FProbe.Progress);
    return StreamBytes(S);
  }
};

// These are the header fields BuildPcx writes. The defaults describe a 2 x 1 image (XMax 1 over
// XMin 0, YMax 0) of three 8-bit planes, run-length coded, with two bytes per plane line, which
// makes six data bytes per row.
struct THeader {
  Byte Manufacturer = 10, Encoding = 1, Bits = 8, Planes = 3;
  Word XMin = 0, YMin = 0, XMax = 1, YMax = 0;
  Word DpiX = 72, DpiY = 72;
  Word LineBytes = 2;
  std::vector<Cardinal> Palette;  // 0xRRGGBB, up to 16
};

// Lays out a 128-byte header, leaving zero in every byte it does not set and fixing the version
// byte at 5. Words go at their offsets low byte first and the header palette starts at offset 16;
// the data are then appended unchanged. Palette must hold at most 16 entries, because entry 16
// would start at offset 64.
TBytes BuildPcx(const THeader& H, const TBytes& Data) {
  TBytes F(128, 0);
  F[0] = H.Manufacturer, F[1] = 5, F[2] = H.Encoding, F[3] = H.Bits, F[65] = H.Planes;
  // Stores a little-endian word, so 300 becomes 0x2C at o and 0x01 at o + 1.
  auto Put = [&](int o, Word v) { F[size_t(o)] = Byte(v), F[size_t(o) + 1] = Byte(v >> 8); };
  Put(4, H.XMin), Put(6, H.YMin), Put(8, H.XMax), Put(10, H.YMax), Put(12, H.DpiX);
  Put(14, H.DpiY), Put(66, H.LineBytes);
  for (size_t i = 0; i < H.Palette.size(); ++i) {
    // Each entry splits into red, green and blue bytes: 0xFF0000 gives 255, 0, 0 at offsets 16, 17
    // and 18.
    F[16 + 3 * i] = Byte(H.Palette[i] >> 16);
    F[17 + 3 * i] = Byte(H.Palette[i] >> 8);
    F[18 + 3 * i] = Byte(H.Palette[i]);
  }
  F.insert(F.end(), Data.begin(), Data.end());
  return F;
}

// A one-colour 2 x 1 image is written with default parameters. Each plane line holds two equal
// bytes, so each codes as one pair: 0xC2 (the run flag with count 2) then the value, red plane
// first.
TEST_F(PCX, DefaultsWriteVersion5RunLengthThreePlanesRedGreenBlue) {
  auto Src = MakeImage(2, 1, [](Integer, Integer) { return MakeRGB(10, 20, 30); });
  const TBytes F = Write(Src.get());
  // 128 header bytes plus three two-byte pairs. Nothing follows the data, so a three-plane file
  // carries no end palette.
  ASSERT_EQ(F.size(), 128u + 6);
  EXPECT_EQ(F[0], 10);
  EXPECT_EQ(F[1], 5);
  EXPECT_EQ(F[2], 1);
  EXPECT_EQ(F[3], 8);
  EXPECT_EQ(F[65], 3);
  EXPECT_EQ(F[68], 0);
  EXPECT_EQ(TBytes(F.begin() + 128, F.end()), (TBytes{0xC2, 10, 0xC2, 20, 0xC2, 30}));
}

// A value of 0xC0 or above must go out as a run of one, because a lone such byte would read as a
// count. Lower lone values are copied as they are. A line of odd length gets one zero sample
// appended before coding, so 1 2 2 2 3 codes as 1, 0xC3 2, 3, then the pad 0.
TEST_F(PCX, LineEncoderRules) {
  struct TCase {
    const char* Name;
    TBytes Samples, Coded;
  };
  // Seventy equal samples exceed 63, the largest count one run holds, so they split into 0xFF
  // (count 63) then 9, and 0xC7 (count 7) then 9.
  TBytes Seventy(70, 9);
  const std::vector<TCase> Cases = {
      {"a single 200 is a run of one", {200, 1}, {0xC1, 200, 1}},
      {"a single low value stands as it is", {10, 11}, {10, 11}},
      {"a run of 70 is 63 and 7", Seventy, {0xFF, 9, 0xC7, 9}},
      {"an odd count gets a zero pad", {1, 2, 2, 2, 3}, {1, 0xC3, 2, 3, 0}},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(EncodePCXLine(c.Samples.data(), Integer(c.Samples.size())), c.Coded);
  }
}

// An 8-bit single-plane write of a 5 x 2 image. The line length rounds up to the even 6 and the
// 48-byte header palette stays zero. The 256 colours follow the data behind the byte 12, which
// sits 769 bytes from the end (1 + 256 x 3). Reading the file back must give the same pixels and
// 256 map entries.
TEST_F(PCX, EightBitFilesHaveEvenLinesAndTheEndPalette) {
  auto Src = MakeImage(5, 2, Pattern);
  FParams.BitsPerSample = 8;
  FParams.SamplesPerPixel = 1;
  const TBytes F = Write(Src.get());
  EXPECT_EQ(F[66], 6);  // width 5 gives bytes per line 6
  EXPECT_EQ(F[3], 8);
  EXPECT_EQ(F[65], 1);
  EXPECT_EQ(TBytes(F.begin() + 16, F.begin() + 64), TBytes(48, 0));
  ASSERT_GT(F.size(), 128u + 769);
  EXPECT_EQ(F[F.size() - 769], 12);
  Read(F);
  ASSERT_FALSE(FProbe.Aborted);
  EXPECT_EQ(PixelDifference(&FImage, Src.get()), "");
  EXPECT_EQ(FParams.ColorMapCount, 256);
}

// The default header lays each row out as a red line, a green line, then a blue line of two bytes
// each. The trailing 1 and 2 form the blue line, so pixel 0 reads (5, 5, 1) and pixel 1 reads (5,
// 7, 2).
TEST_F(PCX, RunsCarryAcrossLinesAndCountZeroMakesNothing) {
  THeader H;  // 2 x 1, three planes
  // Three 5s fill the red line and start the green one; C0 09 yields
  // nothing.
  Read(BuildPcx(H, {0xC3, 5, 7, 0xC0, 9, 1, 2}));
  ASSERT_FALSE(FProbe.Aborted);
  EXPECT_EQ(FImage.GetPixelRGB(0, 0), MakeRGB(5, 5, 1));
  EXPECT_EQ(FImage.GetPixelRGB(1, 0), MakeRGB(5, 7, 2));
}

TEST_F(PCX, ReadsEveryLayout) {
  // In this palette index 1 is red, 2 green, 3 blue and 8 is 0x555555; the expected colours below
  // trace back to these entries.
  const std::vector<Cardinal> Sixteen = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x111111,
                                         0x222222, 0x333333, 0x444444, 0x555555, 0x666666,
                                         0x777777, 0x888888, 0x999999, 0xAAAAAA, 0xBBBBBB,
                                         0xCCCCCC};
  // Every layout here is a raw (encoding 0) 2 x 1 image with two bytes per line. One leaves the
  // header palette all zero, yet a set bit is still expected to read white and a clear bit black.
  THeader One;
  One.Bits = 1, One.Planes = 1, One.LineBytes = 2, One.Encoding = 0;
  THeader Four = One;
  Four.Bits = 4, Four.Palette = Sixteen;
  THeader FourPlanes = One;
  FourPlanes.Planes = 4, FourPlanes.Palette = Sixteen;
  THeader Eight = One;
  Eight.Bits = 8;
  // Pixel indices 3 and 250 come first, then the marker 12 and a 256-entry palette where entry i
  // is (i, 0, 255 - i). So index 3 reads (3, 0, 252) and index 250 reads (250, 0, 5).
  TBytes EightData = {3, 250};
  EightData.push_back(12);
  for (int i = 0; i < 256; ++i) EightData.insert(EightData.end(), {Byte(i), 0, Byte(255 - i)});
  struct TCase {
    const char* Name;
    TBytes File;
    Integer Bits, Samples;
    TPxRGBTriple Left, Right;
  };
  // The left pixel takes the high bits of a byte: in 0x12 the 1 picks red for the left pixel and
  // the 2 picks green for the right one. Without the end palette, 8-bit indices read as grey
  // levels.
  const std::vector<TCase> Cases = {
      {"1 bit", BuildPcx(One, {0x80, 0}), 1, 1, MakeRGB(255, 255, 255), MakeRGB(0, 0, 0)},
      {"4 bits, one plane", BuildPcx(Four, {0x12, 0}), 4, 1, MakeRGB(255, 0, 0), MakeRGB(0, 255, 0)},
      // Planes 0 and 1 give index 3 to the left pixel, plane 3 index 8 to
      // the right one.
      {"four 1-bit planes", BuildPcx(FourPlanes, {0x80, 0, 0x80, 0, 0, 0, 0x40, 0}), 4, 1,
       MakeRGB(0, 0, 255), MakeRGB(0x55, 0x55, 0x55)},
      {"8 bits with the end palette", BuildPcx(Eight, EightData), 8, 1, MakeRGB(3, 0, 252),
       MakeRGB(250, 0, 5)},
      {"8 bits without one read grey", BuildPcx(Eight, {3, 250}), 8, 1, MakeRGB(3, 3, 3),
       MakeRGB(250, 250, 250)},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    // The probe persists across cases, so its flag is cleared before each read.
    FProbe.Aborted = false;
    Read(c.File);
    ASSERT_FALSE(FProbe.Aborted);
    // Only 1-bit files give a 1-bit image; every other layout decodes to 24-bit RGB.
    EXPECT_EQ(FImage.GetPixelFormat(), c.Bits == 1 ? pxpk1Bit : pxpk24RGB);
    EXPECT_EQ(FParams.BitsPerSample, c.Bits);
    EXPECT_EQ(FParams.SamplesPerPixel, c.Samples);
    EXPECT_EQ(FImage.GetPixelRGB(0, 0), c.Left);
    EXPECT_EQ(FImage.GetPixelRGB(1, 0), c.Right);
  }
}

// The data 0xC6 1 fill the six bytes of the default image. A zero horizontal resolution replaces
// both values with the screen's, even the valid 300. Once both values are non-zero, they are taken
// as given.
TEST_F(PCX, ResolutionZeroGivesTheScreensInBoth) {
  THeader H;
  H.DpiX = 0, H.DpiY = 300;
  Read(BuildPcx(H, {0xC6, 1}));
  EXPECT_EQ(FParams.DpiX, ScreenDpiX);
  EXPECT_EQ(FParams.DpiY, ScreenDpiY);
  H.DpiX = 150;
  Read(BuildPcx(H, {0xC6, 1}));
  EXPECT_EQ(FParams.DpiX, 150);
  EXPECT_EQ(FParams.DpiY, 300);
}

// Each case changes one field of the valid default header, or cuts the file below 128 bytes. Every
// case must raise the flag and leave the image, Width and PcxVersion as they were; the 2 x 2
// Before image and the values 31 and 2 reveal any change.
TEST_F(PCX, RefusedHeadersChangeNothing) {
  auto Variant = [](auto Change) {
    THeader H;
    Change(H);
    return BuildPcx(H, {0xC6, 1});
  };
  struct TCase {
    const char* Name;
    TBytes File;
  };
  const std::vector<TCase> Cases = {
      {"manufacturer", Variant([](THeader& H) { H.Manufacturer = 11; })},
      {"9 bits", Variant([](THeader& H) { H.Bits = 9; })},
      {"encoding 2", Variant([](THeader& H) { H.Encoding = 2; })},
      {"one plane of 2 bits", Variant([](THeader& H) { H.Bits = 2, H.Planes = 1; })},
      {"two planes", Variant([](THeader& H) { H.Planes = 2; })},
      {"x max below x min", Variant([](THeader& H) { H.XMin = 5; })},
      {"lines shorter than the width", Variant([](THeader& H) { H.LineBytes = 1; })},
      {"huge image, raw data short", Variant([](THeader& H) {
         // Each row of a 60001 x 60001 image needs 3 x 60002 = 180006 bytes, but the file holds
         // only the two data bytes, which decode to at most six samples.
         H.Encoding = 0, H.XMax = 60000, H.YMax = 60000, H.LineBytes = 60002;
       })},
      {"huge image, few runs", Variant([](THeader& H) { H.XMax = 60000, H.YMax = 60000, H.LineBytes = 60002; })},
      {"cut header", TBytes(100, 10)},
  };
  auto Before = MakeImage(2, 2, Gradient);
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    FImage.Assign(Before.get());
    FParams.Width = 31;
    FParams.PcxVersion = 2;
    FProbe.Aborted = false;
    Read(c.File);
    EXPECT_TRUE(FProbe.Aborted);
    EXPECT_EQ(FParams.Width, 31);
    EXPECT_EQ(FParams.PcxVersion, 2);
    EXPECT_EQ(PixelDifference(&FImage, Before.get()), "");
  }
}

TEST_F(PCX, DataEndingEarlyKeepTheRowsRead) {
  THeader H;
  H.YMax = 2;  // three rows of 2 x 3 bytes, one given
  // 0xC6 4 completes row 0 with six 4s, while 0xC2 9 supplies only two bytes of row 1. The read
  // aborts, yet row 0 is kept.
  Read(BuildPcx(H, {0xC6, 4, 0xC2, 9}));
  EXPECT_TRUE(FProbe.Aborted);
  EXPECT_EQ(FImage.GetPixelRGB(1, 0), MakeRGB(4, 4, 4));
}

// Width 13 is odd, so every depth needs its lines padded to an even byte count; this is checked on
// the low byte of the line-length word. A request for 16 bits per sample must still write a file
// that reads back to the exact source pixels.
TEST_F(PCX, EveryDepthRoundTrips) {
  auto Colour = MakeImage(13, 5, Pattern);
  auto Bilevel = MakeBilevel(13, 5, [](Integer x, Integer y) { return (x + 2 * y) % 3 == 0; });
  struct TCase {
    const char* Name;
    TPxBitmap* Source;
    Integer Bits, Samples;
    bool Compressed;
  };
  const std::vector<TCase> Cases = {
      {"1 bit", Bilevel.get(), 1, 1, true},     {"1 bit raw", Bilevel.get(), 1, 1, false},
      {"4 bits", Colour.get(), 4, 1, true},     {"4 bits raw", Colour.get(), 4, 1, false},
      {"8 bits", Colour.get(), 8, 1, true},     {"24 bits raw", Colour.get(), 8, 3, false},
      {"48 bits fall back to 24", Colour.get(), 16, 3, true},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    FParams.BitsPerSample = c.Bits;
    FParams.SamplesPerPixel = c.Samples;
    FParams.PcxCompressed = c.Compressed;
    const TBytes F = Write(c.Source);
    EXPECT_EQ(F[2], c.Compressed ? 1 : 0);
    EXPECT_EQ(F[66] % 2, 0);
    FProbe.Aborted = false;
    Read(F);
    ASSERT_FALSE(FProbe.Aborted);
    EXPECT_EQ(PixelDifference(&FImage, c.Source), "");
    // ImageMagick reads 1-bit files with the bits inverted whatever their
    // palette, and netpbm reads run-length files only: 1-bit files go to
    // netpbm.
    ztest::WriteFile(FFolder / "ours.pcx", AsString(F));
    // Seen is filled only when a peer can read this layout; otherwise the case ends after our own
    // round trip. A null result means the peer produced no pixels.
    std::unique_ptr<TPxBitmap> Seen;
    if (c.Bits != 1 && ztest::HaveImageMagick())
      Seen = PeerPixels(FFolder / "ours.pcx");
    else if (c.Bits == 1 && c.Compressed && ztest::HaveProgram("pcxtoppm"))
      Seen = PixelsOfCommand({"pcxtoppm", FFolder / "ours.pcx"});
    else
      continue;
    ASSERT_NE(Seen, nullptr);
    EXPECT_EQ(PixelDifference(Seen.get(), c.Source), "");
  }
}

// A 1-bit write of a two-colour image stores both colours in the first two header palette entries:
// (0, 0, 90), the colour at x = 0, then (200, 0, 0).
TEST_F(PCX, TwoColourImagesKeepTheirColoursInTheHeader) {
  auto Src = MakeImage(9, 2, [](Integer x, Integer) {
    return x % 2 ? MakeRGB(200, 0, 0) : MakeRGB(0, 0, 90);
  });
  FParams.BitsPerSample = 1;
  FParams.SamplesPerPixel = 1;
  const TBytes F = Write(Src.get());
  EXPECT_EQ(TBytes(F.begin() + 16, F.begin() + 22), (TBytes{0, 0, 90, 200, 0, 0}));
}

// Runs only with ImageMagick, whose reading of each peer file gives the expected pixels; the
// netpbm cases also need ppmtopcx. Each case writes peer.pcx, and our reader must match the
// expected pixels exactly.
TEST_F(PCX, FilesOfThePeersReadToTheirPixels) {
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  const bool Netpbm = ztest::HaveProgram("ppmtopcx");
  ztest::WriteFile(FFolder / "pattern.ppm", PPMOf(MakeImage(13, 7, Pattern).get()));
  ztest::WriteFile(FFolder / "photo.ppm", PPMOf(MakeImage(13, 7, Gradient).get()));
  struct TCase {
    const char* Name;
    std::vector<std::string> Command;  // writes to standard output, or to "out"
    bool NeedsNetpbm;
  };
  const std::string Out = FFolder / "peer.pcx";
  const std::vector<TCase> Cases = {
      {"24 bits", {"convert", FFolder / "photo.ppm", Out}, false},
      {"8 bits", {"convert", FFolder / "photo.ppm", "-colors", "200", "-type", "Palette", Out}, false},
      {"1 bit", {"convert", FFolder / "pattern.ppm", "-monochrome", Out}, false},
      {"four planes", {"ppmtopcx", FFolder / "pattern.ppm"}, true},
      {"4 bits packed", {"ppmtopcx", "-packed", FFolder / "pattern.ppm"}, true},
      {"8 bits, netpbm", {"ppmtopcx", "-8bit", FFolder / "pattern.ppm"}, true},
      {"24 bits, netpbm", {"ppmtopcx", "-24bit", FFolder / "photo.ppm"}, true},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    if (c.NeedsNetpbm && !Netpbm) continue;
    const ztest::TRun Run = ztest::RunProgram(c.Command);
    ASSERT_EQ(Run.Status, 0);
    // The ImageMagick commands end with the output name. The netpbm commands write to standard
    // output, which is saved to that same file.
    if (c.Command.back() != Out) ztest::WriteFile(Out, Run.Output);
    auto Expected = PeerPixels(Out);
    ASSERT_NE(Expected, nullptr);
    FProbe.Aborted = false;
    Read(AsBytes(ztest::ReadFile(Out)));
    ASSERT_FALSE(FProbe.Aborted);
    EXPECT_EQ(PixelDifference(&FImage, Expected.get()), "");
  }
}

}  // namespace
