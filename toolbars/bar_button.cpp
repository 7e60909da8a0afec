// TcbBarButton (push, check and split buttons, with the group rules of
// check buttons) and TcbBarButtonControl.
#include "toolbars/bar_button.h"

#include "platform/user/input.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_globals.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_popup_menu.h"

namespace toolbars {

using namespace plat;

PLAT_IMPLEMENT_CLASS(TcbBarButton, TcbBarItem, &NewComponent<TcbBarButton>)
PLAT_IMPLEMENT_CLASS(TcbBarButtonControl, TcbBarItemControl, &NewItemControl<TcbBarButtonControl>)

TcbBarButton::TcbBarButton(TComponent* AOwner) : TcbBarItem(AOwner) { FUnclickAfterDoing = true; }

void TcbBarButton::SetAllowAllUp(bool Value) {
  if (FAllowAllUp == Value) return;
  FAllowAllUp = Value;
  if (FGroupIndex == 0 || FBarManager == nullptr) return;
  for (Integer i = 0; i < FBarManager->GetItemCount(); ++i)
    if (auto* Other = dynamic_cast<TcbBarButton*>(FBarManager->GetItem(i));
        Other != nullptr && Other->FGroupIndex == FGroupIndex)
      Other->FAllowAllUp = Value;
}

void TcbBarButton::SetButtonStyle(TcbBarButtonStyle Value) {
  if (FButtonStyle == Value) return;
  FButtonStyle = Value;
  SetDown(false);
  if (!IsLoading()) ButtonStyleChanged();
  if (FBarManager != nullptr) FBarManager->ItemChanged(this);
}

void TcbBarButton::SetDown(bool Value) {
  if (Value == FDown || (Value && FButtonStyle != bsChecked)) return;
  TcbBarButton* Released = nullptr;
  if (!IsLoading() && FButtonStyle == bsChecked && FGroupIndex != 0 && FBarManager != nullptr) {
    bool OtherDown = false;
    for (Integer i = 0; i < FBarManager->GetItemCount(); ++i) {
      auto* Other = dynamic_cast<TcbBarButton*>(FBarManager->GetItem(i));
      if (Other == nullptr || Other == this || Other->FButtonStyle != bsChecked ||
          Other->FGroupIndex != FGroupIndex || !Other->FDown)
        continue;
      OtherDown = true;
      if (Value && Released == nullptr) Released = Other;
    }
    // The last button down of a group stays down unless all may be up.
    if (!Value && !FAllowAllUp && !OtherDown) return;
  }
  FDown = Value;
  if (IsLoading()) return;
  DownChanged();
  if (Released != nullptr) Released->SetDown(false);
}

void TcbBarButton::SetDropDownEnabled(bool Value) {
  if (FDropDownEnabled == Value) return;
  FDropDownEnabled = Value;
  if (!IsLoading()) DropDownEnabledChanged();
}

void TcbBarButton::SetDropDownMenu(TcbBarPopupMenu* Value) {
  FDropDownMenu = Value;
  if (Value != nullptr) Value->FreeNotification(this);
}

void TcbBarButton::SetGroupIndex(Integer Value) {
  if (FGroupIndex == Value) return;
  FGroupIndex = FButtonStyle == bsChecked ? Value : 0;
  SetDown(false);
}

void TcbBarButton::SetLowered(bool Value) {
  if (FLowered == Value) return;
  FLowered = Value;
  if (!IsLoading()) RecalcBars();
}

void TcbBarButton::SetPaintStyle(TcbBarPaintStyle Value) {
  if (FPaintStyle == Value) return;
  FPaintStyle = Value;
  if (!IsLoading()) PaintStyleChanged();
}

void TcbBarButton::SetShortCut(TShortCut Value) { TcbBarItem::SetShortCut(Value); }

void TcbBarButton::ButtonStyleChanged() {
  for (TcbBarItemLink* Link : std::vector<TcbBarItemLink*>(FLinks))
    if (auto* Control = dynamic_cast<TcbBarButtonControl*>(Link->GetControl())) Control->ButtonStyleChanged();
}

void TcbBarButton::DownChanged() {
  for (TcbBarItemLink* Link : std::vector<TcbBarItemLink*>(FLinks))
    if (auto* Control = dynamic_cast<TcbBarButtonControl*>(Link->GetControl())) Control->DownChanged();
}

void TcbBarButton::DropDownEnabledChanged() {
  for (TcbBarItemLink* Link : std::vector<TcbBarItemLink*>(FLinks))
    if (auto* Control = dynamic_cast<TcbBarButtonControl*>(Link->GetControl()))
      Control->DropDownEnabledChanged();
}

void TcbBarButton::PaintStyleChanged() {
  for (TcbBarItemLink* Link : std::vector<TcbBarItemLink*>(FLinks))
    if (auto* Control = dynamic_cast<TcbBarButtonControl*>(Link->GetControl());
        Control != nullptr && !Link->GetUserDefine().Contains(udPaintStyle))
      Control->PaintStyleChanged();
}

void TcbBarButton::DoDropDown(Integer X, Integer Y, bool ByMouse) {
  // Drop-down menus open from the popup menu's window, which comes later.
}

bool TcbBarButton::CanAccelerate(TcbBarItemLink* Link) const {
  if (!GetEnabled()) return false;
  if (Link == nullptr || Link->GetLinks() == nullptr ||
      dynamic_cast<TcbBar*>(Link->GetLinks()->GetOwnerObject()) == nullptr)
    return true;
  // On a toolbar only a link that shows its caption has an accelerator.
  TcbBarPaintStyle Style = Link->GetPaintStyle();
  if (auto* Control = dynamic_cast<TcbBarButtonControl*>(Link->GetControl()))
    if (Style != psCaption && Style != psCaptionGlyph) Style = Control->ToolbarPaintStyle();
  return Style == psCaption || Style == psCaptionGlyph;
}

void TcbBarButton::DirectClick() {
  if (GetEnabled() && FButtonStyle == bsChecked) SetDown(!FDown);
  TcbBarItem::DirectClick();
}

void TcbBarButton::Notification(TComponent* AComponent, TOperation Operation) {
  TcbBarItem::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == static_cast<TComponent*>(FDropDownMenu))
    FDropDownMenu = nullptr;
}

