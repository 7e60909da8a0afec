// Importing an AVI file as an animation (avi_import.h).
#include "editor/avi_import.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/forms/cursor_scope.h"
#include "editor/editor_messages.h"
#include "editor/file_utils.h"
#include "editor/gif_routines.h"
#include "editor/progress_form.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_item.h"
#include "gif/gif_subimage.h"
#include "platform/forms/dialogs.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/files.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"

namespace editor {

// ---- The progress window as the import's progress ----------------------------------------

void TProgressFormReporter::SetText(const std::string& Text) {
  FForm->lblFileName->SetCaption(Text);
  FForm->lblFileName->Update();
}

void TProgressFormReporter::SetBarRange(Integer Min, Integer Max) {
  FForm->prgBar->SetMin(Min);
  FForm->prgBar->SetMax(std::max(Min, Max));
}

void TProgressFormReporter::SetBarPosition(Integer Position) { FForm->prgBar->SetPosition(Position); }

void TProgressFormReporter::StepBar() { FForm->prgBar->StepIt(); }

bool TProgressFormReporter::Cancelled() {
  Application->ProcessMessages();
  return FForm->CancelPressed();
}

// ---- Frames ----------------------------------------------------------------------------

Word AviFrameDelay(DWORD Scale, DWORD Rate) {
  // In 64 bits, so no scale or rate a file holds can overflow; MulDiv's
  // rounding, halves away from zero.
  const uint64_t Delay = Rate != 0 ? (uint64_t(Scale) * 100 + Rate / 2) / Rate : Scale / 100;
  return static_cast<Word>(std::min<uint64_t>(Delay, 65535));
}

namespace {

// The bytes of the colour table (or masks) that follow a frame's header.
size_t FrameTableBytes(const BITMAPINFOHEADER& Header) {
  if (Header.biBitCount <= 8) return (size_t(1) << Header.biBitCount) * 4;
  if (Header.biCompression == BI_BITFIELDS) return 12;
  return 0;
}

bool KnownDepth(WORD Bits) {
  for (WORD Known : {1, 4, 8, 16, 24, 32})
    if (Bits == Known) return true;
  return false;
}

}  // namespace

std::string AviFrameToBmp(const BITMAPINFOHEADER* Dib, const char* Failure) {
  if (Dib == nullptr) throw Exception(Failure);
  BITMAPINFOHEADER Header;
  std::memcpy(&Header, Dib, sizeof(Header));
  // The frame reader gives plain rows of a known depth and says how many
  // bytes they take; anything else is no frame it delivers.
  const int64_t Height = Header.biHeight < 0 ? -int64_t(Header.biHeight) : Header.biHeight;
  if (Header.biSize != sizeof(BITMAPINFOHEADER) || Header.biWidth <= 0 || Height == 0 ||
      !KnownDepth(Header.biBitCount) ||
      (Header.biCompression != BI_RGB && Header.biCompression != BI_BITFIELDS) ||
      int64_t(Header.biSizeImage) != DibStride(Header.biWidth, Header.biBitCount) * Height)
    throw Exception(Failure);
  const size_t Table = FrameTableBytes(Header);
  // The table the image carries is the frame's own: its used colours, all
  // of them when it names none, never more than it holds.
  if (Header.biBitCount <= 8 && Header.biClrUsed > (DWORD(1) << Header.biBitCount))
    Header.biClrUsed = 0;
  BITMAPFILEHEADER File{};
  File.bfType = 0x4D42;  // "BM"
  File.bfOffBits = static_cast<DWORD>(sizeof(File) + sizeof(Header) + Table);
  std::string Bytes;
  Bytes.reserve(File.bfOffBits + Header.biSizeImage);
  Bytes.append(reinterpret_cast<const char*>(&File), sizeof(File));
  Bytes.append(reinterpret_cast<const char*>(&Header), sizeof(Header));
  const char* Rest = reinterpret_cast<const char*>(Dib) + sizeof(BITMAPINFOHEADER);
  Bytes.append(Rest, Table + Header.biSizeImage);
  return Bytes;
}

void CopyStreamColors(void* Frame, const void* StreamFormat, size_t FormatSize) {
  if (Frame == nullptr || StreamFormat == nullptr || FormatSize < sizeof(BITMAPINFOHEADER)) return;
  // Both may lie anywhere in their buffers: read through copies.
  BITMAPINFOHEADER Target;
  std::memcpy(&Target, Frame, sizeof(Target));
  BITMAPINFOHEADER Stream;
  std::memcpy(&Stream, StreamFormat, sizeof(Stream));
  if (Target.biBitCount > 8 || Stream.biClrUsed == 0 ||
      Stream.biSize < sizeof(BITMAPINFOHEADER) || Stream.biSize > FormatSize)
    return;
  const size_t Held = (FormatSize - Stream.biSize) / 4;
  const size_t Count =
      std::min({size_t(Stream.biClrUsed), Held, size_t(1) << Target.biBitCount});
  std::memcpy(static_cast<char*>(Frame) + sizeof(BITMAPINFOHEADER),
              static_cast<const char*>(StreamFormat) + Stream.biSize, Count * 4);
}

// ---- The reading ---------------------------------------------------------------------

namespace {

// The handles of one reading, released in reverse order however it ends.
struct TAviHandles {
  TAviHandles() { AVIFileInit(); }
  ~TAviHandles() {
    if (Frames != nullptr) AVIStreamGetFrameClose(Frames);
    if (Streaming) AVIStreamEndStreaming(Stream);
    if (Stream != nullptr) AVIStreamRelease(Stream);
    if (File != nullptr) AVIFileRelease(File);
    AVIFileExit();
  }
  TAviHandles(const TAviHandles&) = delete;
  TAviHandles& operator=(const TAviHandles&) = delete;

