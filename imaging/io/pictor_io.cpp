/*
 * Implements the core of TPictorIO: its lifetime, which image it works on, and the frames every
 * per-format load and save runs in. The component works on FPxBitmap, which it either owns
 * (FOwnsBitmap) or borrows from a view or caller. The attachment setters and view notifications
 * keep that pointer, the ownership flag and the view's listener consistent. A load opens a file or
 * reads an optional 12-byte stream header; RunLoad then calls the codec and applies the results in
 * a fixed order: empty check, mask into alpha, JPEG metadata, DPI, file name and type, background,
 * view refresh. Saves run PrepareSave, then write through the safe save or patch a stream header
 * after the codec, and every frame clears AbortFlag first and ends in DoFinishWork.
 */
#include "imaging/io/pictor_io.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_geometry.h"
#include "imaging/core/px_mask.h"
#include "imaging/core/px_resample.h"
#include "imaging/io/internal/decode_budget.h"
#include "imaging/io/jpeg_codec.h"
#include "imaging/io/tiff_codec.h"
#include "imaging/io/twain_params.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/buffered_stream.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/syncobjs.h"
#include "platform/user/queue.h"

namespace imaging {

PLAT_IMPLEMENT_CLASS(TPictorIO, TComponent, nullptr)

TPxPreviewsDialogRunner IOPreviewsDialog;

namespace {

// Raised inside the safe save when the codec raised the abort flag, so the
// old file stays; caught by the save frame.
struct TAbortedSave {};

// Four tag bytes, four zero bytes, then the data length as a little-endian 32-bit value at offset
// 8.
constexpr Integer kStreamHeaderSize = 12;

// The header's tag as text: at most 5 characters, ending at a zero byte.
std::string HeaderTag(const Byte* Header) {
  std::string Tag;
  // A saved tag is at most four characters followed by zeros, so it reads back as, for example,
  // "PCX2".
  for (Integer i = 0; i < 5 && Header[i] != 0; ++i) Tag += char(Header[i]);
  return Tag;
}

// Bytes 8 to 11, least significant first: 0xE8 0x03 0 0 gives 1000.
int64_t HeaderLength(const Byte* Header) {
  return int64_t(Cardinal(Header[8]) | Cardinal(Header[9]) << 8 | Cardinal(Header[10]) << 16 |
                 Cardinal(Header[11]) << 24);
}

const char* HeaderTagFor(TPxStreamHeaderKind Kind) {
  switch (Kind) {
    case shJpeg:
      return "JFIF";
    case shPcx:
      return "PCX2";
    case shTiff:
      return "TIFF";
    case shNone:
      break;
  }
  // shNone has no tag; the save frame asks for one only when a header kind is set.
  return "";
}

// Trunc of a resolution; false when it does not fit a resolution at all.
bool TruncDpi(double Value, Integer& Dpi) {
  // The test is negated so that NaN, which fails every comparison, is refused too.
  if (!(Value >= 0 && Value < double(INT_MAX))) return false;
  Dpi = static_cast<Integer>(std::trunc(Value));
  return true;
}

}  // namespace

// --- Construction ----------------------------------------------------------------------------

TPictorIO::TPictorIO(TComponent* AOwner)
    : TComponent(AOwner),
      FPreviewFont(std::make_unique<TFont>()),
      FPxBitmap(new TPxBitmap),
      FWorkerLock(std::make_unique<TCriticalSection>()) {
  FParams = std::make_unique<TIOParamsVals>(this);
  FTWainParams = std::make_unique<TPxTWainParams>(this);
}

// dynamic_cast<void*> finds the start of the complete object, which a descendant with more bases
// may not share with this pointer. Workers are waited for while every derived part is still alive;
// then the virtual destructor runs and the memory is freed.
void TPictorIO::operator delete(TPictorIO* IO, std::destroying_delete_t) {
  void* Memory = dynamic_cast<void*>(IO);
  IO->WaitThreads(false);
  IO->~TPictorIO();
  ::operator delete(Memory);
}

TPictorIO::~TPictorIO() {
  // A worker uses everything below; none may run past this point.
  WaitThreads(false);
  // Destruction that does not go through the class's own delete still waits above before these
  // members go.
  ReleaseAVI();
  DetachView();
  // A borrowed image belongs to the view or caller and is left alone.
  if (FOwnsBitmap) delete FPxBitmap;
}

// --- Attachment ----------------------------------------------------------------------------------

void TPictorIO::TakeOwnBitmap() {
  // Any previous own image is freed; the new one gets the stored dither method, and the attached
  // platform bitmap is forgotten.
  if (FOwnsBitmap) delete FPxBitmap;
  FPxBitmap = new TPxBitmap;
  FPxBitmap->SetBWDitherMethod(FBWDitherMethod);
  FOwnsBitmap = true;
  FAttachedBitmap = nullptr;
}

void TPictorIO::OwnBitmapAdopting(TBitmap* Bitmap) {
  // An own image is reused; a borrowed one is only dropped, never deleted.
  if (!FOwnsBitmap || FPxBitmap == nullptr) {
    FPxBitmap = new TPxBitmap;
    FPxBitmap->SetBWDitherMethod(FBWDitherMethod);
    FOwnsBitmap = true;
  }
  FAttachedBitmap = Bitmap;
  if (Bitmap != nullptr) FPxBitmap->AttachTBitmap(Bitmap, true);
}

// Nothing to do without a view; afterwards no listener or free notification points back at this
// component.
void TPictorIO::DetachView() {
  if (FAttachedPictor == nullptr) return;
  FAttachedPictor->RemoveChangeListener(FListenerHandle);
  FAttachedPictor->RemoveFreeNotification(this);
  FListenerHandle = kNoListener;
  FAttachedPictor = nullptr;
}

void TPictorIO::SetAttachedPictor(TPxView* Value) {
  // Setting the same view again keeps the listener and image as they are.
  if (Value == FAttachedPictor) return;
  DetachView();
  // The image in use may be the view's: it stays the view's, and the
  // component goes on with a fresh image of its own.
  TakeOwnBitmap();
  if (Value == nullptr) return;
  FAttachedPictor = Value;
  // The fresh own image made above is freed again when the view lends its own.
  if (TPxBitmap* ViewImage = Value->GetPxBitmap()) {
    delete FPxBitmap;
    FPxBitmap = ViewImage;
    FOwnsBitmap = false;
  } else {
    OwnBitmapAdopting(Value->GetBitmap());
  }
  // The free notification makes Notification run with opRemove when the view goes; the listener
  // reports image changes. DetachView removes both.
  Value->FreeNotification(this);
  FListenerHandle = Value->AddChangeListener(
      [this](TPxView* Sender, Integer Destroyed) { ViewChanged(Sender, Destroyed != 0); });
}

void TPictorIO::ViewChanged(TPxView* Sender, bool Destroyed) {
  // Only the attached view's reports count.
  if (Sender != FAttachedPictor) return;
  if (Destroyed) {
    // The listener record is gone with the view; so is its image.
    FListenerHandle = kNoListener;
    FAttachedPictor->RemoveFreeNotification(this);
    FAttachedPictor = nullptr;
    TakeOwnBitmap();
    return;
  }
  // The view may have swapped its image: the current one is borrowed again, or the view's platform
  // bitmap adopted.
  if (TPxBitmap* ViewImage = Sender->GetPxBitmap()) {
    if (FOwnsBitmap) delete FPxBitmap;
    FPxBitmap = ViewImage;
    FOwnsBitmap = false;
    FAttachedBitmap = nullptr;
  } else {
    OwnBitmapAdopting(Sender->GetBitmap());
  }
}

void TPictorIO::SetAttachedPxBitmap(TPxBitmap* Value) {
  // The view's listener goes first; a nullptr then stops here, leaving the view attached and the
  // image unchanged.
  if (FAttachedPictor != nullptr) {
    FAttachedPictor->RemoveChangeListener(FListenerHandle);
    FListenerHandle = kNoListener;
    if (Value == nullptr) return;
    DetachView();
  }
  // The caller's image replaces any own one, which is deleted.
  FAttachedBitmap = nullptr;
  if (FOwnsBitmap) delete FPxBitmap;
  FPxBitmap = Value;
  FOwnsBitmap = false;
}

void TPictorIO::SetAttachedBitmap(TBitmap* Value) {
  if (FAttachedPictor != nullptr) {
    FAttachedPictor->RemoveChangeListener(FListenerHandle);
    FListenerHandle = kNoListener;
    if (Value == nullptr) return;
    DetachView();
  }
  // Without a view, nullptr returns the component to a fresh own image.
  if (Value == nullptr) {
    TakeOwnBitmap();
    return;
  }
  OwnBitmapAdopting(Value);
}

void TPictorIO::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // Only the pointer is compared; the view is not called.
  if (Operation == opRemove && AComponent != nullptr && AComponent == FAttachedPictor) {
    // The view is past its own destructor: forget it without calling it.
    FListenerHandle = kNoListener;
    FAttachedPictor = nullptr;
    TakeOwnBitmap();
  }
}

