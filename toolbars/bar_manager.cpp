// TcbBarManager: construction with its owner checks, the published
// options and their side effects, button metrics, brushes and fonts, the
// item list, the update lock, Loaded and the destructor.
#include "toolbars/bar_manager.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/forms/img_list.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/numeric.h"
#include "platform/rtl/resources.h"
#include "platform/rtl/sysutils.h"
#include "platform/user/metrics.h"
#include "platform/user/paint.h"
#include "platform/user/settings.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_customizing_form.h"
#include "toolbars/bar_draw.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_item_control.h"
#include "toolbars/bar_layout_store.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_popup_menu.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/dock_control.h"
#include "platform/rtl/free_watch.h"
#include "toolbars/internal/globals.h"
#include "toolbars/toolbars_messages.h"

namespace toolbars {

using namespace plat;

namespace {

// A nil owner stands for the application's main form.
TComponent* ManagerOwner(TComponent* AOwner) {
  // Without this, a manager created with no owner would get none; the constructor then still needs
  // the result to be a form, so a nil owner with no main form fails there.
  if (AOwner == nullptr && Application != nullptr) return Application->GetMainForm();
  return AOwner;
}

// Restores the manager's update lock when it goes out of scope.
class TLockUpdateGuard {
 public:
  // Saves the lock state the manager had before, then locks; nested guards each put back the state
  // they found, so only the outermost one really unlocks.
  explicit TLockUpdateGuard(TcbBarManager* Manager)
      : FManager(Manager), FSaved(Manager->GetLockUpdate()) {
    Manager->SetLockUpdate(true);
  }
  TLockUpdateGuard(const TLockUpdateGuard&) = delete;
  TLockUpdateGuard& operator=(const TLockUpdateGuard&) = delete;
  // Runs on normal exit and on a throw alike, so the manager's dock sites and bars never stay with
  // redraw switched off.
  ~TLockUpdateGuard() { FManager->SetLockUpdate(FSaved); }

