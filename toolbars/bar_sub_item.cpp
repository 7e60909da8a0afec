// Sub-menu items and their control; the system-menu item.
#include "toolbars/bar_sub_item.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/classes.h"
#include "platform/user/metrics.h"
#include "platform/user/queue.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_draw.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_registry.h"
#include "platform/rtl/free_watch.h"

namespace toolbars {

using namespace plat;

// The base class is registered without a factory, while the concrete item and its control both get
// one.
PLAT_IMPLEMENT_CLASS(TCustomcbBarSubItem, TcbBarItem, nullptr)
PLAT_IMPLEMENT_CLASS(TcbBarSubItem, TCustomcbBarSubItem, &NewComponent<TcbBarSubItem>)
PLAT_IMPLEMENT_CLASS(TcbBarSubItemControl, TcbBarItemControl, &NewItemControl<TcbBarSubItemControl>)

// --- TCustomcbBarSubItem -----------------------------------------------------------------

TCustomcbBarSubItem::TCustomcbBarSubItem(TComponent* AOwner) : TcbBarItem(AOwner) {
  // The item owns its links and hands them its current manager; BarManagerChanged passes on any
  // later change of manager.
  FItemLinks = new TcbBarItemLinks(FBarManager);
  FItemLinks->SetOwnerObject(this);
}

TCustomcbBarSubItem::~TCustomcbBarSubItem() {
  // Passing -1 takes this item off its detaching bar's list while that bar is still known.
  SetDetachingBar(-1);
  // The links go before the item's own: a link of this item inside its own
  // menu never exists (recursion is refused).
  FreeAndNil(FItemLinks);
}

// Copies Value's content into the item's own collection; the item keeps its own collection, and
// Value stays with the caller.
void TCustomcbBarSubItem::SetItemLinks(TcbBarItemLinks* Value) { FItemLinks->Assign(Value); }

Integer TCustomcbBarSubItem::GetDetachingBar() const {
  return FDetachingBar != nullptr ? FDetachingBar->GetIndex() : -1;
}

// A missing manager, missing bars or an out-of-range value all become -1, which detaches from
// every bar. With 3 bars, a Value of 3 or -2 becomes -1.
void TCustomcbBarSubItem::SetDetachingBar(Integer Value) {
  TcbBars* Bars = FBarManager != nullptr ? FBarManager->GetBars() : nullptr;
  if (Bars == nullptr || Value < -1 || Value >= Bars->GetCount()) Value = -1;
  TcbBar* NewBar = Value >= 0 ? Bars->GetItem(Value) : nullptr;
  // Returning here keeps the bar's list from gaining a duplicate entry when the same bar is set
  // again.
  if (NewBar == FDetachingBar) return;
  if (FDetachingBar != nullptr) FDetachingBar->RemoveDetachingSubItem(this);
  FDetachingBar = NewBar;
  if (FDetachingBar != nullptr) FDetachingBar->AddDetachingSubItem(this);
}

void TCustomcbBarSubItem::SetShowCaption(bool Value) {
  if (FShowCaption == Value) return;
  FShowCaption = Value;
  // No recalculation happens while the item is loading.
  if (!IsLoading()) RecalcBars();
}

void TCustomcbBarSubItem::BarManagerChanged() { FItemLinks->SetBarManager(FBarManager); }

void TCustomcbBarSubItem::BarNotification(TOperation Operation, TcbBar* Bar) {
  // The pointer is cleared without calling RemoveDetachingSubItem, because the bar itself is
  // going.
  if (Operation == opRemove && Bar == FDetachingBar) FDetachingBar = nullptr;
}

void TCustomcbBarSubItem::DoPaintBar(TCanvas* Canvas, const TRect& R) {
  // Each Do method fires its handler only when one is set.
  if (OnPaintBar) OnPaintBar(this, Canvas, R);
}

void TCustomcbBarSubItem::DoCloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

void TCustomcbBarSubItem::DoDetaching() {
  if (OnDetaching) OnDetaching(this);
}

void TCustomcbBarSubItem::DoPopup() {
  if (OnPopup) OnPopup(this);
}

TcbBarSubItem::TcbBarSubItem(TComponent* AOwner) : TCustomcbBarSubItem(AOwner) {}

// --- TcbBarSubItemControl ---------------------------------------------------------------

namespace {

// The one sub-item control waiting to open or close its menu, and its
// thread timer.
TcbBarSubItemControl* PendingSubItemControl = nullptr;
// A thread timer with no window, so its callback runs from the message loop of the thread that set
// it. Zero means no timer is running.
UINT_PTR SubItemTimer = 0;
// The delay, in milliseconds, before a hovered sub-menu title opens or closes its menu.
constexpr UINT kSubItemDelay = 400;

void KillSubItemTimer() {
  if (SubItemTimer != 0) KillTimer(nullptr, SubItemTimer);
  SubItemTimer = 0;
}

// A thread timer keeps firing until killed, so it is killed first. The pending control is cleared
// before it acts, so its action may start a new timer.
void SubItemOpenTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  KillSubItemTimer();
  TcbBarSubItemControl* Control = PendingSubItemControl;
  PendingSubItemControl = nullptr;
  try {
    // Exceptions are swallowed because a timer callback has no caller to receive them.
    if (Control != nullptr) Control->ControlActivate(true);
  } catch (...) {
    // A timer has no caller to report to.
  }
}

void SubItemCloseTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  KillSubItemTimer();
  TcbBarSubItemControl* Control = PendingSubItemControl;
  PendingSubItemControl = nullptr;
  try {
    if (Control != nullptr) Control->ControlInactivate(true);
  } catch (...) {
  }
}