// --- TcbBarButtonControl --------------------------------------------------------------------

TcbBarButtonControl::TcbBarButtonControl(TcbBarItemLink* ALink) : TcbBarItemControl(ALink) {}

TcbBarButton* TcbBarButtonControl::Button() const { return dynamic_cast<TcbBarButton*>(GetItem()); }

void TcbBarButtonControl::GlyphChanged() {
  // With the standard paint style the glyph decides between glyph and
  // caption, so the layout changes.
  if (FLink != nullptr && FLink->GetPaintStyle() == psStandard && FParent != nullptr)
    FParent->RecalcBar();
  else
    Repaint();
}

void TcbBarButtonControl::ControlInactivate(bool Immediately) {
  TcbBarItemControl::ControlInactivate(Immediately);
  TcbBarButton* B = Button();
  if (B != nullptr && B->GetButtonStyle() == bsDropDown && B->GetDropDownMenu() != nullptr)
    if (TcbBarSubMenuControl* Menu = B->GetDropDownMenu()->GetSubMenuControl()) Menu->CloseMenu();
}

void TcbBarButtonControl::ControlPress(bool ByMouse) {
  TcbBarButton* B = Button();
  if (B != nullptr && B->GetButtonStyle() == bsDropDown && IsArrowPressedByMouse())
    DropDown(ByMouse);
  else if (dynamic_cast<TcbBarControl*>(FParent) != nullptr ||
           (B != nullptr && B->GetButtonStyle() == bsDropDown))
    Repaint();
}

void TcbBarButtonControl::ControlClick() {
  if (FDroppedDown) return;
  if (TcbBarButton* B = Button(); B != nullptr && B->GetButtonStyle() == bsChecked) B->SetDown(!B->GetDown());
  ControlInactivate(true);
  TcbBarItemControl::ControlClick();
}

bool TcbBarButtonControl::DrawSelected() const {
  return (TcbBarItemControl::DrawSelected() && (FParent == nullptr || !FParent->IsCustomizing())) ||
         FClicking;
}

void TcbBarButtonControl::KeyDown(Word Key) {
  if (Key == 38 || Key == 39 || Key == 40) DropDown(false);
}

