// TCustomcbBarControl, the base of the bar windows: item controls of its
// links, selection, the active chain, metrics and brushes, keys and mouse;
// and TcbBarControl, the window of one bar.
#include "toolbars/bar_control.h"

#include <vector>

#include "platform/controls/edit.h"
#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/nonclient.h"
#include "platform/user/paint.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_draw.h"
#include "toolbars/bar_edit.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_item_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_popup_menu.h"
#include "toolbars/bar_pump.h"
#include "toolbars/bar_quick.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/bar_toolbars_popup.h"
#include "platform/rtl/free_watch.h"

namespace toolbars {

using namespace plat;

// Implements the shared behaviour of bar windows and the free functions that find a bar's top
// window. Each window shows the item controls of its item links and keeps one selected control.
// Key, mouse and customizing messages all change the selection through SetKeySelectedItem,
// SetMouseSelectedItem and SetSelectedItem, which also tell the manager and update the hint.
// Active windows form a chain: each newly activated window remembers the previous active one in
// FNextActive and restores it when it deactivates, and HideAll walks FParentBar upward. Handlers
// that may run application code are followed by IsBarControlAlive or IsOwnControl checks before
// the window or control is used again.
PLAT_IMPLEMENT_CLASS(TCustomcbBarControl, TCustomControl, nullptr)

namespace {

// Splits a mouse message's LPARAM into signed client coordinates, so points left or above the
// window stay negative.
TPoint PointOf(LPARAM LParam) { return {GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)}; }

// True for client mouse messages from moves to the wheel and for non-client moves and button
// messages. WndProc uses it to keep mouse input away from windows outside the active chain.
bool IsMouseMessage(UINT Msg) {
  return (Msg >= WM_MOUSEMOVE && Msg <= WM_MOUSEWHEEL) ||
         (Msg >= WM_NCMOUSEMOVE && Msg <= WM_NCMBUTTONDBLCLK);
}

// The button control whose drop-down menu is open, or nil.
TcbBarButtonControl* DroppedButton(TcbBarItemControl* Control) {
  // Null, and any control that is not a button, give nullptr, so callers can test the result
  // directly.
  auto* Button = dynamic_cast<TcbBarButtonControl*>(Control);
  return Button != nullptr && Button->GetDroppedDown() ? Button : nullptr;
}

}  // namespace

// Registered with AddBarControl here and removed with RemoveBarControl as the destructor's last
// step. Starts hidden with placeholder bounds until a bar places it.
TCustomcbBarControl::TCustomcbBarControl(TcbBarManager* AOwner)
    : TCustomControl(AOwner), FBarManager(AOwner) {
  // Its popup menu and action reach it through FreeNotification: a manager
  // of many bars does not tell each window of every component its form
  // makes or frees.
  HearOnlyFreeNotifications();
  AddBarControl(this);
  // Capture is taken explicitly with SetCapture, only for a pending customizing drag or a control
  // that needs capture on press.
  FControlStyle.Exclude(csCaptureMouse);
  // Whether double clicks reach the window depends on the manager's style and customizing state.
  UpdateDoubleClicks();
  SetColor(clBtnFace);
  SetVisible(false);
  SetBounds(100, 100, 50, 30);
  // The framework shows the hints of bar windows itself; the application's
  // hint would be a second one.
  SetParentShowHint(false);
  SetShowHint(false);
}

// Steps run in this order so that nothing outside the window keeps pointing at it. The active
// chain drops it first, then the manager's selection if it belongs here, then the item controls,
// and the links are detached last.
TCustomcbBarControl::~TCustomcbBarControl() {
  // A toolbar window has closed its chain in its own destructor.
  SetIsActive(false);
  // The manager's selected item is only cleared when it is a control of this window; a selection
  // on another bar stays.
  if (FBarManager != nullptr && FBarManager->GetSelectedItem() != nullptr &&
      FBarManager->GetSelectedItem()->GetParent() == this)
    FBarManager->StoreSelectedItem(nullptr);
  if (FItemLinks != nullptr) {
    // The window's controls go with it; the links forget both.
    for (Integer i = 0; i < FItemLinks->GetCount(); ++i) FItemLinks->GetItem(i)->DestroyControl();
    // The links are detached only if they still point at this window; another window may have
    // taken them over since.
    if (FItemLinks->GetBarControl() == this) FItemLinks->SetBarControl(nullptr);
  }
  RemoveBarControl(this);
}

bool TCustomcbBarControl::FlatStyle() const { return FBarManager != nullptr && FBarManager->IsFlat(); }

bool TCustomcbBarControl::IsDestroying() const {
  return GetComponentState().Contains(csDestroying);
}

// Only floating windows drawn in flat style get the two-pixel shadow; any docking style means no
// shadow.
bool TCustomcbBarControl::HasShadow() const { return FlatStyle() && FDockingStyle == dsNone; }

// With a shadow, the right and bottom edges are pulled in by the 2 pixels that WMNCCalcSize takes
// off the client area.
TRect TCustomcbBarControl::GetWindowRectNoShadow() const {
  TRect R;
  if (HandleAllocated()) GetWindowRect(GetWindowHandle(), &R);
  if (HasShadow()) {
    R.Right -= 2;
    R.Bottom -= 2;
  }
  return R;
}

// --- Item controls ----------------------------------------------------------------------

void TCustomcbBarControl::CreateControls() {
  if (FItemLinks == nullptr) return;
  // Only visible links get controls; the count is re-read on each pass.
  for (Integer i = 0; i < FItemLinks->VisibleItemCount(); ++i) FItemLinks->VisibleItems(i)->CreateControl();
}

void TCustomcbBarControl::DestroyControls() {
  if (FItemLinks == nullptr) return;
  // FUpdateLock stops RepaintSelection and WMMouseMove while controls go away. The previous value
  // is restored, so a nested call does not unlock an outer one.
  const bool Saved = FUpdateLock;
  FUpdateLock = true;
  for (Integer i = 0; i < FItemLinks->VisibleItemCount(); ++i) FItemLinks->VisibleItems(i)->DestroyControl();
  FUpdateLock = Saved;
}

// Derives sizes from the width and height of the digit "0". Example: if "0" measures 7×13 in the
// menu font, then FItemHeight = 19, FSeparatorSize = max(4, 19/5 = 3) = 4, FButtonHeight = 19 (20
// in flat style) and FDigitWidth2 = 13. The item height uses the canvas font instead.
void TCustomcbBarControl::CalcMetrics() {
  TSize Size{};
  HDC CanvasDC = GetCanvas()->GetHandle();
  GetTextExtentPoint32(CanvasDC, "0", 1, &Size);
  FItemHeight = Size.cy + 6;
  FSeparatorSize = std::max<Integer>(4, FItemHeight / 5);
  // The buttons measure with the font the window draws its items in.
  HDC Screen = GetDC(nullptr);
  // When the manager has no menu font, the stock GUI font is measured. The old object is selected
  // back before the screen DC is released.
  HGDIOBJ Old = SelectObject(Screen, GetFontHandle() != nullptr ? GetFontHandle() : GetStockObject(DEFAULT_GUI_FONT));
  GetTextExtentPoint32(Screen, "0", 1, &Size);
  SelectObject(Screen, Old);
  ReleaseDC(nullptr, Screen);
  FButtonHeight = Size.cy + 6 + (FlatStyle() ? 1 : 0);
  FDigitWidth2 = 2 * Size.cx - 1;
}

