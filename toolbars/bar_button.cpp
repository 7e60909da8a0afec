// TcbBarButton (push, check and split buttons, with the group rules of
// check buttons) and TcbBarButtonControl.
#include "toolbars/bar_button.h"

#include <algorithm>

#include "platform/forms/menus.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/user/input.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_draw.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_popup_menu.h"
#include "toolbars/bar_registry.h"
#include "platform/rtl/free_watch.h"

namespace toolbars {

using namespace plat;

PLAT_IMPLEMENT_CLASS(TcbBarButton, TcbBarItem, &NewComponent<TcbBarButton>)
PLAT_IMPLEMENT_CLASS(TcbBarButtonControl, TcbBarItemControl, &NewItemControl<TcbBarButtonControl>)

TcbBarButton::TcbBarButton(TComponent* AOwner) : TcbBarItem(AOwner) { FUnclickAfterDoing = true; }

// Copies the new value to every button of the same manager that shares this button's nonzero group
// index, so a group always has one AllowAllUp value; group 0 means no group and changes only this
// button.
void TcbBarButton::SetAllowAllUp(bool Value) {
  if (FAllowAllUp == Value) return;
  FAllowAllUp = Value;
  if (FGroupIndex == 0 || FBarManager == nullptr) return;
  for (Integer i = 0; i < FBarManager->GetItemCount(); ++i)
    if (auto* Other = dynamic_cast<TcbBarButton*>(FBarManager->GetItem(i));
        Other != nullptr && Other->FGroupIndex == FGroupIndex)
      Other->FAllowAllUp = Value;
}

// The style is stored before SetDown(false) runs, so a button that leaves bsChecked skips the
// group check in SetDown and is always released, while a button that becomes bsChecked was already
// up.
void TcbBarButton::SetButtonStyle(TcbBarButtonStyle Value) {
  if (FButtonStyle == Value) return;
  FButtonStyle = Value;
  SetDown(false);
  if (!IsLoading()) ButtonStyleChanged();
  if (FBarManager != nullptr) FBarManager->ItemChanged(this);
}

// Only a bsChecked button can go down; a request to put any other style down is ignored. While
// loading, the group rules and the repaint are skipped and only the flag is stored.
void TcbBarButton::SetDown(bool Value) {
  if (Value == FDown || (Value && FButtonStyle != bsChecked)) return;
  TcbBarButton* Released = nullptr;
  if (!IsLoading() && FButtonStyle == bsChecked && FGroupIndex != 0 && FBarManager != nullptr) {
    bool OtherDown = false;
    // Looks for other bsChecked buttons of the same group that are down, and remembers the first
    // of them as the one to release.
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
  // FDown is set before the other button is released. Example: A and B in group 2, A down,
  // B->SetDown(true): Released is A, B goes down, then A->SetDown(false) finds B down, so the
  // last-down rule does not refuse it.
  FDown = Value;
  if (IsLoading()) return;
  DownChanged();
  if (Released != nullptr) Released->SetDown(false);
}

// Controls only repaint here, because DrawArrowPart reads this flag to draw the arrow enabled or
// grayed.
void TcbBarButton::SetDropDownEnabled(bool Value) {
  if (FDropDownEnabled == Value) return;
  FDropDownEnabled = Value;
  if (!IsLoading()) DropDownEnabledChanged();
}

// FreeNotification lets Notification clear FDropDownMenu when the menu is freed, so the pointer
// never outlives the menu.
void TcbBarButton::SetDropDownMenu(TcbBarPopupMenu* Value) {
  FDropDownMenu = Value;
  if (Value != nullptr) Value->FreeNotification(this);
}

// A button that is not bsChecked always keeps group 0, whatever value it is given; the button is
// then released under its new group.
void TcbBarButton::SetGroupIndex(Integer Value) {
  if (FGroupIndex == Value) return;
  FGroupIndex = FButtonStyle == bsChecked ? Value : 0;
  SetDown(false);
}

// Lowered adds 2 pixels to both the thickness and the length of each control, so the bars are laid
// out again rather than just repainted.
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

// Each of these notifiers walks a copy of FLinks, so a control handler that changes the item's
// links cannot break the loop.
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

// A link whose user has set its own paint style (udPaintStyle) keeps that style and is not told.
void TcbBarButton::PaintStyleChanged() {
  for (TcbBarItemLink* Link : std::vector<TcbBarItemLink*>(FLinks))
    if (auto* Control = dynamic_cast<TcbBarButtonControl*>(Link->GetControl());
        Control != nullptr && !Link->GetUserDefine().Contains(udPaintStyle))
      Control->PaintStyleChanged();
}

// Called by a control's DropDown after it has set its FDroppedDown; x and y are the screen point
// below or beside the item.
void TcbBarButton::DoDropDown(Integer X, Integer Y, bool ByMouse) {
  if (FDropDownMenu == nullptr) return;
  // The control that asked marked itself dropped down.
  TcbBarButtonControl* Control = nullptr;
  // The control that started the drop-down is found by its dropped-down mark; if several are
  // marked, the last in link order wins.
  for (TcbBarItemLink* Link : FLinks)
    if (auto* Own = dynamic_cast<TcbBarButtonControl*>(Link->GetControl()); Own != nullptr && Own->GetDroppedDown())
      Control = Own;
  TcbBarItemLink* Link = Control != nullptr ? Control->GetLink() : nullptr;
  const TRect R = Link != nullptr ? Link->GetItemRect() : TRect();
  // In a submenu or a vertical toolbar the menu opens beside the item and skips the item's width;
  // elsewhere it opens below and skips the item's height.
  const bool Beside = Control != nullptr && (dynamic_cast<TcbBarSubMenuControl*>(Control->GetParent()) != nullptr ||
                                             IsVerticalToolbar(Control->GetParent()));
  // The menu's OnPopup may free the menu, this button or the control's bar.
  TCustomcbBarControl* ControlBar = Control != nullptr ? Control->GetParent() : nullptr;
  // The watches let the code tell, after Popup returns, whether the menu or this button was freed
  // meanwhile; nothing held in a member is used before that check.
  plat::TFreeWatch MenuWatch(FDropDownMenu), ButtonWatch(this);
  TcbBarPopupMenu* Menu = FDropDownMenu;
  // Marked while shown, so that Popup returns at once instead of running
  // its own loop.
  Menu->SetDroppedDownByButton(true);
  try {
    Menu->PopupExcluding(X, Y, Beside ? R.Width() : 0, Beside ? 0 : R.Height(),
                         Control != nullptr && Control->GetAnimateDropDown());
  } catch (...) {
    // On an exception the menu's mark is cleared only when the menu still exists, then the
    // exception goes on.
    if (!MenuWatch.Freed()) Menu->SetDroppedDownByButton(false);
    throw;
  }
  if (MenuWatch.Freed()) return;
  if (ButtonWatch.Freed()) {
    // A menu shown for a button that went closes again.
    Menu->SetDroppedDownByButton(false);
    if (TcbBarSubMenuControl* Window = Menu->GetSubMenuControl(); Window != nullptr && IsBarControlAlive(Window))
      Window->CloseMenu();
    return;
  }
  // The control is dropped if its bar has gone or no longer owns it, so it is not touched below.
  if (Control != nullptr && !(IsBarControlAlive(ControlBar) && ControlBar->IsOwnControl(Control))) Control = nullptr;
  TcbBarSubMenuControl* Window = Menu->GetSubMenuControl();
  // No live submenu window means nothing showed. The dropping control is closed up, inactivated
  // and repainted so its arrow no longer looks pressed.
  if (Window == nullptr || !IsBarControlAlive(Window)) {
    // Nothing showed (an empty menu): the button comes up again.
    Menu->SetDroppedDownByButton(false);
    for (TcbBarItemLink* Own : std::vector<TcbBarItemLink*>(FLinks))
      if (auto* C = dynamic_cast<TcbBarButtonControl*>(Own->GetControl()); C != nullptr && C == Control) {
        C->CloseUp();
        C->ControlInactivate(true);
        C->Repaint();
      }
    return;
  }
  Window->SetDropDownButton(Control);
  // When the menu is opened by keyboard, the first link whose control can be selected gets the key
  // selection.
  if (ByMouse || Window->GetItemLinks() == nullptr) return;
  TcbBarItemLinks* Links = Window->GetItemLinks();
  TcbBarItemLink* First = Links->Next(nullptr);
  // Guard caps the walk at Count steps. The walk also stops once Next comes back to the first
  // link, so a list that wraps around is not walked twice.
  for (Integer Guard = 0; First != nullptr && Guard < Links->GetCount(); ++Guard) {
    if (First->GetControl() != nullptr && First->GetControl()->CanSelect()) {
      Window->SetKeySelectedItem(First->GetControl());
      return;
    }
    First = Links->Next(First);
    if (First == Links->Next(nullptr)) return;
  }
}

// Disabled buttons never take an accelerator. Links that are not on a toolbar (menus, or links
// with no owner bar) always do.
bool TcbBarButton::CanAccelerate(TcbBarItemLink* Link) const {
  if (!GetEnabled()) return false;
  if (Link == nullptr || Link->GetLinks() == nullptr ||
      dynamic_cast<TcbBar*>(Link->GetLinks()->GetOwnerObject()) == nullptr)
    return true;
  // On a toolbar only a link that shows its caption has an accelerator.
  TcbBarPaintStyle Style = Link->GetPaintStyle();
  // A psStandard link on a toolbar is judged by the style it shows. Example: with no glyph,
  // ToolbarPaintStyle gives psCaption, so the button has an accelerator.
  if (auto* Control = dynamic_cast<TcbBarButtonControl*>(Link->GetControl()))
    if (Style != psCaption && Style != psCaptionGlyph) Style = Control->ToolbarPaintStyle();
  return Style == psCaption || Style == psCaptionGlyph;
}

// A checked button toggles before the item's click runs, so OnClick handlers see the new Down
// state.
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

// Nil when the control's item is not a TcbBarButton; every caller checks for this.
TcbBarButton* TcbBarButtonControl::Button() const { return dynamic_cast<TcbBarButton*>(GetItem()); }

void TcbBarButtonControl::GlyphChanged() {
  // With the standard paint style the glyph decides between glyph and
  // caption, so the layout changes.
  if (FLink != nullptr && FLink->GetPaintStyle() == psStandard && FParent != nullptr)
    FParent->RecalcBar();
  else
    Repaint();
}

// Inactivating a drop-down button also closes its menu's window, if one is showing.
void TcbBarButtonControl::ControlInactivate(bool Immediately) {
  TcbBarItemControl::ControlInactivate(Immediately);
  TcbBarButton* B = Button();
  if (B != nullptr && B->GetButtonStyle() == bsDropDown && B->GetDropDownMenu() != nullptr)
    if (TcbBarSubMenuControl* Menu = B->GetDropDownMenu()->GetSubMenuControl()) Menu->CloseMenu();
}

// A press on the arrow part opens the menu. Any other press only repaints, and only on a toolbar
// or for a drop-down button, to show the pressed look.
void TcbBarButtonControl::ControlPress(bool ByMouse) {
  TcbBarButton* B = Button();
  if (B != nullptr && B->GetButtonStyle() == bsDropDown && IsArrowPressedByMouse())
    DropDown(ByMouse);
  else if (dynamic_cast<TcbBarControl*>(FParent) != nullptr ||
           (B != nullptr && B->GetButtonStyle() == bsDropDown))
    Repaint();
}

// A click is ignored while the menu is dropped down. Otherwise a checked button toggles, and the
// control is inactivated before the item's click runs.
void TcbBarButtonControl::ControlClick() {
  if (FDroppedDown) return;
  if (TcbBarButton* B = Button(); B != nullptr && B->GetButtonStyle() == bsChecked) B->SetDown(!B->GetDown());
  ControlInactivate(true);
  TcbBarItemControl::ControlClick();
}

// A button is not drawn highlighted while its bar is customizing, unless a click is under way.
bool TcbBarButtonControl::DrawSelected() const {
  return (TcbBarItemControl::DrawSelected() && (FParent == nullptr || !FParent->IsCustomizing())) ||
         FClicking;
}

// A key of 38, 39 or 40 opens the menu with ByMouse false, so DoDropDown key-selects the first
// item.
void TcbBarButtonControl::KeyDown(Word Key) {
  if (Key == 38 || Key == 39 || Key == 40) DropDown(false);
}

// Only drop-down buttons take keys: on a toolbar keys 38 and 40, in a menu key 39.
bool TcbBarButtonControl::WantsKey(Word Key) const {
  TcbBarButton* B = Button();
  if (B == nullptr || B->GetButtonStyle() != bsDropDown) return false;
  if (dynamic_cast<TcbBarControl*>(FParent) != nullptr) return Key == 38 || Key == 40;
  return Key == 39;
}

// On a toolbar a click always closes menus. In a menu it follows the button's CloseSubMenuOnClick,
// with true when the item is not a button.
bool TcbBarButtonControl::CloseMenusOnClick() const {
  if (dynamic_cast<TcbBarControl*>(FParent) != nullptr) return true;
  TcbBarButton* B = Button();
  return B == nullptr || B->GetCloseSubMenuOnClick();
}

// On a toolbar, a psStandard button without a glyph shows its caption, so it never draws as an
// empty button.
TcbBarPaintStyle TcbBarButtonControl::ToolbarPaintStyle() const {
  const TcbBarPaintStyle Style = FLink != nullptr ? FLink->GetPaintStyle() : psStandard;
  if (Style == psStandard && dynamic_cast<TcbBarControl*>(FParent) != nullptr && !HasGlyph())
    return psCaption;
  return Style;
}

// The arrow strip is the right-most GetDropDownArrowWidth pixels of the item rectangle. The cursor
// is taken into the parent's client coordinates and tested against that strip, with Right and
// Bottom excluded.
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

// In a submenu the width follows the row height, with integer division first: a height of 20 gives
// 20/4*3+1 = 16. On a toolbar it is the manager's setting, and 0 without a manager.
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

// On a toolbar, caption styles take at least the manager's button height (its button width on a
// rotated vertical bar); other styles take the button height exactly. Flat submenus add 2, and
// lowered buttons add 2 more.
Integer TcbBarButtonControl::GetThickness() const {
  TcbBarManager* Manager = GetBarManager();
  if (Manager == nullptr || FParent == nullptr) return 0;
  Integer A = FParent->GetItemHeight();
  if (dynamic_cast<TcbBarControl*>(FParent) != nullptr) {
    const TcbBarPaintStyle Style = ToolbarPaintStyle();
    if (Style == psCaption || Style == psCaptionGlyph)
      A = std::max(A, IsRotatedVerticalToolbar(FParent) ? Manager->GetButtonWidth() : Manager->GetButtonHeight());
    else
      A = Manager->GetButtonHeight();
  } else if (dynamic_cast<TcbBarSubMenuControl*>(FParent) != nullptr && Flat()) {
    A += 2;
  }
  TcbBarButton* B = Button();
  return A + (B != nullptr && B->GetLowered() ? 2 : 0);
}

// In a submenu: caption width plus two row heights plus 6, plus the shortcut text and Row-6 when
// there is a shortcut, plus 9 when flat. Example: caption 50, row 20, shortcut 30 gives 96+44 =
// 140.
Integer TcbBarButtonControl::GetLength() const {
  TcbBarManager* Manager = GetBarManager();
  if (Manager == nullptr || FParent == nullptr) return 0;
  TCanvas* Canvas = FParent->GetCanvas();
  auto Width = [Canvas](const std::string& Text) { return Canvas->TextWidth(Text); };
  Integer Result;
  if (dynamic_cast<TcbBarSubMenuControl*>(FParent) != nullptr) {
    const Integer Row = FParent->GetItemHeight();
    Result = Width(StripAccelChars(GetCaption())) + 2 * Row + 6;
    if (GetShortCut() != 0) Result += Width(ShortCutToText(GetShortCut())) + Row - 6;
    if (Flat()) Result += 9;
  } else {
    const TcbBarPaintStyle Style = ToolbarPaintStyle();
    if (Style == psCaption)
      Result = Width(StripAccelChars(GetCaption())) + FParent->GetFont()->GetSize();
    else if (Style == psCaptionGlyph)
      Result = Width(StripAccelChars(GetCaption())) +
               (IsRotatedVerticalToolbar(FParent) ? Manager->GetButtonHeight() : Manager->GetButtonWidth()) + 4;
    else
      Result = Manager->GetButtonWidth();
  }
  TcbBarButton* B = Button();
  return Result + (B != nullptr && B->GetLowered() ? 2 : 0);
}

// On a rotated vertical toolbar a caption button runs along the bar, so length and thickness swap
// between height and width.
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
  // A toolbar drop-down button grows by the arrow width. A submenu item does not, since its arrow
  // lies within the length.
  TcbBarButton* B = Button();
  if (B != nullptr && B->GetButtonStyle() == bsDropDown && dynamic_cast<TcbBarControl*>(FParent) != nullptr &&
      GetBarManager() != nullptr)
    Result += GetBarManager()->GetDropDownArrowWidth();
  return Result;
}

void TcbBarButtonControl::Draw(const TRect& R, Integer Kind) {
  if (R.Width() <= 0 || FParent == nullptr || GetBarManager() == nullptr) return;
  TcbBarButton* B = Button();
  TRect Rect = R;
  if (B != nullptr && B->GetLowered()) DrawLowerFrame(Rect);
  const bool Selected = DrawSelected();
  const bool Down = B != nullptr && B->GetDown();
  const bool DropDownStyle = B != nullptr && B->GetButtonStyle() == bsDropDown;
  // Menu style: the shortcut text is drawn right-aligned, ending the row height plus 5 pixels
  // before the caption area's right edge.
  if (Kind == dkMenu) {
    const TcbBarPaintStyle Style = FLink != nullptr ? FLink->GetPaintStyle() : psStandard;
    TRect Caption = DrawMenuItem(Rect, Down, Style != psCaption && Style != psCaptionInMenu, Selected);
    if (GetShortCut() != 0) {
      Caption.Right -= Rect.Height() + 5;
      DrawItemText(ShortCutToText(GetShortCut()), false, Selected, GetEnabled(), true, Caption);
    }
  } else {
    TRect Main = Rect;
    if (DropDownStyle) Main.Right -= GetDropDownArrowWidth();
    // The pressed look appears when the main part, not the arrow, is held by the mouse on an
    // active bar with no menu open, or during a click of a non-checked button.
    const bool PressedLook =
        (Selected && FParent->GetIsActive() && IsPressedByMouse() && !IsArrowPressedByMouse() && !FDroppedDown) ||
        (FClicking && (B == nullptr || B->GetButtonStyle() != bsChecked));
    const TcbBarPaintStyle Style = ToolbarPaintStyle();
    DrawGlyph(Main, Kind, Style == psCaption, Selected, Down, PressedLook);
    if (Style == psCaption || Style == psCaptionGlyph) {
      TcbBarManager* Manager = GetBarManager();
      // Text starts half the font size in for psCaption, and after a full glyph cell for
      // psCaptionGlyph (its height when rotated).
      const Integer Start = Style == psCaption      ? FParent->GetFont()->GetSize() / 2
                            : Kind == dkRotated     ? Manager->GetButtonHeight()
                                                    : Manager->GetButtonWidth();
      TRect Text = Main;
      if (Kind == dkRotated)
        Text.Top += Start;
      else
        Text.Left += Start;
      if (!Flat()) {
        // Non-flat buttons shift the text down-right by 1 pixel for Down and 1 more for the
        // pressed look, so up to 2.
        const Integer Shift = (Down ? 1 : 0) + (PressedLook ? 1 : 0);
        Text = TRect{Text.Left + Shift, Text.Top + Shift, Text.Right + Shift, Text.Bottom + Shift};
      }
      DrawItemText(GetCaption(), Kind == dkRotated, false, GetEnabled(), false, Text);
    }
  }
  if (DropDownStyle) DrawArrowPart(Rect, Selected, Kind);
}

// Draws the arrow strip at the right end of R, in the flat or the 3D manner, with colors from
// GetArrowColors.
void TcbBarButtonControl::DrawArrowPart(const TRect& R, bool Selected, Integer Kind) {
  TCanvas* Canvas = FParent->GetCanvas();
  TColor Color = 0;
  HBRUSH Brush = nullptr;
  GetArrowColors(Selected, FDroppedDown, Color, Brush);
  Canvas->RequiredState(csAllValid);
  HDC DC = Canvas->GetHandle();
  const bool Menu = Kind == dkMenu, IsFlat = Flat();
  TRect Part = R;
  Part.Left = R.Right - GetDropDownArrowWidth();
  if (IsFlat) {
    // On a flat toolbar the strip starts 1 pixel further left, so its frame shares the main part's
    // edge.
    if (!Menu) --Part.Left;
    if (!Menu && !Selected)
      FrameRect(DC, &Part, FParent->GetCurrentBrush());
    else if (Selected)
      DrawSelectionFrame(DC, Part);
    else
      FrameRect(DC, &Part, GetSysColorBrush(COLOR_BTNSHADOW));
    const TRect Inside{Part.Left + 1, Part.Top + 1, Part.Right - 1, Part.Bottom - 1};
    if (Inside.Right > Inside.Left && Inside.Bottom > Inside.Top) FillRect(DC, &Inside, Brush);
  } else {
    FillRect(DC, &Part, Brush);
    TRect Edge = Part;
    if (Selected) {
      DrawEdge(DC, &Edge, FDroppedDown ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    } else if (Menu) {
      Edge.Right = Edge.Left + 2;
      DrawEdge(DC, &Edge, EDGE_ETCHED, BF_LEFT);
    }
  }
  TcbBarButton* B = Button();
  // The arrow is grayed when the item is disabled or its drop-down is disabled.
  const bool Enabled = GetEnabled() && (B == nullptr || B->GetDropDownEnabled());
  const bool PressedLook = IsFlat && FDroppedDown;
  if (Menu) {
    if (!IsFlat && FDroppedDown) Part = TRect{Part.Left + 1, Part.Top + 1, Part.Right + 1, Part.Bottom + 1};
    DrawArrowEx(DC, Part, false, IsFlat, Enabled, PressedLook, FParent->GetSeparatorSize());
  } else {
    // The 3D pressed shift on a toolbar happens only when the strip is wider than 9 pixels; the
    // strip then widens by 2 pixels each side for DrawArrow.
    if (!IsFlat && FDroppedDown && Part.Width() > 9)
      Part = TRect{Part.Left + 1, Part.Top + 1, Part.Right + 1, Part.Bottom + 1};
    Part.Left -= 2;
    Part.Right += 2;
    DrawArrow(DC, Part, true, IsFlat, Enabled, PressedLook);
  }
}

// Clears the control's mark, the menu's button mark and the toolbar's drop-down mode, undoing what
// DropDown and DoDropDown set.
void TcbBarButtonControl::CloseUp() {
  FDroppedDown = false;
  if (TcbBarButton* B = Button(); B != nullptr && B->GetDropDownMenu() != nullptr)
    B->GetDropDownMenu()->SetDroppedDownByButton(false);
  if (auto* Toolbar = dynamic_cast<TcbBarControl*>(FParent)) Toolbar->SetDropDownMode(false);
}

void TcbBarButtonControl::DropDown(bool ByMouse) {
  TcbBarButton* B = Button();
  if (FDroppedDown || !GetEnabled() || B == nullptr || !B->GetDropDownEnabled() ||
      B->GetDropDownMenu() == nullptr || FLink == nullptr || FParent == nullptr)
    return;
  // Set before DoDropDown, which finds this control by the mark; it also stops a second drop-down
  // while the menu is open.
  FDroppedDown = true;
  if (!FPressed) ControlActivate(false);
  Repaint();
  const TRect& R = FLink->GetItemRect();
  // The menu point is below-left of the item on a horizontal toolbar. In a submenu or a vertical
  // toolbar it is to the right, raised by the menu's border inset or by 2 (flat) or 3 pixels.
  TPoint P{R.Left, R.Bottom};
  if (auto* Menu = dynamic_cast<TcbBarSubMenuControl*>(FParent))
    P = TPoint{R.Right, R.Top - Menu->MenuBorderInset()};
  else if (IsVerticalToolbar(FParent))
    P = TPoint{R.Right, R.Top - (Flat() ? 2 : 3)};
  if (FParent->HandleAllocated()) P = FParent->ClientToScreen(P);
  B->DoDropDown(P.X, P.Y, ByMouse);
}

}  // namespace toolbars
