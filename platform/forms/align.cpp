// Alignment of a windowed control's children: top and bottom strips first,
// then left and right ones in what is left, then the client fill and the
// custom-aligned controls; anchored controls keep their distances to the
// sides they are anchored to.
#include <vector>

#include "platform/forms/controls.h"
#include "platform/rtl/free_watch.h"
#include "platform/rtl/numeric.h"

namespace plat {

// Lowers the nesting count FAlignLevel; only when it reaches 0 does a pending csAlignmentNeeded
// cause a Realign.
void TWinControl::EnableAlign() {
  --FAlignLevel;
  if (FAlignLevel == 0 && FControlState.Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::AlignControl(TControl* AControl) {
  // A control being destroyed aligns nothing.
  if (GetComponentState().Contains(csDestroying)) return;
  // While alignment is disabled or the control is loading, the request only sets
  // csAlignmentNeeded, which EnableAlign picks up later.
  if (FAlignLevel != 0 || GetComponentState().Contains(csLoading)) {
    FControlState.Include(csAlignmentNeeded);
    return;
  }
  // Requests made during this pass only set csAlignmentNeeded, and the flag is cleared before
  // EnableAlign, so they cause no second pass.
  DisableAlign();
  // An aligned control's OnResize may free this control (its form).
  const TFreeWatch Watch(this);
  try {
    TRect R = GetClientRect();
    AlignControls(AControl, R);
  } catch (...) {
    if (!Watch.Freed()) {
      FControlState.Exclude(csAlignmentNeeded);
      EnableAlign();
    }
    throw;
  }
  // Once this control is freed, none of its members may be touched.
  if (Watch.Freed()) return;
  FControlState.Exclude(csAlignmentNeeded);
  EnableAlign();
}

void TWinControl::AlignControls(TControl* AControl, TRect& Rect) {
  // ParentSize is taken before AdjustClientRect, so anchors measure against the full client area.
  const TPoint ParentSize{Rect.Width(), Rect.Height()};
  AdjustClientRect(Rect);
  // Each pass shrinks Rect for the next. alNone comes last and handles only anchored controls.
  // Survives stops the passes once this control is freed.
  for (TAlign A : {alTop, alBottom, alLeft, alRight, alClient, alCustom, alNone})
    if (!Survives(this, [&] { DoAlign(A, AControl, Rect, ParentSize); })) return;
}

namespace {

// alNone controls qualify only when their anchors differ from left and top (those stay put
// unaided), whether visible or not; any other alignment needs the control to be visible.
bool Aligns(const TControl* C, TAlign AAlign) {
  if (C->GetAlign() != AAlign) return false;
  if (AAlign == alNone) return C->GetAnchors() != TAnchors{akLeft, akTop};
  return C->GetVisible();
}

}  // namespace

void TWinControl::DoAlign(TAlign AAlign, TControl* AControl, TRect& Rect,
                          const TPoint& ParentSize) {
  // The control being moved goes first among equals.
  std::vector<TControl*> List;
  if (AControl != nullptr && AControl->FParent == this && Aligns(AControl, AAlign))
    List.push_back(AControl);
  auto InsertBefore = [&](TControl* C1, TControl* C2) {
    switch (AAlign) {
      case alTop: return C1->FTop < C2->FTop;
      // Bottom strips are ordered by their bottom edge, largest first, so the lowest one takes the
      // bottom of Rect.
      case alBottom: return C1->FTop + C1->FHeight >= C2->FTop + C2->FHeight;
      case alLeft: return C1->FLeft < C2->FLeft;
      case alRight: return C1->FLeft >= C2->FLeft;
      case alCustom: return CustomAlignInsertBefore(C1, C2);
      default: return false;
    }
  };
  for (Integer i = 0; i < GetControlCount(); ++i) {
    TControl* C = GetControl(i);
    if (C == AControl || !Aligns(C, AAlign)) continue;
    size_t j = 0;
    while (j < List.size() && !InsertBefore(C, List[j])) ++j;
    List.insert(List.begin() + static_cast<std::ptrdiff_t>(j), C);
  }
  // A control's OnResize may free this control, and the rest of the list
  // with it.
  for (TControl* C : List)
    if (!Survives(this, [&] { DoPosition(C, AAlign, Rect, ParentSize); })) return;
}

void TWinControl::DoPosition(TControl* Control, TAlign AAlign, TRect& Rect,
                             const TPoint& ParentSize) {
  // By default the control gets all of Rect that remains, which is the alClient case.
  Integer NewLeft = Rect.Left;
  Integer NewTop = Rect.Top;
  Integer NewWidth = Rect.Width();
  Integer NewHeight = Rect.Height();
  switch (AAlign) {
    case alTop:
      NewHeight = Control->FHeight;
      // For example, with Rect.Top at 0 and a control 30 high, the control fills 0..30 and the
      // next strip starts at 30.
      Rect.Top += NewHeight;
      break;
    case alBottom:
      NewHeight = Control->FHeight;
      Rect.Bottom -= NewHeight;
      NewTop = Rect.Bottom;
      break;
    case alLeft:
      NewWidth = Control->FWidth;
      Rect.Left += NewWidth;
      break;
    case alRight:
      NewWidth = Control->FWidth;
      Rect.Right -= NewWidth;
      NewLeft = Rect.Right;
      break;
    case alClient:
      break;
    case alCustom:
      NewLeft = Control->FLeft;
      NewTop = Control->FTop;
      NewWidth = Control->FWidth;
      NewHeight = Control->FHeight;
      CustomAlignPosition(Control, NewLeft, NewTop, NewWidth, NewHeight, Rect);
      break;
    case alNone: {
      NewLeft = Control->FLeft;
      NewTop = Control->FTop;
      NewWidth = Control->FWidth;
      NewHeight = Control->FHeight;
      const TPoint Original = Control->FOriginalParentSize;
      const TPoint Rules = Control->FAnchorRules;
      const TAnchors Anchors = Control->FAnchors;
      // An Original.X of 0 means no size was recorded, so the horizontal placement is left as it
      // is.
      if (Original.X != 0) {
        if (Anchors.Contains(akRight)) {
          // With Original.X 400, Rules.X 300 and a parent now 500 wide, the size moves by the 100
          // gained: under left+right the width becomes 500 - 100 = 400, and under right only the
          // left edge becomes 400.
          if (Anchors.Contains(akLeft))
            NewWidth = ParentSize.X - (Original.X - Rules.X);
          else
            NewLeft = ParentSize.X - (Original.X - Rules.X);
        } else if (!Anchors.Contains(akLeft)) {
          // With neither side anchored the centre scales: Rules.X 200 of 400 in a parent now 600
          // wide gives a centre of 300, and the control is placed half its width to the left of
          // it.
          NewLeft = MulDiv(Rules.X, ParentSize.X, Original.X) - NewWidth / 2;
        }
      }
      if (Original.Y != 0) {
        if (Anchors.Contains(akBottom)) {
          if (Anchors.Contains(akTop))
            NewHeight = ParentSize.Y - (Original.Y - Rules.Y);
          else
            NewTop = ParentSize.Y - (Original.Y - Rules.Y);
        } else if (!Anchors.Contains(akTop)) {
          NewTop = MulDiv(Rules.Y, ParentSize.Y, Original.Y) - NewHeight / 2;
        }
      }
      break;
    }
  }
  // A parent narrower than the kept margins would otherwise give a negative size.
  if (NewWidth < 0) NewWidth = 0;
  if (NewHeight < 0) NewHeight = 0;
  // FAnchorMove is true only for the span of this SetBounds call; it is reset after it, even on an
  // exception, while the control still exists.
  Control->FAnchorMove = true;
  // The control's OnResize may free it.
  const TFreeWatch Watch(Control);
  try {
    Control->SetBounds(NewLeft, NewTop, NewWidth, NewHeight);
  } catch (...) {
    if (!Watch.Freed()) Control->FAnchorMove = false;
    throw;
  }
  if (Watch.Freed()) return;
  Control->FAnchorMove = false;
  // A constrained control takes only what it could get.
  if (Control->FWidth != NewWidth || Control->FHeight != NewHeight) {
    switch (AAlign) {
      case alTop: Rect.Top -= NewHeight - Control->FHeight; break;
      case alBottom: Rect.Bottom += NewHeight - Control->FHeight; break;
      case alLeft: Rect.Left -= NewWidth - Control->FWidth; break;
      case alRight: Rect.Right += NewWidth - Control->FWidth; break;
      default: break;
    }
  }
}

}  // namespace plat