bool TCustomcbBarControl::CanCustomize() const {
  return FBarManager != nullptr && FBarManager->GetDesigning();
}

HFONT TCustomcbBarControl::GetFontHandle() const {
  return FBarManager != nullptr ? FBarManager->GetMenuFontHandle() : nullptr;
}

TRect TCustomcbBarControl::GetItemRect(TcbBarItemControl* Control) const {
  if (Control == nullptr || Control->GetLink() == nullptr) return TRect();
  return Control->GetLink()->GetItemRect();
}

bool TCustomcbBarControl::IsCustomizing() const {
  return FBarManager != nullptr && FBarManager->IsCustomizing();
}

// Returns the plain item rectangle whatever Flag is; GetItemRegion and ItemAtPosEx build on it.
TRect TCustomcbBarControl::GetItemRectEx(TcbBarItemControl* Control, bool Flag) const {
  return GetItemRect(Control);
}

// The caller owns the returned region and must delete it, as ItemAtPosEx does.
HRGN TCustomcbBarControl::GetItemRegion(TcbBarItemControl* Control) const {
  const TRect R = GetItemRectEx(Control, false);
  return CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom);
}

HBRUSH TCustomcbBarControl::GetFaceBrush() const {
  return FlatStyle() ? FBarManager->GetFlatFaceBrush() : GetSysColorBrush(COLOR_BTNFACE);
}

HBRUSH TCustomcbBarControl::GetDownBrush() const {
  // In the non-flat style, pressed items use the checkered brush instead of a system color.
  return FlatStyle() ? FBarManager->GetFlatDownBrush() : CheckeredBrush;
}

HBRUSH TCustomcbBarControl::GetSelFaceBrush() const {
  return FlatStyle() ? FBarManager->GetFlatSelFaceBrush() : GetSysColorBrush(COLOR_BTNFACE);
}

HBRUSH TCustomcbBarControl::GetSelBrush() const {
  return FlatStyle() ? FBarManager->GetFlatSelBrush() : GetSysColorBrush(COLOR_HIGHLIGHT);
}

// Walks from Bar up through FParentBar, so the result is true when Bar is this window or one of
// its descendant windows. The walk stops after 64 levels, which ends a cyclic parent chain.
bool TCustomcbBarControl::IsChildBar(const TCustomcbBarControl* Bar) const {
  for (int Depth = 0; Bar != nullptr && Depth < 64; ++Depth, Bar = Bar->FParentBar)
    if (Bar == this) return true;
  return false;
}

// Used for customizing hit tests: returns the customizable control under Point and tells which
// half it falls in. A point inside the item's region but outside its rectangle sets OutsideRect
// and measures halves against the separator rectangle. A point above the item then forces
// Vertical. Example: vertical, R.Top 10, R.Bottom 30, Point.Y 15: 15 < 20, so BeforeHalf is true.
TcbBarItemControl* TCustomcbBarControl::ItemAtPosEx(TPoint Point, bool& OutsideRect, bool& Vertical,
                                                    bool& BeforeHalf) {
  OutsideRect = false;
  BeforeHalf = false;
  // Vertical toolbars and sub-menus lay out items top to bottom, so halves are split by Y there
  // and by X elsewhere.
  Vertical = IsVerticalToolbar(this) || dynamic_cast<TcbBarSubMenuControl*>(this) != nullptr;
  if (FItemLinks == nullptr) return nullptr;
  for (Integer i = 0; i < FItemLinks->ShownItemCount(); ++i) {
    TcbBarItemControl* Control = FItemLinks->ShownItems(i)->GetControl();
    if (Control == nullptr || !Control->CanCustomize()) continue;
    HRGN Region = GetItemRegion(Control);
    const bool Inside = PtInRegion(Region, Point.X, Point.Y) != 0;
    // The region is deleted before any return, whether the point hits or not.
    DeleteObject(Region);
    if (!Inside) continue;
    TRect R = GetItemRect(Control);
    OutsideRect = !PointInRect(R, Point);
    if (OutsideRect) {
      if (Point.Y < R.Top) Vertical = true;
      R = Control->GetSeparatorRect();
    }
    BeforeHalf = Vertical ? Point.Y < (R.Top + R.Bottom) / 2 : Point.X < (R.Left + R.Right) / 2;
    return Control;
  }
  return nullptr;
}

// A move reported at the screen point stored by the last selection change does not reselect. This
// keeps a key selection from being undone by a cursor that has not moved. While customizing, every
// move is ignored here.
bool TCustomcbBarControl::IgnoreMouseMove(TPoint Point) const {
  return IsCustomizing() || Point == FLastMousePos;
}

// The base only picks the face brush; it draws nothing.
void TCustomcbBarControl::DrawItem(TcbBarItemControl* Control) { FCurrentBrush = GetFaceBrush(); }

void TCustomcbBarControl::RepaintSelection(TcbBarItemControl* OldControl) {
  // Skipped while controls are being destroyed under FUpdateLock.
  if (FUpdateLock) return;
  // A combo's OnDrawItem may free this window.
  if (OldControl != nullptr && IsOwnControl(OldControl) && OldControl->GetItem() != nullptr &&
      !OldControl->GetItem()->GetComponentState().Contains(csDestroying) &&
      !Survives(this, [&] { DrawItem(OldControl); }))
    return;
  // The new selection is drawn after the old one, so its highlight is the last drawn.
  if (FSelectedControl != nullptr) DrawItem(FSelectedControl);
}

void TCustomcbBarControl::SetDockingStyle(TcbBarDockingStyle Style) {
  if (FDockingStyle == Style) return;
  FDockingStyle = Style;
  // A docking style change alters HasShadow and metrics, so the window reprocesses its font as if
  // it had changed.
  Perform(CM_FONTCHANGED, 0, 0);
}

// --- The active chain and selection ---------------------------------------------------

void TCustomcbBarControl::SetIsActive(bool Value) {
  // The hint is reset on every call, even when the state does not change.
  if (FBarManager != nullptr) FBarManager->UpdateHint(false, std::string());
  if (Value == FIsActive) return;
  if (Value) {
    // When the first window of a chain activates, it records whether menus start expanded, which
    // they do while customizing.
    if (ActiveBarControl() == nullptr) MenusExpanded = IsCustomizing();
    FIsActive = true;
    // Remembers the window that was active, so deactivation can hand the chain back to it.
    FNextActive = ActiveBarControl();
    SetActiveBarControl(this);
    // Outside customizing, activation refreshes the action states of the window's links before
    // they are shown.
    if (!IsCustomizing() && FItemLinks != nullptr) FItemLinks->UpdateActions();
    return;
  }
  // While customizing, the selection is only forgotten, without inactivating a pressed control.
  if (IsCustomizing())
    FSelectedControl = nullptr;
  else
    SetKeySelectedItem(nullptr);
  if (!IsBarControlAlive(this)) return;
  FIsActive = false;
  if (ActiveBarControl() == this) {
    TCustomcbBarControl* Next = FNextActive;
    // The previous window takes over only if it still exists and is still active; otherwise no
    // window is active.
    SetActiveBarControl(IsBarControlAlive(Next) && Next->FIsActive ? Next : nullptr);
  }
  FNextActive = nullptr;
}

