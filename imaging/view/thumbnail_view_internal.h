// The thumbnail view's image record and the scoped loading lock, shared by
// its source files.
#pragma once

#include <memory>
#include <string>

#include "imaging/view/thumbnail_view.h"

namespace imaging {

struct TPictorMView::TImageRecord {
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

class TLoadLockGuard {
 public:
  TLoadLockGuard() { ThumbnailLoadLock().Enter(); }
  ~TLoadLockGuard() { ThumbnailLoadLock().Leave(); }
  TLoadLockGuard(const TLoadLockGuard&) = delete;
  TLoadLockGuard& operator=(const TLoadLockGuard&) = delete;
};

// The published properties of the view and its companion, registered and
// dropped with the views' unit.
void RegisterThumbnailView();
void UnRegisterThumbnailView();

// The largest size of Width x Height's proportions inside the box, each
// side at least 1; the box itself for an empty image.
TSize FitThumbSize(Integer Width, Integer Height, Integer BoxWidth, Integer BoxHeight);

}  // namespace imaging