void TPictorIO::ReadoptAttachedBitmap() {
  // Runs at the start of loads, saves and AcquireBitmap, so changes made to the platform bitmap
  // elsewhere are seen.
  if (FAttachedBitmap != nullptr && FPxBitmap != nullptr)
    FPxBitmap->AttachTBitmap(FAttachedBitmap, false);
}

TColor TPictorIO::GetBackground() const {
  return FAttachedPictor != nullptr ? FAttachedPictor->GetBackground() : FBackground;
}

void TPictorIO::SetBackground(TColor Value) {
  // With a view attached the background belongs to the view, so the write is dropped.
  if (FAttachedPictor == nullptr) FBackground = Value;
}

void TPictorIO::SetBWDitherMethod(Byte Value) {
  if (FPxBitmap != nullptr) FPxBitmap->SetBWDitherMethod(Value);
  // Kept so that each own image made later gets the same method.
  FBWDitherMethod = Value;
}

void TPictorIO::SetPreviewFont(TFont* Value) { FPreviewFont->Assign(Value); }

bool TPictorIO::GetParamsViewDpi(Integer& DpiX, Integer& DpiY) const {
  // Without a view, DpiX and DpiY are left untouched.
  if (FAttachedPictor == nullptr) return false;
  DpiX = FAttachedPictor->GetDpiX();
  DpiY = FAttachedPictor->GetDpiY();
  return true;
}

