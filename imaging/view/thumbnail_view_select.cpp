// The thumbnail view's selection, its mouse and keys, and the slide show.
#include <algorithm>

#include "imaging/core/px_virtual_dib_list.h"
#include "imaging/view/thumbnail_view.h"
#include "imaging/view/thumbnail_view_internal.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "platform/user/queue.h"

namespace imaging {

namespace {

// The slide show's window timer.
constexpr UINT_PTR kPlayTimer = 1;
// The shortest time an image shows during play.
constexpr Integer kMinFrameDelay = 10;

// Saves a flag and puts its value back when the scope ends, whichever way.
class TFlagRestorer {
 public:
  // The constructor captures the flag's value at the moment the restorer is built. Changes made
  // afterwards are undone by the destructor on any exit, including early returns.
  explicit TFlagRestorer(bool& Flag) : FFlag(Flag), FSaved(Flag) {}
  ~TFlagRestorer() { FFlag = FSaved; }
  TFlagRestorer(const TFlagRestorer&) = delete;
  TFlagRestorer& operator=(const TFlagRestorer&) = delete;

 private:
  // The reference must outlive the restorer. Every use here guards a member of the view that the
  // restorer lives inside.
  bool& FFlag;
  bool FSaved;
};

}  // namespace

// --- Selection -----------------------------------------------------------------------

bool TPictorMView::IsMultiSelected(Integer Index) const {
  // This is a linear search, so its cost grows with the number of selected images.
  return std::find(FMultiSelected.begin(), FMultiSelected.end(), Index) != FMultiSelected.end();
}

// Switching modes in either direction drops the old multi-selection. Turning the mode on seeds the
// list with the current single selection, if there is one.
void TPictorMView::SetEnableMultiSelect(bool Value) {
  if (Value == FEnableMultiSelect) return;
  FEnableMultiSelect = Value;
  FMultiSelected.clear();
  if (Value && FSelected >= 0) FMultiSelected.push_back(FSelected);
  Update();
}

// An index outside 0 to count-1 is ignored, as is any index while playing. This is why key moves
// that run past either end do nothing.
void TPictorMView::SelectImageNoUpdate(Integer Index) {
  if (FPlaying || Index < 0 || Index >= GetImageCount()) return;
  TLoadLockGuard Guard;
  // The image leaving the selection keeps what was done to its bitmap.
  SetSelectedImage(-1);
  if (FEnableMultiSelect) {
    if (!FAddMode) {
      FMultiSelected.clear();
    } else if (auto It = std::find(FMultiSelected.begin(), FMultiSelected.end(), Index);
               It != FMultiSelected.end()) {
      // In add mode, clicking an image that is already in the list removes it. Outside range mode
      // the call stops here with the single selection still at -1. In range mode the image is
      // appended again, which moves it to the end of the list.
      FMultiSelected.erase(It);
      if (!FRangeMode) {
        NotifyChangeListeners();
        return;
      }
    }
    FMultiSelected.push_back(Index);
  }
  SetSelectedImage(Index);
  NotifyChangeListeners();
}

// OnImageSelect receives FSelected. That value is -1 after a toggle-off, and it is left unchanged
// when the index was ignored.
void TPictorMView::SelectImage(Integer Index) {
  if (FPlaying) return;
  SelectImageNoUpdate(Index);
  Update();
  if (OnImageSelect) OnImageSelect(this, FSelected);
}

void TPictorMView::DeselectNoUpdate() {
  SetSelectedImage(-1);
  if (FEnableMultiSelect) FMultiSelected.clear();
}

void TPictorMView::DeselectAll() {
  DeselectNoUpdate();
  Update();
}

// Ctrl or Shift force add mode only for this call; the restorer puts FAddMode back afterwards.
void TPictorMView::SelectAtPos(Integer X, Integer Y, TShiftState Shift) {
  TFlagRestorer KeepAdd(FAddMode);
  if (Shift.Contains(ssCtrl) || Shift.Contains(ssShift)) FAddMode = true;
  Integer I = ImageAtPos(X, Y);
  if (I < 0) return;
  Integer S = FSelected;
  // Shift fills in everything between the current selection S and the clicked image I. Images
  // already in the list are skipped, because passing them to SelectImageNoUpdate in add mode would
  // toggle them off.
  if (Shift.Contains(ssShift) && (I != S || (FAddMode && FEnableMultiSelect))) {
    if (MultiSelectionOptions.Contains(pxmoRegion)) {
      Integer R0 = std::min(GetImageRow(S), GetImageRow(I));
      Integer R1 = std::max(GetImageRow(S), GetImageRow(I));
      Integer C0 = std::min(GetImageCol(S), GetImageCol(I));
      Integer C1 = std::max(GetImageCol(S), GetImageCol(I));
      for (Integer R = R0; R <= R1; ++R)
        for (Integer C = C0; C <= C1; ++C) {
          Integer K = ImageIndexAt(R, C);
          if (K != S && K != I && !IsMultiSelected(K)) SelectImageNoUpdate(K);
        }
    } else if (I != S) {
      // The linear run covers the indices strictly between S and I. For example, S=2 and I=6
      // selects 3, 4 and 5, then 6 at the end. With no selection S is -1, so the run starts at 0.
      Integer Step = S < I ? 1 : -1;
      for (Integer K = S + Step; K != I; K += Step)
        if (!IsMultiSelected(K)) SelectImageNoUpdate(K);
    }
  }
  // The clicked image is selected last so that it becomes FSelected.
  SelectImageNoUpdate(I);
  if (FVisibleSelection) Update();
  if (OnImageSelect) OnImageSelect(this, FSelected);
  NotifyChangeListeners();
}

// Move codes 0 to 7 are left, right, up, down, home, end, page down and page up, as mapped in
// KeyDown. For example, a client height of 500 with a border of 4 and a thumb height of 100 gives
// 496/104 = 4 rows, times the grid's column count.
void TPictorMView::SelectByKey(Integer Move) {
  Integer Count = GetImageCount();
  if (Count == 0) return;
  Integer Gw = GetGridColumns();
  Integer PerPage = Gw * ((GetClientHeight() - FVertBorder) / (FVertBorder + FThumbHeight));
  Integer S = FSelected;
  switch (Move) {
    case 0:
      // With no selection, moves toward lower indices are dropped before any scrolling. Right
      // selects image 0, because S+1 is 0.
      if (S < 0) return;
      SelectImage(S - 1);
      break;
    case 1: SelectImage(S + 1); break;
    case 2:
      if (S < 0) return;
      SelectImage(FGridWidth != 0 ? std::max(S - Gw, 0) : S - 1);
      break;
    case 3: SelectImage(FGridWidth != 0 ? std::min(S + Gw, Count - 1) : S + 1); break;
    case 4: SelectImage(0); break;
    case 5: SelectImage(Count - 1); break;
    case 6: SelectImage(S + PerPage); break;
    case 7:
      if (S < 0) return;
      SelectImage(S - PerPage);
      break;
    default: return;
  }
  ScrollSelectedIntoView(Move);
}

// Moves toward the start align the image's top-left corner, minus the borders, with the view. The
// other moves put its bottom-right edge plus a border at the client edge. For example, Cx=520, a
// thumb width of 100, a border of 4 and a client width of 600 give a Right origin of 24.
void TPictorMView::ScrollSelectedIntoView(Integer Move) {
  Integer N = FSelected;
  if (N < 0 || ImageVisibility(N) == 2) return;
  Integer Cx = GetImageX(N);
  Integer Cy = GetImageY(N);
  Integer Right = Cx + FThumbWidth + FHorizBorder - GetClientWidth();
  Integer Bottom = Cy + FThumbHeight + FVertBorder - GetClientHeight();
  switch (Move) {
    case 0: SetViewOrigin(Cx - FHorizBorder, Cy - FVertBorder); break;
    case 1: SetViewOrigin(Right, Bottom); break;
    case 4: SetViewOrigin(0, 0); break;
    case 2:
    case 7:
      SetViewOriginY(Cy - FVertBorder);
      if (ImageVisibility(N) != 2) SetViewOriginX(Cx - FHorizBorder);
      break;
    default:  // down, last, page down
      SetViewOriginY(Bottom);
      if (ImageVisibility(N) != 2) SetViewOriginX(Right);
      break;
  }
}

// --- Mouse and keys ------------------------------------------------------------------

void TPictorMView::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TPxView::MouseDown(Button, Shift, X, Y);
  // The second press of a double click is no press of its own.
  if (FSkipMouseDown) {
    FSkipMouseDown = false;
    return;
  }
  if (CanFocus()) SetFocus();
  // The press position and the view origin are saved so that later moves can scroll relative to
  // them. The image under the press becomes the anchor for drag selection.
  FDownX = X;
  FDownY = Y;
  FDownOriginX = FViewX;
  FDownOriginY = FViewY;
  FAnchor = FLastUnder = ImageAtPos(X, Y);
  FDragSelected = false;
}

