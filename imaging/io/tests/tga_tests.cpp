// The Targa codec: row order and mirroring, pixel depths and colour maps,
// alpha, run-length packets (across rows too), the footer and extension
// area, the writer's layouts and packet rules, damaged files, and files of
// the peer tools read here and files written here read by them.
#include <gtest/gtest.h>

#include <cstring>

#include "imaging/core/px_mask.h"
#include "imaging/io/tga_codec.h"
#include "imaging/io/tests/imaging_io_test_support.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/datetime.h"

using namespace imaging;
using namespace iotest;
using ztest::TByteWriter;

namespace {

// Each read and write goes through the fixture's FParams, FImage, FMask and FProbe, which persist
// between calls within a test. Tests therefore reset FProbe.Aborted, and FMask where it matters,
// before a read whose outcome they check. The test clock installed around each test fixes what
// plat::Date() gives, which the footer test expects for bad or missing stamps. FFolder holds the
// files shared with the peer tools.
class TGA : public ::testing::Test {
 protected:
  TCodecFolder FFolder;
  TIOParamsVals FParams;
  TProgressProbe FProbe;
  TPxBitmap FImage;
  std::unique_ptr<TPxMask> FMask;

  void SetUp() override { plat::InstallTestClock(); }
  void TearDown() override { plat::UninstallTestClock(); }