 private:
  TcbBarManager* FManager;
  bool FSaved;
};

// Calls Proc for every live bar window of Manager, re-checking each window
// before the call.
void ForEachBarControl(TcbBarManager* Manager, const std::function<void(TCustomcbBarControl*)>& Proc) {
  // LiveBarControls spans every manager's windows; the manager check keeps only this one's, and
  // the alive check drops windows that an earlier call to Proc destroyed.
  for (TCustomcbBarControl* Control : LiveBarControls())
    if (IsBarControlAlive(Control) && Control->GetBarManager() == Manager) Proc(Control);
}

}  // namespace

// Process-wide registry of managers; nil before CreateBarManagerList and after FreeBarManagers,
// and the functions below do nothing while it is nil.
TcbBarManagerList* BarManagers = nullptr;

// The list, for the unit's start-up and shutdown.
namespace internal {

// Must run before any manager is built, or AddBarManager returns without registering it and
// GetBarManagerByForm finds nothing.
void CreateBarManagerList() { BarManagers = new TcbBarManagerList(); }

void FreeBarManagers() { FreeAndNil(BarManagers); }

}  // namespace internal

// --- TcbBarManagerList ------------------------------------------------------

PLAT_IMPLEMENT_CLASS(TcbBarManagerList, TObject, nullptr)

TcbBarManagerList::TcbBarManagerList() : FList(new TList()) {}

TcbBarManagerList::~TcbBarManagerList() {
  // Each manager removes itself from the list as it goes.
  while (FList->GetCount() > 0) {
    // The last manager is taken off the list before it is deleted, so its own RemoveBarManager
    // call finds it already gone and the loop always makes progress.
    auto* Manager = static_cast<TcbBarManager*>(FList->Last());
    FList->Delete(FList->GetCount() - 1);
    delete Manager;
  }
  delete FList;
}

Integer TcbBarManagerList::GetCount() const { return FList->GetCount(); }

TcbBarManager* TcbBarManagerList::GetManager(Integer Index) const {
  if (Index < 0 || Index >= FList->GetCount()) return nullptr;
  return static_cast<TcbBarManager*>(FList->Get(Index));
}

// Returns the first fully constructed manager in list order that is customising, or nil; managers
// still in their constructor or destructor are skipped.
TcbBarManager* TcbBarManagerList::CustomizingManager() const {
  for (Integer i = 0; i < FList->GetCount(); ++i) {
    auto* Manager = static_cast<TcbBarManager*>(FList->Get(i));
    if (Manager->IsConstructed() && Manager->IsCustomizing()) return Manager;
  }
  return nullptr;
}

Integer TcbBarManagerList::IndexOf(TcbBarManager* Manager) const {
  return FList->IndexOf(Manager);
}

void AddBarManager(TcbBarManager* Manager) {
  if (BarManagers == nullptr) return;
  // Registers a manager once; a second call leaves the list as it is but still reaches the hint
  // window and hook set-up.
  if (BarManagers->FList->IndexOf(Manager) < 0) BarManagers->FList->Add(Manager);
  internal::CreateBarHintWindow();
  internal::InstallBarHooks();
}

void RemoveBarManager(TcbBarManager* Manager) {
  if (BarManagers == nullptr) return;
  BarManagers->FList->Remove(Manager);
  // The hooks and the hint window outlive every manager but the last; they go only when the list
  // becomes empty.
  if (BarManagers->FList->GetCount() > 0) return;
  internal::RemoveBarHooks();
  internal::FreeBarHintWindow();
}

// Linear search; a nil component or a missing registry gives nil, as does a manager whose
// FConstructed is false.
TcbBarManager* GetBarManagerByForm(TComponent* Component) {
  if (Component == nullptr || BarManagers == nullptr) return nullptr;
  for (Integer i = 0; i < BarManagers->GetCount(); ++i) {
    TcbBarManager* Manager = BarManagers->GetManager(i);
    if (Manager->IsConstructed() && Manager->GetOwnerForm() == Component) return Manager;
  }
  return nullptr;
}

void BarManagerModified(TcbBarManager* Manager) {
  if (Manager != nullptr) Manager->DesignerModified();
}

// --- TcbBarManager -----------------------------------------------------------

PLAT_IMPLEMENT_CLASS(TcbBarManager, TComponent, NewComponent<TcbBarManager>)

TcbBarManager::TcbBarManager(TComponent* AOwner) : TComponent(ManagerOwner(AOwner)) {
  // Set while the owner checks run; the destructor returns at once while it is true, so a manager
  // rejected here skips the whole teardown below.
  FCreateFailed = true;
  auto* Form = dynamic_cast<TCustomForm*>(GetOwner());
  // The owner (after a nil owner is mapped to the main form) must be a form; any other kind of
  // component raises with string kStrManagerOwnerMustBeForm.
  if (Form == nullptr) throw Exception(LoadStr(kStrManagerOwnerMustBeForm));
  // A second constructed manager on the same form raises; this manager is not registered yet, so
  // the search cannot find itself.
  if (GetBarManagerByForm(Form) != nullptr) throw Exception(LoadStr(kStrOneManagerPerForm));
  FOwnerForm = Form;
  FCreateFailed = false;
  // The hooks and the hint window exist before the rest of the manager;
  // they skip it until it is constructed.
  AddBarManager(this);

  // Cached once; FDesigning later decides whether hidden items are listed, whether SetName renames
  // items and whether Loaded reads the registry or an INI file.
  FDesigning = GetComponentState().Contains(csDesigning);
  FCategories = new TcbBarManagerCategories(this);
  // While loading, the stream brings the categories, so the default category is added only for a
  // manager made in code.
  if (!IsLoading()) FCategories->Add(LoadStr(kStrDefaultCategory));
  FCategories->OnChange = TNotifyEvent(this, &TcbBarManager::CategoriesChanged);
  FBars = new TcbBars(this);
  FDockColor = clBtnFace;
  FFont = new TFont();
  FFont->OnChange = TNotifyEvent(this, &TcbBarManager::FontChanged);
  FHelpButtonGlyph = new TBitmap();
  FHelpButtonGlyph->OnChange = TNotifyEvent(this, &TcbBarManager::HelpButtonGlyphChanged);
  FImagesChangeLink = new TChangeLink();
  FImagesChangeLink->OnChange = TNotifyEvent(this, &TcbBarManager::ImagesChanged);
  FLargeImagesChangeLink = new TChangeLink();
  FLargeImagesChangeLink->OnChange = TNotifyEvent(this, &TcbBarManager::LargeImagesChanged);
  FHotImagesChangeLink = new TChangeLink();
  FHotImagesChangeLink->OnChange = TNotifyEvent(this, &TcbBarManager::HotImagesChanged);
  // Uses the default FMostRecentItemsPercents; SetMostRecentItemsPercents recomputes it later.
  CalcInitialUseCount();
  FPopupMenuLinks = new TcbBarPopupMenuLinks(this);
  // A fixed mid-grey brush, freed only in the destructor.
  FMidGrayBrush = CreateSolidBrush(0x808080);
  // SetStyle returns at once when the style already equals bmsEnhanced, so the button metrics are
  // computed here first rather than left to it.
  CalcButtonMetrics();
  SetStyle(bmsEnhanced);
  SetUseSystemFont(true);
  CreateBrushes();
  // From here on the manager is visible to CustomizingManager and GetBarManagerByForm.
  FConstructed = true;
}

TcbBarManager::~TcbBarManager() {
  if (FCreateFailed) return;
  // FConstructed goes false first, so CustomizingManager and GetBarManagerByForm pass over this
  // manager during the rest of the teardown.
  FConstructed = false;
  // The bar windows the manager owns reach back into it as they go: they
  // go while it is still whole.
  Destroying();
  internal::HintManagerGone(this);
  DestroyComponents();
  if (FDragMenuWindow != nullptr) DestroyWindow(FDragMenuWindow);
  FDragMenuWindow = nullptr;
  SetCustomizing(false);
  DestroyBrushes();
  // Popup menus are taken off the list before deletion, so a menu that calls RemovePopupMenu as it
  // goes finds nothing to remove.
  while (!FPopupMenus.empty()) {
    TcbBarPopupMenu* Menu = FPopupMenus.back();
    FPopupMenus.pop_back();
    delete Menu;
  }
  DeleteObject(FMidGrayBrush);
  FMidGrayBrush = nullptr;
  FreeAndNil(FImagesChangeLink);
  FreeAndNil(FLargeImagesChangeLink);
  FreeAndNil(FHotImagesChangeLink);
  FreeAndNil(FHelpButtonGlyph);
  // Groups go from the last one back.
  while (!FGroups.empty()) {
    TcbBarGroup* Group = FGroups.back();
    delete Group;  // leaves the list itself
    // Pops only when the deleted group is still last, so a group that took itself out is not
    // popped a second time and the loop still ends when one did not.
    if (!FGroups.empty() && FGroups.back() == Group) FGroups.pop_back();
  }
  // Detached first, so freeing the font cannot call FontChanged on a half-destroyed manager.
  FFont->OnChange = nullptr;
  FreeAndNil(FFont);
  if (FMenuFontHandle != nullptr) DeleteObject(FMenuFontHandle);
  FMenuFontHandle = nullptr;
  FreeAndNil(FBars);
  FDockControls.clear();
  DestroyItems();
  // Comes after the items are gone; if this was the last manager, the hooks and the hint window
  // are removed here as well.
  RemoveBarManager(this);
  FreeAndNil(FCategories);
  delete FPendingVisibleBars;
  FPendingVisibleBars = nullptr;
  FreeAndNil(FPopupMenuLinks);
}

bool TcbBarManager::IsLoading() const { return GetComponentState().Contains(csLoading); }
bool TcbBarManager::IsDestroying() const { return GetComponentState().Contains(csDestroying); }

TcbBarControl* TcbBarManager::MainMenuControl() const {
  return FMainMenuBar != nullptr ? FMainMenuBar->GetControl() : nullptr;
}

// The flat style uses a fixed three-pixel frame; the other styles follow the system's sizing-frame
// metrics.
Integer TcbBarManager::FrameWidth() const {
  return FStyle == bmsFlat ? 3 : GetSystemMetrics(SM_CXSIZEFRAME);
}

Integer TcbBarManager::FrameHeight() const {
  return FStyle == bmsFlat ? 3 : GetSystemMetrics(SM_CYSIZEFRAME);
}

HWND TcbBarManager::CaptureWindow() const {
  // Order of choice: the customising form while customising, then the application window if it is
  // visible, then the owner form, else nil.
  if (FCustomizing && CustomizingForm() != nullptr) return CustomizingForm()->GetHandle();
  if (Application != nullptr) {
    HWND AppWnd = Application->GetHandle();
    if (AppWnd != nullptr && IsWindowVisible(AppWnd)) return AppWnd;
  }
  return FOwnerForm != nullptr ? FOwnerForm->GetHandle() : nullptr;
}

// --- Items ------------------------------------------------------------------------

TcbBarItem* TcbBarManager::GetItem(Integer Index) const {
  if (Index < 0 || Index >= GetItemCount()) return nullptr;
  return FItems[size_t(Index)];
}

Integer TcbBarManager::IndexOfItem(TcbBarItem* Item) const {
  // The set rejects foreign items without the linear search, so only items of this manager pay for
  // the std::find.
  if (FItemSet.count(Item) == 0) return -1;
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  return It == FItems.end() ? -1 : Integer(It - FItems.begin());
}

namespace {

// An item name's key: SameText's case folding, ASCII letters only.
std::string ItemNameKey(const std::string& Name) { return LowerCase(Name); }

}  // namespace

TcbBarItem* TcbBarManager::ItemByName(const std::string& Name) const {
  // Items with empty names are never put in FItemNames, so an empty name is looked up by a scan
  // that returns the first nameless item in list order.
  if (Name.empty()) {
    for (TcbBarItem* Item : FItems)
      if (Item->GetName().empty()) return Item;
    return nullptr;
  }
  const auto It = FItemNames.find(ItemNameKey(Name));
  return It == FItemNames.end() ? nullptr : It->second;
}

// AtEnd tells that Item comes after every indexed item, so an existing entry always wins; with
// AtEnd false the list order decides.
void TcbBarManager::IndexItemName(TcbBarItem* Item, bool AtEnd) {
  if (Item->GetName().empty()) return;
  // The key is the lowercased name, so "Open" and "open" share one slot; emplace leaves an
  // existing entry alone and reports it through Added.
  const auto [It, Added] = FItemNames.emplace(ItemNameKey(Item->GetName()), Item);
  if (Added) return;
  // Counts names that clash with an indexed one; while it is zero, UnindexItemName and MoveItem
  // can skip all searching.
  ++FRepeatedItemNames;
  // The first of the name in the list's order stands for it.
  if (!AtEnd && It->second != Item &&
      std::find(FItems.begin(), FItems.end(), Item) < std::find(FItems.begin(), FItems.end(), It->second))
    It->second = Item;
}

// Name is passed separately so a rename can unindex the old name after the item already holds the
// new one.
void TcbBarManager::UnindexItemName(TcbBarItem* Item, const std::string& Name) {
  if (Name.empty()) return;
  const std::string Key = ItemNameKey(Name);
  const auto It = FItemNames.find(Key);
  if (It == FItemNames.end()) return;
  // The slot belongs to another item, so this item was one of the repeats: only the count drops.
  if (It->second != Item) {
    --FRepeatedItemNames;
    return;
  }
  FItemNames.erase(It);
  // With no repeats anywhere, no other item can share the key, so the search below is skipped.
  if (FRepeatedItemNames == 0) return;
  // The next of the same name takes its place.
  for (TcbBarItem* Other : FItems)
    if (Other != Item && !Other->GetName().empty() && ItemNameKey(Other->GetName()) == Key) {
      FItemNames.emplace(Key, Other);
      --FRepeatedItemNames;
      return;
    }
}

// Rebuilds the whole index; with AtEnd true the first item of each name in FItems keeps the slot,
// and every later one only adds to FRepeatedItemNames.
void TcbBarManager::IndexItemNames() {
  FItemNames.clear();
  FRepeatedItemNames = 0;
  for (TcbBarItem* Item : FItems) IndexItemName(Item, true);
}

Integer TcbBarManager::GetItemsByCategory(Integer Category, std::vector<TcbBarItem*>& List) const {
  List.clear();
  // An out-of-range category gives an empty list and 0 rather than scanning the items.
  if (Category < 0 || Category >= FCategories->GetCount()) return 0;
  for (TcbBarItem* Item : FItems)
    if (Item->GetCategory() == Category) List.push_back(Item);
  return Integer(List.size());
}

Integer TcbBarManager::GetVisibleItemsByCategory(Integer Category,
                                                 std::vector<TcbBarItem*>& List) const {
  GetItemsByCategory(Category, List);
  // At design time every item of the category is listed; at run time items that are not actually
  // visible or are hidden while customising are dropped.
  if (!FDesigning)
    List.erase(std::remove_if(List.begin(), List.end(),
                              [](TcbBarItem* Item) {
                                return !Item->ActuallyVisible() || Item->HiddenInCustomizing();
                              }),
               List.end());
  return Integer(List.size());
}

void TcbBarManager::MoveItem(Integer CurIndex, Integer NewIndex) {
  // Either index out of range makes the call a no-op, with no change flag set.
  if (CurIndex < 0 || CurIndex >= GetItemCount() || NewIndex < 0 || NewIndex >= GetItemCount())
    return;
  TcbBarItem* Item = FItems[size_t(CurIndex)];
  FItems.erase(FItems.begin() + CurIndex);
  // Inserting into the shortened vector leaves the item at NewIndex: moving 0 to 2 in [A, B, C]
  // erases A to give [B, C] and inserts to give [B, C, A].
  FItems.insert(FItems.begin() + NewIndex, Item);
  // Which of two items of one name comes first may have changed.
  if (FRepeatedItemNames > 0) IndexItemNames();
  DesignerModified();
}

void TcbBarManager::ExchangeItems(Integer Index1, Integer Index2) {
  if (Index1 < 0 || Index1 >= GetItemCount() || Index2 < 0 || Index2 >= GetItemCount()) return;
  std::swap(FItems[size_t(Index1)], FItems[size_t(Index2)]);
  if (FRepeatedItemNames > 0) IndexItemNames();
  DesignerModified();
}

void TcbBarManager::DestroyItems() {
  // Items go from the last one back.
  while (!FItems.empty()) {
    TcbBarItem* Item = FItems.back();
    // The item leaves the list, the set and the name index before delete runs, so its own calls
    // back into RemoveItem find nothing.
    FItems.pop_back();
    FItemSet.erase(Item);
    UnindexItemName(Item, Item->GetName());
    // An item whose OnDestroy frees this manager is in its destructor
    // already.
    if (!Item->FDestroying) delete Item;
  }
}

void TcbBarManager::ItemChanged(TcbBarItem* Item) {
  // Only the customising dialog's command list follows item changes; it
  // exists at design time only.
}

void TcbBarManager::AddItem(TcbBarItem* Item) {
  // The set refuses nil and duplicates, so an item is listed at most once and is indexed as the
  // newest entry.
  if (Item == nullptr || !FItemSet.insert(Item).second) return;
  FItems.push_back(Item);
  IndexItemName(Item, true);
}

void TcbBarManager::RemoveItem(TcbBarItem* Item) {
  if (FItemSet.erase(Item) == 0) return;
  // From the end: items mostly go in the reverse order they came.
  const auto It = std::find(FItems.rbegin(), FItems.rend(), Item);
  // std::next(It).base() turns the reverse iterator into the forward one that points at the same
  // element.
  if (It != FItems.rend()) FItems.erase(std::next(It).base());
  UnindexItemName(Item, Item->GetName());
}

void TcbBarManager::ItemRenamed(TcbBarItem* Item, const std::string& OldName) {
  // Only items of this manager are re-indexed; unindexing the old name may promote another item
  // before the item is indexed again with list order deciding.
  if (FItemSet.count(Item) == 0) return;
  UnindexItemName(Item, OldName);
  IndexItemName(Item, false);
}

// --- Bars, dock sites, popup menus, groups ----------------------------------------

void TcbBarManager::SetBars(TcbBars* Value) { FBars->Assign(Value); }

// Exact, case-sensitive match; the first bar with that caption wins, nil when none has it.
TcbBar* TcbBarManager::BarByCaption(const std::string& Caption) const {
  for (Integer i = 0; i < FBars->GetCount(); ++i)
    if (FBars->GetItem(i)->GetCaption() == Caption) return FBars->GetItem(i);
  return nullptr;
}

TcbBar* TcbBarManager::BarByName(const std::string& Name) const {
  for (Integer i = 0; i < FBars->GetCount(); ++i)
    if (FBars->GetItem(i)->GetName() == Name) return FBars->GetItem(i);
  return nullptr;
}

TcbDockControl* TcbBarManager::GetDockControl(Integer Index) const {
  if (Index < 0 || Index >= GetDockControlCount()) return nullptr;
  return FDockControls[size_t(Index)];
}

void TcbBarManager::AddDockControl(TcbDockControl* DockControl) {
  if (DockControl == nullptr ||
      std::find(FDockControls.begin(), FDockControls.end(), DockControl) != FDockControls.end())
    return;
  FDockControls.push_back(DockControl);
  FreeNotification(DockControl);
}

void TcbBarManager::RemoveDockControl(TcbDockControl* DockControl) {
  // Every bar that names the site as its dock control or its docked dock control loses the
  // reference, and a bar actually docked there is hidden.
  if (FBars != nullptr)
    for (Integer i = 0; i < FBars->GetCount(); ++i) {
      TcbBar* Bar = FBars->GetItem(i);
      if (Bar->GetDockControl() == DockControl) Bar->SetDockControl(nullptr);
      if (Bar->GetDockedDockControl() == DockControl) Bar->SetDockedDockControl(nullptr);
      // Checked after the two references are cleared, so RealDockControl reflects the cleared
      // values.
      if (Bar->RealDockControl() == DockControl) Bar->SetVisible(false);
    }
  auto It = std::find(FDockControls.begin(), FDockControls.end(), DockControl);
  if (It != FDockControls.end()) FDockControls.erase(It);
  if (FBars != nullptr) FBars->ClearDockControl(DockControl);
  // A site that is not being destroyed goes back to its parent's colour once the manager no longer
  // drives it.
  if (!DockControl->GetComponentState().Contains(csDestroying)) DockControl->SetParentColor(true);
}

TcbBarPopupMenu* TcbBarManager::GetPopupMenu(Integer Index) const {
  if (Index < 0 || Index >= GetPopupMenuCount()) return nullptr;
  return FPopupMenus[size_t(Index)];
}

void TcbBarManager::AddPopupMenu(TcbBarPopupMenu* PopupMenu) {
  if (PopupMenu != nullptr &&
      std::find(FPopupMenus.begin(), FPopupMenus.end(), PopupMenu) == FPopupMenus.end())
    FPopupMenus.push_back(PopupMenu);
}

void TcbBarManager::RemovePopupMenu(TcbBarPopupMenu* PopupMenu) {
  auto It = std::find(FPopupMenus.begin(), FPopupMenus.end(), PopupMenu);
  if (It != FPopupMenus.end()) FPopupMenus.erase(It);
}

TcbBarGroup* TcbBarManager::GetGroup(Integer Index) const {
  if (Index < 0 || Index >= GetGroupCount()) return nullptr;
  return FGroups[size_t(Index)];
}

Integer TcbBarManager::IndexOfGroup(TcbBarGroup* Group) const {
  auto It = std::find(FGroups.begin(), FGroups.end(), Group);
  return It == FGroups.end() ? -1 : Integer(It - FGroups.begin());
}

void TcbBarManager::MoveGroup(Integer CurIndex, Integer NewIndex) {
  if (CurIndex < 0 || CurIndex >= GetGroupCount() || NewIndex < 0 || NewIndex >= GetGroupCount())
    return;
  TcbBarGroup* Group = FGroups[size_t(CurIndex)];
  FGroups.erase(FGroups.begin() + CurIndex);
  FGroups.insert(FGroups.begin() + NewIndex, Group);
}

TcbBarGroup* TcbBarManager::CreateGroup() {
  // The group belongs to the owner form rather than to the manager, and AddGroup ties it back to
  // this manager.
  auto* Group = new TcbBarGroup(FOwnerForm);
  AddGroup(Group);
  return Group;
}

void TcbBarManager::AddGroup(TcbBarGroup* Group) {
  if (Group == nullptr || IndexOfGroup(Group) >= 0) return;
  FGroups.push_back(Group);
  Group->SetBarManager(this);
}

void TcbBarManager::RemoveGroup(TcbBarGroup* Group) {
  auto It = std::find(FGroups.begin(), FGroups.end(), Group);
  if (It != FGroups.end()) FGroups.erase(It);
}

void TcbBarManager::SetPopupMenuLinks(TcbBarPopupMenuLinks* Value) { FPopupMenuLinks->Assign(Value); }

// --- Metrics, brushes, fonts ------------------------------------------------------

void TcbBarManager::CalcInitialUseCount() {
  // At 100 percent or more no link is cut off, so new links start with no uses.
  if (FMostRecentItemsPercents >= 100) {
    FInitialUseCount = 0;
    return;
  }
  // The least count of which the cut-off's share is not nothing.
  const Integer Share = 100 - FMostRecentItemsPercents;
  // The smallest n with n * (100 - percent) / 100 above zero: at 90 percent the share is 10, so n
  // is 10; at 0 percent it is 1; at 99 percent it is 100.
  Integer n = 1;
  while (n * Share / 100 <= 0) ++n;
  FInitialUseCount = n;
}

// Small icons give 16-pixel glyphs in 23 x 22 buttons, large icons 32-pixel glyphs in 39 x 38
// buttons.
void TcbBarManager::CalcButtonMetrics() {
  FGlyphSize = 16 * (1 + Integer(FLargeIcons));
  FButtonWidth = FGlyphSize + 7;
  FButtonHeight = FGlyphSize + 6;
  FDropDownArrowWidth = FButtonArrowWidth * (1 + Integer(FLargeIcons));
  // The arrow width is made odd: an arrow width of 8 with small icons gives 9, and with large
  // icons 16 gives 17.
  if (FDropDownArrowWidth % 2 == 0) ++FDropDownArrowWidth;
  // The flat style takes one pixel off the odd width, so 8 becomes 9 and then 8 again.
  if (FStyle == bmsFlat) --FDropDownArrowWidth;
}

void TcbBarManager::DestroyBrushes() {
  for (HBRUSH* Brush : {&FFlatFaceBrush, &FFlatDownBrush, &FFlatSelFaceBrush, &FFlatSelBrush}) {
    if (*Brush != nullptr) DeleteObject(*Brush);
    *Brush = nullptr;
  }
}

void TcbBarManager::CreateBrushes() {
  // Old brushes go first, so colour or setting changes can call this again without leaking
  // handles.
  DestroyBrushes();
  auto Make = [](Integer Index, Integer R, Integer G, Integer B) {
    return CreateSolidBrush(COLORREF(NearestScreenColor(ShiftedSysColor(Index, R, G, B))));
  };
  FFlatFaceBrush = Make(COLOR_BTNFACE, 10, 10, 10);
  FFlatDownBrush = Make(COLOR_BTNFACE, 0, 0, 16);
  FFlatSelFaceBrush = Make(COLOR_BTNFACE, -79, -62, -18);
  FFlatSelBrush = Make(COLOR_HIGHLIGHT, 172, 153, 104);
}

void TcbBarManager::FontChanged(TObject* Sender) {
  // Any change to the manager's font, including one made by UpdateSystemFont, marks the font as no
  // longer the system one.
  FUseSystemFont = false;
  // The handler is detached while the system font's height goes in and put back on both the normal
  // and the throwing path.
  if (FScaled) {
    // The system font's height goes in without announcing itself again.
    const TNotifyEvent Saved = FFont->OnChange;
    FFont->OnChange = nullptr;
    try {
      UpdateSystemFont();
    } catch (...) {
      FFont->OnChange = Saved;
      throw;
    }
    FFont->OnChange = Saved;
  }
  // The menu font handle is rebuilt from the final font before bars and menus take it.
  CreateBarMenuFont(FFont, FMenuFontHandle, FScaled);
  if (FBars != nullptr)
    for (Integer i = 0; i < FBars->GetCount(); ++i) {
      TcbBar* Bar = FBars->GetItem(i);
      // Bars with their own font only recompute; the others copy the manager's font and are then
      // marked as not using their own font, whatever SetFont did to that flag.
      if (Bar->GetUseOwnFont())
        Bar->FontChanged(Bar);
      else {
        Bar->SetFont(FFont);
        Bar->SetUseOwnFont(false);
      }
    }
  for (TcbBarPopupMenu* Menu : FPopupMenus)
    if (!Menu->GetUseOwnFont()) {
      Menu->SetFont(FFont);
      Menu->SetUseOwnFont(false);
    }
}

void TcbBarManager::UpdateSystemFont() {
  NONCLIENTMETRICS Metrics;
  // If the system metrics cannot be read, the font is left unchanged.
  if (!SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0)) return;
  if (FUseSystemFont) {
    // Taking the menu font announces a change, which clears UseSystemFont.
    FFont->SetHandle(CreateFontIndirect(&Metrics.lfMenuFont));
    FUseSystemFont = true;
  } else if (FScaled) {
    // Not following the system font but scaled: only the height of the system menu font is taken,
    // and the face and style stay as set.
    FFont->SetHeight(Metrics.lfMenuFont.lfHeight);
  }
}