// Only one control can be pending. Starting a timer drops any earlier pending control without
// running its action.
void StartSubItemTimer(TcbBarSubItemControl* Control, TIMERPROC Proc) {
  KillSubItemTimer();
  PendingSubItemControl = Control;
  SubItemTimer = SetTimer(nullptr, 0, kSubItemDelay, Proc);
}

}  // namespace

TcbBarSubItemControl* PendingSubItem() { return PendingSubItemControl; }

TcbBarSubItemControl::TcbBarSubItemControl(TcbBarItemLink* ALink) : TcbBarItemControl(ALink) {}

TcbBarSubItemControl::~TcbBarSubItemControl() {
  // Dropping the pending entry first keeps a timer from firing on this control after it is
  // destroyed.
  CancelPending();
  TCustomcbBarSubItem* Item = SubItem();
  // The menu is closed only while the item itself is not being destroyed. The menu forgets this
  // control first if it points to it.
  if (TcbBarSubMenuControl* Menu = GetSubMenuControl();
      Menu != nullptr && Item != nullptr && !Item->GetComponentState().Contains(csDestroying)) {
    if (Menu->GetSubItemControl() == this) Menu->SetSubItemControl(nullptr);
    Menu->CloseMenu();
  }
  FPressed = false;
}

void TcbBarSubItemControl::CancelPending() {
  // Does nothing when another control is pending, so that control's timer keeps running.
  if (PendingSubItemControl != this) return;
  PendingSubItemControl = nullptr;
  KillSubItemTimer();
}

TCustomcbBarSubItem* TcbBarSubItemControl::SubItem() const {
  return dynamic_cast<TCustomcbBarSubItem*>(GetItem());
}

// The item's links' window, or nil when there is none or it is not a sub-menu window.
TcbBarSubMenuControl* TcbBarSubItemControl::GetSubMenuControl() const {
  TCustomcbBarSubItem* Item = SubItem();
  return Item != nullptr ? dynamic_cast<TcbBarSubMenuControl*>(Item->GetItemLinks()->GetBarControl())
                         : nullptr;
}