  // NoMask defaults to false, so an alpha channel in the file reaches FMask.
  void Read(const TBytes& File, bool NoMask = false) {
    auto S = StreamOf(File);
    ReadTGAStream(S.get(), &FImage, &FParams, NoMask, FMask, false, FProbe.Progress);
  }
  // The layout written follows whatever the test has set in FParams.
  TBytes Write(TPxBitmap* B, TPxMask* WithMask = nullptr) {
    TMemoryStream S;
    WriteTGAStream(&S, B, &FParams, WithMask, FProbe.Progress);
    return StreamBytes(S);
  }
};

struct THeader {
  // The defaults describe an uncompressed 2 x 2 true-colour file at 24 bits. Descriptor 0 stores
  // the bottom row first.
  Byte IdLength = 0, MapType = 0, Type = 2;
  Word MapFirst = 0, MapLength = 0;
  Byte EntryBits = 0;
  Word Width = 2, Height = 2;
  Byte Depth = 24, Descriptor = 0;
};

// Writes the 18-byte header with both origins as zero, then Rest directly. No ID field or colour
// map is added, so Rest must hold the map when MapType is set, and IdLength must stay 0.
TBytes BuildTga(const THeader& H, const TBytes& Rest) {
  TByteWriter F;
  F.U8(H.IdLength).U8(H.MapType).U8(H.Type).U16(H.MapFirst).U16(H.MapLength).U8(H.EntryBits);
  F.U16(0).U16(0).U16(H.Width).U16(H.Height).U8(H.Depth).U8(H.Descriptor).Raw(Rest);
  return F.B;
}

// The file's rows, first stored first: 1 and 2, then 3 and 4, as grey
// 24-bit pixels.
TBytes FourPixels() { return {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}; }

// The extension area and footer for a file of Length bytes so far.
TBytes Extension(size_t Length, const std::vector<Word>& Stamp, Word GammaNum, Word GammaDen) {
  // 495 bytes, whose first two bytes give its own size: 0xEF + 1 * 256 = 495. The author starts at
  // offset 2, the stamp's six words at 367, the job name at 379, and the background at 471. Aspect
  // 3 / 2 = 1.5 sits at 474 and 476, and gamma as numerator and denominator at 478 to 481.
  TBytes E(495, 0);
  E[0] = 0xEF, E[1] = 1;
  std::memcpy(E.data() + 2, "Ann", 3);
  std::memcpy(E.data() + 379, "job", 3);
  for (size_t i = 0; i < Stamp.size(); ++i) E[367 + 2 * i] = Byte(Stamp[i]), E[368 + 2 * i] = Byte(Stamp[i] >> 8);
  E[471] = 10, E[472] = 20, E[473] = 30;
  E[474] = 3, E[476] = 2;
  E[478] = Byte(GammaNum), E[479] = Byte(GammaNum >> 8), E[480] = Byte(GammaDen), E[481] = Byte(GammaDen >> 8);
  TByteWriter F;
  // Footer of 26 bytes: the extension's offset, which is Length because the extension follows the
  // body directly, a zero developer offset, and the signature with its zero byte.
  F.Raw(E).U32(Cardinal(Length)).U32(0).Text("TRUEVISION-XFILE.").U8(0);
  return F.B;
}

// Red channel of each pixel, top row first. The pictures tested are grey, so one channel is
// enough.
std::vector<Integer> Greys(TPxBitmap& B) {
  std::vector<Integer> G;
  for (Integer y = 0; y < B.GetHeight(); ++y)
    for (Integer x = 0; x < B.GetWidth(); ++x) G.push_back(B.GetPixelRGB(x, y).Red);
  return G;
}

TEST_F(TGA, RowOrderAndMirroring) {
  struct TCase {
    Byte Descriptor;
    std::vector<Integer> Picture;  // rows from the top
  };
  const std::vector<TCase> Cases = {
      {0x00, {3, 4, 1, 2}}, {0x20, {1, 2, 3, 4}}, {0x10, {4, 3, 2, 1}}, {0x30, {2, 1, 4, 3}}};
  for (const auto& c : Cases) {
    SCOPED_TRACE(int(c.Descriptor));
    THeader H;
    H.Descriptor = c.Descriptor;
    Read(BuildTga(H, FourPixels()));
    ASSERT_FALSE(FProbe.Aborted);
    EXPECT_EQ(Greys(FImage), c.Picture);
    H.Type = 10;  // the same through one raw packet a row
    TBytes Packets = FourPixels();
    // A header byte of 1 is a raw packet of 2 pixels. The later one is inserted first, so that
    // offset 6 still points at the start of the second row.
    Packets.insert(Packets.begin() + 6, 1);
    Packets.insert(Packets.begin(), 1);
    Read(BuildTga(H, Packets));
    EXPECT_EQ(Greys(FImage), c.Picture);
  }
}

TEST_F(TGA, DepthsAndColourMaps) {
  THeader Grey8;
  Grey8.Type = 3, Grey8.Depth = 8, Grey8.Width = 2, Grey8.Height = 1;
  THeader Rgb16 = Grey8;
  Rgb16.Type = 2, Rgb16.Depth = 16;
  // Indexes 1 and 2 pick the two entries, 0x7C00 (red) and 0x001F (blue), because the map starts
  // at index 1.
  THeader Map16 = Grey8;  // a 15-bit map from index 1
  Map16.Type = 1, Map16.MapType = 1, Map16.MapFirst = 1, Map16.MapLength = 2, Map16.EntryBits = 15;
  // Its two one-byte entries (50, 60) are skipped, and the indexes 0 and 255 follow them.
  THeader Map8Bit = Map16;  // entries of an unread size are skipped
  Map8Bit.EntryBits = 8, Map8Bit.MapFirst = 0;
  THeader Long = Map16;  // 300 entries: only 256 are kept
  Long.EntryBits = 24, Long.MapFirst = 0, Long.MapLength = 300;
  TBytes LongMap(900, 0);
  // Entries are stored blue, green, red, so the third byte of entry 5 makes it red 77. The pixels
  // are indexes 5 and 255, and entry 255 is all zero.
  LongMap[3 * 5 + 2] = 77;
  LongMap.insert(LongMap.end(), {5, 255});
  THeader Bits1 = Grey8;
  // Nine pixels at one bit need two bytes a row. 0x80 sets only the first pixel, so it is white
  // and the second is black.
  Bits1.Depth = 1, Bits1.Width = 9;
  THeader Bits4 = Map16;
  // Entries 0 and 1 are red 9 and red 7. The pixel byte 0x10 gives index 1 on the left from its
  // high nibble and index 0 on the right.
  Bits4.Depth = 4, Bits4.MapFirst = 0, Bits4.EntryBits = 24;
  struct TCase {
    const char* Name;
    TBytes File;
    Integer Bits, Samples;
    TPxRGBTriple Left, Right;
  };
  const std::vector<TCase> Cases = {
      {"8-bit grey", BuildTga(Grey8, {9, 200}), 8, 1, MakeRGB(9, 9, 9), MakeRGB(200, 200, 200)},
      {"16-bit 5-5-5", BuildTga(Rgb16, {0xFF, 0x7F, 0x00, 0x7C}), 5, 3, MakeRGB(255, 255, 255), MakeRGB(255, 0, 0)},
      {"15-bit map from index 1", BuildTga(Map16, {0x00, 0x7C, 0x1F, 0x00, 1, 2}), 8, 1,
       MakeRGB(255, 0, 0), MakeRGB(0, 0, 255)},
      {"8-bit map entries skipped", BuildTga(Map8Bit, {50, 60, 0, 255}), 8, 1,
       MakeRGB(28, 28, 60), MakeRGB(252, 252, 252)},
      {"map of 300 entries", BuildTga(Long, LongMap), 8, 1, MakeRGB(77, 0, 0), MakeRGB(0, 0, 0)},
      {"1-bit packed rows", BuildTga(Bits1, {0x80, 0x80}), 1, 1, MakeRGB(255, 255, 255), MakeRGB(0, 0, 0)},
      {"4-bit, high nibble first", BuildTga(Bits4, {0, 0, 9, 0, 0, 7, 0x10}), 4, 1,
       MakeRGB(7, 0, 0), MakeRGB(9, 0, 0)},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    // The fixture's probe keeps the previous case's abort, so it is cleared before each read.
    FProbe.Aborted = false;
    Read(c.File);
    ASSERT_FALSE(FProbe.Aborted);
    EXPECT_EQ(FParams.BitsPerSample, c.Bits);
    EXPECT_EQ(FParams.SamplesPerPixel, c.Samples);
    EXPECT_EQ(FImage.GetPixelRGB(0, 0), c.Left);
    EXPECT_EQ(FImage.GetPixelRGB(1, 0), c.Right);
  }
  // The last case read was the 4-bit file, whose map has 2 entries.
  EXPECT_EQ(FParams.ColorMapCount, 2);  // the 4-bit map
  Read(BuildTga(Long, LongMap));
  EXPECT_EQ(FParams.ColorMapCount, 256);
  EXPECT_FALSE(FParams.TgaGrayscale);
  Read(BuildTga(Grey8, {9, 200}));
  EXPECT_TRUE(FParams.TgaGrayscale);
}

TEST_F(TGA, AlphaBitsDecideTheMask) {
  THeader H;
  // Descriptor 0x28 is top-first (0x20) with 8 alpha bits. Pixels are stored blue, green, red,
  // alpha.
  H.Depth = 32, H.Width = 2, H.Height = 1, H.Descriptor = 0x28;
  const TBytes Pixels = {1, 2, 3, 40, 4, 5, 6, 255};
  Read(BuildTga(H, Pixels));
  ASSERT_NE(FMask, nullptr);
  EXPECT_EQ(FMask->GetPixel(0, 0), 40);
  EXPECT_EQ(FMask->GetPixel(1, 0), 255);
  EXPECT_EQ(FImage.GetPixelRGB(1, 0), MakeRGB(6, 5, 4));
  EXPECT_EQ(FParams.SamplesPerPixel, 4);
  // Cleared, so that the check below sees only the second read's mask.
  FMask.reset();
  // No alpha bits in the descriptor means no mask, even at 32 bits a pixel.
  H.Descriptor = 0x20;
  Read(BuildTga(H, Pixels));
  EXPECT_EQ(FMask, nullptr);
}

TEST_F(TGA, PacketsRunAcrossRows) {
  THeader H;
  H.Type = 10, H.Width = 3, H.Height = 2, H.Descriptor = 0x20;
  // A run of 4 and a raw packet of 2: the run covers row 0 and the first
  // pixel of row 1.
  Read(BuildTga(H, {0x83, 7, 7, 7, 0x01, 8, 8, 8, 9, 9, 9}));
  ASSERT_FALSE(FProbe.Aborted);
  EXPECT_EQ(Greys(FImage), (std::vector<Integer>{7, 7, 7, 7, 8, 9}));
}

TEST_F(TGA, FooterAndExtensionArea) {
  THeader H;
  const TBytes Body = BuildTga(H, FourPixels());
  struct TCase {
    const char* Name;
    std::vector<Word> Stamp;  // month, day, year, hour, minute, second
    bool Valid;
  };
  // One valid stamp and five out of range: month 13, 30 February, year 2500, day 0 and hour 24.
  const std::vector<TCase> Cases = {
      {"valid", {7, 14, 1999, 13, 5, 59}, true},
      {"month 13", {13, 14, 1999, 13, 5, 59}, false},
      {"30 February", {2, 30, 2000, 0, 0, 0}, false},
      {"year 2500", {1, 1, 2500, 0, 0, 0}, false},
      {"no day", {1, 0, 2000, 0, 0, 0}, false},
      {"hour 24", {1, 1, 2000, 24, 0, 0}, false},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    TBytes F = Body;
    const TBytes Tail = Extension(F.size(), c.Stamp, 25, 10);
    F.insert(F.end(), Tail.begin(), Tail.end());
    Read(F);
    ASSERT_FALSE(FProbe.Aborted);
    EXPECT_EQ(FParams.TgaAuthor, "Ann");
    EXPECT_EQ(FParams.TgaJobName, "job");
    EXPECT_EQ(FParams.TgaBackground, MakeRGB(10, 20, 30));
    EXPECT_DOUBLE_EQ(FParams.TgaAspectRatio, 1.5);
    EXPECT_DOUBLE_EQ(FParams.TgaGamma, 2.5);
    // Any stamp out of range falls back to plat::Date(), fixed by the test clock.
    const TDateTime Expected = c.Valid ? plat::EncodeDate(1999, 7, 14) + plat::EncodeTime(13, 5, 59, 0)
                                       : plat::Date();
    EXPECT_NEAR(FParams.TgaDate, Expected, 1e-6);
  }
  // No footer, or one without an extension area: the defaults.
  TBytes NoExtension = Body;
  TByteWriter Footer;
  Footer.U32(0).U32(0).Text("TRUEVISION-XFILE.").U8(0);
  NoExtension.insert(NoExtension.end(), Footer.B.begin(), Footer.B.end());
  for (const TBytes& F : {Body, NoExtension}) {
    // Set beforehand, so the test shows that a read clears it rather than leaving it.
    FParams.TgaAuthor = "someone";
    Read(F);
    EXPECT_EQ(FParams.TgaAuthor, "");
    EXPECT_DOUBLE_EQ(FParams.TgaAspectRatio, 1.0);
    EXPECT_DOUBLE_EQ(FParams.TgaGamma, 2.2);
    EXPECT_EQ(FParams.TgaDate, plat::Date());
  }
}

TEST_F(TGA, DefaultSaveIsRunLengthTrueColourWithTheExtensionAndFooter) {
  auto Src = MakeImage(5, 3, Gradient);
  FParams.TgaAuthor = "An author whose name is far longer than forty characters";
  FParams.TgaDate = plat::EncodeDate(2003, 4, 5) + plat::EncodeTime(6, 7, 8, 0);
  const TBytes F = Write(Src.get());
  // Type 10 is run-length true colour, byte 16 holds the depth of 24, and descriptor 0x20 stores
  // the top row first.
  EXPECT_EQ(F[2], 10);
  EXPECT_EQ(F[16], 24);
  EXPECT_EQ(F[17], 0x20);
  // Room for the header, the 495-byte extension and the 26-byte footer.
  ASSERT_GT(F.size(), 18u + 495 + 26);
  const Byte* Foot = F.data() + F.size() - 26;
  // The signature sits 8 bytes into the footer, with its zero byte.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Foot + 8), 18), std::string("TRUEVISION-XFILE.\0", 18));
  // A little-endian 32-bit read. The top byte is widened to Cardinal before the 24-bit shift,
  // since an int would overflow for bytes above 127.
  const Cardinal Offset = Foot[0] | Foot[1] << 8 | Foot[2] << 16 | Cardinal(Foot[3]) << 24;
  // The writer puts the extension right before the footer.
  EXPECT_EQ(Offset, F.size() - 26 - 495);
  const Byte* E = F.data() + Offset;
  EXPECT_EQ(E[0] | E[1] << 8, 495);
  // The author field ends after 40 characters with a zero byte.
  EXPECT_EQ(E[2 + 40], 0);  // the author cut to 40 characters
  // Gamma 2.2 is written as 22000 / 10000.
  EXPECT_EQ(E[478] | E[479] << 8, 22000);  // gamma 2.2
  EXPECT_EQ(E[480] | E[481] << 8, 10000);
  Read(F);
  ASSERT_FALSE(FProbe.Aborted);
  EXPECT_EQ(PixelDifference(&FImage, Src.get()), "");
  EXPECT_EQ(FParams.TgaAuthor.size(), 40u);
  EXPECT_NEAR(FParams.TgaDate, plat::EncodeDate(2003, 4, 5) + plat::EncodeTime(6, 7, 8, 0), 1e-6);
}

TEST_F(TGA, LargeRatiosAndLongIdsStillFit) {
  auto Src = MakeImage(2, 1, Gradient);
  FParams.TgaAspectRatio = 7.25;
  FParams.TgaImageId = std::string(300, 'i');
  const TBytes F = Write(Src.get());
  // 300 characters are cut to 254, and the length byte counts the zero byte as well.
  EXPECT_EQ(F[0], 255);  // 254 characters and the zero byte
  Read(F);
  EXPECT_EQ(FParams.TgaImageId, std::string(254, 'i'));
  EXPECT_DOUBLE_EQ(FParams.TgaAspectRatio, 7.25);
}

TEST_F(TGA, PacketRules) {
  TBytes Same(130 * 3, 5);
  TBytes Expected = {0xFF, 5, 5, 5, 0x81, 5, 5, 5};
  // 130 equal pixels become a run of 128 (0xFF) and a run of 2 (0x81).
  EXPECT_EQ(EncodeTGARLERow(Same.data(), 130, 3), Expected);
  const TBytes Indexes = {1, 2, 3, 3};
  // A raw packet of 2 (header 1) holds 1 and 2, then a run of 2 holds 3. A run is taken for as few
  // as two equal pixels.
  EXPECT_EQ(EncodeTGARLERow(Indexes.data(), 4, 1), (TBytes{1, 1, 2, 0x81, 3}));
  const TBytes Ends = {1, 2, 3};
  // Three different pixels make one raw packet of 3, with header 2.
  EXPECT_EQ(EncodeTGARLERow(Ends.data(), 3, 1), (TBytes{2, 1, 2, 3}));
  TBytes Ramp(200);
  for (size_t i = 0; i < Ramp.size(); ++i) Ramp[i] = Byte(i);
  const TBytes Coded = EncodeTGARLERow(Ramp.data(), 200, 1);
  // The next header follows 127 bytes later, at 128, and holds 72: 73 pixels, for 127 + 73 = 200.
  EXPECT_EQ(Coded[0], 126);  // raw packets hold at most 127 pixels
  EXPECT_EQ(Coded[128], 72);
}

TEST_F(TGA, BadAndShortFiles) {
  THeader BadType;
  BadType.Type = 4;
  THeader BadDepth;
  BadDepth.Depth = 12;
  THeader BadMap;
  BadMap.MapType = 2;
  THeader Huge;
  Huge.Width = Huge.Height = 60000;
  THeader HugeRle = Huge;
  HugeRle.Type = 10;
  THeader NoSize;
  NoSize.Width = 0;
  struct TCase {
    const char* Name;
    TBytes File;
  };
  const std::vector<TCase> Cases = {
      {"image type 4", BuildTga(BadType, FourPixels())},
      {"depth 12", BuildTga(BadDepth, FourPixels())},
      {"map type 2", BuildTga(BadMap, FourPixels())},
      {"raw data short", BuildTga(THeader{}, TBytes(11, 0))},
      {"huge raw", BuildTga(Huge, FourPixels())},
      {"huge run-length", BuildTga(HugeRle, {0xFF, 1, 2, 3})},
      {"no width", BuildTga(NoSize, FourPixels())},
      {"cut header", {0, 0, 2, 0, 0}},
  };
  auto Before = MakeImage(2, 2, Gradient);
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    // Sentinels: each bad read must abort and leave both the picture and FParams.Width as they
    // were.
    FImage.Assign(Before.get());
    FParams.Width = 41;
    FProbe.Aborted = false;
    Read(c.File);
    EXPECT_TRUE(FProbe.Aborted);
    EXPECT_EQ(FParams.Width, 41);
    EXPECT_EQ(PixelDifference(&FImage, Before.get()), "");
  }
  // Run-length data that end early keep the rows read.
  THeader H;
  H.Type = 10, H.Descriptor = 0x20;
  FProbe.Aborted = false;
  // A run of 2 sixes fills row 0, then a header with no pixel ends the data. The abort keeps row
  // 0, and the row not read stays zero.
  Read(BuildTga(H, {0x81, 6, 6, 6, 0x81}));
  EXPECT_TRUE(FProbe.Aborted);
  EXPECT_EQ(Greys(FImage), (std::vector<Integer>{6, 6, 0, 0}));
}