// --- Common operations ------------------------------------------------------------------------

void TPictorIO::DoFinishWork() {
  if (OnProgress) OnProgress(this, 100);
  if (OnFinishWork) OnFinishWork(this);
}

void TPictorIO::AssignParams(TObject* Source) {
  // A TPictorIO is checked first; any other object leaves the parameters unchanged.
  if (auto* IO = dynamic_cast<TPictorIO*>(Source))
    FParams->Assign(IO->GetParams());
  else if (auto* Params = dynamic_cast<TIOParamsVals*>(Source))
    FParams->Assign(Params);
}

void TPictorIO::UpdateAttached() {
  if (FAttachedPictor != nullptr) {
    // A view without a window handle gets no message, so nothing is refreshed from a worker.
    if (InWorkerThread()) {
      // The view's window belongs to its own thread: it updates and tells
      // the change there, so no handler of the view runs on a worker.
      if (FAttachedPictor->HandleAllocated())
        PostMessage(FAttachedPictor->GetHandle(), PictorIOUpdateMessage, 0, 0);
    } else {
      FAttachedPictor->Update();
      FAttachedPictor->ImageChange();
    }
  } else if (FAttachedBitmap != nullptr) {
    // A platform bitmap has no view to refresh; it is only marked modified.
    FAttachedBitmap->SetModified(true);
  }
}

void TPictorIO::DpiToView() {
  if (FAttachedPictor != nullptr) FAttachedPictor->SetDPI(FParams->DpiX, FParams->DpiY);
}

void TPictorIO::Finishing(const std::function<void()>& Body) {
  try {
    // DoFinishWork runs exactly once on either path; an exception from Body still reaches the
    // caller afterwards.
    Body();
  } catch (...) {
    DoFinishWork();
    throw;
  }
  DoFinishWork();
}

void TPictorIO::PrepareSave() {
  ReadoptAttachedBitmap();
  const TPxPixelKind Kind = FPxBitmap->GetPixelFormat();
  // The conversion is in place: the component's image itself becomes 24-bit.
  if (Kind != pxpk1Bit && Kind != pxpk24RGB && Kind != pxpkNone)
    FPxBitmap->SetPixelFormat(pxpk24RGB);
}