void TcbBarManager::SetFont(TFont* Value) { FFont->Assign(Value); }

void TcbBarManager::SetUseSystemFont(bool Value) {
  FUseSystemFont = Value;
  if (Value) FormMessage(WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
}

void TcbBarManager::SetScaled(bool Value) {
  // An unchanged value does nothing; turning scaling on takes the system menu height now only when
  // the system font is not followed.
  if (FScaled == Value) return;
  FScaled = Value;
  // When the system font is followed, the whole menu font comes through UpdateSystemFont already.
  if (FScaled && !FUseSystemFont) UpdateSystemFont();
}

// Only the customising dialog shows the help button, with its glyph.
void TcbBarManager::RefreshHelpButton() {
  auto* Dialog = dynamic_cast<TcbBarCustomizingForm*>(CustomizingForm());
  if (Dialog != nullptr && Dialog->GetBarManager() == this) Dialog->RefreshHelpButton();
}

void TcbBarManager::HelpButtonGlyphChanged(TObject* Sender) { RefreshHelpButton(); }

// --- Image lists --------------------------------------------------------------------

void TcbBarManager::SetImageList(TCustomImageList*& Field, TChangeLink* Link,
                                 TCustomImageList* Value) {
  // Unregisters from the old list first, so it stops calling this manager's handler.
  if (Field != nullptr) Field->UnRegisterChanges(Link);
  Field = Value;
  if (Field != nullptr) {
    Field->RegisterChanges(Link);
    // Asks the list to report its destruction, so Notification can reset the reference to nil.
    Field->FreeNotification(this);
  }
}

void TcbBarManager::SetImages(TCustomImageList* Value) {
  if (Value == FImages) return;
  SetImageList(FImages, FImagesChangeLink, Value);
  ImagesChanged(this);
}

void TcbBarManager::SetLargeImages(TCustomImageList* Value) {
  if (Value == FLargeImages) return;
  SetImageList(FLargeImages, FLargeImagesChangeLink, Value);
  LargeImagesChanged(this);
}

void TcbBarManager::SetHotImages(TCustomImageList* Value) {
  if (Value == FHotImages) return;
  SetImageList(FHotImages, FHotImagesChangeLink, Value);
  HotImagesChanged(this);
}

void TcbBarManager::ImagesChanged(TObject* Sender) {
  // Items are not re-glyphed while the manager is streaming in or being torn down.
  if (IsLoading() || IsDestroying()) return;
  // Redraw stays off while each item refreshes and is put back to its previous state when the loop
  // ends or throws.
  TLockUpdateGuard Lock(this);
  for (TcbBarItem* Item : FItems)
    if (Item->GetImageIndex() >= 0) Item->GlyphChanged();
}

void TcbBarManager::LargeImagesChanged(TObject* Sender) {
  if (IsLoading() || IsDestroying()) return;
  TLockUpdateGuard Lock(this);
  for (TcbBarItem* Item : FItems)
    if (Item->WantsLargeImagesChanged()) Item->LargeImagesChanged();
}

void TcbBarManager::HotImagesChanged(TObject* Sender) {
  if (IsLoading() || IsDestroying()) return;
  TLockUpdateGuard Lock(this);
  for (TcbBarItem* Item : FItems)
    if (Item->WantsHotImagesChanged()) Item->HotImagesChanged();
}

// --- Options --------------------------------------------------------------------------

void TcbBarManager::RecalcBarControls() {
  ForEachBarControl(this, [](TCustomcbBarControl* Control) { Control->RecalcBar(); });
}

void TcbBarManager::RepaintBarControls() {
  ForEachBarControl(this, [](TCustomcbBarControl* Control) { Control->Repaint(); });
}

void TcbBarManager::UpdateDockControls() {
  for (TcbDockControl* Dock : FDockControls) Dock->UpdateColor();
}

void TcbBarManager::CustomizingOptionChanged() {
  DesignerModified();
  // The customising dialog's options page follows these options.
}

void TcbBarManager::SetAutoDockColor(bool Value) {
  if (FAutoDockColor == Value) return;
  FAutoDockColor = Value;
  UpdateDockControls();
}

void TcbBarManager::SetAutoHideEmptyBars(bool Value) {
  if (FAutoHideEmptyBars == Value) return;
  FAutoHideEmptyBars = Value;
  // Turning the option off unhides bars that were hidden for being empty; turning it on leaves
  // them for the bars to decide.
  if (!Value)
    for (Integer i = 0; i < FBars->GetCount(); ++i) FBars->GetItem(i)->SetHiddenBecauseEmpty(false);
}

void TcbBarManager::SetButtonArrowWidth(Integer Value) {
  // Values below 2 and unchanged values are ignored.
  if (Value < 2 || Value == FButtonArrowWidth) return;
  FButtonArrowWidth = Value;
  CalcButtonMetrics();
  RecalcBarControls();
}

void TcbBarManager::SetLargeButtonArrowWidth(Integer Value) {
  if (Value < 2 || Value == FLargeButtonArrowWidth) return;
  FLargeButtonArrowWidth = Value;
  RecalcBarControls();
}

TColor TcbBarManager::GetDockColor() const {
  // The automatic colour follows the owner form, and the stored FDockColor is only returned when
  // that is off or there is no form.
  if (FAutoDockColor && FOwnerForm != nullptr) return FOwnerForm->GetColor();
  return FDockColor;
}

void TcbBarManager::SetDockColor(TColor Value) {
  FDockColor = Value;
  // Setting an explicit colour also turns the automatic colour off.
  FAutoDockColor = false;
  UpdateDockControls();
}

void TcbBarManager::CloseButtonOptionChanged() {
  TcbBarControl* MainMenu = MainMenuControl();
  if (MainMenu == nullptr) return;
  // The selection is dropped only when the selected control belongs to the main menu window,
  // before that bar is recalculated.
  if (FSelectedItem != nullptr &&
      FSelectedItem->GetParent() == static_cast<TCustomcbBarControl*>(MainMenu))
    SetSelectedItem(nullptr);
  MainMenu->RecalcBar();
}

void TcbBarManager::SetFlatCloseButton(bool Value) {
  if (FFlatCloseButton == Value) return;
  FFlatCloseButton = Value;
  CloseButtonOptionChanged();
}

void TcbBarManager::SetShowCloseButton(bool Value) {
  if (FShowCloseButton == Value) return;
  FShowCloseButton = Value;
  CloseButtonOptionChanged();
}

void TcbBarManager::SetHelpButtonGlyph(TBitmap* Value) { FHelpButtonGlyph->Assign(Value); }

void TcbBarManager::SetImageListBkColor(TColor Value) {
  if (FImageListBkColor == Value) return;
  FImageListBkColor = Value;
  RepaintBarControls();
}

void TcbBarManager::SetLargeIcons(bool Value) {
  if (FLargeIcons == Value) return;
  FLargeIcons = Value;
  CalcButtonMetrics();
  CustomizingOptionChanged();
  RecalcBarControls();
}

void TcbBarManager::SetMenuAnimations(TcbBarMenuAnimations Value) {
  if (FMenuAnimations == Value) return;
  FMenuAnimations = Value;
  CustomizingOptionChanged();
}

void TcbBarManager::SetMenusShowRecentItemsFirst(bool Value) {
  if (FMenusShowRecentItemsFirst == Value) return;
  FMenusShowRecentItemsFirst = Value;
  CustomizingOptionChanged();
}

void TcbBarManager::SetMostRecentItemsPercents(Byte Value) {
  // Values above 100 are stored as 100, so 150 behaves like 100 and gives an initial use count of
  // 0.
  FMostRecentItemsPercents = Value > 100 ? Byte(100) : Value;
  CalcInitialUseCount();
}

void TcbBarManager::SetShowFullMenusAfterDelay(bool Value) {
  if (FShowFullMenusAfterDelay == Value) return;
  FShowFullMenusAfterDelay = Value;
  CustomizingOptionChanged();
}

void TcbBarManager::SetShowHelpButton(bool Value) {
  FShowHelpButton = Value;
  RefreshHelpButton();
}

void TcbBarManager::SetShowHint(bool Value) {
  if (FShowHint == Value) return;
  FShowHint = Value;
  CustomizingOptionChanged();
}

void TcbBarManager::SetShowShortCutInHint(bool Value) {
  if (FShowShortCutInHint == Value) return;
  FShowShortCutInHint = Value;
  CustomizingOptionChanged();
}

void TcbBarManager::SetStyle(TcbBarManagerStyle Value) {
  if (FStyle == Value) return;
  // FStyleChanging stays true while the metrics and toolbars update and is cleared on both the
  // normal and the throwing path.
  FStyleChanging = true;
  try {
    FStyle = Value;
    // The standard style uses larger grips; the flat style's menu separators are indented 8 pixels
    // and the enhanced style's 12.
    if (Value == bmsStandard) {
      FGripIndent = 2;
      FGripSize = 9;
      FMenuSeparatorIndent = 2;
    } else {
      FGripIndent = 1;
      FGripSize = 6;
      FMenuSeparatorIndent = Value == bmsFlat ? 8 : 12;
    }
    CalcButtonMetrics();
    // Only toolbar windows (TcbBarControl) are told of the style change; menu windows are left as
    // they are.
    ForEachBarControl(this, [](TCustomcbBarControl* Control) {
      if (auto* Toolbar = dynamic_cast<TcbBarControl*>(Control)) Toolbar->StyleChanged();
    });
  } catch (...) {
    FStyleChanging = false;
    throw;
  }
  FStyleChanging = false;
}

void TcbBarManager::SetSunkenBorder(bool Value) {
  if (FSunkenBorder == Value) return;
  FSunkenBorder = Value;
  for (TcbDockControl* Dock : FDockControls) Dock->UpdateBorder();
}

void TcbBarManager::SetWaitForDockingTime(Integer Value) {
  // Negative times are ignored and the old value stays.
  if (Value >= 0) FWaitForDockingTime = Value;
}

// --- Update lock, selection, customising ------------------------------------------

void TcbBarManager::MakePendingVisibleBars() {
  // Created on first need and freed only in the destructor.
  if (FPendingVisibleBars == nullptr) FPendingVisibleBars = new std::vector<TcbBar*>();
}

void TcbBarManager::SetLockUpdate(bool Value) {
  if (FLockUpdate == Value) return;
  FLockUpdate = Value;
  // WM_SETREDRAW with 0 stops visible dock sites with a window from redrawing and 1 turns redraw
  // back on.
  for (TcbDockControl* Dock : FDockControls)
    if (Dock->GetVisible() && Dock->HandleAllocated())
      SendMessage(Dock->GetHandle(), WM_SETREDRAW, Value ? 0 : 1, 0);
  if (FBars == nullptr) return;
  for (Integer i = 0; i < FBars->GetCount(); ++i) {
    TcbBar* Bar = FBars->GetItem(i);
    // Docked bars only store the lock, since their site's redraw is switched above; floating bars
    // apply it themselves.
    if (Bar->GetDockingStyle() != dsNone)
      Bar->StoreLockUpdate(Value);
    else
      Bar->SetLockUpdate(Value);
  }
  // Locking ends here; the refresh below happens only when unlocking.
  if (Value) return;
  // Visible sites are relaid and their frames repainted through WM_NCPAINT.
  for (TcbDockControl* Dock : FDockControls)
    if (Dock->GetVisible()) {
      Dock->UpdateDock();
      if (Dock->HandleAllocated()) SendMessage(Dock->GetHandle(), WM_NCPAINT, 0, 0);
    }
  // Docked bars with a window get their frame and contents redrawn once after the lock lifts.
  for (Integer i = 0; i < FBars->GetCount(); ++i) {
    TcbBar* Bar = FBars->GetItem(i);
    if (Bar->GetDockingStyle() == dsNone) continue;
    if (TcbBarControl* Control = Bar->GetControl(); Control != nullptr && Control->HandleAllocated()) {
      Control->UpdateFrame();
      Control->Repaint();
    }
  }
}

void TcbBarManager::DesignerModified() {
  // Changes during loading or destruction are not recorded; otherwise FModified is set.
  if (IsLoading() || IsDestroying()) return;
  // There is no form designer to tell; the flag remains.
  FModified = true;
}

void TcbBarManager::SetSelectedItem(TcbBarItemControl* Value) {
  if (FSelectedItem == Value) return;
  TcbBarItemControl* Old = FSelectedItem;
  // While customising, moving the selection to nothing or to another top toolbar clears the mouse
  // selection on the old one.
  if (IsCustomizing() && Old != nullptr &&
      (Value == nullptr || GetItemTopToolbarControl(Old) != GetItemTopToolbarControl(Value))) {
    if (TcbBarControl* Top = GetItemTopToolbarControl(Old)) Top->SetMouseSelectedItem(nullptr);
  }
  FSelectedItem = Value;
  // The old control repaints only if its bar window still lives and still holds it, and never
  // during a drag.
  if (Old != nullptr && IsBarControlAlive(Old->GetParent()) && !FDragging &&
      Old->GetParent()->IsOwnControl(Old))
    Old->Repaint();
}

void TcbBarManager::SetCustomizing(bool Value) {
  // Turning customising on is refused while any customising form exists, including one opened for
  // another manager.
  if (Value == FCustomizing || (Value && CustomizingForm() != nullptr)) return;
  // Closing the bars and showing or hiding the dialog run application code
  // that may free this manager's form.
  plat::TFreeWatch Watch(this);
  // Every bar window closes its open menus and drops its item controls before the mode changes,
  // because the link lists are rebuilt below.
  ForEachBarControl(this, [](TCustomcbBarControl* Control) {
    Control->HideAll();
    if (IsBarControlAlive(Control)) Control->DestroyControls();
  });
  if (Watch.Freed()) return;
  // The flag must change before the lists are rebuilt, since what they hold depends on it.
  FCustomizing = Value;
  // Items shown only while customising join or leave the lists.
  if (FBars != nullptr)
    for (Integer i = 0; i < FBars->GetCount(); ++i) FBars->GetItem(i)->GetItemLinks()->RebuildLists();
  for (TcbBarItem* Item : FItems)
    if (auto* SubItem = dynamic_cast<TCustomcbBarSubItem*>(Item)) SubItem->GetItemLinks()->RebuildLists();
  for (TcbBarPopupMenu* Menu : FPopupMenus) Menu->GetItemLinks()->RebuildLists();
  // Item controls are remade only for windows that have a handle.
  ForEachBarControl(this, [](TCustomcbBarControl* Control) {
    if (Control->HandleAllocated()) Control->CreateControls();
  });
  // The customising dialog and the drag loop come later; the mode itself
  // is kept.
  ShowCustomizingForm(this, Value);
  // Ends when the dialog handling freed the manager; otherwise every window updates its
  // double-click handling and recalculates.
  if (Watch.Freed()) return;
  ForEachBarControl(this, [](TCustomcbBarControl* Control) {
    Control->UpdateDoubleClicks();
    Control->RecalcBar();
  });
}

TCustomcbBarControl* TcbBarManager::HideAll() {
  // Returns the window that was active, or nil when no bar window is active.
  TCustomcbBarControl* Active = ActiveBarControl();
  if (Active == nullptr) return nullptr;
  Active->HideAll();
  return Active;
}

// --- Hints, form messages, layouts ---------------------------------------------

// --- Click path and events ----------------------------------------------------------

void TcbBarManager::DoClickItem(TcbBarItem* Item) {
  if (OnClickItem) OnClickItem(this, Item);
}

bool TcbBarManager::CanDock(TcbBar* Bar, TcbBarDockingStyle Style, TcbDockControl* DockControl) {
  bool Result;
  // Precedence: the bar's own NotDocking forbids first; with no site or a side site the manager's
  // NotDocking decides; any other site decides for itself.
  if (Bar->GetNotDocking().Contains(Style))
    Result = false;
  else if (DockControl == nullptr || DockControl->IsSideDock())
    Result = !FNotDocking.Contains(Style);
  else
    Result = DockControl->CanDockBar(Bar);
  // OnDocking is called after the result is worked out, with that result as its last argument.
  if (OnDocking) OnDocking(this, Bar, Style, DockControl, Result);
  return Result;
}

void TcbBarManager::DoBarAfterReset(TcbBar* Bar) {
  if (OnBarAfterReset) OnBarAfterReset(this, Bar);
}

void TcbBarManager::DoBarBeforeReset(TcbBar* Bar) {
  if (OnBarBeforeReset) OnBarBeforeReset(this, Bar);
}

void TcbBarManager::DoBarClose(TcbBar* Bar) {
  if (OnBarClose) OnBarClose(this, Bar);
}

void TcbBarManager::DoBarDockingStyleChange(TcbBar* Bar) {
  // Style changes made while the layout is being restored are not reported and do not mark the
  // manager modified.
  if (FBars != nullptr && FBars->GetRestoringLayout()) return;
  // The handler may free this manager's form.
  plat::TFreeWatch Watch(this);
  if (OnBarDockingStyleChange) OnBarDockingStyleChange(this, Bar);
  if (!Watch.Freed()) DesignerModified();
}

void TcbBarManager::DoCloseButtonClick() {
  if (OnCloseButtonClick) OnCloseButtonClick(this);
}

void TcbBarManager::DoHelpButtonClick() {
  if (OnHelpButtonClick) OnHelpButtonClick(this);
}

void TcbBarManager::DoShowCustomizingPopup(TcbBarItemLinks* Links) {
  if (OnShowCustomizingPopup) OnShowCustomizingPopup(this, Links);
}

void TcbBarManager::DoShowToolbarsPopup(TcbBarItemLinks* Links) {
  if (OnShowToolbarsPopup) OnShowToolbarsPopup(this, Links);
}

// --- Component overrides -------------------------------------------------------------

void TcbBarManager::Loaded() {
  TComponent::Loaded();
  // A manager that is still update-locked skips all of the loaded-state work below.
  if (FLockUpdate) return;
  // Links and bars shown or hidden, and a stored layout loaded, fire this
  // manager's handlers, which may free it (with its form), an item or a
  // bar: the work ends when the manager goes, and passes over what else
  // went.
  const TFreeWatch Watch(this);
  FBars->SetRestoringLayout(true);
  try {
    // Iterates over a copy, since handlers may free items and change FItems during the loop.
    for (TcbBarItem* Item : std::vector<TcbBarItem*>(FItems)) {
      // Items freed by an earlier step are gone from the set and are skipped.
      if (FItemSet.count(Item) == 0) continue;
      if (auto* SubItem = dynamic_cast<TCustomcbBarSubItem*>(Item)) {
        // The sub-item going frees its links.
        const TFreeMark LinksMark(SubItem->GetItemLinks()->FreeMarks());
        SubItem->GetItemLinks()->RefreshRecentOrder(true);
        if (Watch.Freed()) return;
        if (LinksMark.Freed()) continue;
      }
      // The stored visibility is applied only after the links' recent order is refreshed.
      Item->SetVisible(Item->GetLoadedVisible());
    }
    // Bars are copied first for the same reason as items, and each is checked again with Contains
    // before use.
    std::vector<TcbBar*> Bars;
    for (Integer i = 0; i < FBars->GetCount(); ++i) Bars.push_back(FBars->GetItem(i));
    for (TcbBar* Bar : Bars) {
      if (!FBars->Contains(Bar)) continue;
      const TFreeMark BarMark(Bar->FreeMarks());
      const auto Went = [&] { return Watch.Freed() || BarMark.Freed(); };
      // Bars that came from the stream are marked predefined before their links and placement are
      // applied.
      Bar->SetPredefined(true);
      Bar->GetItemLinks()->RefreshRecentOrder(true);
      if (!Went()) Bar->SetDockControl(Bar->GetLoadedDockControl());
      // A stored dock control wins; the stored docking style is applied only when the bar had no
      // dock control.
      if (!Went() && Bar->GetLoadedDockControl() == nullptr)
        Bar->SetDockingStyle(Bar->GetLoadedDockingStyle());
      if (!Went()) Bar->SetVisible(Bar->GetLoadedVisible());
      if (Watch.Freed()) return;
    }
    // Stored layouts are read only at run time and not while restoring from a resource; the
    // registry comes before the INI file.
    if (!FDesigning && !RestoringFromResource) {
      if (FStoreInRegistry) LoadFromRegistry(FRegistryPath);
      if (Watch.Freed()) return;
      if (FStoreInIniFile) LoadFromIniFile(FIniFileName);
      if (Watch.Freed()) return;
    }
  } catch (...) {
    // If the manager was freed, FBars is gone, so the flag is only reset on a live manager.
    if (!Watch.Freed()) FBars->SetRestoringLayout(false);
    throw;
  }
  FBars->SetRestoringLayout(false);
  // The categories' loaded state is applied after the layouts, once restoring has ended.
  FCategories->ApplyLoaded();
  // The flag is set while each dock site relays itself after loading; the sites are walked on a
  // copy.
  FLoadingDockControls = true;
  for (TcbDockControl* Dock : std::vector<TcbDockControl*>(FDockControls)) Dock->UpdateDock();
  FLoadingDockControls = false;
}

void TcbBarManager::ReadState(TReader* Reader) {
  TComponent::ReadState(Reader);
  // Counts the streamed reads of this manager's state.
  ++FReadStateCount;
}

void TcbBarManager::SetName(const std::string& NewName) {
  const std::string OldName = GetName();
  TComponent::SetName(NewName);
  // Items are renamed only at design time, when the name really changed and an old name existed.
  if (!FDesigning || OldName == GetName() || OldName.empty()) return;
  // At design time the items named after the manager follow its new name.
  for (TcbBarItem* Item : FItems) {
    const std::string ItemName = Item->GetName();
    // An item qualifies when it has the manager's owner and its name is longer than the old name
    // and starts with it (case-insensitively): with old name "cbBarManager1" and new name "Main",
    // "cbBarManager1Button3" becomes "MainButton3".
    if (Item->GetOwner() != GetOwner() || ItemName.size() <= OldName.size() ||
        !SameText(ItemName.substr(0, OldName.size()), OldName))
      continue;
    try {
      // A rename refused with EComponentError leaves that item's name as it was, and the loop goes
      // on.
      Item->SetName(GetName() + ItemName.substr(OldName.size()));
    } catch (const EComponentError&) {
    }
  }
}

void TcbBarManager::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // Groups are streamed before items, and only those owned by Root; items with a negative category
  // are not streamed as children.
  for (TcbBarGroup* Group : FGroups)
    if (Group->GetOwner() == Root) Proc(Group);
  for (TcbBarItem* Item : FItems)
    if (Item->GetOwner() == Root && Item->GetCategory() >= 0) Proc(Item);
}

