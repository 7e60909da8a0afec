// The reduced reads: a picture read for a box comes out as the picture read
// in full and reduced (the readers' own scaling first for JPEG and JPEG
// 2000), in every layout of every reader that has one, without a picture
// of the full size, and the parameters tell the file's own size.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/core/px_row_reducer.h"
#include "imaging/io/bmp_codec.h"
#include "imaging/io/gif_codec.h"
#include "imaging/io/j2000_codec.h"
#include "imaging/io/jpeg_codec.h"
#include "imaging/io/lzw_coders.h"
#include "imaging/io/png_codec.h"
#include "imaging/io/pxm_codec.h"
#include "imaging/io/tests/imaging_io_test_support.h"
#include "imaging/io/tiff_codec.h"
#include "platform/rtl/decode_limits.h"

using namespace imaging;
using namespace iotest;

namespace {

constexpr Integer kWidth = 203, kHeight = 157, kBoxWidth = 40, kBoxHeight = 30;

// A picture's file as one of the writers writes it.
using TPictureWriter = std::function<void(TStream*, TPxBitmap*, TIOParamsVals*, TPxCodecProgress&)>;
// A reader, full (Box 0 x 0) or reduced, of the bytes into the bitmap.
using TPictureReader = std::function<void(TStream*, TPxBitmap*, TIOParamsVals*, Integer BoxWidth,
                                   Integer BoxHeight, TPxCodecProgress&)>;

// Builds fresh parameters, lets Set choose the layout, writes into memory and returns the bytes.
// The abort check is a non-fatal EXPECT, so a failed write still returns whatever was written, and
// the caller's ASSERT on an empty file stops that case.
TBytes WrittenFile(TPxBitmap* Picture, const std::function<void(TIOParamsVals&)>& Set,
               const TPictureWriter& Write) {
  TIOParamsVals Params;
  Set(Params);
  TMemoryStream S;
  TProgressProbe Probe;
  Write(&S, Picture, &Params, Probe.Progress);
  EXPECT_FALSE(Probe.Aborted);
  return StreamBytes(S);
}

// Bitmap, parameters and probe of one read, kept together. ReadPicture returns them behind a
// unique_ptr, so the struct is never copied or moved once the reader has been given the probe's
// Progress.
struct TPictureRead {
  TPxBitmap Bitmap;
  TIOParamsVals Params;
  TProgressProbe Probe;
};

// Every call starts from default parameters. A read that needs parameters set beforehand, such as
// a decoder hook, cannot use this and builds its TPictureRead by hand.
std::unique_ptr<TPictureRead> ReadPicture(const TBytes& File, const TPictureReader& Reader, Integer BoxWidth,
                            Integer BoxHeight) {
  // Box 0 x 0 selects the full read in each of the format wrappers below.
  auto R = std::make_unique<TPictureRead>();
  auto S = StreamOf(File);
  Reader(S.get(), &R->Bitmap, &R->Params, BoxWidth, BoxHeight, R->Probe.Progress);
  return R;
}

// Each format's full and reduced reads behind one signature.
void BmpPictureReader(TStream* S, TPxBitmap* B, TIOParamsVals* P, Integer BW, Integer BH,
               TPxCodecProgress& Pr) {
  // Only BW decides the road. BH is ignored when BW is 0, and the full read is called with its own
  // flags set to false.
  if (BW == 0)
    ReadBMPStream(S, B, 0, false, Pr, P);
  else
    ReadBMPStreamReduced(S, B, 0, Pr, P, nullptr, BW, BH);
}
void PngPictureReader(TStream* S, TPxBitmap* B, TIOParamsVals* P, Integer BW, Integer BH,
               TPxCodecProgress& Pr) {
  // The mask the PNG readers fill, alpha for the rgba case, is dropped on return; only the bitmap
  // is compared.
  std::unique_ptr<TPxMask> Mask;
  if (BW == 0)
    ReadPNGStream(S, B, P, false, Mask, false, Pr);
  else
    ReadPNGStreamReduced(S, B, P, Mask, BW, BH, Pr);
}
void PxmPictureReader(TStream* S, TPxBitmap* B, TIOParamsVals* P, Integer BW, Integer BH,
               TPxCodecProgress& Pr) {
  if (BW == 0)
    ReadPXMStream(S, B, P, false, Pr);
  else
    ReadPXMStreamReduced(S, B, P, BW, BH, Pr);
}
void TiffPictureReader(TStream* S, TPxBitmap* B, TIOParamsVals* P, Integer BW, Integer BH,
                TPxCodecProgress& Pr) {
  std::unique_ptr<TPxMask> Mask;
  // The page count the reader reports is discarded.
  Integer Pages = 0;
  if (BW == 0)
    ReadTIFFStream(B, S, Pages, false, true, Mask, false, Pr, P);
  else
    ReadTIFFStreamReduced(B, S, Pages, true, Mask, BW, BH, Pr, P);
}
void GifPictureReader(TStream* S, TPxBitmap* B, TIOParamsVals* P, Integer BW, Integer BH,
               TPxCodecProgress& Pr) {
  std::unique_ptr<TPxMask> Mask;
  // The frame count the reader reports is discarded.
  Integer Frames = 0;
  if (BW == 0)
    ReadGIFStream(S, B, Frames, false, Mask, false, Pr, P);
  else
    ReadGIFStreamReduced(S, B, Frames, Mask, BW, BH, Pr, P);
}

// A decoder hook other than the library's: the reduced read decodes the
// indexes whole through it, then reduces them.
void OtherGifDecoder(TStream* Stream, Integer Height, Integer Width, Byte* Pixels,
                     bool Interlaced) {
  // Forwards to the library's own GifLZWDecode, so it decodes exactly as the default does. The
  // case using it can therefore be checked against the full read.
  GifLZWDecode(Stream, Height, Width, Pixels, Interlaced);
}

// Writes a plain (ASCII) P2 or P3 file with a comment line after the magic. Each sample is the
// gradient value scaled to MaxVal with integer division, for example 128 * 1000 / 255 = 501. Grey
// files take the green channel only.
std::string PlainPpm(Integer W, Integer H, bool Grey, Integer MaxVal) {
  std::string S = std::string(Grey ? "P2" : "P3") + "\n# made here\n" + std::to_string(W) + " " +
                  std::to_string(H) + "\n" + std::to_string(MaxVal) + "\n";
  for (Integer y = 0; y < H; ++y)
    for (Integer x = 0; x < W; ++x) {
      const TPxRGBTriple c = Gradient(x, y);
      for (const Byte v : Grey ? std::vector<Byte>{c.Green} : std::vector<Byte>{c.Red, c.Green, c.Blue})
        S += std::to_string(v * MaxVal / 255) + " ";
    }
  return S;
}

// Writes a raw P4, P5 or P6 file with no comment line. P4 has no maximum-value line, because
// bitmaps carry none.
std::string RawPpm(Integer W, Integer H, Integer Kind, Integer MaxVal) {
  std::string S = "P" + std::to_string(Kind) + "\n" + std::to_string(W) + " " + std::to_string(H) +
                  "\n" + (Kind == 4 ? "" : std::to_string(MaxVal) + "\n");
  for (Integer y = 0; y < H; ++y) {
    if (Kind == 4) {
      // P4 packs 8 pixels a byte, most significant bit first, and each row starts a fresh byte. A
      // width of 203 gives 26 bytes a row, with 3 bits used in the last one.
      for (Integer x = 0; x < W; x += 8) {
        Byte b = 0;
        for (Integer k = 0; k < 8 && x + k < W; ++k)
          if ((x + k + y) % 3 == 0) b = Byte(b | 0x80 >> k);
        S += char(b);
      }
      // Skips the sample loop, which is for P5 and P6 only.
      continue;
    }
    for (Integer x = 0; x < W; ++x) {
      const TPxRGBTriple c = Gradient(x, y);
      for (const Byte v : Kind == 5 ? std::vector<Byte>{c.Green} : std::vector<Byte>{c.Red, c.Green, c.Blue}) {
        // Above 255 each sample takes two bytes, high byte first. With MaxVal 4095, a value of 255
        // scales to 4095 and is stored as 0x0F then 0xFF.
        const Integer s = v * MaxVal / 255;
        if (MaxVal > 255) S += char(s >> 8);
        S += char(s & 0xFF);
      }
    }
  }
  return S;
}

}  // namespace

