// TPxTransitionEffects: the animated change from one picture to another on
// a view. Each view makes one for itself and stops it when its window is
// resized; while idle (as it stays unless something starts a transition)
// it holds three 1 x 1 bitmaps and a disabled timer owned by the view.
#pragma once

#include <memory>

#include "imaging/core/imaging_core_fwd.h"
#include "platform/forms/forms_fwd.h"
#include "platform/graphics/graphics_fwd.h"
#include "platform/rtl/system.h"

namespace imaging {

using namespace plat;

enum TPxTransitionType : uint8_t {
  pxttNone,
  pxttCrossDissolve,
  pxttFadeOut,
  pxttFadeIn,
  pxttFadeOutIn,
  pxttLeftRight1,
  pxttLeftRight2,
  pxttRightLeft1,
  pxttRightLeft2,
  pxttUpDown1,
  pxttUpDown2,
  pxttDownUp1,
  pxttDownUp2,
  pxttFromUpLeft,
  pxttFromUpRight,
  pxttFromBottomLeft,
  pxttFromBottomRight,
  pxttMoveLeftRight1,
  pxttMoveLeftRight2,
  pxttMoveRightLeft1,
  pxttMoveRightLeft2,
  pxttMoveUpDown1,
  pxttMoveUpDown2,
  pxttMoveDownUp1,
  pxttMoveDownUp2,
  pxttRandomPoints,
  pxttRandomBoxes,
  pxttCenter1,
  pxttCenter2,
  pxttCenterZoom1,
  pxttCenterZoom2,
};

class TPxTransitionEffects : public TObject {
  PLAT_DECLARE_CLASS(TPxTransitionEffects, TObject)
  explicit TPxTransitionEffects(TPxView* View);
  ~TPxTransitionEffects() override;
  TPxTransitionEffects(const TPxTransitionEffects&) = delete;
  TPxTransitionEffects& operator=(const TPxTransitionEffects&) = delete;

  // Ends a running transition: the timer stops, the bitmaps shrink to
  // 1 x 1 and the view's paint lock taken at the start is released (the
  // view updates when asked to). Nothing while idle.
  void Stop();
  bool GetRunning() const { return FRunning; }
  TPxTransitionType GetKind() const { return FKind; }
  Integer GetDuration() const { return FDuration; }
  bool GetUpdateAfter() const { return FUpdateAfter; }
  void SetUpdateAfter(bool Value) { FUpdateAfter = Value; }
  TTimer* GetTimer() const { return FTimer; }
  TBitmap* GetSourceBitmap() const { return FSource.get(); }
  TBitmap* GetTargetBitmap() const { return FTarget.get(); }
  TBitmap* GetWorkBitmap() const { return FWork.get(); }

 private:
  // The timer's tick; nothing while idle.
  void Step(TObject* Sender);

  TPxView* FView;
  std::unique_ptr<TBitmap> FSource;
  std::unique_ptr<TBitmap> FTarget;
  std::unique_ptr<TBitmap> FWork;
  TTimer* FTimer = nullptr;
  bool FRunning = false;
  TPxTransitionType FKind = pxttNone;
  Integer FDuration = 1000;
  Integer FProgress = 0;
  Integer FStepCount = 0;
  bool FUpdateAfter = false;
};

}  // namespace imaging
