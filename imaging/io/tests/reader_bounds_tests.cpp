// Every reader keeps both bounds: a picture costs no more than its data can
// describe, and no more than the memory there is.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/io/bmp_codec.h"
#include "imaging/io/gif_codec.h"
#include "imaging/io/ico_codec.h"
#include "imaging/io/io_params.h"
#include "imaging/io/j2000_codec.h"
#include "imaging/io/jpeg_codec.h"
#include "imaging/io/pcx_codec.h"
#include "imaging/io/png_codec.h"
#include "imaging/io/pxm_codec.h"
#include "imaging/io/tga_codec.h"
#include "imaging/io/tiff_codec.h"
#include "imaging/io/tests/codecs_test_support.h"
#include "platform/rtl/decode_limits.h"
#include "platform/rtl/memstatus.h"
#include "testing/byte_writer.h"
#include "testing/icon_file.h"
#include "testing/memory_limit.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"
#include "testing/tests_folder.h"

namespace {

using namespace imaging;
using codectest::BytesOf;
using codectest::Shades;
using codectest::MakeImage;
using codectest::StreamOf;
using codectest::TProgressProbe;

// Reads the stream into the bitmap with every option at its default.
using TReader = std::function<void(TStream*, TPxBitmap*, TPxCodecProgress&)>;

void ReadPCX(TStream* S, TPxBitmap* B, TPxCodecProgress& P) {
  TIOParamsVals Params;
  ReadPCXStream(S, B, &Params, false, P, 0);
}
void ReadPXM(TStream* S, TPxBitmap* B, TPxCodecProgress& P) {
  TIOParamsVals Params;
  ReadPXMStream(S, B, &Params, false, P);
}
void ReadTGA(TStream* S, TPxBitmap* B, TPxCodecProgress& P) {
  TIOParamsVals Params;
  std::unique_ptr<TPxMask> Mask;
  ReadTGAStream(S, B, &Params, false, Mask, false, P);
}
void ReadBMP(TStream* S, TPxBitmap* B, TPxCodecProgress& P) {
  TIOParamsVals Params;
  ReadBMPStream(S, B, 0, false, P, &Params);
}
void ReadICO(TStream* S, TPxBitmap* B, TPxCodecProgress& P) {
  TIOParamsVals Params;
  std::unique_ptr<TPxMask> Mask;
  ReadICOStream(S, B, &Params, false, Mask, P, false);
}
void ReadPNG(TStream* S, TPxBitmap* B, TPxCodecProgress& P) {
  TIOParamsVals Params;
  std::unique_ptr<TPxMask> Mask;
  ReadPNGStream(S, B, &Params, false, Mask, false, P);
}
void ReadJPEG(TStream* S, TPxBitmap* B, TPxCodecProgress& P) {
  TIOParamsVals Params;
  ReadJPEGStream(S, nullptr, B, false, false, P, &Params);
}
void ReadJ2000(TStream* S, TPxBitmap* B, TPxCodecProgress& P) {
  TIOParamsVals Params;
  ReadJ2000Stream(S, B, &Params, false, P);
}
void ReadTIFF(TStream* S, TPxBitmap* B, TPxCodecProgress& P) {
  TIOParamsVals Params;
  std::unique_ptr<TPxMask> Mask;
  Integer Pages = 0;
  ReadTIFFStream(B, S, Pages, false, false, Mask, false, P, &Params);
}
void ReadGIF(TStream* S, TPxBitmap* B, TPxCodecProgress& P) {
  TIOParamsVals Params;
  std::unique_ptr<TPxMask> Mask;
  Integer Frames = 0;
  ReadGIFStream(S, B, Frames, false, Mask, false, P, &Params);
}

// Reads File; 0 when the reader refused it and left the bitmap empty, 1
// when it read it, 2 when it refused it after sizing the bitmap.
int Refusal(const TReader& Read, const std::string& File) {
  auto S = StreamOf(File);
  TPxBitmap Bitmap;
  TProgressProbe Probe;
  Read(S.get(), &Bitmap, Probe.Progress);
  if (!Probe.Aborted) return 1;
  return Bitmap.GetWidth() == 0 ? 0 : 2;
}

// The seeds of the fuzz corpora claiming huge images over a few bytes
// (written by fuzz/tools/bomb_seeds.py) are refused before anything sized by
// the claim is allocated: under a small address-space limit where the build
// allows one.
TEST(ReaderBounds, TinyFilesClaimingHugeImagesAreRefused) {
  struct TCase {
    const char* Seed;
    TReader Read;
  };
  const TCase Cases[] = {
      {"pcx_reader/bomb_65535_square", ReadPCX},
      {"pxm_reader/bomb_65535_square", ReadPXM},
      {"tga_reader/bomb_rle_65535_square", ReadTGA},
      {"bmp_reader/bomb_rle8_40000_square", ReadBMP},
      // One row: the end of a line or of the picture leaves any width black.
      {"bmp_reader/bomb_rle8_268435456_row", ReadBMP},
      {"bmp_reader/bomb_rle4_33554438_row", ReadBMP},
      {"ico_reader/bomb_30000_square", ReadICO},
      {"png_reader/bomb_65535_square.png", ReadPNG},
      {"jpeg_reader/bomb_65000_square.jpg", ReadJPEG},
      {"j2000_reader/bomb_40000_square.j2k", ReadJ2000},
      // Within the allowance, but in 65529 tiles the library would keep a
      // record of each for.
      {"j2000_reader/bomb_65529_row_tiles.j2k", ReadJ2000},
      {"tiff_reader/bomb_packbits_100000_square.tif", ReadTIFF},
      // Within the small-picture allowance, but in tiles far wider than the
      // image, each decoded whole.
      {"tiff_reader/bomb_wide_tiles.tif", ReadTIFF},
      // A blank fax page of 2 G pixels, a bit a row.
      {"tiff_reader/bomb_g4_white_65535x31744.tif", ReadTIFF},
      {"gif_codec_reader/bomb_65535_square.gif", ReadGIF},
      // Within the allowance, but frames all but wholly fill.
      {"gif_codec_reader/bomb_12293x1024_frame.gif", ReadGIF},
      {"gif_codec_reader/bomb_255x65535_frame.gif", ReadGIF},
  };
  for (const TCase& c : Cases) {
    const std::string File = ztest::ReadFile(ztest::TestsFile(std::string("../fuzz/corpus/") + c.Seed));
    ASSERT_FALSE(File.empty()) << c.Seed;
    ASSERT_LT(File.size(), 4096u) << c.Seed;
    const auto Run = [&] { return Refusal(c.Read, File); };
    if (ztest::AddressSpaceLimitWorks())
      EXPECT_EQ(ztest::RunWithAddressSpaceLimit(32 << 20, Run), 0)
          << c.Seed << " (1: read, 2: refused after sizing the bitmap, other: out of memory)";
    else
      EXPECT_EQ(Run(), 0) << c.Seed << " (1: read, 2: refused after sizing the bitmap)";
  }
}

// An ICO file of one 32-bit image (no AND mask: missing rows read opaque).
std::string OneImageIcon(Integer Side) {
  ztest::TByteWriter W;
  W.U32(40).U32(uint32_t(Side)).U32(uint32_t(Side * 2)).U16(1).U16(32);
  for (int i = 0; i < 6; ++i) W.U32(0);
  for (Integer i = 0; i < Side * Side; ++i) W.U8(10).U8(20).U8(30).U8(255);
  const ztest::TBytes File = ztest::IconFile(1, {{0, 0, 0, 1, 32, W.B}});
  return std::string(File.begin(), File.end());
}

// The directory of an uncompressed little-endian RGB TIFF of one strip,
// whose pixels follow it.
std::string TiffHead(Integer Side) {
  ztest::TByteWriter W;
  const uint32_t Pixels = 8 + 2 + 9 * 12 + 4 + 6;
  W.Text(std::string("II*\0", 4)).U32(8).U16(9);
  const auto Entry = [&](uint16_t Tag, uint16_t Type, uint32_t Count, uint32_t Value) {
    W.U16(Tag).U16(Type).U32(Count).U32(Value);
  };
  Entry(256, 4, 1, uint32_t(Side));
  Entry(257, 4, 1, uint32_t(Side));
  Entry(258, 3, 3, Pixels - 6);
  Entry(259, 3, 1, 1);
  Entry(262, 3, 1, 2);
  Entry(273, 4, 1, Pixels);
  Entry(277, 3, 1, 3);
  Entry(278, 4, 1, uint32_t(Side));
  Entry(279, 4, 1, uint32_t(Side * Side * 3));
  W.U32(0).U16(8).U16(8).U16(8);
  return std::string(W.B.begin(), W.B.end());
}

std::string TiffFile(Integer Side) {
  std::string File = TiffHead(Side);
  for (Integer i = 0; i < Side * Side * 3; ++i) File += char(Byte(i));
  return File;
}

// A picture that needs more than the memory the runtime reports available
// (less its reserve), or more than the cap, is refused before it is
// allocated; with the limits back it reads.
TEST(ReaderBounds, APictureNeverTakesMoreThanTheMemoryThereIs) {
  struct TLimits {
    ~TLimits() {
      plat::SetReportedAvailableMemory(0);
      plat::SetDecodeMemoryCap(uint64_t{4} << 30);
    }
  } Restore;
  const Integer Side = 600;  // about 1 MB of 24-bit pixels
  auto Image = MakeImage(Side, Side, Shades);
  const auto Written = [&](auto Write) {
    TMemoryStream S;
    TIOParamsVals Params;
    TProgressProbe Probe;
    Write(&S, &Params, Probe.Progress);
    EXPECT_FALSE(Probe.Aborted);
    return BytesOf(S);
  };
  struct TCase {
    const char* Name;
    std::string File;
    TReader Read;
  };
  const TCase Cases[] = {
      {"PCX", Written([&](TStream* S, TIOParamsVals* P, TPxCodecProgress& Pr) {
         WritePCXStream(S, Image.get(), P, Pr);
       }),
       ReadPCX},
      {"PNM", Written([&](TStream* S, TIOParamsVals* P, TPxCodecProgress& Pr) {
         WritePXMStream(S, Image.get(), P, Pr);
       }),
       ReadPXM},
      {"TGA", Written([&](TStream* S, TIOParamsVals* P, TPxCodecProgress& Pr) {
         WriteTGAStream(S, Image.get(), P, nullptr, Pr);
       }),
       ReadTGA},
      {"BMP", Written([&](TStream* S, TIOParamsVals* P, TPxCodecProgress& Pr) {
         WriteBMPStream(S, Image.get(), P, Pr);
       }),
       ReadBMP},
      {"PNG", Written([&](TStream* S, TIOParamsVals* P, TPxCodecProgress& Pr) {
         WritePNGStream(S, Image.get(), P, nullptr, Pr);
       }),
       ReadPNG},
      {"JPEG", Written([&](TStream* S, TIOParamsVals* P, TPxCodecProgress& Pr) {
         WriteJPEGStream(S, Image.get(), P, Pr);
       }),
       ReadJPEG},
      {"JPEG 2000", Written([&](TStream* S, TIOParamsVals* P, TPxCodecProgress& Pr) {
         WriteJ2000Stream(S, Image.get(), P, 1, Pr);
       }),
       ReadJ2000},
      {"ICO", OneImageIcon(Side), ReadICO},
      {"TIFF", TiffFile(Side), ReadTIFF},
  };
  for (const TCase& c : Cases) {
    for (const bool ByCap : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (ByCap ? ", cap" : ", available memory"));
      if (ByCap)
        plat::SetDecodeMemoryCap(uint64_t{3} << 18);  // 768 KB
      else
        plat::SetReportedAvailableMemory(uint64_t{1} << 20);  // 1 MB, 768 KB of it usable
      EXPECT_EQ(Refusal(c.Read, c.File), 0);
      plat::SetReportedAvailableMemory(0);
      plat::SetDecodeMemoryCap(uint64_t{4} << 30);
      auto S = StreamOf(c.File);
      TPxBitmap Bitmap;
      TProgressProbe Probe;
      c.Read(S.get(), &Bitmap, Probe.Progress);
      EXPECT_FALSE(Probe.Aborted);
      EXPECT_EQ(Bitmap.GetWidth(), Side);
      EXPECT_EQ(Bitmap.GetHeight(), Side);
    }
  }
}

