/*
 * Keeps one shared table of image file formats, each row holding a type code, a display name, a
 * semicolon-separated extension list, read and write functions and an optional probe. The table is
 * built on first use from the built-in rows, whose wrappers adapt each codec's own signature to
 * the common row shape; AppendFormatInfo adds rows under the mutex. Every lookup copies the row
 * pointers under the lock and then searches without it. FindStreamFormat asks the probes first and
 * then falls back to fixed magic-byte tests, and it tries to leave the stream where it started.
 * FindFileFormat opens a file for it and can require the extension to agree.
 */
#include "imaging/io/file_formats.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

#include "imaging/core/px_mask.h"
#include "imaging/io/bmp_codec.h"
#include "imaging/io/gif_codec.h"
#include "imaging/io/ico_codec.h"
#include "imaging/io/j2000_codec.h"
#include "imaging/io/jpeg_codec.h"
#include "imaging/io/pcx_codec.h"
#include "imaging/io/png_codec.h"
#include "imaging/io/pxm_codec.h"
#include "imaging/io/tga_codec.h"
#include "imaging/io/tiff_codec.h"
#include "platform/rtl/files.h"
#include "platform/rtl/never_destroyed.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"

namespace imaging {
namespace {

// AppendFormatInfo cuts the display name and the extension list to this many characters, so an
// over-long list can lose its tail or end in a shortened extension.
constexpr size_t kMaxNameLength = 80;

// The built-in rows read and write through the codecs, so a name whose
// extension only the registry knows still loads. Transparency is the
// component's business: these read the pixels alone. A format with no codec
// here raises the abort flag rather than report an untouched image as read.
void ReadTIFF(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
              TPxCodecProgress& Progress) {
  // Holders for the codec's page count and mask; whatever the codec leaves in them is dropped when
  // this wrapper returns.
  Integer PageCount = 0;
  std::unique_ptr<TPxMask> Mask;
  ReadTIFFStream(Bitmap, Stream, PageCount, true, true, Mask, ParamsOnly, Progress, &Params);
}
void ReadGIF(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
             TPxCodecProgress& Progress) {
  Integer FrameCount = 0;
  std::unique_ptr<TPxMask> Mask;
  ReadGIFStream(Stream, Bitmap, FrameCount, true, Mask, ParamsOnly, Progress, &Params);
}
void ReadJPEG(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
              TPxCodecProgress& Progress) {
  ReadJPEGStream(Stream, nullptr, Bitmap, false, ParamsOnly, Progress, &Params);
  // Marker-to-IPTC conversion runs only after a read that was not aborted; WriteJPEG converts the
  // other way before writing.
  if (!Progress.Aborting()) JpegMarkersToIptc(&Params);
}
void ReadPCX(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
             TPxCodecProgress& Progress) {
  ReadPCXStream(Stream, Bitmap, &Params, ParamsOnly, Progress, 0);
}
void ReadBMP(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
             TPxCodecProgress& Progress) {
  ReadBMPStream(Stream, Bitmap, 0, ParamsOnly, Progress, &Params);
}
// Icons and cursors share one reader shape.
template <void (*Codec)(TStream*, TPxBitmap*, TIOParamsVals*, bool, std::unique_ptr<TPxMask>&,
                        TPxCodecProgress&, bool)>
void ReadIcon(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
              TPxCodecProgress& Progress) {
  std::unique_ptr<TPxMask> Mask;
  Codec(Stream, Bitmap, &Params, true, Mask, Progress, ParamsOnly);
}
// PNG and Targa: blended over the background, or with no mask made.
template <void (*Codec)(TStream*, TPxBitmap*, TIOParamsVals*, bool, std::unique_ptr<TPxMask>&, bool,
                        TPxCodecProgress&)>
void ReadNoMask(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                TPxCodecProgress& Progress) {
  std::unique_ptr<TPxMask> Mask;
  Codec(Stream, Bitmap, &Params, true, Mask, ParamsOnly, Progress);
}
// Metafiles are imported by the input/output component, not decoded here.
void ReadMetafile(TStream*, TPxBitmap*, TIOParamsVals&, bool, TPxCodecProgress& Progress) {
  Progress.Abort();
}
void ReadPXM(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
             TPxCodecProgress& Progress) {
  ReadPXMStream(Stream, Bitmap, &Params, ParamsOnly, Progress);
}
void ReadJ2000(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
               TPxCodecProgress& Progress) {
  ReadJ2000Stream(Stream, Bitmap, &Params, ParamsOnly, Progress);
}

void WriteTIFF(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params,
               TPxCodecProgress& Progress) {
  WriteTIFFStream(Stream, false, Bitmap, Progress, &Params);
}
void WriteGIF(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params,
              TPxCodecProgress& Progress) {
  WriteGIFStream(Stream, Bitmap, &Params, Progress);
}
void WriteJPEG(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params,
               TPxCodecProgress& Progress) {
  JpegIptcToMarkers(&Params);
  WriteJPEGStream(Stream, Bitmap, &Params, Progress);
}
void WritePCX(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params,
              TPxCodecProgress& Progress) {
  WritePCXStream(Stream, Bitmap, &Params, Progress);
}
void WriteBMP(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params,
              TPxCodecProgress& Progress) {
  WriteBMPStream(Stream, Bitmap, &Params, Progress);
}
void WritePNG(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params,
              TPxCodecProgress& Progress) {
  WritePNGStream(Stream, Bitmap, &Params, nullptr, Progress);
}
void WriteTGA(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params,
              TPxCodecProgress& Progress) {
  WriteTGAStream(Stream, Bitmap, &Params, nullptr, Progress);
}
void WritePXM(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params,
              TPxCodecProgress& Progress) {
  WritePXMStream(Stream, Bitmap, &Params, Progress);
}
void WriteJP2(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params,
              TPxCodecProgress& Progress) {
  // The JP2 and J2K rows share ReadJ2000 and differ only in this last argument, 0 here and 1 in
  // WriteJ2K.
  WriteJ2000Stream(Stream, Bitmap, &Params, 0, Progress);
}
void WriteJ2K(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params,
              TPxCodecProgress& Progress) {
  WriteJ2000Stream(Stream, Bitmap, &Params, 1, Progress);
}

// Rows live in a deque so the pointers handed out survive later appends.
struct TRegistry {
  std::mutex Lock;
  std::deque<TPxFileFormatInfo> Rows;

