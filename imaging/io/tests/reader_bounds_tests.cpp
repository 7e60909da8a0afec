// Every reader keeps both bounds: a picture costs no more than its data can
// describe, and no more than the memory there is.
#include <gtest/gtest.h>

#include <cstdint>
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
#include "testing/memory_limit.h"
#include "testing/temp_folder.h"

namespace {

using namespace imaging;
using codectest::BytesOf;
using codectest::Gradient;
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
  if (!Probe.Abort) return 1;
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
      {"ico_reader/bomb_30000_square", ReadICO},
      {"png_reader/bomb_65535_square.png", ReadPNG},
      {"jpeg_reader/bomb_65000_square.jpg", ReadJPEG},
      {"j2000_reader/bomb_40000_square.j2k", ReadJ2000},
      {"tiff_reader/bomb_packbits_100000_square.tif", ReadTIFF},
      // Within the small-picture allowance, but in tiles far wider than the
      // image, each decoded whole.
      {"tiff_reader/bomb_wide_tiles.tif", ReadTIFF},
      {"gif_codec_reader/bomb_65535_square.gif", ReadGIF},
  };
  for (const TCase& c : Cases) {
    const std::string File = ztest::ReadFile(std::string("../fuzz/corpus/") + c.Seed);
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
std::string IconFile(Integer Side) {
  ztest::TByteWriter W;
  W.U16(0).U16(1).U16(1);
  W.U8(0).U8(0).U8(0).U8(0).U16(1).U16(32);
  const auto Body = uint32_t(40 + Side * Side * 4);
  W.U32(Body).U32(22);
  W.U32(40).U32(uint32_t(Side)).U32(uint32_t(Side * 2)).U16(1).U16(32);
  for (int i = 0; i < 6; ++i) W.U32(0);
  for (Integer i = 0; i < Side * Side; ++i) W.U8(10).U8(20).U8(30).U8(255);
  return std::string(W.B.begin(), W.B.end());
}

// An uncompressed little-endian RGB TIFF, one strip.
std::string TiffFile(Integer Side) {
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
  for (Integer i = 0; i < Side * Side * 3; ++i) W.U8(Byte(i));
  return std::string(W.B.begin(), W.B.end());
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
  auto Image = MakeImage(Side, Side, Gradient);
  const auto Written = [&](auto Write) {
    TMemoryStream S;
    TIOParamsVals Params;
    TProgressProbe Probe;
    Write(&S, &Params, Probe.Progress);
    EXPECT_FALSE(Probe.Abort);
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
      {"ICO", IconFile(Side), ReadICO},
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
      EXPECT_FALSE(Probe.Abort);
      EXPECT_EQ(Bitmap.GetWidth(), Side);
      EXPECT_EQ(Bitmap.GetHeight(), Side);
    }
  }
}

}  // namespace