// A TIFF is read from its stream as it is needed: the parameters of a
// 75 MB file come from its directory alone, and a picture the address space
// cannot take is refused through the abort flag, never an escaping
// exception.
TEST(ReaderBounds, ATiffIsReadFromItsStreamAsNeeded) {
  ztest::TTempFolder Dir;
  const std::string Path = Dir / "large.tif";
  const Integer Side = 5000;
  const std::string Head = TiffHead(Side);
  ztest::WriteFile(Path, Head);
  std::filesystem::resize_file(Path, Head.size() + uint64_t(Side) * Side * 3);
  const auto Read = [&](bool ParamsOnly) {
    TFileStream Stream(Path, fmOpenRead | fmShareDenyWrite);
    TIOParamsVals Params;
    std::unique_ptr<TPxMask> Mask;
    TPxBitmap Bitmap;
    TProgressProbe Probe;
    Integer Pages = 0;
    ReadTIFFStream(&Bitmap, &Stream, Pages, false, false, Mask, ParamsOnly, Probe.Progress,
                   &Params);
    if (ParamsOnly) return !Probe.Aborted && Params.Width == Side && Params.Height == Side ? 0 : 1;
    return Probe.Aborted && Bitmap.GetWidth() == 0 ? 0 : 1;
  };
  if (!ztest::AddressSpaceLimitWorks()) {
    EXPECT_EQ(Read(true), 0);
    return;
  }
  EXPECT_EQ(ztest::RunWithAddressSpaceLimit(16 << 20, [&] { return Read(true); }), 0)
      << "1: not read, other: out of memory";
  EXPECT_EQ(ztest::RunWithAddressSpaceLimit(16 << 20, [&] { return Read(false); }), 0)
      << "1: read or sized, other: an exception escaped";
}