  TRegistry() {
    // Each row gives the code, the display name, the extensions (the first is what GetFileExt
    // returns for index 0), the reader, the writer (null for the read-only icon, cursor and
    // metafile rows) and a null probe, so built-in formats are recognized by MagicFormat.
    const TPxFileFormatInfo BuiltIn[] = {
        {iftTIFF, "TIFF Bitmap", "TIF;TIFF;FAX;G3N;G3F", ReadTIFF, WriteTIFF, nullptr},
        {iftGIF, "CompuServe Bitmap", "GIF", ReadGIF, WriteGIF, nullptr},
        {iftJPEG, "JPEG Bitmap", "JPG;JPEG;JPE", ReadJPEG, WriteJPEG, nullptr},
        {iftPCX, "PaintBrush", "PCX", ReadPCX, WritePCX, nullptr},
        {iftBMP, "Windows Bitmap", "BMP;DIB;RLE", ReadBMP, WriteBMP, nullptr},
        {iftICO, "Windows Icon", "ICO", ReadIcon<ReadICOStream>, nullptr, nullptr},
        {iftCUR, "Windows Cursor", "CUR", ReadIcon<ReadCURStream>, nullptr, nullptr},
        {iftPNG, "Portable Network Graphics", "PNG", ReadNoMask<ReadPNGStream>, WritePNG, nullptr},
        {iftWMF, "Windows Metafile", "WMF", ReadMetafile, nullptr, nullptr},
        {iftEMF, "Enhanced Windows Metafile", "EMF", ReadMetafile, nullptr, nullptr},
        {iftTGA, "Targa Bitmap", "TGA;TARGA;VDA;ICB;VST;PIX", ReadNoMask<ReadTGAStream>, WriteTGA,
         nullptr},
        {iftPXM, "Portable Pixmap, GreyMap, BitMap", "PXM;PPM;PGM;PBM;PNM", ReadPXM, WritePXM, nullptr},
        {iftJP2, "JPEG2000", "JP2", ReadJ2000, WriteJP2, nullptr},
        {iftJ2K, "JPEG2000 Code Stream", "J2K;JPC;J2C", ReadJ2000, WriteJ2K, nullptr},
    };
    // The table order is the order every lookup walks, so a row appended later with a code already
    // present is never returned by GetFileFormatInfo.
    Rows.assign(std::begin(BuiltIn), std::end(BuiltIn));
  }
};

TRegistry& Registry() {
  // Built on the first call; a function-local static is initialized once even when several threads
  // make that first call together.
  static TNeverDestroyed<TRegistry> R;
  return R;
}

// The rows in registration order, copied out so that callbacks run unlocked.
std::deque<const TPxFileFormatInfo*> Snapshot() {
  TRegistry& R = Registry();
  // The lock is held only while the pointers are copied.
  std::lock_guard<std::mutex> Guard(R.Lock);
  std::deque<const TPxFileFormatInfo*> Out;
  for (const TPxFileFormatInfo& Row : R.Rows) Out.push_back(&Row);
  return Out;
}

// Reads up to Count bytes from Start into a zero-filled Buffer, puts the
// position back and returns the count read. The tests below compare only
// bytes actually read, so a stream that ends early never decides by
// leftovers.
int32_t Peek(TStream* Stream, int64_t Start, Byte* Buffer, int32_t Count) {
  std::memset(Buffer, 0, static_cast<size_t>(Count));
  Stream->SetPosition(Start);
  // A negative count from Read is clamped to 0, so the caller's length test simply fails.
  const int32_t Got = std::max(Stream->Read(Buffer, Count), 0);
  Stream->SetPosition(Start);
  return Got;
}

// The first bytes as text, at most MaxLength characters, up to a zero byte.
std::string TagOf(const Byte* Buffer, int32_t Got, int32_t MaxLength) {
  // For bytes "JFIF", 0, ... with MaxLength 5 the result is "JFIF"; for "JFIFX" it is "JFIFX", so
  // a five-character limit with a four-letter tag demands a zero byte right after the tag.
  std::string Tag;
  for (int32_t i = 0; i < std::min(Got, MaxLength) && Buffer[i] != 0; ++i)
    Tag += static_cast<char>(Buffer[i]);
  return Tag;
}

// The magic-byte tests, in order; Left is the count of bytes from Start on.
TPxFileType MagicFormat(TStream* Stream, int64_t Start, int64_t Left) {
  Byte B[128];
  // The first test that matches wins. Each test needs Left strictly greater than the bytes it
  // peeks: a stream with exactly 12 bytes left fails the 12-byte tests.
  if (Left > 12 && Peek(Stream, Start, B, 12) == 12 && TagOf(B, 12, 5) == "JFIF") return iftJPEG;
  if (Left > 13 && Peek(Stream, Start, B, 13) == 13 && std::memcmp(B, "GIF", 3) == 0) return iftGIF;
  if (Left > 12 && Peek(Stream, Start, B, 12) == 12 && TagOf(B, 12, 5) == "PCX2") return iftPCX;
  if (Left > 4 && Peek(Stream, Start, B, 4) == 4 && TagOf(B, 4, 4) == "PCX") return iftPCX;
  if (Left > 14 && Peek(Stream, Start, B, 14) == 14 && B[0] == 'B' && B[1] == 'M') return iftBMP;
  // Needs more than 128 bytes, a first byte of 10 and a second byte from 0 to 5.
  if (Left > 128 && Peek(Stream, Start, B, 128) == 128 && B[0] == 10 && B[1] <= 5) return iftPCX;
  if (Left > 12 && Peek(Stream, Start, B, 12) == 12 && TagOf(B, 12, 5) == "TIFF") return iftTIFF;
  // The first two of at least 9 remaining bytes must be "II" or "MM".
  if (Left > 8 && Peek(Stream, Start, B, 8) == 8 &&
      ((B[0] == 'I' && B[1] == 'I') || (B[0] == 'M' && B[1] == 'M')))
    return iftTIFF;
  // Each probe below puts the position back itself; the reset after each is
  // for one that stops early by raising.
  Stream->SetPosition(Start);
  // Only the PNG probe is gated on the remaining length here; the later probes run on any stream.
  if (Left > 8 && IsPNG(Stream)) return iftPNG;
  Stream->SetPosition(Start);
  if (IsICO(Stream)) return iftICO;
  Stream->SetPosition(Start);
  if (IsCUR(Stream)) return iftCUR;
  Stream->SetPosition(Start);
  if (IsTGA(Stream)) return iftTGA;
  Stream->SetPosition(Start);
  if (IsPXM(Stream)) return iftPXM;
  Stream->SetPosition(Start);
  // Any non-negative result from JPEGFindHeader counts as a JPEG.
  if (JPEGFindHeader(Stream) >= 0) return iftJPEG;
  Stream->SetPosition(Start);
  if (IsJP2(Stream)) return iftJP2;
  Stream->SetPosition(Start);
  if (IsJ2K(Stream)) return iftJ2K;
  return iftUnknown;
}

std::string ExtensionOf(const std::string& FileName) {
  std::string Ext = plat::ExtractFileExt(FileName);
  // If the extension comes back as ".TIF" the dot is dropped, and the result is "tif".
  if (!Ext.empty() && Ext[0] == '.') Ext.erase(0, 1);
  return plat::LowerCase(Ext);
}

}  // namespace

void AppendFormatInfo(const TPxFileFormatInfo& Info) {
  TPxFileFormatInfo Row = Info;
  // Copies the row so that the caller's record is left uncut.
  if (Row.FullName.size() > kMaxNameLength) Row.FullName.resize(kMaxNameLength);
  if (Row.Extensions.size() > kMaxNameLength) Row.Extensions.resize(kMaxNameLength);
  TRegistry& R = Registry();
  std::lock_guard<std::mutex> Guard(R.Lock);
  R.Rows.push_back(std::move(Row));
}

const TPxFileFormatInfo* GetFileFormatInfo(TPxFileType FileType) {
  for (const TPxFileFormatInfo* Row : Snapshot())
    if (Row->FileType == FileType) return Row;
  return nullptr;
}

std::string GetFileExt(TPxFileType FileType, Integer Index) {
  const TPxFileFormatInfo* Row = GetFileFormatInfo(FileType);
  // A missing code or a negative index gives an empty string.
  if (Row == nullptr || Index < 0) return {};
  std::string_view Rest = Row->Extensions;
  // Walks the list piece by piece. For "TIF;TIFF;FAX;G3N;G3F", index 2 gives "FAX" and index 5
  // runs out and gives empty. An empty piece, as in "A;;B", also comes back empty, which callers
  // take as the end of the list.
  for (Integer i = 0; !Rest.empty(); ++i) {
    const size_t Cut = Rest.find(';');
    const std::string_view Piece = Rest.substr(0, Cut);
    Rest = Cut == std::string_view::npos ? std::string_view() : Rest.substr(Cut + 1);
    if (i == Index) return std::string(Piece);
  }
  return {};
}

// Counts up to the first empty extension, 5 for TIFF; each step reads a fresh snapshot.
Integer GetFileExtCount(TPxFileType FileType) {
  Integer Count = 0;
  while (!GetFileExt(FileType, Count).empty()) ++Count;
  return Count;
}

const TPxFileFormatInfo* FindFileFormatInfo(const std::string& Extension) {
  // Both sides are lowered, so the match ignores case.
  const std::string Wanted = plat::LowerCase(Extension);
  // By the row's code, as GetFileExt goes, so a later row with a known code
  // answers with its first row's extensions.
  for (const TPxFileFormatInfo* Row : Snapshot())
    for (Integer i = 0;; ++i) {
      const std::string Ext = GetFileExt(Row->FileType, i);
      if (Ext.empty()) break;
      if (plat::LowerCase(Ext) == Wanted) return Row;
    }
  return nullptr;
}

TPxFileType FindStreamFormat(TStream* Stream) {
  TPxFileType Result = iftUnknown;
  int64_t Start = 0;
  try {
    Start = Stream->GetPosition();
    // Clamped so that a position already past the end gives 0 rather than a negative count.
    const int64_t Left = std::max<int64_t>(Stream->GetSize() - Start, 0);
    for (const TPxFileFormatInfo* Row : Snapshot()) {
      // Only rows with a probe are asked here, in table order, so an appended row with a probe is
      // tried before any built-in magic test.
      if (Row->TryFunction == nullptr) continue;
      Stream->SetPosition(Start);
      if (Row->TryFunction(Stream)) {
        Result = Row->FileType;
        break;
      }
    }
    Stream->SetPosition(Start);
    // The magic tests run only when no probe answered.
    if (Result == iftUnknown) Result = MagicFormat(Stream, Start, Left);
    Stream->SetPosition(Start);
  } catch (...) {
    try {
      Stream->SetPosition(Start);
    } catch (...) {
    }
  }
  return Result;
}

TPxFileType FindFileFormat(const std::string& FileName, bool VerifyExtension) {
  TPxFileType Result = iftUnknown;
  try {
    // Opened read-only with writes by others denied; any failure to open or sniff gives
    // iftUnknown.
    plat::TFileStream Stream(FileName, plat::fmOpenRead | plat::fmShareDenyWrite);
    Result = FindStreamFormat(&Stream);
  } catch (...) {
    return iftUnknown;
  }
  // With VerifyExtension, an extension no row knows gives iftUnknown. A sniffed icon or cursor
  // takes the type of the extension's row, so an icon named x.cur gives iftCUR. Any other
  // mismatch, such as a PNG named x.jpg, gives iftUnknown.
  if (VerifyExtension && Result != iftUnknown) {
    const TPxFileFormatInfo* Row = FindFileFormatInfo(ExtensionOf(FileName));
    if (Row == nullptr)
      Result = iftUnknown;
    else if (Result == iftICO || Result == iftCUR)
      Result = Row->FileType;
    else if (Row->FileType != Result)
      Result = iftUnknown;
  }
  return Result;
}

}  // namespace imaging