TEST(ReducedReads, EveryLayoutReducesAsTheFullPicture) {
  // A smooth gradient for the true-colour layouts, the banded Pattern for the palette and 4-bit
  // layouts, and a bilevel picture for the 1-bit ones.
  auto Colour = MakeImage(kWidth, kHeight, Gradient);
  auto Bands = MakeImage(kWidth, kHeight, Pattern);
  auto Bilevel = MakeBilevel(kWidth, kHeight, [](Integer x, Integer y) { return (x * y + x) % 7 < 3; });
  // An 8-bit mask whose value x + y wraps at 256. It becomes the alpha channel of the interlaced
  // rgba PNG.
  auto Masked = std::make_unique<TPxMask>();
  Masked->Allocate(kWidth, kHeight, 8);
  for (Integer y = 0; y < kHeight; ++y)
    for (Integer x = 0; x < kWidth; ++x) Masked->SetPixel(x, y, Byte(x + y));
  const TPictureWriter Bmp = [](TStream* S, TPxBitmap* B, TIOParamsVals* P, TPxCodecProgress& Pr) {
    WriteBMPStream(S, B, P, Pr);
  };
  // Each PNG writer captures the mask it was given, so one lambda serves both the masked and the
  // unmasked cases.
  const auto Png = [&](TPxMask* Mask) {
    return TPictureWriter([Mask](TStream* S, TPxBitmap* B, TIOParamsVals* P, TPxCodecProgress& Pr) {
      WritePNGStream(S, B, P, Mask, Pr);
    });
  };
  const TPictureWriter Tiff = [](TStream* S, TPxBitmap* B, TIOParamsVals* P, TPxCodecProgress& Pr) {
    WriteTIFFStream(S, false, B, Pr, P);
  };
  const TPictureWriter Gif = [](TStream* S, TPxBitmap* B, TIOParamsVals* P, TPxCodecProgress& Pr) {
    WriteGIFStream(S, B, P, Pr);
  };
  struct TCase {
    const char* Name;
    TBytes File;
    TPictureReader Reader;
    // A no-op by default. Only the last case sets something: a GIF decoder hook applied to the
    // reduced read alone.
    std::function<void(TIOParamsVals&)> SetReadParams = [](TIOParamsVals&) {};
  } Cases[] = {
      {"bmp 24", WrittenFile(Colour.get(), [](TIOParamsVals& P) { P.BitsPerSample = 8; }, Bmp),
       BmpPictureReader},
      {"bmp 8 rle",
       WrittenFile(Bands.get(), [](TIOParamsVals& P) { P.SamplesPerPixel = 1, P.BmpCompressed = true; }, Bmp),
       BmpPictureReader},
      {"bmp 4 rle",
       WrittenFile(Bands.get(),
               [](TIOParamsVals& P) { P.BitsPerSample = 4, P.SamplesPerPixel = 1, P.BmpCompressed = true; },
               Bmp),
       BmpPictureReader},
      {"bmp 4",
       WrittenFile(Bands.get(), [](TIOParamsVals& P) { P.BitsPerSample = 4, P.SamplesPerPixel = 1; }, Bmp),
       BmpPictureReader},
      {"bmp 1", WrittenFile(Bilevel.get(), [](TIOParamsVals& P) { P.BitsPerSample = 1; }, Bmp),
       BmpPictureReader},
      {"png rgb", WrittenFile(Colour.get(), [](TIOParamsVals&) {}, Png(nullptr)), PngPictureReader},
      {"png rgba interlaced",
       WrittenFile(Colour.get(), [](TIOParamsVals& P) { P.PngInterlaced = true; }, Png(Masked.get())),
       PngPictureReader},
      {"png palette interlaced",
       WrittenFile(Bands.get(), [](TIOParamsVals& P) { P.SamplesPerPixel = 1, P.PngInterlaced = true; },
               Png(nullptr)),
       PngPictureReader},
      {"png 1 bit", WrittenFile(Bilevel.get(), [](TIOParamsVals& P) { P.BitsPerSample = 1; }, Png(nullptr)),
       PngPictureReader},
      {"pxm plain colour", AsBytes(PlainPpm(kWidth, kHeight, false, 255)), PxmPictureReader},
      {"pxm plain grey", AsBytes(PlainPpm(kWidth, kHeight, true, 1000)), PxmPictureReader},
      {"pxm raw colour", AsBytes(RawPpm(kWidth, kHeight, 6, 255)), PxmPictureReader},
      {"pxm raw grey 16", AsBytes(RawPpm(kWidth, kHeight, 5, 4095)), PxmPictureReader},
      {"pxm raw bits", AsBytes(RawPpm(kWidth, kHeight, 4, 1)), PxmPictureReader},
      {"tiff rgb", WrittenFile(Colour.get(), [](TIOParamsVals&) {}, Tiff), TiffPictureReader},
      {"tiff lzw", WrittenFile(Colour.get(), [](TIOParamsVals& P) { P.TiffCompression = 5; }, Tiff),
       TiffPictureReader},
      {"tiff packbits", WrittenFile(Bands.get(), [](TIOParamsVals& P) { P.TiffCompression = 8; }, Tiff),
       TiffPictureReader},
      {"tiff jpeg", WrittenFile(Colour.get(), [](TIOParamsVals& P) { P.TiffCompression = 7; }, Tiff),
       TiffPictureReader},
      {"tiff group 4",
       WrittenFile(Bilevel.get(), [](TIOParamsVals& P) { P.BitsPerSample = 1, P.TiffCompression = 4; }, Tiff),
       TiffPictureReader},
      {"gif", WrittenFile(Bands.get(), [](TIOParamsVals&) {}, Gif), GifPictureReader},
      {"gif interlaced", WrittenFile(Bands.get(), [](TIOParamsVals& P) { P.GifInterlaced = true; }, Gif),
       GifPictureReader},
      {"gif through another decoder",
       WrittenFile(Bands.get(), [](TIOParamsVals& P) { P.GifInterlaced = true; }, Gif), GifPictureReader,
       [](TIOParamsVals& P) { P.GifLZWDecompressor = OtherGifDecoder; }},
  };
  // The same reduction that the reduced read must make is applied afterwards to the full read, for
  // comparison.
  const TPxReduction By = TPxReduction::For(kWidth, kHeight, kBoxWidth, kBoxHeight);
  ASSERT_TRUE(By.Reduces());
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_FALSE(c.File.empty());
    // The full read must give the file's full width, or the comparison below would be against the
    // wrong picture.
    const auto Full = ReadPicture(c.File, c.Reader, 0, 0);
    ASSERT_FALSE(Full->Probe.Aborted);
    ASSERT_EQ(Full->Bitmap.GetWidth(), kWidth);
    // Built by hand rather than through ReadPicture, so that SetReadParams can act on the
    // parameters before the read. The full and whole reads get no hook.
    auto Reduced = std::make_unique<TPictureRead>();
    c.SetReadParams(Reduced->Params);
    auto S = StreamOf(c.File);
    c.Reader(S.get(), &Reduced->Bitmap, &Reduced->Params, kBoxWidth, kBoxHeight,
             Reduced->Probe.Progress);
    ASSERT_FALSE(Reduced->Probe.Aborted);
    // The parameters report the file's own size, not the reduced bitmap's.
    EXPECT_EQ(Reduced->Params.Width, kWidth);
    EXPECT_EQ(Reduced->Params.Height, kHeight);
    // Whatever the file's layout (1-bit, palette, 16-bit grey or RGBA), the reduced bitmap is
    // 24-bit RGB.
    EXPECT_EQ(Reduced->Bitmap.GetPixelFormat(), pxpk24RGB);
    // The reduced read must match the full read passed through By, pixel for pixel.
    EXPECT_EQ(PixelDifference(&Reduced->Bitmap, ReducedOf(&Full->Bitmap, By).get()), "");
    // A box the picture fits reads it in full.
    const auto Whole = ReadPicture(c.File, c.Reader, kWidth, kHeight);
    EXPECT_EQ(PixelDifference(&Whole->Bitmap, &Full->Bitmap), "");
  }
}