// An uncompressed one-strip page of one sample a pixel: Bits 1 with
// white 0, or 8-bit grey; every byte Fill but a black block of Block x
// Block pixels at (Block, Block).
std::string PlainPage(Integer W, Integer H, Integer Bits, Byte Fill, Integer Block) {
  ztest::TByteWriter T;
  const uint32_t Entries = 8, DataAt = 8 + 2 + Entries * 12 + 4;
  const auto RowBytes = uint32_t((W * Bits + 7) / 8);
  T.U8('I').U8('I').U16(42).U32(8).U16(uint16_t(Entries));
  const auto Entry = [&](uint16_t Tag, uint16_t Type, uint32_t Value) {
    T.U16(Tag).U16(Type).U32(1).U32(Value);
  };
  Entry(256, 4, uint32_t(W));
  Entry(257, 4, uint32_t(H));
  Entry(258, 3, uint32_t(Bits));
  Entry(259, 3, 1);
  Entry(262, 3, Bits == 1 ? 0 : 1);
  Entry(273, 4, DataAt);
  Entry(278, 4, uint32_t(H));
  Entry(279, 4, RowBytes * uint32_t(H));
  T.U32(0);
  std::string File(T.B.begin(), T.B.end());
  File.resize(File.size() + size_t(RowBytes) * size_t(H), char(Fill));
  for (Integer y = Block; y < 2 * Block; ++y)
    for (Integer x = Block; x < 2 * Block; ++x) {
      char& Cell = File[DataAt + size_t(y) * RowBytes + size_t(x * Bits / 8)];
      Cell = Bits == 1 ? char(Cell | (0x80 >> (x % 8))) : char(0);
    }
  return File;
}