bool TPictorIO::DoPreviews(TIOPreviewsPages Pages) {
  bool Handled = false;
  // A handler that sets Handled replaces the dialog and counts as accepted.
  if (OnDoPreviews) OnDoPreviews(this, Handled);
  if (Handled) return true;
  if (FPxBitmap == nullptr) return false;
  PrepareSave();
  const bool Result = IOPreviewsDialog ? IOPreviewsDialog(this, Pages) : false;
  // The image may have changed, through PrepareSave's conversion or the dialog, so the view is
  // refreshed whatever the dialog returned.
  UpdateAttached();
  return Result;
}

void TPictorIO::AdjustDPI() {
  TIOParamsVals& P = *FParams;
  // Nothing to do when the resolutions already match, one is not positive, or there is no image.
  if (P.DpiX == P.DpiY || P.DpiX <= 0 || P.DpiY <= 0 || FPxBitmap == nullptr) return;
  ReadoptAttachedBitmap();
  Integer NewWidth = P.Width;
  Integer NewHeight = P.Height;
  bool Fits = true;
  // When the image is wider, the width's resolution wins. Width 1000 and height 500 at 300 x 150
  // dpi give a new height of 500 / 150 x 300 = 1000, with 300 dpi both ways; otherwise the
  // height's resolution sets a new width.
  if (P.Height < P.Width)
    Fits = TruncDpi(double(P.Height) / P.DpiY * P.DpiX, NewHeight);
  else
    Fits = TruncDpi(double(P.Width) / P.DpiX * P.DpiY, NewWidth);
  // A size the image cannot take (a resolution far apart from the other)
  // leaves the image as it is.
  if (!Fits || NewWidth <= 0 || NewHeight <= 0) return;
  // Params change only once the new size is known to fit, so a refused size leaves them as read.
  if (P.Height < P.Width)
    P.DpiY = P.DpiX;
  else
    P.DpiX = P.DpiY;
  P.Width = NewWidth;
  P.Height = NewHeight;

  // The alpha channel is copied aside, because Assign replaces the image it belongs to.
  std::unique_ptr<TPxBitmap> Alpha;
  if (FPxBitmap->HasAlphaChannel()) {
    Alpha = std::make_unique<TPxBitmap>();
    Alpha->Assign(FPxBitmap->GetAlphaChannel());
  }
  auto Target = std::make_unique<TPxBitmap>();
  if (FilteredAdjustDPI) {
    // Filtered resampling works on 24-bit pixels, so a paletted or 1-bit image is converted first.
    if (FPxBitmap->GetPixelFormat() != pxpk24RGB) FPxBitmap->SetPixelFormat(pxpk24RGB);
    Target->Allocate(NewWidth, NewHeight, pxpk24RGB);
    ResampleBitmap(FPxBitmap, Target.get(), rfFastLinear);
  } else {
    Target->Allocate(NewWidth, NewHeight, FPxBitmap->GetPixelFormat());
    ResampleNearest(FPxBitmap, Target.get());
    // Nearest sampling leaves the colour table behind.
    for (Integer i = 0; i < FPxBitmap->GetPaletteCount(); ++i)
      Target->SetPaletteEntry(i, FPxBitmap->GetPaletteEntry(i));
  }
  FPxBitmap->Assign(Target.get());
  Target.reset();
  if (Alpha) {
    TPxBitmap* NewAlpha = FPxBitmap->GetAlphaChannel();
    // The old alpha is resampled by nearest sampling into whatever channel the new image has.
    if (NewAlpha != nullptr) ResampleNearest(Alpha.get(), NewAlpha);
  }
}

void TPictorIO::DoAcquireBitmapEvent(TPxBitmap* ABitmap, bool& Handled) {
  if (OnAcquireBitmap) OnAcquireBitmap(this, ABitmap, Handled);
}

void TPictorIO::AcquireBitmap(TPxBitmap* ABitmap, TIOParamsVals*& ParamsOut) {
  ReadoptAttachedBitmap();
  bool Handled = false;
  DoAcquireBitmapEvent(ABitmap, Handled);
  // A handled acquisition leaves the image alone and ParamsOut unset.
  if (Handled) return;
  ParamsOut = FParams.get();
  if (FPxBitmap != nullptr) FPxBitmap->Assign(ABitmap);
  if (AutoAdjustDPI) AdjustDPI();
  UpdateAttached();
}

