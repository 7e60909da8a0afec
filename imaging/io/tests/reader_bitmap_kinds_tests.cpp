// Readers that decode a picture into a bitmap of their own before they
// hand it on (an icon's or a cursor's PNG image, a TIFF's JPEG data) give
// it whole to every kind of bitmap a caller reads into: one in memory, one
// in a temporary file, one over a platform bitmap, and the input/output
// component's own or attached bitmap.
#include <gtest/gtest.h>
#include <png.h>

#include <memory>
#include <string>
#include <vector>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/io/ico_codec.h"
#include "imaging/io/png_codec.h"
#include "imaging/io/tests/codecs_test_support.h"
#include "imaging/io/tests/pictor_io_test_support.h"
#include "imaging/io/tiff_codec.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "testing/icon_file.h"

using namespace imaging;

namespace {

// A one-image icon (Type 1) or cursor (Type 2) directory holding Png; a
// side of 256 is stored as 0, as icon files store it.
std::string DirectoryHolding(const std::string& Png, Word Type, Integer Width, Integer Height) {
  const Byte W = Byte(Width & 255), H = Byte(Height & 255);
  const Word Field4 = Type == 1 ? 1 : 3, Field6 = Type == 1 ? 32 : 4;  // or the hot spot
  return iotest::AsString(
      ztest::IconFile(Type, {{W, H, 0, Field4, Field6, {Png.begin(), Png.end()}}}));
}

struct TKindCase {
  std::string Name;
  std::string Extension;
  std::string File;
  // The picture as read straight into memory, and its transparency
  // (nullptr: opaque).
  std::unique_ptr<TPxBitmap> Expected;
  std::unique_ptr<TPxMask> Alpha;
};

// Every variant a reader decodes into a bitmap of its own: PNG images of
// each kind the PNG reader gives (1-bit, 24-bit, with and without alpha,
// from every colour type) in icons and cursors, at a stated size and at
// the 256 icons store as 0; and a TIFF of JPEG data.
std::vector<TKindCase> KindCases() {
  using codectest::TPngLayout;
  const auto Rgba = [](Integer W) {
    return [W](Integer y) {
      std::vector<Byte> Row;
      for (Integer x = 0; x < W; ++x) {
        const TPxRGBTriple c = codectest::Shades(x, y);
        Row.insert(Row.end(), {c.Red, c.Green, c.Blue, Byte((x * 5 + y * 3) % 256)});
      }
      return Row;
    };
  };
  struct TPngCase {
    const char* Name;
    Word Type;
    TPngLayout Layout;
  };
  const std::vector<TPngCase> Pngs = {
      {"48 x 48 RGBA icon", 1, {48, 48, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}, {}, Rgba(48)}},
      {"256 x 256 RGBA icon", 1, {256, 256, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}, {}, Rgba(256)}},
      {"1-bit grey icon",
       1,
       {37, 5, PNG_COLOR_TYPE_GRAY, 1, false, {}, {},
        [](Integer y) { return std::vector<Byte>{Byte(0x5A + y), 0x0F, 0xF0, 0x33, 0xC8}; }}},
      {"palette icon with tRNS",
       1,
       {9, 4, PNG_COLOR_TYPE_PALETTE, 8, false, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 8, 7}},
        {0, 128, 255},
        [](Integer y) {
          std::vector<Byte> Row;
          for (Integer x = 0; x < 9; ++x) Row.push_back(Byte((x + y) % 4));
          return Row;
        }}},
      {"16-bit grey icon",
       1,
       {6, 3, PNG_COLOR_TYPE_GRAY, 16, false, {}, {},
        [](Integer y) {
          std::vector<Byte> Row;
          for (Integer x = 0; x < 6; ++x) Row.insert(Row.end(), {Byte(x * 40 + y), Byte(x)});
          return Row;
        }}},
      {"RGB cursor",
       2,
       {20, 12, PNG_COLOR_TYPE_RGB, 8, false, {}, {},
        [](Integer y) {
          std::vector<Byte> Row;
          for (Integer x = 0; x < 20; ++x) {
            const TPxRGBTriple c = codectest::Shades(x, y);
            Row.insert(Row.end(), {c.Red, c.Green, c.Blue});
          }
          return Row;
        }}},
      {"RGBA cursor", 2, {32, 32, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}, {}, Rgba(32)}},
  };
  std::vector<TKindCase> Cases;
  for (const TPngCase& P : Pngs) {
    const std::string Png = codectest::EncodePng(P.Layout);
    TKindCase c;
    c.Name = P.Name;
    c.Extension = P.Type == 1 ? "ico" : "cur";
    c.File = DirectoryHolding(Png, P.Type, P.Layout.Width, P.Layout.Height);
    c.Expected = std::make_unique<TPxBitmap>();
    c.Expected->SetLocation(iskMemory);
    TIOParamsVals Params;
    iotest::TProgressProbe Probe;
    auto S = codectest::StreamOf(Png);
    ReadPNGStream(S.get(), c.Expected.get(), &Params, false, c.Alpha, false, Probe.Progress);
    EXPECT_FALSE(Probe.Aborted) << P.Name;
    if (c.Alpha != nullptr && c.Alpha->GetFull()) c.Alpha.reset();
    Cases.push_back(std::move(c));
  }
  {
    auto Picture = codectest::MakeImage(40, 24, codectest::Shades);
    TIOParamsVals Params;
    Params.TiffCompression = 7;
    iotest::TProgressProbe Probe;
    TMemoryStream Out;
    WriteTIFFStream(&Out, false, Picture.get(), Probe.Progress, &Params);
    TKindCase c;
    c.Name = "TIFF of JPEG data";
    c.Extension = "tif";
    c.File = codectest::BytesOf(Out);
    c.Expected = std::make_unique<TPxBitmap>();
    c.Expected->SetLocation(iskMemory);
    TIOParamsVals Read;
    Integer Pages = 0;
    std::unique_ptr<TPxMask> Mask;
    auto S = codectest::StreamOf(c.File);
    ReadTIFFStream(c.Expected.get(), S.get(), Pages, false, false, Mask, false, Probe.Progress,
                   &Read);
    EXPECT_FALSE(Probe.Aborted);
    EXPECT_EQ(Read.TiffCompression, 7);
    EXPECT_EQ(c.Expected->GetWidth(), 40);
    Cases.push_back(std::move(c));
  }
  return Cases;
}

