// Sub-menu items and their control; container, list and system-menu items.
#include "toolbars/bar_sub_item.h"

#include "platform/rtl/classes.h"
#include "platform/user/metrics.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_globals.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"

namespace toolbars {

using namespace plat;

PLAT_IMPLEMENT_CLASS(TCustomcbBarSubItem, TcbBarItem, nullptr)
PLAT_IMPLEMENT_CLASS(TcbBarSubItem, TCustomcbBarSubItem, &NewComponent<TcbBarSubItem>)
PLAT_IMPLEMENT_CLASS(TcbBarSubItemControl, TcbBarItemControl, &NewItemControl<TcbBarSubItemControl>)
PLAT_IMPLEMENT_CLASS(TCustomcbBarContainerItem, TCustomcbBarSubItem, nullptr)
PLAT_IMPLEMENT_CLASS(TcbBarListItem, TCustomcbBarContainerItem, &NewComponent<TcbBarListItem>)
PLAT_IMPLEMENT_CLASS(TcbBarContainerItem, TCustomcbBarContainerItem, &NewComponent<TcbBarContainerItem>)
PLAT_IMPLEMENT_CLASS(TcbBarContainerItemControl, TcbBarSubItemControl,
                     &NewItemControl<TcbBarContainerItemControl>)
PLAT_IMPLEMENT_CLASS(TSystemMenuSubItem, TCustomcbBarSubItem, &NewComponent<TSystemMenuSubItem>)
PLAT_IMPLEMENT_CLASS(TSystemMenuSubItemControl, TcbBarSubItemControl,
                     &NewItemControl<TSystemMenuSubItemControl>)

// --- TCustomcbBarSubItem -----------------------------------------------------------------

TCustomcbBarSubItem::TCustomcbBarSubItem(TComponent* AOwner) : TcbBarItem(AOwner) {
  FItemLinks = new TcbBarItemLinks(FBarManager);
  FItemLinks->SetOwnerObject(this);
}

TCustomcbBarSubItem::~TCustomcbBarSubItem() {
  SetDetachingBar(-1);
  // The links go before the item's own: a link of this item inside its own
  // menu never exists (recursion is refused).
  FreeAndNil(FItemLinks);
}

void TCustomcbBarSubItem::SetItemLinks(TcbBarItemLinks* Value) { FItemLinks->Assign(Value); }

Integer TCustomcbBarSubItem::GetDetachingBar() const {
  return FDetachingBar != nullptr ? FDetachingBar->GetIndex() : -1;
}

void TCustomcbBarSubItem::SetDetachingBar(Integer Value) {
  TcbBars* Bars = FBarManager != nullptr ? FBarManager->GetBars() : nullptr;
  if (Bars == nullptr || Value < -1 || Value >= Bars->GetCount()) Value = -1;
  TcbBar* NewBar = Value >= 0 ? Bars->GetItem(Value) : nullptr;
  if (NewBar == FDetachingBar) return;
  if (FDetachingBar != nullptr) FDetachingBar->RemoveDetachingSubItem(this);
  FDetachingBar = NewBar;
  if (FDetachingBar != nullptr) FDetachingBar->AddDetachingSubItem(this);
}

void TCustomcbBarSubItem::SetShowCaption(bool Value) {
  if (FShowCaption == Value) return;
  FShowCaption = Value;
  if (!IsLoading()) RecalcBars();
}

void TCustomcbBarSubItem::BarManagerChanged() { FItemLinks->SetBarManager(FBarManager); }

void TCustomcbBarSubItem::BarNotification(TOperation Operation, TcbBar* Bar) {
  if (Operation == opRemove && Bar == FDetachingBar) FDetachingBar = nullptr;
}

void TCustomcbBarSubItem::DoPaintBar(TCanvas* Canvas, const TRect& R) {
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

TcbBarSubItemControl::TcbBarSubItemControl(TcbBarItemLink* ALink) : TcbBarItemControl(ALink) {}

TcbBarSubItemControl::~TcbBarSubItemControl() {
  TCustomcbBarSubItem* Item = SubItem();
  if (TcbBarSubMenuControl* Menu = GetSubMenuControl();
      Menu != nullptr && Item != nullptr && !Item->GetComponentState().Contains(csDestroying))
    Menu->CloseMenu();
  FPressed = false;
}

TCustomcbBarSubItem* TcbBarSubItemControl::SubItem() const {
  return dynamic_cast<TCustomcbBarSubItem*>(GetItem());
}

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
  if (FParent != nullptr) FParent->RecalcBar();
}

void TcbBarSubItemControl::ControlActivate(bool Immediately) {
  // Opening the menu window comes with the menu windows; until then the
  // control only shows pressed.
  TcbBarItemControl::ControlActivate(Immediately);
}

void TcbBarSubItemControl::ControlInactivate(bool Immediately) {
  TcbBarItemControl::ControlInactivate(Immediately);
}

void TcbBarSubItemControl::ControlPress(bool ByMouse) {
  // Toggling the menu window comes with the menu windows.
}

void TcbBarSubItemControl::KeyDown(Word Key) {
  if (Key == 39) KeyClick(false);
}

bool TcbBarSubItemControl::WantsKey(Word Key) const {
  return Key == 39 && dynamic_cast<TcbBarSubMenuControl*>(FParent) != nullptr;
}

Integer TcbBarSubItemControl::GetHeight() const {
  return IsRotatedVerticalToolbar(FParent) ? GetLength() : GetThickness();
}

Integer TcbBarSubItemControl::GetWidth() const {
  return IsRotatedVerticalToolbar(FParent) ? GetThickness() : GetLength();
}

Integer TcbBarSubItemControl::GetThickness() const {
  // Measured with the window's fonts when bar windows lay out.
  return FParent != nullptr ? FParent->GetItemHeight() : 0;
}

Integer TcbBarSubItemControl::GetLength() const {
  // Measured with the window's fonts when bar windows lay out.
  return GetBarManager() != nullptr ? GetBarManager()->GetButtonWidth() : 0;
}

void TcbBarSubItemControl::Draw(const TRect& R, Integer Kind) {
  // Sub-menu items are painted once bar windows paint their controls.
}

void TcbBarSubItemControl::DrawSubMenuArrow(const TRect& R, Integer Kind) {
  // Drawn with the control once bar windows paint their controls.
}

bool TcbBarSubItemControl::WantsDblClick() const {
  return TcbBarItemControl::WantsDblClick() &&
         (GetBarManager() == nullptr || !GetBarManager()->GetDesigning());
}

// --- Container items ------------------------------------------------------------------------

TCustomcbBarContainerItem::TCustomcbBarContainerItem(TComponent* AOwner)
    : TCustomcbBarSubItem(AOwner) {}

TCustomcbBarContainerItem::~TCustomcbBarContainerItem() {
  if (FNeedsClear) ClearItems();
  // The menu window goes with the links, after this part of the item.
  if (auto* Menu = dynamic_cast<TContainerItemSubMenuControl*>(FItemLinks->GetBarControl());
      Menu != nullptr && Menu->GetContainer() == this)
    Menu->SetContainer(nullptr);
}

void TCustomcbBarContainerItem::CreateLinks(TcbBarItemLinks* Links, Integer Index,
                                            TcbBarItemLink* SourceLink, bool GetData) {
  if (FNeedsClear) ClearItems();
  if (GetData && OnGetData) OnGetData(this);
}

TcbBarListItem::TcbBarListItem(TComponent* AOwner)
    : TCustomcbBarContainerItem(AOwner), FItems(new TStringList()) {}

TcbBarListItem::~TcbBarListItem() {
  ClearItems();
  delete FItems;
}

TStrings* TcbBarListItem::GetItems() const { return FItems; }

void TcbBarListItem::SetItems(TStrings* Value) { FItems->Assign(Value); }

TcbBarButton* TcbBarListItem::GetButton(Integer Index) const {
  if (Index < 0 || Index >= GetButtonCount()) return nullptr;
  return FButtons[size_t(Index)];
}

Integer TcbBarListItem::GetDataIndex() const {
  if (FItemIndex < 0) return -1;
  Integer Count = 0;
  for (Integer i = 0; i <= FItemIndex && i < FItems->GetCount(); ++i)
    if (FItems->Get(i) != "-") ++Count;
  return Count - 1;
}

void TcbBarListItem::SetDataIndex(Integer Value) {
  Integer n = 0;
  for (Integer i = 0; i < FItems->GetCount(); ++i) {
    if (FItems->Get(i) == "-") continue;
    if (n++ == Value) {
      FItemIndex = i;
      return;
    }
  }
  FItemIndex = -1;
}

void TcbBarListItem::CreateLinks(TcbBarItemLinks* Links, Integer Index, TcbBarItemLink* SourceLink,
                                 bool GetData) {
  // The commands made from the strings come with the menu windows that show
  // them.
  TCustomcbBarContainerItem::CreateLinks(Links, Index, SourceLink, GetData);
}

void TcbBarListItem::DeleteLinks(TcbBarItemLinks* Links, Integer Index) {
  // Nothing was generated (see CreateLinks).
}

void TcbBarListItem::ClearItems() {
  if (!FButtons.empty() && FButtons.front()->GetLinkCount() == 0) {
    while (!FButtons.empty()) {
      TcbBarButton* Button = FButtons.back();
      FButtons.pop_back();
      delete Button;
    }
  }
  TCustomcbBarContainerItem::ClearItems();
}

void TcbBarListItem::Click() {
  // The list's own click fires only once its menu is closed (a command was
  // chosen), not when the menu opens.
  if (PressedLink() == nullptr) TCustomcbBarContainerItem::Click();
}

void TcbBarListItem::ButtonClick(TObject* Sender) {
  if (auto* Button = dynamic_cast<TcbBarButton*>(Sender)) FItemIndex = Integer(Button->GetTag());
  Click();
}

TcbBarContainerItem::TcbBarContainerItem(TComponent* AOwner) : TCustomcbBarContainerItem(AOwner) {}

void TcbBarContainerItem::CreateLinks(TcbBarItemLinks* Links, Integer Index,
                                      TcbBarItemLink* SourceLink, bool GetData) {
  // Repeating the own links in another menu comes with the menu windows.
  TCustomcbBarContainerItem::CreateLinks(Links, Index, SourceLink, GetData);
}

void TcbBarContainerItem::DeleteLinks(TcbBarItemLinks* Links, Integer Index) {
  // Nothing was generated (see CreateLinks).
}

TcbBarContainerItemControl::TcbBarContainerItemControl(TcbBarItemLink* ALink)
    : TcbBarSubItemControl(ALink) {}

std::string TcbBarContainerItemControl::GetCaption() const {
  std::string Result = TcbBarSubItemControl::GetCaption();
  auto* Container = dynamic_cast<TCustomcbBarContainerItem*>(GetItem());
  if (dynamic_cast<TcbBarSubMenuControl*>(FParent) != nullptr && Container != nullptr &&
      Container->ReplacesOwnLink())
    Result = "(" + Result + ")";
  return Result;
}

bool TcbBarContainerItemControl::IsExpandable() const {
  return GetBarManager() == nullptr || !GetBarManager()->IsCustomizing();
}

void TcbBarContainerItemControl::Draw(const TRect& R, Integer Kind) {
  // Painted once bar windows paint their controls.
}

TCustomcbBarControl* TcbBarContainerItemControl::CreateSubMenuControl() {
  // The container's own menu window comes with the menu windows.
  return nullptr;
}

// --- The system-menu item -----------------------------------------------------------------

TSystemMenuSubItem::TSystemMenuSubItem(TComponent* AOwner) : TCustomcbBarSubItem(AOwner) {}

void TSystemMenuSubItem::Click() {
  Rebuild();
  TCustomcbBarSubItem::Click();
}

void TSystemMenuSubItem::Rebuild() {
  // The platform has no system menus: the menu stays empty.
  FreeUnusedTempItems();
}

void TSystemMenuSubItem::CommandClick(TObject* Sender) {
  if (auto* Item = dynamic_cast<TcbBarItem*>(Sender); Item != nullptr && FWindow != nullptr)
    SendMessage(FWindow, WM_SYSCOMMAND, WPARAM(Item->GetTag()), 0);
}

HICON TSystemMenuSubItem::GetWindowIcon() const {
  // Child windows show no icon on this platform's bars yet.
  return nullptr;
}

TSystemMenuSubItemControl::TSystemMenuSubItemControl(TcbBarItemLink* ALink)
    : TcbBarSubItemControl(ALink) {}

bool TSystemMenuSubItemControl::CanSelect() const {
  return GetBarManager() == nullptr || !GetBarManager()->IsCustomizing();
}

Integer TSystemMenuSubItemControl::GetHeight() const { return GetSystemMetrics(SM_CYSMICON); }

Integer TSystemMenuSubItemControl::GetWidth() const { return GetSystemMetrics(SM_CXSMICON); }

void TSystemMenuSubItemControl::Draw(const TRect& R, Integer Kind) {
  // Painted once bar windows paint their controls.
}

void TSystemMenuSubItemControl::DblClick() {
  if (FParent != nullptr) FParent->HideAll();
}

}  // namespace toolbars
