/*
 * Tests the parameter set that image readers and writers share: its defaults with and without an
 * owner, what SetDefaultParams and ResetInfo keep, how deeply Assign copies, the bounds of the
 * EXIF arrays, and the row-based progress reporter. TAttachingOwner acts as the owning
 * input/output component, and each test sets its bitmap and view resolution before building
 * parameters on it. TestClock fixes the global clock for one test's span so that the date default
 * can be checked. Every test builds its own TIOParamsVals, so no state passes between tests except
 * the clock, which the destructor must uninstall.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "imaging/core/px_bitmap.h"
#include "imaging/io/codec_progress.h"
#include "imaging/io/io_params.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/components.h"
#include "platform/rtl/datetime.h"

using namespace imaging;

namespace {

// An input/output component as the parameters see it: an attached bitmap
// and an attached view's resolution, either of which may be missing.
class TAttachingOwner : public TComponent, public TPxParamsOwner {
 public:
  TAttachingOwner() : TComponent(nullptr) {}
  TBitmap* GetParamsBitmap() const override { return Bitmap.get(); }
  // Y is reported one above X so a test can tell the two axes apart, for example 150 gives DpiX
  // 150 and DpiY 151; a ViewDpi of 0 returns false, meaning no view is attached, and the
  // parameters then keep their own resolution.
  bool GetParamsViewDpi(Integer& X, Integer& Y) const override {
    X = ViewDpi;
    Y = ViewDpi + 1;
    return ViewDpi != 0;
  }
  // Null until a test creates one, so GetParamsBitmap reports no bitmap and Width and Height are
  // left alone.
  std::unique_ptr<TBitmap> Bitmap;
  Integer ViewDpi = 0;
};

// Installs the fixed clock for the object's lifetime; the destructor restores the normal clock so
// later tests do not see the fixed date.
class TestClock {
 public:
  // Midday UTC keeps the local date on 2001-01-01 in every time zone but
  // the farthest ones.
  TestClock() { InstallTestClock(0, kTestClockDefaultWall + 12 * 3600 * 1000); }
  ~TestClock() { UninstallTestClock(); }
};

// Each check is evaluated once into a flag beside a field name, so a failure message names the
// group of fields that went wrong.
TEST(IOParams, DefaultsWithoutOwner) {
  TestClock Clock;
  TIOParamsVals P;
  // Black is value-initialised, so all three channels are zero.
  const TPxRGBTriple White{255, 255, 255}, Black{};
  struct Case {
    const char* Field;
    bool Holds;
  } Cases[] = {
      {"Width, Height, DpiX, DpiY 0", P.Width == 0 && P.Height == 0 && P.DpiX == 0 && P.DpiY == 0},
      {"BitsPerSample 8, SamplesPerPixel 3", P.BitsPerSample == 8 && P.SamplesPerPixel == 3},
      {"GifVersion GIF89a", P.GifVersion == "GIF89a"},
      {"JpegQuality 80", P.JpegQuality == 80},
      {"TiffPhotometric 2", P.TiffPhotometric == 2},
      {"TiffOrientation 1, TiffPlanarConfig 1", P.TiffOrientation == 1 && P.TiffPlanarConfig == 1},
      {"PngCompressionLevel 5", P.PngCompressionLevel == 5},
      {"PcxVersion 5, PcxCompressed", P.PcxVersion == 5 && P.PcxCompressed},
      {"TgaGamma 2.2", P.TgaGamma == 2.2},
      {"TgaAspectRatio 1.0", P.TgaAspectRatio == 1.0},
      {"IcoBackground white", P.IcoBackground == White},
      {"CurBackground white", P.CurBackground == White},
      {"GifBackground black", P.GifBackground == Black},
      {"TgaDate today at midnight", P.TgaDate == EncodeDate(2001, 1, 1)},
      {"JpegScale 1, denominator 1", P.JpegScale == 1 && P.JpegScaleDenominator == 1},
      {"J2kRate 1.0, J2kColorSpace 1", P.J2kRate == 1.0 && P.J2kColorSpace == 1},
      {"no palette, no thumbnail", !P.ColorMap && P.ColorMapCount == 0 && !P.ExifThumbnail},
      {"the library's LZW coders", P.GifLZWDecompressor && P.GifLZWCompressor &&
                                       P.TiffLZWDecompressor && P.TiffLZWCompressor},
      {"lists empty", P.GifComments->GetCount() == 0 && P.JpegMarkers->MarkerCount() == 0 &&
                          P.IptcInfo->Count() == 0 && P.PxmComments->GetCount() == 0},
  };
  // The conditions were already computed when the array was built; the loop only reports them.
  for (const Case& C : Cases) EXPECT_TRUE(C.Holds) << C.Field;
}

TEST(IOParams, OwnerAttachmentsGiveSizeAndResolution) {
  TAttachingOwner Owner;
  {
    // With an owner that reports neither a bitmap nor a view, the constructor leaves the size and
    // resolution at zero.
    TIOParamsVals P(&Owner);  // nothing attached: the fields keep their values
    EXPECT_EQ(P.Width, 0);
    EXPECT_EQ(P.DpiX, 0);
    P.Width = 7;
    P.DpiX = 9;
    // Even a reset must not zero Width and DpiX when the owner has nothing to give, so the
    // hand-set 7 and 9 survive.
    P.SetDefaultParams();
    EXPECT_EQ(P.Width, 7);
    EXPECT_EQ(P.DpiX, 9);
  }
  Owner.Bitmap = std::make_unique<TBitmap>();
  Owner.Bitmap->SetSize(33, 21);
  Owner.ViewDpi = 150;
  TIOParamsVals P(&Owner);
  EXPECT_EQ(P.GetOwner(), &Owner);
  EXPECT_EQ(P.Width, 33);
  EXPECT_EQ(P.Height, 21);
  EXPECT_EQ(P.DpiX, 150);
  EXPECT_EQ(P.DpiY, 151);
}

// The JPEG warning fields describe the last decode and outlive SetDefaultParams, while owned
// objects go too: the palette is freed and the comment list is emptied.
TEST(IOParams, SetDefaultParamsResetsAllButJpegWarnings) {
  TIOParamsVals P;
  P.JpegWarningCount = 3;
  P.JpegWarningCode = 117;
  P.JpegQuality = 12;
  P.GifTransparent = true;
  P.TgaGamma = 1.0;
  P.ExifMake = "x";
  P.ColorMap = std::make_unique<TPxRGBTriple[]>(2);
  P.ColorMapCount = 2;
  P.FileName = "a.gif";
  P.GifComments->Add("c");
  P.SetDefaultParams();
  EXPECT_EQ(P.JpegWarningCount, 3);
  EXPECT_EQ(P.JpegWarningCode, 117);
  EXPECT_EQ(P.JpegQuality, 80);
  EXPECT_FALSE(P.GifTransparent);
  EXPECT_EQ(P.TgaGamma, 2.2);
  EXPECT_EQ(P.ExifMake, "");
  EXPECT_FALSE(P.ColorMap);
  EXPECT_EQ(P.ColorMapCount, 0);
  EXPECT_EQ(P.FileName, "");
  EXPECT_EQ(P.GifComments->GetCount(), 0);
}

// The loader resets before every load: what described the last file goes,
// the settings the next save reuses stay.
TEST(IOParams, ResetInfoKeepsWriteSettings) {
  TIOParamsVals P;
  // What a GIF load leaves behind.
  P.GifComments->Add("made by hand");
  P.GifTransparent = true;
  P.GifTransparentColor = {1, 2, 3};
  P.TiffCompression = 5;
  P.TiffPageName = "page";
  P.TgaAuthor = "me";
  P.PxmComments->Add("# pnm");
  P.JpegMarkers->AddMarker(0xFE, "c", 1);
  P.IptcInfo->AddItem(2, 5, 1, "t");
  P.ExifHasData = true;
  P.SetExifWhitePoint(1, 0.3);
  P.ExifThumbnail = std::make_unique<TPxBitmap>();

  // Comments, markers, IPTC items, page name, author and EXIF data are cleared, but
  // GifTransparent, its colour and TiffCompression remain for the next save.
  P.ResetInfo();  // the JPEG load begins
  EXPECT_EQ(P.GifComments->GetCount(), 0);
  EXPECT_EQ(P.PxmComments->GetCount(), 0);
  EXPECT_EQ(P.JpegMarkers->MarkerCount(), 0);
  EXPECT_EQ(P.IptcInfo->Count(), 0);
  EXPECT_EQ(P.TiffPageName, "");
  EXPECT_EQ(P.TgaAuthor, "");
  EXPECT_FALSE(P.ExifHasData);
  EXPECT_EQ(P.GetExifWhitePoint(1), 0);
  EXPECT_FALSE(P.ExifThumbnail);
  EXPECT_TRUE(P.GifTransparent);
  EXPECT_EQ(P.GifTransparentColor, (TPxRGBTriple{1, 2, 3}));
  EXPECT_EQ(P.TiffCompression, 5);
}

// Gives every group values that differ from the defaults.
void FillAll(TIOParamsVals& P) {
  // Each group gets at least one value different from its default, so a group that Assign skipped
  // would fail the comparison against Defaults.
  P.FileType = 3;
  P.FileName = "x.jpg";
  P.BitsPerSample = 1;
  P.SamplesPerPixel = 1;
  P.Width = 640;
  P.Height = 480;
  P.DpiX = 300;
  P.DpiY = 301;
  P.TiffCompression = 4;
  P.TiffPageName = "p";
  P.ImageCount = 6;
  P.TiffLZWDecompressor = [](const Byte*, Integer, Integer, void*&) -> const Byte* {
    return nullptr;
  };
  P.GifVersion = "GIF87a";
  P.GifBackground = {9, 8, 7};
  P.GifLZWCompressor = [](TStream*, Integer, Integer, Integer, const Byte*, bool) {};
  P.GifImageCount = 12;
  P.JpegQuality = 95;
  P.JpegScaleDenominator = 4;
  P.J2kRate = 0.5;
  P.BmpVersion = 3;
  P.CurHotX = 4;
  P.PngFilter = 2;
  P.TgaDate = 12345.0;
  P.TgaJobName = "job";
  P.ExifHasData = true;
  P.ExifMake = "maker";
  P.ExifFNumber = 2.8;
  // Built with an explicit length of 8 so the trailing NUL bytes stay in the string; a plain
  // string literal would stop at the first NUL and give 5 bytes.
  P.ExifUserCommentCode = std::string("ASCII\0\0\0", 8);
  P.SetExifISOSpeedRatings(1, 400);
  P.SetExifWhitePoint(1, 0.31);
  P.SetExifPrimaryChromaticities(5, 0.06);
  P.SetExifYCbCrCoefficients(2, 0.11);
  P.SetExifReferenceBlackWhite(5, 255);
  P.ColorMapCount = 3;
  P.ColorMap = std::make_unique<TPxRGBTriple[]>(3);
  P.ColorMap[2] = {10, 20, 30};
  P.GifComments->Add("gif");
  P.PxmComments->Add("pnm");
  P.JpegMarkers->AddMarker(0xE1, "Exif", 4);
  P.IptcInfo->AddItem(2, 120, 3, "cap");
  P.ExifThumbnail = std::make_unique<TPxBitmap>();
  // A 4 by 3 grey thumbnail with one marked byte, so the copy's content can be checked, not only
  // its presence.
  P.ExifThumbnail->Allocate(4, 3, pxpk8Gray);
  P.ExifThumbnail->GetScanline(2)[3] = 77;
}

template <class TGroup>
bool SameGroup(const TIOParamsVals& A, const TIOParamsVals& B) {
  // Casting to the group's base type picks that group's operator==, so each group is compared by
  // itself; this requires TIOParamsVals to derive from every group listed.
  return static_cast<const TGroup&>(A) == static_cast<const TGroup&>(B);
}

TEST(IOParams, AssignCopiesEveryFieldDeeply) {
  TIOParamsVals Source, Dest;
  FillAll(Source);
  // Set on the source only, to show Assign leaves the destination's warning count at zero.
  Source.JpegWarningCount = 5;
  TAttachingOwner Owner;
  TIOParamsVals Owned(&Owner);
  // Owned already has an owner; Assign must keep it rather than take the source's absence of one.
  Owned.Assign(&Source);
  Dest.Assign(&Source);

  EXPECT_TRUE(SameGroup<TPxImageFields>(Dest, Source));
  EXPECT_TRUE(SameGroup<TPxTiffFields>(Dest, Source));
  EXPECT_TRUE(SameGroup<TPxGifFields>(Dest, Source));
  EXPECT_TRUE(SameGroup<TPxJpegFields>(Dest, Source));
  EXPECT_TRUE(SameGroup<TPxOtherFormatFields>(Dest, Source));
  EXPECT_TRUE(SameGroup<TPxExifFields>(Dest, Source));
  // Every group differs from its defaults, so a group left out would show.
  TIOParamsVals Defaults;
  EXPECT_FALSE(SameGroup<TPxImageFields>(Dest, Defaults));
  EXPECT_FALSE(SameGroup<TPxTiffFields>(Dest, Defaults));
  EXPECT_FALSE(SameGroup<TPxGifFields>(Dest, Defaults));
  EXPECT_FALSE(SameGroup<TPxJpegFields>(Dest, Defaults));
  EXPECT_FALSE(SameGroup<TPxOtherFormatFields>(Dest, Defaults));
  EXPECT_FALSE(SameGroup<TPxExifFields>(Dest, Defaults));

  ASSERT_EQ(Dest.ColorMapCount, 3);
  // A different pointer with equal content proves the palette was copied, not shared.
  ASSERT_NE(Dest.ColorMap.get(), Source.ColorMap.get());
  EXPECT_EQ(Dest.ColorMap[2], (TPxRGBTriple{10, 20, 30}));
  EXPECT_EQ(Dest.GifComments->GetText(), Source.GifComments->GetText());
  EXPECT_EQ(Dest.PxmComments->GetText(), Source.PxmComments->GetText());
  EXPECT_TRUE(*Dest.JpegMarkers == *Source.JpegMarkers);
  EXPECT_TRUE(*Dest.IptcInfo == *Source.IptcInfo);
  ASSERT_TRUE(Dest.ExifThumbnail);
  ASSERT_NE(Dest.ExifThumbnail.get(), Source.ExifThumbnail.get());
  EXPECT_EQ(Dest.ExifThumbnail->GetScanline(2)[3], 77);

  // Neither the JPEG warnings nor the owner travel.
  EXPECT_EQ(Dest.JpegWarningCount, 0);
  EXPECT_EQ(Owned.GetOwner(), &Owner);

  // A source without a palette or thumbnail clears them here: a thumbnail of
  // another image must not sit beside this one's EXIF data.
  TIOParamsVals Plain;
  // Assigning a source with no palette, thumbnail or IPTC items must empty all three in the
  // destination rather than keep the old ones.
  Dest.Assign(&Plain);
  EXPECT_FALSE(Dest.ColorMap);
  EXPECT_EQ(Dest.ColorMapCount, 0);
  EXPECT_FALSE(Dest.ExifThumbnail);
  EXPECT_EQ(Dest.IptcInfo->Count(), 0);
}

TEST(IOParams, ExifArraysTakeOnlyTheirIndices) {
  struct Case {
    const char* Name;
    Integer Count;
    void (TIOParamsVals::*Set)(Integer, double);
    double (TIOParamsVals::*Get)(Integer) const;
  } Cases[] = {
      {"WhitePoint", 2, &TIOParamsVals::SetExifWhitePoint, &TIOParamsVals::GetExifWhitePoint},
      {"PrimaryChromaticities", 6, &TIOParamsVals::SetExifPrimaryChromaticities,
       &TIOParamsVals::GetExifPrimaryChromaticities},
      {"YCbCrCoefficients", 3, &TIOParamsVals::SetExifYCbCrCoefficients,
       &TIOParamsVals::GetExifYCbCrCoefficients},
      {"ReferenceBlackWhite", 6, &TIOParamsVals::SetExifReferenceBlackWhite,
       &TIOParamsVals::GetExifReferenceBlackWhite},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TIOParamsVals P;
    // Writes run one index past each end; for WhitePoint with Count 2 the writes at -1, 0, 1 and 2
    // leave only 10 at 0 and 11 at 1.
    for (Integer i = -1; i <= C.Count; ++i) (P.*C.Set)(i, 10.0 + i);
    for (Integer i = 0; i < C.Count; ++i) EXPECT_EQ((P.*C.Get)(i), 10.0 + i);
    EXPECT_EQ((P.*C.Get)(-1), 0);
    EXPECT_EQ((P.*C.Get)(C.Count), 0);
    // A write out of range must not land in a neighbouring array.
    for (const Case& Other : Cases) {
      if (&Other == &C) continue;
      for (Integer i = 0; i < Other.Count; ++i) EXPECT_EQ((P.*Other.Get)(i), 0) << Other.Name;
    }
    EXPECT_EQ(P.GetExifISOSpeedRatings(0), 0);
    EXPECT_EQ(P.GetExifISOSpeedRatings(1), 0);
  }
  TIOParamsVals P;
  // ISO speed ratings hold two entries: 99 at -1 and 102 at 2 are dropped, and reading either
  // index gives 0.
  for (Integer i = -1; i <= 2; ++i) P.SetExifISOSpeedRatings(i, 100 + i);
  EXPECT_EQ(P.GetExifISOSpeedRatings(0), 100);
  EXPECT_EQ(P.GetExifISOSpeedRatings(1), 101);
  EXPECT_EQ(P.GetExifISOSpeedRatings(2), 0);
  EXPECT_EQ(P.GetExifISOSpeedRatings(-1), 0);
}

TEST(CodecProgress, ReportsOnlyToAHandlerAndRaisesTheFlag) {
  std::vector<Integer> Reports;
  TObject Sender;
  bool Flag = false;
  TPxCodecProgress Progress;
  Progress.AbortFlag = &Flag;
  Progress.RowCounter = 7;
  // With RowCounter 7 the percentage is 7 × 100/9 ≈ 77.8, reported as 77, so the fraction is
  // truncated.
  Progress.PerRow = 100.0 / 9;
  // With no OnProgress set nothing is called, which is why Reports ends with only two entries.
  Progress.DoRowProgress();  // no handler: nothing to call
  Progress.OnProgress = [&](TObject* S, Integer Per) {
    EXPECT_EQ(S, &Sender);
    Reports.push_back(Per);
  };
  Progress.Sender = &Sender;
  Progress.DoRowProgress();
  Progress.RowCounter = 9;
  // Nine rows at 100/9 each give exactly the 100 that the final check expects.
  Progress.DoRowProgress();
  EXPECT_EQ(Reports, (std::vector<Integer>{77, 100}));

  EXPECT_FALSE(Progress.Aborting());
  // Abort writes through AbortFlag, so the caller's own bool is raised and Aborting reads it back.
  Progress.Abort();
  EXPECT_TRUE(Flag);
  EXPECT_TRUE(Progress.Aborting());
  TPxCodecProgress Detached;  // no flag behind it
  // Without an AbortFlag, Abort has nowhere to write and Aborting stays false.
  Detached.Abort();
  EXPECT_FALSE(Detached.Aborting());
}

}  // namespace