TEST_F(TGA, EveryWrittenLayoutRoundTrips) {
  auto Colour = MakeImage(13, 5, Pattern);
  auto Photo = MakeImage(13, 5, Gradient);
  auto GreyImage = MakeImage(13, 5, [](Integer x, Integer y) { return MakeRGB(Byte(x * 19 + y), Byte(x * 19 + y), Byte(x * 19 + y)); });
  auto Bilevel = MakeBilevel(13, 5, [](Integer x, Integer y) { return (x * y) % 4 == 1; });
  TPxMask Alpha;
  Alpha.Allocate(13, 5, 8);
  for (Integer y = 0; y < 5; ++y)
    for (Integer x = 0; x < 13; ++x) Alpha.SetPixel(x, y, x * 20);
  Alpha.SetFull(false);
  struct TCase {
    const char* Name;
    TPxBitmap* Source;
    Integer Bits, Samples;
    bool Compressed, Grey;
    TPxMask* WithMask;
    Byte Type, Depth;
  };
  const std::vector<TCase> Cases = {
      // Fewer bits than 8 are written a byte a pixel: no peer reads less.
      {"1 bit", Bilevel.get(), 1, 1, true, false, nullptr, 11, 8},
      {"1 bit raw", Bilevel.get(), 1, 1, false, false, nullptr, 3, 8},
      {"4 bits", Colour.get(), 4, 1, true, false, nullptr, 9, 8},
      {"4 bits of a 1-bit image", Bilevel.get(), 4, 1, false, false, nullptr, 1, 8},
      {"8 bits mapped", Colour.get(), 8, 1, true, false, nullptr, 9, 8},
      {"8 bits grey", GreyImage.get(), 8, 1, true, true, nullptr, 11, 8},
      {"24 bits raw", Photo.get(), 8, 3, false, false, nullptr, 2, 24},
      {"24 bits", Photo.get(), 8, 3, true, false, nullptr, 10, 24},
      {"32 bits", Photo.get(), 8, 3, true, false, &Alpha, 2, 32},
      {"any other one-sample depth is 24", Photo.get(), 16, 1, false, false, nullptr, 2, 24},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    FParams.BitsPerSample = c.Bits;
    FParams.SamplesPerPixel = c.Samples;
    FParams.TgaCompressed = c.Compressed;
    FParams.TgaGrayscale = c.Grey;
    const TBytes F = Write(c.Source, c.WithMask);
    EXPECT_EQ(F[2], c.Type);
    EXPECT_EQ(F[16], c.Depth);
    FProbe.Aborted = false;
    FMask.reset();
    Read(F);
    ASSERT_FALSE(FProbe.Aborted);
    EXPECT_EQ(PixelDifference(&FImage, c.Source), "");
    if (c.WithMask != nullptr) {
      ASSERT_NE(FMask, nullptr);
      // The last column's alpha, 12 * 20.
      EXPECT_EQ(FMask->GetPixel(12, 4), 240);
    }
    // The peers read every file written to the same pixels.
    const std::string Ours = FFolder / "ours.tga";
    ztest::WriteFile(Ours, AsString(F));
    // Each peer check runs only when that tool is installed.
    if (ztest::HaveProgram("tgatoppm")) {
      auto Seen = PixelsOfCommand({"tgatoppm", Ours});
      ASSERT_NE(Seen, nullptr);
      EXPECT_EQ(PixelDifference(Seen.get(), c.Source), "") << "netpbm";
    }
    if (ztest::HaveImageMagick()) {
      auto Seen = PeerPixels(Ours);
      ASSERT_NE(Seen, nullptr);
      EXPECT_EQ(PixelDifference(Seen.get(), c.Source), "") << "ImageMagick";
    }
    if (HaveFfmpeg()) {
      auto Seen = PixelsOfCommand({"ffmpeg", "-v", "quiet", "-i", Ours, "-f", "image2pipe",
                                   "-vcodec", "ppm", "-pix_fmt", "rgb24", "-"});
      ASSERT_NE(Seen, nullptr);
      EXPECT_EQ(PixelDifference(Seen.get(), c.Source), "") << "ffmpeg";
    }
  }
}