// Pages that compress far beyond a fixed pixels-per-byte ratio, as fax and
// scanner software write them, load: each is bounded by its own coding.
TEST(ReaderBounds, CompressedPagesOfScannersLoad) {
  if (ztest::RunProgram({"sh", "-c", "command -v tiffcp"}).Status != 0)
    GTEST_SKIP() << "tiffcp is not installed";
  ztest::TTempFolder Dir;
  struct TCase {
    const char* Name;
    Integer W, H, Bits;
    Byte Fill;
    const char* Coding;
    const char* RowsPerStrip;
  };
  const TCase Cases[] = {
      {"A4 at 600 dpi, G3", 4960, 7016, 1, 0, "g3", "64"},
      {"A4 at 600 dpi, G4", 4960, 7016, 1, 0, "g4", "64"},
      {"A4 at 600 dpi, PackBits", 4960, 7016, 1, 0, "packbits", "64"},
      {"A4 at 600 dpi, LZW", 4960, 7016, 1, 0, "lzw", "64"},
      {"flat grey in one strip, LZW", 4200, 4200, 8, 128, "lzw", "4200"},
      {"A3 at 300 dpi, PackBits", 3508, 4961, 1, 0, "packbits", "64"},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    ztest::WriteFile(Dir / "plain.tif", PlainPage(c.W, c.H, c.Bits, c.Fill, 64));
    ASSERT_EQ(ztest::RunProgram({"tiffcp", "-c", c.Coding, "-r", c.RowsPerStrip, Dir / "plain.tif",
                                 Dir / "page.tif"})
                  .Status,
              0);
    const std::string File = ztest::ReadFile(Dir / "page.tif");
    EXPECT_LT(int64_t(File.size()) * 256, int64_t(c.W) * c.H);
    auto S = StreamOf(File);
    TPxBitmap Bitmap;
    TProgressProbe Probe;
    ReadTIFF(S.get(), &Bitmap, Probe.Progress);
    EXPECT_FALSE(Probe.Aborted);
    ASSERT_EQ(Bitmap.GetWidth(), c.W);
    ASSERT_EQ(Bitmap.GetHeight(), c.H);
    const TPxRGBTriple Black{0, 0, 0}, Paper = Bitmap.GetPixelRGB(0, 0);
    EXPECT_EQ(Bitmap.GetPixelRGB(64, 64), Black);
    EXPECT_EQ(Bitmap.GetPixelRGB(127, 127), Black);
    EXPECT_NE(Paper, Black);
    EXPECT_EQ(Bitmap.GetPixelRGB(128, 128), Paper);
    EXPECT_EQ(Bitmap.GetPixelRGB(c.W - 1, c.H - 1), Paper);
  }
}

