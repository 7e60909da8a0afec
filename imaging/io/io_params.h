// The per-image parameters of the input/output component: what the last file
// read said about the image besides its pixels, and the settings for the next
// file written. Every codec reads and writes its own group of fields.
//
// The fields are grouped in plain structs with their defaults as member
// initialisers; TIOParamsVals inherits them, so codecs name the fields
// directly, while resetting and copying go group by group and cannot miss a
// field.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_types.h"
#include "imaging/io/iptc.h"
#include "imaging/io/jpeg_markers.h"
#include "platform/graphics/graphics_fwd.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/rtl_fwd.h"

namespace imaging {

// A format code of the format registry.
using TPxFileType = Integer;

// LZW coders, which the GIF and TIFF codecs take from the parameters or, when
// those are empty, from the unit-wide defaults below.
// TIFF strips: decodes the next row from the strip of DataSize bytes at
// Data (the hook keeps its own place in State, which starts as nullptr) and
// returns RowBytes decoded bytes, nullptr when the data cannot give them;
// a call with nullptr and 0 ends the strip and releases State. The
// compressor encodes one row (nullptr and 0 close the strip).
using TPxTiffLZWDecompressor =
    TEvent<const Byte*(const Byte* Data, Integer DataSize, Integer RowBytes, void*& State)>;
using TPxTiffLZWCompressor =
    TEvent<void(const Byte* Row, Integer RowBytes, TStream* Stream, void*& State)>;
// GIF pixel data from the code-size byte on, one index a pixel, rows top down.
using TPxGifLZWDecompressor =
    TEvent<void(TStream* Stream, Integer Height, Integer Width, Byte* Pixels, bool Interlaced)>;
using TPxGifLZWCompressor = TEvent<void(TStream* Stream, Integer Height, Integer Width,
                                        Integer BitsPerPixel, const Byte* Pixels, bool Interlaced)>;

// The library's own coders (lzw_coders.h) unless replaced.
extern TPxGifLZWDecompressor GifLZWDefaultDecompressor;
extern TPxGifLZWCompressor GifLZWDefaultCompressor;
extern TPxTiffLZWDecompressor TiffLZWDefaultDecompressor;
extern TPxTiffLZWCompressor TiffLZWDefaultCompressor;

// What the parameters take from their owning component when they are set to
// their defaults: the size of its attached platform bitmap and the resolution
// of its attached view. The input/output component implements it.
class TPxParamsOwner {
 public:
  virtual ~TPxParamsOwner() = default;
  // The attached platform bitmap, or nullptr.
  virtual TBitmap* GetParamsBitmap() const = 0;
  // False when no view is attached.
  virtual bool GetParamsViewDpi(Integer& DpiX, Integer& DpiY) const = 0;
};

// The image as read: format, depth, size and resolution.
struct TPxImageFields {
  TPxFileType FileType = 0;
  std::string FileName;  // empty after a stream read
  Integer BitsPerSample = 8;
  Integer SamplesPerPixel = 3;
  Integer Width = 0;
  Integer Height = 0;
  Integer DpiX = 0;
  Integer DpiY = 0;
  bool operator==(const TPxImageFields&) const = default;
};

struct TPxTiffFields {
  Byte TiffCompression = 0;
  Integer TiffImageIndex = 0;
  Byte TiffPhotometric = 2;  // RGB
  Integer TiffPlanarConfig = 1;
  Integer TiffXPos = 0;
  Integer TiffYPos = 0;
  std::string TiffDocumentName;
  std::string TiffImageDescription;
  std::string TiffPageName;
  Integer TiffPageNumber = 0;
  Integer TiffPageCount = 0;
  Integer TiffOrientation = 1;
  TPxTiffLZWDecompressor TiffLZWDecompressor;
  TPxTiffLZWCompressor TiffLZWCompressor;
  Integer ImageCount = 0;  // pages found by the last TIFF read
  bool TiffAdjustOrientation = false;
  Integer TiffJpegQuality = 80;
  bool operator==(const TPxTiffFields&) const = default;
};

struct TPxGifFields {
  std::string GifVersion = "GIF89a";
  Integer GifImageIndex = 0;
  Integer GifXPos = 0;
  Integer GifYPos = 0;
  Integer GifDelayTime = 0;  // hundredths of a second
  bool GifTransparent = false;
  TPxRGBTriple GifTransparentColor;
  bool GifInterlaced = false;
  Integer GifScreenWidth = 0;
  Integer GifScreenHeight = 0;
  TPxRGBTriple GifBackground;
  Integer GifAspectRatio = 0;
  TPxGifLZWDecompressor GifLZWDecompressor;
  TPxGifLZWCompressor GifLZWCompressor;
  Integer GifImageCount = 0;
  bool operator==(const TPxGifFields&) const = default;
};

struct TPxJpegFields {
  Byte JpegColorSpace = 2;
  Integer JpegQuality = 80;
  Byte JpegDCTMethod = 0;
  bool JpegOptimalHuffman = false;
  Integer JpegSmoothing = 0;
  bool JpegProgressive = false;
  Byte JpegScale = 1;  // 0: chosen from Width and Height
  Integer JpegScaleDenominator = 1;
  Integer JpegOriginalWidth = 0;
  Integer JpegOriginalHeight = 0;
  bool operator==(const TPxJpegFields&) const = default;
};

// JPEG 2000, PCX, BMP, icon, cursor, PNG and Targa.
struct TPxOtherFormatFields {
  Byte J2kColorSpace = 1;
  double J2kRate = 1.0;
  Byte J2kProgression = 0;