bool TCustomcbBarControl::SelectionEditing() const {
  auto* Window = dynamic_cast<TcbBarWinControl*>(FSelectedControl);
  return Window != nullptr && Window->GetFocused();
}

// Selection by keyboard: inactivates a pressed old control, marks the new one as not chosen by the
// mouse and turns off the opening animation of sub-items.
void TCustomcbBarControl::SetKeySelectedItem(TcbBarItemControl* Control) {
  if (Control == FSelectedControl) return;
  TcbBarItemControl* Old = FSelectedControl;
  if (Old != nullptr && Old->GetPressed()) Old->ControlInactivate(true);
  if (!IsBarControlAlive(this)) return;
  // The old control's close-up handlers may have freed the new one.
  if (Control != nullptr && !IsOwnControl(Control)) Control = nullptr;
  // A sub-item reached by key opens without animation.
  if (auto* SubItem = dynamic_cast<TcbBarSubItemControl*>(Control)) SubItem->SetAnimateOpen(false);
  if (Control != nullptr) Control->SetSelectedByMouse(false);
  SetSelectedItem(Control);
}

// Selection by hover: refused before the handle exists and while an in-place editor has focus.
// After selecting, it activates the new control, which for a sub-item opens its menu with
// animation.
void TCustomcbBarControl::SetMouseSelectedItem(TcbBarItemControl* Control) {
  if (!HandleAllocated() || Control == FSelectedControl) return;
  // An in-place editor keeps the selection while it edits.
  if (SelectionEditing()) return;
  TcbBarItemControl* Old = FSelectedControl;
  // Passing false, unlike the keyboard path, when inactivating the old pressed control.
  if (Old != nullptr && Old->GetPressed()) Old->ControlInactivate(false);
  if (!IsBarControlAlive(this)) return;
  if (Control != nullptr && !IsOwnControl(Control)) Control = nullptr;
  if (Control != nullptr) Control->SetSelectedByMouse(true);
  SetSelectedItem(Control);
  if (!IsBarControlAlive(this) || FSelectedControl == nullptr) return;
  if (auto* SubItem = dynamic_cast<TcbBarSubItemControl*>(FSelectedControl)) {
    // A menu that may not take the item dragged in customising stays shut.
    TcbBarItem* Dragged = FBarManager != nullptr && FBarManager->GetDragging() ? FBarManager->GetDraggingItem()
                                                                               : nullptr;
    auto* Menu = dynamic_cast<TCustomcbBarSubItem*>(SubItem->GetItem());
    if (Dragged != nullptr && Menu != nullptr) {
      auto* DraggedMenu = dynamic_cast<TCustomcbBarSubItem*>(Dragged);
      // A menu whose drag item is the menu itself, or a sub-menu that already lists it, stays shut
      // so an item cannot be dropped into itself.
      if (Dragged == Menu || (DraggedMenu != nullptr && DraggedMenu->GetItemLinks()->HasItem(Menu))) return;
    }
    SubItem->SetAnimateOpen(true);
  }
  FSelectedControl->ControlActivate(false);
}

// Common selection step. Stores the control, tells the manager, repaints old and new, records the
// cursor position for IgnoreMouseMove, and updates the window and application hints.
void TCustomcbBarControl::SetSelectedItem(TcbBarItemControl* Control) {
  if (Control == FSelectedControl) return;
  // Selecting something while the quick control exists but is inactive, and is not this window,
  // starts its check.
  if (TcbBarQuickControl* Quick = QuickControl();
      Quick != nullptr && !Quick->GetIsActive() && Quick != this && Control != nullptr)
    TcbBarQuickControl::StartQuickCheck();
  if (!IsBarControlAlive(this)) return;
  TcbBarItemControl* Old = FSelectedControl;
  FSelectedControl = Control;
  if (FBarManager != nullptr) {
    if (IsCustomizing()) {
      // While customizing, the manager's SetSelectedItem may run code that frees this window, so
      // the rest is skipped then. Otherwise the control is only stored.
      if (!Survives(this, [&] { FBarManager->SetSelectedItem(Control); })) return;
    } else {
      FBarManager->StoreSelectedItem(Control);
    }
  }
  if (!Survives(this, [&] { RepaintSelection(Old); })) return;
  POINT P;
  GetCursorPos(&P);
  FLastMousePos = P;
  // With nothing selected the cursor goes back to the default arrow.
  if (FSelectedControl == nullptr) SetCursor(crDefault);
  // The manager's hint is refreshed when something is selected, on any sub-menu, or when mark
  // state is 0.
  if (FBarManager != nullptr &&
      (FSelectedControl != nullptr || dynamic_cast<TcbBarSubMenuControl*>(this) != nullptr || FMarkState == 0))
    FBarManager->UpdateHint(true, std::string());
  if (!IsBarControlAlive(this)) return;
  std::string Hint;
  // Disabled items get a hint only when the manager shows hints for disabled items; otherwise the
  // hint is cleared.
  if (FSelectedControl != nullptr &&
      (FSelectedControl->GetEnabled() || (FBarManager != nullptr && FBarManager->GetShowHintForDisabledItems())))
    Hint = GetLongHint(FSelectedControl->GetHint());
  SetHint(Hint);
  // A popup menu's chain (not a button's drop-down) shows the hint in the
  // application's.
  auto* Root = dynamic_cast<TcbBarSubMenuControl*>(GetTopBarControl(this));
  if (Root != nullptr && Root->GetDropDownButton() == nullptr && Root->GetItemLinks() != nullptr &&
      dynamic_cast<TcbBarPopupMenu*>(Root->GetItemLinks()->GetOwnerObject()) != nullptr && Application != nullptr)
    Application->SetHint(Hint);
}

// Deactivates this window and then each parent up the chain. The parent is read first because
// deactivation may free this window.
void TCustomcbBarControl::HideAll() {
  TCustomcbBarControl* Parent = FParentBar;
  SetIsActive(false);
  if (IsBarControlAlive(this) && IsBarControlAlive(Parent)) Parent->HideAll();
}

bool TCustomcbBarControl::LeavesClient(Integer HitTest) const { return HitTest != HTCLIENT; }

// A non-expandable control gets its own double click. An expandable sub-item whose menu has a mark
// sets that menu's mark state to 2.
void TCustomcbBarControl::DoubleClickItem(TcbBarItemControl* Control) {
  if (Control == nullptr) return;
  if (!Control->IsExpandable()) {
    Control->DblClick();
    return;
  }
  auto* SubItem = dynamic_cast<TcbBarSubItemControl*>(Control);
  TcbBarSubMenuControl* Menu = SubItem != nullptr ? SubItem->GetSubMenuControl() : nullptr;
  if (Menu != nullptr && Menu->MarkExists()) Menu->SetMarkState(2);
}