// --- The load frame ----------------------------------------------------------------------------

void TPictorIO::FailEmptyResult() {
  // A read that leaves no picture has failed, whatever its reader said.
  if (FPxBitmap->GetWidth() <= 0 || FPxBitmap->GetHeight() <= 0) SetAbortFlag(AbortFlag, true);
}

TPxCodecProgress TPictorIO::MakeProgress() {
  TPxCodecProgress Progress;
  Progress.OnProgress = OnProgress;
  Progress.Sender = this;
  // The codec shares the component's own flag through this pointer, so a stop raised by the caller
  // or by WaitThreads reaches it during the read.
  Progress.AbortFlag = &AbortFlag;
  return Progress;
}

void TPictorIO::RunLoad(TStream* Stream, const std::string& FileName, int64_t Size, bool Headed,
                        const TPxLoadFormat& Format,
                        const std::function<void(TPxLoadCall&)>& Codec) {
  TPxLoadCall Call;
  Call.Stream = Stream;
  Call.Size = Size;
  Call.Headed = Headed;
  Call.Progress = MakeProgress();
  // A previous picture's alpha must not survive into the new one.
  FPxBitmap->FreeAlphaChannel();
  Codec(Call);
  // Runs before the mask step, so an empty result is marked failed even when the codec left the
  // flag clear.
  FailEmptyResult();
  // The transparency becomes the alpha channel, when it fits the image. The
  // channel is a plane of its own beside the mask it is copied from: the
  // picture's whole cost is counted again with it, and a picture that would
  // then take more than the memory there is keeps no alpha and raises the
  // flag.
  if (Call.Mask && Call.Mask->GetWidth() == FPxBitmap->GetWidth() &&
      Call.Mask->GetHeight() == FPxBitmap->GetHeight() && FPxBitmap->GetWidth() > 0) {
    const Integer W = FPxBitmap->GetWidth(), H = FPxBitmap->GetHeight();
    try {
      plat::TDecodeBudget Budget;
      // The three Takes count the image, the mask and an 8-bit alpha plane together; the copy
      // happens only when all of them fit.
      Budget.Take(internal::ImageBytes(W, H, PxPixelKindBits[FPxBitmap->GetPixelFormat()]));
      Budget.Take(internal::ImageBytes(W, H, Call.Mask->GetBitsPerPixel()));
      Budget.Take(internal::ImageBytes(W, H, 8));
      if (TPxBitmap* Alpha = FPxBitmap->GetAlphaChannel()) Alpha->CopyFromTPxMask(Call.Mask.get());
    } catch (const EOutOfMemory&) {
      // On overflow the image keeps no partial alpha.
      FPxBitmap->FreeAlphaChannel();
      SetAbortFlag(AbortFlag, true);
    }
  }
  Call.Mask.reset();
  // Runs before AdjustDPI, because the EXIF step may replace the resolution that the adjustment
  // works from.
  if (Format.JpegMetadata) JpegMetadataAfterLoad(FParams.get());
  if (AutoAdjustDPI) AdjustDPI();
  // Stream loads pass an empty name.
  FParams->FileName = FileName;
  FParams->FileType = Format.FileType;
  if (Format.DpiToView) DpiToView();
  // A transparent GIF gives its transparent colour, else its background; with a view attached,
  // SetBackground ignores both.
  if (Format.GifBackground)
    SetBackground(RGBToTColor(FParams->GifTransparent ? FParams->GifTransparentColor
                                                      : FParams->GifBackground));
  if (Format.PngBackground) SetBackground(RGBToTColor(FParams->PngBackground));
  UpdateAttached();
}

void TPictorIO::LoadFileFrame(const std::string& FileName, const TPxLoadFormat& Format,
                              const std::function<void(TPxLoadCall&)>& Codec) {
  SetAbortFlag(AbortFlag, false);
  if (FPxBitmap == nullptr) {
    DoFinishWork();
    return;
  }
  Finishing([&] {
    ReadoptAttachedBitmap();
    FParams->ResetInfo();
    if (Format.PngBackground) FParams->PngBackground = TColorToRGB(GetBackground());
    // A file that cannot be opened leaves the flag raised.
    SetAbortFlag(AbortFlag, true);
    // If opening raises, the flag stays set, and Finishing passes the exception on after
    // DoFinishWork.
    TBufferedFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
    SetAbortFlag(AbortFlag, false);
    RunLoad(&File, FileName, File.GetSize(), false, Format, Codec);
  });
}