// A blank Group 4 page in one strip: a V0 code, one bit, a row.
std::string BlankFaxPage(Integer W, Integer H) {
  ztest::TByteWriter T;
  const uint32_t Entries = 8, DataAt = 8 + 2 + Entries * 12 + 4;
  const auto Bytes = uint32_t((H + 7) / 8);
  T.U8('I').U8('I').U16(42).U32(8).U16(uint16_t(Entries));
  const auto Entry = [&](uint16_t Tag, uint16_t Type, uint32_t Value) {
    T.U16(Tag).U16(Type).U32(1).U32(Value);
  };
  Entry(256, 4, uint32_t(W));
  Entry(257, 4, uint32_t(H));
  Entry(258, 3, 1);
  Entry(259, 3, 4);
  Entry(262, 3, 0);
  Entry(273, 4, DataAt);
  Entry(278, 4, uint32_t(H));
  Entry(279, 4, Bytes);
  T.U32(0);
  std::string File(T.B.begin(), T.B.end());
  File.append(Bytes, char(0xFF));
  if (H % 8 != 0) File.back() = char(0xFF << (8 - H % 8));
  return File;
}

// A fax page is bounded by its data as every picture is: past the
// small-picture allowance no more pixels than a page of paper gives a
// byte. A blank 65535 x 65535 page in 8 KB is refused, read in full or
// reduced for a thumbnail, before anything of its size is allocated; a
// parameters-only read still tells its size. A blank A4 page at 600 dpi in
// one strip (a bit a row) still reads, in full and reduced.
// The JPEG data of a TIFF cost one budget of work for the whole picture
// (seeds written by fuzz/tools/scan_seeds.py, grey pictures whose chunks
// name streams of 883 scans of one bit each): chunks naming one stream
// describe the picture by their bytes once, so 16384 x 16384 of them is
// refused before anything is decoded; 1,024 tiles naming two streams in
// turn, each within the work one picture may take alone, are refused
// together; 1,024 tiles naming one stream read, that stream decoded once.
TEST(ReaderBounds, AJpegTiffCostsOneBudgetOfWorkForTheWholePicture) {
  struct TCase {
    const char* Seed;
    int Result;  // as Refusal gives it
  } Cases[] = {
      {"jpeg_16384_tiles_of_one_883_scan_stream.tif", 0},
      {"jpeg_2048_strips_of_one_883_scan_stream.tif", 0},
      {"jpeg_1024_tiles_of_two_883_scan_streams.tif", 2},
      {"jpeg_1024_tiles_of_one_883_scan_stream.tif", 1},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Seed);
    const std::string File =
        ztest::ReadFile(ztest::TestsFile(std::string("../fuzz/corpus/tiff_reader/") + c.Seed));
    ASSERT_FALSE(File.empty());
    EXPECT_EQ(Refusal(ReadTIFF, File), c.Result);
  }
  // The tiles of the one stream each show its flat grey.
  auto S = StreamOf(ztest::ReadFile(
      ztest::TestsFile("../fuzz/corpus/tiff_reader/jpeg_1024_tiles_of_one_883_scan_stream.tif")));
  TPxBitmap Bitmap;
  TProgressProbe Probe;
  ReadTIFF(S.get(), &Bitmap, Probe.Progress);
  ASSERT_EQ(Bitmap.GetWidth(), 4096);
  for (const Integer At : {0, 127, 128, 2049, 4095})
    EXPECT_EQ(Bitmap.GetPixelRGB(At, 4095 - At).Red, 160) << At;
}

