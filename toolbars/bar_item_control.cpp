// TcbBarItemControl: the base of the controls that show links on bar
// windows: notifications from items and links, selection state, and the
// click path from a control to its item.
#include "toolbars/bar_item_control.h"

#include "platform/forms/img_list.h"
#include "platform/graphics/bitmap.h"
#include "platform/user/input.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_system.h"
#include "platform/rtl/free_watch.h"

namespace toolbars {

using namespace plat;

PLAT_IMPLEMENT_CLASS(TcbBarItemControl, TObject, nullptr)

TcbBarItemControl::TcbBarItemControl(TcbBarItemLink* ALink)
    : FLink(ALink), FParent(ALink != nullptr ? ALink->BarControl() : nullptr) {}

// Removes every reference to this control before it goes: the manager's selected item, the link's
// control and the parent window's selection. The manager is read first, through FLink, so this
// works while the link still exists.
TcbBarItemControl::~TcbBarItemControl() {
  TcbBarManager* Manager = GetBarManager();
  if (Manager != nullptr && Manager->GetSelectedItem() == this) Manager->StoreSelectedItem(nullptr);
  if (FLink != nullptr && FLink->GetControl() == this) FLink->SetControl(nullptr);
  if (FParent != nullptr && Manager != nullptr && !Manager->IsDestroying() &&
      FParent->GetSelectedControl() == this && !Manager->IsCustomizing()) {
    // A control whose link is not shown (ShownIndex -1), or that has no link, gives up the
    // selection entirely. A shown one only resets the mouse-selected item. While customising, or
    // while the manager is being destroyed, the last check below clears the selection instead.
    if (FLink == nullptr || FLink->ShownIndex() == -1)
      FParent->ClearSelectedControl();
    else
      FParent->SetMouseSelectedItem(nullptr);
  }
  // The window may still hold this control in its selection fields.
  if (FParent != nullptr && FParent->GetSelectedControl() == this) FParent->ClearSelectedControl();
}

TcbBarItem* TcbBarItemControl::GetItem() const {
  return FLink != nullptr ? FLink->GetItem() : nullptr;
}

TcbBarManager* TcbBarItemControl::GetBarManager() const {
  return FLink != nullptr ? FLink->BarManager() : nullptr;
}

bool TcbBarItemControl::Flat() const {
  return GetBarManager() != nullptr && GetBarManager()->IsFlat();
}

bool TcbBarItemControl::IsSelected() const {
  // A disabled control the mouse hovers is not drawn selected; one the
  // keyboard reached is.
  return FParent != nullptr && FParent->GetSelectedControl() == this &&
         (GetEnabled() || !FSelectedByMouse);
}

// The index must fall inside the manager's list. With 4 images, indexes 0..3 qualify, while 4 and
// -1 do not.
bool TcbBarItemControl::HasImage() const {
  TCustomImageList* Images = GetImages();
  const Integer Index = GetImageIndex();
  return Images != nullptr && Index >= 0 && Index < Images->GetCount();
}

// Either a non-empty bitmap of the link or a valid image index in the manager's list counts as a
// glyph.
bool TcbBarItemControl::HasGlyph() const {
  TBitmap* Glyph = GetGlyph();
  return (Glyph != nullptr && !Glyph->GetEmpty()) || HasImage();
}

// Tests the cursor, in the window's client coordinates, against the half-open item rectangle. With
// Left 10 and Right 30, X = 30 is outside. The primary button must also be down.
bool TcbBarItemControl::IsPressedByMouse() const {
  if (!GetEnabled() || FLink == nullptr || FParent == nullptr || !FParent->HandleAllocated()) return false;
  POINT P;
  GetCursorPos(&P);
  P = FParent->ScreenToClient(P);
  const TRect& R = FLink->GetItemRect();
  if (P.X < R.Left || P.X >= R.Right || P.Y < R.Top || P.Y >= R.Bottom) return false;
  return IsPrimaryButtonDown();
}

// Item alignment applies only on windows that allow it; everywhere else the control lays out as
// iaLeft.
TcbBarItemAlign TcbBarItemControl::EffectiveAlign() const {
  if (FParent == nullptr || !FParent->AllowItemAlign() || GetItem() == nullptr) return iaLeft;
  return GetItem()->GetAlign();
}

// A client-aligned item on a vertical toolbar stretches along the bar, so only its minimum counts
// across it. On a rotated bar, width and height swap.
Integer TcbBarItemControl::Height() const {
  if (EffectiveAlign() == iaClient && IsVerticalToolbar(FParent))
    return IsRotatedVerticalToolbar(FParent) ? GetMinWidth() : GetMinHeight();
  return GetHeight();
}

// Only on a horizontal TcbBarControl does a client-aligned item report its minimum width; the bar
// then stretches it.
Integer TcbBarItemControl::Width() const {
  if (EffectiveAlign() == iaClient && !IsVerticalToolbar(FParent) &&
      dynamic_cast<TcbBarControl*>(FParent) != nullptr)
    return GetMinWidth();
  return GetWidth();
}

// ClickingChanged fires only on a real change, so repeated calls repaint nothing.
void TcbBarItemControl::SetClicking(bool Value) {
  if (FClicking == Value) return;
  FClicking = Value;
  ClickingChanged();
}

// --- Notifications --------------------------------------------------------------------

void TcbBarItemControl::BeginGroupChanged() {
  if (FParent != nullptr) FParent->RecalcBar();
}

void TcbBarItemControl::CaptionChanged() {
  if (FParent != nullptr) FParent->RecalcBar();
}

void TcbBarItemControl::EnabledChanged() {
  // A control that can no longer be used gives up the selection.
  if (!GetEnabled() && FParent != nullptr && FParent->GetSelectedControl() == this)
    FParent->ClearSelectedControl();
  Repaint();
}

void TcbBarItemControl::GlyphChanged() { Repaint(); }

// Repaints only when the clicking state ends.
void TcbBarItemControl::ClickingChanged() {
  if (!FClicking) Repaint();
}

void TcbBarItemControl::ShortCutChanged() {
  // Only sub-menu windows relay out when the shortcut changes.
  if (dynamic_cast<TcbBarSubMenuControl*>(FParent) != nullptr) FParent->RecalcBar();
}

void TcbBarItemControl::VisibleChanged() {
  if (FParent != nullptr) FParent->RecalcBar();
}

void TcbBarItemControl::AlignChanged() {
  if (FParent != nullptr) FParent->RecalcBar();
}

// --- Input ----------------------------------------------------------------------------------

bool TcbBarItemControl::CanCustomize() const {
  // An item can be customised only through a link of its own manager, or through a manager whose
  // component state holds csAncestor.
  TcbBarManager* LinkManager = GetBarManager();
  TcbBarItem* Item = GetItem();
  return Item != nullptr &&
         (LinkManager == Item->GetBarManager() ||
          (LinkManager != nullptr && LinkManager->GetComponentState().Contains(csAncestor)));
}

// Outside customisation every control can be selected. During it, the same rule as CanCustomize
// applies, and a control without an item also passes.
bool TcbBarItemControl::CanSelect() const {
  if (FParent == nullptr || !FParent->IsCustomizing()) return true;
  TcbBarManager* LinkManager = GetBarManager();
  TcbBarItem* Item = GetItem();
  return Item == nullptr || LinkManager == Item->GetBarManager() ||
         (LinkManager != nullptr && LinkManager->GetComponentState().Contains(csAncestor));
}

void TcbBarItemControl::KeyClick(bool ByMouse) {
  if (!GetEnabled()) return;
  // FParent is copied before the press, because the press may free this control.
  TCustomcbBarControl* Parent = FParent;
  ControlPress(ByMouse);
  // The press may have closed the window or rebuilt its controls.
  if (IsBarControlAlive(Parent) && Parent->IsOwnControl(this)) ControlClick();
}

void TcbBarItemControl::ControlActivate(bool Immediately) { FPressed = true; }

void TcbBarItemControl::ControlInactivate(bool Immediately) { FPressed = false; }

void TcbBarItemControl::ControlClick() {
  if (FLink == nullptr) return;
  if (dynamic_cast<TcbBarButtonControl*>(this) != nullptr &&
      dynamic_cast<TcbBarSubMenuControl*>(FParent) != nullptr)
    PlayBarSound(kBarSoundCommand);
  TcbBarItemLink* OwnLink = FLink;
  // When the shown link copies a source link, the item is told the source link was clicked. Both
  // links are counted in the recent list.
  TcbBarItemLink* Link = OwnLink->GetSourceLink() != nullptr ? OwnLink->GetSourceLink() : OwnLink;
  TcbBarItem* Item = OwnLink->GetItem();
  // Both answers are read before anything runs, since HideAll or Click may free this control.
  const bool CanClick = CanClicked();
  const bool Closes = CloseMenusOnClick();
  if (Closes) {
    try {
      Link->BringToTopInRecentList(true);
      if (OwnLink != Link) OwnLink->BringToTopInRecentList(true);
    } catch (...) {
      // The use count is bookkeeping: the click goes on.
    }
  }
  auto* Button = dynamic_cast<TcbBarButton*>(Item);
  // A button whose UnclickAfterDoing is false never enters the clicking state. Nor does any click
  // that closes a popup window. A non-button item on a toolbar that is not a popup does.
  const bool Clicking = (Button == nullptr || Button->GetUnclickAfterDoing()) &&
                        (!Closes || FParent == nullptr || !FParent->IsPopup());
  TCustomcbBarControl* Parent = FParent;
  // The click may free the window, the item, or this control (a rebuild).
  auto StillHere = [this, Parent] { return IsBarControlAlive(Parent) && Parent->IsOwnControl(this); };
  auto EndClicking = [&] {
    if (!Clicking || !StillHere()) return;
    try {
      SetClicking(false);
    } catch (...) {
    }
  };
  if (Clicking) SetClicking(true);
  try {
    // The menus are hidden before the item's handler runs, so the handler never runs with menus
    // still open.
    if (Closes && Parent != nullptr) Parent->HideAll();
    if (CanClick && Item != nullptr) {
      // The click may free the item. The link is cleared only if the item is still alive, on both
      // the normal and the exception path.
      plat::TFreeWatch ItemWatch(Item);
      Item->SetClickItemLink(Link);
      try {
        Item->Click();
      } catch (...) {
        if (!ItemWatch.Freed()) Item->SetClickItemLink(nullptr);
        throw;
      }
      if (!ItemWatch.Freed()) Item->SetClickItemLink(nullptr);
    }
  } catch (...) {
    // Clicking ends on both paths, and only while this control still belongs to the saved window.
    EndClicking();
    throw;
  }
  EndClicking();
}

bool TcbBarItemControl::DrawSelected() const { return IsSelected(); }

// Double clicks are wanted at design time, or by expandable controls.
bool TcbBarItemControl::WantsDblClick() const {
  return (GetBarManager() != nullptr && GetBarManager()->GetDesigning()) || IsExpandable();
}

// --- What the control shows ------------------------------------------------------------

std::string TcbBarItemControl::GetCaption() const {
  return FLink != nullptr ? FLink->GetCaption() : std::string();
}

// False when the control has no link or item; otherwise it follows the item's Enabled, which is
// also true during run-time customising.
bool TcbBarItemControl::GetEnabled() const {
  return FLink != nullptr && GetItem() != nullptr && GetItem()->GetEnabled();
}

TBitmap* TcbBarItemControl::GetGlyph() const { return FLink != nullptr ? FLink->GetGlyph() : nullptr; }

Integer TcbBarItemControl::GetImageIndex() const {
  return GetItem() != nullptr ? GetItem()->GetImageIndex() : -1;
}

TCustomImageList* TcbBarItemControl::GetImages() const {
  return GetBarManager() != nullptr ? GetBarManager()->GetImages() : nullptr;
}

std::string TcbBarItemControl::GetHint() const {
  return GetItem() != nullptr ? GetItem()->GetHint() : std::string();
}

TCustomImageList* TcbBarItemControl::GetHotImages() const {
  return GetBarManager() != nullptr ? GetBarManager()->GetHotImages() : nullptr;
}

TCustomImageList* TcbBarItemControl::GetLargeImages() const {
  return GetBarManager() != nullptr ? GetBarManager()->GetLargeImages() : nullptr;
}

TShortCut TcbBarItemControl::GetShortCut() const {
  return FLink != nullptr && GetItem() != nullptr ? GetItem()->GetShortCut() : 0;
}

// Only menu rows offset the caption past the glyph column. With an item height of 20, the offset
// is 23 when flat and 21 otherwise.
Integer TcbBarItemControl::GetCaptionOffset() const {
  if (dynamic_cast<TcbBarSubMenuControl*>(FParent) == nullptr) return 0;
  return FParent->GetItemHeight() + (Flat() ? 3 : 1);
}

// Hints are shown only for controls on TcbBarControl windows, and only when the item's hint is not
// empty.
bool TcbBarItemControl::HasHint() const {
  return !GetHint().empty() && dynamic_cast<TcbBarControl*>(FParent) != nullptr;
}

// No drawing happens into a window that is being destroyed.
void TcbBarItemControl::Repaint() {
  if (FParent != nullptr && !FParent->IsDestroying()) FParent->DrawItem(this);
}

}  // namespace toolbars
