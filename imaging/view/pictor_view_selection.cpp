// The view's selection: the outline, the mask, removing the selection and
// the marching-ants step.
#include <algorithm>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/view/pictor_view.h"
#include "platform/forms/ext_ctrls.h"

namespace imaging {

// Returns null rather than data() for an empty outline, so a caller can test the pointer;
// GetSelectionPointCount gives the count, separators included.
const TPoint* TPictorView::GetSelectionPoints() {
  return FCurrentOutline->Points.empty() ? nullptr : FCurrentOutline->Points.data();
}

Integer TPictorView::GetSelectionPointCount() {
  return static_cast<Integer>(FCurrentOutline->Points.size());
}

// Empties only the outline's points and leaves the mask and FSelectionExists as they are; the
// repaint is skipped while FLockCount is above zero.
void TPictorView::ClearOutline() {
  FCurrentOutline->Points.clear();
  if (FLockCount == 0) Paint();
}

void TPictorView::HideSelection(bool Repaint) {
  FCurrentOutline->Visible = false;
  if (Repaint && FLockCount == 0) Paint();
}

void TPictorView::ShowSelection(bool RedrawAnts) {
  FCurrentOutline->Visible = true;
  if (RedrawAnts) DrawAnts(this, true);
}

void TPictorView::AddSeparator() {
  std::vector<TPoint>& Points = FCurrentOutline->Points;
  // A separator is never added first or twice in a row, so an Op 1 rectangle added after an
  // earlier one gives the points p0..p3, separator, q0..q3.
  if (!Points.empty() && Points.back().X != PolygonSeparator)
    Points.push_back(TPoint{PolygonSeparator, PolygonSeparator});
}

// Keeps X1..Y2 as the bounding box of the added points. The first point alone leaves the box
// untouched, the second sets it from both, and later ones only widen it. Separators are pushed by
// AddSeparator directly and never reach the box. Example: (5,9) then (2,12) gives X1=2, Y1=9,
// X2=5, Y2=12.
void TPictorView::AddPoint(Integer X, Integer Y) {
  TPxSelectionOutline& O = *FCurrentOutline;
  O.Points.push_back(TPoint{X, Y});
  if (O.Points.size() == 2) {
    const TPoint A = O.Points[0];
    O.X1 = std::min(A.X, X);
    O.Y1 = std::min(A.Y, Y);
    O.X2 = std::max(A.X, X);
    O.Y2 = std::max(A.Y, Y);
  } else if (O.Points.size() > 2) {
    O.X1 = std::min(O.X1, X);
    O.Y1 = std::min(O.Y1, Y);
    O.X2 = std::max(O.X2, X);
    O.Y2 = std::max(O.Y2, Y);
  }
  FSelectionExists = true;
}

void TPictorView::SelectRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer Op,
                             bool Square) {
  // A drag with no width or no height changes nothing, not even an earlier selection.
  if (X1 == X2 || Y1 == Y2) return;
  if (FSelectionBase == pxsbClientArea) {
    X1 = ScreenToImageX(X1);
    Y1 = ScreenToImageY(Y1);
    X2 = ScreenToImageX(X2);
    Y2 = ScreenToImageY(Y2);
  }
  FSelectionExists = true;
  // Op 1 with points already there appends this rectangle as a further polygon; any other Op
  // starts a new outline. Only Op 0 also empties the mask.
  if (Op == 1 && !FCurrentOutline->Points.empty())
    AddSeparator();
  else
    ClearOutline();
  if (Op == 0) FSelectionMask->Clear();
  // Sets the height equal to the signed width, in image coordinates: X1=10, Y1=20, X2=40 gives
  // Y2=50, while dragging left to X2=0 gives Y2=10, upward.
  if (Square) Y2 = X2 + Y1 - X1;
  const Integer W = FCurrent->GetWidth(), H = FCurrent->GetHeight();
  // The max with 0 keeps each range valid when the image has no width or height.
  X1 = std::clamp(X1, 0, std::max(W - 1, 0));
  X2 = std::clamp(X2, 0, std::max(W - 1, 0));
  Y1 = std::clamp(Y1, 0, std::max(H - 1, 0));
  Y2 = std::clamp(Y2, 0, std::max(H - 1, 0));
  if (X1 > X2) std::swap(X1, X2);
  if (Y1 > Y2) std::swap(Y1, Y2);
  // The corners lie on pixel edges, so the right and bottom edges move one past the last pixel. A
  // drag from 5 to 2 becomes 2..5 after the swap and an outline from 2 to 6, four pixels wide.
  ++X2;
  ++Y2;
  AddPoint(X1, Y1);
  AddPoint(X2, Y1);
  AddPoint(X2, Y2);
  AddPoint(X1, Y2);
  ShowSelection(true);
}

void TPictorView::Select(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer Op) {
  SelectRect(X1, Y1, X2, Y2, Op, false);
  if (Op == 0) FSelectionMask->Clear();
  EndSelect();
  FOffscreenOutOfDate = true;
  Paint();
}

void TPictorView::EndSelect() {
  const std::vector<TPoint>& Points = FCurrentOutline->Points;
  // The whole outline, separators included, is filled into the mask; if that marks nothing, the
  // selection is dropped and the outline cleared.
  FSelectionMask->FillPolygons(1, Points.data(), static_cast<Integer>(Points.size()));
  if (FSelectionMask->IsEmpty()) {
    FSelectionExists = false;
    ClearOutline();
  }
}

Integer TPictorView::GetSelectionLeft() const { return FSelectionMask->FX1; }
Integer TPictorView::GetSelectionTop() const { return FSelectionMask->FY1; }
Integer TPictorView::GetSelectionRight() const { return FSelectionMask->FX2; }
Integer TPictorView::GetSelectionBottom() const { return FSelectionMask->FY2; }

void TPictorView::Deselect() {
  // Hides the selection, with a repaint, only when one existed; the outline and mask are emptied
  // in every case. The -1 in FGrip and FMoving is what DrawAnts reads as no grip and no move.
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
  // Only a timer tick advances the ants; ShowSelection passes the view itself, which only
  // re-evaluates the timer and the counters.
  const bool Tick = dynamic_cast<TTimer*>(Sender) != nullptr;
  const bool Drawing = FRectSelecting || FPolygonSelecting || FCircleSelecting;
  bool Animated = false;
  for (const auto& Outline : FOutlines) {
    if (!Outline->Visible) continue;
    Animated = Animated || Outline->Animated;
    // The ants march on timer ticks only, and not while the selection is
    // being drawn, resized or moved.
    if (Outline->Animated && Tick && !Drawing && FGrip < 0 && FMoving < 0) {
      // Each outline's phase cycles 0..9, and FAntsPhase counts every advance of any outline.
      Outline->Phase = Outline->Phase == 9 ? 0 : Outline->Phase + 1;
      ++FAntsPhase;
    }
  }
  // The timer keeps running while either counter is pending or any visible outline is animated;
  // hidden outlines do not keep it alive.
  FAntsTimer->SetEnabled(FDelayedFilterCount != 0 || FSettleCount != 0 || Animated);
  if (FDelayedFilterCount > 0) {
    // Both counters drop by one on every call, tick or not, so FDelayedFilterCount 3 means the
    // Update runs on the third call from now.
    --FDelayedFilterCount;
    // The filtered rendering follows the last zoom or scroll.
    if (FDelayedFilterCount == 0) Update();
  }
  if (FSettleCount > 0) --FSettleCount;
}

}  // namespace imaging
