/*
 * Tests a JPEG 2000 reader and writer: the signature probes, the defaults and settings of the
 * writer, how decoded components become pixels, and which input and settings are refused. OpenJPEG
 * builds its own test files in memory through EncodeWithLibrary, so reads are checked against an
 * encoder independent of the codec. Read and Write wrap the codec calls with a progress probe that
 * reports aborts. FactsOf reads the written code stream's header bytes directly. Tests that
 * compare against the OpenJPEG command-line tools or ImageMagick are skipped when those programs
 * cannot be run.
 */
#include <gtest/gtest.h>
#include <openjpeg.h>

#include <cstring>
#include <string>
#include <vector>

#include "codecs_test_support.h"
#include "imaging/core/px_mask.h"
#include "imaging/io/j2000_codec.h"
#include "imaging/core/px_utils.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

using namespace imaging;
using namespace codectest;

namespace {

// An image made and coded losslessly by OpenJPEG itself, independently of
// the codec: components of any precision, sign and sub-sampling.
struct TComp {
  // Precision in bits of each sample; the low 7 bits of the SIZ byte hold this value minus one.
  OPJ_UINT32 Prec = 8;
  bool Signed = false;
  // Horizontal sub-sampling: each stored sample covers Dx columns of the image.
  OPJ_UINT32 Dx = 1;
  // Gives the sample at column i and row j of the component's own grid, so with Dx 2 the column i
  // runs over only half the width.
  std::function<OPJ_INT32(Integer i, Integer j)> Value;
};

// Output sink for the stream callbacks; Pos is the write cursor, which seek and skip may move back
// or past the end.
struct TMemFile {
  std::string Data;
  size_t Pos = 0;
};

// Codes the components losslessly with default parameters and returns the file bytes, or an empty
// string if any coding step fails.
std::string EncodeWithLibrary(Integer W, Integer H, OPJ_COLOR_SPACE Space,
                              const std::vector<TComp>& Comps, bool Jp2) {
  std::vector<opj_image_cmptparm_t> P(Comps.size());
  for (size_t c = 0; c < Comps.size(); ++c) {
    std::memset(&P[c], 0, sizeof P[c]);
    P[c].dx = Comps[c].Dx;
    P[c].dy = 1;
    // Rounds up so a partial last group still gets a sample: W 4 with Dx 2 gives 2, and W 5 gives
    // 3.
    P[c].w = (static_cast<OPJ_UINT32>(W) + Comps[c].Dx - 1) / Comps[c].Dx;
    P[c].h = static_cast<OPJ_UINT32>(H);
    P[c].prec = Comps[c].Prec;
    P[c].sgnd = Comps[c].Signed ? 1 : 0;
  }
  opj_image_t* Image = opj_image_create(static_cast<OPJ_UINT32>(Comps.size()), P.data(), Space);
  // The image extent is the full width, so a sub-sampled component is stretched across it.
  Image->x1 = static_cast<OPJ_UINT32>(W);
  Image->y1 = static_cast<OPJ_UINT32>(H);
  for (size_t c = 0; c < Comps.size(); ++c)
    for (OPJ_UINT32 j = 0; j < P[c].h; ++j)
      for (OPJ_UINT32 i = 0; i < P[c].w; ++i)
        Image->comps[c].data[j * P[c].w + i] = Comps[c].Value(Integer(i), Integer(j));
  opj_cparameters_t Params;
  opj_set_default_encoder_parameters(&Params);
  // Two resolution levels, that is one wavelet decomposition.
  Params.numresolution = 2;
  opj_codec_t* Codec = opj_create_compress(Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  opj_setup_encoder(Codec, &Params, Image);
  TMemFile File;
  // OPJ_FALSE makes this an output stream.
  opj_stream_t* S = opj_stream_create(1 << 16, OPJ_FALSE);
  opj_stream_set_user_data(S, &File, nullptr);
  opj_stream_set_write_function(S, [](void* B, OPJ_SIZE_T N, void* U) -> OPJ_SIZE_T {
    auto* F = static_cast<TMemFile*>(U);
    // Grows the buffer only when the write reaches past its end, so a write after a seek back
    // overwrites bytes in place rather than appending.
    if (F->Data.size() < F->Pos + N) F->Data.resize(F->Pos + N);
    std::memcpy(F->Data.data() + F->Pos, B, N);
    F->Pos += N;
    return N;
  });
  opj_stream_set_skip_function(S, [](OPJ_OFF_T N, void* U) -> OPJ_OFF_T {
    // Skipping only moves the cursor; the gap is zero-filled by the next resize that reaches past
    // it.
    static_cast<TMemFile*>(U)->Pos += size_t(N);
    return N;
  });
  opj_stream_set_seek_function(S, [](OPJ_OFF_T N, void* U) -> OPJ_BOOL {
    static_cast<TMemFile*>(U)->Pos = size_t(N);
    return OPJ_TRUE;
  });
  // The && stops at the first failing step, so a failed start skips encoding.
  const bool Ok = opj_start_compress(Codec, Image, S) && opj_encode(Codec, S) && opj_end_compress(Codec, S);
  // The stream, the codec and the image are all freed whether or not coding succeeded.
  opj_stream_destroy(S);
  opj_destroy_codec(Codec);
  opj_image_destroy(Image);
  return Ok ? File.Data : "";
}

// Holds what one read produces, so tests can inspect pixels, parameters and the abort flag
// together.
struct TJ2kRead {
  TPxBitmap Bitmap;
  TIOParamsVals Params;
  TProgressProbe Probe;
};

std::unique_ptr<TJ2kRead> Read(const std::string& File, bool ParamsOnly = false) {
  auto R = std::make_unique<TJ2kRead>();
  auto S = StreamOf(File);
  ReadJ2000Stream(S.get(), &R->Bitmap, &R->Params, ParamsOnly, R->Probe.Progress);
  return R;
}

// With no Abort pointer the write must succeed; otherwise the abort flag goes to the caller.
// Format 1 gives a raw code stream and format 0 a JP2 file.
std::string Write(TPxBitmap* B, TIOParamsVals& Params, Integer Format, bool* Abort = nullptr) {
  TProgressProbe Probe;
  TMemoryStream S;
  WriteJ2000Stream(&S, B, &Params, Format, Probe.Progress);
  if (Abort != nullptr) *Abort = Probe.Aborted;
  else EXPECT_FALSE(Probe.Aborted);
  return BytesOf(S);
}

// The code stream's SIZ and COD facts: components, first precision and
// progression order.
struct TCodeStreamFacts {
  // -1 marks a marker that was not found or was too short to read.
  Integer Components = -1, Precision = -1, Progression = -1;
};

TCodeStreamFacts FactsOf(const std::string& J2k) {
  TCodeStreamFacts F;
  const size_t Siz = J2k.find("\xFF\x51");
  const size_t Cod = J2k.find("\xFF\x52");
  if (Siz != std::string::npos && Siz + 43 < J2k.size()) {
    // In SIZ, the marker, its length, the capability field and eight 32-bit sizes take 38 bytes,
    // so the component count follows at 38 and 39.
    F.Components = (Byte(J2k[Siz + 38]) << 8) | Byte(J2k[Siz + 39]);
    // The top bit of the first component's Ssiz byte is its sign, so it is masked off before
    // adding one.
    F.Precision = (Byte(J2k[Siz + 40]) & 0x7F) + 1;
  }
  // In COD, the marker, its length and the Scod byte come before the progression order at offset
  // 5.
  if (Cod != std::string::npos && Cod + 6 < J2k.size()) F.Progression = Byte(J2k[Cod + 5]);
  return F;
}

TEST(J2000Codec, ProbesCheckTheSignaturesAndRewind) {
  // The 12-byte JP2 signature box, built with an explicit length because it contains NUL bytes.
  const std::string Jp2Box("\0\0\0\x0CjP  \r\n\x87\n", 12);
  struct TCase {
    std::string Bytes;
    bool Jp2, J2k;
  } Cases[] = {
      {Jp2Box + "rest", true, false},
      {Jp2Box.substr(0, 11), false, false},
      {"\xFF\x4F\xFF\x51rest", false, true},
      {"\xFF\x4F\xFF\x52", false, false},
      {"", false, false},
  };
  for (const auto& C : Cases) {
    // A two-byte prefix and a start at position 2 check that each probe reads from the current
    // position and then returns to it.
    auto S = StreamOf("zz" + C.Bytes);
    S->SetPosition(2);
    EXPECT_EQ(IsJP2(S.get()), C.Jp2);
    EXPECT_EQ(IsJ2K(S.get()), C.J2k);
    EXPECT_EQ(S->GetPosition(), 2);
  }
}

TEST(J2000Codec, DefaultsWriteThreeLosslessComponentsInLayerOrder) {
  auto Image = MakeImage(21, 13, Shades);
  // A progression setting of 0 should give LRCP in the COD marker and 1 should give RLCP.
  for (const Byte Progression : {0, 1}) {
    TIOParamsVals Params;
    Params.J2kProgression = Progression;
    const std::string J2k = Write(Image.get(), Params, 1);
    const TCodeStreamFacts F = FactsOf(J2k);
    EXPECT_EQ(F.Components, 3);
    EXPECT_EQ(F.Precision, 8);
    EXPECT_EQ(F.Progression, Progression == 0 ? OPJ_LRCP : OPJ_RLCP);
    auto R = Read(J2k);
    ASSERT_FALSE(R->Probe.Aborted);
    EXPECT_EQ(R->Params.SamplesPerPixel, 3);
    // The code stream carries no resolution here, so the read must report the screen resolution.
    EXPECT_EQ(R->Params.DpiX, ScreenDpiX);
    EXPECT_EQ(MaxDifference(&R->Bitmap, Shades), 0);
  }
  TIOParamsVals Params;
  // Format 0 wraps the stream in a JP2 file, which must pass the JP2 probe and read back exactly.
  const std::string Jp2 = Write(Image.get(), Params, 0);
  auto S = StreamOf(Jp2);
  EXPECT_TRUE(IsJP2(S.get()));
  auto R = Read(Jp2);
  ASSERT_FALSE(R->Probe.Aborted);
  EXPECT_EQ(MaxDifference(&R->Bitmap, Shades), 0);
}

TEST(J2000Codec, ComponentsBecomePixelsByPrecisionSignAndPosition) {
  struct TCase {
    const char* Name;
    OPJ_COLOR_SPACE Space;
    std::vector<TComp> Comps;
    TPxPixelKind Kind;
    Integer Bits, Samples;
    // Each expected triple lists the third component first and the first last, as the sub-sampled
    // and unspecified cases show.
    TPxRGBTriple First, Second;  // pixels (0,0) and (1,0)
  } Cases[] = {
      {"12-bit grey", OPJ_CLRSPC_GRAY, {{12, false, 1, [](Integer i, Integer) { return i == 0 ? 4095 : 2048; }}},
       pxpk24RGB, 12, 1, {255, 255, 255}, {127, 127, 127}},
      {"1-bit grey", OPJ_CLRSPC_GRAY, {{1, false, 1, [](Integer i, Integer) { return i & 1; }}},
       pxpk1Bit, 1, 1, {0, 0, 0}, {255, 255, 255}},
      {"YCbCr neutral", OPJ_CLRSPC_SYCC,
       {{8, false, 1, [](Integer i, Integer) { return 30 + i * 100; }},
        {8, false, 1, [](Integer, Integer) { return 128; }},
        {8, false, 1, [](Integer, Integer) { return 128; }}},
       pxpk24RGB, 8, 3, {30, 30, 30}, {130, 130, 130}},
      // Green is stored at half the width: each sample serves two pixels.
      {"sub-sampled green", OPJ_CLRSPC_SRGB,
       {{8, false, 1, [](Integer, Integer) { return 10; }},
        {8, false, 2, [](Integer i, Integer) { return 100 + i; }},
        {8, false, 1, [](Integer i, Integer) { return 200 + i; }}},
       pxpk24RGB, 8, 3, {200, 100, 10}, {201, 100, 10}},
      {"signed grey", OPJ_CLRSPC_GRAY, {{8, true, 1, [](Integer i, Integer) { return i == 0 ? -128 : 127; }}},
       pxpk24RGB, 8, 1, {0, 0, 0}, {255, 255, 255}},
      {"unspecified, three components", OPJ_CLRSPC_UNSPECIFIED,
       {{8, false, 1, [](Integer, Integer) { return 1; }},
        {8, false, 1, [](Integer, Integer) { return 2; }},
        {8, false, 1, [](Integer, Integer) { return 3; }}},
       pxpk24RGB, 8, 3, {3, 2, 1}, {3, 2, 1}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    for (const bool Jp2 : {false, true}) {
      // A code stream has no colour space; a JP2 file always names one.
      const bool Unnamed = C.Space == OPJ_CLRSPC_UNSPECIFIED || C.Space == OPJ_CLRSPC_GRAY;
      if ((Jp2 && C.Space == OPJ_CLRSPC_UNSPECIFIED) || (!Jp2 && !Unnamed)) continue;
      const std::string File = EncodeWithLibrary(4, 3, C.Space, C.Comps, Jp2);
      ASSERT_FALSE(File.empty());
      auto R = Read(File);
      ASSERT_FALSE(R->Probe.Aborted);
      EXPECT_EQ(R->Bitmap.GetPixelFormat(), C.Kind);
      EXPECT_EQ(R->Params.BitsPerSample, C.Bits);
      EXPECT_EQ(R->Params.SamplesPerPixel, C.Samples);
      EXPECT_EQ(R->Bitmap.GetPixelRGB(0, 0), C.First);
      EXPECT_EQ(R->Bitmap.GetPixelRGB(1, 0), C.Second);
      if (C.Name == std::string("sub-sampled green")) {
        // At width 4 with Dx 2 the green component stores two samples, so pixels 2 and 3 share the
        // second sample, 101.
        EXPECT_EQ(R->Bitmap.GetPixelRGB(2, 0).Green, 101);
        EXPECT_EQ(R->Bitmap.GetPixelRGB(3, 0).Green, 101);
      }
    }
  }
}

TEST(J2000Codec, OneBitImagesTravelAsOneGreyComponentOfOneBit) {
  auto Image = std::make_unique<TPxBitmap>();
  Image->Allocate(11, 5, pxpk1Bit);
  // The first byte of each row is 0xA5 XOR the row number, so every row has a different bit
  // pattern.
  for (Integer y = 0; y < 5; ++y) Image->GetScanline(y)[0] = static_cast<Byte>(0xA5 ^ y);
  TIOParamsVals Params;
  Params.BitsPerSample = 8;
  Params.J2kColorSpace = 1;
  const std::string J2k = Write(Image.get(), Params, 1);
  // The writer rewrites the parameters to what it actually coded, one bit and colour space 0,
  // ignoring the 8 bits and colour space 1 that were asked for.
  EXPECT_EQ(Params.BitsPerSample, 1);
  EXPECT_EQ(Params.J2kColorSpace, 0);
  EXPECT_EQ(FactsOf(J2k).Components, 1);
  EXPECT_EQ(FactsOf(J2k).Precision, 1);
  auto R = Read(J2k);
  ASSERT_EQ(R->Bitmap.GetPixelFormat(), pxpk1Bit);
  for (Integer y = 0; y < 5; ++y)
    for (Integer x = 0; x < 11; ++x) EXPECT_EQ(R->Bitmap.GetPixelRGB(x, y), Image->GetPixelRGB(x, y));
}

TEST(J2000Codec, GreyLayoutAndLossyRates) {
  auto Image = MakeImage(32, 32, [](Integer x, Integer y) {
    return TPxRGBTriple{static_cast<Byte>(x * 4), static_cast<Byte>(y * 4), 100};
  });
  TIOParamsVals Params;
  Params.J2kColorSpace = 0;
  auto R = Read(Write(Image.get(), Params, 0));
  ASSERT_FALSE(R->Probe.Aborted);
  EXPECT_EQ(R->Params.SamplesPerPixel, 1);
  EXPECT_EQ(MaxDifference(&R->Bitmap, [&](Integer x, Integer y) {
              const TPxRGBTriple C = Image->GetPixelRGB(x, y);
              // The expected grey truncates a weighted sum: red 40, green 20 and blue 100 give
              // 3060/100, which is 30.
              const auto G = static_cast<Byte>((21 * C.Red + 71 * C.Green + 8 * C.Blue) / 100);
              return TPxRGBTriple{G, G, G};
            }),
            0);

  TIOParamsVals Lossy;
  Lossy.J2kRate = 0.1;
  const std::string Small = Write(Image.get(), Lossy, 1);
  TIOParamsVals Lossless;
  EXPECT_LT(Small.size(), Write(Image.get(), Lossless, 1).size());
  auto L = Read(Small);
  ASSERT_FALSE(L->Probe.Aborted);
  // Rate 0.1 must make a smaller file than the lossless default and stay within 24 levels of the
  // original.
  EXPECT_LE(MaxDifference(&L->Bitmap, [&](Integer x, Integer y) { return Image->GetPixelRGB(x, y); }), 24);
}

TEST(J2000Codec, RefusedInputAndSettings) {
  auto Image = MakeImage(8, 8, Shades);
  struct TCase {
    const char* Name;
    Byte Space;
    Integer Bits, Format;
  } Writes[] = {{"colour space 5", 5, 8, 1}, {"17 bits", 1, 17, 1}, {"no bits", 1, 0, 0}, {"format 2", 1, 8, 2}};
  for (const auto& C : Writes) {
    TIOParamsVals Params;
    Params.J2kColorSpace = C.Space;
    Params.BitsPerSample = C.Bits;
    bool Abort = false;
    EXPECT_EQ(Write(Image.get(), Params, C.Format, &Abort), "") << C.Name;
    EXPECT_TRUE(Abort) << C.Name;
  }
  TIOParamsVals Params;
  const std::string Good = Write(Image.get(), Params, 1);
  const std::string Cmyk = EncodeWithLibrary(
      2, 2, OPJ_CLRSPC_CMYK, std::vector<TComp>(4, TComp{8, false, 1, [](Integer, Integer) { return 5; }}), true);
  for (const std::string& File : {std::string("not an image at all"), Good.substr(0, 30), Cmyk}) {
    TJ2kRead R;
    // A 1x1 grey bitmap set up in advance shows that a refused read leaves the target's format
    // untouched.
    R.Bitmap.Allocate(1, 1, pxpk8Gray);
    auto S = StreamOf(File);
    ReadJ2000Stream(S.get(), &R.Bitmap, &R.Params, false, R.Probe.Progress);
    EXPECT_TRUE(R.Probe.Aborted);
    EXPECT_EQ(R.Bitmap.GetPixelFormat(), pxpk8Gray);
  }
}

TEST(J2000Codec, PixelsEqualTheLibraryToolsBothWays) {
  // A negative status means the program could not be run at all.
  if (ztest::RunProgram({"opj_compress", "-h"}).Status < 0 ||
      ztest::RunProgram({"opj_decompress", "-h"}).Status < 0)
    GTEST_SKIP() << "opj_compress and opj_decompress are not installed";
  ztest::TTempFolder Tmp;
  // Ours to theirs, colour and 1-bit.
  auto Image = MakeImage(19, 11, Shades);
  TIOParamsVals Params;
  ztest::WriteFile(Tmp / "ours.j2k", Write(Image.get(), Params, 1));
  ASSERT_EQ(ztest::RunProgram({"opj_decompress", "-i", Tmp / "ours.j2k", "-o", Tmp / "ours.ppm"}).Status, 0);
  TPnm Peer;
  ASSERT_TRUE(ParsePnm(ztest::ReadFile(Tmp / "ours.ppm"), Peer));
  EXPECT_EQ(MaxDifference(Image.get(), [&](Integer x, Integer y) { return Peer.At(x, y); }), 0);

  // A 1-bit image: one component of one bit, which the peer writes out as a
  // PGM of maximum 1.
  auto Bits = std::make_unique<TPxBitmap>();
  Bits->Allocate(9, 4, pxpk1Bit);
  // XOR with y times 0x41 varies the bit pattern from row to row.
  for (Integer y = 0; y < 4; ++y) Bits->GetScanline(y)[0] = static_cast<Byte>(0x3C ^ (y * 0x41));
  TIOParamsVals OneBit;
  ztest::WriteFile(Tmp / "bits.j2k", Write(Bits.get(), OneBit, 1));
  ASSERT_EQ(ztest::RunProgram({"opj_decompress", "-i", Tmp / "bits.j2k", "-o", Tmp / "bits.pgm"}).Status, 0);
  TPnm Pgm;
  ASSERT_TRUE(ParsePnm(ztest::ReadFile(Tmp / "bits.pgm"), Pgm));
  ASSERT_EQ(Pgm.MaxVal, 1);
  ASSERT_EQ(Pgm.Width, 9);
  for (Integer y = 0; y < 4; ++y)
    for (Integer x = 0; x < 9; ++x)
      EXPECT_EQ(Pgm.Pixels[size_t(y * 9 + x)] != 0, Bits->GetPixelRGB(x, y).Red != 0) << x << "," << y;

  // Theirs to ours: 12-bit grey from a PGM file.
  std::string In = "P5\n7 3\n4095\n";
  std::vector<Integer> Values;
  for (Integer i = 0; i < 21; ++i) {
    // Values i*577 mod 4096, with the first forced to the maximum 4095; i equal to 8 gives 4616
    // mod 4096, which is 520.
    const Integer V = i == 0 ? 4095 : (i * 577) % 4096;
    Values.push_back(V);
    // With a maximum above 255 the PGM holds each sample as two bytes, high byte first.
    In += static_cast<char>(V >> 8);
    In += static_cast<char>(V & 0xFF);
  }
  ztest::WriteFile(Tmp / "in.pgm", In);
  ASSERT_EQ(ztest::RunProgram({"opj_compress", "-n", "2", "-i", Tmp / "in.pgm", "-o", Tmp / "peer.j2k"}).Status, 0);
  auto R = Read(ztest::ReadFile(Tmp / "peer.j2k"));
  ASSERT_FALSE(R->Probe.Aborted);
  EXPECT_EQ(R->Bitmap.GetPixelFormat(), pxpk24RGB);
  EXPECT_EQ(R->Params.BitsPerSample, 12);
  EXPECT_EQ(R->Params.SamplesPerPixel, 1);
  for (Integer i = 0; i < 21; ++i)
    EXPECT_EQ(R->Bitmap.GetPixelRGB(i % 7, i / 7), (TPxRGBTriple{Byte(Values[size_t(i)] * 255 / 4095),
                                                          Byte(Values[size_t(i)] * 255 / 4095),
                                                          Byte(Values[size_t(i)] * 255 / 4095)}))
        << i;
}

// A fourth component is alpha and goes to the mask, as ImageMagick writes
// and reads RGBA pictures.
TEST(J2000Codec, AFourthComponentIsTheAlpha) {
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  ztest::TTempFolder Tmp;
  // The -fx expression i/22 ramps the alpha across the 23 columns, from 0 at the left to fully
  // opaque at the right.
  ASSERT_EQ(ztest::RunProgram({"convert", "-size", "23x9", "gradient:red-blue", "-alpha", "set",
                               "-channel", "A", "-fx", "i/22", "+channel", "-depth", "8",
                               Tmp / "rgba.jp2"})
                .Status,
            0);
  auto S = StreamOf(ztest::ReadFile(Tmp / "rgba.jp2"));
  TPxBitmap Bitmap;
  TIOParamsVals Params;
  TProgressProbe Probe;
  std::unique_ptr<TPxMask> Mask;
  ReadJ2000Stream(S.get(), &Bitmap, &Params, false, Probe.Progress, &Mask);
  ASSERT_FALSE(Probe.Aborted);
  ASSERT_NE(Mask, nullptr);
  TPnm Opacity;
  const ztest::TRun Run = ztest::RunProgram({"convert", Tmp / "rgba.jp2", "-alpha", "extract",
                                             "-depth", "8", "pgm:-"});
  ASSERT_EQ(Run.Status, 0);
  ASSERT_TRUE(ParsePnm(Run.Output, Opacity));
  for (Integer y = 0; y < 9; ++y)
    for (Integer x = 0; x < 23; ++x)
      ASSERT_EQ(Mask->GetPixel(x, y), Opacity.At(x, y).Red) << x << "," << y;
  // Without a mask asked for, the colours alone.
  auto Again = StreamOf(ztest::ReadFile(Tmp / "rgba.jp2"));
  TPxBitmap Plain;
  // A read without a mask pointer must give the same colours as the read that also filled the
  // mask.
  ReadJ2000Stream(Again.get(), &Plain, &Params, false, Probe.Progress);
  EXPECT_FALSE(Probe.Aborted);
  EXPECT_EQ(MaxDifference(&Plain, [&](Integer x, Integer y) { return Bitmap.GetPixelRGB(x, y); }), 0);
}

}  // namespace