// --- Non-virtual operations ---------------------------------------------------------------

TcbBarItemControl* TCustomcbBarControl::ItemAtPos(TPoint Point) const {
  // While customizing, a window that cannot be customized reports no item. Only shown links are
  // searched, in order, and the first rectangle containing the point wins.
  if (FItemLinks == nullptr || (IsCustomizing() && !CanCustomize())) return nullptr;
  for (Integer i = 0; i < FItemLinks->ShownItemCount(); ++i) {
    TcbBarItemLink* Link = FItemLinks->ShownItems(i);
    if (PointInRect(Link->GetItemRect(), Point)) return Link->GetControl();
  }
  return nullptr;
}

// Searches all links, shown or not, so a control freed by a handler and no longer listed is
// detected.
bool TCustomcbBarControl::IsOwnControl(const TcbBarItemControl* Control) const {
  if (FItemLinks == nullptr || Control == nullptr) return false;
  for (Integer i = 0; i < FItemLinks->GetCount(); ++i)
    if (FItemLinks->GetItem(i)->GetControl() == Control) return true;
  return false;
}

// Passes the key to the selected control only when it is enabled and wants that key. The result
// tells the caller the key was consumed.
bool TCustomcbBarControl::SelectedWantsKey(Word Key) {
  if (FSelectedControl == nullptr || !FSelectedControl->GetEnabled() || !FSelectedControl->WantsKey(Key))
    return false;
  FSelectedControl->KeyDown(Key);
  return true;
}

void TCustomcbBarControl::UpdateDoubleClicks() {
  // Double clicks are enabled only for non-standard manager styles or while customizing. Otherwise
  // a second click arrives as another button-down.
  if (FBarManager != nullptr && (FBarManager->GetStyle() != bmsStandard || FBarManager->IsCustomizing()))
    FControlStyle.Include(csDoubleClicks);
  else
    FControlStyle.Exclude(csDoubleClicks);
}

// Compares against the window found at the cursor's screen point, so a window on top of this one
// makes the result false.
bool TCustomcbBarControl::IsCursorOverWindow() const {
  POINT P;
  GetCursorPos(&P);
  return HandleAllocated() && WindowAtScreenPoint(P) == GetWindowHandle();
}

// True when this window is the active one or a parent of it.
bool TCustomcbBarControl::IsInActiveChain() const {
  for (TCustomcbBarControl* Bar = ActiveBarControl(); Bar != nullptr; Bar = Bar->FParentBar)
    if (Bar == this) return true;
  return false;
}

