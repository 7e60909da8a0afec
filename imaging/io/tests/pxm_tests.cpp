// The portable any-map codec: the tokenizer and probe, the six variants and
// their scaling, the writer's header and variants, bad headers and short
// data, and files of the peer tools read here and files written here read
// by them.
#include <gtest/gtest.h>

#include "imaging/io/pxm_codec.h"
#include "imaging/io/tests/imaging_io_test_support.h"

using namespace imaging;
using namespace iotest;

namespace {

// Fixture shared by every test: `Read` and `Write` both go through `FParams`, so fields a read
// fills (comments, sample layout) are the ones a later write uses. `FProbe.Aborted` stays set
// until a test clears it.
class PXM : public ::testing::Test {
 protected:
  TCodecFolder FFolder;
  TIOParamsVals FParams;
  TProgressProbe FProbe;
  TPxBitmap FImage;

  // Decodes `File`'s raw bytes into `FImage`. Failure shows only in `FProbe.Aborted`, not through
  // a return value.
  void Read(const std::string& File) {
    auto S = StreamOf(AsBytes(File));
    ReadPXMStream(S.get(), &FImage, &FParams, false, FProbe.Progress);
  }
  std::string Write(TPxBitmap* B) {
    TMemoryStream S;
    WritePXMStream(&S, B, &FParams, FProbe.Progress);
    return AsString(StreamBytes(S));
  }
  // Red of each pixel in row 0, which is the grey level for grey pictures. For a 2-pixel P5 row of
  // 0x10 0x20 it gives {16, 32}.
  std::vector<Integer> Greys() {
    std::vector<Integer> G;
    for (Integer x = 0; x < FImage.GetWidth(); ++x) G.push_back(FImage.GetPixelRGB(x, 0).Red);
    return G;
  }
};

// The loop ends on the first empty token, which is the end of the stream. The comment keeps its
// '#' but loses the blanks around its text.
TEST_F(PXM, TokensConsumeOneSeparatorAndCommentsComeTrimmed) {
  auto S = StreamOf(AsBytes("P5\n#  a note \r\n12 7\r\n255\r\nX"));
  std::vector<std::string> Tokens;
  std::string T;
  for (ReadPXMToken(S.get(), T); !T.empty(); ReadPXMToken(S.get(), T)) Tokens.push_back(T);
  EXPECT_EQ(Tokens, (std::vector<std::string>{"P5", "#a note", "12", "7", "255", "X"}));
  // After "255" exactly one byte (the CR) is consumed: the LF would be the
  // first pixel of a binary file.
  S->SetPosition(0);
  for (int i = 0; i < 5; ++i) ReadPXMToken(S.get(), T);
  // Before "255" come 3 + 12 + 6 = 21 bytes; three digits and the CR bring the position to 25.
  EXPECT_EQ(S->GetPosition(), 25);
}

// Comments may precede the magic, and P4 needs no maxval. Unknown magics (P7), a zero side, a
// non-numeric side, another format and an empty stream are all rejected.
TEST_F(PXM, FProbe) {
  struct TCase {
    const char* File;
    bool Is;
  };
  const std::vector<TCase> Cases = {
      {"P6 2 3 255\n", true},    {"# c\nP1 4 4\n", true}, {"P4\n#x\n1 1 ", true},
      {"P7 2 3 255\n", false},   {"P6 0 3 255\n", false}, {"P6 two 3 255", false},
      {"BM\x10\x10\x10", false}, {"", false},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.File);
    auto S = StreamOf(AsBytes(c.File));
    EXPECT_EQ(IsPXM(S.get()), c.Is);
    // The probe must leave the stream where it found it, so a reader can start from the beginning.
    EXPECT_EQ(S->GetPosition(), 0);
  }
}

// The trailing blanks of the comment are trimmed; P5 reports 8 bits and 1 sample.
TEST_F(PXM, CommentsAndTheGreyMapHeader) {
  Read("P5\n# made by hand  \n2 1\n255\n\x10\x20");
  ASSERT_FALSE(FProbe.Aborted);
  EXPECT_EQ(FImage.GetWidth(), 2);
  EXPECT_EQ(Greys(), (std::vector<Integer>{16, 32}));
  ASSERT_EQ(FParams.PxmComments->GetCount(), 1);
  EXPECT_EQ(FParams.PxmComments->Get(0), "made by hand");
  EXPECT_EQ(FParams.BitsPerSample, 8);
  EXPECT_EQ(FParams.SamplesPerPixel, 1);
}

