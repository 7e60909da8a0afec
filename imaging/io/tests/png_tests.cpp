/*
 * Tests the PNG reader and writer through libpng and zlib directly. Files written by
 * WritePNGStream are split into chunks and their IDAT data inflated so header fields, palettes and
 * filter bytes can be checked byte by byte. Files built by EncodePng from a layout are read back
 * with ReadPNGStream and judged by pixels, mask, parameters and the progress probe. A damaged
 * input or a failing stream shows up as the probe's Aborted flag, while an empty bitmap on write
 * throws. The last test checks files in both directions against ImageMagick's convert and is
 * skipped when that program is absent.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "codecs_test_support.h"
#include "imaging/core/px_mask.h"
#include "imaging/io/png_codec.h"
#include "imaging/core/px_utils.h"
#include "platform/rtl/exceptions.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

using namespace imaging;
using namespace codectest;

namespace {

struct TChunk {
  std::string Name;
  std::string Data;
};

// Splits a PNG into chunks. Reading starts at 8 to skip the signature, and each chunk costs 12
// bytes beyond its data: a big-endian length, a four-letter type and a CRC. The loop stops once
// fewer than 12 bytes remain, and substr clamps a length that runs past the end.
std::vector<TChunk> ChunksOf(const std::string& File) {
  std::vector<TChunk> Out;
  size_t Pos = 8;
  while (Pos + 12 <= File.size()) {
    const auto* P = reinterpret_cast<const Byte*>(File.data() + Pos);
    const size_t Len = (size_t(P[0]) << 24) | (P[1] << 16) | (P[2] << 8) | P[3];
    Out.push_back({File.substr(Pos + 4, 4), File.substr(Pos + 8, Len)});
    Pos += 12 + Len;
  }
  return Out;
}

const TChunk* Find(const std::vector<TChunk>& Chunks, const std::string& Name) {
  for (const auto& C : Chunks)
    if (C.Name == Name) return &C;
  return nullptr;
}

// The filtered rows of a non-interlaced file: a filter byte, then the row.
std::string InflateIdat(const std::vector<TChunk>& Chunks, size_t Size) {
  std::string Z;
  for (const auto& C : Chunks)
    if (C.Name == "IDAT") Z += C.Data;
  std::string Out(Size, '\0');
  uLongf Len = Size;
  if (uncompress(reinterpret_cast<Bytef*>(Out.data()), &Len,
                 reinterpret_cast<const Bytef*>(Z.data()), Z.size()) != Z_OK)
    return "";
  Out.resize(Len);
  return Out;
}

// Holds everything one read produces, so a test can inspect the bitmap, parameters, mask and
// progress reports together.
struct TLoaded {
  TPxBitmap Bitmap;
  TIOParamsVals Params;
  std::unique_ptr<TPxMask> Mask;
  TProgressProbe Probe;
};

std::unique_ptr<TLoaded> Load(const std::string& File, bool UseBackground = false,
                              bool ParamsOnly = false) {
  auto L = std::make_unique<TLoaded>();
  auto S = StreamOf(File);
  ReadPNGStream(S.get(), &L->Bitmap, &L->Params, UseBackground, L->Mask, ParamsOnly,
                L->Probe.Progress);
  return L;
}

// A write is expected never to abort here, so each caller gets bytes of a finished file.
std::string Save(TPxBitmap* B, TIOParamsVals& Params, TPxMask* Mask = nullptr) {
  TProgressProbe Probe;
  TMemoryStream S;
  WritePNGStream(&S, B, &Params, Mask, Probe.Progress);
  EXPECT_FALSE(Probe.Aborted);
  return BytesOf(S);
}

// The stream is positioned 2 bytes into a prefix, so the position check proves IsPNG returns to
// where it started and not to 0. Only the first four bytes decide, so a signature with a wrong
// tail still passes, and four bytes alone are enough.
TEST(PngCodec, IsPNGLooksAtTheFirstFourBytesAndRewinds) {
  struct TCase {
    std::string Bytes;
    bool Expected;
  } Cases[] = {
      {std::string("\x89PNG\r\n\x1a\n", 8), true},
      {std::string("\x89PNGxxxx", 8), true},
      {std::string("\x89PNx\r\n\x1a\n", 8), false},
      {std::string("\x89PNG", 4), true},
      {std::string("\x89P", 2), false},
      {"", false},
  };
  for (const auto& C : Cases) {
    auto S = StreamOf("ab" + C.Bytes);
    S->SetPosition(2);
    EXPECT_EQ(IsPNG(S.get()), C.Expected) << C.Bytes.size();
    EXPECT_EQ(S->GetPosition(), 2);
  }
}

TEST(PngCodec, DefaultsWriteEightBitRgbWithoutFilteringAndWithResolution) {
  auto Image = MakeImage(7, 5, Shades);
  TIOParamsVals Params;
  Params.DpiX = 300;
  Params.DpiY = 72;
  const std::string File = Save(Image.get(), Params);
  const auto Chunks = ChunksOf(File);
  const TChunk* Ihdr = Find(Chunks, "IHDR");
  ASSERT_NE(Ihdr, nullptr);
  // IHDR data holds width at 0, height at 4, then depth, colour type, compression, filter and
  // interlace method at bytes 8 to 12.
  EXPECT_EQ(Byte(Ihdr->Data[8]), 8);   // depth
  EXPECT_EQ(Byte(Ihdr->Data[9]), 2);   // RGB
  EXPECT_EQ(Byte(Ihdr->Data[12]), 0);  // not interlaced
  EXPECT_EQ(Find(Chunks, "tRNS"), nullptr);
  ASSERT_NE(Find(Chunks, "pHYs"), nullptr);
  // bKGD holds 8-bit values, which libpng keeps as valid.
  ASSERT_NE(Find(Chunks, "bKGD"), nullptr);
  // Each row is one filter byte plus 7 pixels * 3 bytes = 22, and 5 rows make 110. A filter byte
  // of 0 means no filtering.
  const std::string Rows = InflateIdat(Chunks, 5 * (1 + 7 * 3));
  ASSERT_EQ(Rows.size(), 5u * 22);
  for (int y = 0; y < 5; ++y) EXPECT_EQ(Rows[y * 22], 0) << "filter of row " << y;

  auto L = Load(File);
  EXPECT_FALSE(L->Probe.Aborted);
  EXPECT_EQ(L->Bitmap.GetPixelFormat(), pxpk24RGB);
  EXPECT_EQ(MaxDifference(&L->Bitmap, Shades), 0);
  EXPECT_EQ(L->Params.DpiX, 300);
  EXPECT_EQ(L->Params.DpiY, 72);
  EXPECT_TRUE(L->Mask->GetFull());
}

// The largest resolution another format can state (a BMP's 2^31 - 1 dots
// a metre) is written as the most a PNG field holds.
TEST(PngCodec, ResolutionsPastWhatTheChunkHoldsAreClamped) {
  auto Image = MakeImage(2, 2, Shades);
  TIOParamsVals Params;
  Params.DpiX = 54546085;
  Params.DpiY = 72;
  const auto Chunks = ChunksOf(Save(Image.get(), Params));
  const TChunk* Phys = Find(Chunks, "pHYs");
  ASSERT_NE(Phys, nullptr);
  // Reads a big-endian 32-bit field. pHYs holds pixels per unit for X at 0 and Y at 4.
  const auto U32 = [&](size_t o) {
    return Cardinal(Byte(Phys->Data[o])) << 24 | Cardinal(Byte(Phys->Data[o + 1])) << 16 |
           Cardinal(Byte(Phys->Data[o + 2])) << 8 | Cardinal(Byte(Phys->Data[o + 3]));
  };
  EXPECT_EQ(U32(0), 2147483647u);
  // 72 dots an inch is 72 / 0.0254 = 2834.6 dots a metre, which rounds to 2835.
  EXPECT_EQ(U32(4), 2835u);
}

// Each int is cast to Byte, so values above 255 would wrap.
std::vector<Byte> Repeat(std::initializer_list<int> Pattern, Integer Times) {
  std::vector<Byte> Out;
  for (Integer i = 0; i < Times; ++i)
    for (int V : Pattern) Out.push_back(static_cast<Byte>(V));
  return Out;
}

// The triples here are written blue, green, red. In the 16-bit RGB case, the high bytes 0x12,
// 0x56, 0x9A of red, green, blue come out as {0x9A, 0x56, 0x12}, because 16-bit samples keep only
// their high byte. In the 2-bit grey case, 0x1B holds the values 0, 1, 2, 3, and value 1 scales to
// 255 / 3 = 85. Only a black-then-white palette or 1-bit grey stays as pxpk1Bit.
TEST(PngCodec, ReadsEveryLayoutIntoItsPixelKind) {
  const std::vector<png_color> FourColours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 8, 7}};
  struct TCase {
    const char* Name;
    TPngLayout Layout;
    TPxPixelKind Kind;
    Integer Bits, Samples;
    TPxRGBTriple First, Second;  // pixels (0,0) and (1,0)
    int Alpha0;                  // -1: the mask stays full
  } Cases[] = {
      {"palette with tRNS",
       {4, 2, PNG_COLOR_TYPE_PALETTE, 8, false, FourColours, {0, 128},
        [](Integer) { return Repeat({0, 1, 2, 3}, 1); }},
       pxpk24RGB, 8, 1, {0, 0, 255}, {0, 255, 0}, 0},
      {"16-bit RGB",
       {2, 2, PNG_COLOR_TYPE_RGB, 16, false, {}, {},
        [](Integer) { return Repeat({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF, 0, 0, 1, 2}, 1); }},
       pxpk24RGB, 16, 3, {0x9A, 0x56, 0x12}, {1, 0, 0xFF}, -1},
      {"1-bit grey", {9, 2, PNG_COLOR_TYPE_GRAY, 1, false, {}, {}, [](Integer) { return Repeat({0x7F, 0x80}, 1); }},
       pxpk1Bit, 1, 1, {0, 0, 0}, {255, 255, 255}, -1},
      {"2-bit grey", {4, 1, PNG_COLOR_TYPE_GRAY, 2, false, {}, {}, [](Integer) { return Repeat({0x1B}, 1); }},
       pxpk24RGB, 2, 1, {0, 0, 0}, {85, 85, 85}, -1},
      {"1-bit black and white palette",
       {8, 1, PNG_COLOR_TYPE_PALETTE, 1, false, {{0, 0, 0}, {255, 255, 255}}, {},
        [](Integer) { return Repeat({0x40}, 1); }},
       pxpk1Bit, 1, 1, {0, 0, 0}, {255, 255, 255}, -1},
      // Any other two colours are colours, not bits: white then black
      // must not come out inverted.
      {"1-bit white and black palette",
       {8, 1, PNG_COLOR_TYPE_PALETTE, 1, false, {{255, 255, 255}, {0, 0, 0}}, {},
        [](Integer) { return Repeat({0x40}, 1); }},
       pxpk24RGB, 1, 1, {255, 255, 255}, {0, 0, 0}, -1},
      {"1-bit coloured palette",
       {8, 1, PNG_COLOR_TYPE_PALETTE, 1, false, {{200, 10, 20}, {1, 2, 3}}, {},
        [](Integer) { return Repeat({0x40}, 1); }},
       pxpk24RGB, 1, 1, {20, 10, 200}, {3, 2, 1}, -1},
      {"grey with alpha",
       {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {}, {}, [](Integer) { return Repeat({50, 7, 60, 255}, 1); }},
       pxpk24RGB, 8, 2, {50, 50, 50}, {60, 60, 60}, 7},
      // A colour key makes its pixels transparent, at every depth.
      {"grey with a colour key",
       {3, 1, PNG_COLOR_TYPE_GRAY, 8, false, {}, {}, [](Integer) { return Repeat({10, 200, 10}, 1); },
        true, {0, 0, 0, 0, 10}},
       pxpk24RGB, 8, 1, {10, 10, 10}, {200, 200, 200}, 0},
      {"1-bit grey with a colour key",
       {9, 1, PNG_COLOR_TYPE_GRAY, 1, false, {}, {}, [](Integer) { return Repeat({0x7F, 0x80}, 1); },
        true, {0, 0, 0, 0, 0}},
       pxpk24RGB, 1, 1, {0, 0, 0}, {255, 255, 255}, 0},
      {"16-bit grey with a colour key",
       {2, 1, PNG_COLOR_TYPE_GRAY, 16, false, {}, {},
        [](Integer) { return Repeat({0x12, 0x34, 0x12, 0x35}, 1); }, true, {0, 0, 0, 0, 0x1234}},
       pxpk24RGB, 16, 1, {0x12, 0x12, 0x12}, {0x12, 0x12, 0x12}, 0},
      {"RGB with a colour key",
       {2, 1, PNG_COLOR_TYPE_RGB, 8, false, {}, {},
        [](Integer) { return Repeat({255, 0, 0, 0, 255, 0}, 1); }, true, {0, 255, 0, 0, 0}},
       pxpk24RGB, 8, 3, {0, 0, 255}, {0, 255, 0}, 0},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto L = Load(EncodePng(C.Layout));
    ASSERT_FALSE(L->Probe.Aborted);
    EXPECT_EQ(L->Bitmap.GetPixelFormat(), C.Kind);
    EXPECT_EQ(L->Params.BitsPerSample, C.Bits);
    EXPECT_EQ(L->Params.SamplesPerPixel, C.Samples);
    EXPECT_EQ(L->Params.DpiX, ScreenDpiX);
    EXPECT_EQ(L->Bitmap.GetPixelRGB(0, 0), C.First);
    EXPECT_EQ(L->Bitmap.GetPixelRGB(1, 0), C.Second);
    // A mask is kept full unless the file gives some pixel transparency. Where it does, the first
    // pixel's alpha is compared.
    EXPECT_EQ(L->Mask->GetFull(), C.Alpha0 < 0);
    if (C.Alpha0 >= 0) {
      EXPECT_EQ(L->Mask->GetPixel(0, 0), C.Alpha0);
    }
    // With a colour key, the second pixel never matches the key and must stay opaque. The 16-bit
    // grey key 0x1234 catches 0x1234 but not 0x1235, though both reduce to 0x12, so the key is
    // compared at full depth.
    if (C.Layout.Keyed) {
      EXPECT_EQ(L->Mask->GetPixel(1, 0), 255);
    }
    // ColorMapCount reports the palette's entry count, and 0 for layouts without a palette.
    EXPECT_EQ(L->Params.ColorMapCount, static_cast<Integer>(C.Layout.Palette.size()));

    // Blended against a background instead: same kind, no mask, and a
    // transparent pixel takes the background colour.
    TLoaded B;
    B.Params.PngBackground = TPxRGBTriple{7, 77, 177};
    auto S = StreamOf(EncodePng(C.Layout));
    // Passing true for the background blends transparency into the pixels instead of returning a
    // mask. Only fully transparent and fully opaque first pixels are checked, since partial alpha
    // such as 7 blends to a value the test does not fix.
    ReadPNGStream(S.get(), &B.Bitmap, &B.Params, true, B.Mask, false, B.Probe.Progress);
    ASSERT_FALSE(B.Probe.Aborted);
    EXPECT_EQ(B.Mask, nullptr);
    EXPECT_EQ(B.Bitmap.GetPixelFormat(), C.Kind);
    if (C.Alpha0 == 0) {
      EXPECT_EQ(B.Bitmap.GetPixelRGB(0, 0), B.Params.PngBackground);
    } else if (C.Alpha0 < 0) {
      EXPECT_EQ(B.Bitmap.GetPixelRGB(0, 0), C.First);
    }
  }
}

// The alpha x * 20 + y tops out at 8 * 20 + 10 = 170, so it fits a byte. An interlaced read counts
// the image's 11 rows once for each of the 7 passes, giving 77 reports that end at 100.
TEST(PngCodec, InterlacedAlphaKeepsEveryPassAndReportsSevenPassesOfRows) {
  TPngLayout Layout{9, 11, PNG_COLOR_TYPE_RGB_ALPHA, 8, true, {}, {}, [](Integer y) {
                  std::vector<Byte> R;
                  for (Integer x = 0; x < 9; ++x) {
                    const TPxRGBTriple C = Shades(x, y);
                    R.insert(R.end(), {C.Red, C.Green, C.Blue, static_cast<Byte>(x * 20 + y)});
                  }
                  return R;
                }};
  auto L = Load(EncodePng(Layout));
  ASSERT_FALSE(L->Probe.Aborted);
  EXPECT_TRUE(L->Params.PngInterlaced);
  EXPECT_EQ(MaxDifference(&L->Bitmap, Shades), 0);
  for (Integer y = 0; y < 11; ++y)
    for (Integer x = 0; x < 9; ++x) ASSERT_EQ(L->Mask->GetPixel(x, y), x * 20 + y) << x << "," << y;
  EXPECT_EQ(L->Probe.Progress.RowCounter, 7 * 11);
  EXPECT_EQ(L->Probe.Reports.size(), 7u * 11);
  EXPECT_EQ(L->Probe.Reports.back(), 100);
}

TEST(PngCodec, ParamsOnlyLeavesTheImageAndUsesTheBackgroundChunk) {
  TPngLayout Layout{3, 2, PNG_COLOR_TYPE_RGB, 8, false, {}, {}, [](Integer) { return Repeat({1, 2, 3}, 3); }};
  std::string File = EncodePng(Layout);
  // Insert a bKGD chunk of red 200, green 100, blue 50 after IHDR (8-bit
  // values, read as they are).
  const std::string Chunk = std::string("\0\0\0\x06" "bKGD\0\xC8\0\x64\0\x32", 14);
  std::string WithCrc = Chunk;
  // A PNG chunk's CRC covers its type and data, here 4 + 6 = 10 bytes, and is appended big-endian.
  const uLong Crc = crc32(0, reinterpret_cast<const Bytef*>(Chunk.data() + 4), 10);
  for (int i = 3; i >= 0; --i) WithCrc += static_cast<char>((Crc >> (8 * i)) & 0xFF);
  // The insertion point is after the 8-byte signature and the 25-byte IHDR chunk: 4 length + 4
  // type + 13 data + 4 CRC.
  File.insert(8 + 25, WithCrc);

  auto L = Load(File, true, true);
  EXPECT_FALSE(L->Probe.Aborted);
  // A width of 0 shows the bitmap was never allocated. Only the parameters, including the
  // background from bKGD, are filled.
  EXPECT_EQ(L->Bitmap.GetWidth(), 0);
  EXPECT_EQ(L->Mask, nullptr);
  EXPECT_EQ(L->Params.Width, 3);
  EXPECT_EQ(L->Params.PngBackground, (TPxRGBTriple{50, 100, 200}));
}

TEST(PngCodec, PaletteLayoutPutsTheBackgroundFirstAndMasksThroughIndexZero) {
  auto Image = MakeImage(16, 2, [](Integer x, Integer y) {
    return TPxRGBTriple{static_cast<Byte>(x * 16), static_cast<Byte>(y * 200), 40};
  });
  TPxMask Mask;
  Mask.Allocate(16, 2, 8);
  Mask.Fill(255);
  for (const bool Masked : {false, true}) {
    SCOPED_TRACE(Masked);
    if (Masked) Mask.SetPixel(3, 1, 0);
    TIOParamsVals Params;
    Params.SamplesPerPixel = 1;
    Params.BitsPerSample = 4;
    Params.PngBackground = TPxRGBTriple{1, 2, 3};
    const auto Chunks = ChunksOf(Save(Image.get(), Params, &Mask));
    ASSERT_NE(Find(Chunks, "PLTE"), nullptr);
    // The palette holds 17 entries: the background at index 0, then 16 image colours. The
    // background {1,2,3}, written blue first, is stored as red 3, green 2, blue 1.
    EXPECT_EQ(Find(Chunks, "PLTE")->Data.size(), 17u * 3);
    EXPECT_EQ(Find(Chunks, "PLTE")->Data.substr(0, 3), std::string("\3\2\1", 3));
    EXPECT_EQ(Find(Chunks, "tRNS") != nullptr, Masked);
    // Each row is a filter byte plus 16 one-byte indices, so 2 rows make 34 bytes. A masked pixel
    // points at index 0, the background entry, and only then is a tRNS chunk written.
    const std::string Rows = InflateIdat(Chunks, 2 * 17);
    ASSERT_EQ(Rows.size(), 2u * 17);
    for (Integer y = 0; y < 2; ++y)
      for (Integer x = 0; x < 16; ++x) {
        const Byte Index = Rows[y * 17 + 1 + x];
        if (Masked && x == 3 && y == 1) {
          EXPECT_EQ(Index, 0);
        } else {
          EXPECT_GE(Index, 1);
          EXPECT_LE(Index, 16);
        }
      }
  }
}

TEST(PngCodec, MaskDecidesBetweenRgbAndRgba) {
  auto Image = MakeImage(5, 4, Shades);
  TPxMask Mask;
  Mask.Allocate(5, 4, 8);
  Mask.Fill(255);
  TIOParamsVals Params;
  auto Chunks = ChunksOf(Save(Image.get(), Params, &Mask));
  // A mask that is wholly 255 adds nothing: the file stays colour type 2 with no tRNS. One pixel
  // at 77 turns it into type 6, RGB with alpha.
  EXPECT_EQ(Byte(Find(Chunks, "IHDR")->Data[9]), 2);
  EXPECT_EQ(Find(Chunks, "tRNS"), nullptr);

  Mask.SetPixel(2, 3, 77);
  Params.PngInterlaced = true;
  const std::string File = Save(Image.get(), Params, &Mask);
  // ChunksOf(File)[0] is IHDR, which must come first in a PNG.
  EXPECT_EQ(Byte(ChunksOf(File)[0].Data[9]), 6);
  auto L = Load(File);
  EXPECT_EQ(MaxDifference(&L->Bitmap, Shades), 0);
  EXPECT_EQ(L->Mask->GetPixel(2, 3), 77);
  EXPECT_EQ(L->Mask->GetPixel(1, 3), 255);
}

TEST(PngCodec, OneBitIsWrittenAsOneBitGreyWhateverTheSamples) {
  // Two colours: the darker one becomes black.
  auto Image = MakeImage(10, 3, [](Integer x, Integer y) {
    return (x + y) % 3 == 0 ? TPxRGBTriple{0, 200, 0} : TPxRGBTriple{10, 10, 10};
  });
  // Both sample counts must give a depth of 1 and colour type 0, grey. The green pixels are the
  // lighter colour, so after reading they are white, where (x + y) % 3 == 0.
  for (const Integer Samples : {1, 3}) {
    TIOParamsVals Params;
    Params.BitsPerSample = 1;
    Params.SamplesPerPixel = Samples;
    const std::string File = Save(Image.get(), Params);
    const std::string Ihdr = ChunksOf(File)[0].Data;
    EXPECT_EQ(Byte(Ihdr[8]), 1);
    EXPECT_EQ(Byte(Ihdr[9]), 0);
    auto L = Load(File);
    ASSERT_EQ(L->Bitmap.GetPixelFormat(), pxpk1Bit);
    for (Integer y = 0; y < 3; ++y)
      for (Integer x = 0; x < 10; ++x)
        EXPECT_EQ(L->Bitmap.GetPixelRGB(x, y).Red, (x + y) % 3 == 0 ? 255 : 0);
  }
}

TEST(PngCodec, TruncatedFileKeepsTheRowsReadAndRaisesTheAbortFlag) {
  auto Image = MakeImage(64, 64, [](Integer x, Integer y) {
    return TPxRGBTriple{static_cast<Byte>(x * y), static_cast<Byte>(x ^ y), static_cast<Byte>(x + 3 * y)};
  });
  TIOParamsVals Params;
  // At compression level 0, the IDAT is about as long as the rows: 64 * (1 + 192) = 12,352 bytes.
  // Cutting the file to two thirds therefore ends partway through the rows, and the test only
  // checks the first 16 rows, which surely arrived.
  Params.PngCompressionLevel = 0;  // IDAT as long as the rows, read in pieces
  const std::string File = Save(Image.get(), Params);
  auto L = Load(File.substr(0, File.size() * 2 / 3));
  EXPECT_TRUE(L->Probe.Aborted);
  // The image is allocated at full height before the rows arrive, so rows never read are still
  // present.
  ASSERT_EQ(L->Bitmap.GetHeight(), 64);
  for (Integer y = 0; y < 16; ++y)
    for (Integer x = 0; x < 64; ++x)
      ASSERT_EQ(L->Bitmap.GetPixelRGB(x, y), Image->GetPixelRGB(x, y)) << x << "," << y;
}

TEST(PngCodec, DamagedHeadersAbortWithoutTouchingTheImage) {
  TPngLayout Layout{3, 2, PNG_COLOR_TYPE_RGB, 8, false, {}, {}, [](Integer) { return Repeat({1, 2, 3}, 3); }};
  const std::string Good = EncodePng(Layout);
  std::string BadCrc = Good;
  // Byte 29 is the first byte of IHDR's CRC: 8 signature + 4 length + 4 type + 13 data.
  BadCrc[29] ^= 1;
  std::string Huge = Good;  // a width of 2^30 with a few bytes of data
  // Byte 16 is the high byte of the width, so 0x40 makes the width at least 2^30.
  Huge[16] = 0x40;
  for (const std::string& File : {Good.substr(0, 20), BadCrc, Huge, std::string("garbage")}) {
    TLoaded L;
    L.Bitmap.Allocate(1, 1, pxpk8Gray);
    auto S = StreamOf(File);
    ReadPNGStream(S.get(), &L.Bitmap, &L.Params, false, L.Mask, false, L.Probe.Progress);
    EXPECT_TRUE(L.Probe.Aborted);
    // Each damaged input leaves the 1 x 1 grey bitmap's format unchanged, which shows the reader
    // stopped before allocating.
    EXPECT_EQ(L.Bitmap.GetPixelFormat(), pxpk8Gray);
  }
}

TEST(PngCodec, WriteFailures) {
  auto Image = MakeImage(8, 8, Shades);
  TIOParamsVals Params;
  TProgressProbe Probe;
  TShortStream Short(40);
  // A failing write raises the abort flag through the probe. It does not throw, unlike the empty
  // bitmap below.
  WritePNGStream(&Short, Image.get(), &Params, nullptr, Probe.Progress);
  EXPECT_TRUE(Probe.Aborted);

  TPxBitmap Empty;
  TMemoryStream S;
  EXPECT_THROW(WritePNGStream(&S, &Empty, &Params, nullptr, Probe.Progress), EInvalidGraphic);
}

TEST(PngCodec, ImageMagickReadsWhatIsWrittenAndWritesWhatIsRead) {
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  ztest::TTempFolder Tmp;
  auto Image = MakeImage(13, 9, Shades);
  {
    TIOParamsVals Params;
    Params.PngInterlaced = true;
    ztest::WriteFile(Tmp / "ours.png", Save(Image.get(), Params));
    // Our interlaced file is converted to PPM by convert and compared pixel by pixel.
    ASSERT_EQ(ztest::RunProgram({"convert", Tmp / "ours.png", Tmp / "ours.ppm"}).Status, 0);
    TPnm Peer;
    ASSERT_TRUE(ParsePnm(ztest::ReadFile(Tmp / "ours.ppm"), Peer));
    EXPECT_EQ(MaxDifference(Image.get(), [&](Integer x, Integer y) { return Peer.At(x, y); }), 0);
  }
  ztest::WriteFile(Tmp / "in.ppm", PpmOf(Image.get()));
  const std::vector<std::vector<std::string>> Variants = {
      {"-define", "png:color-type=2", "PNG24:"},
      {"-depth", "16", "PNG48:"},
      {"-interlace", "PNG", "PNG24:"},
      {"-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "+channel", "PNG32:"},
  };
  // In each variant, the last element is convert's output-format prefix, joined to the output
  // path. The elements before it are options placed between input and output. Only colours are
  // compared, so the 50% alpha variant only checks that the alpha channel does not disturb them.
  for (const auto& V : Variants) {
    SCOPED_TRACE(V.back());
    std::vector<std::string> Args = {"convert", Tmp / "in.ppm"};
    Args.insert(Args.end(), V.begin(), V.end() - 1);
    Args.push_back(V.back() + Tmp / "peer.png");
    ASSERT_EQ(ztest::RunProgram(Args).Status, 0);
    auto L = Load(ztest::ReadFile(Tmp / "peer.png"));
    ASSERT_FALSE(L->Probe.Aborted);
    EXPECT_EQ(MaxDifference(&L->Bitmap, Shades), 0);
  }
}

}  // namespace