void TPictorMView::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TPxView::MouseMove(Shift, X, Y);
  if (!GetMouseCapture()) return;
  if (FMouseInteract.Contains(mmiSelect) && FEnableMultiSelect) {
    Integer Under = ImageAtPos(X, Y);
    // Each time the cursor crosses onto another image, the selection is rebuilt from scratch. The
    // anchor is selected alone, then a shift-range is applied to the cursor. An anchor of -1 (a
    // press on empty space) starts from image 0.
    if (Under != FLastUnder) {
      FLastUnder = Under;
      Integer A = std::max(FAnchor, 0);
      // FRangeMode stays on through the SelectAtPos call below, so images hit again are kept
      // rather than toggled off.
      TFlagRestorer KeepRange(FRangeMode);
      {
        TFlagRestorer KeepAdd(FAddMode);
        FAddMode = false;
        FRangeMode = true;
        DeselectNoUpdate();
        SelectImageNoUpdate(A);
      }
      SelectAtPos(X, Y, TShiftState{ssShift});
      // This tells MouseUp that the drag already set the selection, so releasing the button does
      // not select again.
      FDragSelected = true;
    }
  }
  // The view moves opposite to the cursor. For example, pressing at x=100 with an origin of 0 and
  // moving to x=60 gives an origin of 40.
  if (FMouseInteract.Contains(mmiScroll))
    SetViewOrigin(FDownOriginX + FDownX - X, FDownOriginY + FDownY - Y);
}