  PAVIFILE File = nullptr;
  PAVISTREAM Stream = nullptr;
  bool Streaming = false;
  PGETFRAME Frames = nullptr;
};

}  // namespace

void ImportAviToGif(gif::TGIFImage* Image, const std::string& FileName,
                    TAviImportProgress* Progress) {
  TCursorScope Busy(crAppStart);
  Progress->SetBarRange(0, 0);
  Progress->SetBarPosition(0);
  TAviHandles Avi;
  // The file chosen is the file read, whatever its extension.
  Progress->SetText(sAviOpeningFile);
  if (AVIFileOpen(&Avi.File, FileName.c_str(), OF_READ | OF_SHARE_DENY_WRITE, nullptr) !=
      AVIERR_OK)
    throw Exception(sAviOpenFile);
  if (Progress->Cancelled()) return;
  Progress->SetText(sAviOpeningStream);
  if (AVIFileGetStream(Avi.File, &Avi.Stream, streamtypeVIDEO, 0) != AVIERR_OK)
    throw Exception(sAviOpenStream);
  if (Progress->Cancelled()) return;
  Progress->SetText(sAviScanningInfo);
  AVISTREAMINFOA Info{};
  if (AVIStreamInfo(Avi.Stream, &Info, sizeof(Info)) != AVIERR_OK)
    throw Exception(sAviStreamInfo);
  const Word Delay = AviFrameDelay(Info.dwScale, Info.dwRate);
  LONG FormatSize = 0;
  if (AVIStreamReadFormat(Avi.Stream, 0, nullptr, &FormatSize) != AVIERR_OK || FormatSize < 0)
    throw Exception(sAviFormatSize);
  std::vector<uint8_t> StreamFormat(static_cast<size_t>(FormatSize));
  if (Progress->Cancelled()) return;
  Progress->SetText(sAviGettingFormat);
  if (FormatSize > 0 &&
      AVIStreamReadFormat(Avi.Stream, 0, StreamFormat.data(), &FormatSize) != AVIERR_OK)
    throw Exception(sAviFormat);
  StreamFormat.resize(
      static_cast<size_t>(std::clamp<LONG>(FormatSize, 0, LONG(StreamFormat.size()))));
  Progress->SetText(sAviReadingStart);
  if (AVIStreamBeginStreaming(Avi.Stream, 0, 0, 1000) != AVIERR_OK)
    throw Exception(sAviStartStream);
  Avi.Streaming = true;
  if (Progress->Cancelled()) return;
  Progress->SetText(sAviReadingFrames);
  Avi.Frames = AVIStreamGetFrameOpen(Avi.Stream, nullptr);
  if (Avi.Frames == nullptr) throw Exception(sAviStartDecompression);
  if (Progress->Cancelled()) return;

  Image->SetReductionMethod(gif::crWebCube);
  Image->SetDitherMethod(gif::dtFloydSteinberg);
  const int64_t Last = int64_t(Info.dwLength) - 1;
  Progress->SetBarRange(0, static_cast<Integer>(std::clamp<int64_t>(Last, 0, 0x7FFFFFFF)));
  Progress->SetText(Format(sAviDecompressing, {Last}));
  // Every frame must have the stream's frame size.
  LONG Width = 0;
  LONG Height = 0;
  if (StreamFormat.size() >= sizeof(BITMAPINFOHEADER)) {
    BITMAPINFOHEADER Stream;
    std::memcpy(&Stream, StreamFormat.data(), sizeof(Stream));
    Width = Stream.biWidth;
    Height = Stream.biHeight < 0 ? -Stream.biHeight : Stream.biHeight;
  }
  for (int64_t p = 0; p <= Last; ++p) {
    if (Progress->Cancelled()) return;
    const auto* Dib =
        static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(Avi.Frames, static_cast<LONG>(p)));
    // The frame belongs to the reader until its next call: its BMP image is
    // made at once, from a copy whose colours the stream's may replace.
    std::string Bmp = AviFrameToBmp(Dib, sAviDecompressFrame);
    BITMAPINFOHEADER Header;
    std::memcpy(&Header, Bmp.data() + sizeof(BITMAPFILEHEADER), sizeof(Header));
    const LONG FrameHeight = Header.biHeight < 0 ? -Header.biHeight : Header.biHeight;
    if (Width == 0) {
      Width = Header.biWidth;
      Height = FrameHeight;
    }
    if (Header.biWidth != Width || FrameHeight != Height) throw Exception(sAviDecompressFrame);
    Progress->SetText(sAviReadingPalette);
    CopyStreamColors(Bmp.data() + sizeof(BITMAPFILEHEADER), StreamFormat.data(),
                     StreamFormat.size());
    Progress->SetText(Format(sAviCreatingFrame, {p}));
    Progress->StepBar();
    if (Progress->Cancelled()) return;
    TMemoryStream Stream;
    Stream.WriteBuffer(Bmp.data(), static_cast<int32_t>(Bmp.size()));
    Stream.SetPosition(0);
    std::unique_ptr<TBitmap> Bitmap(new TBitmap());
    Bitmap->LoadFromStream(&Stream);
    const Integer Index = Image->AddFrame(Bitmap.get());
    gif::TGIFSubImage* Added = Image->GetImages()->FrameAt(Index);
    if (Index == 0) {
      auto* Loop = new gif::TGIFAppExtNSLoop(Added);
      Loop->SetLoopCount(0);
      Added->GetExtensions()->Add(Loop);
    }
    auto* Control = new gif::TGIFGraphicControlExtension(Added);
    Control->SetDelayTime(Delay);
    Added->GetExtensions()->Add(Control);
  }
  if (Image->GetImages()->GetCount() == 0) return;
  Progress->SetText(sAviOptimizingPalette);
  Image->MergeLocalColorMaps();
  AddCommentExtension(Image->GetImages()->FrameAt(0), "");
}