  Integer PcxVersion = 5;
  bool PcxCompressed = true;
  Byte BmpVersion = 1;
  bool BmpCompressed = false;

  Integer IcoImageIndex = 0;
  TPxRGBTriple IcoBackground{255, 255, 255};
  Integer CurImageIndex = 0;
  Integer CurHotX = 0;
  Integer CurHotY = 0;
  TPxRGBTriple CurBackground{255, 255, 255};

  bool PngInterlaced = false;
  TPxRGBTriple PngBackground;
  Byte PngFilter = 0;
  Integer PngCompressionLevel = 5;

  bool TgaCompressed = true;
  Integer TgaXPos = 0;
  Integer TgaYPos = 0;
  std::string TgaImageId;
  std::string TgaAuthor;
  TDateTime TgaDate = plat::Date();  // today at midnight
  std::string TgaJobName;
  TPxRGBTriple TgaBackground;
  double TgaAspectRatio = 1.0;
  double TgaGamma = 2.2;
  bool TgaGrayscale = false;
  bool operator==(const TPxOtherFormatFields&) const = default;
};

// The EXIF group: all empty or 0 by default. The five arrays are reached
// through the indexed accessors of TIOParamsVals.
struct TPxExifFields {
  bool ExifHasData = false;
  std::string ExifImageDescription;
  std::string ExifMake;
  std::string ExifModel;
  Integer ExifOrientation = 0;
  double ExifXResolution = 0;
  double ExifYResolution = 0;
  Integer ExifResolutionUnit = 0;
  std::string ExifSoftware;
  std::string ExifDateTime;
  double FExifWhitePoint[2] = {};
  double FExifPrimaryChromaticities[6] = {};
  double FExifYCbCrCoefficients[3] = {};
  Integer ExifYCbCrPositioning = 0;
  double FExifReferenceBlackWhite[6] = {};
  std::string ExifCopyright;
  double ExifExposureTime = 0;
  double ExifFNumber = 0;
  Integer ExifExposureProgram = 0;
  Integer FExifISOSpeedRatings[2] = {};
  std::string ExifVersion;
  std::string ExifDateTimeOriginal;
  std::string ExifDateTimeDigitized;
  double ExifCompressedBitsPerPixel = 0;
  double ExifShutterSpeedValue = 0;
  double ExifApertureValue = 0;
  double ExifBrightnessValue = 0;
  double ExifExposureBiasValue = 0;
  double ExifMaxApertureValue = 0;
  double ExifSubjectDistance = 0;
  Integer ExifMeteringMode = 0;
  Integer ExifLightSource = 0;
  Integer ExifFlash = 0;
  double ExifFocalLength = 0;
  std::string ExifSubsecTime;
  std::string ExifSubsecTimeOriginal;
  std::string ExifSubsecTimeDigitized;
  std::string ExifFlashPixVersion;
  Integer ExifColorSpace = 0;
  Integer ExifPixelXDimension = 0;
  Integer ExifPixelYDimension = 0;
  std::string ExifRelatedSoundFile;
  double ExifFocalPlaneXResolution = 0;
  double ExifFocalPlaneYResolution = 0;
  Integer ExifFocalPlaneResolutionUnit = 0;
  double ExifExposureIndex = 0;
  Integer ExifSensingMethod = 0;
  Integer ExifFileSource = 0;
  Integer ExifSceneType = 0;
  std::string ExifUserComment;      // the text after its 8-character code
  std::string ExifUserCommentCode;  // that code
  bool operator==(const TPxExifFields&) const = default;  // NOLINT(readability-identifier-naming): the generated comparison
};

class TIOParamsVals : public TObject,
                      public TPxImageFields,
                      public TPxTiffFields,
                      public TPxGifFields,
                      public TPxJpegFields,
                      public TPxOtherFormatFields,
                      public TPxExifFields {
  PLAT_DECLARE_CLASS(TIOParamsVals, TObject)
  // Owner: the input/output component (or nullptr); when it implements
  // TPxParamsOwner its attachments give defaults.
  explicit TIOParamsVals(TComponent* Owner = nullptr);
  ~TIOParamsVals() override;
  TIOParamsVals(const TIOParamsVals&) = delete;
  TIOParamsVals& operator=(const TIOParamsVals&) = delete;

  TComponent* GetOwner() const { return FOwner; }

  // Every field to its default, except the JPEG warnings; Width, Height,
  // DpiX and DpiY come from the owner's attachments or keep their values.
  void SetDefaultParams();
  // Empties what describes the last file read (metadata lists, texts and the
  // EXIF group), keeping the write settings for the next save.
  void ResetInfo();
  void ResetEXIF();
  // A deep copy of every field but the JPEG warnings and the owner.
  void Assign(const TIOParamsVals* Source);

  // Palette of the last image read, ColorMapCount entries; owned.
  std::unique_ptr<TPxRGBTriple[]> ColorMap;
  Integer ColorMapCount = 0;

  const std::unique_ptr<TStringList> GifComments;
  const std::unique_ptr<TPxMarkerList> JpegMarkers;  // APPn and COM markers
  const std::unique_ptr<TPxIPTCInfoList> IptcInfo;
  const std::unique_ptr<TStringList> PxmComments;  // PBM/PGM/PPM comments
  std::unique_ptr<TPxBitmap> ExifThumbnail;         // nullptr when none

  // Written by the JPEG reader; neither reset by SetDefaultParams nor copied.
  Integer JpegWarningCount = 0;
  Integer JpegWarningCode = 0;

  // The EXIF arrays. An index outside the ranges below reads 0 and a write
  // there is ignored.
  void SetExifISOSpeedRatings(Integer Index, Integer Value);      // 0..1
  Integer GetExifISOSpeedRatings(Integer Index) const;
  void SetExifWhitePoint(Integer Index, double Value);            // 0..1
  double GetExifWhitePoint(Integer Index) const;
  void SetExifPrimaryChromaticities(Integer Index, double Value);  // 0..5
  double GetExifPrimaryChromaticities(Integer Index) const;
  void SetExifYCbCrCoefficients(Integer Index, double Value);      // 0..2
  double GetExifYCbCrCoefficients(Integer Index) const;
  void SetExifReferenceBlackWhite(Integer Index, double Value);    // 0..5
  double GetExifReferenceBlackWhite(Integer Index) const;

 private:
  TComponent* FOwner;
};

}  // namespace imaging
