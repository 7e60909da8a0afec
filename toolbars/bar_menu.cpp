// TcbBarSubMenuControl, the menu window: the window, its layout in one
// column, fitting to the work area, painting, closing and recalculation;
// and the menu of a container item. Input is in bar_menu_input.cpp.
#include "toolbars/bar_menu.h"

#include <algorithm>
#include <climits>

#include "platform/controls/controls.h"
#include "platform/forms/control_canvas.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/free_watch.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/paint.h"
#include "platform/user/queue.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_draw.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_popup_menu.h"
#include "toolbars/bar_pump.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/bar_system.h"

namespace toolbars {

using namespace plat;

// Runs the popup window of a toolbar menu: it creates a top-most popup, lays the shown item links
// out in one column, fits the window to the monitor work area by sliding, flipping or shrinking
// it, and paints the frame, rows, scroll arrows, side bar and expand strip. ShowMenu fires
// OnPopup, asks container items for data, then makes the window; CreateWnd builds the rare-item
// brush, picks the shown recent count and fits the window, and Paint calls CalcLayout before
// DrawItem for each placed row. CloseMenu destroys the handle, which clears the drop-down button
// and fires the close-up, then frees the object and runs a deferred close-up handler. Container
// items are replaced by their generated links in CreateControls and restored in DestroyControls,
// and a static list of menus holding such links lets ContainerItemGoing rebuild them. The
// container-item subclass removes its container's generated links at close-up.
PLAT_IMPLEMENT_CLASS(TcbBarSubMenuControl, TCustomcbBarControl, nullptr)
PLAT_IMPLEMENT_CLASS(TContainerItemSubMenuControl, TcbBarSubMenuControl, nullptr)

namespace {

// Empty or inverted rectangles are skipped, so callers can pass computed rectangles that came out
// with zero or negative size.
void Fill(HDC DC, const TRect& R, HBRUSH Brush) {
  if (R.Right > R.Left && R.Bottom > R.Top) FillRect(DC, &R, Brush);
}

// A temporary solid brush is made for each call and deleted after the fill.
void FillColor(HDC DC, const TRect& R, COLORREF Color) {
  HBRUSH Brush = CreateSolidBrush(Color);
  Fill(DC, R, Brush);
  DeleteObject(Brush);
}

// Each edge moves inward by D; a negative D grows the rectangle.
TRect Inset(const TRect& R, Integer D) { return {R.Left + D, R.Top + D, R.Right - D, R.Bottom - D}; }

// The high bit of GetKeyState is set while the key is down.
bool KeyHeld(int Key) { return (GetKeyState(Key) & 0x8000) != 0; }

}  // namespace

namespace {

// The menu windows that have container links out of their collections.
std::vector<TcbBarSubMenuControl*>& MenusWithContainerLinks() {
  // Entries are added by ExpandContainers when a menu saves its first container link and removed
  // in PutContainerLinksBack, so a menu is listed only while it holds generated links.
  static std::vector<TcbBarSubMenuControl*> Menus;
  return Menus;
}

void ForgetMenuWithContainerLinks(TcbBarSubMenuControl* Menu) {
  auto& Menus = MenusWithContainerLinks();
  // Erase-remove takes out every occurrence of the menu.
  Menus.erase(std::remove(Menus.begin(), Menus.end(), Menu), Menus.end());
}

}  // namespace

TcbBarSubMenuControl::TcbBarSubMenuControl(TcbBarManager* AOwner) : TCustomcbBarControl(AOwner) {
  // Width starts at zero; FitToWorkArea sets the real width from the measured layout once the
  // window is made.
  SetWidth(0);
}

TcbBarSubMenuControl::~TcbBarSubMenuControl() {
  // A window freed without CloseMenu still goes through its own teardown.
  if (HandleAllocated() && !FClosing) {
    // FClosing is set first so that a CloseMenu reached during the teardown returns at once
    // instead of freeing this object a second time.
    FClosing = true;
    DestroyHandle();
  }
  // Generated container links leave the collection before the object goes, so the links keep their
  // own order.
  PutContainerLinksBack();
  if (FRareBrush != nullptr) DeleteObject(FRareBrush);
  if (FRarePalette != nullptr) DeleteObject(FRarePalette);
  // The parent is unhooked only when it still points at this menu, so a parent that has since
  // opened another child keeps it.
  if (FParentBar != nullptr && IsBarControlAlive(FParentBar) && FParentBar->GetChildBar() == this)
    FParentBar->SetChildBar(nullptr);
}

// --- Derived values ----------------------------------------------------------------------

Integer TcbBarSubMenuControl::SideBarWidth() const {
  // The side bar width comes from the owner of the links: a popup menu or a sub item gives its bar
  // size; any other owner, or no links, gives 0.
  TObject* Owner = FItemLinks != nullptr ? FItemLinks->GetOwnerObject() : nullptr;
  if (auto* Popup = dynamic_cast<TcbBarPopupMenu*>(Owner)) return Popup->GetBarSize();
  if (auto* SubItem = dynamic_cast<TCustomcbBarSubItem*>(Owner)) return SubItem->GetBarSize();
  return 0;
}

Integer TcbBarSubMenuControl::MenuBorderInset() const { return FlatStyle() ? 2 : 3; }

// Rows outside the recent set are marked with the lighter brush only when the manager shows recent
// items first and MenusExpanded is set.
bool TcbBarSubMenuControl::RareItemsMarked() const {
  return FBarManager != nullptr && FBarManager->RecentItemsFirst() && MenusExpanded;
}

bool TcbBarSubMenuControl::Detachable() const {
  if (FSubItemControl == nullptr) return false;
  auto* SubItem = dynamic_cast<TCustomcbBarSubItem*>(FSubItemControl->GetItem());
  return SubItem != nullptr && SubItem->GetDetachable();
}

// True when the recent-first cut hides some visible links, which is when the expand strip is
// needed; for example 10 visible links with 6 shown gives true.
bool TcbBarSubMenuControl::MarkExists() const {
  return FBarManager != nullptr && FBarManager->RecentItemsFirst() && FItemLinks != nullptr &&
         FItemLinks->ShownItemCount() < FItemLinks->VisibleItemCount();
}

HBRUSH TcbBarSubMenuControl::BackgroundBrush() const {
  return GetSysColorBrush(FlatStyle() ? COLOR_WINDOW : COLOR_BTNFACE);
}

// Customizing is allowed by the base, by a TcbBarSubItem owner's own setting, or always for a
// popup menu owner.
bool TcbBarSubMenuControl::CanCustomize() const {
  if (TCustomcbBarControl::CanCustomize()) return true;
  TObject* Owner = FItemLinks != nullptr ? FItemLinks->GetOwnerObject() : nullptr;
  if (auto* SubItem = dynamic_cast<TcbBarSubItem*>(Owner)) return SubItem->GetAllowCustomizing();
  return dynamic_cast<TcbBarPopupMenu*>(Owner) != nullptr;
}

// The gap reserved above a row that begins a group: 5 pixels in the flat look, 10 otherwise.
Integer TcbBarSubMenuControl::BeginGroupSize() const { return FlatStyle() ? 5 : 10; }

// The font handle comes from the parent bar; without one, a popup menu's own font when it uses it
// and has a handle; else the base font.
HFONT TcbBarSubMenuControl::GetFontHandle() const {
  if (FParentBar != nullptr) return FParentBar->GetFontHandle();
  auto* Popup = FItemLinks != nullptr ? dynamic_cast<TcbBarPopupMenu*>(FItemLinks->GetOwnerObject()) : nullptr;
  if (Popup != nullptr && Popup->GetUseOwnFont() && Popup->GetFontHandle() != nullptr) return Popup->GetFontHandle();
  return TCustomcbBarControl::GetFontHandle();
}

void TcbBarSubMenuControl::InitFont() {
  auto* Popup = FItemLinks != nullptr ? dynamic_cast<TcbBarPopupMenu*>(FItemLinks->GetOwnerObject()) : nullptr;
  // Unlike GetFontHandle, a popup menu's font is taken here whether or not it is marked as its
  // own; the canvas font is kept equal to the control font.
  if (FParentBar != nullptr)
    GetFont()->Assign(FParentBar->GetFont());
  else if (Popup != nullptr)
    GetFont()->Assign(Popup->GetFont());
  else if (FBarManager != nullptr)
    GetFont()->Assign(FBarManager->GetFont());
  GetCanvas()->GetFont()->Assign(GetFont());
}

void TcbBarSubMenuControl::CalcMetrics() {
  // The canvas gets the menu font first so that the base metrics are measured with it.
  GetCanvas()->GetFont()->Assign(GetFont());
  TCustomcbBarControl::CalcMetrics();
  // A menu row is one pixel taller in the flat look.
  if (FlatStyle()) ++FItemHeight;
  TSize Size{};
  GetTextExtentPoint32(GetCanvas()->GetHandle(), "0", 1, &Size);
  // The strip is one pixel taller than a "0"; when half of its height less 6 is odd it shrinks to
  // an even layout: text height 15 gives 16, Chevron 5, so 14; text height 17 gives 18, Chevron 6,
  // and stays 18.
  FExpandStripHeight = Size.cy + 1;
  const Integer Chevron = (FExpandStripHeight - 6) / 2;
  if (Chevron % 2 != 0) FExpandStripHeight = 2 * Chevron + 4;
}

// --- The window ----------------------------------------------------------------------------

void TcbBarSubMenuControl::CreateParams(TCreateParams& Params) {
  TCustomcbBarControl::CreateParams(Params);
  // A popup with no caption that clips its siblings and children, kept above other windows.
  Params.Style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  Params.ExStyle = WS_EX_TOPMOST;
  // An explicit owner window wins over the manager's owner form; with neither, the popup has no
  // owner.
  HWND Owner = FOwnerWindow;
  if (Owner == nullptr && FBarManager != nullptr && FBarManager->GetOwnerForm() != nullptr)
    Owner = FBarManager->GetOwnerForm()->GetHandle();
  Params.WndParent = Owner;
  // CS_SAVEBITS asks for the pixels under the window to be kept; the
  // window system repaints what lies below instead.
  Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC | CS_SAVEBITS;
}

void TcbBarSubMenuControl::CreateWnd() {
  DispatchPaintMessages();
  // The rare brush and palette are rebuilt on each window creation, including the re-creation in
  // ExpandMenu, so the old objects are freed first.
  if (FRareBrush != nullptr) DeleteObject(FRareBrush);
  if (FRarePalette != nullptr) DeleteObject(FRarePalette);
  FRareBrush = nullptr;
  FRarePalette = nullptr;
  const TColor Rare = ShiftedSysColor(COLOR_BTNFACE, 20, 20, 20);
  HDC Screen = GetDC(nullptr);
  // Colour depth is bits per pixel times planes; 8 bits or fewer is taken as a palette display.
  const int Bits = GetDeviceCaps(Screen, BITSPIXEL) * GetDeviceCaps(Screen, PLANES);
  ReleaseDC(nullptr, Screen);
  if (FBarManager != nullptr && FBarManager->RecentItemsFirst() && Bits <= 8) {
    // A palette display shows the lighter face only through a palette entry.
    std::vector<Byte> Buffer(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY));
    // A one-entry palette is built in a byte buffer sized for the header plus one extra entry; the
    // PALETTEINDEX(0) brush refers to that entry once DrawItem selects the palette into the DC.
    auto* Log = reinterpret_cast<LOGPALETTE*>(Buffer.data());
    Log->palVersion = 0x300;
    Log->palNumEntries = 1;
    Log->palPalEntry[0] = PALETTEENTRY{GetRValue(Rare), GetGValue(Rare), GetBValue(Rare), 0};
    FRarePalette = CreatePalette(Log);
    FRareBrush = CreateSolidBrush(PALETTEINDEX(0));
  } else {
    FRareBrush = CreateSolidBrush(Rare);
  }
  TCustomcbBarControl::CreateWnd();
  // The requested place is kept before FitToWorkArea moves the window; ExpandMenu and RecalcBar
  // return to it so a refit starts from the same anchor.
  FRequestedLeft = GetLeft();
  FRequestedTop = GetTop();
  // Survives is false when activating ran handlers that freed this window, and nothing more may
  // touch it.
  if (!Survives(this, [&] { SetIsActive(true); })) return;
  // A shown recent count of -1 shows every visible link; otherwise only the recent ones show until
  // the menu is expanded.
  if (FItemLinks != nullptr)
    FItemLinks->SetShownRecentCount(FBarManager == nullptr || !FBarManager->RecentItemsFirst() || MenusExpanded
                                        ? -1
                                        : FItemLinks->RecentItemCount());
  // Each new window starts unscrolled.
  FScrollOffset = 0;
  Invalidate();
  FitToWorkArea();
  PlayBarSound(kBarSoundPopup);
  // Without a requested animation kind FAnimate is cleared, because Paint draws nothing while it
  // is set.
  if (FAnimate && FAnimationKind != maNone)
    StartAnimation();
  else
    FAnimate = false;
}

