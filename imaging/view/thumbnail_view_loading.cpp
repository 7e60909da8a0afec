// The thumbnail view's background loading: the queue, the starter thread
// that runs up to ThreadPoolSize loaders, and the hand-over of finished
// loads to the view's thread.
//
// A load is tied to its image's record by the record's id, never by an
// index, so images inserted or deleted meanwhile cannot receive another
// image's pixels. Workers only read their file, resample it into their own
// bitmap and post; the view's thread stores the result, draws placeholders,
// notifies and repaints.
#include <algorithm>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_geometry.h"
#include "imaging/core/px_resample.h"
#include "imaging/core/px_types.h"
#include "imaging/core/px_virtual_dib_list.h"
#include "imaging/view/thumbnail_companion.h"
#include "imaging/view/thumbnail_loader.h"
#include "imaging/view/thumbnail_view.h"
#include "imaging/view/thumbnail_view_internal.h"
#include "platform/rtl/debug_output.h"
#include "platform/rtl/decode_limits.h"
#include "platform/rtl/thread.h"
#include "platform/user/queue.h"

namespace imaging {

PLAT_IMPLEMENT_CLASS(TPxThumbnailLoader, TPictorIO, nullptr)

// --- The loader ----------------------------------------------------------------------

TPxThumbnailLoader::TPxThumbnailLoader() : TPictorIO(nullptr) { Asynchronous = true; }

TPxThumbnailLoader::~TPxThumbnailLoader() { WaitThreads(true); }

void TPxThumbnailLoader::Read(const std::string& FileName) { LoadFromFile(FileName); }

void TPxThumbnailLoader::Start(const std::string& FileName, std::function<void(bool Ok)> Done) {
  auto Body = [this, FileName, Done = std::move(Done)] {
    bool Ok = false;
    try {
      const plat::TDecodeAllowance Allowance(FMemoryAllowance);
      Read(FileName);
      Ok = !AbortFlagSet(AbortFlag);
    } catch (...) {
      // A missing or unreadable file raises: a failed load like any other.
      SetAbortFlag(AbortFlag, true);
    }
    Done(Ok);
  };
  if (!HandOff(Body)) Body();
}

// --- The starter ---------------------------------------------------------------------

namespace {

// The loading lock in the shape a condition variable waits with.
struct TLoadLockRef {
  // NOLINTNEXTLINE(readability-identifier-naming): the names waiting needs
  void lock() { ThumbnailLoadLock().Enter(); }
  // NOLINTNEXTLINE(readability-identifier-naming): the names waiting needs
  void unlock() { ThumbnailLoadLock().Leave(); }
};

}  // namespace

// Starts queued loads while the pool has room, and sleeps on the view's
// condition (under the lock, so no wake-up is lost) until it may start more.
class TPxStarter : public TThread {
  PLAT_DECLARE_CLASS(TPxStarter, TThread)
  explicit TPxStarter(TPictorMView* View) : TThread(true), FView(View) {}

 protected:
  void Execute() override {
    TLoadLockRef Lock;
    std::unique_lock<TLoadLockRef> Held(Lock);
    TThumbLoading& L = *FView->FLoading;
    while (!GetTerminated()) {
      FView->StartLoads();
      L.Wake.wait(Held, [&] {
        if (GetTerminated()) return true;
        if (L.Stopping || L.Queue.empty()) return false;
        return FView->GetRunningLoadCount() < std::max(1, FView->ThreadPoolSize);
      });
    }
  }