// Samples map to 0..255 as value * 255 / maxval, truncated. For example, 8 of 16 gives 127.5, so
// 127, and 0x8000 of 65535 gives 127.5, so 127. The explicit length keeps the 0x00 byte in the
// string.
TEST_F(PXM, SamplesScaleByMaxval) {
  struct TCase {
    const char* Name;
    std::string File;
    std::vector<Integer> Grey;
  };
  const std::vector<TCase> Cases = {
      {"P2 maxval 16", "P2 3 1 16 16 8 0", {255, 127, 0}},
      {"P2 value above maxval clamps", "P2 1 1 16 40", {255}},
      {"P5 maxval 100", "P5 2 1 100 \x32\x32", {127, 127}},
      {"P5 16-bit samples", std::string("P5 2 1 65535 \xFF\xFF\x80\x00", 17), {255, 127}},
      {"P6 maxval 100", "P6 1 1 100 \x32\x32\x32", {127}},
      {"P3 maxval 255", "P3 1 1 255 9 9 9", {9}},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    // The probe persists across cases, so a failure must not leak into the next one.
    FProbe.Aborted = false;
    Read(c.File);
    ASSERT_FALSE(FProbe.Aborted);
    EXPECT_EQ(Greys(), c.Grey);
  }
}

TEST_F(PXM, PlainBitmapsReadDigitsWithOrWithoutBlanks) {
  // Plain bitmap digits need no separators; 0 reads white and 1 reads black.
  for (const char* File : {"P1 2 1 0 1", "P1 2 1 01"}) {
    SCOPED_TRACE(File);
    Read(File);
    ASSERT_EQ(FImage.GetPixelFormat(), pxpk1Bit);
    EXPECT_EQ(FImage.GetPixelRGB(0, 0), MakeRGB(255, 255, 255));
    EXPECT_EQ(FImage.GetPixelRGB(1, 0), MakeRGB(0, 0, 0));
  }
}

// Bad cases: zero width, missing maxval, maxval 0, unknown magic, sides too large for the data,
// and a P4 with 1 byte for 16 rows.
TEST_F(PXM, BadHeadersChangeNothingAndShortDataKeepTheRowsRead) {
  const std::vector<std::string> Bad = {
      "P6 0 1 255 ",  "P6 2 255 ",     "P5 2 1 0 \1\1",  "P9 1 1 255 1",
      "P6 99999 99999 255 \1\1\1", "P4 16 16 \1", "",
  };
  auto Before = MakeImage(2, 2, Gradient);
  for (const auto& File : Bad) {
    SCOPED_TRACE(File);
    FImage.Assign(Before.get());
    // A sentinel width: it must survive, proving a refused header writes nothing into the
    // parameters.
    FParams.Width = 8;
    FProbe.Aborted = false;
    Read(File);
    EXPECT_TRUE(FProbe.Aborted);
    EXPECT_EQ(FParams.Width, 8);
    EXPECT_EQ(PixelDifference(&FImage, Before.get()), "");
  }
  FProbe.Aborted = false;
  // Three samples for a 2x2 picture: the read aborts but keeps the full first row.
  Read("P2 2 2 255 7 8 9");
  EXPECT_TRUE(FProbe.Aborted);
  EXPECT_EQ(FImage.GetHeight(), 2);
  EXPECT_EQ(Greys(), (std::vector<Integer>{7, 8}));
}

TEST_F(PXM, WriterChoosesTheVariantAndWritesComments) {
  auto Colour = MakeImage(2, 1, [](Integer x, Integer) { return x ? MakeRGB(100, 50, 0) : MakeRGB(1, 2, 3); });
  auto Bilevel = MakeBilevel(3, 1, [](Integer x, Integer) { return x == 1; });
  // With default parameters, colour is written as P6 with maxval 255 and bilevel as P4 without
  // one. The 3-pixel row packs into 0xA0: pixels 0 and 2 set, 1 clear, padded to a byte.
  EXPECT_EQ(Write(Colour.get()), std::string("P6 2 1 255\n\x01\x02\x03\x64\x32\x00", 17));
  EXPECT_EQ(Write(Bilevel.get()), std::string("P4 3 1\n\xA0", 8));
  // 8 bits and 1 sample force P5. The first pixel's grey is (21 x 1 + 71 x 2 + 8 x 3) div 100 = 1.
  FParams.BitsPerSample = 8;
  FParams.SamplesPerPixel = 1;
  FParams.PxmComments->Add("one");
  FParams.PxmComments->Add("two");
  // (21 x 100 + 71 x 50 + 8 x 0) div 100 = 56.
  EXPECT_EQ(Write(Colour.get()), "P5 \n# one\n\n# two\n2 1 255\n\x01\x38");
  // Reading back leaves two comments, not four, so the reader replaces the list.
  Read(Write(Colour.get()));
  EXPECT_EQ(FParams.PxmComments->GetCount(), 2);
  EXPECT_EQ(FParams.PxmComments->Get(1), "two");
}