void TPictorMView::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TPxView::MouseUp(Button, Shift, X, Y);
  // Only a left-button release outside play selects or scrolls.
  if (FPlaying || Button != mbLeft) return;
  if (!FDragSelected && FMouseInteract.Contains(mmiSelect)) SelectAtPos(X, Y, Shift);
  if (FMouseInteract.Contains(mmiScroll))
    SetViewOrigin(FDownOriginX + FDownX - X, FDownOriginY + FDownY - Y);
}

void TPictorMView::KeyDown(Word& Key, TShiftState Shift) {
  TPxView::KeyDown(Key, Shift);
  if (FPlaying) return;
  Integer Move;
  switch (Key) {
    case VK_LEFT: Move = 0; break;
    case VK_RIGHT: Move = 1; break;
    case VK_UP: Move = 2; break;
    case VK_DOWN: Move = 3; break;
    case VK_HOME: Move = 4; break;
    case VK_END: Move = 5; break;
    case VK_NEXT: Move = 6; break;
    case VK_PRIOR: Move = 7; break;
    default: return;
  }
  // Ctrl or Shift put multi-select into add and range mode for this key only. Both flags are
  // restored after the update.
  TFlagRestorer KeepAdd(FAddMode);
  TFlagRestorer KeepRange(FRangeMode);
  if (FEnableMultiSelect && (Shift.Contains(ssCtrl) || Shift.Contains(ssShift)))
    FAddMode = FRangeMode = true;
  SelectByKey(Move);
  Update();
}

// --- Slide show ----------------------------------------------------------------------

void TPictorMView::Play(bool Value) {
  if (Value == FPlaying) return;
  if (Value) {
    // The mode and selection are saved before deselecting, so stopping can bring both back.
    FSavedDisplayMode = FDisplayMode;
    FSavedSelected = FSelected;
    DeselectAll();
  }
  // FPlaying must be false again before the restore below, because SelectImage does nothing while
  // playing.
  FPlaying = Value;
  ShowNextFrame();
  if (!Value) {
    SetDisplayMode(FSavedDisplayMode);
    SelectImage(FSavedSelected);
  }
}

void TPictorMView::ShowNextFrame() {
  // FFrameStep blocks re-entry while a frame is being shown, for example from Update or Paint.
  if (FFrameStep || FDestroying) return;
  TFlagRestorer KeepGuard(FFrameStep);
  FFrameStep = true;
  // Any pending timer is killed before each step, and a new one is armed at the end. At most one
  // frame timer is outstanding.
  if (FTimerActive) {
    if (HandleAllocated()) KillTimer(GetHandle(), kPlayTimer);
    FTimerActive = false;
  }
  // Stopping only ends the timer; the caller restores the mode.
  if (!FPlaying) return;
  if (FDisplayMode != mdSingle) {
    FDisplayMode = mdSingle;
    Update();
  }
  Integer Count = GetImageCount();
  if (PlayIndex >= Count) PlayIndex = Count - 1;
  // An index left negative by a play of an empty view would stop every
  // later play once images are there.
  if (PlayIndex < 0 && Count > 0) PlayIndex = 0;
  if (PlayIndex < 0) return;
  // PlayIndex moves forward before the timer is set. Shown keeps the frame just painted so the
  // delay matches it.
  Integer Shown = PlayIndex;
  if (HandleAllocated()) {
    Paint();
    // Drawn already: no second paint for the same frame.
    ValidateRect(GetHandle(), nullptr);
  }
  // The last frame wraps to 0, and listeners are told that a full pass has finished.
  if (PlayIndex == Count - 1) {
    PlayIndex = 0;
    NotifyChangeListeners();
    if (!FLoop) {
      // Nothing turns looping off, so this path is never taken; it would
      // leave the view in single mode.
      FPlaying = false;
      return;
    }
  } else {
    ++PlayIndex;
  }
  if (HandleAllocated()) {
    // Delays are floored at kMinFrameDelay milliseconds, so a frame with a delay of 0 still waits
    // 10.
    auto Delay = UINT(std::max(GetImageDelayTime(Shown), kMinFrameDelay));
    // FTimerActive is set only when SetTimer succeeds, so the next step kills only a timer that
    // exists.
    FTimerActive = SetTimer(GetHandle(), kPlayTimer, Delay, nullptr) != 0;
  }
}

}  // namespace imaging
