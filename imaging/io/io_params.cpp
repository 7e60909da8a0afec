/*
 * Implements the parameter object that codecs share. The constructor creates the four owned lists,
 * then applies SetDefaultParams, which resets each field group by assigning a fresh group struct,
 * then restores the LZW hooks from the unit-wide defaults and takes size and resolution from an
 * owner that implements TPxParamsOwner. ResetInfo empties only what describes the last file read.
 * Assign copies the groups the same way, then deep-copies the palette, the lists and the
 * thumbnail.
 */
#include "imaging/io/io_params.h"

#include <algorithm>

#include "imaging/core/px_bitmap.h"
#include "imaging/io/lzw_coders.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/components.h"

namespace imaging {

PLAT_IMPLEMENT_CLASS(TIOParamsVals, TObject, nullptr)

TPxGifLZWDecompressor GifLZWDefaultDecompressor = LibraryGifLZWDecompressor();
// These are read each time SetDefaultParams runs, so replacing one changes later resets but not
// parameters already defaulted.
TPxGifLZWCompressor GifLZWDefaultCompressor = GifLZWEncode;
TPxTiffLZWDecompressor TiffLZWDefaultDecompressor = TiffLZWDecodeRow;
TPxTiffLZWCompressor TiffLZWDefaultCompressor = TiffLZWEncodeRow;

namespace {

// A negative Index fails the first test before the size_t cast, so it cannot wrap to a large
// value. Out of range gives T{}, which is 0 for these arrays: index 2 of a 2-element array reads
// 0.
template <class T, size_t N>
T GetElement(const T (&Array)[N], Integer Index) {
  return Index >= 0 && static_cast<size_t>(Index) < N ? Array[Index] : T{};
}

template <class T, size_t N>
void SetElement(T (&Array)[N], Integer Index, T Value) {
  if (Index >= 0 && static_cast<size_t>(Index) < N) Array[Index] = Value;
}

}  // namespace

// The lists must exist before SetDefaultParams, which calls Clear on them. FOwner is set by its
// initialiser before the body runs, so the owner lookup there sees it.
TIOParamsVals::TIOParamsVals(TComponent* Owner)
    : GifComments(std::make_unique<TStringList>()),
      JpegMarkers(std::make_unique<TPxMarkerList>()),
      IptcInfo(std::make_unique<TPxIPTCInfoList>()),
      PxmComments(std::make_unique<TStringList>()),
      FOwner(Owner) {
  SetDefaultParams();
}

TIOParamsVals::~TIOParamsVals() = default;

// TPxImageFields is not reset as a group: only these four fields and the owner-derived ones are
// set.
void TIOParamsVals::SetDefaultParams() {
  ColorMap.reset();
  ColorMapCount = 0;
  FileName.clear();
  FileType = 0;
  BitsPerSample = 8;
  SamplesPerPixel = 3;

  // With no owner, or one that is not a TPxParamsOwner, Width, Height, DpiX and DpiY keep their
  // current values. At construction those are the group defaults of 0.
  if (auto* Owner = dynamic_cast<TPxParamsOwner*>(FOwner)) {
    if (TBitmap* Bitmap = Owner->GetParamsBitmap()) {
      Width = Bitmap->GetWidth();
      Height = Bitmap->GetHeight();
    }
    Integer X, Y;
    if (Owner->GetParamsViewDpi(X, Y)) {
      DpiX = X;
      DpiY = Y;
    }
  }

  // The group assignment also empties the group's LZW hooks, so they are set again right after.
  static_cast<TPxGifFields&>(*this) = TPxGifFields{};
  GifLZWDecompressor = GifLZWDefaultDecompressor;
  GifLZWCompressor = GifLZWDefaultCompressor;
  GifComments->Clear();

  static_cast<TPxTiffFields&>(*this) = TPxTiffFields{};
  TiffLZWDecompressor = TiffLZWDefaultDecompressor;
  TiffLZWCompressor = TiffLZWDefaultCompressor;

  static_cast<TPxJpegFields&>(*this) = TPxJpegFields{};
  JpegMarkers->Clear();

  static_cast<TPxOtherFormatFields&>(*this) = TPxOtherFormatFields{};

  IptcInfo->Clear();
  PxmComments->Clear();
  ResetEXIF();
}

void TIOParamsVals::ResetInfo() {
  IptcInfo->Clear();
  JpegMarkers->Clear();
  ResetEXIF();
  GifComments->Clear();
  TiffDocumentName.clear();
  TiffImageDescription.clear();
  TiffPageName.clear();
  TgaImageId.clear();
  TgaAuthor.clear();
  TgaJobName.clear();
  PxmComments->Clear();
}

void TIOParamsVals::ResetEXIF() {
  static_cast<TPxExifFields&>(*this) = TPxExifFields{};
  ExifThumbnail.reset();
}

void TIOParamsVals::Assign(const TIOParamsVals* Source) {
  if (Source == nullptr || Source == this) return;
  // Each group is copied by slicing assignment. The JPEG warnings and FOwner belong to no group
  // and stay as they are.
  static_cast<TPxImageFields&>(*this) = *Source;
  static_cast<TPxTiffFields&>(*this) = *Source;
  static_cast<TPxGifFields&>(*this) = *Source;
  static_cast<TPxJpegFields&>(*this) = *Source;
  static_cast<TPxOtherFormatFields&>(*this) = *Source;
  static_cast<TPxExifFields&>(*this) = *Source;

  // A negative count is clamped to 0 only for the allocation. For example, with a map present and
  // a count of -3, an empty array is made and ColorMapCount still becomes -3.
  const Integer Count = Source->ColorMap ? std::max(Source->ColorMapCount, 0) : 0;
  if (Source->ColorMap) {
    ColorMap = std::make_unique<TPxRGBTriple[]>(static_cast<size_t>(Count));
    std::copy_n(Source->ColorMap.get(), Count, ColorMap.get());
  } else {
    ColorMap.reset();
  }
  ColorMapCount = Source->ColorMapCount;

  GifComments->Assign(Source->GifComments.get());
  JpegMarkers->Assign(Source->JpegMarkers.get());
  IptcInfo->Assign(Source->IptcInfo.get());
  PxmComments->Assign(Source->PxmComments.get());

  // The thumbnail belongs to the EXIF data copied above: one of another
  // image must not stay beside it.
  if (Source->ExifThumbnail) {
    // An existing thumbnail object is reused and overwritten through Assign rather than replaced.
    if (!ExifThumbnail) ExifThumbnail = std::make_unique<TPxBitmap>();
    ExifThumbnail->Assign(Source->ExifThumbnail.get());
  } else {
    ExifThumbnail.reset();
  }
}

void TIOParamsVals::SetExifISOSpeedRatings(Integer Index, Integer Value) {
  SetElement(FExifISOSpeedRatings, Index, Value);
}
Integer TIOParamsVals::GetExifISOSpeedRatings(Integer Index) const {
  return GetElement(FExifISOSpeedRatings, Index);
}
void TIOParamsVals::SetExifWhitePoint(Integer Index, double Value) {
  SetElement(FExifWhitePoint, Index, Value);
}
double TIOParamsVals::GetExifWhitePoint(Integer Index) const {
  return GetElement(FExifWhitePoint, Index);
}
void TIOParamsVals::SetExifPrimaryChromaticities(Integer Index, double Value) {
  SetElement(FExifPrimaryChromaticities, Index, Value);
}
double TIOParamsVals::GetExifPrimaryChromaticities(Integer Index) const {
  return GetElement(FExifPrimaryChromaticities, Index);
}
void TIOParamsVals::SetExifYCbCrCoefficients(Integer Index, double Value) {
  SetElement(FExifYCbCrCoefficients, Index, Value);
}
double TIOParamsVals::GetExifYCbCrCoefficients(Integer Index) const {
  return GetElement(FExifYCbCrCoefficients, Index);
}
void TIOParamsVals::SetExifReferenceBlackWhite(Integer Index, double Value) {
  SetElement(FExifReferenceBlackWhite, Index, Value);
}
double TIOParamsVals::GetExifReferenceBlackWhite(Integer Index) const {
  return GetElement(FExifReferenceBlackWhite, Index);
}

}  // namespace imaging