TCustomcbBarControl* TcbBarSubItemControl::CreateSubMenuControl() {
  TCustomcbBarSubItem* Item = SubItem();
  return Item != nullptr ? Item->GetItemLinks()->CreateBarControl() : nullptr;
}

void TcbBarSubItemControl::GlyphChanged() {
  // A glyph change can change this control's size, so the whole bar is laid out again.
  if (FParent != nullptr) FParent->RecalcBar();
}

void TcbBarSubItemControl::ControlActivate(bool Immediately) {
  if (!CanOpenSubMenu()) return;
  TCustomcbBarSubItem* Item = SubItem();
  TCustomcbBarControl* Parent = FParent;
  if (Item == nullptr || Parent == nullptr || FLink == nullptr) return;
  // The menu is already open. If this link opened it, only a pending timer is dropped; if another
  // link of the same item did, that link closes first.
  if (GetSubMenuControl() != nullptr) {
    TcbBarItemLink* Pressed = Item->PressedLink();
    if (Pressed == nullptr || Pressed->GetControl() == this) {
      CancelPending();
      return;
    }
    // Open from another link of the same item: that one closes first.
    Pressed->GetControl()->ControlInactivate(true);
    // Closing the other link's menu can free this bar window or rebuild its controls, and then
    // nothing more is done.
    if (!IsBarControlAlive(Parent) || !Parent->IsOwnControl(this)) return;
  }
  // A title on a toolbar out of drop-down mode stays unpressed: it opens
  // nothing, and a title left pressed would show an open menu that is not.
  if (auto* Toolbar = dynamic_cast<TcbBarControl*>(Parent);
      Toolbar != nullptr && !Toolbar->IsCustomizing() && !Toolbar->GetDropDownMode())
    return;
  TcbBarItemControl::ControlActivate(Immediately);
  TcbBarManager* Manager = GetBarManager();
  // A disabled item is selected but opens nothing, except at design time.
  if (!GetEnabled() && !(Manager != nullptr && Manager->GetDesigning())) return;
  // Inside a sub-menu, opening on hover waits for the timer unless Immediately is set or the
  // manager is customising. A pending control in this menu's parent bar is only dropped; one
  // anywhere else is closed at once.
  if (dynamic_cast<TcbBarControl*>(Parent) == nullptr && !Immediately &&
      !(Manager != nullptr && Manager->IsCustomizing())) {
    if (TcbBarSubItemControl* Other = PendingSubItemControl) {
      KillSubItemTimer();
      PendingSubItemControl = nullptr;
      if (Other->GetParent() != Parent->GetParentBar()) {
        try {
          Other->ControlInactivate(true);
        } catch (...) {
        }
        if (!IsBarControlAlive(Parent) || !Parent->IsOwnControl(this)) return;
      }
    }
    StartSubItemTimer(this, &SubItemOpenTimerProc);
    return;
  }
  // The opening runs application code first; it may close the chain, free
  // the bar window or rebuild its controls, and then the menu stays shut.
  const bool WasActive = Parent->GetIsActive();
  // The open goes ahead only while the window is alive, still owns this control and this control
  // is still pressed. If the bar was active, it must still be active.
  auto StillOpening = [&] {
    return IsBarControlAlive(Parent) && Parent->IsOwnControl(this) && GetPressed() &&
           (!WasActive || Parent->GetIsActive());
  };
  {
    // The watch catches the item being freed by the popup or click handlers; any failed check
    // leaves the menu shut.
    plat::TFreeWatch ItemWatch(Item);
    Item->DoPopup();
    if (ItemWatch.Freed() || !StillOpening()) return;
    Item->Click();
    if (ItemWatch.Freed() || !StillOpening()) return;
  }
  // CreateBarControl stores the new window in the item's links. The cast yields nil when that
  // window is not a sub-menu window.
  auto* Menu = dynamic_cast<TcbBarSubMenuControl*>(CreateSubMenuControl());
  if (Menu == nullptr) return;
  // The item rect is in the parent's client coordinates. On a horizontal toolbar, R =
  // {10,20,90,40} gives P = (10,40) with an exclusion height of 20.
  const TRect R = FLink->GetItemRect();
  TPoint P;
  if (auto* ParentMenu = dynamic_cast<TcbBarSubMenuControl*>(Parent)) {
    // Beside the link, raised by the parent menu's border inset.
    P = TPoint{R.Right, R.Top - ParentMenu->MenuBorderInset()};
    Menu->SetExclusionWidth(R.Width());
  } else if (IsVerticalToolbar(Parent)) {
    P = TPoint{R.Right, R.Top};
    Menu->SetExclusionWidth(R.Width());
  } else {
    P = TPoint{R.Left, R.Bottom};
    Menu->SetExclusionHeight(R.Height());
  }
  Menu->SetSubItemControl(this);
  // Converted to screen coordinates only when the parent has a handle; otherwise P stays in client
  // coordinates.
  if (Parent->HandleAllocated()) P = Parent->ClientToScreen(P);
  Menu->SetBounds(P.X, P.Y, Menu->GetWidth(), Menu->GetHeight());
  // Both directions of the chain are linked before the menu is shown.
  Parent->SetChildBar(Menu);
  Menu->SetParentBar(Parent);
  // A toolbar repaints so its title shows as pressed.
  if (dynamic_cast<TcbBarSubMenuControl*>(Parent) == nullptr) Repaint();
  Menu->SetAnimate(FAnimateOpen);
  // Animation applies to this one opening only.
  FAnimateOpen = false;
  Menu->ShowMenu();
}

