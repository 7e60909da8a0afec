// The manager's side of run-time customising: the drag loop that moves,
// copies, inserts and removes links on bars and in menus, the inverted
// insertion mark, and the toolbars popup's entries.
#include <cstdlib>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/free_watch.h"
#include "platform/rtl/resources.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "platform/user/queue.h"
#include "platform/user/user.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_item_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/internal/capture_loop.h"
#include "toolbars/toolbars_messages.h"

namespace toolbars {

using namespace plat;

namespace {

// Marks the customising command in the toolbars popup. ToolbarsPopupClick checks for this tag
// before it reads any other tag as a bar's index in FBars.
constexpr Integer kCustomizeTag = 1000;

// The shown link next to Link in its collection (Step -1 or +1); nil.
TcbBarItemLink* ShownNeighbour(TcbBarItemLink* Link, Integer Step) {
  // Looks up Link's position among the shown links with IndexOfShown and steps from it. For
  // example, a link at shown index 2 with Step -1 gives ShownItems(1). A link with no collection,
  // or one that is not shown (index below 0), gives nil.
  TcbBarItemLinks* Links = Link != nullptr ? Link->GetLinks() : nullptr;
  if (Links == nullptr) return nullptr;
  const Integer s = Links->IndexOfShown(Link);
  return s < 0 ? nullptr : Links->ShownItems(s + Step);
}

// Where the drag stands: the target window, its control under the cursor
// and the insertion test's flags.
struct TDragPlace {
  // The bar or menu window under the cursor; nil when the point is over no customisable window of
  // this manager.
  TCustomcbBarControl* Target = nullptr;
  TcbBarItemControl* Control = nullptr;
  // Outside, Vertical and Before are the flags ItemAtPosEx fills in. They describe the point
  // relative to Control: in the separator gap, along which axis, and nearer the start.
  bool Outside = false;
  bool Vertical = false;
  bool Before = false;
  // All five fields are compared, so MoveTo sees a change in the flags alone and moves the mark
  // even while the cursor stays on the same control.
  bool operator==(const TDragPlace& Other) const {
    return Target == Other.Target && Control == Other.Control && Outside == Other.Outside &&
           Vertical == Other.Vertical && Before == Other.Before;
  }
};

}  // namespace

// --- The insertion mark ----------------------------------------------------------------------

void TcbBarManager::DrawInsertMark(TcbBarItemControl* Control, bool Outside, bool Vertical, bool Before) {
  // The mark is drawn by inverting pixels, so a second call with the same arguments erases it.
  // EraseMark relies on this. Nothing is drawn for a control without a link or in a window that
  // went or has no handle.
  if (Control == nullptr || Control->GetLink() == nullptr) return;
  TCustomcbBarControl* Window = Control->GetParent();
  if (!IsBarControlAlive(Window) || !Window->HandleAllocated()) return;
  // In a separator gap, Before means nearer the previous link. The mark then moves to that link
  // and flips to its far edge. With no shown previous control it falls back to Before false, which
  // the flip turns into the near edge of Control. Outside with Before false also ends with the
  // mark before Control.
  if (Outside) {
    // In the separator before a control: the mark goes after the previous
    // one when nearer to it.
    if (Before) {
      if (TcbBarItemLink* Prev = ShownNeighbour(Control->GetLink(), -1); Prev != nullptr && Prev->GetControl())
        Control = Prev->GetControl();
      else
        Before = false;
    }
    Before = !Before;
  } else if (!Before) {
    // After a control that another follows without a separator: before that one.
    TcbBarItemLink* Next = ShownNeighbour(Control->GetLink(), +1);
    // A point in the after half of a control whose next link follows without a separator is the
    // same gap as the next link's before half. Moving the mark there gives that gap one mark
    // position from either side.
    if (Next != nullptr && Next->GetControl() != nullptr && !Next->GetBeginGroup()) {
      Control = Next->GetControl();
      Before = true;
    }
  }
  // ItemRect is taken in the window's client coordinates, which fits the window DC drawn on below.
  const TRect R = Control->GetLink()->GetItemRect();
  POINT Points[12];
  // Six two-point strokes: a 7-pixel-wide top bar narrowing in two steps, a 2-pixel stem, and the
  // mirrored foot. With Before and R.Left = 10, the figure spans x 10 to 16; otherwise it starts
  // at R.Right - 6, inside the item's right edge.
  if (!Vertical) {
    const int L = Before ? R.Left : R.Right - 6, T = R.Top, B = R.Bottom;
    const POINT Figure[12] = {{L, T},         {L + 6, T},     {L + 1, T + 1}, {L + 5, T + 1},
                              {L + 2, T + 2}, {L + 2, B - 2}, {L + 3, T + 2}, {L + 3, B - 2},
                              {L + 1, B - 2}, {L + 5, B - 2}, {L, B - 1},     {L + 6, B - 1}};
    std::copy(std::begin(Figure), std::end(Figure), Points);
  } else {
    // The same figure turned, lying across the item at its top or bottom edge.
    const int T = Before ? R.Top : R.Bottom - 6, Left = R.Left, Right = R.Right;
    const POINT Figure[12] = {{Left, T},         {Left, T + 6},      {Left + 1, T + 1},  {Left + 1, T + 5},
                              {Left + 2, T + 2}, {Right - 2, T + 2}, {Left + 2, T + 3},  {Right - 2, T + 3},
                              {Right - 2, T + 1}, {Right - 2, T + 5}, {Right - 1, T},     {Right - 1, T + 6}};
    std::copy(std::begin(Figure), std::end(Figure), Points);
  }
  // PolyPolyline draws each pair of points as a separate line, so the six strokes do not join.
  const DWORD Counts[6] = {2, 2, 2, 2, 2, 2};
  HWND Wnd = Window->GetHandle();
  HDC DC = GetDC(Wnd);
  if (DC == nullptr) return;
  // R2_NOT inverts each pixel it touches, which is what makes the redraw-to-erase scheme work. The
  // previous mix mode is put back before the DC is released.
  const int Old = SetROP2(DC, R2_NOT);
  PolyPolyline(DC, Points, Counts, 6);
  SetROP2(DC, Old);
  ReleaseDC(Wnd, DC);
}

// Returns false when a drop at this place would leave the dragged link where it is. A copy, or a
// drag with no link (an item from the customising dialog), is always useful.
bool TcbBarManager::MarkUseful(TcbBarItemControl* Control, bool Outside, bool Before, bool Copying) const {
  if (Control == nullptr) return false;
  TcbBarItemLink* Dragged = FDraggingItemLink;
  if (Dragged == nullptr || Copying) return true;
  TcbBarItemLink* Target = Control->GetLink();
  if (Target == Dragged) return Outside && Before;
  // Only the dragged link's neighbours can be a drop that changes nothing.
  if (Target == nullptr || Target->GetLinks() != Dragged->GetLinks()) return true;
  // The previous neighbour's after half is the dragged link's own slot when no separator stands
  // between them.
  if (Target == ShownNeighbour(Dragged, -1) && !Dragged->GetBeginGroup() && !Outside && !Before) return false;
  TcbBarItemLink* Next = ShownNeighbour(Dragged, +1);
  if (Next == nullptr) return true;
  // Likewise the next neighbour's separator gap, or its before half when it has no separator, is
  // the dragged link's own slot.
  if (Target == Next && ((Outside && Before) || (!Next->GetBeginGroup() && Before))) return false;
  return true;
}

// --- The drag loop ---------------------------------------------------------------------------

void TcbBarManager::DragItem(TcbBarItem* Item, TcbBarItemLink* Link) {
  // These fields stay set for the whole loop. MarkUseful reads FDraggingItemLink, and the tail of
  // this method compares it with Link to see whether the link survived.
  FDraggingItem = Item;
  FDraggingItemLink = Link;
  FDragging = true;
  // The move that started the drag; a link's drag along its bar counts
  // from the press on it.
  const DWORD Pos = GetMessagePos();
  // GET_X_LPARAM and GET_Y_LPARAM sign-extend, so screen positions left of or above the primary
  // monitor stay negative.
  TPoint Last{GET_X_LPARAM(LPARAM(Pos)), GET_Y_LPARAM(LPARAM(Pos))};
  TPoint Start = Last;
  // For a link's own drag, Start is the earlier press point converted to screen, not the move that
  // started the drag. The short-drag separator test at the end measures from it.
  if (TCustomcbBarControl* Window = Link != nullptr ? Link->BarControl() : nullptr;
      Window != nullptr && Window->HandleAllocated())
    Start = Window->ClientToScreen(Window->GetPressPoint());
  // A negative GetKeyState means Ctrl is down, so holding it at the start makes the drag a copy.
  bool Copying = GetKeyState(VK_CONTROL) < 0;
  const TCursor SavedCursor = Screen != nullptr ? Screen->GetCursor() : TCursor(crDefault);
  // Application code runs in the loop and may free this manager (its form
  // released meanwhile) or the dragged item: nothing that went is touched
  // again.
  internal::TCaptureLoop Loop;
  Loop.Watch(this);
  Loop.Watch(Item);
  HWND Capture = CaptureWindow();

  TDragPlace Place;
  TDragPlace Marked;  // where the mark is drawn; Control nil when none
  bool Moved = false, Dropped = false;

  // The mark is only re-inverted while its window lives and still owns the control. After a
  // rebuild an inversion would add a stray mark instead of removing one. Marked is cleared either
  // way.
  auto EraseMark = [&] {
    if (Marked.Control != nullptr && IsBarControlAlive(Marked.Target) && Marked.Target->IsOwnControl(Marked.Control))
      DrawInsertMark(Marked.Control, Marked.Outside, Marked.Vertical, Marked.Before);
    Marked = TDragPlace{};
  };
  auto SetDragCursor = [&] {
    // The drop cursor shows over a control or over a target with no shown links; otherwise the
    // no-drop cursor shows. Copy is shown for Ctrl and for a new item with no link.
    TCursor Cursor = crcbBarDragNoDrop;
    const bool HasLinks = Place.Target != nullptr && Place.Target->GetItemLinks() != nullptr &&
                          Place.Target->GetItemLinks()->ShownItemCount() > 0;
    if (Place.Target != nullptr && (Place.Control != nullptr || !HasLinks))
      Cursor = Link != nullptr && !Copying ? crcbBarDrag : crcbBarDragCopy;
    if (Screen != nullptr) Screen->SetCursor(Cursor);
  };
  // Where the cursor is now, and what follows from it.
  auto MoveTo = [&](TPoint P, bool CopyChanged) {
    Last = P;
    TDragPlace Now;
    HWND Under = WindowAtScreenPoint(P);
    auto* Window = dynamic_cast<TCustomcbBarControl*>(Under != nullptr ? FindControl(Under) : nullptr);
    // A window of another manager counts as no window, so links never cross managers.
    if (Window != nullptr && Window->GetBarManager() != this) Window = nullptr;
    // When the window under the point is not one of this manager's bar windows, the first visible
    // bar in FBars whose whole window rectangle holds the point is used. Points over the
    // customising dialog are excluded, so a drop there counts as off every bar.
    if (Window == nullptr) {
      TCustomForm* Dialog = CustomizingForm();
      TRect DialogRect{};
      if (Dialog != nullptr && Dialog->HandleAllocated()) GetWindowRect(Dialog->GetHandle(), &DialogRect);
      if (!PointInRect(DialogRect, P) && FBars != nullptr)
        for (Integer i = 0; i < FBars->GetCount() && Window == nullptr; ++i) {
          TcbBarControl* BarWindow = FBars->GetItem(i)->GetControl();
          if (BarWindow == nullptr || !BarWindow->HandleAllocated() || !IsWindowVisible(BarWindow->GetHandle()))
            continue;
          TRect R;
          GetWindowRect(BarWindow->GetHandle(), &R);
          if (PointInRect(R, P)) Window = BarWindow;
        }
    }
    if (Window != nullptr && !Window->CanCustomize()) Window = nullptr;
    Now.Target = Window;
    if (Window != nullptr && Window->HandleAllocated())
      Now.Control = Window->ItemAtPosEx(Window->ScreenToClient(P), Now.Outside, Now.Vertical, Now.Before);
    // CopyChanged forces a redraw even at the same place, because whether the mark is useful
    // depends on Copying.
    const bool Changed = !(Now == Place) || CopyChanged;
    const bool NewControl = Now.Control != Place.Control;
    Place = Now;
    SetDragCursor();
    if (Changed) {
      EraseMark();
      if (NewControl && Place.Control != nullptr) {
        TCustomcbBarControl* Target = Place.Target;
        TcbBarItemControl* Selected = Target->GetSelectedControl();
        // Sub-item controls go through mouse selection, which may open their menu. Other controls
        // take the manager's and the window's selection.
        if (dynamic_cast<TcbBarSubItemControl*>(Place.Control) != nullptr ||
            dynamic_cast<TcbBarSubItemControl*>(Selected) != nullptr) {
          Target->SetMouseSelectedItem(Place.Control);
        } else {
          SetSelectedItem(Place.Control);
          if (IsBarControlAlive(Target)) Target->SetSelectedItem(Place.Control);
        }
        // Opening a menu may have closed windows and rebuilt controls.
        if (!IsBarControlAlive(Target) || !Target->IsOwnControl(Place.Control)) Place = TDragPlace{};
        if (IsBarControlAlive(Target) && Target->HandleAllocated()) UpdateWindow(Target->GetHandle());
      }
      // The mark is only drawn where a drop changes something. Marked records it so EraseMark can
      // invert it away.
      if (Place.Control != nullptr && MarkUseful(Place.Control, Place.Outside, Place.Before, Copying)) {
        Marked = Place;
        DrawInsertMark(Marked.Control, Marked.Outside, Marked.Vertical, Marked.Before);
      }
    }
    // A menu under the cursor follows it (scrolling, its sub-menus).
    if (auto* Menu = dynamic_cast<TcbBarSubMenuControl*>(Place.Target); Menu != nullptr && Menu->HandleAllocated()) {
      const TPoint Client = Menu->ScreenToClient(P);
      SendMessage(Menu->GetHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(Client.X, Client.Y));
    }
  };

  // False when this manager went.
  auto Finish = [&] {
    // The mark is erased before capture is released. The cursor is restored even when the manager
    // went, but members are touched only while it lives.
    const bool Stays = Loop.Lives(this);
    if (Stays) EraseMark();
    Loop.ReleaseCapture();
    if (Screen != nullptr) Screen->SetCursor(SavedCursor);
    if (!Stays) return false;
    if (FDragMenuWindow != nullptr) DestroyWindow(FDragMenuWindow);
    FDragMenuWindow = nullptr;
    FDragging = false;
    return true;
  };
  // Any exception thrown by handlers inside the loop still ends the drag (mark, capture, cursor)
  // before it is rethrown.
  try {
    if (Loop.Capture(Capture))
      Loop.Run([&](MSG& Msg) {
        if (Msg.message == WM_KEYDOWN || Msg.message == WM_KEYUP) {
          // Escape ends the loop with Dropped still false, so nothing changes. Other keys are not
          // dispatched: only Ctrl's down and up states are used, to switch copying.
          if (Msg.wParam == VK_ESCAPE) return internal::laEnd;
          if (Msg.wParam == VK_CONTROL) {
            const bool Now = Msg.message == WM_KEYDOWN;
            const bool CopyChanged = Now != Copying;
            Copying = Now;
            if (CopyChanged) MoveTo(Last, true);
          }
          return internal::laDrop;
        }
        if (Msg.message == WM_MOUSEMOVE) {
          // The move's coordinates are in the client space of the message's window (or the capture
          // window) and are converted to screen.
          POINT At{GET_X_LPARAM(Msg.lParam), GET_Y_LPARAM(Msg.lParam)};
          ::plat::ClientToScreen(Msg.hwnd != nullptr ? Msg.hwnd : Capture, &At);
          Moved = true;
          MoveTo(TPoint{At.X, At.Y}, false);
          return internal::laDrop;
        }
        // Releasing the button ends the loop as a drop. Every other message is dispatched as
        // usual.
        if (Msg.message == WM_LBUTTONUP) {
          Dropped = true;
          return internal::laEnd;
        }
        return internal::laDispatch;
      });
  } catch (...) {
    if (Finish()) {
      FDraggingItem = nullptr;
      FDraggingItemLink = nullptr;
    }
    throw;
  }
  // Finish returned false: the manager is gone and nothing more may be touched.
  if (!Finish()) return;
  // A dragged item that went drops nothing.
  if (!Loop.Lives(Item)) Dropped = false;

  // The dragged link may have gone with a menu closed on the way.
  if (Link != nullptr && (FDraggingItemLink != Link || Link->GetLinks() == nullptr || Link->GetItem() != Item))
    Link = nullptr;
  // The place found in the last move is checked again, since windows and controls may have gone
  // since.
  if (Place.Target != nullptr && !IsBarControlAlive(Place.Target)) Place = TDragPlace{};
  if (Place.Control != nullptr && !Place.Target->IsOwnControl(Place.Control)) Place.Control = nullptr;

  // A drop needs a release after at least one move and a loop that did not quit. A press and
  // release without moving changes nothing.
  if (Dropped && Moved && !Loop.GetQuit()) {
    if (Place.Target == nullptr) {
      // Off every bar: a moved link goes; a copy (Ctrl) changes nothing.
      if (Link != nullptr && !Copying) {
        // If the selection has not changed after the link is deleted, the window showing it is
        // laid out again.
        TcbBarItemControl* Selected = FSelectedItem;
        // Still the dragged link while it goes: it hands its separator on.
        delete Link;
        Link = nullptr;
        DesignerModified();
        if (Selected != nullptr && FSelectedItem == Selected) {
          TCustomcbBarControl* Window = Selected->GetParent();
          if (IsBarControlAlive(Window) && Window->IsOwnControl(Selected)) Window->RecalcBar();
        }
      }
      SetSelectedItem(nullptr);
    } else if (Place.Control == nullptr || Link == nullptr || Copying || (Place.Outside && Place.Before) ||
               MarkUseful(Place.Control, Place.Outside, Place.Before, Copying)) {
      // Drops are made on empty bars, for new items, for copies, in the separator gap before a
      // link, or wherever the mark was useful. Other places fall to the short-drag test below.
      TCustomcbBarControl* Target = Place.Target;
      TcbBarItemLinks* Links = Target->GetItemLinks();
      // A bar with no shown links takes a drop anywhere in its client area; the new link then
      // stays where Add put it.
      const bool EmptyTarget = Links != nullptr && Links->ShownItemCount() == 0 && Target->HandleAllocated() &&
                               PointInRect(Target->GetClientRect(), Target->ScreenToClient(Last));
      if (Links != nullptr && (Place.Control != nullptr || EmptyTarget)) {
        TcbBarItemLink* Made = Links->Add();
        // Every change of a link below may fire OnItemLinkChange (a link's
        // going OnItemLinkDelete), whose handler may free the new link, the
        // dragged one, the link dropped at, their bars, this manager or its
        // form: the drop goes no further than what still lives.
        const TFreeMark MadeMark(Made->FreeMarks()), LinksMark(Links->FreeMarks());
        const TFreeMark LinkMark(Link != nullptr ? Link->FreeMarks() : nullptr);
        // Each step below stops as soon as the manager, the new link or the target collection is
        // freed.
        const auto Lives = [&] { return Loop.Lives(this) && !MadeMark.Freed() && !LinksMark.Freed(); };
        const auto Drop = [&] {
          if (Link != nullptr)
            Made->Assign(Link);
          else
            Made->SetItem(Item);
          if (!Lives()) return;
          if (LinkMark.Freed()) Link = nullptr;
          Made->SetSourceLink(nullptr);
          // The new link takes one more use than the dragged link (4 gives 5) and goes to the
          // front of the recent order.
          Made->SetUseCount((Link != nullptr ? Link->GetUseCount() : Made->GetUseCount()) + 1);
          Links->MoveInRecentOrder(Made, 0);
          if (!Lives()) return;
          if (Place.Control != nullptr && IsBarControlAlive(Target) && Target->IsOwnControl(Place.Control)) {
            TcbBarItemLink* At = Place.Control->GetLink();
            const TFreeMark AtMark(At->FreeMarks());
            // Index example: At at index 3 with the point in its after half gives 4. The separator
            // gap before At (Outside and Before) gives 3, ahead of At's separator, which stays
            // with At.
            Made->SetIndex(At->GetIndex() + (!Place.Outside && !Place.Before ? 1 : 0));
            if (!Lives() || AtMark.Freed()) return;
            // The separator stays before the link dropped in front of it.
            if ((Place.Outside && !Place.Before) || (!Place.Outside && Place.Before && At->GetBeginGroup())) {
              Made->SetBeginGroup(true);
              if (!Lives() || AtMark.Freed()) return;
              At->SetBeginGroup(false);
              if (!Lives()) return;
            }
          }
          if (LinkMark.Freed()) Link = nullptr;
          // The target is recalculated here unless the move deletes the dragged link from this
          // same collection.
          const bool Recalc = Link == nullptr || Copying || Link->GetLinks() != Links;
          if (Link != nullptr && !Copying) {
            // A move is a copy followed by deleting the original, so the original goes only after
            // the new link is placed.
            delete Link;
            Link = nullptr;
            if (!Lives()) return;
          }
          if (IsBarControlAlive(Target)) {
            if (Recalc) Target->RecalcBar();
            // A handler may have moved the new link elsewhere; only a link still in Links gets its
            // control made and selected here.
            if (Made->GetLinks() == Links) {
              Made->CreateControl();
              if (TcbBarItemControl* Control = Made->GetControl(); Control != nullptr && IsBarControlAlive(Target)) {
                SetSelectedItem(Control);
                if (IsBarControlAlive(Target) && Target->IsOwnControl(Control)) Target->SetSelectedItem(Control);
              }
            }
          }
        };
        Drop();
        if (!Loop.Lives(this)) return;
        if (LinkMark.Freed()) Link = nullptr;
        DesignerModified();
        // When another bar window is active (an open menu, say) and the drop was on a toolbar, the
        // active chain closes. The toolbar then enters keyboard mode with the new link selected.
        TCustomcbBarControl* Active = ActiveBarControl();
        auto* Toolbar = IsBarControlAlive(Target) ? dynamic_cast<TcbBarControl*>(Target) : nullptr;
        if (Active != nullptr && Toolbar != nullptr && Active != Toolbar) {
          Active->HideAll();
          if (Lives() && IsBarControlAlive(Toolbar) && Made->GetControl() != nullptr &&
              Toolbar->IsOwnControl(Made->GetControl()))
            Toolbar->BeginKeyboardMode(Made->GetControl());
        }
      } else {
        SetSelectedItem(nullptr);
      }
    } else if (Link != nullptr) {
      // Dropped near its own place: a short drag along the bar sets or
      // clears the separator before it.
      TCustomcbBarControl* Window = Link->BarControl();
      const bool AlongY = dynamic_cast<TcbBarSubMenuControl*>(Window) != nullptr || IsVerticalToolbar(Window);
      // Movement is taken along the bar's axis. On a horizontal bar, a press at x 100 and release
      // at x 106 gives 6, which is over 3 and sets the separator; a release at x 95 gives -5 and
      // clears it.
      const Integer Movement = AlongY ? Last.Y - Start.Y : Last.X - Start.X;
      if (std::abs(Movement) > 3 && Window != nullptr) {
        TcbBarItemControl* Control = Link->GetControl();
        // The separator already matches the direction, so only the key selection moves to the
        // link.
        if (Link->GetBeginGroup() == (Movement > 0)) {
          if (Control != nullptr) Window->SetKeySelectedItem(Control);
        } else {
          if (Control != nullptr) {
            SetSelectedItem(Control);
            if (IsBarControlAlive(Window) && Window->IsOwnControl(Control)) Window->SetSelectedItem(Control);
          }
          // OnItemLinkChange may free this manager, or its form.
          if (Link->GetLinks() != nullptr && !Survives(this, [&] { Link->SetBeginGroup(Movement > 0); })) return;
          if (IsBarControlAlive(Window)) Window->RecalcBar();
        }
      }
    }
  }
  // The drag state is cleared on every normal exit. A dragged link still in a collection has its
  // control repainted after the field is cleared.
  FDraggingItem = nullptr;
  if (TcbBarItemLink* Remaining = FDraggingItemLink) {
    FDraggingItemLink = nullptr;
    if (Remaining->GetLinks() != nullptr && Remaining->GetControl() != nullptr) Remaining->GetControl()->Repaint();
  }
}

// --- The toolbars popup ------------------------------------------------------------------------

void TcbBarManager::BuildToolbarsPopup(TcbBarItemLinks* Links) {
  if (Links == nullptr) return;
  // One checked button per bar that has a close button and is not hidden. It is down while its bar
  // is visible, and its tag is the bar's index. The buttons are made as temporary items.
  for (Integer i = 0; FBars != nullptr && i < FBars->GetCount(); ++i) {
    TcbBar* Bar = FBars->GetItem(i);
    if (!Bar->CloseButtonVisible() || Bar->GetHidden()) continue;
    auto* Button = new TcbBarButton(nullptr);
    AddTempItem(Button);
    Button->SetCaption(Bar->GetCaption());
    Button->SetTag(i);
    Button->SetButtonStyle(bsChecked);
    Button->SetDown(Bar->GetVisible());
    Button->OnClick = [this](TObject* Sender) { ToolbarsPopupClick(Sender); };
    Links->Add()->SetItem(Button);
  }
  // OnShowToolbarsPopup may free this manager, or its form.
  if (!Survives(this, [&] { DoShowToolbarsPopup(Links); })) return;
  AddCustomizeLink(Links, true, TcbBarButton::StaticClass());
}

void TcbBarManager::AddCustomizeLink(TcbBarItemLinks* Links, bool BeginGroup, TClass ItemClass) {
  // Nothing is added when there are no links, customising is off or no class is given. An object
  // of the class that is not a bar item is deleted again.
  if (Links == nullptr || !FCanCustomize || ItemClass == nullptr) return;
  TObject* Made = ItemClass->Create(nullptr);
  auto* Item = dynamic_cast<TcbBarItem*>(Made);
  if (Item == nullptr) {
    delete Made;
    return;
  }
  AddTempItem(Item);
  Item->SetCaption(LoadStr(kStrCustomizeCommand));
  // The command is disabled while a customising form is already open.
  Item->SetEnabled(CustomizingForm() == nullptr);
  Item->SetTag(kCustomizeTag);
  Item->OnClick = [this](TObject* Sender) { ToolbarsPopupClick(Sender); };
  TcbBarItemLink* Link = Links->Add();
  Link->SetItem(Item);
  Link->SetBeginGroup(BeginGroup);
}

void TcbBarManager::ToolbarsPopupClick(TObject* Sender) {
  auto* Item = dynamic_cast<TcbBarItem*>(Sender);
  if (Item == nullptr) return;
  // The customising command turns customising on. Any other tag is read as a bar index, and
  // indexes outside FBars are ignored, since bars may have changed since the popup was built.
  if (Item->GetTag() == kCustomizeTag) {
    SetCustomizing(true);
    return;
  }
  const auto Index = Integer(Item->GetTag());
  if (FBars != nullptr && Index >= 0 && Index < FBars->GetCount()) {
    TcbBar* Bar = FBars->GetItem(Index);
    Bar->SetVisible(!Bar->GetVisible());
  }
}

}  // namespace toolbars