// The places of a platform bitmap whose colour differs from the picture's.
Integer PlatformDifferences(TBitmap* Pixels, TPxBitmap* Expected) {
  if (Pixels->GetWidth() != Expected->GetWidth() || Pixels->GetHeight() != Expected->GetHeight())
    return -1;
  Integer Wrong = 0;
  for (Integer y = 0; y < Expected->GetHeight(); ++y)
    for (Integer x = 0; x < Expected->GetWidth(); ++x) {
      const TPxRGBTriple c = Expected->GetPixelRGB(x, y);
      const TColor Own = TColor(RGB(c.Red, c.Green, c.Blue));
      Wrong += (Pixels->GetCanvas()->GetPixel(x, y) & 0xFFFFFF) != Own;
    }
  return Wrong;
}

// The places whose opacity differs from the mask's (nullptr: opaque).
Integer AlphaDifferences(TPxBitmap* Alpha, TPxMask* Expected, Integer Width, Integer Height) {
  if (Alpha->GetWidth() != Width || Alpha->GetHeight() != Height) return -1;
  Integer Wrong = 0;
  for (Integer y = 0; y < Height; ++y)
    for (Integer x = 0; x < Width; ++x)
      Wrong += Alpha->GetScanline(y)[x] != (Expected != nullptr ? Expected->GetPixel(x, y) : 255);
  return Wrong;
}

class ReaderBitmapKinds : public iotest::TPictorIOFixture {};

}  // namespace

TEST_F(ReaderBitmapKinds, EveryPictureReachesEveryKindOfBitmap) {
  enum TTarget { tgMemory, tgTempFile, tgPlatform, tgOwnImage, tgAttachedPlatform };
  const char* const TargetNames[] = {"memory", "temporary file", "platform bitmap",
                                     "component's own image", "component's platform bitmap"};
  for (const TKindCase& c : KindCases()) {
    const Integer W = c.Expected->GetWidth(), H = c.Expected->GetHeight();
    ASSERT_GT(W, 0) << c.Name;
    const std::string Path = Name("picture." + c.Extension);
    ztest::WriteFile(Path, c.File);
    for (const TTarget Target :
         {tgMemory, tgTempFile, tgPlatform, tgOwnImage, tgAttachedPlatform}) {
      SCOPED_TRACE(c.Name + " into the " + TargetNames[Target]);
      TBitmap Pixels;
      Pixels.SetPixelFormat(pf24bit);
      Pixels.SetSize(3, 2);
      TPxBitmap* Image = nullptr;
      TPxBitmap Own;
      std::unique_ptr<TPxMask> Mask;
      if (Target <= tgPlatform) {
        // The reader called on the caller's bitmap.
        if (Target == tgTempFile) Own.SetMemoryThreshold(1);
        if (Target == tgPlatform)
          Own.AttachTBitmap(&Pixels, true);
        else
          Own.SetLocation(Target == tgMemory ? iskMemory : iskTempFile);
        TIOParamsVals Params;
        iotest::TProgressProbe Probe;
        auto S = codectest::StreamOf(c.File);
        Integer Pages = 0;
        if (c.Extension == "ico")
          ReadICOStream(S.get(), &Own, &Params, false, Mask, Probe.Progress, false);
        else if (c.Extension == "cur")
          ReadCURStream(S.get(), &Own, &Params, false, Mask, Probe.Progress, false);
        else
          ReadTIFFStream(&Own, S.get(), Pages, false, false, Mask, false, Probe.Progress, &Params);
        ASSERT_FALSE(Probe.Aborted);
        Image = &Own;
        // The caller's kind of storage, whatever the reader decoded into.
        EXPECT_EQ(Own.GetLocation(), Target == tgMemory     ? iskMemory
                                     : Target == tgTempFile ? iskTempFile
                                                            : iskPlatformBitmap);
        if (c.Alpha != nullptr) {
          ASSERT_NE(Mask, nullptr);
          TPxBitmap Opacity;
          Opacity.CopyFromTPxMask(Mask.get());
          EXPECT_EQ(AlphaDifferences(&Opacity, c.Alpha.get(), W, H), 0);
        }
      } else {
        // The component reading the file by its name.
        if (Target == tgAttachedPlatform) FIO->SetAttachedBitmap(&Pixels);
        FIO->LoadFromFile(Path);
        ASSERT_FALSE(FIO->AbortFlag);
        Image = FIO->GetPxBitmap();
        if (c.Alpha != nullptr) {
          ASSERT_TRUE(Image->HasAlphaChannel());
          EXPECT_EQ(AlphaDifferences(Image->GetAlphaChannel(), c.Alpha.get(), W, H), 0);
        }
      }
      EXPECT_EQ(iotest::PixelDifference(Image, c.Expected.get()), "");
      if (Target == tgPlatform || Target == tgAttachedPlatform) {
        // The platform bitmap the caller reads holds the picture.
        EXPECT_EQ(Image->GetTBitmap(), &Pixels);
        EXPECT_EQ(PlatformDifferences(&Pixels, c.Expected.get()), 0);
      }
      FIO->SetAttachedBitmap(nullptr);
    }
  }
}
