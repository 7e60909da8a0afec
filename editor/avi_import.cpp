// Importing an AVI file as an animation (avi_import.h).
#include "editor/avi_import.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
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
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_quantizer.h"
#include "platform/gdi/bmp_codec.h"
#include "platform/gdi/gdi.h"
#include "platform/forms/dialogs.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/block_store.h"
#include "platform/rtl/decode_limits.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/memory.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/syserror.h"
#include "platform/rtl/sysutils.h"

namespace editor {

PLAT_IMPLEMENT_CLASS(EAviTooLarge, EOutOfMemory, &NewObject<EAviTooLarge>)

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

void AviFrameToBmp(const BITMAPINFOHEADER* Dib, const char* Failure, TMemoryStream& Into) {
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
  const int64_t Size = int64_t{File.bfOffBits} + Header.biSizeImage;
  if (Size > INT32_MAX) throw Exception(Failure);
  // Sized first: a stream that held a frame before keeps its memory.
  Into.SetSize(Size);
  Into.SetPosition(0);
  Into.WriteBuffer(&File, sizeof(File));
  Into.WriteBuffer(&Header, sizeof(Header));
  Into.WriteBuffer(reinterpret_cast<const char*>(Dib) + sizeof(BITMAPINFOHEADER),
                   static_cast<int32_t>(Table + Header.biSizeImage));
  Into.SetPosition(0);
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

// The most pixels of the clip the palette is made from: past it, an even
// spread of them.
constexpr int64_t kAviPaletteSamplePixels = int64_t{1} << 20;
constexpr Integer kAviSampleRowPixels = 1024;

// The work between two questions to the progress, in pixels: some tens of
// milliseconds of any step, so a cancel answers at once even inside the
// largest frame.
constexpr int64_t kAviCancelPixels = int64_t{1} << 20;

// Asks the progress whether to stop between the steps of the reading and
// again after every kAviCancelPixels of work within them; the reading
// ends at the first yes.
class TAviCancel {
 public:
  explicit TAviCancel(TAviImportProgress* Progress) : FProgress(Progress) {}
  // Asks now.
  bool Now() {
    FWork = 0;
    return FProgress->Cancelled();
  }
  // Pixels more of work done; asks when enough has been done since the
  // last question.
  bool After(int64_t Pixels) {
    FWork += Pixels;
    return FWork >= kAviCancelPixels && Now();
  }

 private:
  TAviImportProgress* FProgress;
  int64_t FWork = 0;
};

// A frame's rows, 24 bits a pixel, as a bottom-up DIB holds them:
// DibStride apart, the bottom row first.
struct TFrameRows {
  const Byte* Block = nullptr;
  Integer Width = 0, Height = 0;

  int64_t Stride() const { return DibStride(Width, 24); }
  // Row y counted from the top.
  const Byte* Row(Integer y) const { return Block + (Height - 1 - y) * Stride(); }
};

// One palette for the whole clip, made from its frames as the image
// library makes a picture's (the pictures inserted as frames get theirs
// the same way), and each frame reduced to it with the user's dithering.
class TAviPalette {
 public:
  // Every Stride-th pixel of the frames joins the sample; a stride that
  // divides the width would sample the same columns of every row.
  TAviPalette(int64_t ClipPixels, Integer Width) {
    FStride = std::max<int64_t>(1, (ClipPixels + kAviPaletteSamplePixels - 1) /
                                       kAviPaletteSamplePixels);
    while (Width > 0 && FStride > 1 && Width % FStride == 0) ++FStride;
  }

  // The frame's pixels (a 24-bit bitmap) join the sample; false when
  // Cancel stopped it.
  bool Sample(const TFrameRows& Frame, TAviCancel& Cancel) {
    const Integer Width = Frame.Width, Height = Frame.Height;
    for (Integer y = 0; y < Height; ++y) {
      const Byte* Row = Frame.Row(y);
      int64_t x = FNext;
      for (; x < Width; x += FStride)
        if (int64_t(FPixels.size()) < kAviPaletteSamplePixels)
          FPixels.push_back({Row[3 * x], Row[3 * x + 1], Row[3 * x + 2]});
      FNext = x - Width;
      if (Cancel.After(Width)) return false;
    }
    return true;
  }

  // The palette of the sample: its own colours when it has no more than
  // 256, else the quantiser's choice.
  void Make() {
    if (FPixels.empty()) return;
    const auto Count = static_cast<Integer>(FPixels.size());
    const Integer Width = std::min(Count, kAviSampleRowPixels);
    const Integer Height = (Count + Width - 1) / Width;
    imaging::TPxBitmap Sample;
    Sample.Allocate(Width, Height, imaging::pxpk24RGB);
    for (Integer y = 0; y < Height; ++y) {
      auto* Row = reinterpret_cast<imaging::TPxRGBTriple*>(Sample.GetScanline(y));
      // The last row's end repeats the sample's start.
      for (Integer x = 0; x < Width; ++x) Row[x] = FPixels[size_t(y * Width + x) % FPixels.size()];
    }
    FPixels = {};
    std::array<imaging::TPxRGBTriple, 256> Entries{};
    FQuantizer = std::make_unique<imaging::TPxQuantizer>(&Sample, Entries.data(), 256, -1, 0);
    Integer Used = 256;
    if (FQuantizer->HasExactPalette()) {
      const auto& Exact = FQuantizer->GetExactPalette();
      Used = static_cast<Integer>(Exact.size());
      std::copy(Exact.begin(), Exact.end(), Entries.begin());
    }
    FEntries.assign(Entries.begin(), Entries.begin() + std::max<Integer>(Used, 1));
  }

  // A new 8-bit bitmap of the frame (24 bits) in the palette: each pixel
  // its nearest entry, or, with Floyd-Steinberg, the error of each spread
  // over the neighbours not yet visited, rows in serpentine order as the
  // GIF library dithers. Entries are always found exactly: a lookup that
  // approximates would spread errors even where the palette holds the
  // very colour. Null when Cancel stopped it.
  std::unique_ptr<TBitmap> Reduce(const TFrameRows& Frame, bool Dither, TAviCancel& Cancel) {
    const Integer Width = Frame.Width, Height = Frame.Height;
    auto Reduced = std::make_unique<TBitmap>();
    Reduced->SetPixelFormat(pf8bit);
    Reduced->SetSize(Width, Height);
    Reduced->SetPalette(MakePalette());
    const auto Count = static_cast<Integer>(FEntries.size());
    // A screen repeats a colour over long runs: it is looked up once a run.
    Cardinal LastColor = 0xFFFFFFFF;
    Integer LastIndex = 0;
    const auto Nearest = [&](const imaging::TPxRGBTriple& Color) {
      const Cardinal Key =
          Cardinal(Color.Blue) | Cardinal(Color.Green) << 8 | Cardinal(Color.Red) << 16;
      if (Key == LastColor) return LastIndex;
      const Integer Index = FQuantizer != nullptr ? FQuantizer->ColorIndex(Color) : 0;
      LastColor = Key;
      LastIndex = Index >= 0 && Index < Count ? Index : 0;
      return LastIndex;
    };
    // Errors in sixteenths, a pixel's three channels together, one slot
    // of margin at each end.
    std::vector<Integer> Here(size_t(Width + 2) * 3, 0), Below(size_t(Width + 2) * 3, 0);
    for (Integer y = 0; y < Height; ++y) {
      const Byte* Source = Frame.Row(y);
      Byte* Target = static_cast<Byte*>(Reduced->GetScanLine(y));
      if (!Dither) {
        // Each pixel its nearest entry, in any order.
        for (Integer x = 0; x < Width; ++x)
          Target[x] =
              static_cast<Byte>(Nearest({Source[3 * x], Source[3 * x + 1], Source[3 * x + 2]}));
        if (Cancel.After(Width)) return nullptr;
        continue;
      }
      const bool Back = y % 2 == 1;
      const Integer Step = Back ? -1 : 1;
      for (Integer i = 0; i < Width; ++i) {
        const Integer x = Back ? Width - 1 - i : i;
        const size_t At = size_t(x + 1) * 3;
        Integer Value[3];
        for (size_t c = 0; c < 3; ++c)
          Value[c] = std::clamp<Integer>(Source[3 * x + c] + (Here[At + c] + 8) / 16, 0, 255);
        const Integer Index = Nearest({Byte(Value[0]), Byte(Value[1]), Byte(Value[2])});
        Target[x] = static_cast<Byte>(Index);
        const imaging::TPxRGBTriple& Chosen = FEntries[size_t(Index)];
        const Integer Error[3] = {Value[0] - Chosen.Blue, Value[1] - Chosen.Green,
                                  Value[2] - Chosen.Red};
        const size_t Ahead = size_t(x + 1 + Step) * 3, Behind = size_t(x + 1 - Step) * 3;
        for (size_t c = 0; c < 3; ++c) {
          Here[Ahead + c] += 7 * Error[c];
          Below[Behind + c] += 3 * Error[c];
          Below[At + c] += 5 * Error[c];
          Below[Ahead + c] += Error[c];
        }
      }
      std::swap(Here, Below);
      std::fill(Below.begin(), Below.end(), 0);
      if (Cancel.After(Width)) return nullptr;
    }
    return Reduced;
  }

 private:
  HPALETTE MakePalette() const {
    std::vector<PALETTEENTRY> Colors;
    for (const imaging::TPxRGBTriple& Entry : FEntries)
      Colors.push_back(PALETTEENTRY{Entry.Red, Entry.Green, Entry.Blue, 0});
    if (Colors.empty()) Colors.push_back(PALETTEENTRY{0, 0, 0, 0});
    return GDICheck(CreatePaletteFrom(Colors.data(), static_cast<UINT>(Colors.size())));
  }

  int64_t FStride = 1;
  // Where the next pixel of the sample lies from the start of the next
  // row: every Stride-th pixel of the clip, counted from its first.
  int64_t FNext = 0;
  std::vector<imaging::TPxRGBTriple> FPixels;
  std::unique_ptr<imaging::TPxQuantizer> FQuantizer;
  std::vector<imaging::TPxRGBTriple> FEntries;
};

// A compression code as its file spells it ("MJPG"), or in hex where it
// is no text.
std::string CodecName(DWORD Code) {
  std::string Name;
  for (int i = 0; i < 4; ++i) {
    const auto Ch = static_cast<char>((Code >> (8 * i)) & 0xFF);
    if (Ch < 0x20 || Ch > 0x7E) return Format("0x%.8x", {Code});
    Name += Ch;
  }
  return Name;
}

// Whether the user has true-colour pictures dithered ("DitherMethod" 1,
// Floyd-Steinberg; anything else the nearest colour).
bool DitherChosen() {
  Integer PaletteType, DitherMethod, MaxColorCount, MaxImportCount;
  bool PaletteDefaults;
  ReadPaletteSettings(PaletteType, DitherMethod, MaxColorCount, MaxImportCount, PaletteDefaults);
  return DitherMethod == 1;
}

}  // namespace

void ImportAviToGif(gif::TGIFImage* Image, const std::string& FileName,
                    TAviImportProgress* Progress) {
  TCursorScope Busy(crAppStart);
  Progress->SetBarRange(0, 0);
  Progress->SetBarPosition(0);
  TAviHandles Avi;
  TAviCancel Cancel(Progress);
  // The file chosen is the file read, whatever its extension.
  Progress->SetText(sAviOpeningFile);
  if (AVIFileOpen(&Avi.File, FileName.c_str(), OF_READ | OF_SHARE_DENY_WRITE, nullptr) !=
      AVIERR_OK)
    throw Exception(sAviOpenFile);
  if (Cancel.Now()) return;
  Progress->SetText(sAviOpeningStream);
  if (AVIFileGetStream(Avi.File, &Avi.Stream, streamtypeVIDEO, 0) != AVIERR_OK)
    throw Exception(sAviOpenStream);
  if (Cancel.Now()) return;
  Progress->SetText(sAviScanningInfo);
  AVISTREAMINFOA Info{};
  if (AVIStreamInfo(Avi.Stream, &Info, sizeof(Info)) != AVIERR_OK)
    throw Exception(sAviStreamInfo);
  const Word Delay = AviFrameDelay(Info.dwScale, Info.dwRate);
  LONG FormatSize = 0;
  if (AVIStreamReadFormat(Avi.Stream, 0, nullptr, &FormatSize) != AVIERR_OK || FormatSize < 0)
    throw Exception(sAviFormatSize);
  std::vector<uint8_t> StreamFormat(static_cast<size_t>(FormatSize));
  if (Cancel.Now()) return;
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
  if (Cancel.Now()) return;
  Progress->SetText(sAviReadingFrames);
  // Every frame must have the stream's frame size.
  LONG Width = 0;
  LONG Height = 0;
  if (StreamFormat.size() >= sizeof(BITMAPINFOHEADER)) {
    BITMAPINFOHEADER Stream;
    std::memcpy(&Stream, StreamFormat.data(), sizeof(Stream));
    Width = Stream.biWidth;
    Height = Stream.biHeight < 0 ? -Stream.biHeight : Stream.biHeight;
  }
  const int64_t Last = int64_t(Info.dwLength) - 1;
  // The animation holds each frame as a raster of a byte a pixel: a clip
  // whose frames would take more than the memory there is is refused
  // before the frame reader, which holds a whole frame, is made. However
  // little of the file a frame takes, the time it costs is the progress's
  // to show and the user's to cancel. The file reader holds a stream's
  // frame to 16 M pixels and its frames to a 32-bit count, so the product
  // fits.
  try {
    TDecodeBudget Budget;
    Budget.Take(int64_t{Width} * Height * (Last + 1));
  } catch (const EOutOfMemory&) {
    throw EAviTooLarge(
        Format(sAviTooLargeForMemory, {ExtractFileName(FileName), Last + 1, Width, Height}));
  }
  Avi.Frames = AVIStreamGetFrameOpen(Avi.Stream, nullptr);
  if (Avi.Frames == nullptr) {
    // Compressed video no decoder takes is refused by its code.
    DWORD Compression = BI_RGB;
    if (StreamFormat.size() >= sizeof(BITMAPINFOHEADER))
      std::memcpy(&Compression, StreamFormat.data() + offsetof(BITMAPINFOHEADER, biCompression),
                  sizeof(Compression));
    if (Compression > BI_BITFIELDS)
      throw Exception(Format(sAviNoDecoder, {CodecName(Compression)}));
    throw Exception(sAviStartDecompression);
  }
  if (Cancel.Now()) return;

  // Each frame takes two steps: for the palette, then to become a frame.
  Progress->SetBarRange(0, static_cast<Integer>(std::clamp<int64_t>(2 * Last + 1, 0, 0x7FFFFFFF)));
  Progress->SetText(Format(sAviDecompressing, {Last}));
  // Frame p's rows, 24 bits a pixel, into Into (made the frame's size when
  // it is not); false when Cancel stopped it. Each frame's BMP image is
  // written over the one before, in the same memory, and a 24-bit frame's
  // rows are decoded from it straight into Into; other depths become 24
  // bits through a bitmap.
  TMemoryStream Bmp;
  const auto ReadFrame = [&](int64_t p, TStoredBlock& Into) -> bool {
    const auto* Dib =
        static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(Avi.Frames, static_cast<LONG>(p)));
    // The frame belongs to the reader until its next call: its BMP image is
    // made at once, from a copy whose colours the stream's may replace.
    AviFrameToBmp(Dib, sAviDecompressFrame, Bmp);
    char* const BmpDib = static_cast<char*>(Bmp.GetMemory()) + sizeof(BITMAPFILEHEADER);
    BITMAPINFOHEADER Header;
    std::memcpy(&Header, BmpDib, sizeof(Header));
    const LONG FrameHeight = Header.biHeight < 0 ? -Header.biHeight : Header.biHeight;
    if (Width == 0) {
      Width = Header.biWidth;
      Height = FrameHeight;
    }
    if (Header.biWidth != Width || FrameHeight != Height) throw Exception(sAviDecompressFrame);
    CopyStreamColors(BmpDib, StreamFormat.data(), StreamFormat.size());
    const int64_t Pixels = int64_t{Width} * Height;
    const auto Bytes = static_cast<size_t>(DibStride(Width, 24) * Height);
    if (Into.Size() != Bytes) Into = CheckedAlloc([&] { return TStoredBlock(Bytes); });
    if (Header.biBitCount == 24) {
      ReadBmp(Bmp, [&](const TDibImage& Image) {
        if (size_t(Image.RowBytes() * Image.Height()) != Bytes)
          throw Exception(sAviDecompressFrame);
        return Into.Data();
      });
      if (Cancel.After(Pixels)) return false;
    } else {
      TBitmap Bitmap;
      Bitmap.LoadFromStream(&Bmp);
      if (Cancel.After(Pixels)) return false;
      Bitmap.SetPixelFormat(pf24bit);
      std::memcpy(Into.Data(), Bitmap.GetScanLine(Height - 1), Bytes);
    }
    return !Cancel.After(Pixels);
  };