// JPEG: the library scales by 1/2 to 1/8 first, to no less than the box;
// the rows it gives are reduced the rest of the way. JPEG 2000: the library
// decodes the lower resolution levels only.
TEST(ReducedReads, TheLibrariesScaleFirst) {
  auto Colour = MakeImage(640, 480, Gradient);
  TBytes Jpegs[2], J2k;  // YCbCr, and inverted CMYK
  {
    // These default parameters feed only the JPEG 2000 writer. The probe is shared by all three
    // writes, so one abort check covers them.
    TIOParamsVals Params;
    TProgressProbe Probe;
    for (int Cmyk = 0; Cmyk < 2; ++Cmyk) {
      TIOParamsVals JpegParams;
      JpegParams.JpegColorSpace = Cmyk ? 3 : 2;
      TMemoryStream S;
      WriteJPEGStream(&S, Colour.get(), &JpegParams, Probe.Progress);
      Jpegs[Cmyk] = StreamBytes(S);
    }
    TMemoryStream S2;
    WriteJ2000Stream(&S2, Colour.get(), &Params, 1, Probe.Progress);
    J2k = StreamBytes(S2);
    ASSERT_FALSE(Probe.Aborted);
  }
  for (const Integer Box : {30, 100, 250}) {
    SCOPED_TRACE(Box);
    for (const TBytes& Jpeg : Jpegs) {
      // What the full road gives at the same library scale, then reduced.
      TPictureRead Scaled;
      // The full reader is given the box through Width and Height with JpegScale 0. The comparison
      // relies on this to get the same library scale as the reduced read.
      Scaled.Params.JpegScale = 0;
      Scaled.Params.Width = Box;
      Scaled.Params.Height = Box;
      auto S = StreamOf(Jpeg);
      ReadJPEGStream(S.get(), nullptr, &Scaled.Bitmap, false, false, Scaled.Probe.Progress,
                     &Scaled.Params);
      ASSERT_FALSE(Scaled.Probe.Aborted);
      TPictureRead Reduced;
      auto S2 = StreamOf(Jpeg);
      ReadJPEGStreamReduced(S2.get(), &Reduced.Bitmap, Box, Box, Reduced.Probe.Progress,
                            &Reduced.Params);
      ASSERT_FALSE(Reduced.Probe.Aborted);
      // The reduction is measured from the size the library gave. If that already fits the box,
      // nothing is left to reduce, and the scaled bitmap is compared as it is.
      const TPxReduction By =
          TPxReduction::For(Scaled.Bitmap.GetWidth(), Scaled.Bitmap.GetHeight(), Box, Box);
      EXPECT_EQ(PixelDifference(&Reduced.Bitmap, By.Reduces()
                                                     ? ReducedOf(&Scaled.Bitmap, By).get()
                                                     : &Scaled.Bitmap),
                "");
      // The reduced read still reports the file's own width.
      EXPECT_EQ(Reduced.Params.JpegOriginalWidth, 640);
    }

    TPictureRead Level;
    auto S3 = StreamOf(J2k);
    ReadJ2000StreamReduced(S3.get(), &Level.Bitmap, &Level.Params, nullptr, Box, Box,
                           Level.Probe.Progress);
    ASSERT_FALSE(Level.Probe.Aborted);
    // For JPEG 2000, Width is the file's width, not the width of the level decoded.
    EXPECT_EQ(Level.Params.Width, 640);
    // Halved as often as the box allows: at least its fit, less than twice.
    const Integer Fit = Box;  // 640 x 480 fits a square box by its width
    // The only halving of 640 in the range is the expected one. Box 30 gives 40, box 100 gives 160
    // (640 / 4), and box 250 gives 320, each at least Box and below 2 * Box. The min and max only
    // matter for a box wider than the picture.
    EXPECT_GE(Level.Bitmap.GetWidth(), std::min(Fit, 640));
    EXPECT_LT(Level.Bitmap.GetWidth(), std::max(2 * Fit, 641));
    // The level keeps 4:3 exactly, for example 160 x 120.
    EXPECT_EQ(Level.Bitmap.GetWidth() * 3, Level.Bitmap.GetHeight() * 4);
  }
}

