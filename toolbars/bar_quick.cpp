// The quick customising menu of a toolbar's mark and its entries.
#include "toolbars/bar_quick.h"

#include "platform/gdi/gdi.h"

#include "toolbars/bar.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"

namespace toolbars {

using namespace plat;

PLAT_IMPLEMENT_CLASS(TcbBarQuickCustItem, TcbBarButton, &NewComponent<TcbBarQuickCustItem>)
PLAT_IMPLEMENT_CLASS(TcbBarQuickCustExtButton, TcbBarButton, &NewComponent<TcbBarQuickCustExtButton>)
PLAT_IMPLEMENT_CLASS(TcbBarQuickCustItemControl, TcbBarButtonControl,
                     &NewItemControl<TcbBarQuickCustItemControl>)
PLAT_IMPLEMENT_CLASS(TcbBarQuickCustExtButtonControl, TcbBarButtonControl,
                     &NewItemControl<TcbBarQuickCustExtButtonControl>)
PLAT_IMPLEMENT_CLASS(TcbBarQuickControl, TcbBarControl, nullptr)

namespace {
TcbBarQuickControl* TheQuickControl = nullptr;
}  // namespace

TcbBarQuickControl* QuickControl() { return TheQuickControl; }

TcbBarQuickCustItem::TcbBarQuickCustItem(TComponent* AOwner) : TcbBarButton(AOwner) {}

void TcbBarQuickCustItem::DoClick() {
  TcbBarButton::DoClick();
  // The entry stands for the toolbar link in its link's Data.
  TcbBarItemLink* Clicked = GetClickItemLink();
  auto* Represented = Clicked != nullptr ? static_cast<TcbBarItemLink*>(Clicked->GetData()) : nullptr;
  if (Represented != nullptr) Represented->SetVisible(!Represented->GetVisible());
}

TcbBarQuickCustExtButton::TcbBarQuickCustExtButton(TComponent* AOwner) : TcbBarButton(AOwner) {}

TcbBarQuickCustItemControl::TcbBarQuickCustItemControl(TcbBarItemLink* ALink) : TcbBarButtonControl(ALink) {}

TcbBarItemLink* TcbBarQuickCustItemControl::Represented() const {
  return FLink != nullptr ? static_cast<TcbBarItemLink*>(FLink->GetData()) : nullptr;
}

void TcbBarQuickCustItemControl::ControlClick() {
  TcbBarButtonControl::ControlClick();
  Repaint();
}

std::string TcbBarQuickCustItemControl::GetCaption() const {
  return Represented() != nullptr ? Represented()->GetCaption() : std::string();
}

TBitmap* TcbBarQuickCustItemControl::GetGlyph() const {
  return Represented() != nullptr ? Represented()->GetGlyph() : nullptr;
}

Integer TcbBarQuickCustItemControl::GetImageIndex() const {
  TcbBarItemLink* Link = Represented();
  return Link != nullptr && Link->GetItem() != nullptr ? Link->GetItem()->GetImageIndex() : -1;
}

TCustomImageList* TcbBarQuickCustItemControl::GetImages() const {
  return GetBarManager() != nullptr ? GetBarManager()->GetImages() : nullptr;
}

std::string TcbBarQuickCustItemControl::GetHint() const {
  TcbBarItemLink* Link = Represented();
  return Link != nullptr && Link->GetItem() != nullptr ? Link->GetItem()->GetHint() : std::string();
}

TShortCut TcbBarQuickCustItemControl::GetShortCut() const {
  TcbBarItemLink* Link = Represented();
  return Link != nullptr && Link->GetItem() != nullptr ? Link->GetItem()->GetShortCut() : 0;
}

void TcbBarQuickCustItemControl::Draw(const TRect& R, Integer Kind) {
  // Painted with the quick customising menu.
}

Integer TcbBarQuickCustItemControl::GetLength() const {
  return TcbBarButtonControl::GetLength() + GetThickness();
}

TcbBarQuickCustExtButtonControl::TcbBarQuickCustExtButtonControl(TcbBarItemLink* ALink)
    : TcbBarButtonControl(ALink) {}

Integer TcbBarQuickCustExtButtonControl::GetCaptionOffset() const {
  return TcbBarButtonControl::GetCaptionOffset() + GetThickness();
}

void TcbBarQuickCustExtButtonControl::Draw(const TRect& R, Integer Kind) {
  // Painted with the quick customising menu.
}

Integer TcbBarQuickCustExtButtonControl::GetLength() const {
  return TcbBarButtonControl::GetLength() + GetThickness();
}

TcbBarQuickControl::TcbBarQuickControl(TcbBarManager* AOwner, TcbBarControl* AToolbar)
    : TcbBarControl(AOwner, nullptr), FToolbar(AToolbar) {
  TheQuickControl = this;
}

TcbBarQuickControl::~TcbBarQuickControl() {
  if (TheQuickControl == this) TheQuickControl = nullptr;
}

HBRUSH TcbBarQuickControl::GetFaceBrush() const {
  if (FlatStyle()) return GetSysColorBrush(COLOR_WINDOW);
  return FToolbar != nullptr ? FToolbar->GetFaceBrush() : TcbBarControl::GetFaceBrush();
}

void TcbBarQuickControl::HideAll() { TcbBarControl::HideAll(); }

void TcbBarQuickControl::PlaceQuick(const TRect& MarkRect) {
  // Placing the menu comes with the quick customising menu.
}

}  // namespace toolbars