  // The palette, from the colours of every frame. The frames read for it
  // are kept while the memory there is holds them beside the animation
  // they become, so each is decoded once; those past it are read again,
  // into one spare block. The blocks are those documents keep their rasters
  // in: on large pages once there are many, so that the frames kept cost a
  // page fault per 2 MB.
  std::unique_ptr<TAviPalette> Palette;
  std::vector<TStoredBlock> Kept;
  TStoredBlock Spare;
  TDecodeBudget KeptMemory;
  bool Keeping = true;
  try {
    KeptMemory.Take(int64_t{Width} * Height * (Last + 1));
  } catch (const EOutOfMemory&) {
    Keeping = false;
  }
  for (int64_t p = 0; p <= Last; ++p) {
    if (Cancel.Now()) return;
    Progress->SetText(sAviReadingPalette);
    TStoredBlock Frame = Keeping ? TStoredBlock() : std::move(Spare);
    if (!ReadFrame(p, Frame)) return;
    if (Palette == nullptr)
      Palette = std::make_unique<TAviPalette>(int64_t{Width} * Height * (Last + 1), Width);
    if (!Palette->Sample({Frame.Data(), Width, Height}, Cancel)) return;
    Progress->StepBar();
    if (Keeping) {
      try {
        KeptMemory.Take(int64_t(Frame.Size()));
        CheckedAlloc([&] { Kept.push_back(std::move(Frame)); });
      } catch (const EOutOfMemory&) {
        Keeping = false;
      }
    }
    if (Frame.Data() != nullptr) Spare = std::move(Frame);
  }
  if (Palette == nullptr) return;
  Palette->Make();