void TCustomcbBarControl::DrawCustomizingFrame(TcbBarItemControl* Control) {
  // While customising, the frame shows the command the popup, Delete or a
  // drag acts on: the selected one, or the one being dragged.
  if (Control == nullptr || FBarManager == nullptr || !IsCustomizing() || !HandleAllocated()) return;
  TcbBarItemLink* Link = Control->GetLink();
  if (Link == nullptr) return;
  const bool Selected = Control == FSelectedControl || Control == FBarManager->GetSelectedItem();
  const bool Dragged = FBarManager->GetDragging() && FBarManager->GetDraggingItemLink() == Link;
  if (!Selected && !Dragged) return;
  const TRect R = GetItemRect(Control);
  // Items 2 pixels or less across are skipped because the inner frame would be empty. The two
  // frames, one inset by a pixel, form a 2-pixel border.
  if (R.Width() <= 2 || R.Height() <= 2) return;
  const TRect Inner{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
  HDC DC = GetCanvas()->GetHandle();
  if (dynamic_cast<TcbBarSubItemControl*>(Control) != nullptr && dynamic_cast<TcbBarSubMenuControl*>(this) != nullptr) {
    // A sub-menu's row keeps its highlight: the frame inverts it.
    const int OldRop = SetROP2(DC, R2_NOT);
    HGDIOBJ OldBrush = SelectObject(DC, GetStockObject(NULL_BRUSH));
    Rectangle(DC, R.Left, R.Top, R.Right, R.Bottom);
    Rectangle(DC, Inner.Left, Inner.Top, Inner.Right, Inner.Bottom);
    SelectObject(DC, OldBrush);
    SetROP2(DC, OldRop);
    return;
  }
  HBRUSH Frame = GetSysColorBrush(COLOR_WINDOWTEXT);
  FrameRect(DC, &R, Frame);
  FrameRect(DC, &Inner, Frame);
}

// Resends a mouse message to a control's in-place window in that window's coordinates. Points
// inside the edit rectangle are not forwarded and give false; true means the message was sent.
bool TCustomcbBarControl::ForwardToInPlaceWindow(TcbBarItemControl* Control, const TMessage& Message) {
  auto* Window = dynamic_cast<TcbBarWinControl*>(Control);
  if (Window == nullptr || Window->GetWindow() == nullptr) return false;
  POINT P = PointOf(Message.LParam);
  if (PointInRect(Window->GetEditRect(), P)) return false;
  // Maps the client point into the in-place window's coordinates before sending the same message
  // and flags synchronously.
  MapWindowPoints(GetWindowHandle(), Window->GetWindow(), &P, 1);
  SendMessage(Window->GetWindow(), Message.Msg, Message.WParam, MAKELPARAM(P.X, P.Y));
  return true;
}

// --- Messages ----------------------------------------------------------------------------

void TCustomcbBarControl::Dispatch(TMessage& Message) {
  // Routes the messages this window handles to its handlers; everything else goes to the base
  // dispatcher.
  switch (Message.Msg) {
    case WM_KEYDOWN:
      WMKeyDown(Message);
      return;
    case WM_LBUTTONDOWN:
      WMLButtonDown(Message);
      return;
    case WM_LBUTTONUP:
      WMLButtonUp(Message);
      return;
    case WM_LBUTTONDBLCLK:
      WMLButtonDblClk(Message);
      return;
    case WM_MOUSEMOVE:
      WMMouseMove(Message);
      return;
    case WM_MOUSELEAVE:
      WMMouseLeave(Message);
      return;
    case WM_RBUTTONDOWN:
      WMRButtonDown(Message);
      return;
    case WM_CAPTURECHANGED:
      WMCaptureChanged(Message);
      return;
    case WM_NCHITTEST:
      WMNCHitTest(Message);
      return;
    case WM_SETCURSOR:
      WMSetCursor(Message);
      return;
    case WM_ERASEBKGND:
      WMEraseBkgnd(Message);
      return;
    case WM_DESTROY:
      WMDestroy(Message);
      return;
    case WM_NCCALCSIZE:
      WMNCCalcSize(Message);
      return;
    case WM_NCPAINT:
      WMNCPaint(Message);
      return;
    case WM_SIZE:
      WMSize(Message);
      return;
    case WM_MOUSEACTIVATE:
      // Clicks do not activate the bar window, so the form keeps its active state.
      Message.Result = MA_NOACTIVATE;
      return;
    case WM_CBBARRECALC:
      RecalcBar();
      return;
    default:
      TCustomControl::Dispatch(Message);
  }
}

// Handles in-place edit colors, focus and activation before the base procedure, and filters mouse
// input by the active chain.
void TCustomcbBarControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CTLCOLOREDIT: {
      HDC DC = reinterpret_cast<HDC>(Message.WParam);
      SetTextColor(DC, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(DC, GetSysColor(COLOR_WINDOW));
      // In-place edits are painted with the system window colors, whatever the bar's own color.
      Message.Result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      return;
    }
    case WM_KILLFOCUS:
      TCustomControl::WndProc(Message);
      // A WParam of 0 means focus went to no window, which closes the whole chain once the base
      // has handled the message.
      if (Message.WParam == 0 && IsBarControlAlive(this)) HideAll();
      return;
    case WM_NCACTIVATE: {
      // Outside customizing, an activating bar also activates its parent's frame. Forcing WParam
      // to TRUE keeps the bar's frame looking active.
      if (Message.WParam != 0 && (FBarManager == nullptr || !FBarManager->IsCustomizing()))
        if (HWND Parent = ::plat::GetParent(GetWindowHandle())) SendMessage(Parent, WM_NCACTIVATE, TRUE, 0);
      // The window always draws as active.
      Message.WParam = TRUE;
      TCustomControl::WndProc(Message);
      return;
    }
    case WM_SETFOCUS: {
      // An in-place control keeps the focus it was given; the base handles the message.
      if (dynamic_cast<TcbBarWinControl*>(FSelectedControl) != nullptr) break;
      // A bar window never keeps the focus: it goes back to the form.
      TCustomForm* Form = FBarManager != nullptr ? FBarManager->GetOwnerForm() : nullptr;
      TCustomForm* Dialog = CustomizingForm();
      if (FBarManager != nullptr && FBarManager->GetCustomizing() && Dialog != nullptr) {
        // The bar is raised to topmost while the customizing dialog takes focus and dropped back
        // after. Its z-order is set around the dialog's activation.
        SetWindowPos(GetWindowHandle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ::plat::SetFocus(Dialog->GetHandle());
        SetWindowPos(GetWindowHandle(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      } else if (Form != nullptr && Form->HandleAllocated() && IsWindowVisible(Form->GetWindowHandle())) {
        ::plat::SetFocus(Form->GetWindowHandle());
      } else if (Form != nullptr && Form->HandleAllocated()) {
        ::plat::SetFocus(GetWindow(Form->GetWindowHandle(), GW_HWNDNEXT));
      }
      return;
    }
    default:
      break;
  }
  // While a chain is active, the mouse belongs to its windows.
  if (IsMouseMessage(Message.Msg) && ActiveBarControl() != nullptr && !IsInActiveChain()) return;
  TCustomControl::WndProc(Message);
  // Only unhandled EN_CHANGE notifications from an edit found in or parented to this window are
  // resent to it.
  if (Message.Msg == WM_COMMAND && Message.Result == 0 && HIWORD(uint32_t(Message.WParam)) == EN_CHANGE) {
    // An in-place edit sees its own change notification.
    HWND Edit = reinterpret_cast<HWND>(Message.LParam);
    if (Edit != nullptr && IsWindow(Edit) &&
        (FindControl(Edit) != nullptr || ::plat::GetParent(Edit) == GetWindowHandle()))
      SendMessage(Edit, Message.Msg, Message.WParam, Message.LParam);
  }
}

// Moves the selection with arrows, Tab, Home and End, closes the chain with F10 or Alt, and
// selects by accelerator. It acts only when a chain is active.
void TCustomcbBarControl::WMKeyDown(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  if (ActiveBarControl() == nullptr || !IsBarControlAlive(this) || FItemLinks == nullptr) return;
  Word Key = Word(Message.WParam);
  const bool Shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const bool Menu = dynamic_cast<TcbBarSubMenuControl*>(this) != nullptr;
  const bool WasTab = Key == VK_TAB;
  // In a menu Up and Down become Left and Right, so the same previous and next logic serves both
  // layouts. The real Left and Right are left to other handling.
  if (Menu) {
    if (Key == VK_LEFT || Key == VK_RIGHT) return;
    if (Key == VK_UP) Key = VK_LEFT;
    if (Key == VK_DOWN) Key = VK_RIGHT;
  }
  // Tab moves to the next link and Shift+Tab to the previous one. An in-place control reached by
  // Tab is then clicked by key.
  if (WasTab) Key = Shift ? VK_LEFT : VK_RIGHT;
  TcbBarItemLink* Selected = FSelectedControl != nullptr ? FSelectedControl->GetLink() : nullptr;
  auto SelectLink = [this](TcbBarItemLink* Link) {
    if (Link != nullptr) SetKeySelectedItem(Link->GetControl());
  };
  switch (Key) {
    case VK_END:
      SelectLink(FItemLinks->Last());
      return;
    case VK_HOME:
      SelectLink(FItemLinks->First());
      return;
    case VK_LEFT:
    case VK_RIGHT: {
      // With nothing selected any move starts at the first link.
      TcbBarItemLink* Link = Selected == nullptr ? FItemLinks->First()
                             : Key == VK_LEFT    ? FItemLinks->Prev(Selected)
                                                 : FItemLinks->Next(Selected);
      SelectLink(Link);
      if (WasTab && IsBarControlAlive(this) && dynamic_cast<TcbBarWinControl*>(FSelectedControl) != nullptr)
        FSelectedControl->KeyClick(false);
      return;
    }
    case VK_F10:
      // F10 closes the chain only when the manager uses it for menus; otherwise nothing else is
      // done.
      if (FBarManager == nullptr || !FBarManager->GetUseF10ForMenu()) return;
      [[fallthrough]];
    case VK_MENU:
      Message.Result = 1;
      HideAll();
      return;
    default:
      break;
  }
  // An accelerator letter or digit.
  const UINT Char = MapVirtualKey(Key, MAPVK_VK_TO_CHAR);
  // Only keys that map to A–Z or 0–9 are tried as accelerators.
  if (!((Char >= 'A' && Char <= 'Z') || (Char >= '0' && Char <= '9'))) return;
  TShiftState State = GetKeyboardShiftState();
  TcbBarItemLink* Found = FItemLinks->FindItemByAccel(Key, State, Selected);
  if (Found == nullptr || Found->GetItem() == nullptr || !Found->GetItem()->GetEnabled()) return;
  bool Hidden = false, Ambiguous = false;
  TcbBarItemLink* Link = Found;
  // Searches again from each match. Returning to Found, or finding nothing, ends the cycle, and a
  // different match marks the key as shared by several links. A link with no shown index marks a
  // hidden match. The guard bounds the loop at the link count plus one.
  for (Integer Guard = 0; Guard <= FItemLinks->GetCount(); ++Guard) {
    if (Link->ShownIndex() < 0) {
      Hidden = true;
      break;
    }
    TcbBarItemLink* Next = FItemLinks->FindItemByAccel(Key, State, Link);
    if (Next == nullptr || Next == Found) break;
    Ambiguous = true;
    Link = Next;
  }
  // In a non-standard-style menu, a hidden match that is shared, has no control or does not close
  // menus on click first sets mark state 2.
  if (Menu && FBarManager != nullptr && FBarManager->GetStyle() != bmsStandard && Hidden &&
      (Ambiguous || Found->GetControl() == nullptr || !Found->GetControl()->CloseMenusOnClick())) {
    if (!Survives(this, [&] { SetMarkState(2); })) return;
  }
  SetKeySelectedItem(Found->GetControl());
  // A unique match is activated at once by sending Return to this window; a shared one is only
  // selected.
  if (!Ambiguous && IsBarControlAlive(this) && HandleAllocated())
    SendMessage(GetWindowHandle(), WM_KEYDOWN, VK_RETURN, 0);
}

// Customizing presses select, toggle and prepare a drag. Normal presses select the item and press
// it, taking capture on toolbars whose control needs it.
void TCustomcbBarControl::WMLButtonDown(TMessage& Message) {
  if (FIgnoreClick || FItemLinks == nullptr || FItemLinks->ShownItemCount() == 0) return;
  if (!Survives(this, [&] { TCustomControl::Dispatch(Message); })) return;
  const TPoint P = PointOf(Message.LParam);
  TcbBarItemControl* Control = PointInRect(GetClientRect(), P) ? ItemAtPos(P) : nullptr;
  const bool Customizing = IsCustomizing();
  if (!Customizing && Control != nullptr && !(Control->GetEnabled() && Control->CanSelectOrClick()))
    Control = nullptr;
  if (Customizing) {
    if (Control != nullptr && !Control->CanCustomize()) return;
    if (Control != nullptr || !PointInRect(GetClientRect(), P)) {
      // A second press on the selected item toggles its pressed state and reasserts the manager's
      // selection. Each call may run code, so both the window and the control are checked again.
      if (Control != nullptr && Control == FSelectedControl) {
        if (Control->GetPressed())
          Control->ControlInactivate(true);
        else
          Control->ControlActivate(true);
        if (!IsBarControlAlive(this) || !IsOwnControl(Control)) return;
        FBarManager->SetSelectedItem(Control);
        if (!IsBarControlAlive(this) || !IsOwnControl(Control)) return;
        Control->Repaint();
      }
      if (!Survives(this, [&] { SetMouseSelectedItem(Control); })) return;
    }
    if (Control != nullptr && Control->GetLink() != nullptr) {
      // The press point and dragged item are kept, and the drag starts only after the mouse leaves
      // the drag rectangle in WMMouseMove.
      FPressPoint = P;
      FBarManager->SetDraggingItem(Control->GetItem());
      FBarManager->SetDraggingItemLink(Control->GetLink());
      FDragPending = true;
      SetCapture(GetWindowHandle());
    }
    return;
  }
  if (Control == nullptr) return;
  SetKeySelectedItem(Control);
  // Leaving the old selection runs close-up handlers, which may free the
  // window or the pressed control.
  if (!IsBarControlAlive(this) || !IsOwnControl(Control)) return;
  auto* Button = dynamic_cast<TcbBarButtonControl*>(FSelectedControl);
  // Drop-down animation is on only during ControlPress and is switched off after, provided the
  // button still belongs here.
  if (Button != nullptr) Button->SetAnimateDropDown(true);
  if (auto* SubItem = dynamic_cast<TcbBarSubItemControl*>(FSelectedControl)) SubItem->SetAnimateOpen(true);
  Control->ControlPress(true);
  // The press may have run application code: the window and the control
  // must still be there.
  if (!IsBarControlAlive(this) || !IsOwnControl(Control)) return;
  if (Button != nullptr && IsOwnControl(Button)) Button->SetAnimateDropDown(false);
  // Only a toolbar window, not a menu, captures the mouse for a control that needs it. WMMouseMove
  // then tracks whether the cursor is over that control.
  if (dynamic_cast<TcbBarControl*>(this) != nullptr && FSelectedControl != nullptr &&
      FSelectedControl->NeedsCaptureOnPress()) {
    FCapturedControl = FSelectedControl;
    FMouseInsideCaptured = true;
    SetCapture(GetWindowHandle());
    FCapturedControl->Repaint();
  }
  ForwardToInPlaceWindow(Control, Message);
}

void TCustomcbBarControl::WMLButtonUp(TMessage& Message) {
  // FIgnoreClick swallows exactly one button-up and is reset by it.
  if (FIgnoreClick) {
    FIgnoreClick = false;
    return;
  }
  if (!Survives(this, [&] { TCustomControl::Dispatch(Message); })) return;
  if (FDragPending) {
    // The flag is cleared before ReleaseCapture, so WMCaptureChanged keeps the manager's dragging
    // item.
    FDragPending = false;
    ReleaseCapture();
    return;
  }
  const bool HadCaptured = FCapturedControl != nullptr;
  if (HadCaptured) ReleaseCapture();
  if (!IsBarControlAlive(this)) return;
  const TPoint P = PointOf(Message.LParam);
  // A release clicks only in an active window outside customizing, and only on an enabled item
  // that is selected.
  if (PointInRect(GetClientRect(), P) && FIsActive && !IsCustomizing()) {
    TcbBarItemControl* Control = ItemAtPos(P);
    if (Control != nullptr && Control->CanSelectOrClick()) {
      const bool Enabled = Control->GetEnabled();
      if (Enabled && Control->IsSelected()) {
        ForwardToInPlaceWindow(Control, Message);
        // The in-place window's handlers may free the control.
        if (IsBarControlAlive(this) && IsOwnControl(Control)) Control->ControlClick();
      } else if (!Enabled && !Control->IsSelected() && dynamic_cast<TcbBarControl*>(this) != nullptr &&
                 DroppedButton(FSelectedControl) == nullptr) {
        HideAll();
      }
    }
  }
  // A release after a captured press always closes the chain.
  if (HadCaptured && IsBarControlAlive(this)) HideAll();
}

// A double click on the selected item is forwarded and handled as a double click. Otherwise it is
// replayed as a button-down.
void TCustomcbBarControl::WMLButtonDblClk(TMessage& Message) {
  const TPoint P = PointOf(Message.LParam);
  if (FSelectedControl == nullptr || !PointInRect(GetClientRect(), P) || ItemAtPos(P) != FSelectedControl) {
    // The pair's first click may have left nothing selected (a bar of an
    // inactive form tracks no moves): the second press on an item is a
    // press of its own, not lost.
    if (!FIgnoreClick && PointInRect(GetClientRect(), P) && ItemAtPos(P) != nullptr && HandleAllocated()) {
      SendMessage(GetWindowHandle(), WM_LBUTTONDOWN, Message.WParam, Message.LParam);
      return;
    }
    TCustomControl::Dispatch(Message);
    return;
  }
  TcbBarItemControl* Control = FSelectedControl;
  ForwardToInPlaceWindow(Control, Message);
  if (!IsBarControlAlive(this) || !IsOwnControl(Control)) return;
  // Controls that do not want double clicks get the second click as another press.
  if (Control->WantsDblClick())
    DoubleClickItem(Control);
  else if (HandleAllocated())
    SendMessage(GetWindowHandle(), WM_LBUTTONDOWN, Message.WParam, Message.LParam);
}

// Tracks captured-control feedback, starts pending drags and selects the item under the cursor.
void TCustomcbBarControl::WMMouseMove(TMessage& Message) {
  if (FUpdateLock) return;
  const TPoint P = PointOf(Message.LParam);
  if (FCapturedControl != nullptr) {
    // The captured control is repainted only when the cursor crosses its edge, not on every move.
    const bool Inside = ItemAtPos(P) == FCapturedControl;
    if (Inside != FMouseInsideCaptured) {
      FMouseInsideCaptured = Inside;
      FCapturedControl->Repaint();
    }
  }
  if (FDragPending) {
    // The drag rectangle is centred on the press point. Example: with a drag width of 4, X runs
    // from press−2 to press+3 exclusive.
    const int DX = GetSystemMetrics(SM_CXDRAG), DY = GetSystemMetrics(SM_CYDRAG);
    const TRect DragRect{FPressPoint.X - DX / 2, FPressPoint.Y - DY / 2, FPressPoint.X + DX / 2 + 1,
                         FPressPoint.Y + DY / 2 + 1};
    if (!PointInRect(DragRect, P)) {
      // The flag is cleared before ReleaseCapture, so WMCaptureChanged does not clear the
      // manager's dragging item that DragItem needs.
      FDragPending = false;
      ReleaseCapture();
      TcbBarManager* Manager = FBarManager;
      TcbBarItemLink* Link = Manager->GetDraggingItemLink();
      TcbBarItem* Item = Manager->GetDraggingItem();
      // Closing the link's menu runs handlers that may free the window, the
      // link, the item or the form; the manager forgets a dragged link that
      // goes.
      plat::TFreeWatch ManagerWatch(Manager), ItemWatch(Item);
      if (Link != nullptr && Link->GetControl() != nullptr) Link->GetControl()->ControlInactivate(true);
      if (ManagerWatch.Freed()) return;
      if (Item != nullptr && ItemWatch.Freed()) {
        Manager->SetDraggingItem(nullptr);
        Manager->SetDraggingItemLink(nullptr);
        return;
      }
      // The link is read again from the manager, which may have dropped it during the close.
      Manager->DragItem(Item, Manager->GetDraggingItemLink());
    }
    return;
  }
  if (!PointInRect(GetClientRect(), P)) return;
  // The base handler runs only for moves inside the client area and may free the window.
  if (!Survives(this, [&] { TCustomControl::Dispatch(Message); })) return;
  const TPoint Screen = ClientToScreen(P);
  if (IgnoreMouseMove(Screen)) return;
  FLastMousePos = Screen;
  TcbBarItemControl* Control = ItemAtPos(P);
  // The cursor is set only when no chain is active or this window leads it. The I-beam shows over
  // an edit rectangle unless another in-place editor holds the selection.
  if (ActiveBarControl() == nullptr || ActiveBarControl() == this) {
    auto* Window = dynamic_cast<TcbBarWinControl*>(Control);
    const bool OverEditor = Window != nullptr && PointInRect(Window->GetEditRect(), P) &&
                            !(SelectionEditing() && FSelectedControl != Control);
    SetCursor(OverEditor ? crIBeam : crDefault);
  }
  if (SelectionEditing()) return;
  // Starting mouse tracking makes the system send WM_MOUSELEAVE. A selected button under the
  // cursor is repainted when tracking starts.
  if (!IsMouseTracked(GetWindowHandle())) {
    BeginMouseTracking(GetWindowHandle());
    if (dynamic_cast<TcbBarButtonControl*>(FSelectedControl) != nullptr && FSelectedControl == Control)
      FSelectedControl->Repaint();
  }
  if (Control != nullptr && !Control->CanSelect()) Control = nullptr;
  // On an active toolbar, moving over empty space keeps the current selection.
  if (Control == nullptr && FIsActive && dynamic_cast<TcbBarControl*>(this) != nullptr) return;
  if (FCapturedControl != nullptr) return;
  // Moving off a sub-item whose menu is open keeps it selected.
  if (Control == nullptr) {
    auto* SubItem = dynamic_cast<TcbBarSubItemControl*>(FSelectedControl);
    if (SubItem != nullptr && SubItem->GetSubMenuControl() != nullptr) return;
  }
  SetMouseSelectedItem(Control);
}

void TCustomcbBarControl::WMMouseLeave(TMessage& Message) {
  // Mark state 1 returns to 0 when the mouse leaves.
  if (FMarkState == 1) SetMarkState(0);
  if (!IsBarControlAlive(this)) return;
  if (!Survives(this, [&] { TCustomControl::Dispatch(Message); })) return;
  // The selection stays while a child bar is open, while customizing, or while a button's
  // drop-down is open.
  if (FChildBar != nullptr || IsCustomizing()) return;
  if (DroppedButton(FSelectedControl) != nullptr) return;
  SetMouseSelectedItem(nullptr);
}

// While customizing, a right click selects the item under the cursor and shows the customizing
// popup at the click's screen point.
void TCustomcbBarControl::WMRButtonDown(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  if (!IsBarControlAlive(this) || !IsCustomizing()) return;
  if (FSelectedControl != nullptr && FSelectedControl->GetPressed()) FSelectedControl->ControlInactivate(true);
  if (!IsBarControlAlive(this)) return;
  const TPoint P = PointOf(Message.LParam);
  TcbBarItemControl* Control = PointInRect(GetClientRect(), P) ? ItemAtPos(P) : nullptr;
  if (Control == nullptr) return;
  if (Control == FSelectedControl) {
    FBarManager->SetSelectedItem(Control);
    Control->Repaint();
  }
  SetKeySelectedItem(Control);
  if (IsBarControlAlive(this) && IsOwnControl(Control))
    ShowCustomizingPopup(FBarManager, Control->GetLink(), ClientToScreen(P));
}

// Losing capture ends any pending drag, clearing the manager's drag item and link, and any
// captured control.
void TCustomcbBarControl::WMCaptureChanged(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  if (FDragPending && FBarManager != nullptr) {
    FBarManager->SetDraggingItem(nullptr);
    FBarManager->SetDraggingItemLink(nullptr);
  }
  FDragPending = false;
  FCapturedControl = nullptr;
}

void TCustomcbBarControl::WMNCHitTest(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  // A hit test outside the client area stops mouse tracking.
  if (HandleAllocated() && LeavesClient(Integer(Message.Result))) EndMouseTracking(GetWindowHandle());
}

void TCustomcbBarControl::WMSetCursor(TMessage& Message) {
  // For the client area the window's own cursor is used instead of the class cursor.
  if (reinterpret_cast<HWND>(Message.WParam) == GetWindowHandle() && LOWORD(uint32_t(Message.LParam)) == HTCLIENT &&
      Screen != nullptr) {
    ::plat::SetCursor(Screen->GetCursors(GetCursor()));
    Message.Result = 1;
    return;
  }
  TCustomControl::Dispatch(Message);
}

void TCustomcbBarControl::WMEraseBkgnd(TMessage& Message) {
  // The face brush fills the background only when there are no visible items; otherwise the
  // background is left to painting. Returning 1 reports it erased either way.
  if (FItemLinks == nullptr || FItemLinks->VisibleItemCount() == 0) {
    const TRect R = GetClientRect();
    FillRect(reinterpret_cast<HDC>(Message.WParam), &R, GetFaceBrush());
  }
  Message.Result = 1;
}

// Mark state is reset and every visible control is told its window is going before the base
// destroys it.
void TCustomcbBarControl::WMDestroy(TMessage& Message) {
  if (HandleAllocated()) EndMouseTracking(GetWindowHandle());
  SetMarkState(0);
  if (FItemLinks != nullptr)
    for (Integer i = 0; i < FItemLinks->VisibleItemCount(); ++i)
      if (TcbBarItemControl* Control = FItemLinks->VisibleItems(i)->GetControl()) Control->BarWindowDestroying();
  TCustomControl::Dispatch(Message);
}

void TCustomcbBarControl::WMNCCalcSize(TMessage& Message) {
  if (DefaultNCCalcSize()) TCustomControl::Dispatch(Message);
  // The shadow is taken from the new client rectangle, which lives in NCCALCSIZE_PARAMS when
  // WParam is set. Example: a 100×40 window gets a 98×38 client area.
  if (!HasShadow() || Message.LParam == 0) return;
  // The shadow takes two pixels at the right and bottom.
  RECT* R = Message.WParam != 0 ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                                : reinterpret_cast<RECT*>(Message.LParam);
  R->Right -= 2;
  R->Bottom -= 2;
}

void TCustomcbBarControl::WMNCPaint(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  if (!HasShadow() || !HandleAllocated() || FBarManager == nullptr) return;
  TRect W;
  GetWindowRect(GetWindowHandle(), &W);
  const int Width = W.Width(), Height = W.Height();
  HDC DC = GetWindowDC(GetWindowHandle());
  // Example: for a 100×40 window, the right strip is {98,2,100,40} and the bottom strip
  // {2,38,100,40}. The 2-pixel gaps at the top-right and bottom-left are the corners WMSize cuts
  // away.
  const TRect Right{Width - 2, 2, Width, Height};
  const TRect Bottom{2, Height - 2, Width, Height};
  FillRect(DC, &Right, FBarManager->GetMidGrayBrush());
  FillRect(DC, &Bottom, FBarManager->GetMidGrayBrush());
  ReleaseDC(GetWindowHandle(), DC);
}

void TCustomcbBarControl::WMSize(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  // The region is not rebuilt while FMovingGuard is set, nor without a shadow.
  if (FMovingGuard || !HasShadow() || !HandleAllocated()) return;
  // The shadow's outer corners stay transparent.
  TRect W;
  GetWindowRect(GetWindowHandle(), &W);
  const int Width = W.Width(), Height = W.Height();
  // Two 2×2 corners are cut from the whole window, at the top-right and the bottom-left. The
  // window takes ownership of the region passed to SetWindowRgn.
  HRGN Region = CreateRectRgn(0, 0, Width, Height);
  HRGN Corner = CreateRectRgn(Width - 2, 0, Width, 2);
  CombineRgn(Region, Region, Corner, RGN_DIFF);
  SetRectRgn(Corner, 0, Height - 2, 2, Height);
  CombineRgn(Region, Region, Corner, RGN_DIFF);
  DeleteObject(Corner);
  SetWindowRgn(GetWindowHandle(), Region, TRUE);
}

// --- Platform overrides ----------------------------------------------------------------------

void TCustomcbBarControl::CreateWindowHandle(const TCreateParams& Params) {
  TCustomControl::CreateWindowHandle(Params);
  // Controls are made only once the window has a handle.
  CreateControls();
}

void TCustomcbBarControl::CreateWnd() {
  TCustomControl::CreateWnd();
  // The font is set up before CalcMetrics measures the canvas.
  InitFont();
  CalcMetrics();
}

void TCustomcbBarControl::DestroyWindowHandle() {
  // Controls hear of the handle's end before they are destroyed, and both happen before the base
  // frees the handle.
  if (HandleAllocated() && FItemLinks != nullptr) {
    for (Integer i = 0; i < FItemLinks->VisibleItemCount(); ++i)
      if (TcbBarItemControl* Control = FItemLinks->VisibleItems(i)->GetControl()) Control->BarWindowDestroying();
    DestroyControls();
  }
  TCustomControl::DestroyWindowHandle();
}

// --- Lookups up the chain -------------------------------------------------------

TCustomcbBarControl* GetTopBarControl(TCustomcbBarControl* Control) {
  // Climbs parent bars, and from a drop-down menu to the window holding its button, until neither
  // applies. It stops at a window being destroyed and returns it. The button-parent test skips a
  // menu whose button lies in the menu itself, which would loop.
  TCustomcbBarControl* Result = Control;
  while (Result != nullptr && !Result->IsDestroying()) {
    if (Result->GetParentBar() != nullptr) {
      Result = Result->GetParentBar();
      continue;
    }
    auto* Menu = dynamic_cast<TcbBarSubMenuControl*>(Result);
    if (Menu != nullptr && Menu->GetDropDownButton() != nullptr &&
        Menu->GetDropDownButton()->GetParent() != nullptr &&
        Menu->GetDropDownButton()->GetParent() != Result) {
      Result = Menu->GetDropDownButton()->GetParent();
      continue;
    }
    break;
  }
  return Result;
}

TcbBarControl* GetTopToolbarControl(TCustomcbBarControl* Control) {
  return dynamic_cast<TcbBarControl*>(GetTopBarControl(Control));
}

// Null in gives null out, and the search starts from the window holding the control.
TCustomcbBarControl* GetItemTopBarControl(TcbBarItemControl* ItemControl) {
  return ItemControl == nullptr ? nullptr : GetTopBarControl(ItemControl->GetParent());
}

TcbBarControl* GetItemTopToolbarControl(TcbBarItemControl* ItemControl) {
  return ItemControl == nullptr ? nullptr : GetTopToolbarControl(ItemControl->GetParent());
}

bool IsVerticalToolbar(TCustomcbBarControl* Control) {
  auto* Toolbar = dynamic_cast<TcbBarControl*>(Control);
  return Toolbar != nullptr && Toolbar->IsVertical();
}

// True only for a vertical toolbar whose bar rotates when vertical.
bool IsRotatedVerticalToolbar(TCustomcbBarControl* Control) {
  auto* Toolbar = dynamic_cast<TcbBarControl*>(Control);
  return Toolbar != nullptr && Toolbar->IsVertical() && Toolbar->GetBar() != nullptr &&
         Toolbar->GetBar()->GetRotateWhenVertical();
}

}  // namespace toolbars