void TcbBarManager::DefineProperties(TFiler* Filer) {
  TComponent::DefineProperties(Filer);
  // The dock-site sizes are streamed as a custom list property, read and written by the two
  // methods below.
  Filer->DefineProperty(
      "DockControlHeights", [this](TReader* Reader) { ReadDockControlHeights(Reader); },
      [this](TWriter* Writer) { WriteDockControlHeights(Writer); }, true);
}

namespace {
// The side sites in the order DockControlHeights lists their sizes.
const TcbBarDockingStyle kHeightOrder[] = {dsLeft, dsRight, dsTop, dsBottom};
}  // namespace

void TcbBarManager::ReadDockControlHeights(TReader* Reader) {
  Reader->ReadListBegin();
  // Only the values present are applied; extra values are read and dropped.
  size_t i = 0;
  while (!Reader->EndOfList()) {
    const Integer Value = Reader->ReadInteger();
    // Positions past the four sites are read and dropped; a site that does not exist also has its
    // value read and skipped.
    if (i < 4) {
      const TcbBarDockingStyle Style = kHeightOrder[i];
      // Left and right sites take the value as their width, top and bottom sites as their height.
      if (TcbDockControl* Dock = FBars->GetDockControl(Style)) {
        if (Style == dsLeft || Style == dsRight)
          Dock->SetWidth(Value);
        else
          Dock->SetHeight(Value);
      }
    }
    ++i;
  }
  Reader->ReadListEnd();
}

