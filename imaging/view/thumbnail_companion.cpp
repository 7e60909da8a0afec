// The thumbnail view's companion: one parameter set per image.
#include "imaging/view/thumbnail_companion.h"

#include <algorithm>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_geometry.h"
#include "imaging/core/px_resample.h"
#include "imaging/io/io_params.h"
#include "imaging/view/thumbnail_view.h"
#include "imaging/view/thumbnail_view_internal.h"
#include "platform/graphics/graphics_objects.h"

namespace imaging {

// Mirrors an attached thumbnail view's image list as owned parameter sets, one per image.
// Attaching registers a change listener. Each insert or delete the view reports through
// TakeLastChange and GetLastChangeIndex is repeated here, and every such change renumbers all
// entries to their positions. AcquireBitmap appends a bitmap to the view, optionally as a copy
// resampled to square pixels.
PLAT_IMPLEMENT_CLASS(TPictorMIO, TComponent, &NewComponent<TPictorMIO>)

TPictorMIO::TPictorMIO(TComponent* AOwner)
    : TComponent(AOwner), FPreviewFont(std::make_unique<TFont>()) {}

// Detaching removes the listener, so the view never calls back into a destroyed companion.
TPictorMIO::~TPictorMIO() { SetAttachedMView(nullptr); }

void TPictorMIO::SetAttachedMView(TPxView* Value) {
  TLoadLockGuard Guard;
  if (FView && FListener != kNoListener) FView->RemoveChangeListener(FListener);
  FListener = kNoListener;
  FView = Value;
  if (!FView) return;
  FListener = FView->AddChangeListener(
      [this](TPxView* Sender, Integer Destroyed) { ViewChanged(Sender, Destroyed); });
  // Entries are appended, each copying the last, until the counts agree; surplus entries stay in
  // place.
  if (auto* MView = dynamic_cast<TPictorMView*>(FView))
    while (GetParamsCount() < MView->GetImageCount()) InsertParams(GetParamsCount());
}

TIOParamsVals* TPictorMIO::GetParams(Integer Index) const {
  TLoadLockGuard Guard;
  if (Index < 0 || Index >= GetParamsCount()) return nullptr;
  return FParams[size_t(Index)].get();
}

void TPictorMIO::Renumber() {
  for (size_t I = 0; I < FParams.size(); ++I) {
    FParams[I]->TiffImageIndex = Integer(I);
    FParams[I]->GifImageIndex = Integer(I);
  }
}

void TPictorMIO::InsertParams(Integer Index) {
  TLoadLockGuard Guard;
  // Below 0 inserts first, past the count appends.
  Integer At = std::clamp(Index, 0, GetParamsCount());
  auto Entry = std::make_unique<TIOParamsVals>(nullptr);
  // The new entry copies its neighbour: with 3 entries, At 1 copies entry 1 and At 3 copies entry
  // 2; an empty list gets default values.
  if (!FParams.empty())
    Entry->Assign(FParams[size_t(std::min(At, GetParamsCount() - 1))].get());
  FParams.insert(FParams.begin() + At, std::move(Entry));
  Renumber();
}

void TPictorMIO::DeleteParams(Integer Index) {
  TLoadLockGuard Guard;
  if (Index < 0 || Index >= GetParamsCount()) return;
  FParams.erase(FParams.begin() + Index);
  Renumber();
}

void TPictorMIO::ViewChanged(TPxView* Sender, Integer Destroyed) {
  if (Destroyed) {
    // The view's records are gone with it; so is the listener.
    FView = nullptr;
    FListener = kNoListener;
    return;
  }
  auto* MView = dynamic_cast<TPictorMView*>(Sender);
  if (!MView) return;
  // Reading resets the kind, so each change is mirrored once; kind 0 changes nothing.
  Integer Kind = MView->TakeLastChange();
  if (Kind == 1)
    InsertParams(MView->GetLastChangeIndex());
  else if (Kind == 2)
    DeleteParams(MView->GetLastChangeIndex());
}

void TPictorMIO::AcquireBitmap(TPxBitmap* Bitmap, TIOParamsVals*& Params) {
  bool Handled = false;
  if (OnAcquireBitmap) OnAcquireBitmap(this, Bitmap, Handled);
  auto* MView = dynamic_cast<TPictorMView*>(FView);
  if (Handled || !MView || !Bitmap) return;
  MView->InsertImage(FAcquireCount);
  // The view may have appended elsewhere than the count asked for.
  Integer At = MView->GetLastChangeIndex();
  // Null when no entry exists there; the DPI adjustment is then skipped.
  Params = GetParams(At);
  std::unique_ptr<TPxBitmap> Adjusted;
  // Adjusted lives until SetPxBitmap has stored it; when it is null the original bitmap is stored.
  if (AutoAdjustDPI && Params) Adjusted = AdjustDPIBitmap(Bitmap, Params, FilteredAdjustDPI);
  MView->SetPxBitmap(At, Adjusted ? Adjusted.get() : Bitmap);
  MView->SetImageDelayTime(At, 100);
  ++FAcquireCount;
}

void TPictorMIO::SetPreviewFont(TFont* Value) {
  if (Value) FPreviewFont->Assign(Value);
}

std::unique_ptr<TPxBitmap> AdjustDPIBitmap(TPxBitmap* Bitmap, TIOParamsVals* Params,
                                           bool Filtered) {
  if (!Bitmap || !Params) return nullptr;
  Integer DpiX = Params->DpiX;
  Integer DpiY = Params->DpiY;
  // Equal resolutions need nothing; a zero or negative one cannot be used.
  if (DpiX == DpiY || DpiX <= 0 || DpiY <= 0) return nullptr;
  Integer W = Params->Width;
  Integer H = Params->Height;
  // Params' size is rescaled, not the bitmap's. Wider than tall: 300x200 at 200x100 dpi becomes
  // 300x400 at 200 dpi both ways; otherwise the width is converted to DpiY.
  if (H < W) {
    H = std::max(1, Integer(double(H) / DpiY * DpiX));
    Params->DpiY = DpiX;
  } else {
    W = std::max(1, Integer(double(W) / DpiX * DpiY));
    Params->DpiX = DpiY;
  }
  Params->Width = W;
  Params->Height = H;
  auto Result = std::make_unique<TPxBitmap>();
  // The linear path works on a 24-bit copy of any other format and yields 24 bits; the nearest
  // path keeps the source format.
  if (Filtered) {
    TPxBitmap Copy;
    TPxBitmap* Source = Bitmap;
    if (Bitmap->GetPixelFormat() != pxpk24RGB) {
      Copy.Assign(Bitmap);
      Copy.ConvertPixelFormat(pxpk24RGB);
      Source = &Copy;
    }
    Result->Allocate(W, H, pxpk24RGB);
    ResampleBitmap(Source, Result.get(), rfFastLinear);
  } else {
    Result->Allocate(W, H, Bitmap->GetPixelFormat());
    ResampleNearest(Bitmap, Result.get());
  }
  return Result;
}

}  // namespace imaging