// A picture read for a box costs the reduced picture and a row or two:
// under an allowance far below the full picture's size it still reads.
TEST(ReducedReads, ABigPictureReadsInLittleMemory) {
  // 4000 x 3000 (36 MB at 24 bits) of flat greys, small as a file.
  auto Picture = MakeImage(4000, 3000, [](Integer x, Integer y) {
    // Twelve flat blocks, 1000 pixels on a side, so each file compresses small. The bottom-right
    // block is 3 * 60 + 2 * 10 = 200.
    const auto Grey = Byte(x / 1000 * 60 + y / 1000 * 10);
    return MakeRGB(Grey, Grey, Grey);
  });
  const TPictureWriter Tiff = [](TStream* S, TPxBitmap* B, TIOParamsVals* P, TPxCodecProgress& Pr) {
    WriteTIFFStream(S, false, B, Pr, P);
  };
  struct TCase {
    const char* Name;
    TBytes File;
    TPictureReader Reader;
  } Cases[] = {
      {"png", WrittenFile(Picture.get(), [](TIOParamsVals& P) { P.PngInterlaced = true; },
                      [](TStream* S, TPxBitmap* B, TIOParamsVals* P, TPxCodecProgress& Pr) {
                        WritePNGStream(S, B, P, nullptr, Pr);
                      }),
       PngPictureReader},
      {"tiff", WrittenFile(Picture.get(), [](TIOParamsVals& P) { P.TiffCompression = 8; }, Tiff),
       TiffPictureReader},
      {"bmp rle",
       WrittenFile(Picture.get(), [](TIOParamsVals& P) { P.SamplesPerPixel = 1, P.BmpCompressed = true; },
               [](TStream* S, TPxBitmap* B, TIOParamsVals* P, TPxCodecProgress& Pr) {
                 WriteBMPStream(S, B, P, Pr);
               }),
       BmpPictureReader},
  };
  // Frees the 36 MB source before any allowance applies, so only the reads count against it.
  Picture.reset();
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    // A 4 MB allowance, set for each case after all the files were written.
    const plat::TDecodeAllowance Allowance(int64_t{4} << 20);
    // The full picture needs about 36 MB, so the full read must abort under 4 MB.
    EXPECT_TRUE(ReadPicture(c.File, c.Reader, 0, 0)->Probe.Aborted);  // refused in full
    const auto R = ReadPicture(c.File, c.Reader, 100, 100);
    EXPECT_FALSE(R->Probe.Aborted);
    // Reduced by 40 each way: 4000 / 40 = 100 and 3000 / 40 = 75.
    EXPECT_EQ(R->Bitmap.GetWidth(), 100);  // by 40 each way: 100 x 75
    EXPECT_EQ(R->Bitmap.GetHeight(), 75);
    // The last reduced pixel falls in the bottom-right block, whose grey is 200.
    EXPECT_EQ(R->Bitmap.GetPixelRGB(99, 74), MakeRGB(200, 200, 200));
  }
}