TEST(ReaderBounds, AFaxPageIsBoundedByItsDataLikeEveryPicture) {
  struct TRun {
    bool Aborted;
    Integer Width, Height;  // of the bitmap
    Integer FileWidth, FileHeight;
    TPxRGBTriple Corner;
  };
  const auto Read = [](const std::string& File, Integer BoxWidth, bool ParamsOnly) {
    auto S = StreamOf(File);
    TIOParamsVals Params;
    std::unique_ptr<TPxMask> Mask;
    TPxBitmap Bitmap;
    TProgressProbe Probe;
    Integer Pages = 0;
    if (BoxWidth > 0)
      ReadTIFFStreamReduced(&Bitmap, S.get(), Pages, false, Mask, BoxWidth, BoxWidth, Probe.Progress,
                            &Params);
    else
      ReadTIFFStream(&Bitmap, S.get(), Pages, false, false, Mask, ParamsOnly, Probe.Progress,
                     &Params);
    const bool Empty = Bitmap.GetWidth() == 0 || Bitmap.GetHeight() == 0;
    return TRun{Probe.Aborted, Bitmap.GetWidth(), Bitmap.GetHeight(), Params.Width, Params.Height,
                Empty ? TPxRGBTriple{} : Bitmap.GetPixelRGB(Bitmap.GetWidth() - 1, Bitmap.GetHeight() - 1)};
  };
  const TPxRGBTriple White{255, 255, 255};

  const std::string Huge = BlankFaxPage(65535, 65535);
  ASSERT_LT(Huge.size(), 8500u);
  for (const Integer Box : {0, 160}) {
    SCOPED_TRACE(Box);
    const TRun R = Read(Huge, Box, false);
    EXPECT_TRUE(R.Aborted);
    EXPECT_EQ(R.Width, 0);
  }
  const TRun Told = Read(Huge, 0, true);
  EXPECT_FALSE(Told.Aborted);
  EXPECT_EQ(Told.FileWidth, 65535);
  EXPECT_EQ(Told.FileHeight, 65535);

  const std::string A4 = BlankFaxPage(4960, 7016);
  ASSERT_LT(A4.size(), 1024u);
  const TRun Full = Read(A4, 0, false);
  EXPECT_FALSE(Full.Aborted);
  EXPECT_EQ(Full.Width, 4960);
  EXPECT_EQ(Full.Height, 7016);
  EXPECT_EQ(Full.Corner, White);
  const TRun Thumb = Read(A4, 160, false);
  EXPECT_FALSE(Thumb.Aborted);
  EXPECT_GT(Thumb.Width, 0);
  EXPECT_LE(Thumb.Height, 2 * 160);  // reduced about to the box
  EXPECT_EQ(Thumb.FileWidth, 4960);
  EXPECT_EQ(Thumb.Corner, White);
}

}  // namespace