TEST_F(PXM, BilevelOutputOfAColourImageIsConvertedFirst) {
  auto Src = MakeImage(4, 1, [](Integer x, Integer) {
    return x % 2 ? MakeRGB(250, 250, 0) : MakeRGB(0, 0, 120);
  });
  FParams.BitsPerSample = 1;
  FParams.SamplesPerPixel = 1;
  // The darker colour becomes black (a set bit in the file).
  EXPECT_EQ(Write(Src.get()), std::string("P4 4 1\n\xA0", 8));
}

TEST_F(PXM, RoundTripsThroughEveryWrittenVariant) {
  auto Colour = MakeImage(11, 4, Gradient);
  // Grey values reach at most 10 x 20 + 3 = 203, so they fit in a byte.
  auto Grey = MakeImage(11, 4, [](Integer x, Integer y) { return MakeRGB(Byte(x * 20 + y), Byte(x * 20 + y), Byte(x * 20 + y)); });
  auto Bilevel = MakeBilevel(11, 4, [](Integer x, Integer y) { return (x ^ y) & 1; });
  struct TCase {
    const char* Name;
    TPxBitmap* Source;
    Integer Bits, Samples;
  };
  const std::vector<TCase> Cases = {
      {"P4", Bilevel.get(), 1, 1}, {"P5", Grey.get(), 8, 1}, {"P6", Colour.get(), 8, 3}};
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    FParams.BitsPerSample = c.Bits;
    FParams.SamplesPerPixel = c.Samples;
    const std::string F = Write(c.Source);
    EXPECT_EQ(F.substr(0, 2), c.Name);
    Read(F);
    EXPECT_EQ(PixelDifference(&FImage, c.Source), "");
    // When ImageMagick is present, it must also see the same pixels in our file.
    if (ztest::HaveImageMagick()) {
      ztest::WriteFile(FFolder / "ours.pnm", F);
      auto Seen = PeerPixels(FFolder / "ours.pnm");
      ASSERT_NE(Seen, nullptr);
      EXPECT_EQ(PixelDifference(Seen.get(), c.Source), "");
    }
  }
}

TEST_F(PXM, FilesOfThePeersReadToTheirPixels) {
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  // Only the maxval-100 case needs Netpbm, and either tool name counts as having it.
  const bool Netpbm = ztest::HaveProgram("pnmtopnm") || ztest::HaveProgram("pamtopnm");
  ztest::WriteFile(FFolder / "photo.ppm", PPMOf(MakeImage(13, 7, Gradient).get()));
  const std::string Src = FFolder / "photo.ppm", Out = FFolder / "peer.pnm";
  struct TCase {
    const char* Name;
    std::vector<std::string> Command;
    bool NeedsNetpbm;
  };
  const std::vector<TCase> Cases = {
      {"P1", {"convert", Src, "-monochrome", "-compress", "none", "pbm:" + Out}, false},
      {"P2", {"convert", Src, "-colorspace", "gray", "-compress", "none", "pgm:" + Out}, false},
      {"P3", {"convert", Src, "-compress", "none", "ppm:" + Out}, false},
      {"P4", {"convert", Src, "-monochrome", "pbm:" + Out}, false},
      {"P5", {"convert", Src, "-colorspace", "gray", "pgm:" + Out}, false},
      {"P6", {"convert", Src, "ppm:" + Out}, false},
      {"P6 16-bit", {"convert", Src, "-depth", "16", "ppm:" + Out}, false},
      {"P6 maxval 100", {"pnmdepth", "100", Src}, true},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    if (c.NeedsNetpbm && !Netpbm) continue;
    const ztest::TRun Run = ztest::RunProgram(c.Command);
    ASSERT_EQ(Run.Status, 0);
    // `pnmdepth` writes to standard output, so its output is saved to `Out`; `convert` writes
    // `Out` itself.
    if (c.NeedsNetpbm) ztest::WriteFile(Out, Run.Output);
    // The expected pixels are those the peer reads back from its own file.
    auto Expected = PeerPixels(Out);
    ASSERT_NE(Expected, nullptr);
    FProbe.Aborted = false;
    Read(ztest::ReadFile(Out));
    ASSERT_FALSE(FProbe.Aborted);
    // Both sides scale 0..100 to 0..255 and may round apart by one, so only red is compared, with
    // a tolerance of 1.
    if (std::string(c.Name) == "P6 maxval 100") {
      // Both scale 0..100 to 0..255, rounding apart by at most one.
      for (Integer y = 0; y < 7; ++y)
        for (Integer x = 0; x < 13; ++x)
          EXPECT_LE(std::abs(FImage.GetPixelRGB(x, y).Red - Expected->GetPixelRGB(x, y).Red), 1);
      continue;
    }
    EXPECT_EQ(PixelDifference(&FImage, Expected.get()), "");
  }
}

}  // namespace
