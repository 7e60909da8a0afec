// TcbBar and TcbBars: the bars of a manager and their collection with the
// four side dock sites of the form.
#include "toolbars/bar.h"

#include <algorithm>

#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/graphics_objects.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_draw.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/dock_control.h"

namespace toolbars {

using namespace plat;

PLAT_IMPLEMENT_CLASS(TcbBar, TCollectionItem, &NewCollectionItem<TcbBar>)
PLAT_IMPLEMENT_CLASS(TcbBars, TCollection, nullptr)

// --- TcbBar ------------------------------------------------------------------------------------

TcbBar::TcbBar(TCollection* Collection) : TCollectionItem(Collection) {
  TcbBarManager* Manager = GetBarManager();
  FFont = new TFont();
  if (Manager != nullptr) FFont->Assign(Manager->GetFont());
  FFont->OnChange = TNotifyEvent(this, &TcbBar::FontChanged);
  FItemLinks = new TcbBarItemLinks(Manager);
  FItemLinks->SetOwnerObject(this);
  FItemLinks->OnChange = TNotifyEvent(this, &TcbBar::LinksChanged);
  if (Manager != nullptr && !Manager->IsLoading()) {
    if (Manager->OnBarAdd) Manager->OnBarAdd(Manager, this);
    Manager->DesignerModified();
  }
}

TcbBar::~TcbBar() {
  TcbBarManager* Manager = GetBarManager();
  if (Manager != nullptr && !Manager->IsDestroying()) {
    Manager->DesignerModified();
    if (Manager->OnBarDelete) Manager->OnBarDelete(Manager, this);
  }
  SetVisible(false);
  while (!FDetachingSubItems.empty()) {
    TCustomcbBarSubItem* SubItem = FDetachingSubItems.back();
    FDetachingSubItems.pop_back();
    SubItem->BarNotification(opRemove, this);
  }
  if (Manager != nullptr && Manager->GetMainMenuBar() == this) Manager->SetMainMenuBar(nullptr);
  FreeAndNil(FItemLinks);
  FFont->OnChange = nullptr;
  FreeAndNil(FFont);
  if (FFontHandle != nullptr) DeleteObject(FFontHandle);
}

TcbBars* TcbBar::GetBars() const { return static_cast<TcbBars*>(GetCollection()); }

TcbBarManager* TcbBar::GetBarManager() const {
  return GetBars() != nullptr ? GetBars()->GetBarManager() : nullptr;
}

TcbBarControl* TcbBar::GetControl() const {
  return FItemLinks != nullptr ? dynamic_cast<TcbBarControl*>(FItemLinks->GetBarControl()) : nullptr;
}

void TcbBar::SetItemLinks(TcbBarItemLinks* Value) { FItemLinks->Assign(Value); }

TcbDockControl* TcbBar::RealDockControl() const {
  if (FDockControl != nullptr) return FDockControl;
  return GetBars() != nullptr ? GetBars()->GetDockControl(GetDockingStyle()) : nullptr;
}

void TcbBar::LinksChanged(TObject* Sender) {
  if (GetBarManager() != nullptr) GetBarManager()->DesignerModified();
}

namespace {
void Modified(TcbBar* Bar) {
  if (Bar->GetBarManager() != nullptr) Bar->GetBarManager()->DesignerModified();
}
}  // namespace

void TcbBar::SetAllowClose(bool Value) {
  if (FAllowClose == Value) return;
  FAllowClose = Value;
  if (TcbBarControl* Control = GetControl(); Control != nullptr && GetDockingStyle() == dsNone)
    Control->RecalcBar();
}

void TcbBar::SetAllowQuickCustomizing(bool Value) {
  if (FAllowQuickCustomizing == Value) return;
  FAllowQuickCustomizing = Value;
  if (TcbBarControl* Control = GetControl();
      Control != nullptr && GetBarManager() != nullptr && GetBarManager()->GetStyle() != bmsStandard)
    Control->RecalcBar();
}

void TcbBar::SetBorderStyle(TcbBarBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  if (TcbBarControl* Control = GetControl()) Control->FrameChanged();
}

void TcbBar::SetCaption(const std::string& Value) {
  if (FCaption == Value) return;
  TcbBarManager* Manager = GetBarManager();
  // Captions are unique among a manager's bars; a taken one is refused.
  if (Manager != nullptr && Manager->BarByCaption(Value) != nullptr) return;
  FCaption = Value;
  if (TcbBarControl* Control = GetControl()) Control->CaptionChanged();
  if (FName.empty() && Manager != nullptr && !Manager->IsLoading())
    FName = Manager->BarByName(Value) == nullptr ? Value : GetBars()->UniqueBarName(Value);
  Modified(this);
}

void TcbBar::SetDockControl(TcbBarDockControl* Value) {
  TcbBarManager* Manager = GetBarManager();
  if (Value != nullptr && Value->GetBarManager() != Manager) return;
  if (Value == FDockControl) return;
  if (Manager != nullptr && Manager->IsLoading()) {
    FLoadedDockControl = Value;
    return;
  }
  // Placing the window in the new site comes with the dock sites' layout.
  const TcbBarDockingStyle Remembered = GetDockingStyle();
  FDockControl = Value;
  if (!FDockGuard) {
    FDockGuard = true;
    FDockingStyle = Value != nullptr ? Value->DockingStyle() : Remembered;
    FDockGuard = false;
    if (Manager != nullptr) Manager->DoBarDockingStyleChange(this);
  }
}

void TcbBar::SetDockedDockControl(TcbBarDockControl* Value) {
  if (Value != nullptr && Value->GetBarManager() != GetBarManager()) return;
  if (FDockedDockControl == Value) return;
  FDockedDockControl = Value;
  Modified(this);
}

TcbBarDockingStyle TcbBar::GetDockedDockingStyle() const {
  return FDockedDockControl != nullptr ? FDockedDockControl->DockingStyle() : FDockedDockingStyle;
}

void TcbBar::SetDockedDockingStyle(TcbBarDockingStyle Value) { FDockedDockingStyle = Value; }

void TcbBar::SetDockedLeft(Integer Value) {
  FDockedLeft = Value < 0 ? 0 : Value;
  Modified(this);
}

void TcbBar::SetDockedTop(Integer Value) {
  FDockedTop = Value < 0 ? 0 : Value;
  Modified(this);
}

TcbBarDockingStyle TcbBar::GetDockingStyle() const {
  return FDockControl != nullptr ? FDockControl->DockingStyle() : FDockingStyle;
}

void TcbBar::SetDockingStyle(TcbBarDockingStyle Value) {
  TcbBarManager* Manager = GetBarManager();
  if (Manager != nullptr && Manager->IsLoading()) {
    FLoadedDockingStyle = Value;
    return;
  }
  // Moving a shown window comes with the dock sites' layout.
  FDockingStyle = Value;
  if (!FDockGuard) {
    FDockGuard = true;
    FDockControl = nullptr;
    FDockGuard = false;
  }
  FItemLinks->SetShownRecentCount(-1);
  if (!FDockGuard && Manager != nullptr) Manager->DoBarDockingStyleChange(this);
}

void TcbBar::SetFloatLeft(Integer Value) {
  FFloatLeft = Value;
  Modified(this);
}

void TcbBar::SetFloatTop(Integer Value) {
  FFloatTop = Value;
  Modified(this);
}

void TcbBar::SetFloatClientWidth(Integer Value) {
  FFloatClientWidth = Value;
  Modified(this);
}

void TcbBar::SetFloatClientHeight(Integer Value) {
  FFloatClientHeight = Value;
  Modified(this);
}

void TcbBar::SetFont(TFont* Value) { FFont->Assign(Value); }

void TcbBar::FontChanged(TObject* Sender) {
  FUseOwnFont = true;
  if (FFontHandle != nullptr) DeleteObject(FFontHandle);
  FFontHandle = CopyFontHandle(FFont->GetHandle());
  if (TcbBarControl* Control = GetControl()) {
    Control->GetFont()->Assign(FFont);
    Control->Perform(CM_FONTCHANGED, 0, 0);
  }
}

void TcbBar::SetHidden(bool Value) {
  FHidden = Value;
  Modified(this);
}

void TcbBar::SetIsMainMenu(bool Value) {
  if (FIsMainMenu == Value) return;
  TcbBarManager* Manager = GetBarManager();
  bool Saved = false;
  if (Manager != nullptr) {
    Saved = Manager->GetLockUpdate();
    Manager->SetLockUpdate(true);
  }
  try {
    if (Value && Manager != nullptr && Manager->GetMainMenuBar() != nullptr)
      Manager->GetMainMenuBar()->SetIsMainMenu(false);
    FIsMainMenu = Value;
    if (Value) {
      if (Manager != nullptr) Manager->SetMainMenuBar(this);
      SetWholeRow(true);
      SetMultiLine(true);
    } else {
      if (Manager != nullptr && Manager->GetMainMenuBar() == this) Manager->SetMainMenuBar(nullptr);
      SetMultiLine(false);
      SetWholeRow(false);
    }
  } catch (...) {
    if (Manager != nullptr) Manager->SetLockUpdate(Saved);
    throw;
  }
  if (Manager != nullptr) Manager->SetLockUpdate(Saved);
}

void TcbBar::SetMultiLine(bool Value) {
  if (FMultiLine == Value || (!Value && FIsMainMenu)) return;
  FMultiLine = Value;
  if (TcbBarControl* Control = GetControl(); Control != nullptr && GetDockingStyle() != dsNone)
    Control->RecalcBar();
}

void TcbBar::SetRotateWhenVertical(bool Value) {
  if (FRotateWhenVertical == Value) return;
  FRotateWhenVertical = Value;
  if (TcbBarControl* Control = GetControl()) Control->Perform(CM_FONTCHANGED, 0, 0);
}

void TcbBar::SetShowMark(bool Value) {
  if (FShowMark == Value) return;
  FShowMark = Value;
  if (TcbBarControl* Control = GetControl()) Control->RecalcBar();
}

void TcbBar::SetSizeGrip(bool Value) {
  if (FSizeGrip == Value) return;
  FSizeGrip = Value;
  if (TcbBarControl* Control = GetControl(); Control != nullptr && BottomNoBorder()) Control->FrameChanged();
}

void TcbBar::SetUseOwnFont(bool Value) {
  if (Value) {
    FUseOwnFont = true;
    return;
  }
  if (GetBarManager() != nullptr) FFont->Assign(GetBarManager()->GetFont());
  if (FFontHandle != nullptr) DeleteObject(FFontHandle);
  FFontHandle = nullptr;
  FUseOwnFont = false;
}

void TcbBar::SetUseRecentItems(bool Value) {
  if (FUseRecentItems == Value) return;
  FUseRecentItems = Value;
  FItemLinks->SetUseRecentItems(Value);
  if (TcbBarControl* Control = GetControl()) Control->RecalcBar();
}

void TcbBar::SetUseRestSpace(bool Value) {
  if (FUseRestSpace == Value) return;
  FUseRestSpace = Value;
  if (TcbBarControl* Control = GetControl()) Control->RecalcBar();
}

void TcbBar::SetVisible(bool Value) {
  TcbBarManager* Manager = GetBarManager();
  if ((Value && Manager != nullptr && Manager->IsDestroying()) || Value == FVisible) return;
  if (Manager != nullptr && Manager->IsLoading()) {
    FLoadedVisible = Value;
    return;
  }
  // The bar's toolbar window is made and placed with the dock sites'
  // layout; until then visibility is only recorded.
  FVisible = Value;
  if (Manager != nullptr && !Manager->IsDestroying() && Manager->OnBarVisibleChange)
    Manager->OnBarVisibleChange(Manager, this);
  if (Manager != nullptr && (GetBars() == nullptr || !GetBars()->GetRestoringLayout()))
    Manager->DesignerModified();
}

void TcbBar::SetWholeRow(bool Value) { FWholeRow = Value; }

void TcbBar::SetLockUpdate(bool Value) {
  if (FLockUpdate == Value) return;
  FLockUpdate = Value;
  if (!Value)
    if (TcbBarControl* Control = GetControl()) Control->RecalcBar();
}

void TcbBar::SetDockingParams(TcbBarDockingStyle Style, TcbDockControl* DockControl) {
  auto* Placed = DockControl != nullptr && !DockControl->IsSideDock()
                     ? dynamic_cast<TcbBarDockControl*>(DockControl)
                     : nullptr;
  if (Style == GetDockingStyle() || (Placed != nullptr && Placed != FDockControl))
    SetDockControl(Placed);
  else
    SetDockingStyle(Style);
}

bool TcbBar::CloseButtonVisible() const { return FAllowClose && !FIsMainMenu; }

bool TcbBar::FlatStyle() const { return GetBarManager() != nullptr && GetBarManager()->IsFlat(); }

bool TcbBar::BottomNoBorder() const { return FBorderStyle == bbsNone && GetDockingStyle() == dsBottom; }

bool TcbBar::SizeGripVisible() const {
  // Whether the window reaches the form's bottom edge is known once
  // windows are placed.
  return BottomNoBorder() && FSizeGrip;
}

Integer TcbBar::BorderSizeX(TcbBarDockingStyle Style) const {
  // Measured with the toolbar windows' non-client areas.
  return 0;
}

Integer TcbBar::BorderSizeY(TcbBarDockingStyle Style) const {
  // Measured with the toolbar windows' non-client areas.
  return 0;
}

bool TcbBar::FindShortCut(TShortCut ShortCut) {
  // Shortcuts are run by the keyboard hook, which comes later.
  return false;
}

void TcbBar::Reset() {
  // Resetting needs the form's stored description, read with layouts.
}

void TcbBar::ResetWithConfirmation() {
  // Resetting needs the form's stored description, read with layouts.
}

void TcbBar::AddDetachingSubItem(TCustomcbBarSubItem* SubItem) {
  if (std::find(FDetachingSubItems.begin(), FDetachingSubItems.end(), SubItem) == FDetachingSubItems.end())
    FDetachingSubItems.push_back(SubItem);
}

void TcbBar::RemoveDetachingSubItem(TCustomcbBarSubItem* SubItem) {
  auto It = std::find(FDetachingSubItems.begin(), FDetachingSubItems.end(), SubItem);
  if (It != FDetachingSubItems.end()) FDetachingSubItems.erase(It);
}

void TcbBar::Assign(TPersistent* Source) {
  auto* Other = dynamic_cast<TcbBar*>(Source);
  if (Other == nullptr) {
    TCollectionItem::Assign(Source);
    return;
  }
  SetAllowClose(Other->FAllowClose);
  SetAllowCustomizing(Other->FAllowCustomizing);
  SetAllowQuickCustomizing(Other->FAllowQuickCustomizing);
  SetAllowReset(Other->FAllowReset);
  SetCaption(Other->FCaption);
  SetDockedDockControl(Other->FDockedDockControl);
  SetDockedDockingStyle(Other->FDockedDockingStyle);
  SetDockedLeft(Other->FDockedLeft);
  SetDockedTop(Other->FDockedTop);
  SetFloatLeft(Other->FFloatLeft);
  SetFloatTop(Other->FFloatTop);
  SetFloatClientWidth(Other->FFloatClientWidth);
  SetFloatClientHeight(Other->FFloatClientHeight);
  SetHidden(Other->FHidden);
  SetIsMainMenu(Other->FIsMainMenu);
  SetItemLinks(Other->FItemLinks);
  SetNotDocking(Other->FNotDocking);
  SetOneOnRow(Other->FOneOnRow);
  SetRotateWhenVertical(Other->FRotateWhenVertical);
  SetRow(Other->FRow);
  SetWholeRow(Other->FWholeRow);
  SetDockingParams(Other->GetDockingStyle(), Other->FDockControl);
  SetUseRecentItems(Other->FUseRecentItems);
  SetUseRestSpace(Other->FUseRestSpace);
  SetFont(Other->FFont);
  SetUseOwnFont(Other->FUseOwnFont);
  SetVisible(Other->FVisible);
}

// --- TcbBars -----------------------------------------------------------------------------------

TcbBars::TcbBars(TcbBarManager* ABarManager) : TCollection(TcbBar::StaticClass()), FBarManager(ABarManager) {
  // Top and bottom sites are aligned first, so they span the form's width
  // and the left and right ones lie between them.
  for (TcbBarDockingStyle Style : {dsLeft, dsTop, dsRight, dsBottom}) {
    auto* Dock = new TcbDockControl(nullptr, Style, ABarManager);
    FDockControls[Style] = Dock;
    if (ABarManager != nullptr && ABarManager->GetOwnerForm() != nullptr)
      Dock->SetParent(ABarManager->GetOwnerForm());
  }
}

TcbBars::~TcbBars() {
  for (TcbDockControl*& Dock : FDockControls) {
    TcbDockControl* Going = Dock;
    Dock = nullptr;
    delete Going;
  }
  BeginUpdate();
  Clear();
}

TcbBar* TcbBars::Add() { return static_cast<TcbBar*>(TCollection::Add()); }

TcbBar* TcbBars::GetItem(Integer Index) const { return static_cast<TcbBar*>(TCollection::GetItem(Index)); }

TPersistent* TcbBars::GetOwner() { return FBarManager; }

TcbDockControl* TcbBars::GetDockControl(TcbBarDockingStyle Style) const {
  return Style == dsNone ? nullptr : FDockControls[Style];
}

void TcbBars::ClearDockControl(TcbDockControl* DockControl) {
  for (TcbDockControl*& Dock : FDockControls)
    if (Dock == DockControl) Dock = nullptr;
}

std::string TcbBars::UniqueBarName(const std::string& Base) const {
  for (Integer n = 1;; ++n) {
    const std::string Name = Base + std::to_string(n);
    if (FBarManager == nullptr || FBarManager->BarByName(Name) == nullptr) return Name;
  }
}

}  // namespace toolbars