bool TPictorIO::LoadStreamFrame(TStream* Stream, const TPxLoadFormat& Format,
                                const std::function<void(TPxLoadCall&)>& Codec) {
  SetAbortFlag(AbortFlag, false);
  if (FPxBitmap == nullptr) {
    DoFinishWork();
    // With no image the frame still finishes and reports the stream as accepted.
    return true;
  }
  bool Accepted = true;
  Finishing([&] {
    ReadoptAttachedBitmap();
    FParams->ResetInfo();
    const int64_t Start = Stream->GetPosition();
    const int64_t StreamSize = Stream->GetSize();
    int64_t DataStart = Start;
    int64_t Size = StreamSize - Start;
    int64_t End = -1;  // where a headed stream's data end
    bool Headed = false;
    // JPEG streams are always probed for a header; the others only with StreamHeaders set.
    const bool ReadHeader =
        Format.Header == shJpeg || (StreamHeaders && Format.Header != shNone);
    if (ReadHeader) {
      Byte Header[kStreamHeaderSize] = {};
      // A short read leaves an empty tag: JPEG then reads unheaded, while TIFF and PCX are
      // refused. Header starts zeroed, so a partial header's length comes only from the bytes
      // read.
      const bool Full = Stream->Read(Header, kStreamHeaderSize) == kStreamHeaderSize;
      const std::string Tag = Full ? HeaderTag(Header) : std::string();
      const int64_t Length = HeaderLength(Header);
      switch (Format.Header) {
        case shJpeg:
          // A JPEG without the tag is still read, from Start again.
          Headed = Tag == "JFIF";
          break;
        case shTiff:
          Headed = Tag == "TIFF";
          // TIFF streams must carry the header.
          Accepted = Headed;
          break;
        case shPcx:
          // Any tag beginning with PCX is accepted; only PCX2 marks the 12-byte header.
          Accepted = Tag.compare(0, 3, "PCX") == 0;
          Headed = Tag == "PCX2";
          if (Accepted && !Headed) {
            // The older 4-byte header: the data follow it and run to the end.
            DataStart = Start + 4;
            Size = StreamSize - DataStart;
          }
          break;
        case shNone:
          break;
      }
      if (Headed) {
        // Size is the header's length cut to what the stream holds: a length of 1000 with 600
        // bytes left gives 600, while End still points 1000 bytes on.
        DataStart = Start + kStreamHeaderSize;
        End = DataStart + Length;
        Size = std::min(Length, StreamSize - DataStart);
      }
      // When no header matched, this rewinds to Start.
      Stream->SetPosition(DataStart);
    }
    if (Accepted) {
      // Size is clamped, so a position past the stream's end passes 0.
      RunLoad(Stream, std::string(), std::max<int64_t>(Size, 0), Headed, Format, Codec);
      // The stream is left after the headed data whatever the codec consumed, so another object
      // can follow.
      if (End >= 0) Stream->SetPosition(End);
    } else {
      // Nothing is read from a refused stream.
      SetAbortFlag(AbortFlag, true);
    }
  });
  return Accepted;
}

// --- The save frame ----------------------------------------------------------------------------

std::unique_ptr<TPxMask> TPictorIO::AlphaAsMask() {
  if (FPxBitmap == nullptr || !FPxBitmap->HasAlphaChannel()) return nullptr;
  auto Mask = std::make_unique<TPxMask>();
  FPxBitmap->GetAlphaChannel()->CopyToTPxMask(Mask.get());
  return Mask;
}

