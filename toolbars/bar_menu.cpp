// TcbBarSubMenuControl, the menu window, and the menu of a container item.
#include "toolbars/bar_menu.h"

#include "platform/gdi/gdi.h"

#include "toolbars/bar_globals.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_popup_menu.h"
#include "toolbars/bar_sub_item.h"

namespace toolbars {

using namespace plat;

PLAT_IMPLEMENT_CLASS(TcbBarSubMenuControl, TCustomcbBarControl, nullptr)
PLAT_IMPLEMENT_CLASS(TContainerItemSubMenuControl, TcbBarSubMenuControl, nullptr)

TcbBarSubMenuControl::TcbBarSubMenuControl(TcbBarManager* AOwner) : TCustomcbBarControl(AOwner) {
  SetWidth(0);
}

TcbBarSubMenuControl::~TcbBarSubMenuControl() {
  if (FRareBrush != nullptr) DeleteObject(FRareBrush);
  if (FParentBar != nullptr && IsBarControlAlive(FParentBar) && FParentBar->GetChildBar() == this)
    FParentBar->SetChildBar(nullptr);
}

bool TcbBarSubMenuControl::CanCustomize() const {
  if (TCustomcbBarControl::CanCustomize()) return true;
  TObject* Owner = FItemLinks != nullptr ? FItemLinks->GetOwnerObject() : nullptr;
  if (auto* SubItem = dynamic_cast<TcbBarSubItem*>(Owner)) return SubItem->GetAllowCustomizing();
  return dynamic_cast<TcbBarPopupMenu*>(Owner) != nullptr;
}

Integer TcbBarSubMenuControl::BeginGroupSize() const { return FlatStyle() ? 5 : 10; }

HFONT TcbBarSubMenuControl::GetFontHandle() const {
  if (FParentBar != nullptr) return FParentBar->GetFontHandle();
  auto* Popup = FItemLinks != nullptr ? dynamic_cast<TcbBarPopupMenu*>(FItemLinks->GetOwnerObject()) : nullptr;
  if (Popup != nullptr && Popup->GetUseOwnFont() && Popup->GetFontHandle() != nullptr) return Popup->GetFontHandle();
  return TCustomcbBarControl::GetFontHandle();
}

bool TcbBarSubMenuControl::MarkExists() const {
  return FBarManager != nullptr && FBarManager->RecentItemsFirst() && FItemLinks != nullptr &&
         FItemLinks->ShownItemCount() < FItemLinks->VisibleItemCount();
}

void TcbBarSubMenuControl::InitFont() {
  // The menu's font follows its opener, its popup menu or the manager once
  // menu windows paint.
}

void TcbBarSubMenuControl::SetMarkState(Integer State) {
  // Expanding a menu comes with the menu windows.
  FMarkState = State;
}

void TcbBarSubMenuControl::HideAll() {
  if (FParentBar != nullptr) {
    TCustomcbBarControl::HideAll();
    return;
  }
  CloseMenu();
}

void TcbBarSubMenuControl::RecalcBar() {
  // Layout comes with the menu windows.
}

Integer TcbBarSubMenuControl::SideBarWidth() const {
  TObject* Owner = FItemLinks != nullptr ? FItemLinks->GetOwnerObject() : nullptr;
  if (auto* Popup = dynamic_cast<TcbBarPopupMenu*>(Owner)) return Popup->GetBarSize();
  if (auto* SubItem = dynamic_cast<TCustomcbBarSubItem*>(Owner)) return SubItem->GetBarSize();
  return 0;
}

Integer TcbBarSubMenuControl::MenuBorderInset() const { return FlatStyle() ? 2 : 3; }

void TcbBarSubMenuControl::ShowMenu() {
  // Showing the window comes with the menu windows.
  DoPopup();
}

void TcbBarSubMenuControl::CloseMenu() {
  if (FClosing || IsDestroying()) return;
  FClosing = true;
  SetIsActive(false);
  DoCloseUp();
  delete this;
}

void TcbBarSubMenuControl::DoCloseUp() {
  if (CloseUpHandler) CloseUpHandler(this);
}

void TcbBarSubMenuControl::DoPopup() {
  if (PopupHandler) PopupHandler(this);
}

TContainerItemSubMenuControl::TContainerItemSubMenuControl(TcbBarManager* AOwner)
    : TcbBarSubMenuControl(AOwner) {}

TContainerItemSubMenuControl::~TContainerItemSubMenuControl() {
  if (FContainer != nullptr) FContainer->SetNeedsClear(true);
}

void TContainerItemSubMenuControl::DoCloseUp() {
  if (FContainer != nullptr) FContainer->DeleteLinks(FContainer->GetItemLinks(), 0);
  TcbBarSubMenuControl::DoCloseUp();
}

}  // namespace toolbars