 private:
  TPictorMView* FView;
};

PLAT_IMPLEMENT_CLASS(TPxStarter, TThread, nullptr)

// --- The view's side -----------------------------------------------------------------

TPxThumbnailLoader* TPictorMView::NewLoader() { return new TPxThumbnailLoader(); }

Integer TPictorMView::RecordIndex(uint64_t Id) const {
  for (Integer i = 0; i < GetImageCount(); ++i)
    if (FImages[size_t(i)]->Id == Id) return i;
  return -1;
}

Integer TPictorMView::GetRunningLoadCount() const {
  TLoadLockGuard Guard;
  return Integer(std::count_if(FLoading->Loads.begin(), FLoading->Loads.end(),
                               [](const auto& L) { return !L->Finished; }));
}

Integer TPictorMView::GetQueuedLoadCount() const {
  TLoadLockGuard Guard;
  return Integer(FLoading->Queue.size());
}

void TPictorMView::PurgeQueue() {
  auto& Q = FLoading->Queue;
  Q.erase(std::remove_if(Q.begin(), Q.end(),
                         [&](uint64_t Id) {
                           Integer I = RecordIndex(Id);
                           return I < 0 || !IsImageVisible(I);
                         }),
          Q.end());
}

void TPictorMView::CleanLoaders() {
  for (auto& L : FLoading->Loads) {
    if (L->Finished || L->Abandoned) continue;
    Integer I = RecordIndex(L->RecordId);
    if (I < 0 || !IsImageVisible(I)) {
      L->Abandoned = true;
      L->IO->SetTag(-2);
      SetAbortFlag(L->IO->AbortFlag, true);
    }
  }
}

bool TPictorMView::QueueLoad(Integer Index) {
  TLoadLockGuard Guard;
  TImageRecord* Rec = Record(Index);
  if (!Rec) return false;
  if (Rec->Stored) return true;
  if (HandleAllocated()) FLoading->Window = GetHandle();
  PurgeQueue();
  auto& Q = FLoading->Queue;
  if (std::find(Q.begin(), Q.end(), Rec->Id) != Q.end()) return true;
  for (auto& L : FLoading->Loads)
    if (!L->Finished && !L->Abandoned && L->RecordId == Rec->Id) return true;
  CleanLoaders();
  if ((Rec->ID >= 0 && OnImageIDRequest) || Rec->FileName.empty() || Rec->Failed ||
      FLoading->Stopping)
    return false;
  // The companion is made here, on the view's thread, before any load ends.
  GetMIO();
  Q.push_back(Rec->Id);
  if (!FLoading->Starter) {
    FLoading->Starter = std::make_unique<TPxStarter>(this);
    FLoading->Starter->Resume();
  }
  FLoading->Wake.notify_all();
  return true;
}

void TPictorMView::StartLoads() {
  // Runs on the starter with the lock held.
  TThumbLoading& L = *FLoading;
  while (!L.Stopping && !L.Queue.empty() && GetRunningLoadCount() < std::max(1, ThreadPoolSize)) {
    uint64_t Id = L.Queue.front();
    L.Queue.pop_front();
    Integer I = RecordIndex(Id);
    if (I < 0) continue;
    TImageRecord* Rec = FImages[size_t(I)].get();
    if (Rec->Stored || Rec->FileName.empty()) continue;
    auto Load = std::make_unique<TThumbLoad>();
    Load->IO.reset(NewLoader());
    Load->Bitmap = std::make_unique<TPxBitmap>();
    Load->RecordId = Id;
    Load->FileName = Rec->FileName;
    TPxThumbnailLoader* IO = Load->IO.get();
    IO->SetTag(I);
    IO->SetAttachedPxBitmap(Load->Bitmap.get());
    IO->SetBackground(Rec->Background);
    if (StoreType == pxtThumb) {
      // The readers reduce while they read.
      IO->GetParams()->JpegScale = 0;
      IO->GetParams()->Width = FThumbWidth;
      IO->GetParams()->Height = FThumbHeight;
      IO->SetReduceBox(FThumbWidth, FThumbHeight);
    } else {
      IO->GetParams()->JpegScale = 1;
    }
    // Each running load has its share of the loading memory, so the loads
    // together never take more, whatever the pictures.
    IO->SetMemoryAllowance(LoadMemory / std::max(1, ThreadPoolSize));
    if (OnIOProgress) {
      IO->OnProgress = [this](TObject*, Integer Per) {
        TLoadLockGuard Guard;
        if (FLoading->Window) PostMessage(FLoading->Window, ThumbLoadProgressMessage, WPARAM(Per), 0);
      };
    }
    TThumbLoad* Raw = Load.get();
    L.Loads.push_back(std::move(Load));
    IO->Start(Raw->FileName, [this, Raw](bool Ok) { LoadFinished(Raw, Ok); });
  }
}

void TPictorMView::LoadFinished(TThumbLoad* Load, bool Ok) {
  // In the loader's worker. The bitmap is the load's own: fit it to the
  // thumbnail outside the lock.
  bool Abandoned;
  TPxStoreType Store;
  bool Fit;
  Integer TW, TH;
  TResampleFilter Filter;
  {
    TLoadLockGuard Guard;
    Abandoned = Load->Abandoned || FDestroying;
    Store = StoreType;
    Fit = AlwaysFit;
    TW = FThumbWidth;
    TH = FThumbHeight;
    Filter = ThumbnailFilter;
  }
  TPxBitmap* Image = Load->Bitmap.get();
  if (Ok && !Abandoned && Store == pxtThumb && Image->GetWidth() > 0 && Image->GetHeight() > 0) {
    Integer W = Image->GetWidth(), H = Image->GetHeight();
    if (Fit || W > TW || H > TH) {
      TSize Size = FitThumbSize(W, H, TW, TH);
      if (Size.cx != W || Size.cy != H) {
        TPxBitmap Thumb;
        Thumb.Allocate(Size.cx, Size.cy, pxpk24RGB);
        if (Image->GetPixelFormat() == pxpk1Bit) {
          ShrinkBilevelToGray(Image, 0, 0, &Thumb, H - 1, W - 1);
        } else {
          if (Image->GetPixelFormat() != pxpk24RGB) Image->ConvertPixelFormat(pxpk24RGB);
          if (Filter == rfNone)
            ResampleNearest(Image, &Thumb);
          else
            ResampleBitmap(Image, &Thumb, Filter);
        }
        // The original size travels in the parameters.
        Image->Assign(&Thumb);
      }
    }
  }
  TLoadLockGuard Guard;
  Load->Ok = Ok;
  Load->Finished = true;
  if (!Ok || Load->Abandoned) OutputDebugStringA("Aborting " + Load->FileName);
  if (FLoading->Window) PostMessage(FLoading->Window, ThumbLoadDoneMessage, 0, 0);
  FLoading->Wake.notify_all();
}

void TPictorMView::CompleteLoads() {
  TLoadLockGuard Guard;
  auto& Loads = FLoading->Loads;
  for (size_t k = 0; k < Loads.size();) {
    TThumbLoad* Load = Loads[k].get();
    if (!Load->Finished) {
      ++k;
      continue;
    }
    // The worker is past its last use of the lock: it ends without waiting.
    Load->IO->WaitThreads(false);
    // A view going away stores nothing more.
    Integer I = Load->Abandoned || FLoading->Stopping ? -1 : RecordIndex(Load->RecordId);
    TImageRecord* Rec = I >= 0 ? FImages[size_t(I)].get() : nullptr;
    // Given a picture or another file meanwhile: that one stands.
    if (Rec && !Rec->Stored && Rec->FileName == Load->FileName) {
      Load->IO->SetTag(-1);
      if (Load->Ok) {
        TIOParamsVals* Params = Load->IO->GetParams();
        if (TIOParamsVals* Own = GetMIO()->GetParams(I)) Own->Assign(Params);
        Rec->Background = Load->IO->GetBackground();
        SetPxBitmap(I, Load->Bitmap.get());
        bool Jpeg = Params->FileType == iftJPEG;
        SetImageOriginalWidth(I, Jpeg ? Params->JpegOriginalWidth : Params->Width);
        SetImageOriginalHeight(I, Jpeg ? Params->JpegOriginalHeight : Params->Height);
      } else {
        TPxBitmap Wrong;
        DrawWrongImage(&Wrong, I);
        if (Wrong.GetWidth() > 0 && Wrong.GetHeight() > 0) SetPxBitmap(I, &Wrong);
        Rec->Failed = true;
      }
      Invalidate();
    }
    Load->IO->SetAttachedPxBitmap(nullptr);
    Loads.erase(Loads.begin() + std::ptrdiff_t(k));
  }
}

void TPictorMView::StopLoading() {
  {
    TLoadLockGuard Guard;
    FLoading->Queue.clear();
    for (auto& L : FLoading->Loads) {
      if (L->Finished) continue;
      L->Abandoned = true;
      L->IO->SetTag(-2);
      SetAbortFlag(L->IO->AbortFlag, true);
    }
  }
  // Every worker leaves before anything of theirs is freed. They need the
  // lock once more, so it is not held while waiting.
  while (GetRunningLoadCount() > 0) {
    CheckSynchronize();
    std::this_thread::yield();
  }
  CompleteLoads();
}

void TPictorMView::EndStarter() {
  {
    TLoadLockGuard Guard;
    FLoading->Stopping = true;
    FLoading->Window = nullptr;
    if (FLoading->Starter) FLoading->Starter->Terminate();
    FLoading->Wake.notify_all();
  }
  if (FLoading->Starter) {
    FLoading->Starter->WaitFor();
    FLoading->Starter.reset();
  }
}

}  // namespace imaging
