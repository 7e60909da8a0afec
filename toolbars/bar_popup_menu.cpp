// TcbBarPopupMenu with its popup-menu links.
#include "toolbars/bar_popup_menu.h"

#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/resources.h"
#include "platform/user/input.h"
#include "toolbars/bar_draw.h"
#include "toolbars/bar_globals.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/toolbars_messages.h"

namespace toolbars {

using namespace plat;

PLAT_IMPLEMENT_CLASS(TcbBarPopupMenu, TComponent, &NewComponent<TcbBarPopupMenu>)
PLAT_IMPLEMENT_CLASS(TcbBarPopupMenuLink, TCollectionItem, &NewCollectionItem<TcbBarPopupMenuLink>)
PLAT_IMPLEMENT_CLASS(TcbBarPopupMenuLinks, TCollection, nullptr)

namespace {

TcbBarManager* FirstManager() {
  if (BarManagers == nullptr) return nullptr;
  for (Integer i = 0; i < BarManagers->GetCount(); ++i)
    if (BarManagers->GetManager(i)->IsConstructed()) return BarManagers->GetManager(i);
  return nullptr;
}

}  // namespace

TcbBarPopupMenu::TcbBarPopupMenu(TComponent* AOwner) : TComponent(AOwner) {
  TcbBarManager* Manager = GetBarManagerByForm(AOwner);
  if (Manager == nullptr) Manager = FirstManager();
  if (Manager == nullptr) throw Exception(LoadStr(kStrNoManagers));
  FFont = new TFont();
  FFont->Assign(Manager->GetFont());
  FFont->OnChange = TNotifyEvent(this, &TcbBarPopupMenu::FontChanged);
  FItemLinks = new TcbBarItemLinks(Manager);
  FItemLinks->SetOwnerObject(this);
  FItemLinks->SetUseRecentItems(false);
  SetBarManager(Manager);
}

TcbBarPopupMenu::~TcbBarPopupMenu() {
  Destroying();
  FreeAndNil(FItemLinks);
  FFont->OnChange = nullptr;
  FreeAndNil(FFont);
  if (FFontHandle != nullptr) DeleteObject(FFontHandle);
  if (FBarManager != nullptr) FBarManager->RemovePopupMenu(this);
}

void TcbBarPopupMenu::SetBarManager(TcbBarManager* Value) {
  if (Value == FBarManager) return;
  if (Value == nullptr && !GetComponentState().Contains(csDestroying)) return;
  if (FBarManager != nullptr) FBarManager->RemovePopupMenu(this);
  FBarManager = Value;
  if (FBarManager != nullptr) FBarManager->AddPopupMenu(this);
  if (FItemLinks != nullptr) FItemLinks->SetBarManager(Value);
}

void TcbBarPopupMenu::SetFont(TFont* Value) { FFont->Assign(Value); }

void TcbBarPopupMenu::FontChanged(TObject* Sender) {
  FUseOwnFont = true;
  if (FFontHandle != nullptr) DeleteObject(FFontHandle);
  FFontHandle = CopyFontHandle(FFont->GetHandle());
}

void TcbBarPopupMenu::SetItemLinks(TcbBarItemLinks* Value) { FItemLinks->Assign(Value); }

void TcbBarPopupMenu::SetUseOwnFont(bool Value) {
  if (Value) {
    FUseOwnFont = true;
    return;
  }
  if (FBarManager != nullptr) FFont->Assign(FBarManager->GetFont());
  if (FFontHandle != nullptr) DeleteObject(FFontHandle);
  FFontHandle = nullptr;
  FUseOwnFont = false;
}

void TcbBarPopupMenu::SetUseRecentItems(bool Value) {
  FUseRecentItems = Value;
  FItemLinks->SetUseRecentItems(Value);
}

void TcbBarPopupMenu::Popup(Integer X, Integer Y) {
  // Showing the menu and running its loop come with the menu windows.
}

void TcbBarPopupMenu::PopupAtCursor() {
  POINT P;
  GetCursorPos(&P);
  Popup(P.X, P.Y);
}

void TcbBarPopupMenu::PopupExcluding(Integer X, Integer Y, Integer ExclusionWidth,
                                     Integer ExclusionHeight, bool Animate) {
  FExclusionWidth = ExclusionWidth;
  FExclusionHeight = ExclusionHeight;
  FAnimate = Animate;
  try {
    Popup(X, Y);
  } catch (...) {
    FExclusionWidth = FExclusionHeight = 0;
    FAnimate = true;
    throw;
  }
  FExclusionWidth = FExclusionHeight = 0;
  FAnimate = true;
}

TcbBarSubMenuControl* TcbBarPopupMenu::GetSubMenuControl() const {
  return FItemLinks != nullptr ? dynamic_cast<TcbBarSubMenuControl*>(FItemLinks->GetBarControl()) : nullptr;
}

void TcbBarPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
}

// --- Popup-menu links --------------------------------------------------------------------

TcbBarPopupMenuLink::TcbBarPopupMenuLink(TCollection* Collection) : TCollectionItem(Collection) {}

TcbBarManager* TcbBarPopupMenuLink::GetBarManager() const {
  auto* Links = static_cast<TcbBarPopupMenuLinks*>(GetCollection());
  return Links != nullptr ? Links->GetBarManager() : nullptr;
}

void TcbBarPopupMenuLink::SetControl(TWinControl* Value) {
  TcbBarManager* Manager = GetBarManager();
  if (Value != nullptr && (Manager == nullptr || GetParentForm(Value) != Manager->GetOwnerForm()))
    Value = nullptr;
  FControl = Value;
  if (Value != nullptr && Manager != nullptr) Value->FreeNotification(Manager);
}

void TcbBarPopupMenuLink::SetPopupMenu(TcbBarPopupMenu* Value) {
  FPopupMenu = Value;
  if (Value != nullptr && GetBarManager() != nullptr) Value->FreeNotification(GetBarManager());
}

void TcbBarPopupMenuLink::Assign(TPersistent* Source) {
  auto* Other = dynamic_cast<TcbBarPopupMenuLink*>(Source);
  if (Other == nullptr) {
    TCollectionItem::Assign(Source);
    return;
  }
  SetControl(Other->FControl);
  SetPopupMenu(Other->FPopupMenu);
}

TcbBarPopupMenuLinks::TcbBarPopupMenuLinks(TcbBarManager* ABarManager)
    : TCollection(TcbBarPopupMenuLink::StaticClass()), FBarManager(ABarManager) {}

TcbBarPopupMenuLink* TcbBarPopupMenuLinks::Add() {
  return static_cast<TcbBarPopupMenuLink*>(TCollection::Add());
}

TcbBarPopupMenuLink* TcbBarPopupMenuLinks::GetItem(Integer Index) const {
  return static_cast<TcbBarPopupMenuLink*>(TCollection::GetItem(Index));
}

TPersistent* TcbBarPopupMenuLinks::GetOwner() { return FBarManager; }

bool TcbBarPopupMenuLinks::ShowPopupMenu(TWinControl* Control, Integer X, Integer Y, bool ByMouse) {
  // Context menus from the hooks come with the popup menus' windows.
  return false;
}

}  // namespace toolbars
