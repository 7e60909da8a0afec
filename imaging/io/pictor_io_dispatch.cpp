// TPictorIO's loads and saves by file name, format code or content: fixed
// tables pick the per-format wrappers, the format registry serves the rest,
// and the parameters-only reads run a reader without touching the image.
#include <algorithm>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/io/bmp_codec.h"
#include "imaging/io/gif_codec.h"
#include "imaging/io/ico_codec.h"
#include "imaging/io/j2000_codec.h"
#include "imaging/io/jpeg_codec.h"
#include "imaging/io/pcx_codec.h"
#include "imaging/io/pictor_io.h"
#include "imaging/io/png_codec.h"
#include "imaging/io/pxm_codec.h"
#include "imaging/io/tga_codec.h"
#include "imaging/io/tiff_codec.h"
#include "platform/rtl/buffered_stream.h"
#include "platform/rtl/files.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"

namespace imaging {

namespace {

// Pairs a file extension, lowercase and with its leading dot, with a built-in format code.
// KnownExtension compares a lowercased name against Extension, so every entry must stay lowercase
// and keep the dot, or it can never match.
struct TLoadEntry {
  const char* Extension;
  TPxFileType FileType;
};

// The extensions the loads and saves know without the registry, with the
// format each stands for.
constexpr TLoadEntry kLoadExtensions[] = {
    {".jpg", iftJPEG}, {".jpeg", iftJPEG}, {".jpe", iftJPEG}, {".jp2", iftJP2},
    {".j2k", iftJ2K},  {".jpc", iftJ2K},   {".j2c", iftJ2K},  {".png", iftPNG},
    {".tif", iftTIFF}, {".tiff", iftTIFF}, {".fax", iftTIFF}, {".g3n", iftTIFF},
    {".g3f", iftTIFF}, {".pcx", iftPCX},   {".gif", iftGIF},  {".bmp", iftBMP},
    {".dib", iftBMP},  {".rle", iftBMP},   {".cur", iftCUR},  {".ico", iftICO},
    {".tga", iftTGA},  {".targa", iftTGA}, {".vda", iftTGA},  {".icb", iftTGA},
    {".vst", iftTGA},  {".win", iftTGA},   {".pxm", iftPXM},  {".ppm", iftPXM},
    {".pgm", iftPXM},  {".pbm", iftPXM},   {".pnm", iftPXM},  {".wmf", iftWMF},
    {".emf", iftEMF},
};

// Icons, cursors and metafiles have no writer.
bool Writable(TPxFileType FileType) {
  // SaveToFile uses this to keep ICO, CUR, WMF and EMF out of its fixed switch. A name such as
  // "x.ico" therefore falls through to the registry lookup, and is saved only if the registry has
  // a writer for "ico".
  return FileType != iftICO && FileType != iftCUR && FileType != iftWMF && FileType != iftEMF;
}

// Only the name's side is lowercased. For example "Photo.JPG" gives ".jpg" and yields iftJPEG. A
// name with no extension, or with one missing from the table, yields iftUnknown.
TPxFileType KnownExtension(const std::string& FileName) {
  const std::string Ext = LowerCase(ExtractFileExt(FileName));
  // The table is scanned in order and the first match wins, so a duplicated extension would
  // resolve to its earlier entry.
  for (const TLoadEntry& e : kLoadExtensions)
    if (Ext == e.Extension) return e.FileType;
  return iftUnknown;
}

// The file load of a built-in format; false for other codes.
bool LoadFileOfType(TPictorIO* IO, const std::string& FileName, TPxFileType FileType) {
  // A true result means a wrapper was called, not that the load worked: the wrappers' results are
  // not looked at. LoadFromFile and LoadFromFileFormat return at once on true. Every code without
  // a case, iftUnknown included, gives false.
  switch (FileType) {
    case iftTIFF:
      IO->LoadFromFileTIFF(FileName);
      return true;
    case iftGIF:
      IO->LoadFromFileGIF(FileName);
      return true;
    case iftJPEG:
      IO->LoadFromFileJPEG(FileName);
      return true;
    case iftPCX:
      IO->LoadFromFilePCX(FileName);
      return true;
    case iftBMP:
      IO->LoadFromFileBMP(FileName);
      return true;
    case iftICO:
      IO->LoadFromFileICO(FileName);
      return true;
    case iftCUR:
      IO->LoadFromFileCUR(FileName);
      return true;
    case iftPNG:
      IO->LoadFromFilePNG(FileName);
      return true;
    case iftTGA:
      IO->LoadFromFileTGA(FileName);
      return true;
    case iftPXM:
      IO->LoadFromFilePXM(FileName);
      return true;
    case iftJP2:
      IO->LoadFromFileJP2(FileName);
      return true;
    case iftJ2K:
      IO->LoadFromFileJ2K(FileName);
      return true;
    case iftWMF:
    case iftEMF:
      // Both metafile codes share one import call, with the two -1 arguments passed as they stand.
      IO->ImportMetafile(FileName, -1, -1);
      return true;
    default:
      return false;
  }
}

}  // namespace

// --- By file name --------------------------------------------------------------------------------

void TPictorIO::LoadFromFile(const std::string& FileName) {
  // With no bitmap the call does nothing at all: no abort flag and no DoFinishWork, unlike the
  // empty-name case below.
  if (FPxBitmap == nullptr) return;
  // An empty name counts as a failed load. The abort flag is raised and DoFinishWork still runs,
  // so the finish is reported.
  if (FileName.empty()) {
    SetAbortFlag(AbortFlag, true);
    DoFinishWork();
    return;
  }
  if (LowerCase(FileName.substr(0, 7)) == "http://") {
    LoadFromURL(FileName);
    return;
  }
  // The fixed table is tried first. A listed extension never reaches the registry, even if the
  // registry also has a row for it.
  if (LoadFileOfType(this, FileName, KnownExtension(FileName))) return;
  // The name, type and info are cleared before the lookup, so a failed registry load leaves none
  // of an earlier load's values behind.
  FParams->FileName.clear();
  FParams->FileType = iftUnknown;
  FParams->ResetInfo();
  std::string Ext = ExtractFileExt(FileName);
  // The registry is keyed without the dot, so ".xyz" is looked up as "xyz".
  if (!Ext.empty()) Ext.erase(0, 1);
  const TPxFileFormatInfo* Row = Ext.empty() ? nullptr : FindFileFormatInfo(Ext);
  // A missing row, or a row with no reader, fails the same way as an empty name: abort flag set,
  // then DoFinishWork.
  if (Row == nullptr || Row->ReadFunction == nullptr) {
    SetAbortFlag(AbortFlag, true);
    DoFinishWork();
    return;
  }
  // The lambda copies the name and re-runs this whole method, reset and lookup included. When
  // HandOff returns true, this call does nothing more.
  if (HandOff([this, FileName] { LoadFromFile(FileName); })) return;
  // Trap is true here, so an exception from the reader becomes the abort flag instead of leaving
  // this method.
  RegistryLoadFile(FileName, Row, true);
}

// The abort flag is raised before the file is opened and cleared only once the stream exists. An
// open that throws leaves the flag set. Trap chooses between catching reader exceptions, which
// sets the flag, and letting them escape the Finishing body.
void TPictorIO::RegistryLoadFile(const std::string& FileName, const TPxFileFormatInfo* Row,
                                 bool Trap) {
  SetAbortFlag(AbortFlag, true);
  ReadoptAttachedBitmap();
  TBufferedFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
  SetAbortFlag(AbortFlag, false);
  // The name and type are written into the params only inside this body, after the file has
  // opened.
  Finishing([&] {
    TPxCodecProgress Progress = MakeProgress();
    FParams->FileName = FileName;
    FParams->FileType = Row->FileType;
    if (Trap) {
      try {
        Row->ReadFunction(&File, FPxBitmap, *FParams, false, Progress);
      } catch (...) {
        SetAbortFlag(AbortFlag, true);
      }
    } else {
      Row->ReadFunction(&File, FPxBitmap, *FParams, false, Progress);
    }
    // Runs after the reader in both modes, before the DPI steps.
    FailEmptyResult();
    // The DPI steps are skipped only for a trapped read that left the flag set. An untrapped read
    // that throws never gets here, and an untrapped read that only set the flag still adjusts DPI.
    if (!Trap || !AbortFlagSet(AbortFlag)) {
      if (AutoAdjustDPI) AdjustDPI();
      DpiToView();
    }
    // Runs whenever the body reaches its end, whether or not the read was aborted.
    UpdateAttached();
  });
}

// An empty name returns with no abort flag and no DoFinishWork, unlike LoadFromFile.
void TPictorIO::SaveToFile(const std::string& FileName) {
  if (FileName.empty()) return;
  const TPxFileType Known = KnownExtension(FileName);
  if (Known != iftUnknown && Writable(Known)) {
    switch (Known) {
      case iftJPEG:
        SaveToFileJPEG(FileName);
        return;
      case iftJP2:
        SaveToFileJP2(FileName);
        return;
      case iftJ2K:
        SaveToFileJ2K(FileName);
        return;
      case iftPCX:
        SaveToFilePCX(FileName);
        return;
      case iftGIF:
        SaveToFileGIF(FileName);
        return;
      case iftTIFF:
        SaveToFileTIFF(FileName);
        return;
      case iftPNG:
        SaveToFilePNG(FileName);
        return;
      case iftBMP:
        SaveToFileBMP(FileName);
        return;
      case iftTGA:
        SaveToFileTGA(FileName);
        return;
      case iftPXM:
        SaveToFilePXM(FileName);
        return;
      default:
        break;
    }
  }
  // Reached for extensions not in the table and for the four formats Writable rejects. The
  // registry key drops the dot, as in LoadFromFile.
  std::string Ext = ExtractFileExt(FileName);
  if (!Ext.empty()) Ext.erase(0, 1);
  const TPxFileFormatInfo* Row = Ext.empty() ? nullptr : FindFileFormatInfo(Ext);
  // A missing row or writer raises the abort flag but, unlike the loads, does not call
  // DoFinishWork.
  if (Row == nullptr || Row->WriteFunction == nullptr) {
    SetAbortFlag(AbortFlag, true);
    return;
  }
  // The re-run call repeats the table check and the registry lookup before it writes.
  if (HandOff([this, FileName] { SaveToFile(FileName); })) return;
  // The bitmap is checked only after HandOff has declined the call, so a handed-off save is
  // checked in its re-run.
  if (FPxBitmap == nullptr) {
    SetAbortFlag(AbortFlag, true);
    DoFinishWork();
    return;
  }
  // The writer gets the stream and progress from SaveFileFrame. The name and type are set just
  // before the writer runs, so the writer sees them.
  SaveFileFrame(FileName, [this, Row, FileName](TStream* Out, TPxCodecProgress& Progress) {
    FParams->FileName = FileName;
    FParams->FileType = Row->FileType;
    Row->WriteFunction(Out, FPxBitmap, *FParams, Progress);
  });
}

// --- By format code ---------------------------------------------------------------------------

const TPxFileFormatInfo* TPictorIO::ReaderRowOrFinish(TPxFileType FileType) {
  // The params are reset before the lookup. On any failure (no row, no reader or no bitmap) this
  // method raises the abort flag and calls DoFinishWork itself, so a caller only has to return on
  // nullptr.
  FParams->ResetInfo();
  FParams->FileName.clear();
  FParams->FileType = iftUnknown;
  const TPxFileFormatInfo* Row = GetFileFormatInfo(FileType);
  if (Row == nullptr || Row->ReadFunction == nullptr || FPxBitmap == nullptr) {
    SetAbortFlag(AbortFlag, true);
    DoFinishWork();
    return nullptr;
  }
  return Row;
}

void TPictorIO::LoadFromFileFormat(const std::string& FileName, TPxFileType FileType) {
  // A built-in code goes straight to its file wrapper, whatever the name's extension. Other codes
  // use the registry with Trap false, so reader exceptions reach the caller.
  if (LoadFileOfType(this, FileName, FileType)) return;
  const TPxFileFormatInfo* Row = ReaderRowOrFinish(FileType);
  if (Row == nullptr) return;
  // The lookup runs before the hand-off here, so a bad code fails in the calling context rather
  // than in a re-run.
  if (HandOff([this, FileName, FileType] { LoadFromFileFormat(FileName, FileType); })) return;
  RegistryLoadFile(FileName, Row, false);
}

void TPictorIO::LoadFromStream(TStream* Stream) {
  // Content detection picks the code. Any code without a built-in stream wrapper goes to the
  // registry path in LoadFromStreamFormat.
  LoadFromStreamFormat(Stream, FindStreamFormat(Stream));
}

void TPictorIO::LoadFromStreamFormat(TStream* Stream, TPxFileType FileType) {
  // WMF and EMF have no stream wrapper in this switch, so those codes go to the registry.
  switch (FileType) {
    case iftTIFF:
      LoadFromStreamTIFF(Stream);
      return;
    case iftGIF:
      LoadFromStreamGIF(Stream);
      return;
    case iftJPEG:
      LoadFromStreamJPEG(Stream);
      return;
    case iftPCX:
      LoadFromStreamPCX(Stream);
      return;
    case iftBMP:
      LoadFromStreamBMP(Stream);
      return;
    case iftICO:
      LoadFromStreamICO(Stream);
      return;
    case iftCUR:
      LoadFromStreamCUR(Stream);
      return;
    case iftPNG:
      LoadFromStreamPNG(Stream);
      return;
    case iftTGA:
      LoadFromStreamTGA(Stream);
      return;
    case iftPXM:
      LoadFromStreamPXM(Stream);
      return;
    case iftJP2:
      LoadFromStreamJP2(Stream);
      return;
    case iftJ2K:
      LoadFromStreamJ2K(Stream);
      return;
    default:
      break;
  }
  // Here the hand-off comes before the lookup, the reverse of LoadFromFileFormat. A bad code
  // therefore fails inside the re-run call.
  if (HandOff([this, Stream, FileType] { LoadFromStreamFormat(Stream, FileType); })) return;
  const TPxFileFormatInfo* Row = ReaderRowOrFinish(FileType);
  if (Row == nullptr) return;
  // The flag is cleared and the reader runs untrapped, so its exceptions escape. FileName stays
  // cleared by ReaderRowOrFinish, and this path has no FailEmptyResult step.
  SetAbortFlag(AbortFlag, false);
  Finishing([&] {
    ReadoptAttachedBitmap();
    TPxCodecProgress Progress = MakeProgress();
    FParams->FileType = Row->FileType;
    Row->ReadFunction(Stream, FPxBitmap, *FParams, false, Progress);
    if (AutoAdjustDPI) AdjustDPI();
    DpiToView();
    UpdateAttached();
  });
}

// ICO, CUR, WMF and EMF have no built-in stream writer and go to the registry.
void TPictorIO::SaveToStream(TStream* Stream, TPxFileType FileType) {
  switch (FileType) {
    case iftTIFF:
      SaveToStreamTIFF(Stream);
      return;
    case iftGIF:
      SaveToStreamGIF(Stream);
      return;
    case iftJPEG:
      SaveToStreamJPEG(Stream);
      return;
    case iftPCX:
      SaveToStreamPCX(Stream);
      return;
    case iftBMP:
      SaveToStreamBMP(Stream);
      return;
    case iftPNG:
      SaveToStreamPNG(Stream);
      return;
    case iftTGA:
      SaveToStreamTGA(Stream);
      return;
    case iftPXM:
      SaveToStreamPXM(Stream);
      return;
    case iftJP2:
      SaveToStreamJP2(Stream);
      return;
    case iftJ2K:
      SaveToStreamJ2K(Stream);
      return;
    default:
      break;
  }
  if (HandOff([this, Stream, FileType] { SaveToStream(Stream, FileType); })) return;
  const TPxFileFormatInfo* Row = GetFileFormatInfo(FileType);
  // A missing row or writer sets the abort flag without DoFinishWork, as SaveToFile does.
  if (Row == nullptr || Row->WriteFunction == nullptr) {
    SetAbortFlag(AbortFlag, true);
    return;
  }
  // Registry writes get no stream header, unlike the built-in TIFF, JPEG and PCX stream saves.
  SaveStreamFrame(Stream, shNone, [this, Row](TStream* Out, TPxCodecProgress& Progress) {
    FParams->FileType = Row->FileType;
    Row->WriteFunction(Out, FPxBitmap, *FParams, Progress);
  });
}

// --- Parameters only ---------------------------------------------------------------------------

void TPictorIO::ReadParamsOnly(TStream* Stream, TPxFileType FileType, int64_t Size) {
  // Only the abort flag is wired up, so a reader can still be stopped through the component's
  // flag.
  TPxCodecProgress Progress;
  Progress.AbortFlag = &AbortFlag;
  // The readers are never given the image: a reader that decodes to learn
  // what it reports decodes into this.
  TPxBitmap Scratch;
  // Takes any mask a reader produces; it is freed with Scratch when this method returns.
  std::unique_ptr<TPxMask> Mask;
  TIOParamsVals* P = FParams.get();
  // Receives the page or frame count, which nobody reads.
  Integer Count = 0;
  switch (FileType) {
    case iftTIFF:
      // Differs from the full TIFF load only in the last flag before Progress, which is true here.
      ReadTIFFStream(&Scratch, Stream, Count, false, true, Mask, true, Progress, P);
      break;
    case iftGIF:
      ReadGIFStream(Stream, &Scratch, Count, false, Mask, true, Progress, P);
      break;
    case iftJPEG:
      // The metadata step runs right after the reader, since no load frame wraps this call.
      ReadJPEGStream(Stream, nullptr, &Scratch, false, true, Progress, P);
      JpegMetadataAfterLoad(P);
      break;
    case iftPCX:
      // Only PCX and BMP are given Size. The other readers read until they stop.
      ReadPCXStream(Stream, &Scratch, P, true, Progress, Size);
      break;
    case iftBMP:
      ReadBMPStream(Stream, &Scratch, Size, true, Progress, P);
      break;
    case iftICO:
      ReadICOStream(Stream, &Scratch, P, false, Mask, Progress, true);
      break;
    case iftCUR:
      ReadCURStream(Stream, &Scratch, P, false, Mask, Progress, true);
      break;
    case iftPNG:
      ReadPNGStream(Stream, &Scratch, P, false, Mask, true, Progress);
      break;
    case iftTGA:
      ReadTGAStream(Stream, &Scratch, P, false, Mask, true, Progress);
      break;
    case iftPXM:
      ReadPXMStream(Stream, &Scratch, P, true, Progress);
      break;
    case iftJP2:
    case iftJ2K:
      ReadJ2000Stream(Stream, &Scratch, P, true, Progress);
      break;
    default:
      // With no row or no reader this does nothing. The FileType the caller set stays unless the
      // flag gets raised.
      if (const TPxFileFormatInfo* Row = GetFileFormatInfo(FileType))
        if (Row->ReadFunction != nullptr) Row->ReadFunction(Stream, &Scratch, *P, true, Progress);
      break;
  }
}

// FileType is set before the try, so it survives unless the read throws or aborts. FileName is set
// and DoFinishWork runs in every case, failure included.
void TPictorIO::ParamsFromFileFormat(const std::string& FileName, TPxFileType FileType) {
  FParams->FileType = FileType;
  try {
    FParams->ResetInfo();
    // A throwing open leaves this flag set and also lands in the catch, so both steps below agree
    // on iftUnknown.
    SetAbortFlag(AbortFlag, true);
    TBufferedFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
    SetAbortFlag(AbortFlag, false);
    // The stream starts at the file's beginning, so GetSize is the full length handed to PCX and
    // BMP.
    ReadParamsOnly(&File, FileType, File.GetSize());
  } catch (...) {
    FParams->FileType = iftUnknown;
  }
  if (AbortFlagSet(AbortFlag)) FParams->FileType = iftUnknown;
  FParams->FileName = FileName;
  DoFinishWork();
}

// The flag is cleared up front, since there is no open step here. The params' FileName is left
// untouched.
void TPictorIO::ParamsFromStreamFormat(TStream* Stream, TPxFileType FileType) {
  FParams->FileType = FileType;
  SetAbortFlag(AbortFlag, false);
  try {
    FParams->ResetInfo();
    // PCX and BMP are given the bytes from where their data start.
    const int64_t Size = Stream->GetSize() - Stream->GetPosition();
    // For example, size 1000 at position 200 passes 800. A position past the end is clamped to 0.
    ReadParamsOnly(Stream, FileType, std::max<int64_t>(Size, 0));
  } catch (...) {
    FParams->FileType = iftUnknown;
  }
  if (AbortFlagSet(AbortFlag)) FParams->FileType = iftUnknown;
  DoFinishWork();
}

// Exceptions inside the inner try are caught in ParamsFromFileFormat. This catch takes the ones
// from FindFileFormat and from the steps after that try.
void TPictorIO::ParamsFromFile(const std::string& FileName) {
  try {
    ParamsFromFileFormat(FileName, FindFileFormat(FileName, true));
  } catch (...) {
    FParams->FileType = iftUnknown;
  }
}

// As in ParamsFromFile, this catch takes exceptions from FindStreamFormat and from the steps after
// the inner try.
void TPictorIO::ParamsFromStream(TStream* Stream) {
  try {
    ParamsFromStreamFormat(Stream, FindStreamFormat(Stream));
  } catch (...) {
    FParams->FileType = iftUnknown;
  }
}

}  // namespace imaging