void TcbBarSubMenuControl::DestroyWnd() {
  // Animation and both timers stop before the handle goes, and an open child menu is destroyed
  // first so the chain closes from its deepest level.
  FinishAnimation();
  KillScrollTimer();
  KillExpandTimer();
  if (auto* Child = dynamic_cast<TcbBarSubMenuControl*>(FChildBar);
      Child != nullptr && IsBarControlAlive(Child) && Child->HandleAllocated())
    Child->DestroyHandle();
  // During ExpandMenu's re-creation the menu stays active, the drop-down button stays down and no
  // close-up fires.
  if (!FReCreating) {
    SetIsActive(false);
    auto* Button = dynamic_cast<TcbBarButtonControl*>(FDropDownButton);
    TCustomcbBarControl* Bar = Button != nullptr ? Button->GetParent() : nullptr;
    // The button is forgotten before the bar is called, so calls back into this menu find none.
    FDropDownButton = nullptr;
    // The bar must still be alive, still own the button and have a window before the button is
    // closed up.
    if (Bar != nullptr && IsBarControlAlive(Bar) && Bar->IsOwnControl(Button) && Bar->HandleAllocated()) {
      Button->CloseUp();
      Button->Repaint();
      // A mouse press on the button hides the whole bar chain only for a TcbBarControl bar;
      // without a mouse press, the chain is hidden unless Escape, Left or Right is held.
      if (Button->IsPressedByMouse()) {
        // The press that closes the menu must not open it again.
        Bar->SetIgnoreClick(Button->IsArrowPressedByMouse());
        if (dynamic_cast<TcbBarControl*>(Bar) != nullptr) Bar->HideAll();
      } else if (!KeyHeld(VK_ESCAPE) && !KeyHeld(VK_LEFT) && !KeyHeld(VK_RIGHT)) {
        Bar->HideAll();
      }
    }
  }
  TCustomcbBarControl::DestroyWnd();
  // The close-up is reported after the base teardown, and not for a re-creation.
  if (!FReCreating) DoCloseUp();
}

void TcbBarSubMenuControl::DestroyWindowHandle() {
  TcbBarItemLink* Dragged = FBarManager != nullptr ? FBarManager->GetDraggingItemLink() : nullptr;
  // The normal teardown runs unless a drag is under way whose dragged link belongs to this menu
  // and the manager holds no drag window yet.
  if (!HandleAllocated() || FBarManager == nullptr || !FBarManager->GetDragging() || Dragged == nullptr ||
      Dragged->GetLinks() != FItemLinks || FBarManager->GetDragMenuWindow() != nullptr) {
    TCustomcbBarControl::DestroyWindowHandle();
    return;
  }
  // The drag's mouse stays on this window: it outlives the object, hidden
  // and given back its default procedure; only the item controls go.
  HWND Wnd = GetWindowHandle();
  // The manager takes over the window handle; the object forgets it below, so its own teardown
  // never destroys that window.
  FBarManager->SetDragMenuWindow(Wnd);
  SendMessage(Wnd, WM_DESTROY, 0, 0);
  DestroyControls();
  // The canvas DC belongs to the window given away, so it is released before the handle is
  // cleared.
  if (auto* Canvas = dynamic_cast<TControlCanvas*>(GetCanvas())) Canvas->FreeHandle();
  SetWindowHandle(nullptr);
  ShowWindow(Wnd, SW_HIDE);
}