  const bool Dither = DitherChosen();
  for (int64_t p = 0; p <= Last; ++p) {
    if (Cancel.Now()) return;
    TStoredBlock Frame;
    if (p < int64_t(Kept.size()))
      Frame = std::move(Kept[size_t(p)]);
    else if (!ReadFrame(p, Spare))
      return;
    const TStoredBlock& Rows = Frame.Data() != nullptr ? Frame : Spare;
    Progress->SetText(Format(sAviCreatingFrame, {p}));
    Progress->StepBar();
    if (Cancel.Now()) return;
    const std::unique_ptr<TBitmap> Reduced =
        Palette->Reduce({Rows.Data(), Width, Height}, Dither, Cancel);
    if (Reduced == nullptr) return;
    Frame = TStoredBlock();
    const Integer Index = Image->AddFrame(Reduced.get());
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

// The temporary GIF deleted on every way out, a failed save or load included.
class TTempFileScope {
 public:
  explicit TTempFileScope(std::string FileName) : FFileName(std::move(FileName)) {}
  ~TTempFileScope() { DeleteFile(FFileName); }
  TTempFileScope(const TTempFileScope&) = delete;
  TTempFileScope& operator=(const TTempFileScope&) = delete;

 private:
  std::string FFileName;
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
  try {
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
    std::string Refusal;
    try {
      ImportAviToGif(Image.get(), FileName, &Progress);
    } catch (const EAviTooLarge& E) {
      Refusal = E.Message;
    }
    Cancelled = Refusal.empty() && Progress.Cancelled();
    if (!Refusal.empty()) {
      MessageDlg(Refusal, mtWarning, TMsgDlgButtons{mbOK});
    } else if (!Cancelled) {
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
          const TTempFileScope Temp(TempName);
          const bool Saved = SaveGifFile(Image.get(), TempName, false, false, Host.SwatchColor);
          // The animation is opened from its file: the one built here
          // goes first, so the two never take memory together.
          Image.reset();
          if (Saved && Host.LoadAnimation && Host.LoadAnimation(TempName)) {
            if (Host.MarkUntitledModified) Host.MarkUntitledModified();
            Loaded = true;
          }
        }
      }
    }
  } catch (...) {
    // A failure passes on to the application's handler, the window set
    // right and the status bar cleared as after any import.
    Status(Host, "", 2);
    Status(Host, "", 1);
    throw;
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
