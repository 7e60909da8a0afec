// TPxTransitionEffects: the animated change from one picture to another on
// a view. Each view makes one for itself and stops it when its window is
// resized; while idle it holds three 1 x 1 bitmaps and a disabled timer
// owned by the view.
//
// Run is the library's entry point for transitions: it takes the two
// pictures, locks the view's painting and starts a 1 ms timer. Each tick
// draws the effect at the elapsed fraction of the duration (progress, in
// 1/1024) into the work bitmap and copies that onto the view; the last tick
// shows the target and Stop releases the view.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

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

  // Starts a transition from Source to Target (each drawn at the top left
  // of a bitmap of the view's client size, on the view's background) over
  // Duration milliseconds (at least 1). A running one is stopped first.
  void Run(TBitmap* Source, TBitmap* Target, TPxTransitionType Kind, Integer Duration);
  // Ends a running transition, whatever its kind: the timer stops, the
  // bitmaps shrink to 1 x 1 and the view's paint lock taken at the start is
  // released (the view updates when asked to). Nothing while idle.
  void Stop();
  // Draws the running transition's effect at Progress (0 .. 1024) into the
  // work bitmap. The wipes and the random effects add to what the work
  // bitmap shows, as the steps do; 1024 shows the target.
  void RenderAt(Integer Progress);
  // The progress the next step draws.
  Integer GetProgress() const { return FProgress; }
  Integer GetStepCount() const { return FStepCount; }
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
  void BuildRowTables();
  void CopyRect(Byte* const* From, Integer X, Integer Y, Integer W, Integer H);
  void StretchInto(TBitmap* From, Integer X, Integer Y, Integer W, Integer H);
  void RedLine(bool Vertical, Integer At);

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
  Integer FPreviousAmount = 0;
  uint32_t FStartTick = 0;
  Integer FWidth = 1;
  Integer FHeight = 1;
  // Row addresses of the three bitmaps, top row first.
  std::vector<Byte*> FSourceRows;
  std::vector<Byte*> FTargetRows;
  std::vector<Byte*> FWorkRows;
  bool FUpdateAfter = false;
};

}  // namespace imaging