void TcbBarSubItemControl::ControlInactivate(bool Immediately) {
  if (!CanOpenSubMenu()) return;
  TcbBarManager* Manager = GetBarManager();
  TCustomcbBarControl* Parent = FParent;
  // Closing on hover inside a sub-menu is delayed too, but only when no other control is pending
  // and the parent is not being destroyed.
  if (dynamic_cast<TcbBarControl*>(Parent) == nullptr && !Immediately && PendingSubItemControl == nullptr &&
      Parent != nullptr && !Parent->IsDestroying() && !(Manager != nullptr && Manager->IsCustomizing())) {
    StartSubItemTimer(this, &SubItemCloseTimerProc);
    return;
  }
  TcbBarSubMenuControl* Menu = GetSubMenuControl();
  // The menu forgets this control before the base inactivation and the close run.
  if (Menu != nullptr) Menu->SetSubItemControl(nullptr);
  TcbBarItemControl::ControlInactivate(Immediately);
  CancelPending();
  TCustomcbBarSubItem* Item = SubItem();
  // Closing the menu runs application code that may free the item.
  plat::TFreeWatch ItemWatch(Item);
  if (Menu != nullptr) Menu->CloseMenu();
  // After the close, a freed item is no longer used.
  if (ItemWatch.Freed()) Item = nullptr;
  // When the bar window is gone or has rebuilt its controls, nothing is repainted, but a live item
  // still gets its close-up event.
  if (!IsBarControlAlive(Parent) || !Parent->IsOwnControl(this)) {
    if (Item != nullptr) Item->DoCloseUp();
    return;
  }
  if (dynamic_cast<TcbBarSubMenuControl*>(Parent) == nullptr) Repaint();
  if (Item != nullptr) Item->DoCloseUp();
}