void TcbBarManager::WriteDockControlHeights(TWriter* Writer) {
  Writer->WriteListBegin();
  // Always writes four values in the same order, 0 for a site that does not exist, so reading back
  // keeps positions aligned.
  for (TcbBarDockingStyle Style : kHeightOrder) {
    TcbDockControl* Dock = FBars->GetDockControl(Style);
    // Starts at 0 so a missing site still holds its place in the list.
    Integer Value = 0;
    if (Dock != nullptr) Value = (Style == dsLeft || Style == dsRight) ? Dock->GetWidth() : Dock->GetHeight();
    Writer->WriteInteger(Value);
  }
  Writer->WriteListEnd();
}

void TcbBarManager::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Only removals matter; every reference to the removed component is cleared.
  if (Operation != opRemove) return;
  // The component is only a TComponent here: compare pointers.
  if (AComponent == FImages) SetImages(nullptr);
  if (AComponent == FLargeImages) SetLargeImages(nullptr);
  if (AComponent == FHotImages) SetHotImages(nullptr);
  auto It = std::find(FDockControls.begin(), FDockControls.end(), AComponent);
  if (It != FDockControls.end()) RemoveDockControl(*It);
  // Popup-menu links lose the control or popup menu that is being removed, comparing as plain
  // component pointers.
  if (FPopupMenuLinks != nullptr)
    for (Integer i = 0; i < FPopupMenuLinks->GetCount(); ++i) {
      TcbBarPopupMenuLink* Link = FPopupMenuLinks->GetItem(i);
      if (static_cast<TComponent*>(Link->GetControl()) == AComponent) Link->SetControl(nullptr);
      if (static_cast<TComponent*>(Link->GetPopupMenu()) == AComponent) Link->SetPopupMenu(nullptr);
    }
}

void TcbBarManager::CategoriesChanged(TObject* Sender) { DesignerModified(); }

}  // namespace toolbars
