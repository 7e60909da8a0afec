// The view's selection: the outline, the mask, removing the selection and
// the marching-ants step.
#include "imaging/core/px_mask.h"
#include "imaging/view/pictor_view.h"
#include "platform/forms/ext_ctrls.h"

namespace imaging {

const TPoint* TPictorView::GetSelectionPoints() {
  return FCurrentOutline->Points.empty() ? nullptr : FCurrentOutline->Points.data();
}

Integer TPictorView::GetSelectionPointCount() {
  return static_cast<Integer>(FCurrentOutline->Points.size());
}

void TPictorView::ClearOutline() {
  FCurrentOutline->Points.clear();
  if (FLockCount == 0) Paint();
}

void TPictorView::HideSelection(bool Repaint) {
  FCurrentOutline->Visible = false;
  if (Repaint && FLockCount == 0) Paint();
}

void TPictorView::Deselect() {
  if (FSelectionExists) {
    FSelectionExists = false;
    HideSelection(true);
  }
  ClearOutline();
  FSelectionMask->Clear();
  FSelectionExists = false;
  FPolygonSelecting = FLassoSelecting = FRectSelecting = FCircleSelecting = false;
  FGrip = FMoving = -1;
  SetCursor(FViewCursor);
}

void TPictorView::DrawAnts(TObject* Sender, bool LockedTest) {
  if (!HasParentWindow()) return;
  const bool Tick = dynamic_cast<TTimer*>(Sender) != nullptr;
  const bool Drawing = FRectSelecting || FPolygonSelecting || FCircleSelecting;
  bool Animated = false;
  for (const auto& Outline : FOutlines) {
    if (!Outline->Visible) continue;
    Animated = Animated || Outline->Animated;
    // The ants march on timer ticks only, and not while the selection is
    // being drawn, resized or moved.
    if (Outline->Animated && Tick && !Drawing && FGrip < 0 && FMoving < 0) {
      Outline->Phase = Outline->Phase == 9 ? 0 : Outline->Phase + 1;
      ++FAntsPhase;
    }
  }
  FAntsTimer->SetEnabled(FDelayedFilterCount != 0 || FSettleCount != 0 || Animated);
  if (FDelayedFilterCount > 0) {
    --FDelayedFilterCount;
    // The filtered rendering follows the last zoom or scroll.
    if (FDelayedFilterCount == 0) Update();
  }
  if (FSettleCount > 0) --FSettleCount;
}

}  // namespace imaging