void TcbBarSubItemControl::ControlPress(bool ByMouse) {
  TcbBarManager* Manager = GetBarManager();
  if (GetSubMenuControl() != nullptr) {
    // Pressing a title whose menu is open closes it only while customising or in the standard
    // style; otherwise the menu stays open.
    if ((FParent != nullptr && FParent->IsCustomizing()) || (Manager != nullptr && Manager->GetStyle() == bmsStandard))
      ControlInactivate(true);
    return;
  }
  TCustomcbBarControl* Parent = FParent;
  ControlActivate(true);
  // Opened by keyboard: the first selectable link of the new menu gets the key selection.
  if (ByMouse || !IsBarControlAlive(Parent) || !Parent->IsOwnControl(this)) return;
  if (TcbBarSubMenuControl* Menu = GetSubMenuControl(); Menu != nullptr && Menu->GetItemLinks() != nullptr)
    if (TcbBarItemLink* First = Menu->GetItemLinks()->First(); First != nullptr && First->GetControl() != nullptr)
      Menu->SetKeySelectedItem(First->GetControl());
}

void TcbBarSubItemControl::KeyDown(Word Key) {
  // Key 39 opens the sub-menu through KeyClick; WantsKey claims this key only when the control
  // sits in a sub-menu.
  if (Key == 39) KeyClick(false);
}

bool TcbBarSubItemControl::WantsKey(Word Key) const {
  return Key == 39 && dynamic_cast<TcbBarSubMenuControl*>(FParent) != nullptr;
}

Integer TcbBarSubItemControl::GetHeight() const {
  // On a rotated vertical toolbar, length and thickness swap axes.
  return IsRotatedVerticalToolbar(FParent) ? GetLength() : GetThickness();
}

Integer TcbBarSubItemControl::GetWidth() const {
  return IsRotatedVerticalToolbar(FParent) ? GetThickness() : GetLength();
}

namespace {

// A main-menu bar draws no sub-menu arrow and adds no half row to a title's length.
bool IsMainMenuBar(TCustomcbBarControl* Window) {
  auto* Toolbar = dynamic_cast<TcbBarControl*>(Window);
  return Toolbar != nullptr && Toolbar->GetBar() != nullptr && Toolbar->GetBar()->GetIsMainMenu();
}

}  // namespace

Integer TcbBarSubItemControl::GetThickness() const {
  TcbBarManager* Manager = GetBarManager();
  if (FParent == nullptr || Manager == nullptr) return 0;
  // In a sub-menu, the thickness is the row height plus 2 in the flat style.
  if (dynamic_cast<TcbBarSubMenuControl*>(FParent) != nullptr) return FParent->GetItemHeight() + (Flat() ? 2 : 0);
  TCustomcbBarSubItem* Item = SubItem();
  const bool ShowCaption = Item == nullptr || Item->GetShowCaption();
  Integer r = 0;
  if (HasGlyph() || !ShowCaption)
    r = IsRotatedVerticalToolbar(FParent) ? Manager->GetButtonWidth() : Manager->GetButtonHeight();
  const Integer Row = FParent->GetItemHeight();
  // On a toolbar with a row height of 22 and a button height of 20, a glyph with a caption gives
  // 22, and a glyph alone gives 20.
  return r == 0 || (ShowCaption && r < Row) ? Row : r;
}

Integer TcbBarSubItemControl::GetLength() const {
  TcbBarManager* Manager = GetBarManager();
  if (FParent == nullptr || Manager == nullptr) return 0;
  TCanvas* Canvas = FParent->GetCanvas();
  const std::string Caption = StripAccelChars(GetCaption());
  if (dynamic_cast<TcbBarSubMenuControl*>(FParent) != nullptr)
    return Canvas->TextWidth(Caption) + 2 * FParent->GetItemHeight() + 3 + (Flat() ? 9 : 0);
  TCustomcbBarSubItem* Item = SubItem();
  const bool ShowCaption = Item == nullptr || Item->GetShowCaption();
  Integer a = ShowCaption ? Canvas->TextWidth(Caption) : 0;
  if (HasGlyph() || !ShowCaption) {
    a += IsRotatedVerticalToolbar(FParent) ? Manager->GetButtonHeight() : Manager->GetButtonWidth();
    // Four pixels separate the glyph from the caption.
    if (ShowCaption) a += 4;
  } else {
    // The font's height is negative for character heights: this adds the
    // pixel height, rounded down to an even number.
    const Integer FontHeight = FParent->GetFont()->GetHeight();
    // With a font height of -13, this adds 12.
    a -= FontHeight + (FontHeight & 1);
  }
  // Room for the drop-down arrow that Draw adds off the main menu.
  if (!IsMainMenuBar(FParent)) a += FParent->GetItemHeight() / 2;
  return a;
}

