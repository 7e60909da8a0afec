// The thumbnail view's image list, its two caches and synchronous loading.
#include <algorithm>
#include <exception>

#include "imaging/core/pictor_proc.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_dib.h"
#include "imaging/core/px_geometry.h"
#include "imaging/core/px_resample.h"
#include "imaging/core/px_virtual_dib_list.h"
#include "imaging/io/pictor_io.h"
#include "imaging/view/pictor_view.h"
#include "imaging/view/px_transition_effects.h"
#include "imaging/view/thumbnail_companion.h"
#include "imaging/view/thumbnail_loader.h"
#include "imaging/view/thumbnail_view.h"
#include "imaging/view/thumbnail_view_internal.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/decode_limits.h"
#include "platform/rtl/never_destroyed.h"
#include "platform/user/queue.h"

namespace imaging {

// Holds the view's ordered image records, each with a unique Id, an optional file name or ID,
// three captions and handles into two virtual DIB lists: the image cache for pixels and the
// display cache for drawn copies. Inserting and deleting shift the single and multi-selection with
// their images, record the kind and position of the change and notify listeners, which is how the
// companion follows the list. Images load on demand: GetImageBitmap calls LoadImage, which asks
// OnImageIDRequest or reads the file and stores through SetPxBitmap. A failure stores the
// placeholder and marks the record so it is not tried again.
PLAT_IMPLEMENT_CLASS(TPxMText, TObject, nullptr)
PLAT_IMPLEMENT_CLASS(TPictorMView, TPxView, &NewComponent<TPictorMView>)

plat::TCriticalSection& ThumbnailLoadLock() {
  // Never destroyed, so it stays usable by views torn down late in process exit.
  static plat::TNeverDestroyed<plat::TCriticalSection> Lock;
  return Lock;
}

// A caption starts with the owner's font and background; without an owner it keeps the defaults.
TPxMText::TPxMText(TPictorMView* Owner, Integer Position)
    : FFont(std::make_unique<TFont>()), FPosition(Position) {
  if (Owner) {
    FFont->Assign(Owner->GetFont());
    Background = Owner->GetBackground();
  }
}

TPxMText::~TPxMText() = default;

// Scales by the smaller of the two box ratios so both sides fit: 400x200 in a 100x100 box gives Z
// 0.25 and 100x50. Sides truncate but never drop below 1; an image with no size gets the box
// itself.
TSize FitThumbSize(Integer Width, Integer Height, Integer BoxWidth, Integer BoxHeight) {
  if (Width <= 0 || Height <= 0) return {BoxWidth, BoxHeight};
  double Z = std::min(double(BoxHeight) / Height, double(BoxWidth) / Width);
  return {std::max(1, Integer(Width * Z)), std::max(1, Integer(Height * Z))};
}

TPictorMView::TPictorMView(TComponent* AOwner)
    : TPxView(AOwner),
      FImageCache(std::make_unique<TPxVirtualDIBList>()),
      FDisplayCache(std::make_unique<TPxVirtualDIBList>()),
      FHorzParams(std::make_unique<TPxScrollBarParams>()),
      FVertParams(std::make_unique<TPxScrollBarParams>()),
      FWallPaper(std::make_unique<TPicture>()) {
  SetBounds(GetLeft(), GetTop(), 180, 90);
  FDrawDib = CallDrawDibOpen();
  FIO = std::make_unique<TPictorIO>(nullptr);
  FImageCache->SetMaxMappedItems(FImageCacheSize);
  FTransition = std::make_unique<TPxTransitionEffects>(this);
  FLoading = std::make_unique<TThumbLoading>();
}

TPictorMView::~TPictorMView() {
  // No worker may outlive what it reports to.
  EndStarter();
  StopLoading();
  // The companion goes first, while the view it listens to is whole.
  delete FMIO;
  FMIO = nullptr;
  delete FProc;
  FProc = nullptr;
  // The timer is killed only while a window handle exists to own it.
  if (FTimerActive && HandleAllocated()) KillTimer(GetHandle(), 1);
  FTimerActive = false;
  FPlaying = false;
  {
    // Records and cache items are freed under the lock; deselecting first writes back and releases
    // the selected bitmap before its cache item is deleted.
    plat::TCriticalSection& Lock = ThumbnailLoadLock();
    Lock.Enter();
    SetSelectedImage(-1);
    while (!FImages.empty()) DeleteImage(GetImageCount() - 1);
    FDestroying = true;
    Lock.Leave();
  }
  FTransition.reset();
  FIO.reset();
  CallDrawDibClose(FDrawDib);
}

// Made on first use and attached at once, which gives it one entry per existing image; the
// progress handler is copied now and SetOnProgress keeps it current.
TPictorMIO* TPictorMView::GetMIO() {
  if (!FMIO) {
    FMIO = new TPictorMIO(this);
    FMIO->SetAttachedMView(this);
    FMIO->OnProgress = FOnProgress;
  }
  return FMIO;
}

TPictorProc* TPictorMView::GetProc() {
  if (!FProc) {
    FProc = new TPictorProc(this);
    FProc->SetAttachedPictor(this);
    FProc->OnProgress = FOnProgress;
  }
  return FProc;
}

void TPictorMView::SetOnProgress(TPxProgressEvent Value) {
  FOnProgress = Value;
  if (FMIO) FMIO->OnProgress = Value;
  if (FProc) FProc->OnProgress = Value;
}

// Null outside 0 .. count - 1; the members use it as their range check.
TPictorMView::TImageRecord* TPictorMView::Record(Integer Index) const {
  if (Index < 0 || Index >= GetImageCount()) return nullptr;
  return FImages[size_t(Index)].get();
}

void TPictorMView::InsertImage(Integer Index) {
  // A running slide show is stopped before the list changes.
  Play(false);
  TLoadLockGuard Guard;
  auto Rec = std::make_unique<TImageRecord>();
  // Ids only grow, so a record can be told apart from the others after indexes shift.
  Rec->Id = FNextRecordId++;
  Rec->Background = GetBackground();
  for (Integer P = 0; P < 3; ++P) Rec->Texts[P] = std::make_unique<TPxMText>(this, P);
  // Negative inserts first, past the end appends: 4 images and Index 9 give At 4.
  Integer At = Index < 0 ? 0 : std::min(Index, GetImageCount());
  FImages.insert(FImages.begin() + At, std::move(Rec));
  // The selection follows its image, whose bitmap is written back there.
  if (FSelected >= At) ++FSelected;
  // Multi-selected indexes at or past the insert point shift the same way.
  for (Integer& M : FMultiSelected)
    if (M >= At) ++M;
  // Kind and index are set before notifying so listeners can read them.
  FLastChangeKind = 1;
  FLastChangeIndex = At;
  NotifyChangeListeners();
  Update();
}

bool TPictorMView::DeleteImage(Integer Index) {
  Play(false);
  TLoadLockGuard Guard;
  TImageRecord* Rec = Record(Index);
  if (!Rec) return false;
  // S is kept because SetSelectedImage(-1) clears the selection; deselecting first writes back the
  // selected bitmap while its cache item still exists.
  Integer S = FSelected;
  bool WasLast = Index == GetImageCount() - 1;
  SetSelectedImage(-1);
  if (Rec->Stored) FImageCache->Delete(Rec->Stored);
  if (Rec->Display) FDisplayCache->Delete(Rec->Display);
  FImages.erase(FImages.begin() + Index);
  // With S 2 of 4 images, deleting 0 selects 1, deleting 3 keeps 2, and deleting 2 keeps index 2,
  // now the next image. With S 3 of 4, deleting 3 selects the new last, 2. Emptying the list
  // selects -1.
  if (S >= 0) {
    if (Index == S && WasLast)
      SetSelectedImage(GetImageCount() - 1);
    else if (Index < S)
      SetSelectedImage(S - 1);
    else
      SetSelectedImage(std::min(S, GetImageCount() - 1));
  }
  // The multi-selection starts again from the image now selected.
  FMultiSelected.clear();
  if (FEnableMultiSelect && FSelected >= 0) FMultiSelected.push_back(FSelected);
  FLastChangeKind = 2;
  FLastChangeIndex = Index;
  NotifyChangeListeners();
  return true;
}

// Deleting from the end shifts no other record, and clearing the selection first means no
// reselection runs.
void TPictorMView::Clear() {
  TLoadLockGuard Guard;
  SetSelectedImage(-1);
  while (!FImages.empty()) DeleteImage(GetImageCount() - 1);
  Update();
}

void TPictorMView::StoreBitmap(TImageRecord* Rec, TPxBitmap* Bitmap) {
  TPxBitmap Converted;
  TPxBitmap* Source = Bitmap;
  // The store keeps 1-bit and 24-bit images only.
  if (Source->GetPixelFormat() != pxpk1Bit && Source->GetPixelFormat() != pxpk24RGB) {
    Converted.Assign(Source);
    Converted.ConvertPixelFormat(pxpk24RGB);
    Source = &Converted;
  }
  Integer W = Source->GetWidth();
  Integer H = Source->GetHeight();
  TPxBitmap Thumb;
  // Stored whole in normal mode, or when AlwaysFit is off and the image already fits the box;
  // otherwise fitted, with small images enlarged.
  bool Whole = StoreType == pxtNormal ||
               (!AlwaysFit && W <= FThumbWidth && H <= FThumbHeight);
  if (!Whole) {
    TSize Size = FitThumbSize(W, H, FThumbWidth, FThumbHeight);
    // A fitted size equal to the image's own stores it unscaled.
    if (Size.cx != W || Size.cy != H) {
      Thumb.Allocate(Size.cx, Size.cy, pxpk24RGB);
      // A 1-bit image is shrunk into gray in the 24-bit thumb; others use nearest sampling or the
      // chosen filter.
      if (Source->GetPixelFormat() == pxpk1Bit)
        ShrinkBilevelToGray(Source, 0, 0, &Thumb, H - 1, W - 1);
      else if (ThumbnailFilter == rfNone)
        ResampleNearest(Source, &Thumb);
      else
        ResampleBitmap(Source, &Thumb, ThumbnailFilter);
      Source = &Thumb;
    }
  }
  Rec->Stored = FImageCache->AddPxBitmap(Source);
  if (Rec->Stored && !Rec->Stored->View) {
    // A block the store could not map holds no pixels: no room either.
    FImageCache->Delete(Rec->Stored);
    Rec->Stored = nullptr;
  }
  if (!Rec->Stored) {
    // No room: a failed load, shown as the placeholder and not tried again.
    Rec->Failed = true;
    return;
  }
  // The original size kept is that of the incoming image, before any fitting.
  FImageCache->SetOriginalWidth(Rec->Stored, W);
  FImageCache->SetOriginalHeight(Rec->Stored, H);
}

void TPictorMView::SetPxBitmap(Integer Index, TPxBitmap* Bitmap) {
  TLoadLockGuard Guard;
  TImageRecord* Rec = Record(Index);
  if (!Rec || !Bitmap) return;
  bool Selected = Index == FSelected;
  // The selected image's checked-out bitmap is released without write-back, since its contents are
  // being replaced.
  if (Selected && FSelectedBitmap) {
    FImageCache->ReleaseTBitmap(FSelectedBitmap, false);
    FSelectedBitmap = nullptr;
  }
  if (Rec->Stored) FImageCache->Delete(Rec->Stored);
  Rec->Stored = nullptr;
  // The old drawn copy no longer matches. Failed is reset so a new bitmap clears an earlier
  // failure, and an empty bitmap is marked failed.
  DropDisplayItem(Index);
  Rec->Failed = false;
  if (Bitmap->GetWidth() > 0 && Bitmap->GetHeight() > 0)
    StoreBitmap(Rec, Bitmap);
  else
    Rec->Failed = true;
  if (Selected) {
    // The selection gets the new image's bitmap, or none when storing failed.
    FSelectedBitmap = Rec->Stored ? FImageCache->GetTBitmap(Rec->Stored) : nullptr;
    NotifyChangeListeners();
  }
}

// A platform bitmap goes through the same storing path inside a wrapper.
void TPictorMView::SetImage(Integer Index, TBitmap* Bitmap) {
  if (!Bitmap) return;
  TPxBitmap Wrapper;
  Wrapper.AttachTBitmap(Bitmap, false);
  SetPxBitmap(Index, &Wrapper);
}

TBitmap* TPictorMView::GetImageBitmap(Integer Index) {
  TLoadLockGuard Guard;
  TImageRecord* Rec = Record(Index);
  if (!Rec) return nullptr;
  // Loads only when nothing is stored and no failure is recorded; the record is looked up again
  // afterwards rather than reusing the earlier pointer.
  if (!Rec->Stored && !Rec->Failed) LoadImage(Index);
  Rec = Record(Index);
  if (!Rec || !Rec->Stored) return nullptr;
  return FImageCache->GetTBitmap(Rec->Stored);
}

void TPictorMView::ReleaseBitmap(TBitmap* Bitmap, bool WriteBack) {
  TLoadLockGuard Guard;
  if (Bitmap) FImageCache->ReleaseTBitmap(Bitmap, WriteBack);
}

void TPictorMView::SetSelectedImage(Integer Index) {
  TLoadLockGuard Guard;
  if (FSelectedBitmap) {
    // The selected image may have been edited through Bitmap.
    FImageCache->ReleaseTBitmap(FSelectedBitmap, true);
    FSelectedBitmap = nullptr;
    DropDisplayItem(FSelected);
  }
  // An index outside the list deselects; a valid one may load the image at once through
  // GetImageBitmap.
  FSelected = Record(Index) ? Index : -1;
  if (FSelected >= 0) FSelectedBitmap = GetImageBitmap(FSelected);
  // No repaint is requested while the view is being destroyed.
  if (!FDestroying) Invalidate();
}

void TPictorMView::SetImageFileName(Integer Index, const std::string& FileName) {
  TLoadLockGuard Guard;
  if (TImageRecord* Rec = Record(Index)) {
    Rec->FileName = FileName;
    // A new file name clears the failure mark, so the file is read when next needed.
    Rec->Failed = false;
  }
}

std::string TPictorMView::GetImageFileName(Integer Index) const {
  TLoadLockGuard Guard;
  TImageRecord* Rec = Record(Index);
  return Rec ? Rec->FileName : std::string();
}

void TPictorMView::SetImageID(Integer Index, Integer ID) {
  TLoadLockGuard Guard;
  // A record with ID 0 or more is loaded through OnImageIDRequest, even when it also has a file
  // name.
  if (TImageRecord* Rec = Record(Index)) Rec->ID = ID;
}

Integer TPictorMView::GetImageID(Integer Index) const {
  TLoadLockGuard Guard;
  TImageRecord* Rec = Record(Index);
  return Rec ? Rec->ID : -1;
}

void TPictorMView::SetImageDelayTime(Integer Index, Integer Milliseconds) {
  TLoadLockGuard Guard;
  if (TImageRecord* Rec = Record(Index)) Rec->Delay = Milliseconds;
}

Integer TPictorMView::GetImageDelayTime(Integer Index) const {
  TLoadLockGuard Guard;
  TImageRecord* Rec = Record(Index);
  return Rec ? Rec->Delay : 0;
}

Integer TPictorMView::GetImageRow(Integer Index) const {
  TImageRecord* Rec = Record(Index);
  return Rec ? Rec->Row : 0;
}

Integer TPictorMView::GetImageCol(Integer Index) const {
  TImageRecord* Rec = Record(Index);
  return Rec ? Rec->Col : 0;
}

Integer TPictorMView::GetImageX(Integer Index) const {
  TImageRecord* Rec = Record(Index);
  return Rec ? Rec->X : 0;
}

Integer TPictorMView::GetImageY(Integer Index) const {
  TImageRecord* Rec = Record(Index);
  return Rec ? Rec->Y : 0;
}

void TPictorMView::SetImageOriginalWidth(Integer Index, Integer Value) {
  TLoadLockGuard Guard;
  TImageRecord* Rec = Record(Index);
  if (Rec && Rec->Stored) FImageCache->SetOriginalWidth(Rec->Stored, Value);
}

void TPictorMView::SetImageOriginalHeight(Integer Index, Integer Value) {
  TLoadLockGuard Guard;
  TImageRecord* Rec = Record(Index);
  if (Rec && Rec->Stored) FImageCache->SetOriginalHeight(Rec->Stored, Value);
}

Integer TPictorMView::GetImageOriginalWidth(Integer Index) {
  TLoadLockGuard Guard;
  TImageRecord* Rec = Record(Index);
  return Rec && Rec->Stored ? Rec->Stored->SourceWidth : 0;
}

Integer TPictorMView::GetImageOriginalHeight(Integer Index) {
  TLoadLockGuard Guard;
  TImageRecord* Rec = Record(Index);
  return Rec && Rec->Stored ? Rec->Stored->SourceHeight : 0;
}

Integer TPictorMView::GetImageWidth(Integer Index) {
  TLoadLockGuard Guard;
  TImageRecord* Rec = Record(Index);
  // The stored size, which for a fitted thumbnail differs from the original.
  return Rec && Rec->Stored ? FImageCache->WidthOfItem(Rec->Stored) : 0;
}

Integer TPictorMView::GetImageHeight(Integer Index) {
  TLoadLockGuard Guard;
  TImageRecord* Rec = Record(Index);
  return Rec && Rec->Stored ? FImageCache->HeightOfItem(Rec->Stored) : 0;
}

Integer TPictorMView::GetImageBitCount(Integer Index) {
  TLoadLockGuard Guard;
  TImageRecord* Rec = Record(Index);
  return Rec && Rec->Stored ? FImageCache->BitCountOfItem(Rec->Stored) : 0;
}

bool TPictorMView::IsImageLoaded(Integer Index) const {
  TLoadLockGuard Guard;
  TImageRecord* Rec = Record(Index);
  return Rec && Rec->Stored;
}

TPxMText* TPictorMView::GetImageText(Integer Index, Integer Position) const {
  TImageRecord* Rec = Record(Index);
  if (!Rec || Position < 0 || Position > 2) return nullptr;
  return Rec->Texts[Position].get();
}

Integer TPictorMView::TakeLastChange() {
  Integer Kind = FLastChangeKind;
  FLastChangeKind = 0;
  return Kind;
}

void TPictorMView::DropDisplayItem(Integer Index) {
  TLoadLockGuard Guard;
  TImageRecord* Rec = Record(Index);
  if (Rec && Rec->Display) {
    FDisplayCache->Delete(Rec->Display);
    Rec->Display = nullptr;
  }
}

void TPictorMView::FlushDisplayCache() {
  TLoadLockGuard Guard;
  for (Integer I = 0; I < GetImageCount(); ++I) DropDisplayItem(I);
}

bool TPictorMView::HasDisplayItem(Integer Index) const {
  TLoadLockGuard Guard;
  TImageRecord* Rec = Record(Index);
  return Rec && Rec->Display;
}

bool TPictorMView::LoadImage(Integer Index) {
  TLoadLockGuard Guard;
  TImageRecord* Rec = Record(Index);
  if (!Rec) return false;
  // Anything already stored returns true without reading.
  if (Rec->Stored) return true;
  // The ID takes precedence over the file name; a handler that gives no bitmap leaves the image to
  // the placeholder.
  if (Rec->ID >= 0) {
    TBitmap* Given = nullptr;
    if (OnImageIDRequest) OnImageIDRequest(this, Rec->ID, Given);
    if (Given) SetImage(Index, Given);
  } else if (!Rec->FileName.empty()) {
    TPxBitmap Image;
    bool Ok = false;
    // The shared reader is attached to a local bitmap for this read only.
    FIO->SetAttachedPxBitmap(&Image);
    // A thumbnail is read no larger than it needs to be.
    if (StoreType == pxtThumb)
      FIO->SetReduceBox(FThumbWidth, FThumbHeight);
    else
      FIO->SetReduceBox(0, 0);
    try {
      // The allowance lasts for the read only; a load in the view's own thread gets all of
      // LoadMemory.
      const plat::TDecodeAllowance Allowance(LoadMemory);
      FIO->LoadFromFile(Rec->FileName);
      // An aborted read or an empty picture counts as failed.
      Ok = !FIO->AbortFlag && Image.GetWidth() > 0 && Image.GetHeight() > 0;
    } catch (...) {
      // A missing or unreadable file raises; it is a failed load like any other.
      Ok = false;
    }
    FIO->SetAttachedPxBitmap(nullptr);
    if (Ok) {
      // The file's background color goes to the record before the pixels are stored.
      Rec->Background = FIO->GetBackground();
      SetPxBitmap(Index, &Image);
    }
  }
  Rec = Record(Index);
  if (Rec->Stored && !Rec->Failed) return true;
  // The placeholder stands for the image from now on.
  TPxBitmap Wrong;
  DrawWrongImage(&Wrong, Index);
  // An empty placeholder is not stored. Failed is set after SetPxBitmap, which clears it, so the
  // image is never loaded again.
  if (Wrong.GetWidth() > 0 && Wrong.GetHeight() > 0) SetPxBitmap(Index, &Wrong);
  Rec->Failed = true;
  return false;
}

void TPictorMView::DrawWrongImage(TPxBitmap* Bitmap, Integer Index) {
  if (OnWrongImage) {
    // A handler draws on a pre-allocated 24-bit box; setting Handled keeps its drawing.
    Bitmap->Allocate(FThumbWidth, FThumbHeight, pxpk24RGB);
    bool Handled = false;
    OnWrongImage(this, Bitmap, Index, Handled);
    if (Handled) return;
  }
  TBitmap Dib;
  Dib.SetPixelFormat(pf24bit);
  Dib.SetWidth(FThumbWidth);
  Dib.SetHeight(FThumbHeight);
  TCanvas* Canvas = Dib.GetCanvas();
  Canvas->GetBrush()->SetStyle(bsSolid);
  Canvas->GetBrush()->SetColor(clWhite);
  Canvas->FillRect(TRect{0, 0, FThumbWidth, FThumbHeight});
  TFont* Font = Canvas->GetFont();
  Font->SetName("Arial");
  // The font height follows the box so the mark fills it. For example, a box 100 wide and a glyph
  // 40 wide start at x 30, and the shadow sits 3 pixels right and down.
  Font->SetSize(FThumbHeight);
  Font->SetStyle(TFontStyles{fsBold});
  Integer W = Canvas->TextWidth("?");
  Integer H = Canvas->TextHeight("?");
  Canvas->GetBrush()->SetStyle(bsClear);
  Font->SetColor(TColor(0x808080));
  Canvas->TextOut((FThumbWidth - W) / 2 + 3, (FThumbHeight - H) / 2 + 3, "?");
  Font->SetColor(TColor(0xFF0000));
  Canvas->TextOut((FThumbWidth - W) / 2, (FThumbHeight - H) / 2, "?");
  Bitmap->AssignTBitmap(&Dib);
}

}  // namespace imaging
