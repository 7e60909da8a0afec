// TcbBar and TcbBars: the bars of a manager and their collection with the
// four side dock sites of the form.
#include "toolbars/bar.h"

#include <algorithm>
#include <set>

#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/user.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_draw.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_popup_menu.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/dock_control.h"
#include "platform/rtl/free_watch.h"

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
    // OnBarAdd may free the manager's form.
    plat::TFreeWatch ManagerWatch(Manager);
    if (Manager->OnBarAdd) Manager->OnBarAdd(Manager, this);
    if (!ManagerWatch.Freed()) Manager->DesignerModified();
  }
}

TcbBar::~TcbBar() {
  FDestroying = true;
  TcbBarManager* Manager = GetBarManager();
  bool ManagerWent = false;
  if (Manager != nullptr && !Manager->IsDestroying()) {
    Manager->DesignerModified();
    // OnBarDelete may free the manager, or its form: the bar's window and
    // the manager's lists went with it, and nothing of them is touched.
    ManagerWent = !Survives(Manager, [&] {
      if (Manager->OnBarDelete) Manager->OnBarDelete(Manager, this);
    });
    if (ManagerWent) Manager = nullptr;
  }
  if (!ManagerWent) {
    SetVisible(false);
    if (Manager != nullptr)
      if (std::vector<TcbBar*>* Pending = Manager->GetPendingVisibleBars())
        Pending->erase(std::remove(Pending->begin(), Pending->end(), this), Pending->end());
  }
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
  if (FBorderStyle == Value || Value > bbsSingle) return;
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
  // While loading the site may not know its manager yet (references are
  // set in the order they were read): it is checked when the manager's
  // Loaded applies it.
  if (Manager != nullptr && Manager->IsLoading()) {
    FLoadedDockControl = Value;
    return;
  }
  if (Value != nullptr && Value->GetBarManager() != Manager) return;
  if (Value == FDockControl) return;
  const TcbBarDockingStyle Remembered = GetDockingStyle();
  // A shown bar moves by being hidden and shown again: a new window in the
  // new place.
  TcbBarControl* Window = GetControl();
  const bool Replace = !FDockGuard && Window != nullptr &&
                       ((Value != nullptr && Value != Window->GetDockControl()) ||
                        (Value == nullptr && Remembered != dsNone && Window->GetDockControl() != nullptr &&
                         !Window->GetDockControl()->IsSideDock()));
  if (Replace) SetVisible(false);
  FDockControl = Value;
  FItemLinks->SetShownRecentCount(-1);
  if (!FDockGuard) {
    FDockGuard = true;
    try {
      SetDockingStyle(Value != nullptr ? Value->DockingStyle() : Remembered);
    } catch (...) {
      FDockGuard = false;
      throw;
    }
    FDockGuard = false;
  }
  if (Replace) SetVisible(true);
  if (TcbBarControl* Control = GetControl()) Control->SetDockingParams(GetDockingStyle(), RealDockControl());
  if (!FDockGuard && Manager != nullptr) Manager->DoBarDockingStyleChange(this);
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

void TcbBar::SetDockedDockingStyle(TcbBarDockingStyle Value) {
  if (Value <= dsBottom) FDockedDockingStyle = Value;
}

namespace {

// The largest client size of a floating window.
constexpr Integer kMaxFloatClientSize = 30000;

// Places and sizes are stored (and read back from layouts, which are
// outside data) within the range of the virtual screen: a place within its
// extent, a floating window hanging off it by no more than it can be wide,
// so that no sum of a place and a size overflows.
TRect VirtualScreen() {
  const Integer X = GetSystemMetrics(SM_XVIRTUALSCREEN), Y = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return TRect{X, Y, X + GetSystemMetrics(SM_CXVIRTUALSCREEN), Y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

Integer FloatPlace(Integer Value, Integer Low, Integer High) {
  return std::clamp<Integer>(Value, Low - kMaxFloatClientSize, High);
}

// A floating window's client size stays within what a window can be; a bar
// without a window keeps 0 (never floated: its natural size).
Integer FloatSize(const TcbBar* Bar, Integer Value) {
  return std::clamp<Integer>(Value, Bar->GetControl() != nullptr ? 10 : 0, kMaxFloatClientSize);
}

}  // namespace

void TcbBar::SetDockedLeft(Integer Value) {
  FDockedLeft = std::clamp<Integer>(Value, 0, VirtualScreen().Width());
  Modified(this);
}

void TcbBar::SetDockedTop(Integer Value) {
  FDockedTop = std::clamp<Integer>(Value, 0, VirtualScreen().Height());
  Modified(this);
}

TcbBarDockingStyle TcbBar::GetDockingStyle() const {
  return FDockControl != nullptr ? FDockControl->DockingStyle() : FDockingStyle;
}

void TcbBar::SetDockingStyle(TcbBarDockingStyle Value) {
  if (Value > dsBottom) return;
  TcbBarManager* Manager = GetBarManager();
  if (Manager != nullptr && Manager->IsLoading()) {
    FLoadedDockingStyle = Value;
    return;
  }
  TcbBarControl* Window = GetControl();
  const bool Replace = !FDockGuard && Window != nullptr && Value != Window->GetDockingStyle();
  if (Replace) SetVisible(false);
  FDockingStyle = Value;
  if (!FDockGuard) {
    FDockGuard = true;
    FDockControl = nullptr;
    FDockGuard = false;
  }
  FItemLinks->SetShownRecentCount(-1);
  if (Replace) {
    SetVisible(true);
    if (TcbBarControl* Control = GetControl()) Control->SetDockingParams(Value, RealDockControl());
  }
  if (!FDockGuard && Manager != nullptr) Manager->DoBarDockingStyleChange(this);
}

void TcbBar::SetFloatLeft(Integer Value) {
  const TRect Virtual = VirtualScreen();
  FFloatLeft = FloatPlace(Value, Virtual.Left, Virtual.Right);
  Modified(this);
}

void TcbBar::SetFloatTop(Integer Value) {
  const TRect Virtual = VirtualScreen();
  FFloatTop = FloatPlace(Value, Virtual.Top, Virtual.Bottom);
  Modified(this);
}

void TcbBar::SetFloatClientWidth(Integer Value) {
  FFloatClientWidth = FloatSize(this, Value);
  Modified(this);
}

void TcbBar::SetFloatClientHeight(Integer Value) {
  FFloatClientHeight = FloatSize(this, Value);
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
  if (!Value)
    if (TcbBarControl* Control = GetControl()) Control->StorePosition();
  FVisible = Value;
  if (Value) {
    auto* Window = dynamic_cast<TcbBarControl*>(FItemLinks->CreateBarControl());
    if (Window != nullptr) PlaceWindow(Window);
  } else if (TCustomcbBarControl* Window = FItemLinks->GetBarControl()) {
    delete Window;
  }
  const bool Restoring = GetBars() != nullptr && GetBars()->GetRestoringLayout();
  // OnBarVisibleChange may free this bar or the manager's form: nothing of
  // either is touched after it.
  plat::TFreeWatch ManagerWatch(Manager);
  if (Manager != nullptr && !Manager->IsDestroying() && Manager->OnBarVisibleChange)
    Manager->OnBarVisibleChange(Manager, this);
  if (Manager != nullptr && !ManagerWatch.Freed() && !Restoring) Manager->DesignerModified();
}

void TcbBar::PlaceWindow(TcbBarControl* Window) {
  TcbBarManager* Manager = GetBarManager();
  TCustomForm* Form = Manager != nullptr ? Manager->GetOwnerForm() : nullptr;
  const TcbBarDockingStyle Style = GetDockingStyle();
  TcbDockControl* Site = Style == dsNone ? nullptr : RealDockControl();
  Window->BeginPlacing();
  try {
    if (Site != nullptr) {
      // Docked: into its row at its stored place, shown without
      // activation.
      Window->SetDockingParams(Style, Site);
      Window->SetParent(Site);
      Window->HandleNeeded();
      const TPoint At = Site->HandleAllocated() ? Site->ClientToScreen(TPoint{FDockedLeft, FDockedTop})
                                                : TPoint{FDockedLeft, FDockedTop};
      Site->InsertBar(Window, At, true);
      Window->SetVisible(true);
    } else if (Form != nullptr) {
      // Floating: owned by the form, shown when the form is on screen and
      // active (the manager shows it when the form is activated).
      Window->SetDockingParams(dsNone, nullptr);
      if (Form->HandleAllocated()) Window->SetParentWindow(Form->GetWindowHandle());
      if (Window->HandleAllocated() || Form->HandleAllocated()) {
        Window->HandleNeeded();
        const TPoint Size = Window->GetSizeForStyle(dsNone);
        Window->SetBounds(FFloatLeft, FFloatTop, Size.X, Size.Y);
      }
      const bool FormShown = Form->HandleAllocated() && IsWindowVisible(Form->GetWindowHandle());
      if (FormShown && (GetActiveWindow() == Form->GetWindowHandle() || Manager->IsCustomizing()))
        Window->SetVisible(true);
    }
  } catch (...) {
    Window->EndPlacing();
    throw;
  }
  Window->EndPlacing();
}

void TcbBar::SetWholeRow(bool Value) {
  if (FWholeRow == Value) return;
  FWholeRow = Value;
  // A docked bar is placed anew in its row.
  if (GetControl() != nullptr && GetDockingStyle() != dsNone && FVisible) {
    SetVisible(false);
    SetVisible(true);
  }
}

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
  if (!BottomNoBorder() || !FSizeGrip) return false;
  TcbBarManager* Manager = GetBarManager();
  TCustomForm* Form = Manager != nullptr ? Manager->GetOwnerForm() : nullptr;
  if (Form != nullptr && Form->GetWindowState() == wsMaximized) return false;
  TcbBarControl* Window = GetControl();
  if (Window == nullptr || !Window->HandleAllocated()) return true;
  // The grip sizes the form: the window must reach the bottom of every
  // client area up to the top-level window.
  HWND Wnd = Window->GetWindowHandle();
  while ((GetWindowLong(Wnd, GWL_STYLE) & WS_CHILD) != 0) {
    HWND Parent = ::plat::GetParent(Wnd);
    if (Parent == nullptr) break;
    TRect Bounds, Client;
    GetWindowRect(Wnd, &Bounds);
    GetClientRect(Parent, &Client);
    MapWindowPoints(Parent, nullptr, reinterpret_cast<POINT*>(&Client), 2);
    if (Bounds.Bottom != Client.Bottom) return false;
    Wnd = Parent;
  }
  return true;
}

Integer TcbBar::BorderSizeX(TcbBarDockingStyle Style) const {
  TcbBarManager* Manager = GetBarManager();
  if (Manager == nullptr) return 0;
  if (Style == dsNone) return 2 * Manager->FrameWidth() + (FlatStyle() ? 2 : 8);
  if (FBorderStyle == bbsNone) return SizeGripVisible() ? GetSystemMetrics(SM_CXHSCROLL) : 0;
  return Style == dsTop || Style == dsBottom ? Manager->GetGripSize() + 4 : 4;
}

Integer TcbBar::BorderSizeY(TcbBarDockingStyle Style) const {
  TcbBarManager* Manager = GetBarManager();
  if (Manager == nullptr) return 0;
  if (Style == dsNone) return GetSystemMetrics(SM_CYSMCAPTION) + 2 * Manager->FrameHeight() + (FlatStyle() ? 2 : 3);
  if (FBorderStyle == bbsNone) return BottomNoBorder() ? 2 : 0;
  return Style == dsLeft || Style == dsRight ? Manager->GetGripSize() + 4 : 4;
}

namespace {

// Runs the first enabled, clickable command with ShortCut among the
// available links, their sub-menus and drop-down menus, depth first. A
// sub-menu or popup menu already entered is not entered again, so a menu
// that holds its own opener ends the search instead of recursing.
bool FindShortCutIn(TcbBarItemLinks* Links, TShortCut ShortCut, std::set<const void*>& Entered) {
  Links->UpdateActions();
  std::vector<TcbBarItemLink*> Available;
  for (Integer i = 0; i < Links->AvailableItemCount(); ++i) Available.push_back(Links->AvailableItems(i));
  for (TcbBarItemLink* Link : Available) {
    TcbBarItem* Item = Link->GetItem();
    if (Item == nullptr || !Item->GetEnabled()) continue;
    if (auto* SubItem = dynamic_cast<TCustomcbBarSubItem*>(Item)) {
      if (Entered.insert(SubItem).second && FindShortCutIn(SubItem->GetItemLinks(), ShortCut, Entered))
        return true;
      continue;
    }
    if (Item->CanClicked() && Item->GetShortCut() == ShortCut) {
      Item->DirectClick();
      return true;
    }
    auto* Button = dynamic_cast<TcbBarButton*>(Item);
    if (Button != nullptr && Button->GetButtonStyle() == bsDropDown && Button->GetDropDownMenu() != nullptr) {
      TcbBarPopupMenu* Menu = Button->GetDropDownMenu();
      if (Entered.insert(Menu).second && FindShortCutIn(Menu->GetItemLinks(), ShortCut, Entered)) return true;
    }
  }
  return false;
}

}  // namespace

bool TcbBar::FindShortCut(TShortCut ShortCut) {
  // Most keys typed (arrows, letters in an edit) belong to no command.
  if (!AnyItemHasShortCut(ShortCut)) return false;
  std::set<const void*> Entered;
  return FindShortCutIn(FItemLinks, ShortCut, Entered);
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
  // Copying the links, the docking and the row (a shown bar is placed
  // anew) fires the manager's handlers (OnItemLinkDelete, OnItemLinkChange,
  // OnBarDockingStyleChange, OnBarVisibleChange), which may free this bar
  // or the source (with their managers or forms): the copy ends with the
  // first of them that goes.
  const TFreeMark Mine(FreeMarks()), Theirs(Other->FreeMarks());
  const auto Gone = [&] { return Mine.Freed() || Theirs.Freed(); };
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
  if (Gone()) return;
  SetItemLinks(Other->FItemLinks);
  if (Gone()) return;
  SetNotDocking(Other->FNotDocking);
  SetOneOnRow(Other->FOneOnRow);
  SetRotateWhenVertical(Other->FRotateWhenVertical);
  SetRow(Other->FRow);
  SetWholeRow(Other->FWholeRow);
  if (Gone()) return;
  SetDockingParams(Other->GetDockingStyle(), Other->FDockControl);
  if (Gone()) return;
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
  TCustomForm* Form = ABarManager != nullptr ? ABarManager->GetOwnerForm() : nullptr;
  for (TcbBarDockingStyle Style : {dsLeft, dsTop, dsRight, dsBottom}) {
    auto* Dock = new TcbDockControl(nullptr, Style, ABarManager);
    FDockControls[Style] = Dock;
    if (Form == nullptr) continue;
    // The sites are the form's outermost strips, around its own aligned
    // panels. The form places controls of one alignment by their position,
    // equal positions in z order, so each site stands at its own edge and is
    // ordered to win a tie there before the form lays them out again.
    Form->DisableAlign();
    try {
      const bool Right = Style == dsRight, Bottom = Style == dsBottom;
      Dock->SetBounds(Right ? Form->GetClientWidth() - Dock->GetWidth() : 0,
                      Bottom ? Form->GetClientHeight() - Dock->GetHeight() : 0, Dock->GetWidth(), Dock->GetHeight());
      Dock->SetParent(Form);
      if (Right || Bottom)
        Dock->BringToFront();
      else
        Dock->SendToBack();
    } catch (...) {
      Form->EnableAlign();
      throw;
    }
    Form->EnableAlign();
  }
}

TcbBars::~TcbBars() {
  for (TcbDockControl*& Dock : FDockControls) {
    TcbDockControl* Going = Dock;
    Dock = nullptr;
    delete Going;
  }
  BeginUpdate();
  // A bar whose OnBarDelete frees the manager is in its own destructor
  // already: it leaves, the rest are freed.
  for (Integer i = GetCount() - 1; i >= 0; --i)
    if (TcbBar* Bar = GetItem(i); Bar->FDestroying) Bar->SetCollection(nullptr);
  Clear();
}

void TcbBars::SetRestoringLayout(bool Value) {
  FRestoringLayout = Value;
  if (Value || FBarManager == nullptr) return;
  for (Integer i = 0; i < FBarManager->GetDockControlCount(); ++i)
    FBarManager->GetDockControl(i)->RemoveEmptyRows();
}

TcbBar* TcbBars::Add() { return static_cast<TcbBar*>(TCollection::Add()); }

TcbBar* TcbBars::GetItem(Integer Index) const { return static_cast<TcbBar*>(TCollection::GetItem(Index)); }

bool TcbBars::Contains(const TcbBar* Bar) const {
  for (Integer i = 0; i < GetCount(); ++i)
    if (GetItem(i) == Bar) return true;
  return false;
}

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