bool TcbBarButtonControl::WantsKey(Word Key) const {
  TcbBarButton* B = Button();
  if (B == nullptr || B->GetButtonStyle() != bsDropDown) return false;
  if (dynamic_cast<TcbBarControl*>(FParent) != nullptr) return Key == 38 || Key == 40;
  return Key == 39;
}

bool TcbBarButtonControl::CloseMenusOnClick() const {
  if (dynamic_cast<TcbBarControl*>(FParent) != nullptr) return true;
  TcbBarButton* B = Button();
  return B == nullptr || B->GetCloseSubMenuOnClick();
}

TcbBarPaintStyle TcbBarButtonControl::ToolbarPaintStyle() const {
  const TcbBarPaintStyle Style = FLink != nullptr ? FLink->GetPaintStyle() : psStandard;
  if (Style == psStandard && dynamic_cast<TcbBarControl*>(FParent) != nullptr && !HasGlyph())
    return psCaption;
  return Style;
}

bool TcbBarButtonControl::IsArrowHit() const {
  TcbBarButton* B = Button();
  if (B == nullptr || B->GetButtonStyle() != bsDropDown || FLink == nullptr || FParent == nullptr ||
      !FParent->HandleAllocated())
    return false;
  TRect R = FLink->GetItemRect();
  R.Left = R.Right - GetDropDownArrowWidth();
  POINT P;
  GetCursorPos(&P);
  P = FParent->ScreenToClient(P);
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

bool TcbBarButtonControl::IsArrowPressedByMouse() const { return IsPressedByMouse() && IsArrowHit(); }

Integer TcbBarButtonControl::GetDropDownArrowWidth() const {
  if (dynamic_cast<TcbBarSubMenuControl*>(FParent) != nullptr)
    return FParent->GetItemHeight() / 4 * 3 + 1;
  return GetBarManager() != nullptr ? GetBarManager()->GetDropDownArrowWidth() : 0;
}

void TcbBarButtonControl::ButtonStyleChanged() {
  if (FParent != nullptr) FParent->RecalcBar();
}

void TcbBarButtonControl::DownChanged() { Repaint(); }

void TcbBarButtonControl::DropDownEnabledChanged() { Repaint(); }

void TcbBarButtonControl::PaintStyleChanged() {
  if (FParent != nullptr) FParent->RecalcBar();
}

Integer TcbBarButtonControl::GetThickness() const {
  // Measured with the window's fonts when toolbars lay out; until then the
  // manager's button height.
  return GetBarManager() != nullptr ? GetBarManager()->GetButtonHeight() : 0;
}

Integer TcbBarButtonControl::GetLength() const {
  // Measured with the window's fonts when toolbars lay out; until then the
  // manager's button width.
  return GetBarManager() != nullptr ? GetBarManager()->GetButtonWidth() : 0;
}

Integer TcbBarButtonControl::GetHeight() const {
  const TcbBarPaintStyle Style = ToolbarPaintStyle();
  if (IsRotatedVerticalToolbar(FParent) && (Style == psCaption || Style == psCaptionGlyph))
    return GetLength();
  return GetThickness();
}

Integer TcbBarButtonControl::GetWidth() const {
  const TcbBarPaintStyle Style = ToolbarPaintStyle();
  Integer Result = IsRotatedVerticalToolbar(FParent) && (Style == psCaption || Style == psCaptionGlyph)
                       ? GetThickness()
                       : GetLength();
  TcbBarButton* B = Button();
  if (B != nullptr && B->GetButtonStyle() == bsDropDown && dynamic_cast<TcbBarControl*>(FParent) != nullptr &&
      GetBarManager() != nullptr)
    Result += GetBarManager()->GetDropDownArrowWidth();
  return Result;
}

void TcbBarButtonControl::Draw(const TRect& R, Integer Kind) {
  // Buttons are painted once bar windows paint their controls.
}

void TcbBarButtonControl::CloseUp() {
  FDroppedDown = false;
  if (auto* Toolbar = dynamic_cast<TcbBarControl*>(FParent)) Toolbar->SetDropDownMode(false);
}

void TcbBarButtonControl::DropDown(bool ByMouse) {
  TcbBarButton* B = Button();
  if (FDroppedDown || !GetEnabled() || B == nullptr || !B->GetDropDownEnabled() ||
      B->GetDropDownMenu() == nullptr)
    return;
  // Opening the menu window comes with the popup menus.
}

}  // namespace toolbars