void TcbBarSubMenuControl::ShowMenu() {
  DoPopup();
  // OnPopup may free this window (its menu or popup menu freed).
  if (!IsBarControlAlive(this)) return;
  TCustomcbBarControl* Root = GetTopToolbarControl(this);
  TcbBarManager* Manager = Root != nullptr ? Root->GetBarManager() : FBarManager;
  // The animation kind comes from the top toolbar's manager when there is one, else this menu's
  // manager, else none.
  FAnimationKind = Manager != nullptr ? Manager->GetMenuAnimations() : maNone;
  // Only a window being made animates.
  if (HandleAllocated()) FAnimate = false;
  // The containers' OnGetData runs before the window is made: it may free
  // this window, which must not go while it is being made.
  if (!HandleAllocated() && !AskContainersForData()) return;
  HandleNeeded();
  if (!IsBarControlAlive(this) || !HandleAllocated()) return;
  // The window is shown without being activated, so focus stays where it was.
  SetWindowPos(GetWindowHandle(), nullptr, 0, 0, 0, 0,
               SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  DispatchPaintMessages();
}

void TcbBarSubMenuControl::CloseMenu() {
  if (FClosing || IsDestroying()) return;
  // FCloseUpAfterFree makes DoCloseUp only mark the close-up as due instead of calling the handler
  // on a window about to be freed.
  FClosing = true;
  FCloseUpAfterFree = true;
  if (HandleAllocated()) {
    DestroyHandle();
  } else {
    SetIsActive(false);
    DoCloseUp();
  }
  // The teardown's handlers may already have freed this object.
  if (!IsBarControlAlive(this)) return;
  // The close-up's handler runs once this window is gone: it may free the
  // popup menu, and this window with its links.
  const TNotifyEvent CloseUp = FCloseUpDue ? CloseUpHandler : TNotifyEvent();
  delete this;
  // The handler was copied to a local before the delete because members are gone afterwards; it
  // gets a null sender since no window remains.
  if (CloseUp) CloseUp(nullptr);
}

void TcbBarSubMenuControl::DoCloseUp() {
  if (!CloseUpHandler) return;
  // While a close is in progress the handler is deferred to CloseMenu by setting FCloseUpDue.
  if (FCloseUpAfterFree) {
    FCloseUpDue = true;
    return;
  }
  CloseUpHandler(this);
}

void TcbBarSubMenuControl::DoPopup() {
  if (PopupHandler) PopupHandler(this);
}

void TcbBarSubMenuControl::HideAll() {
  // A menu with a parent passes the request up the chain; a root menu closes itself.
  if (FParentBar != nullptr) {
    TCustomcbBarControl::HideAll();
    return;
  }
  CloseMenu();
  DispatchPaintMessages();
}

void TcbBarSubMenuControl::ExpandMenu() {
  // Expanding does nothing unless the recent-first cut hides some links.
  if (!MarkExists()) return;
  MenusExpanded = true;
  FAnimate = true;
  // The selection goes with the item controls; it comes back in the new
  // window, so that a key that expanded the menu moves on from it.
  TcbBarItemLink* Selected = FSelectedControl != nullptr ? FSelectedControl->GetLink() : nullptr;
  const bool ByMouse = FSelectedControl != nullptr && FSelectedControl->GetSelectedByMouse();
  // FReCreating keeps DestroyWnd from deactivating the menu and firing the close-up; the try block
  // clears the flag before an exception leaves.
  FReCreating = true;
  try {
    DestroyHandle();
  } catch (...) {
    FReCreating = false;
    throw;
  }
  FReCreating = false;
  // Back to the requested anchor, so the refit of the larger menu starts from where the menu first
  // opened.
  SetBounds(FRequestedLeft, FRequestedTop, GetWidth(), GetHeight());
  ShowMenu();
  // The selection is restored only when the link still has a control and this menu owns it.
  if (!IsBarControlAlive(this) || Selected == nullptr || Selected->GetControl() == nullptr ||
      !IsOwnControl(Selected->GetControl()))
    return;
  if (ByMouse)
    SetMouseSelectedItem(Selected->GetControl());
  else
    SetKeySelectedItem(Selected->GetControl());
}

// --- Layout and fitting ------------------------------------------------------------------

Integer TcbBarSubMenuControl::LowerLimit() const {
  TRect Client{};
  if (HandleAllocated()) ::plat::GetClientRect(GetWindowHandle(), &Client);
  // The bottom row limit: client bottom, less 1 in the raised look, less one row for the expand
  // strip when it exists, less 1; client bottom 200, raised, item height 20 gives 178.
  return Client.Bottom - (FlatStyle() ? 0 : 1) - (MarkExists() ? FItemHeight : 0) - 1;
}

void TcbBarSubMenuControl::CalcLayout(TSize* Needed) {
  // Two modes: with Needed the rows are measured with no height limit and the size is returned;
  // without it they are placed within LowerLimit and the arrows are chosen.
  FFitCount = 0;
  FHasUpArrow = FHasDownArrow = false;
  FUpArrowRect = FDownArrowRect = TRect();
  if (FItemLinks == nullptr) return;
  TcbBarItemLinks* Links = FItemLinks;
  Links->EmptyItemRects();
  Integer CutOff = Links->RecentItemCount();
  // A cut-off of -1 means no recent limit, so every visible link counts as recent.
  if (CutOff == -1) CutOff = Links->VisibleItemCount();
  const bool IsFlat = FlatStyle();
  const Integer Side = SideBarWidth();
  TRect Client{};
  if (HandleAllocated()) ::plat::GetClientRect(GetWindowHandle(), &Client);
  const bool Detach = Detachable();
  const Integer Left = Side + (IsFlat ? 1 : 2);
  const Integer Right = Client.Right - (IsFlat ? 1 : 2);
  const Integer Top = IsFlat ? 1 : (Detach ? 0 : 2);
  const Integer Limit = Needed != nullptr ? INT_MAX : LowerLimit();
  const bool Marked = RareItemsMarked();
  // The place of each visible link in the recent order, counting visible
  // links only (the cut-off counts them so).
  std::vector<TcbBarItemLink*> Ranked;
  for (Integer i = 0; i < Links->RecentCount(); ++i)
    if (Links->IndexOfVisible(Links->RecentItems(i)) >= 0) Ranked.push_back(Links->RecentItems(i));
  // Rank in the recent order; a link missing from it ranks after all of them.
  auto RankOf = [&Ranked](TcbBarItemLink* Link) {
    auto It = std::find(Ranked.begin(), Ranked.end(), Link);
    return It == Ranked.end() ? Integer(Ranked.size()) : Integer(It - Ranked.begin());
  };
  Integer Bottom = Top, Widest = 0;
  bool PrevRare = false;
  for (Integer i = std::max<Integer>(0, FScrollOffset); i < Links->ShownItemCount(); ++i) {
    TcbBarItemLink* Link = Links->ShownItems(i);
    TcbBarItemControl* Control = Link->GetControl();
    if (Control == nullptr) continue;
    const Integer Drawn = i - FScrollOffset;
    // A link is rare at or past the cut-off: with CutOff 3 and ranks A,B,C,D, D has rank 3 and is
    // rare, and an unranked link gets 4 and is rare too.
    const bool Rare = Marked && RankOf(Link) >= CutOff;
    Control->SetNonRecent(Rare);
    // A boundary is a row where rareness changes from the previous row; the first drawn row is one
    // only when it is rare under a detach caption.
    const bool Boundary = Marked && (Drawn == 0 ? Detach && Rare : Rare != PrevRare);
    Control->SetRecentBoundary(Boundary);
    PrevRare = Rare;
    Integer At = Bottom;
    // In the raised look a boundary row drops one pixel to leave room for the line DrawItem draws
    // above it.
    if (Boundary && !IsFlat) ++At;
    // No group gap above the first drawn row, nor above the second when scrolled, since the first
    // row then becomes the up arrow.
    if (Link->GetBeginGroup() && Drawn != 0 && !(Drawn == 1 && FScrollOffset > 0)) At += BeginGroupSize();
    const Integer H = Control->Height();
    // The first row that would cross the limit ends the loop; FFitCount counts the rows placed,
    // arrows included.
    if (At + H > Limit) break;
    Link->SetItemRect(TRect{Left, At, Right, At + H});
    Bottom = At + H;
    ++FFitCount;
    if (Needed != nullptr) Widest = std::max(Widest, Control->Width());
  }
  if (Needed != nullptr) {
    // Width is the widest control plus the side bar plus 6, or 100 when no row was laid out:
    // widest 120 with no side bar gives 126.
    Needed->cx = Widest > 0 ? Widest + Side + 6 : 100;
    // One extra row is added for the expand strip, or when almost nothing was laid out, then 5 or
    // 4 pixels of frame and the detach caption.
    Needed->cy = Bottom + ((Bottom < 3 || MarkExists()) ? FItemHeight : 0) + (IsFlat ? 5 : 4) +
                 (Detach ? DetachCaptionHeight() : 0);
    return;
  }
  if (FFitCount == 0) return;
  // The arrows take the first and the last of the rows laid out; the links
  // under them are not shown.
  TcbBarItemLink* First = Links->ShownItems(FScrollOffset);
  TcbBarItemLink* Last = Links->ShownItems(FScrollOffset + FFitCount - 1);
  // Rows left below the fit give a down arrow; an offset gives an up arrow, unless the one fitted
  // row is already the down arrow. Offset 2, fit 5, 10 shown: both arrows, rows 2 and 6 become
  // arrows, links 3 to 5 stay.
  FHasDownArrow = FScrollOffset + FFitCount < Links->ShownItemCount();
  FHasUpArrow = FScrollOffset > 0 && !(FHasDownArrow && FFitCount == 1);
  if (FHasUpArrow) {
    FUpArrowRect = First->GetItemRect();
    // An emptied rect makes DrawItem and hit-testing skip the link under the arrow.
    First->SetItemRect(TRect());
  }
  if (FHasDownArrow) {
    FDownArrowRect = Last->GetItemRect();
    Last->SetItemRect(TRect());
  }
}

void TcbBarSubMenuControl::FitToWorkArea() {
  // Measured over every shown link: a scrolled menu asks for the room of
  // all of them, not of those below its scroll offset.
  TSize Size{};
  const Integer Offset = FScrollOffset;
  FScrollOffset = 0;
  CalcLayout(&Size);
  FScrollOffset = Offset;
  Integer W = Size.cx, H = Size.cy;
  Integer L = GetLeft(), T = GetTop();
  const TRect Work = GetWorkAreaAt(TPoint{L, T});
  FFlippedH = FFlippedV = false;
  // Past the right edge: with no opener width the menu slides left; with one it flips to the
  // opener's left side only when more room lies there. Work 0 to 1000, L 900, W 200, exclusion
  // 150: right room 100 against left 750, so L becomes 550.
  if (L + W > Work.Right) {
    if (FExclusionWidth == 0) {
      L = Work.Right - W;
    } else if (Work.Right - L < (L - FExclusionWidth) - Work.Left) {
      L = L - FExclusionWidth - W;
      FFlippedH = true;
    }
  }
  // Clamped into the work area; a menu wider than the work area keeps its left edge on the work
  // area's left.
  if (L < Work.Left) L = Work.Left;
  if (L + W > Work.Right) L = Work.Right - W;
  if (L < Work.Left) L = Work.Left;
  // Past the bottom: with an opener height the menu flips above when more room lies there, else
  // shrinks to fit; with only an opener width it slides up; otherwise it opens above the point if
  // that fits. Work bottom 800, T 700, H 300, exclusion 20: 100 below, 680 above, so T becomes
  // 380.
  if (T + H > Work.Bottom) {
    if (FExclusionHeight != 0) {
      if (Work.Bottom - T < (T - FExclusionHeight) - Work.Top) {
        T = T - FExclusionHeight - H;
        FFlippedV = true;
      } else {
        H = Work.Bottom - T;
      }
    } else if (FExclusionWidth != 0) {
      T = Work.Bottom - H;
    } else if (T - H >= Work.Top) {
      T -= H;
      FFlippedV = true;
    } else {
      T = Work.Bottom - H;
    }
  }
  // Above the top: a flipped menu loses the overhang and keeps its bottom by the opener; any other
  // is capped at the work area height.
  if (T < Work.Top) {
    if (FFlippedV && FExclusionHeight != 0) {
      H -= Work.Top - T;
    } else {
      H = std::min<Integer>(H, Work.Height());
    }
    T = Work.Top;
  }
  SetBounds(L, T, W, H);
}

void TcbBarSubMenuControl::RecalcBar() {
  // FContainerBusy stops a rebuild while container links are being added or removed.
  if (IsDestroying() || FContainerBusy || !HandleAllocated() || FItemLinks == nullptr) return;
  const bool WasVisible = IsWindowVisible(GetWindowHandle()) != FALSE;
  TcbBarItemLink* Remembered = nullptr;
  // In customizing the selection is kept by link, since its control is about to be destroyed.
  if (IsCustomizing()) {
    if (TcbBarItemControl* Selected = FBarManager->GetSelectedItem(); Selected != nullptr && IsOwnControl(Selected)) {
      Remembered = Selected->GetLink();
      FBarManager->StoreSelectedItem(nullptr);
    }
    ClearSelectedControl();
  }
  DestroyControls();
  CreateControls();
  FItemLinks->SetShownRecentCount(FBarManager == nullptr || !FBarManager->RecentItemsFirst() || MenusExpanded
                                      ? -1
                                      : FItemLinks->RecentItemCount());
  bool MovedBack = false;
  // A window moved by an earlier fit is hidden and put back at the anchor, so the refit starts
  // from the original place.
  if (GetLeft() != FRequestedLeft || GetTop() != FRequestedTop) {
    ShowWindow(GetWindowHandle(), SW_HIDE);
    SetBounds(FRequestedLeft, FRequestedTop, GetWidth(), GetHeight());
    MovedBack = true;
  }
  FitToWorkArea();
  CalcLayout();
  const Integer OldOffset = FScrollOffset;
  // A scrolled menu whose rows got fewer may leave empty space at the bottom; the offset steps
  // back until a down arrow appears, then forward one. 20 shown, 8 rows fit, offset 15: down to 11
  // where 11+8 is 19 and a down arrow appears, then back to 12.
  if (FScrollOffset > 0 && !FHasDownArrow) {
    while (FScrollOffset > 0 && !FHasDownArrow) {
      --FScrollOffset;
      CalcLayout();
    }
    if (FHasDownArrow) {
      ++FScrollOffset;
      CalcLayout();
    }
  }
  // The window is shown again without ShowMenu, so OnPopup does not fire.
  if (WasVisible || MovedBack) {
    // Shown again as it stood, without telling the opener a second time.
    SetWindowPos(GetWindowHandle(), nullptr, 0, 0, 0, 0,
                 SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER |
                     (WasVisible ? UINT(SWP_SHOWWINDOW) : UINT(0)));
  }
  // Layout is redone and a repaint asked for, except when the window was moved back and the offset
  // did not change.
  if (!MovedBack || OldOffset != FScrollOffset) {
    CalcLayout();
    Invalidate();
  }
  if (Remembered != nullptr && Remembered->GetControl() != nullptr) SetKeySelectedItem(Remembered->GetControl());
}

// --- Painting ---------------------------------------------------------------------------

TRect TcbBarSubMenuControl::GetExpandButtonRect() const {
  // The strip sits at the client bottom inside the border, right of the side bar,
  // FExpandStripHeight tall; empty when nothing is hidden or there is no window.
  if (!MarkExists() || !HandleAllocated()) return TRect();
  TRect Client;
  ::plat::GetClientRect(GetWindowHandle(), &Client);
  const Integer Border = FlatStyle() ? 1 : 2;
  const Integer Bottom = Client.Bottom - Border;
  return TRect{Border + SideBarWidth(), Bottom - FExpandStripHeight, Client.Right - Border, Bottom};
}

void TcbBarSubMenuControl::PaintArrow(HDC DC, const TRect& Slot, bool Up) {
  TRect R = Slot;
  if (FlatStyle()) --R.Left;
  Fill(DC, R, BackgroundBrush());
  // The triangle is centred right of the side bar; item height 21 gives b 7 and Tip 5, a base from
  // x-5 to x+5 with the tip 5 pixels away.
  const Integer b = FItemHeight / 3;
  const Integer Side = SideBarWidth();
  TRect Client;
  ::plat::GetClientRect(GetWindowHandle(), &Client);
  const Integer x = Side + (Client.Right - Side) / 2;
  const Integer Tip = std::max<Integer>(0, b - 2);
  const Integer y = Up ? R.Top + (R.Height() - Tip) / 2 + Tip : R.Top + (R.Height() - Tip) / 2;
  POINT Points[3] = {{x - b + 2, y}, {x + b - 2, y}, {x, Up ? y - Tip : y + Tip}};
  HBRUSH Brush = CreateSolidBrush(GetSysColor(COLOR_BTNTEXT));
  HPEN Pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ OldBrush = SelectObject(DC, Brush);
  HGDIOBJ OldPen = SelectObject(DC, Pen);
  Polygon(DC, Points, 3);
  SelectObject(DC, OldBrush);
  SelectObject(DC, OldPen);
  DeleteObject(Brush);
  DeleteObject(Pen);
}

void TcbBarSubMenuControl::PaintExpandStrip(HDC DC) {
  const TRect Button = GetExpandButtonRect();
  if (Button.Width() <= 0) return;
  // The reserved row above the strip is cleared first, from one item height above the strip's
  // bottom down to the strip's top.
  Fill(DC, TRect{Button.Left, Button.Bottom - FItemHeight, Button.Right, Button.Top}, BackgroundBrush());
  // FMarkState 1 draws a raised edge with the rare brush inside; any other state leaves the plain
  // background.
  if (FMarkState == 1) {
    TRect Edge = Button;
    DrawEdge(DC, &Edge, BDR_RAISEDINNER, BF_RECT);
    Fill(DC, Inset(Button, 1), FRareBrush);
  } else {
    Fill(DC, Button, BackgroundBrush());
  }
  // Two chevrons, one above the other, pointing down.
  const Integer n = ChevronSize();
  if (n <= 0) return;
  const Integer Left = (Button.Left + Button.Right - (n + 1)) / 2;
  const Integer Top = Button.Top + (Button.Height() - n) / 2;
  HPEN Pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ Old = SelectObject(DC, Pen);
  // Each stroke is a V from Left down n/2 and up to Left+n+1; strokes in the second half drop by
  // n/2, so n 4 gives strokes at offsets 0, 1, 4 and 5.
  for (Integer k = 0; k < n; ++k) {
    const Integer y = Top + k + (k >= n / 2 ? n / 2 : 0);
    MoveToEx(DC, Left, y, nullptr);
    LineTo(DC, Left + n / 2, y + n / 2);
    LineTo(DC, Left + n + 1, y - 1);
  }
  SelectObject(DC, Old);
  DeleteObject(Pen);
}

void TcbBarSubMenuControl::PaintSideBar() {
  const Integer Side = SideBarWidth();
  if (Side <= 0 || !HandleAllocated()) return;
  TRect Client;
  ::plat::GetClientRect(GetWindowHandle(), &Client);
  const Integer Border = FlatStyle() ? 1 : 2;
  // In the raised look a detachable menu's bar starts at the top to meet the caption area.
  const TRect Bar{Border, FlatStyle() || !Detachable() ? Border : 0, Border + Side, Client.Bottom - Border};
  TCanvas* Canvas = GetCanvas();
  Canvas->RequiredState(csAllValid);
  Fill(Canvas->GetHandle(), Bar, BackgroundBrush());
  TObject* Owner = FItemLinks != nullptr ? FItemLinks->GetOwnerObject() : nullptr;
  // After the background fill, a popup menu's OnPaintBar or the sub item's DoPaintBar draws on the
  // bar.
  if (auto* Popup = dynamic_cast<TcbBarPopupMenu*>(Owner)) {
    if (Popup->OnPaintBar) Popup->OnPaintBar(Popup, Canvas, Bar);
  } else if (auto* SubItem = dynamic_cast<TCustomcbBarSubItem*>(Owner)) {
    SubItem->DoPaintBar(Canvas, Bar);
  }
}

void TcbBarSubMenuControl::Paint() {
  // Nothing is painted while animating, during an update lock, or without a window.
  if (FAnimate || IsDestroying() || FUpdateLock || !HandleAllocated()) return;
  TCanvas* Canvas = GetCanvas();
  Canvas->RequiredState(csAllValid);
  HDC DC = Canvas->GetHandle();
  TRect R = GetClientRect();
  HBRUSH FrameBrush;
  if (FlatStyle()) {
    FrameBrush = GetSysColorBrush(COLOR_WINDOW);
  } else {
    // For a detachable menu the rectangle starts 2 pixels above the client area, leaving no top
    // edge under the caption.
    if (Detachable()) R.Top -= 2;
    DrawEdge(DC, &R, BDR_RAISEDINNER, BF_RECT);
    R = Inset(R, 1);
    FrameBrush = GetFaceBrush();
  }
  FrameRect(DC, &R, FrameBrush);
  R = Inset(R, 1);
  const Integer Side = SideBarWidth();
  // A local whose destructor paints the side bar on every way out of Paint, exceptions included;
  // it swallows its own exceptions, since a throw from a destructor during unwinding would
  // terminate.
  struct TSideBarPainter {
    TcbBarSubMenuControl* Self;
    ~TSideBarPainter() {
      // The side bar is painted even when the items fail to, unless their
      // handlers freed the menu.
      if (!IsBarControlAlive(Self)) return;
      try {
        Self->PaintSideBar();
      } catch (...) {
      }
    }
  } SideBar{this};
  if (FItemLinks == nullptr || FItemLinks->VisibleItemCount() == 0) {
    Fill(DC, TRect{R.Left + Side, R.Top, R.Right, R.Bottom}, BackgroundBrush());
    return;
  }
  CalcLayout();
  // SlotsBottom tracks the lowest painted row so the area below it, down to LowerLimit, is filled
  // with the background.
  Integer SlotsBottom = R.Top;
  if (FHasUpArrow) {
    PaintArrow(DC, FUpArrowRect, true);
    SlotsBottom = std::max(SlotsBottom, FUpArrowRect.Bottom);
  }
  for (Integer i = 0; i < FFitCount; ++i) {
    TcbBarItemLink* Link = FItemLinks->ShownItems(FScrollOffset + i);
    if (Link == nullptr) continue;
    SlotsBottom = std::max(SlotsBottom, Link->GetItemRect().Bottom);
  }
  if (FHasDownArrow) {
    // When the last laid-out row, now the down arrow, was a boundary, its line is drawn here
    // because DrawItem skips that link.
    if (!FlatStyle()) {
      TcbBarItemLink* Last = FItemLinks->ShownItems(FScrollOffset + FFitCount - 1);
      TcbBarItemControl* Control = Last != nullptr ? Last->GetControl() : nullptr;
      if (Control != nullptr && Control->GetRecentBoundary())
        FillColor(DC, TRect{FDownArrowRect.Left, FDownArrowRect.Top - 1, FDownArrowRect.Right, FDownArrowRect.Top},
                  GetSysColor(Control->GetNonRecent() ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
    }
    PaintArrow(DC, FDownArrowRect, false);
    SlotsBottom = std::max(SlotsBottom, FDownArrowRect.Bottom);
  }
  Fill(DC, TRect{R.Left + Side, SlotsBottom, R.Right, LowerLimit()}, BackgroundBrush());
  if (MarkExists()) PaintExpandStrip(DC);
  // Rows are drawn after the background; the loop stops if a handler freed the menu.
  for (Integer i = 0; i < FFitCount; ++i) {
    TcbBarItemLink* Link = FItemLinks->ShownItems(FScrollOffset + i);
    if (Link != nullptr && Link->GetControl() != nullptr && Link->GetItemRect().Width() > 0 &&
        !Survives(this, [&] { DrawItem(Link->GetControl()); }))
      return;
  }
}

void TcbBarSubMenuControl::DrawItem(TcbBarItemControl* Control) {
  if (IsDestroying() || FUpdateLock || Control == nullptr || Control->GetLink() == nullptr || !HandleAllocated())
    return;
  TcbBarItemLink* Link = Control->GetLink();
  const TRect R = Link->GetItemRect();
  if (R.Width() <= 0 || R.Height() <= 0) {
    Control->SetSeparatorRect(TRect());
    return;
  }
  TCanvas* Canvas = GetCanvas();
  Canvas->RequiredState(csAllValid);
  HDC DC = Canvas->GetHandle();
  HPALETTE OldPalette = nullptr;
  const bool IsFlat = FlatStyle();
  const bool Rare = Control->GetNonRecent();
  const bool Boundary = Control->GetRecentBoundary();
  const Integer Side = SideBarWidth();
  HBRUSH ItemBrush = Rare ? FRareBrush : IsFlat ? GetSysColorBrush(COLOR_WINDOW) : GetFaceBrush();
  // The palette is selected only for rare rows on a palette display, so the PALETTEINDEX(0) brush
  // resolves to the lighter face.
  if (Rare && FRarePalette != nullptr) {
    OldPalette = SelectPalette(DC, FRarePalette, TRUE);
    RealizePalette(DC);
  }
  // FCurrentBrush exposes the row's brush while the control draws and is cleared afterwards.
  FCurrentBrush = ItemBrush;
  // The drawn position is worked out as in CalcLayout, so a separator is painted only where that
  // gap was reserved.
  const Integer Drawn = FItemLinks->IndexOfShown(Link) - FScrollOffset;
  const bool Separator = Link->GetBeginGroup() && Drawn != 0 && !(Drawn == 1 && FScrollOffset > 0);
  const Integer Indent = FBarManager != nullptr ? FBarManager->GetMenuSeparatorIndent() : 0;
  if (Separator) {
    const Integer Size = BeginGroupSize();
    // Flat separator: left of the caption offset gets the flat face brush, the rest the row brush,
    // or the window colour above a rare boundary row; a 1-pixel shadow line sits at mid height,
    // Indent past the split. Size 5 and row top 50 give a band 45 to 50 with the line at 47.
    if (IsFlat) {
      const TRect Sep{R.Left, R.Top - Size, R.Right, R.Top};
      Control->SetSeparatorRect(Sep);
      const Integer Split = R.Left + Control->GetCaptionOffset();
      Fill(DC, TRect{Sep.Left, Sep.Top, Split, Sep.Bottom},
           FBarManager != nullptr ? FBarManager->GetFlatFaceBrush() : ItemBrush);
      Fill(DC, TRect{Split, Sep.Top, Sep.Right, Sep.Bottom},
           Rare && Boundary ? GetSysColorBrush(COLOR_WINDOW) : ItemBrush);
      const Integer Mid = Sep.Top + Size / 2;
      FillColor(DC, TRect{Split + Indent, Mid, R.Right + 1, Mid + 1}, GetSysColor(COLOR_BTNSHADOW));
    } else {
      TRect Sep{R.Left, R.Top - Size, R.Right, R.Top};
      HBRUSH SepBrush = ItemBrush;
      if (Rare && Boundary) {
        --Sep.Top;
        SepBrush = GetFaceBrush();
      }
      Control->SetSeparatorRect(Sep);
      const TRect Outer{Sep.Left - (Rare && Side == 0 ? 1 : 0), Sep.Top, Sep.Right + (Rare ? 2 : 0), Sep.Bottom};
      Fill(DC, TRect{Outer.Left, Outer.Top, Outer.Right, Outer.Top + 4}, SepBrush);
      Fill(DC, TRect{Outer.Left, Outer.Bottom - 4, Outer.Right, Outer.Bottom}, SepBrush);
      Fill(DC, TRect{Outer.Left, Outer.Top + 4, Sep.Left + Indent, Outer.Bottom - 4}, SepBrush);
      Fill(DC, TRect{Sep.Right - Indent, Outer.Top + 4, Outer.Right, Outer.Bottom - 4}, SepBrush);
      TRect Line{Sep.Left + Indent, Sep.Top + 4, Sep.Right - Indent, Sep.Bottom - 4};
      if (Line.Width() > 0 && Line.Height() > 0) DrawEdge(DC, &Line, EDGE_ETCHED, BF_TOP);
    }
  } else {
    Control->SetSeparatorRect(TRect());
  }
  // In the raised look a boundary gets a 1-pixel line above the row, or above its separator for a
  // recent row: shadow when rare rows begin, highlight when recent rows begin.
  if (!IsFlat) {
    const Integer LeftOut = Side == 0 ? 1 : 0;
    if (Boundary) {
      const Integer Y = (Separator && !Rare ? Control->GetSeparatorRect().Top : R.Top) - 1;
      FillColor(DC, TRect{R.Left - LeftOut, Y, R.Right + 1, Y + 1},
                GetSysColor(Rare ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
    }
    // Rare rows also paint their margins with the rare brush: one pixel on the left when there is
    // no side bar and two on the right; the first shown row fills the line above it and the last
    // one, with no strip, fills down to the client bottom.
    if (Rare) {
      Fill(DC, TRect{R.Left - LeftOut, R.Top, R.Left, R.Bottom}, ItemBrush);
      Fill(DC, TRect{R.Right, R.Top, R.Right + 2, R.Bottom}, ItemBrush);
      const Integer Shown = FItemLinks->IndexOfShown(Link);
      if (Shown == 0 && !Detachable() && !Boundary) {
        Fill(DC, TRect{R.Left - LeftOut, R.Top - 1, R.Right + 2, R.Top}, ItemBrush);
        FillColor(DC, TRect{R.Right + 1, R.Top - 2, R.Right + 2, R.Top - 1}, GetSysColor(COLOR_BTNHIGHLIGHT));
      }
      if (Shown == FItemLinks->ShownItemCount() - 1 && !MarkExists()) {
        TRect Client;
        ::plat::GetClientRect(GetWindowHandle(), &Client);
        Fill(DC, TRect{R.Left - LeftOut, R.Bottom, R.Right + 2, Client.Bottom}, ItemBrush);
        if (Side == 0)
          FillColor(DC, TRect{R.Left - 2, Client.Bottom - 1, R.Left - 1, Client.Bottom},
                    GetSysColor(COLOR_BTNHIGHLIGHT));
      }
    }
  }
  // A combo's OnDrawItem may free the control, or this menu.
  if (!Survives(this, [&] { Control->Draw(R, dkMenu); })) return;
  Canvas->RequiredState(csAllValid);
  if (IsOwnControl(Control)) DrawCustomizingFrame(Control);
  // The palette in the DC before the rare row is put back.
  if (OldPalette != nullptr) SelectPalette(Canvas->GetHandle(), OldPalette, TRUE);
  FCurrentBrush = nullptr;
}

void TcbBarSubMenuControl::PaintDetachCaption(HDC DC) {
  TRect W;
  GetWindowRect(GetWindowHandle(), &W);
  // Window rectangle in window coordinates, less 2 pixels right and bottom when there is a shadow.
  TRect R{0, 0, W.Width() - (HasShadow() ? 2 : 0), W.Height() - (HasShadow() ? 2 : 0)};
  R = Inset(R, FlatStyle() ? 2 : 3);
  R.Bottom = R.Top + 7;
  if (FlatStyle()) {
    Fill(DC, R, FCaptionHot ? GetSelBrush() : FBarManager->GetFlatFaceBrush());
    // Flat grip: 33-pixel lines on every other row of the 7-pixel band, centred; a band from 2 to
    // 9 gets lines at 3, 5 and 7.
    const Integer Left = (R.Left + R.Right - 33) / 2;
    const COLORREF Grip = GetSysColor(FCaptionHot ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    for (Integer y = R.Top + 1; y < R.Bottom; y += 2) FillColor(DC, TRect{Left, y, Left + 33, y + 1}, Grip);
  } else {
    FillColor(DC, R, GetSysColor(FCaptionHot ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  }
}

void TcbBarSubMenuControl::PaintNonClient() {
  if (!HandleAllocated() || FBarManager == nullptr) return;
  TRect W;
  GetWindowRect(GetWindowHandle(), &W);
  const TRect R{0, 0, W.Width() - (HasShadow() ? 2 : 0), W.Height() - (HasShadow() ? 2 : 0)};
  // Drawn through the window DC, in window coordinates, and released at the end.
  HDC DC = GetWindowDC(GetWindowHandle());
  const bool Detach = Detachable();
  const Integer Caption = Detach ? DetachCaptionHeight() : 0;
  if (FlatStyle()) {
    // Flat frame: one pixel in the text colour around the window, with the caption cleared to the
    // window colour.
    FrameRect(DC, &R, GetSysColorBrush(COLOR_BTNTEXT));
    if (Detach) {
      Fill(DC, TRect{1, 1, R.Right - 1, 1 + Caption}, GetSysColorBrush(COLOR_WINDOW));
      PaintDetachCaption(DC);
    }
  } else {
    // Raised frame: face-coloured top and left lines and a raised outer edge on the right and
    // bottom.
    Fill(DC, TRect{0, 0, R.Right, 1}, GetSysColorBrush(COLOR_BTNFACE));
    Fill(DC, TRect{0, 0, 1, R.Bottom}, GetSysColorBrush(COLOR_BTNFACE));
    TRect Edge = R;
    DrawEdge(DC, &Edge, BDR_RAISEDOUTER, BF_RIGHT | BF_BOTTOM);
    if (Detach) {
      TRect Area{1, 1, R.Right - 1, 1 + Caption + 2};
      DrawEdge(DC, &Area, BDR_RAISEDINNER, BF_RECT);
      TRect Inner = Inset(Area, 1);
      FrameRect(DC, &Inner, GetSysColorBrush(COLOR_BTNFACE));
      PaintDetachCaption(DC);
    }
  }
  ReleaseDC(GetWindowHandle(), DC);
}

// --- Messages -------------------------------------------------------------------------------

void TcbBarSubMenuControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // All keys, arrows and Tab included, come to the window so the menu's key handler sees them.
    case WM_GETDLGCODE:
      Message.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
      return;
    case kMenuAnimationDone:
      FinishAnimation();
      return;
    case kMenuAnimationFrame:
      DrawAnimationFrame(Integer(Message.WParam));
      return;
    case CM_FONTCHANGED:
      TCustomcbBarControl::Dispatch(Message);
      if (HandleAllocated()) CalcMetrics();
      return;
    case WM_NCCALCSIZE: {
      TCustomcbBarControl::Dispatch(Message);
      if (Message.LParam == 0) return;
      // A nonzero WParam means the first rectangle of NCCALCSIZE_PARAMS; otherwise LParam is a
      // plain RECT.
      RECT* R = Message.WParam != 0 ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                                    : reinterpret_cast<RECT*>(Message.LParam);
      // One pixel of frame on each side, plus the detach caption at the top for a detachable menu.
      R->Left += 1;
      R->Top += 1 + (Detachable() ? DetachCaptionHeight() : 0);
      R->Right -= 1;
      R->Bottom -= 1;
      return;
    }
    case WM_NCPAINT:
      TCustomcbBarControl::Dispatch(Message);
      PaintNonClient();
      return;
    case WM_NCHITTEST: {
      TCustomcbBarControl::Dispatch(Message);
      // The detach caption counts as client area.
      TRect W;
      GetWindowRect(GetWindowHandle(), &W);
      const TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      // Any point in the window, frame and caption included, is reported as client area, so they
      // get ordinary mouse messages.
      if (PointInRect(W, P)) Message.Result = HTCLIENT;
      return;
    }
    case WM_KEYDOWN:
      WMKeyDownMenu(Message);
      return;
    case WM_LBUTTONDOWN:
      WMLButtonDownMenu(Message);
      return;
    case WM_MOUSEMOVE:
      WMMouseMoveMenu(Message);
      return;
    case WM_MOUSELEAVE:
      TCustomcbBarControl::Dispatch(Message);
      // The base handling may have freed the window, so the caption is cooled only if it lives.
      if (IsBarControlAlive(this)) SetCaptionHot(false);
      return;
    case WM_TIMER:
      WMTimer(Message);
      return;
    default:
      TCustomcbBarControl::Dispatch(Message);
  }
}

TcbBarItemControl* TcbBarSubMenuControl::ItemAtPosEx(TPoint Point, bool& OutsideRect, bool& Vertical,
                                                     bool& BeforeHalf) {
  // The outputs are set on every path, including the early return over an arrow or the expand
  // strip, which are not items.
  OutsideRect = BeforeHalf = false;
  Vertical = true;
  if ((FHasUpArrow && PointInRect(FUpArrowRect, Point)) || (FHasDownArrow && PointInRect(FDownArrowRect, Point)) ||
      PointInRect(GetExpandButtonRect(), Point))
    return nullptr;
  return TCustomcbBarControl::ItemAtPosEx(Point, OutsideRect, Vertical, BeforeHalf);
}

// --- Container links ---------------------------------------------------------------------

void TcbBarSubMenuControl::CreateControls() {
  // Containers are expanded only when not already expanded, not during customizing, and not while
  // container links are changing.
  if (FItemLinks != nullptr && !FContainerBusy && !IsCustomizing() && FSavedContainerLinks.empty()) {
    ExpandContainers();
    // A container's OnGetData may have freed this window.
    if (!IsBarControlAlive(this)) return;
  }
  TCustomcbBarControl::CreateControls();
}

void TcbBarSubMenuControl::DestroyControls() {
  TCustomcbBarControl::DestroyControls();
  PutContainerLinksBack();
}

bool TcbBarSubMenuControl::AskContainersForData() {
  // Returns false only when a handler freed this window; nothing is asked during customizing or
  // when links are already expanded.
  if (FItemLinks == nullptr || IsCustomizing() || !FSavedContainerLinks.empty()) return true;
  // Links and their IDs are collected before any handler runs, since handlers may change the
  // collection; an ID lookup later shows whether the same link still stands.
  std::vector<std::pair<TcbBarItemLink*, Integer>> Containers;
  for (Integer v = 0; v < FItemLinks->VisibleItemCount(); ++v) {
    TcbBarItemLink* Link = FItemLinks->VisibleItems(v);
    if (dynamic_cast<TCustomcbBarContainerItem*>(Link->GetItem()) != nullptr) Containers.emplace_back(Link, Link->GetID());
  }
  // Last to first, as the links are made.
  std::vector<TCustomcbBarContainerItem*> Asked;
  for (auto It = Containers.rbegin(); It != Containers.rend(); ++It) {
    // An earlier handler may have freed the container or its link.
    if (FItemLinks->FindItemID(It->second) != It->first) continue;
    auto* Container = dynamic_cast<TCustomcbBarContainerItem*>(It->first->GetItem());
    // A container linked twice is asked once, and one being destroyed is not asked.
    if (Container == nullptr || Container->GetComponentState().Contains(csDestroying) ||
        std::find(Asked.begin(), Asked.end(), Container) != Asked.end())
      continue;
    Asked.push_back(Container);
    Container->DoGetData();
    if (!IsBarControlAlive(this)) return false;
  }
  // The asked containers are kept so ExpandContainers does not ask them a second time.
  FContainersAsked = Asked;
  return true;
}

void TcbBarSubMenuControl::ExpandContainers() {
  // Last to first, so that the links made for one container do not move
  // the containers still to come.
  std::vector<std::pair<TcbBarItemLink*, Integer>> Containers;
  for (Integer v = 0; v < FItemLinks->VisibleItemCount(); ++v) {
    TcbBarItemLink* Link = FItemLinks->VisibleItems(v);
    auto* Container = dynamic_cast<TCustomcbBarContainerItem*>(Link->GetItem());
    if (Container != nullptr && !Container->GetComponentState().Contains(csDestroying))
      Containers.emplace_back(Link, Link->GetID());
  }
  std::vector<TCustomcbBarContainerItem*> GotData;
  for (auto It = Containers.rbegin(); It != Containers.rend(); ++It) {
    // OnGetData of an earlier container may have changed the collection.
    TcbBarItemLink* Link = It->first;
    if (FItemLinks->FindItemID(It->second) != Link) continue;
    auto* Container = dynamic_cast<TCustomcbBarContainerItem*>(Link->GetItem());
    if (Container == nullptr) continue;
    // Only a container's first link triggers OnGetData; later links of the same container just get
    // their links made.
    const bool First = std::find(GotData.begin(), GotData.end(), Container) == GotData.end();
    if (First) {
      GotData.push_back(Container);
      // Asked already before the window was made; otherwise now, where
      // OnGetData may free this window, the container or its link.
      if (std::find(FContainersAsked.begin(), FContainersAsked.end(), Container) == FContainersAsked.end()) {
        if (!Survives(this, [&] { Container->DoGetData(); })) return;
        if (FItemLinks->FindItemID(It->second) != Link) continue;
      }
    }
    const Integer Index = Link->GetIndex();
    const bool Replaced = Container->ReplacesOwnLink();
    // The menu registers in the static list with its first saved entry, so ContainerItemGoing can
    // find it.
    if (FSavedContainerLinks.empty()) MenusWithContainerLinks().push_back(this);
    // Each entry keeps the container link, its index, its recent position and whether the
    // container replaces it, which PutContainerLinksBack needs to undo the change.
    FSavedContainerLinks.push_back({Link, Container, Index, FItemLinks->RecentPosition(Link), Replaced});
    FContainerBusy = true;
    // The links made fire OnItemLinkChange, whose handler may free this
    // window (its menu or form), the container or its link.
    bool Lives = true;
    // The free mark shows afterwards whether the container link itself was freed while the links
    // were made.
    const TFreeMark LinkMark(Link->FreeMarks());
    try {
      Lives = Survives(this, [&] { Container->CreateLinks(FItemLinks, Index + 1, Link, false); });
    } catch (...) {
      // FContainerBusy is cleared on an exception only if the window still exists.
      if (IsBarControlAlive(this)) FContainerBusy = false;
      throw;
    }
    if (!Lives) return;
    FContainerBusy = false;
    if (LinkMark.Freed()) continue;
    // A replacing container's own link is taken out of the collection, but only if it is still in
    // this one.
    if (Replaced && Link->GetLinks() == FItemLinks) {
      FItemLinks->ExtractLink(Link);
    }
  }
  // The asked list serves one expansion only.
  FContainersAsked.clear();
}

void TcbBarSubMenuControl::PutContainerLinksBack() {
  // FContainerBusy is held during the restore so RecalcBar and CreateControls ignore the
  // collection changes.
  if (FSavedContainerLinks.empty()) return;
  const bool Busy = FContainerBusy;
  FContainerBusy = true;
  // From the lowest index up: once the containers before one are back,
  // its generated links start at its own index again.
  std::vector<TSavedContainerLink> Saved = std::move(FSavedContainerLinks);
  FSavedContainerLinks.clear();
  ForgetMenuWithContainerLinks(this);
  // Expansion ran last to first, so each saved index is the container's original place. Containers
  // at 2 and 5, the first with 3 generated links: removing links from 3 first puts the second
  // container back at 5.
  std::stable_sort(Saved.begin(), Saved.end(),
                   [](const TSavedContainerLink& a, const TSavedContainerLink& b) { return a.Index < b.Index; });
  for (const TSavedContainerLink& Entry : Saved) {
    if (FItemLinks == nullptr) break;
    // A container being destroyed frees all its generated links; any other deletes them from its
    // index, or the next one when its own link stayed.
    if (Entry.Container->GetComponentState().Contains(csDestroying))
      Entry.Container->FreeAllGeneratedLinks(FItemLinks);
    else
      Entry.Container->DeleteLinks(FItemLinks, Entry.Replaced ? Entry.Index : Entry.Index + 1);
    // An extracted container link goes back at its saved index and recent position if it belongs
    // to no collection.
    if (Entry.Replaced && Entry.Link->GetLinks() == nullptr)
      FItemLinks->InsertLink(Entry.Link, Entry.Index, Entry.RecentPosition);
  }
  for (const TSavedContainerLink& Entry : Saved) Entry.Container->SetNeedsClear(true);
  FContainerBusy = Busy;
}

void TcbBarSubMenuControl::ContainerItemGoing(TCustomcbBarContainerItem* Item) {
  // The list is copied because DestroyControls removes the menu from it while iterating.
  const std::vector<TcbBarSubMenuControl*> Menus = MenusWithContainerLinks();
  for (TcbBarSubMenuControl* Menu : Menus) {
    if (!IsBarControlAlive(Menu)) continue;
    const bool Shows = std::any_of(Menu->FSavedContainerLinks.begin(), Menu->FSavedContainerLinks.end(),
                                   [Item](const TSavedContainerLink& Entry) { return Entry.Container == Item; });
    if (!Shows) continue;
    // Destroying the controls puts the container links back before the rebuild.
    Menu->DestroyControls();
    if (Menu->HandleAllocated() && !Menu->IsDestroying()) Menu->RecalcBar();
  }
}

// --- The menu of a container item --------------------------------------------------------

TContainerItemSubMenuControl::TContainerItemSubMenuControl(TcbBarManager* AOwner)
    : TcbBarSubMenuControl(AOwner) {}

TContainerItemSubMenuControl::~TContainerItemSubMenuControl() {
  // Closed here, so that its own close-up takes the generated links away.
  if (HandleAllocated() && !FClosing) {
    FClosing = true;
    DestroyHandle();
  }
  if (FContainer != nullptr) {
    // FContainerBusy is set so the freeing of generated links triggers no rebuild of this menu.
    FContainerBusy = true;
    FContainer->FreeAllGeneratedLinks(FContainer->GetItemLinks());
    FContainer->SetNeedsClear(true);
  }
}

void TContainerItemSubMenuControl::DoCloseUp() {
  // Deleting from index 0 removes every generated link of the container before the base close-up
  // runs.
  if (FContainer != nullptr) FContainer->DeleteLinks(FContainer->GetItemLinks(), 0);
  TcbBarSubMenuControl::DoCloseUp();
}

}  // namespace toolbars