// ImageMagick stores its rows top row first while its header says bottom
// row first (and reads them back the same way), so the pixels of every
// peer file are taken as netpbm reads them.
TEST_F(TGA, FilesOfThePeersReadToTheirPixels) {
  // Both tools are needed: ImageMagick writes most files and tgatoppm gives the expected pixels.
  if (!ztest::HaveImageMagick() || !ztest::HaveProgram("tgatoppm"))
    GTEST_SKIP() << "ImageMagick or netpbm is not installed";
  ztest::WriteFile(FFolder / "pattern.ppm", PPMOf(MakeImage(13, 7, Pattern).get()));
  ztest::WriteFile(FFolder / "photo.ppm", PPMOf(MakeImage(13, 7, Gradient).get()));
  const std::string Photo = FFolder / "photo.ppm", Out = FFolder / "peer.tga";
  struct TCase {
    const char* Name;
    std::vector<std::string> Command;
    bool ToStandardOutput;
  };
  const std::vector<TCase> Cases = {
      {"true colour", {"convert", Photo, "-compress", "none", Out}, false},
      {"true colour RLE", {"convert", Photo, "-compress", "RLE", Out}, false},
      {"colour-mapped", {"convert", FFolder / "pattern.ppm", "-type", "Palette", Out}, false},
      {"colour-mapped RLE", {"convert", FFolder / "pattern.ppm", "-type", "Palette", "-compress", "RLE", Out}, false},
      {"grey", {"convert", Photo, "-type", "Grayscale", Out}, false},
      {"32 bits with alpha", {"convert", Photo, "-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", Out}, false},
      {"netpbm colour-mapped", {"ppmtotga", "-cmap", FFolder / "pattern.ppm"}, true},
      {"netpbm true colour raw", {"ppmtotga", "-rgb", "-norle", Photo}, true},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    const ztest::TRun Run = ztest::RunProgram(c.Command);
    ASSERT_EQ(Run.Status, 0);
    // ppmtotga writes to standard output, so its output is saved to Out for tgatoppm and for this
    // reader.
    if (c.ToStandardOutput) ztest::WriteFile(Out, Run.Output);
    auto Expected = PixelsOfCommand({"tgatoppm", Out});
    ASSERT_NE(Expected, nullptr);
    FProbe.Aborted = false;
    auto S = StreamOf(AsBytes(ztest::ReadFile(Out)));
    EXPECT_TRUE(IsTGA(S.get()));
    ReadTGAStream(S.get(), &FImage, &FParams, false, FMask, false, FProbe.Progress);
    ASSERT_FALSE(FProbe.Aborted);
    EXPECT_EQ(PixelDifference(&FImage, Expected.get()), "");
  }
}