void TcbBarSubItemControl::Draw(const TRect& R, Integer Kind) {
  if (R.Width() <= 0 || FParent == nullptr || GetBarManager() == nullptr) return;
  const bool Selected = DrawSelected();
  // The title looks open only while it is pressed and its menu window exists.
  const bool Open = FPressed && GetSubMenuControl() != nullptr;
  if (Kind == dkMenu) {
    DrawMenuItem(R, false, true, Selected);
    DrawSubMenuArrow(R, Kind);
    return;
  }
  TcbBarManager* Manager = GetBarManager();
  TCustomcbBarSubItem* Item = SubItem();
  const bool ShowCaption = Item == nullptr || Item->GetShowCaption();
  const bool IsFlat = Flat();
  // The pressed look for an open menu is used only outside the flat style.
  DrawGlyph(R, Kind, !(HasGlyph() || !ShowCaption), Selected, Open && !IsFlat, false);
  if (ShowCaption) {
    Integer Start;
    if (HasGlyph())
      Start = Kind == dkRotated ? Manager->GetButtonHeight() : Manager->GetButtonWidth();
    else
      Start = -FParent->GetFont()->GetHeight() / 2;
    TRect Text = R;
    if (Kind == dkRotated)
      Text.Top += Start;
    else
      Text.Left += Start;
    // Outside the flat style, an open title's text moves one pixel right and down so it looks
    // pressed.
    if (!IsFlat && Open) Text = TRect{Text.Left + 1, Text.Top + 1, Text.Right + 1, Text.Bottom + 1};
    DrawItemText(GetCaption(), Kind == dkRotated, false, GetEnabled(), false, Text);
  }
  if (!IsMainMenuBar(FParent)) DrawSubMenuArrow(R, Kind);
}

void TcbBarSubItemControl::DrawSubMenuArrow(const TRect& R, Integer Kind) {
  if (FParent == nullptr) return;
  TCanvas* Canvas = FParent->GetCanvas();
  Canvas->RequiredState(csAllValid);
  HDC DC = Canvas->GetHandle();
  const bool Menu = dynamic_cast<TcbBarSubMenuControl*>(FParent) != nullptr;
  // The arrow's size is the separator size inside sub-menus and one less elsewhere.
  const Integer Size = FParent->GetSeparatorSize() - (Menu ? 0 : 1);
  const Integer FontHeight = FParent->GetFont()->GetHeight();
  TRect Arrow = R;
  if (Kind == dkMenu) {
    // The arrow box starts one row height back from the right edge, pushed right by the arrow
    // size.
    Arrow.Left = R.Right + Size - FParent->GetItemHeight();
    DrawArrowEx(DC, Arrow, false, Flat(), GetEnabled(), DrawSelected() && !Flat(), Size);
  } else if (Kind == dkRotated) {
    Arrow.Top = R.Bottom - FParent->GetItemHeight() / 2 + FontHeight / 2;
    DrawArrowEx(DC, Arrow, false, Flat(), GetEnabled(), false, Size);
  } else {
    Arrow.Left = R.Right - FParent->GetItemHeight() / 2 + FontHeight / 2;
    DrawArrowEx(DC, Arrow, true, Flat(), GetEnabled(), false, Size);
  }
}

bool TcbBarSubItemControl::WantsDblClick() const {
  // Double-clicks are refused at design time.
  return TcbBarItemControl::WantsDblClick() &&
         (GetBarManager() == nullptr || !GetBarManager()->GetDesigning());
}

}  // namespace toolbars
