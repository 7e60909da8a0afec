/*
 * Builds and tears down the GIF document and carries its settings, frame list and cached
 * renderings. The unit start-up and shutdown are counted under one lock, so the format is
 * registered with the picture holder and the clipboard only once. Construction creates the frame
 * list, header and painter list, then clears. The destructor silences the handlers and cuts
 * painters off from the document before it frees what it owns. Changes to frames, size, palette or
 * paint options drop the cached bitmap and report through Changed, while KeepRendering bounds how
 * many frames keep renderings of their own.
 */
#include "gif/gif_image.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "gif/gif_common.h"
#include "gif/gif_extensions.h"
#include "gif/gif_messages.h"
#include "gif/gif_painter.h"
#include "gif/gif_source.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/clipboard_formats.h"
#include "platform/rtl/never_destroyed.h"
#include "platform/user/clipboard.h"

namespace gif {

PLAT_IMPLEMENT_CLASS(TGIFImage, TGraphic, &NewObject<TGIFImage>)

// ---- Unit start-up and shutdown ----

namespace {

// Kept in a never-destroyed wrapper, so the lock stays usable however late FinalizeGIFUnit runs.
TNeverDestroyed<std::mutex> UnitLock;
// Start-ups minus shutdowns: only the step from 0 to 1 registers, and only the step from 1 to 0
// unregisters.
int UnitCount = 0;

// Bits per pixel of the display, from a device context compatible with it.
int DisplayColorDepth() {
  HDC DC = CreateCompatibleDC(nullptr);
  // Without a device context the display is taken as 32 bits, so no dithering is assumed.
  if (DC == nullptr) return 32;
  // The depth is bits per plane times planes, which also covers planar displays.
  const int Bits = GetDeviceCaps(DC, BITSPIXEL) * GetDeviceCaps(DC, PLANES);
  DeleteDC(DC);
  return Bits;
}

}  // namespace

void InitializeGIFUnit() {
  std::lock_guard<std::mutex> Guard(UnitLock);
  // Post-increment: only the caller that finds 0 goes on to register.
  if (UnitCount++ > 0) return;
  TPicture::RegisterFileFormat("gif", "GIF Image", TGIFImage::StaticClass());
  GIFClipboardFormat = static_cast<Word>(RegisterClipboardFormat("GIF Image"));
  TPicture::RegisterClipboardFormat(GIFClipboardFormat, TGIFImage::StaticClass());
  // The window system's clipboard, unless a caller put its own in place.
  if (!GIFClipboard.SetData)
    GIFClipboard.SetData = [](Word Format, HANDLE Data) {
      return SetClipboardData(Format, Data) != nullptr;
    };
  if (!GIFClipboard.GetData) GIFClipboard.GetData = [](Word Format) { return GetClipboardData(Format); };
  // A display of 8 bits per pixel or fewer turns dithering on by default.
  GIFDisplayNeedsDither = DisplayColorDepth() < 9;
  GIFAutoDither = GIFDisplayNeedsDither;
}

void FinalizeGIFUnit() {
  std::lock_guard<std::mutex> Guard(UnitLock);
  // A shutdown with no start-up left does nothing, so the count never goes below zero.
  if (UnitCount == 0 || --UnitCount > 0) return;
  FreeExtensionRegistries();
  TPicture::UnregisterGraphicClass(TGIFImage::StaticClass());
}

// ---- TGIFImage ----

TGIFImage::TGIFImage()
    : FImages(new TGIFImageList(this)),
      FHeader(new TGIFHeader(this)),
      FPainters(new TThreadList),
      FDrawOptions(GIFDefaultPaintOptions),
      FColorReduction(GIFDefaultReductionMethod),
      FReductionBits(GIFDefaultQuantizeBits),
      FDitherMode(GIFDefaultDitherMethod),
      FCompression(GIFDefaultEncoderKind),
      FThreadPriority(GIFDefaultPainterPriority),
      FAnimationSpeed(GIFDefaultPlaySpeedPercent) {
  // Clear leaves the header prepared and the palette empty, the same state every later Clear
  // gives.
  Clear();
}

TGIFImage::~TGIFImage() {
  *FAlive = false;
  // No handler runs while the document dies: freeing a frame beyond the
  // screen grows it with warnings, and clearing reports changes.
  OnWarning = nullptr;
  OnChange = nullptr;
  OnProgress = nullptr;
  // Painters are stopped before anything they draw from is freed. Those still on the list then
  // lose their document pointer under the list lock.
  StopAllPainters();
  // Synchronous painters still playing further up the stack must not touch
  // the document any more.
  TList* Painters = FPainters->LockList();
  for (Integer i = Painters->GetCount() - 1; i >= 0; --i)
    static_cast<TGIFPainter*>(Painters->Get(i))->FImage = nullptr;
  FPainters->UnlockList();
  FShowPainter = nullptr;
  // Clear still uses FImages and FHeader, so it must run before they are deleted.
  Clear();
  delete FPainters;
  FPainters = nullptr;
  delete FImages;
  FImages = nullptr;
  delete FHeader;
  FHeader = nullptr;
  DeleteBitmap();
  if (FGlobalPalette != nullptr) DeleteObject(FGlobalPalette);
}

void TGIFImage::Clear() {
  StopAllPainters();
  DropDrawBitmap();
  // The rasters go back to the runtime's block store, which keeps their
  // regions for the next load.
  FImages->Clear();
  FKeptCodings.clear();
  FSource.reset();
  FHeader->GetColorMap()->Clear();
  FHeader->SetWidth(0);
  FHeader->SetHeight(0);
  FHeader->Prepare();
  SetPalette(nullptr);
}

Integer TGIFImage::AddFrame(TPersistent* Source) {
  Integer Index;
  if (auto* Frame = dynamic_cast<TGIFSubImage*>(Source)) {
    // The frame pointer itself is added, not copied.
    Index = FImages->Add(Frame);
  } else if (Is<TGraphic>(Source)) {
    // Any other graphic is converted into a new frame. The unique_ptr frees that frame if Assign
    // throws.
    std::unique_ptr<TGIFSubImage> Frame(new TGIFSubImage(this));
    Frame->Assign(Source);
    Index = FImages->Add(Frame.release());
  } else {
    RaiseGIFException(sUnsupportedClass);
  }
  FreeBitmap();
  Changed(this);
  return Index;
}

Byte TGIFImage::GetVersion() const {
  Byte Version = 0;
  for (Integer i = 0; i < FImages->GetCount(); ++i) {
    Version = std::max(Version, FImages->FrameAt(i)->RequiredVersion());
    // 89a is the highest version, so the walk stops once a frame needs it. For example, frames
    // needing 1, 2, 1 stop at the second.
    if (Version >= 2) break;
  }
  return Version;
}

Integer TGIFImage::GetBitsPerPixel() const {
  const Integer Global = FHeader->GetBitsPerPixel();
  // Counts down from 8 over depths above the global map's. With a 4-bit global map and one 6-bit
  // local map, 8 and 7 find none, so 6 is returned.
  for (Integer Bits = 8; Bits > Global; --Bits)
    if (FLocalMapsOfBits[Bits] > 0) return Bits;
  return Global;
}

bool TGIFImage::HasTransparentFrame() const {
  for (Integer i = 0; i < FImages->GetCount(); ++i) {
    TGIFGraphicControlExtension* GCE = FImages->FrameAt(i)->GetGraphicControlExtension();
    if (GCE != nullptr && GCE->GetTransparent()) return true;
  }
  return false;
}

void TGIFImage::SetPaintOptions(TPaintOptions Value) {
  if (Value == FDrawOptions) return;
  // The lock keeps FShowPainter steady while it is told to stop.
  FPainters->LockList();
  if (FShowPainter != nullptr) FShowPainter->Stop();
  FPainters->UnlockList();
  FDrawOptions = Value;
  DropRenderings();
  Changed(this);
}

void TGIFImage::DropRenderings() {
  FreeBitmap();
  SetPalette(nullptr);
  for (Integer i = 0; i < FImages->GetCount(); ++i) {
    TGIFSubImage* Frame = FImages->FrameAt(i);
    Frame->FreeBitmap();
    Frame->SetPalette(nullptr);
  }
  // A lone frame's local colours serve better as the global map.
  if (GetGlobalColorMap()->GetCount() == 0 && FImages->GetCount() == 1) {
    TGIFSubImage* Frame = FImages->FrameAt(0);
    GetGlobalColorMap()->Assign(Frame->GetColorMap());
    Frame->GetColorMap()->Clear();
  }
}

void TGIFImage::SetQuantizeBits(Integer Value) {
  if (Value < 3 || Value > 8) RaiseGIFException(sInvalidBitsPerPixel);
  FReductionBits = Value;
}

bool TGIFImage::UseDither() const {
  return (FDrawOptions & poDither) != 0 && ((FDrawOptions & poAutoDither) == 0 || GIFAutoDither);
}

void TGIFImage::ReportWarning(TObject* Sender, Integer Severity, const std::string& Message) {
  if (OnWarning) OnWarning(Sender, Severity, Message);
}

void TGIFImage::FreeBitmap() {
  if (FBitmap == nullptr) return;
  bool Target = false;
  FPainters->LockList();
  // If the show painter draws onto this bitmap's canvas, StopDrawPainter stops it and frees the
  // bitmap. Otherwise the bitmap is deleted directly.
  Target = FShowPainter != nullptr && FShowPainter->GetCanvas() == FBitmap->GetCanvas();
  FPainters->UnlockList();
  if (Target)
    StopDrawPainter();
  else
    DeleteBitmap();
}

void TGIFImage::DeleteBitmap() {
  delete FBitmap;
  FBitmap = nullptr;
}

void TGIFImage::KeepRendering(TGIFSubImage* Frame) {
  // Frames to drop are collected under the lock but freed after it is released, so their freeing
  // does not run under FRenderedLock.
  std::vector<TGIFSubImage*> Dropped;
  {
    std::lock_guard<std::mutex> Guard(FRenderedLock);
    // A frame already listed moves to the end as the most recent, rather than appearing twice.
    const auto It = std::find(FRendered.begin(), FRendered.end(), Frame);
    if (It != FRendered.end()) FRendered.erase(It);
    FRendered.push_back(Frame);
    // With kKeptRenderings at 4, rendering a fifth frame drops the earliest one listed.
    while (FRendered.size() > kKeptRenderings) {
      Dropped.push_back(FRendered.front());
      FRendered.erase(FRendered.begin());
    }
  }
  for (TGIFSubImage* Old : Dropped) {
    Old->FreeBitmap();
    Old->FreeMask();
  }
}

void TGIFImage::ForgetRendering(TGIFSubImage* Frame) {
  std::lock_guard<std::mutex> Guard(FRenderedLock);
  const auto It = std::find(FRendered.begin(), FRendered.end(), Frame);
  if (It != FRendered.end()) FRendered.erase(It);
}

bool TGIFImage::GetEmpty() { return FImages->GetCount() == 0; }

void TGIFImage::SetScreenSize(Integer Value, bool Horizontal) {
  for (Integer i = 0; i < FImages->GetCount(); ++i) {
    // Every frame must still fit. For example, a frame whose placement ends at 320 rejects a width
    // of 300.
    const TRect R = FImages->FrameAt(i)->PlacementRect();
    if (Value < (Horizontal ? R.Right : R.Bottom))
      RaiseGIFException(Horizontal ? sScreenWidthTooSmall : sScreenHeightTooSmall);
  }
  // The descriptor holds a Word, so values outside 0..65535 raise a range error. With frames
  // present, a negative value fails the frame check first.
  if (Value < 0 || Value > 0xFFFF) throw ERangeError("Range check error");
  // Setting the current size frees no bitmap and fires no change event.
  if (Value == (Horizontal ? GetWidth() : GetHeight())) return;
  if (Horizontal)
    FHeader->SetWidth(static_cast<Word>(Value));
  else
    FHeader->SetHeight(static_cast<Word>(Value));
  FreeBitmap();
  Changed(this);
}

HPALETTE TGIFImage::GetPalette() {
  // The first frame asks back here when its local map is empty; a second
  // visit means there are no colours anywhere.
  if (FIsInsideGetPalette) RaiseGIFException(sNoColorTable);
  // The guard resets the flag on every return or throw below.
  FIsInsideGetPalette = true;
  struct Reset {
    bool& Flag;
    ~Reset() { Flag = false; }
  } Guard{FIsInsideGetPalette};

  // Preference order: the bitmap's palette, then the cached global palette, then a web-safe
  // palette when dithering, then the first frame's palette when the global map is empty, else one
  // built from the global map.
  if (FBitmap != nullptr && FBitmap->GetPalette() != nullptr) return FBitmap->GetPalette();
  if (FGlobalPalette != nullptr) return FGlobalPalette;
  if (UseDither()) {
    FGlobalPalette = WebSafePalette();
  } else if (GetGlobalColorMap()->GetCount() == 0) {
    // This palette is not cached here, and an empty document gives nullptr.
    return FImages->GetCount() == 0 ? nullptr : FImages->FrameAt(0)->GetPalette();
  } else {
    FGlobalPalette = GetGlobalColorMap()->ToPalette();
  }
  return FGlobalPalette;
}

void TGIFImage::SetPalette(HPALETTE Value) {
  // Passing the held handle again is ignored, so it is never deleted while still kept.
  if (Value == FGlobalPalette) return;
  if (FGlobalPalette != nullptr) DeleteObject(FGlobalPalette);
  FGlobalPalette = Value;
  // A cached bitmap with a different palette no longer matches, so it is freed and the palette
  // marked modified.
  if (FBitmap != nullptr && Value != FBitmap->GetPalette()) {
    FreeBitmap();
    SetPaletteModified(true);
    Changed(this);
  }
}

void TGIFImage::Changed(TObject* Sender) {
  // The document is marked modified before the handler runs, so the handler already sees the flag
  // set.
  FModified = true;
  if (OnChange) OnChange(Sender);
}

void TGIFImage::Assign(TPersistent* Source) {
  if (Source == this) return;
  if (Source == nullptr) {
    Clear();
    return;
  }
  if (auto* Image = dynamic_cast<TGIFImage*>(Source)) {
    AssignImage(Image);
    return;
  }
  // Clear comes first, so the converted frame becomes the only one.
  Clear();
  std::unique_ptr<TGIFSubImage> Frame(new TGIFSubImage(this));
  try {
    Frame->Assign(Source);
  } catch (EConvertError&) {
    Frame.reset();
    inherited::Assign(Source);
    return;
  }
  AddFrame(Frame.release());
}

void TGIFImage::AssignImage(TGIFImage* Source) {
  Clear();
  // The copy reports through the source's handlers; afterwards this
  // document has none.
  OnProgress = Source->OnProgress;
  OnWarning = Source->OnWarning;
  const TRect NoRect{};
  Progress(this, psStarting, 0, false, NoRect, sCopying);
  try {
    FHeader->Assign(Source->FHeader);
    // The copy codes its frames as the source would write them.
    FSource = Source->FSource;
    FCompactCoding = Source->FCompactCoding;
    FThreadPriority = Source->FThreadPriority;
    FBackgroundColor = Source->FBackgroundColor;
    FDrawOptions = Source->FDrawOptions;
    FColorReduction = Source->FColorReduction;
    FDitherMode = Source->FDitherMode;
    OnPlayStart = Source->OnPlayStart;
    OnFramePaint = Source->OnFramePaint;
    OnFramePainted = Source->OnFramePainted;
    OnLoopStart = Source->OnLoopStart;
    OnPlayEnd = Source->OnPlayEnd;
    // Progress is (i + 1) * 100 / Count, so 3 of 4 frames reports 75. With no frames the loop
    // never divides.
    const Integer Count = Source->FImages->GetCount();
    for (Integer i = 0; i < Count; ++i) {
      std::unique_ptr<TGIFSubImage> Frame(new TGIFSubImage(this));
      Frame->Assign(Source->FImages->FrameAt(i));
      AddFrame(Frame.release());
      Progress(this, psRunning, static_cast<Byte>((i + 1) * 100 / Count), false, NoRect, sCopying);
    }
  } catch (...) {
    Progress(this, psEnding, 0, false, NoRect, sCopying);
    // The borrowed handlers are dropped on both the failing and the normal path.
    OnProgress = nullptr;
    OnWarning = nullptr;
    throw;
  }
  Progress(this, psEnding, 100, false, NoRect, sCopying);
  OnProgress = nullptr;
  OnWarning = nullptr;
}

}  // namespace gif
