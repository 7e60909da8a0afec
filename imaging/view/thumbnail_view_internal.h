// The thumbnail view's image record and the scoped loading lock, shared by
// its source files.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "imaging/view/thumbnail_view.h"
#include "platform/rtl/thread.h"

namespace imaging {

struct TPictorMView::TImageRecord {
  // Names the record for loads in flight, whose index may change.
  uint64_t Id = 0;
  TPxVirtualDIBItem* Stored = nullptr;   // nil: not loaded
  TPxVirtualDIBItem* Display = nullptr;  // the picture as last drawn
  Integer X = 0;
  Integer Y = 0;
  Integer Row = 0;
  Integer Col = 0;
  TColor Background = clBtnFace;
  std::string FileName;
  Integer ID = -1;
  Integer Delay = 0;
  // The load failed (or the store had no room): the placeholder shows and
  // no load is tried again until the image is given anew.
  bool Failed = false;
  std::unique_ptr<TPxMText> Texts[3];
};

// A finished background load is handed to the view's thread with this
// message; a loader's progress with the next one (WParam: percent).
inline constexpr Cardinal ThumbLoadDoneMessage = 0x0400 + 7001;
inline constexpr Cardinal ThumbLoadProgressMessage = 0x0400 + 7002;

class TPxThumbnailLoader;
class TPxStarter;

// One background load. Everything but the loader's own bitmap is guarded by
// the loading lock.
struct TThumbLoad {
  std::unique_ptr<TPxThumbnailLoader> IO;
  std::unique_ptr<TPxBitmap> Bitmap;
  uint64_t RecordId = 0;
  std::string FileName;
  bool Abandoned = false;  // the image left the screen, or loading stopped
  bool Finished = false;   // the worker is done with the lock and the view
  bool Ok = false;
};

// The view's background loading: the queue of record ids, the loads, and
// the starter that runs them.
struct TThumbLoading {
  std::deque<uint64_t> Queue;
  std::vector<std::unique_ptr<TThumbLoad>> Loads;
  std::unique_ptr<TThread> Starter;  // a TPxStarter
  // Woken under the lock whenever a load may start: a queued image, a
  // finished load, or the end.
  std::condition_variable_any Wake;
  bool Stopping = false;
  // Where finished loads are announced; read and written under the lock.
  HWND Window = nullptr;
};

class TLoadLockGuard {
 public:
  TLoadLockGuard() { ThumbnailLoadLock().Enter(); }
  ~TLoadLockGuard() { ThumbnailLoadLock().Leave(); }
  TLoadLockGuard(const TLoadLockGuard&) = delete;
  TLoadLockGuard& operator=(const TLoadLockGuard&) = delete;
};

// The published properties of the view and its companion, registered and
// dropped with the views' unit; registering also makes the loading lock.
void RegisterThumbnailView();
void UnRegisterThumbnailView();

// The largest size of Width x Height's proportions inside the box, each
// side at least 1; the box itself for an empty image.
TSize FitThumbSize(Integer Width, Integer Height, Integer BoxWidth, Integer BoxHeight);

}  // namespace imaging
