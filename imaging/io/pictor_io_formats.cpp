// The per-format loads and saves of TPictorIO: each hands itself to a
// worker when it may, then runs the common frame around its codec.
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
#include "platform/rtl/streams.h"

namespace imaging {

namespace {

// File loads push the resolution to the view (all but PBM/PGM/PPM); of
// the stream loads only PCX, TIFF, JPEG, PNG, JP2 and J2K do.
TPxLoadFormat FileFormat(TPxFileType FileType) {
  // DpiToView is true for every code except iftPXM. JpegMetadata, GifBackground and PngBackground
  // are each true only for their own format, so each load turns on at most one of them.
  TPxLoadFormat Format;
  Format.FileType = FileType;
  Format.DpiToView = FileType != iftPXM;
  Format.JpegMetadata = FileType == iftJPEG;
  Format.GifBackground = FileType == iftGIF;
  Format.PngBackground = FileType == iftPNG;
  return Format;
}

TPxLoadFormat StreamFormat(TPxFileType FileType) {
  // Starts from the file settings and then overrides DpiToView. For example, BMP pushes DPI to the
  // view when loaded from a file but not from a stream.
  TPxLoadFormat Format = FileFormat(FileType);
  Format.DpiToView = FileType == iftPCX || FileType == iftTIFF || FileType == iftJPEG ||
                     FileType == iftPNG || FileType == iftJP2 || FileType == iftJ2K;
  // Only JPEG, PCX and TIFF get a header kind. These match the header kinds their stream saves
  // pass to SaveStreamFrame (shJpeg, shPcx, shTiff), while every other stream save passes shNone.
  Format.Header = FileType == iftJPEG  ? shJpeg
                  : FileType == iftPCX ? shPcx
                  : FileType == iftTIFF ? shTiff
                                        : shNone;
  return Format;
}

// The readers that reduce a picture to the component's box while they read
// it take it when one is set; the rest, and every read without a box, read
// the picture in full.
void ReadTiff(TPictorIO* IO, TPxLoadCall& Call, bool Relative, Integer& Pages) {
  // Only the width is tested: any width above zero picks the reduced reader, and the height is
  // passed as it is, even when zero. Relative reaches both readers, and Pages receives the count
  // from whichever one runs.
  if (IO->GetReduceWidth() > 0)
    ReadTIFFStreamReduced(IO->GetPxBitmap(), Call.Stream, Pages, Relative, Call.Mask,
                          IO->GetReduceWidth(), IO->GetReduceHeight(), Call.Progress,
                          IO->GetParams());
  else
    ReadTIFFStream(IO->GetPxBitmap(), Call.Stream, Pages, false, Relative, Call.Mask, false,
                   Call.Progress, IO->GetParams());
}

// The same width test as TIFF. Frames receives the count from whichever reader runs.
void ReadGif(TPictorIO* IO, TPxLoadCall& Call, Integer& Frames) {
  if (IO->GetReduceWidth() > 0)
    ReadGIFStreamReduced(Call.Stream, IO->GetPxBitmap(), Frames, Call.Mask, IO->GetReduceWidth(),
                         IO->GetReduceHeight(), Call.Progress, IO->GetParams());
  else
    ReadGIFStream(Call.Stream, IO->GetPxBitmap(), Frames, false, Call.Mask, false, Call.Progress,
                  IO->GetParams());
}

// Size is passed through unchanged to either reader. The mask goes as &Call.Mask, as it does in
// ReadJ2000 but not in the TIFF, GIF or PNG helpers.
void ReadBmp(TPictorIO* IO, TPxLoadCall& Call, int64_t Size) {
  if (IO->GetReduceWidth() > 0)
    ReadBMPStreamReduced(Call.Stream, IO->GetPxBitmap(), Size, Call.Progress, IO->GetParams(),
                         &Call.Mask, IO->GetReduceWidth(), IO->GetReduceHeight());
  else
    ReadBMPStream(Call.Stream, IO->GetPxBitmap(), Size, false, Call.Progress, IO->GetParams(),
                  &Call.Mask);
}

// The same width test. The mask and progress go in different argument positions for the reduced
// and full readers.
void ReadPng(TPictorIO* IO, TPxLoadCall& Call) {
  if (IO->GetReduceWidth() > 0)
    ReadPNGStreamReduced(Call.Stream, IO->GetPxBitmap(), IO->GetParams(), Call.Mask,
                         IO->GetReduceWidth(), IO->GetReduceHeight(), Call.Progress);
  else
    ReadPNGStream(Call.Stream, IO->GetPxBitmap(), IO->GetParams(), false, Call.Mask, false,
                  Call.Progress);
}

// Neither PXM reader takes a mask, so Call.Mask is left as the frame gave it.
void ReadPxm(TPictorIO* IO, TPxLoadCall& Call) {
  if (IO->GetReduceWidth() > 0)
    ReadPXMStreamReduced(Call.Stream, IO->GetPxBitmap(), IO->GetParams(), IO->GetReduceWidth(),
                         IO->GetReduceHeight(), Call.Progress);
  else
    ReadPXMStream(Call.Stream, IO->GetPxBitmap(), IO->GetParams(), false, Call.Progress);
}

// No file type is passed, so this one call serves both JP2 and J2K loads.
void ReadJ2000(TPictorIO* IO, TPxLoadCall& Call) {
  if (IO->GetReduceWidth() > 0)
    ReadJ2000StreamReduced(Call.Stream, IO->GetPxBitmap(), IO->GetParams(), &Call.Mask,
                           IO->GetReduceWidth(), IO->GetReduceHeight(), Call.Progress);
  else
    ReadJ2000Stream(Call.Stream, IO->GetPxBitmap(), IO->GetParams(), false, Call.Progress,
                    &Call.Mask);
}

}  // namespace

// --- TIFF ----------------------------------------------------------------------------------------

Integer TPictorIO::LoadFromFileTIFF(const std::string& FileName) {
  // Returns -1 when handed off, because this call never reads. The [&] lambda refers to the local
  // Pages, so LoadFileFrame must call it before returning. Pages stays 0 if the reader never runs.
  if (HandOff([this, FileName] { LoadFromFileTIFF(FileName); })) return -1;
  Integer Pages = 0;
  LoadFileFrame(FileName, FileFormat(iftTIFF), [&](TPxLoadCall& Call) {
    // File loads always read offsets relative to the file's start.
    ReadTiff(this, Call, true, Pages);
  });
  return Pages;
}

Integer TPictorIO::LoadFromStreamTIFF(TStream* Stream) {
  if (HandOff([this, Stream] { LoadFromStreamTIFF(Stream); })) return -1;
  Integer Pages = 0;
  // Behind a stream header the offsets are stream positions, as the
  // writer stores them; a bare TIFF counts them from its own start.
  const bool Accepted = LoadStreamFrame(Stream, StreamFormat(iftTIFF), [&](TPxLoadCall& Call) {
    ReadTiff(this, Call, !Call.Headed, Pages);
  });
  // Gives 0 whenever LoadStreamFrame reports false, whatever Pages holds.
  return Accepted ? Pages : 0;
}

void TPictorIO::SaveToFileTIFF(const std::string& FileName) {
  if (HandOff([this, FileName] { SaveToFileTIFF(FileName); })) return;
  SaveFileFrame(FileName, [this](TStream* Stream, TPxCodecProgress& Progress) {
    // File and stream TIFF saves call the writer with the same false second argument.
    WriteTIFFStream(Stream, false, GetPxBitmap(), Progress, GetParams());
  });
}

void TPictorIO::SaveToStreamTIFF(TStream* Stream) {
  if (HandOff([this, Stream] { SaveToStreamTIFF(Stream); })) return;
  // Writes behind a shTiff header, which the Headed path of LoadFromStreamTIFF reads back.
  SaveStreamFrame(Stream, shTiff, [this](TStream* Out, TPxCodecProgress& Progress) {
    WriteTIFFStream(Out, false, GetPxBitmap(), Progress, GetParams());
  });
}

// --- GIF ------------------------------------------------------------------------------------------

Integer TPictorIO::LoadFromFileGIF(const std::string& FileName) {
  // Returns -1 on hand-off, like the TIFF loads.
  if (HandOff([this, FileName] { LoadFromFileGIF(FileName); })) return -1;
  Integer Frames = 0;
  LoadFileFrame(FileName, FileFormat(iftGIF), [&](TPxLoadCall& Call) {
    ReadGif(this, Call, Frames);
  });
  return Frames;
}

Integer TPictorIO::LoadFromStreamGIF(TStream* Stream) {
  if (HandOff([this, Stream] { LoadFromStreamGIF(Stream); })) return -1;
  Integer Frames = 0;
  // Unlike the TIFF stream load, LoadStreamFrame's result is ignored here, and Frames is returned
  // whatever it was.
  LoadStreamFrame(Stream, StreamFormat(iftGIF), [&](TPxLoadCall& Call) {
    ReadGif(this, Call, Frames);
  });
  return Frames;
}

void TPictorIO::SaveToFileGIF(const std::string& FileName) {
  if (HandOff([this, FileName] { SaveToFileGIF(FileName); })) return;
  SaveFileFrame(FileName, [this](TStream* Stream, TPxCodecProgress& Progress) {
    WriteGIFStream(Stream, GetPxBitmap(), GetParams(), Progress);
  });
}

void TPictorIO::SaveToStreamGIF(TStream* Stream) {
  if (HandOff([this, Stream] { SaveToStreamGIF(Stream); })) return;
  // GIF streams are written with no header, and StreamFormat gives GIF no header kind either.
  SaveStreamFrame(Stream, shNone, [this](TStream* Out, TPxCodecProgress& Progress) {
    WriteGIFStream(Out, GetPxBitmap(), GetParams(), Progress);
  });
}

// --- JPEG ----------------------------------------------------------------------------------------

namespace {
// Passes nullptr as the second argument, as ReadParamsOnly's JPEG case does.
void ReadJpeg(TPictorIO* IO, TPxLoadCall& Call) {
  if (IO->GetReduceWidth() > 0)
    ReadJPEGStreamReduced(Call.Stream, IO->GetPxBitmap(), IO->GetReduceWidth(),
                          IO->GetReduceHeight(), Call.Progress, IO->GetParams());
  else
    ReadJPEGStream(Call.Stream, nullptr, IO->GetPxBitmap(), false, false, Call.Progress,
                   IO->GetParams());
}
// JpegIptcToMarkers runs on the params before every JPEG write, file or stream, so the writer sees
// its result.
void WriteJpeg(TPictorIO* IO, TStream* Stream, TPxCodecProgress& Progress) {
  JpegIptcToMarkers(IO->GetParams());
  WriteJPEGStream(Stream, IO->GetPxBitmap(), IO->GetParams(), Progress);
}
}  // namespace

void TPictorIO::LoadFromFileJPEG(const std::string& FileName) {
  if (HandOff([this, FileName] { LoadFromFileJPEG(FileName); })) return;
  // FileFormat turns on JpegMetadata for this load.
  LoadFileFrame(FileName, FileFormat(iftJPEG), [this](TPxLoadCall& Call) { ReadJpeg(this, Call); });
}

void TPictorIO::LoadFromStreamJPEG(TStream* Stream) {
  if (HandOff([this, Stream] { LoadFromStreamJPEG(Stream); })) return;
  LoadStreamFrame(Stream, StreamFormat(iftJPEG), [this](TPxLoadCall& Call) { ReadJpeg(this, Call); });
}

void TPictorIO::SaveToFileJPEG(const std::string& FileName) {
  if (HandOff([this, FileName] { SaveToFileJPEG(FileName); })) return;
  SaveFileFrame(FileName, [this](TStream* Out, TPxCodecProgress& Progress) {
    WriteJpeg(this, Out, Progress);
  });
}

void TPictorIO::SaveToStreamJPEG(TStream* Stream) {
  if (HandOff([this, Stream] { SaveToStreamJPEG(Stream); })) return;
  // Writes behind a shJpeg header, the kind StreamFormat gives JPEG stream loads.
  SaveStreamFrame(Stream, shJpeg, [this](TStream* Out, TPxCodecProgress& Progress) {
    WriteJpeg(this, Out, Progress);
  });
}

// --- PCX -----------------------------------------------------------------------------------------

void TPictorIO::LoadFromFilePCX(const std::string& FileName) {
  if (HandOff([this, FileName] { LoadFromFilePCX(FileName); })) return;
  LoadFileFrame(FileName, FileFormat(iftPCX), [this](TPxLoadCall& Call) {
    // Call.Size comes from the file frame.
    ReadPCXStream(Call.Stream, GetPxBitmap(), GetParams(), false, Call.Progress, Call.Size);
  });
}

void TPictorIO::LoadFromStreamPCX(TStream* Stream) {
  if (HandOff([this, Stream] { LoadFromStreamPCX(Stream); })) return;
  // The reader is given the bytes from where the PCX data start (or the
  // header's length), so the end palette is found at the data's end.
  LoadStreamFrame(Stream, StreamFormat(iftPCX), [this](TPxLoadCall& Call) {
    ReadPCXStream(Call.Stream, GetPxBitmap(), GetParams(), false, Call.Progress, Call.Size);
  });
}

void TPictorIO::SaveToFilePCX(const std::string& FileName) {
  if (HandOff([this, FileName] { SaveToFilePCX(FileName); })) return;
  SaveFileFrame(FileName, [this](TStream* Out, TPxCodecProgress& Progress) {
    WritePCXStream(Out, GetPxBitmap(), GetParams(), Progress);
  });
}

void TPictorIO::SaveToStreamPCX(TStream* Stream) {
  if (HandOff([this, Stream] { SaveToStreamPCX(Stream); })) return;
  // Writes behind a shPcx header, which StreamFormat also gives PCX stream loads.
  SaveStreamFrame(Stream, shPcx, [this](TStream* Out, TPxCodecProgress& Progress) {
    WritePCXStream(Out, GetPxBitmap(), GetParams(), Progress);
  });
}

// --- BMP -----------------------------------------------------------------------------------------

void TPictorIO::LoadFromFileBMP(const std::string& FileName) {
  if (HandOff([this, FileName] { LoadFromFileBMP(FileName); })) return;
  LoadFileFrame(FileName, FileFormat(iftBMP), [this](TPxLoadCall& Call) {
    // The file load passes the frame's Size.
    ReadBmp(this, Call, Call.Size);
  });
}

void TPictorIO::LoadFromStreamBMP(TStream* Stream) {
  if (HandOff([this, Stream] { LoadFromStreamBMP(Stream); })) return;
  LoadStreamFrame(Stream, StreamFormat(iftBMP), [this](TPxLoadCall& Call) {
    // The stream load passes 0 instead of Call.Size.
    ReadBmp(this, Call, 0);
  });
}

void TPictorIO::SaveToFileBMP(const std::string& FileName) {
  if (HandOff([this, FileName] { SaveToFileBMP(FileName); })) return;
  SaveFileFrame(FileName, [this](TStream* Out, TPxCodecProgress& Progress) {
    // BMP is written with no mask, unlike the PNG and TGA saves.
    WriteBMPStream(Out, GetPxBitmap(), GetParams(), Progress);
  });
}

void TPictorIO::SaveToStreamBMP(TStream* Stream) {
  if (HandOff([this, Stream] { SaveToStreamBMP(Stream); })) return;
  SaveStreamFrame(Stream, shNone, [this](TStream* Out, TPxCodecProgress& Progress) {
    WriteBMPStream(Out, GetPxBitmap(), GetParams(), Progress);
  });
}

// --- Icons and cursors ----------------------------------------------------------------------------

void TPictorIO::LoadFromFileICO(const std::string& FileName) {
  if (HandOff([this, FileName] { LoadFromFileICO(FileName); })) return;
  LoadFileFrame(FileName, FileFormat(iftICO), [this](TPxLoadCall& Call) {
    // The last argument is false here and true in ReadParamsOnly's ICO case.
    ReadICOStream(Call.Stream, GetPxBitmap(), GetParams(), false, Call.Mask, Call.Progress, false);
  });
}

void TPictorIO::LoadFromStreamICO(TStream* Stream) {
  if (HandOff([this, Stream] { LoadFromStreamICO(Stream); })) return;
  // An ICO stream load gets no header kind and, from StreamFormat, no DPI push to the view.
  LoadStreamFrame(Stream, StreamFormat(iftICO), [this](TPxLoadCall& Call) {
    ReadICOStream(Call.Stream, GetPxBitmap(), GetParams(), false, Call.Mask, Call.Progress, false);
  });
}

void TPictorIO::LoadFromFileCUR(const std::string& FileName) {
  if (HandOff([this, FileName] { LoadFromFileCUR(FileName); })) return;
  LoadFileFrame(FileName, FileFormat(iftCUR), [this](TPxLoadCall& Call) {
    // Mirrors the ICO load, with the CUR reader and the same false last argument.
    ReadCURStream(Call.Stream, GetPxBitmap(), GetParams(), false, Call.Mask, Call.Progress, false);
  });
}

void TPictorIO::LoadFromStreamCUR(TStream* Stream) {
  if (HandOff([this, Stream] { LoadFromStreamCUR(Stream); })) return;
  LoadStreamFrame(Stream, StreamFormat(iftCUR), [this](TPxLoadCall& Call) {
    // Like the ICO stream load: no header kind and no DPI push.
    ReadCURStream(Call.Stream, GetPxBitmap(), GetParams(), false, Call.Mask, Call.Progress, false);
  });
}

// --- PNG ------------------------------------------------------------------------------------------

void TPictorIO::LoadFromFilePNG(const std::string& FileName) {
  if (HandOff([this, FileName] { LoadFromFilePNG(FileName); })) return;
  LoadFileFrame(FileName, FileFormat(iftPNG), [this](TPxLoadCall& Call) {
    // FileFormat turns on PngBackground for this load.
    ReadPng(this, Call);
  });
}

void TPictorIO::LoadFromStreamPNG(TStream* Stream) {
  if (HandOff([this, Stream] { LoadFromStreamPNG(Stream); })) return;
  LoadStreamFrame(Stream, StreamFormat(iftPNG), [this](TPxLoadCall& Call) {
    ReadPng(this, Call);
  });
}

void TPictorIO::SaveToFilePNG(const std::string& FileName) {
  if (HandOff([this, FileName] { SaveToFilePNG(FileName); })) return;
  SaveFileFrame(FileName, [this](TStream* Out, TPxCodecProgress& Progress) {
    // The unique_ptr owns the mask until the lambda ends, after the writer has finished with it.
    // WritePNGStream only borrows it through Mask.get().
    const std::unique_ptr<TPxMask> Mask = AlphaAsMask();
    WritePNGStream(Out, GetPxBitmap(), GetParams(), Mask.get(), Progress);
  });
}

void TPictorIO::SaveToStreamPNG(TStream* Stream) {
  if (HandOff([this, Stream] { SaveToStreamPNG(Stream); })) return;
  SaveStreamFrame(Stream, shNone, [this](TStream* Out, TPxCodecProgress& Progress) {
    // The same mask handling as the file save. The stream is written with no header.
    const std::unique_ptr<TPxMask> Mask = AlphaAsMask();
    WritePNGStream(Out, GetPxBitmap(), GetParams(), Mask.get(), Progress);
  });
}

// --- Targa ---------------------------------------------------------------------------------------

void TPictorIO::LoadFromFileTGA(const std::string& FileName) {
  if (HandOff([this, FileName] { LoadFromFileTGA(FileName); })) return;
  LoadFileFrame(FileName, FileFormat(iftTGA), [this](TPxLoadCall& Call) {
    // Reads the full picture even when a reduce box is set, since this load uses no reduced
    // reader.
    ReadTGAStream(Call.Stream, GetPxBitmap(), GetParams(), false, Call.Mask, false, Call.Progress);
  });
}

void TPictorIO::LoadFromStreamTGA(TStream* Stream) {
  if (HandOff([this, Stream] { LoadFromStreamTGA(Stream); })) return;
  LoadStreamFrame(Stream, StreamFormat(iftTGA), [this](TPxLoadCall& Call) {
    ReadTGAStream(Call.Stream, GetPxBitmap(), GetParams(), false, Call.Mask, false, Call.Progress);
  });
}

void TPictorIO::SaveToFileTGA(const std::string& FileName) {
  if (HandOff([this, FileName] { SaveToFileTGA(FileName); })) return;
  SaveFileFrame(FileName, [this](TStream* Out, TPxCodecProgress& Progress) {
    // The mask is built and owned the same way as in the PNG saves.
    const std::unique_ptr<TPxMask> Mask = AlphaAsMask();
    WriteTGAStream(Out, GetPxBitmap(), GetParams(), Mask.get(), Progress);
  });
}

void TPictorIO::SaveToStreamTGA(TStream* Stream) {
  if (HandOff([this, Stream] { SaveToStreamTGA(Stream); })) return;
  SaveStreamFrame(Stream, shNone, [this](TStream* Out, TPxCodecProgress& Progress) {
    const std::unique_ptr<TPxMask> Mask = AlphaAsMask();
    // Same as the file save, written with no stream header.
    WriteTGAStream(Out, GetPxBitmap(), GetParams(), Mask.get(), Progress);
  });
}

// --- PBM, PGM, PPM -------------------------------------------------------------------------------

void TPictorIO::LoadFromFilePXM(const std::string& FileName) {
  if (HandOff([this, FileName] { LoadFromFilePXM(FileName); })) return;
  // The only file load whose DPI is not pushed to the view.
  LoadFileFrame(FileName, FileFormat(iftPXM), [this](TPxLoadCall& Call) {
    ReadPxm(this, Call);
  });
}

void TPictorIO::LoadFromStreamPXM(TStream* Stream) {
  if (HandOff([this, Stream] { LoadFromStreamPXM(Stream); })) return;
  LoadStreamFrame(Stream, StreamFormat(iftPXM), [this](TPxLoadCall& Call) {
    ReadPxm(this, Call);
  });
}

void TPictorIO::SaveToFilePXM(const std::string& FileName) {
  if (HandOff([this, FileName] { SaveToFilePXM(FileName); })) return;
  SaveFileFrame(FileName, [this](TStream* Out, TPxCodecProgress& Progress) {
    // Both PXM saves call the same writer, with no mask.
    WritePXMStream(Out, GetPxBitmap(), GetParams(), Progress);
  });
}

void TPictorIO::SaveToStreamPXM(TStream* Stream) {
  if (HandOff([this, Stream] { SaveToStreamPXM(Stream); })) return;
  SaveStreamFrame(Stream, shNone, [this](TStream* Out, TPxCodecProgress& Progress) {
    WritePXMStream(Out, GetPxBitmap(), GetParams(), Progress);
  });
}

// --- JPEG 2000: JP2 files (format 0) and bare code streams (1) ------------------------------------

void TPictorIO::LoadFromFileJP2(const std::string& FileName) {
  if (HandOff([this, FileName] { LoadFromFileJP2(FileName); })) return;
  LoadFileFrame(FileName, FileFormat(iftJP2), [this](TPxLoadCall& Call) {
    ReadJ2000(this, Call);
  });
}

void TPictorIO::LoadFromStreamJP2(TStream* Stream) {
  if (HandOff([this, Stream] { LoadFromStreamJP2(Stream); })) return;
  // JP2 stream loads push DPI to the view but get no header kind.
  LoadStreamFrame(Stream, StreamFormat(iftJP2), [this](TPxLoadCall& Call) {
    ReadJ2000(this, Call);
  });
}

void TPictorIO::LoadFromFileJ2K(const std::string& FileName) {
  if (HandOff([this, FileName] { LoadFromFileJ2K(FileName); })) return;
  LoadFileFrame(FileName, FileFormat(iftJ2K), [this](TPxLoadCall& Call) {
    ReadJ2000(this, Call);
  });
}

void TPictorIO::LoadFromStreamJ2K(TStream* Stream) {
  if (HandOff([this, Stream] { LoadFromStreamJ2K(Stream); })) return;
  // The same settings and reader as the JP2 stream load; only the code given to StreamFormat
  // differs.
  LoadStreamFrame(Stream, StreamFormat(iftJ2K), [this](TPxLoadCall& Call) {
    ReadJ2000(this, Call);
  });
}

void TPictorIO::SaveToFileJP2(const std::string& FileName) {
  if (HandOff([this, FileName] { SaveToFileJP2(FileName); })) return;
  SaveFileFrame(FileName, [this](TStream* Out, TPxCodecProgress& Progress) {
    // The same writer as the J2K saves; only the fourth argument differs.
    WriteJ2000Stream(Out, GetPxBitmap(), GetParams(), 0, Progress);
  });
}

void TPictorIO::SaveToStreamJP2(TStream* Stream) {
  if (HandOff([this, Stream] { SaveToStreamJP2(Stream); })) return;
  SaveStreamFrame(Stream, shNone, [this](TStream* Out, TPxCodecProgress& Progress) {
    WriteJ2000Stream(Out, GetPxBitmap(), GetParams(), 0, Progress);
  });
}

void TPictorIO::SaveToFileJ2K(const std::string& FileName) {
  if (HandOff([this, FileName] { SaveToFileJ2K(FileName); })) return;
  SaveFileFrame(FileName, [this](TStream* Out, TPxCodecProgress& Progress) {
    // Fourth argument 1, against 0 in the JP2 saves.
    WriteJ2000Stream(Out, GetPxBitmap(), GetParams(), 1, Progress);
  });
}

void TPictorIO::SaveToStreamJ2K(TStream* Stream) {
  if (HandOff([this, Stream] { SaveToStreamJ2K(Stream); })) return;
  SaveStreamFrame(Stream, shNone, [this](TStream* Out, TPxCodecProgress& Progress) {
    // Fourth argument 1, with no stream header.
    WriteJ2000Stream(Out, GetPxBitmap(), GetParams(), 1, Progress);
  });
}

}  // namespace imaging