// 16-bit files widen their 5-bit channels by repeating the bits, as ffmpeg
// reads them: white stays white.
TEST_F(TGA, SixteenBitFilesReadAsFfmpegReadsThem) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string Photo = FFolder / "photo.ppm", Out = FFolder / "peer.tga";
  // Column 0 is white, to show that widening maps a 5-bit 31 to 255.
  ztest::WriteFile(Photo, PPMOf(MakeImage(37, 9, [](Integer x, Integer y) {
                     return x == 0 ? MakeRGB(255, 255, 255) : Gradient(x, y);
                   }).get()));
  ASSERT_EQ(ztest::RunProgram({"ffmpeg", "-v", "quiet", "-y", "-i", Photo, "-pix_fmt", "rgb555le",
                               Out})
                .Status,
            0);
  auto Expected = PixelsOfCommand({"ffmpeg", "-v", "quiet", "-i", Out, "-f", "image2pipe",
                                   "-vcodec", "ppm", "-pix_fmt", "rgb24", "-"});
  ASSERT_NE(Expected, nullptr);
  auto S = StreamOf(AsBytes(ztest::ReadFile(Out)));
  ReadTGAStream(S.get(), &FImage, &FParams, false, FMask, false, FProbe.Progress);
  ASSERT_FALSE(FProbe.Aborted);
  EXPECT_EQ(PixelDifference(&FImage, Expected.get()), "");
  // 31 widened by repeating its bits is 11111111, that is 255.
  EXPECT_EQ(FImage.GetPixelRGB(0, 0), MakeRGB(255, 255, 255));
}

}  // namespace