void TPictorIO::SaveFileFrame(const std::string& FileName,
                              const std::function<void(TStream*, TPxCodecProgress&)>& Codec) {
  SetAbortFlag(AbortFlag, false);
  if (FPxBitmap == nullptr) {
    DoFinishWork();
    return;
  }
  Finishing([&] {
    PrepareSave();
    // A file that cannot be created leaves the flag raised.
    SetAbortFlag(AbortFlag, true);
    try {
      SafeSaveToFile(FileName, [&](TStream& Out) {
        // Cleared once the output stream exists, so from here on the flag reports only the codec.
        SetAbortFlag(AbortFlag, false);
        TPxCodecProgress Progress = MakeProgress();
        Codec(&Out, Progress);
        // Throwing out of the callback makes the safe save discard the new output.
        if (AbortFlagSet(AbortFlag)) throw TAbortedSave{};
      });
    } catch (const TAbortedSave&) {
      // The codec reported the failure; the old file is kept.
    } catch (...) {
      // The safe save's own failures (a failed write, naming the file and
      // the reason; a rename onto a folder) raise the flag too.
      SetAbortFlag(AbortFlag, true);
      // The flag stays raised, and Finishing runs DoFinishWork before the exception goes on.
      throw;
    }
  });
}

void TPictorIO::SaveStreamFrame(TStream* Stream, TPxStreamHeaderKind Header,
                                const std::function<void(TStream*, TPxCodecProgress&)>& Codec) {
  SetAbortFlag(AbortFlag, false);
  if (FPxBitmap == nullptr) {
    DoFinishWork();
    return;
  }
  Finishing([&] {
    PrepareSave();
    const bool Headed = StreamHeaders && Header != shNone;
    const int64_t Start = Stream->GetPosition();
    Byte Bytes[kStreamHeaderSize] = {};
    // A zeroed placeholder reserves the 12 bytes until the codec's length is known; left
    // unpatched, its empty tag makes a headed PCX load refuse the stream.
    if (Headed) Stream->WriteBuffer(Bytes, kStreamHeaderSize);
    TPxCodecProgress Progress = MakeProgress();
    Codec(Stream, Progress);
    // A failed PCX save keeps the zero placeholder.
    if (Headed && !(Header == shPcx && AbortFlagSet(AbortFlag))) {
      const int64_t End = Stream->GetPosition();
      // The length counts only the codec's bytes: Start 100 and End 1112 give 1000.
      const auto Length = static_cast<Cardinal>(End - Start - kStreamHeaderSize);
      const char* Tag = HeaderTagFor(Header);
      // At most four tag characters are copied; bytes 4 to 7 stay zero.
      std::memcpy(Bytes, Tag, std::min<size_t>(std::strlen(Tag), 4));
      for (Integer i = 0; i < 4; ++i) Bytes[8 + i] = Byte(Length >> (8 * i));
      // The header is rewritten in place, and the position returns to the end of the data.
      Stream->SetPosition(Start);
      Stream->WriteBuffer(Bytes, kStreamHeaderSize);
      Stream->SetPosition(End);
    }
  });
}

// --- JPEG metadata ------------------------------------------------------------------------------

void JpegMetadataAfterLoad(TIOParamsVals* Params) {
  // IPTC comes from the markers first, whether or not any EXIF is found.
  JpegMarkersToIptc(Params);
  const TPxMarkerList& Markers = *Params->JpegMarkers;
  for (Integer i = 0; i < Markers.MarkerCount(); ++i) {
    // Other APP1 blocks (XMP) come before the EXIF one in some files.
    if (Markers.GetMarkerType(i) != 0xE1) continue;
    // An APP1 block the EXIF parser rejects is skipped and the next one tried; the first accepted
    // one ends the loop.
    if (!LoadEXIFFromBuffer(Markers.GetMarkerData(i), Markers.GetMarkerLength(i), Params))
      continue;
    // Only a density of 1 x 1 is replaced by the EXIF resolution.
    if (Params->DpiX == 1 && Params->DpiY == 1) {
      // Unit 3 counts per centimetre: 118 per centimetre times 2.54 is 299.72, truncated to 299
      // dpi.
      const double k = Params->ExifResolutionUnit == 3 ? 2.54 : 1.0;
      Integer X = 0;
      Integer Y = 0;
      // Both values must fit, or neither is written.
      if (TruncDpi(Params->ExifXResolution * k, X) && TruncDpi(Params->ExifYResolution * k, Y)) {
        Params->DpiX = X;
        Params->DpiY = Y;
      }
    }
    break;
  }
}

}  // namespace imaging