// ---- The command ---------------------------------------------------------------------

namespace {

// The window set right on every way out of the import.
struct TImportWindowScope {
  TImportWindowScope(const TAviImportHost& Host, TfrmProgress* Progress)
      : FHost(Host), FProgress(Progress) {
    if (FHost.MainWindow != nullptr) FHost.MainWindow->SetEnabled(false);
  }
  ~TImportWindowScope() {
    if (FHost.MainWindow != nullptr) FHost.MainWindow->SetEnabled(true);
    delete FProgress;
  }
  TImportWindowScope(const TImportWindowScope&) = delete;
  TImportWindowScope& operator=(const TImportWindowScope&) = delete;

 private:
  const TAviImportHost& FHost;
  TfrmProgress* FProgress;
};

void Status(const TAviImportHost& Host, const std::string& Text, Integer Panel) {
  if (Host.SetStatusText) Host.SetStatusText(Text, Panel);
}

}  // namespace

bool ImportAviFile(const TAviImportHost& Host, const std::string& FileName) {
  if (Host.StopPreview) Host.StopPreview();
  if (FileSizeOf(FileName) >= kMaxAviFileSize) {
    MessageDlg(sAviTooLarge, mtInformation, TMsgDlgButtons{mbOK});
    return false;
  }
  const std::string Preparing = Format(sAviPreparing, {ExtractFileName(FileName)});
  Status(Host, Preparing, 2);
  bool Cancelled = false;
  bool Loaded = false;
  {
    TCursorScope Busy(crAppStart);
    auto* ProgressForm = TCustomForm::Create<TfrmProgress>(Application);
    TImportWindowScope Window(Host, ProgressForm);
    ProgressForm->prgBar->SetMin(0);
    ProgressForm->prgBar->SetPosition(0);
    ProgressForm->lblFileName->SetCaption(Preparing);
    ProgressForm->Show();
    ProgressForm->Update();
    TProgressFormReporter Progress(ProgressForm);
    std::unique_ptr<gif::TGIFImage> Image(new gif::TGIFImage());
    Image->OnProgress = Host.OnProgress;
    ImportAviToGif(Image.get(), FileName, &Progress);
    Cancelled = Progress.Cancelled();
    if (!Cancelled) {
      if (Image->GetImages()->GetCount() == 0) {
        MessageDlg(Format(sAviImportError, {FileName}), mtError, TMsgDlgButtons{mbOK});
      } else {
        const std::string TempName = Host.MakeTempFile ? Host.MakeTempFile()
                                                       : TempFileName(TempFolder(), "~ZL");
        if (TempName.empty()) {
          MessageDlg(Format(sErrorSaving, {TempFolder() + "~ZL"}), mtWarning, TMsgDlgButtons{mbOK});
        } else {
          Status(Host, sAviReadingResult, 2);
          // Nothing refers to the temporary file once it is read: it goes,
          // loaded or not.
          if (SaveGifFile(Image.get(), TempName, false, false, Host.SwatchColor) &&
              Host.LoadAnimation && Host.LoadAnimation(TempName)) {
            if (Host.MarkUntitledModified) Host.MarkUntitledModified();
            Loaded = true;
          }
          DeleteFile(TempName);
        }
      }
    }
  }
  Status(Host, "", 2);
  if (Cancelled)
    MessageDlg(sAviCancelled, mtInformation, TMsgDlgButtons{mbOK});
  else
    Status(Host, "", 1);
  return Loaded;
}

void ShowLoadProgress(TProgressBar* Bar, TStatusBar* StatusBar, TProgressStage Stage,
                      Byte PercentDone) {
  if (Bar == nullptr) return;
  switch (Stage) {
    case psStarting:
      if (StatusBar != nullptr && Bar->GetParent() != StatusBar) Bar->SetParent(StatusBar);
      Bar->SetPosition(0);
      Bar->SetVisible(true);
      if (StatusBar != nullptr) StatusBar->Repaint();
      break;
    case psRunning: Bar->SetPosition(PercentDone); break;
    case psEnding:
      Bar->SetPosition(0);
      Bar->SetVisible(false);
      break;
  }
}

}  // namespace editor
