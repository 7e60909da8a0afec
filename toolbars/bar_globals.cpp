// The framework's program-wide structures: managers, the item-class
// registry, live bar windows, temporary items, and the lookups over them.
#include "toolbars/bar_globals.h"

#include <algorithm>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/rtl/classes.h"
#include "platform/user/user.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_hint.h"
#include "toolbars/bar_hooks.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_item_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/internal/globals.h"

namespace toolbars {

using namespace plat;

// Made by CreateGlobalLists and freed by FreeBarManagers; while it is nil, AddBarManager,
// RemoveBarManager and GetBarManagerByForm do nothing or give nil.
TcbBarManagerList* BarManagers = nullptr;
bool IsWin9x = false;
bool IsWin95 = false;
bool IsWin98OrW2K = false;
HBRUSH CheckeredBrush = nullptr;
bool MenusExpanded = false;

namespace internal {
TTrackMouseEventProc TrackMouseEventProc = nullptr;
char* ClassNameBuffer = nullptr;
HHOOK KeyboardHook = nullptr;
HHOOK MouseHook = nullptr;
HHOOK CallWndProcHook = nullptr;
}  // namespace internal

namespace {

// One row per RegisterBarItem call; a class registered twice gets two rows, and the lookups below
// stop at the first.
struct TItemClassRow {
  TClass ItemClass;
  TClass ControlClass;
  bool ShownInCustomizing;
};

// Made at start-up and freed at shutdown; nil outside that time.
std::vector<TItemClassRow>* ItemClassRegistry = nullptr;
// Liveness is only membership here, tested by pointer, so code must not touch a window once it has
// left this list.
std::vector<TCustomcbBarControl*>* BarControls = nullptr;
std::vector<TcbBarItem*>* TempItems = nullptr;
// Cleared when that window leaves the list or the list is freed, so ActiveBarControl never gives a
// window that is no longer tracked.
TCustomcbBarControl* ActiveBar = nullptr;
TcbBarHintWindow* HintWindow = nullptr;

// Indexed by kBarSoundPopup (0) and kBarSoundCommand (1).
const char* const kSoundNames[] = {"MenuPopup", "MenuCommand"};

}  // namespace

// The registry and lists, for the unit's start-up and shutdown.
namespace internal {

// Until this runs, every registry, list and temporary-item function returns early or gives nil or
// 0.
void CreateGlobalLists() {
  BarManagers = new TcbBarManagerList();
  TempItems = new std::vector<TcbBarItem*>();
  ItemClassRegistry = new std::vector<TItemClassRow>();
  BarControls = new std::vector<TCustomcbBarControl*>();
}

// Frees the vector only; the bar windows it pointed to are not freed here.
void FreeBarControlList() {
  delete BarControls;
  BarControls = nullptr;
  ActiveBar = nullptr;
}

void FreeItemClassRegistry() {
  delete ItemClassRegistry;
  ItemClassRegistry = nullptr;
}

// Frees the temporary items still alive (each leaves the list as it goes),
// then the list.
void FreeTempItems() {
  // A no-op before start-up or after a second call.
  if (TempItems == nullptr) return;
  while (!TempItems->empty()) {
    TcbBarItem* Item = TempItems->back();
    // The item is popped before it is deleted, so when its destructor calls RemoveTempItem it
    // finds nothing and the loop never deletes it twice.
    TempItems->pop_back();
    delete Item;
  }
  delete TempItems;
  TempItems = nullptr;
}

void FreeBarManagers() { FreeAndNil(BarManagers); }

// A nil Manager visits every live bar window.
void ForEachBarControl(TcbBarManager* Manager, const std::function<void(TCustomcbBarControl*)>& Proc) {
  if (BarControls == nullptr) return;
  // Proc may create or free bar windows, which would invalidate iterators over the live vector;
  // the copy is walked instead, and each entry is rechecked so a window freed by an earlier call
  // is skipped. A window added meanwhile is not visited.
  const std::vector<TCustomcbBarControl*> Snapshot = *BarControls;
  for (TCustomcbBarControl* Control : Snapshot)
    if (IsBarControlAlive(Control) && (Manager == nullptr || Control->GetBarManager() == Manager))
      Proc(Control);
}

}  // namespace internal

// --- TcbBarManagerList ------------------------------------------------------

PLAT_IMPLEMENT_CLASS(TcbBarManagerList, TObject, nullptr)

TcbBarManagerList::TcbBarManagerList() : FList(new TList()) {}

TcbBarManagerList::~TcbBarManagerList() {
  // Each manager removes itself from the list as it goes.
  while (FList->GetCount() > 0) {
    // The entry is taken off before the manager is deleted, and the count is read again on each
    // pass, so managers that remove themselves or others while being destroyed are never deleted
    // twice.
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

// Walks in the order managers were added; managers still being constructed are skipped.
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

// --- The item-class registry ----------------------------------------------------

void RegisterBarItem(TClass ItemClass, TClass ControlClass, bool ShownInCustomizing) {
  // Before start-up nothing is recorded, and the class is not registered for streaming either.
  if (ItemClassRegistry == nullptr) return;
  ItemClassRegistry->push_back({ItemClass, ControlClass, ShownInCustomizing});
  RegisterClass(ItemClass);
}

// Only the first matching row goes; if the class was registered twice, its second row stays while
// the class leaves streaming.
void UnregisterBarItem(TClass ItemClass) {
  if (ItemClassRegistry == nullptr) return;
  auto It = std::find_if(ItemClassRegistry->begin(), ItemClassRegistry->end(),
                         [ItemClass](const TItemClassRow& Row) { return Row.ItemClass == ItemClass; });
  if (It == ItemClassRegistry->end()) return;
  ItemClassRegistry->erase(It);
  UnRegisterClass(ItemClass);
}

TClass GetRegisteredItemClass(Integer N) {
  if (ItemClassRegistry == nullptr || N < 0) return nullptr;
  for (const TItemClassRow& Row : *ItemClassRegistry)
    if (Row.ShownInCustomizing && N-- == 0) return Row.ItemClass;
  return nullptr;
}

// Valid N for GetRegisteredItemClass runs from 0 to this count minus one.
Integer RegisteredItemClassCount() {
  if (ItemClassRegistry == nullptr) return 0;
  return static_cast<Integer>(std::count_if(ItemClassRegistry->begin(), ItemClassRegistry->end(),
                                            [](const TItemClassRow& Row) { return Row.ShownInCustomizing; }));
}

TClass GetItemControlClass(TClass ItemClass) {
  if (ItemClassRegistry == nullptr || ItemClass == nullptr) return nullptr;
  // The class itself, never an ancestor: a subclass needs a row of its own.
  for (const TItemClassRow& Row : *ItemClassRegistry)
    if (Row.ItemClass == ItemClass) return Row.ControlClass;
  return nullptr;
}

// --- Live bar windows ------------------------------------------------------------

void AddBarControl(TCustomcbBarControl* Control) {
  // There is no duplicate check, so a window added twice stays alive until it has been removed
  // twice.
  if (BarControls != nullptr && Control != nullptr) BarControls->push_back(Control);
}

void RemoveBarControl(TCustomcbBarControl* Control) {
  // Cleared even after the list has been freed.
  if (ActiveBar == Control) ActiveBar = nullptr;
  if (BarControls == nullptr) return;
  auto It = std::find(BarControls->begin(), BarControls->end(), Control);
  if (It != BarControls->end()) BarControls->erase(It);
}

bool IsBarControlAlive(const TCustomcbBarControl* Control) {
  return Control != nullptr && BarControls != nullptr &&
         std::find(BarControls->begin(), BarControls->end(), Control) != BarControls->end();
}

TCustomcbBarControl* ActiveBarControl() { return ActiveBar; }
void SetActiveBarControl(TCustomcbBarControl* Control) { ActiveBar = Control; }

// --- Temporary items -------------------------------------------------------------

void AddTempItem(TcbBarItem* Item) {
  // An item already in the list is not added again.
  if (TempItems != nullptr && Item != nullptr &&
      std::find(TempItems->begin(), TempItems->end(), Item) == TempItems->end())
    TempItems->push_back(Item);
}

void RemoveTempItem(TcbBarItem* Item) {
  if (TempItems == nullptr) return;
  auto It = std::find(TempItems->begin(), TempItems->end(), Item);
  if (It != TempItems->end()) TempItems->erase(It);
}

Integer TempItemCount() {
  return TempItems == nullptr ? 0 : static_cast<Integer>(TempItems->size());
}

TcbBarItem* TempItem(Integer Index) {
  if (Index < 0 || Index >= TempItemCount()) return nullptr;
  return (*TempItems)[size_t(Index)];
}

void FreeUnusedTempItems() {
  if (TempItems == nullptr) return;
  for (Integer i = TempItemCount() - 1; i >= 0; --i) {
    // Freeing an item may free others (the items of its sub-menu): take
    // the index again against the list as it is now.
    if (i >= TempItemCount()) continue;
    TcbBarItem* Item = (*TempItems)[size_t(i)];
    // Items whose links still have a control, such as those shown in an open menu, stay. Deleting
    // an item takes it out of the list through its destructor, and walking from the end keeps the
    // lower indices still to be visited valid.
    if (!Item->HasControls()) delete Item;
  }
}

const char* BarSoundName(int Index) {
  // Any other index gets an empty name rather than reading past the array.
  return Index >= 0 && Index < 2 ? kSoundNames[Index] : "";
}

// --- Lookups ------------------------------------------------------------------------

TcbBarManager* GetBarManagerByForm(TComponent* Component) {
  if (Component == nullptr || BarManagers == nullptr) return nullptr;
  for (Integer i = 0; i < BarManagers->GetCount(); ++i) {
    TcbBarManager* Manager = BarManagers->GetManager(i);
    // The first match in list order wins; managers not yet fully constructed are skipped.
    if (Manager->IsConstructed() && Manager->GetOwnerForm() == Component) return Manager;
  }
  return nullptr;
}

void BarManagerModified(TcbBarManager* Manager) {
  if (Manager != nullptr) Manager->DesignerModified();
}

TCustomcbBarControl* GetTopBarControl(TCustomcbBarControl* Control) {
  TCustomcbBarControl* Result = Control;
  // Stops at a window being destroyed and returns that window itself; a nil Control gives nil.
  while (Result != nullptr && !Result->IsDestroying()) {
    if (Result->GetParentBar() != nullptr) {
      Result = Result->GetParentBar();
      continue;
    }
    // For a menu opened from a toolbar button: the menu has no parent bar, so this step moves to
    // the button's toolbar, which has no parent bar and is not a sub-menu, and the loop ends
    // there. The check against Result keeps a menu whose button sits on itself from looping.
    auto* Menu = dynamic_cast<TcbBarSubMenuControl*>(Result);
    if (Menu != nullptr && Menu->GetDropDownButton() != nullptr &&
        Menu->GetDropDownButton()->GetParent() != nullptr &&
        Menu->GetDropDownButton()->GetParent() != Result) {
      Result = Menu->GetDropDownButton()->GetParent();
      continue;
    }
    break;
  }
  return Result;
}

TcbBarControl* GetTopToolbarControl(TCustomcbBarControl* Control) {
  // The cast gives nil when the top is a menu window rather than a toolbar.
  return dynamic_cast<TcbBarControl*>(GetTopBarControl(Control));
}

TCustomcbBarControl* GetItemTopBarControl(TcbBarItemControl* ItemControl) {
  return ItemControl == nullptr ? nullptr : GetTopBarControl(ItemControl->GetParent());
}

TcbBarControl* GetItemTopToolbarControl(TcbBarItemControl* ItemControl) {
  return ItemControl == nullptr ? nullptr : GetTopToolbarControl(ItemControl->GetParent());
}

TWinControl* FindControlOrParent(HWND Handle) {
  // Handle itself is tried first, then each parent in turn.
  for (HWND Wnd = Handle; Wnd != nullptr; Wnd = GetParent(Wnd))
    if (TWinControl* Control = FindControl(Wnd)) return Control;
  return nullptr;
}

bool IsAncestorWindow(HWND Window, HWND Ancestor) {
  if (Window == nullptr || Ancestor == nullptr) return false;
  // Starts at the parent, so a window is never its own ancestor.
  for (HWND Wnd = GetParent(Window); Wnd != nullptr; Wnd = GetParent(Wnd))
    if (Wnd == Ancestor) return true;
  return false;
}

HWND ChildWindowAtPoint(HWND Window, TPoint Point) {
  HWND Result = Window;
  POINT P = Point;
  while (Result != nullptr) {
    // CWP_SKIPINVISIBLE skips only hidden children; disabled ones are still returned.
    HWND Child = ChildWindowFromPointEx(Result, P, CWP_SKIPINVISIBLE);
    if (Child == nullptr || Child == Result) break;
    // Each step re-expresses the point in the child's client coordinates, which is what the next
    // ChildWindowFromPointEx call expects.
    MapWindowPoints(Result, Child, &P, 1);
    Result = Child;
  }
  return Result;
}

HWND WindowAtScreenPoint(TPoint Point) {
  // The window system skips disabled children; going down from its answer
  // finds them.
  HWND Wnd = WindowFromPoint(Point);
  if (Wnd == nullptr) return nullptr;
  POINT P = Point;
  // ChildWindowAtPoint takes client coordinates of its starting window.
  ScreenToClient(Wnd, &P);
  return ChildWindowAtPoint(Wnd, P);
}

bool IsVerticalToolbar(TCustomcbBarControl* Control) {
  auto* Toolbar = dynamic_cast<TcbBarControl*>(Control);
  return Toolbar != nullptr && Toolbar->IsVertical();
}

bool IsRotatedVerticalToolbar(TCustomcbBarControl* Control) {
  auto* Toolbar = dynamic_cast<TcbBarControl*>(Control);
  return Toolbar != nullptr && Toolbar->IsVertical() && Toolbar->GetBar() != nullptr &&
         Toolbar->GetBar()->GetRotateWhenVertical();
}

std::string StripAccelChars(const std::string& Caption) {
  std::string Result = Caption;
  // The last place is never looked at, so a trailing "&" stays; after a
  // deletion the next character is skipped, so "&&" leaves one "&".
  for (size_t i = 0; i + 1 < Result.size(); ++i)
    if (Result[i] == '&') Result.erase(i, 1);
  return Result;
}

// --- Managers ------------------------------------------------------------------------

void AddBarManager(TcbBarManager* Manager) {
  // Adding the same manager twice is ignored; the hint window and each of the three hooks are made
  // only if missing, so in effect with the first manager.
  if (BarManagers == nullptr) return;
  if (BarManagers->FList->IndexOf(Manager) < 0) BarManagers->FList->Add(Manager);
  if (HintWindow == nullptr) HintWindow = new TcbBarHintWindow(nullptr);
  if (internal::KeyboardHook == nullptr)
    internal::KeyboardHook = SetWindowsHookEx(WH_KEYBOARD, BarKeyboardHookProc, nullptr, 0);
  if (internal::MouseHook == nullptr)
    internal::MouseHook = SetWindowsHookEx(WH_MOUSE, BarMouseHookProc, nullptr, 0);
  if (internal::CallWndProcHook == nullptr)
    internal::CallWndProcHook = SetWindowsHookEx(WH_CALLWNDPROC, BarCallWndProcHookProc, nullptr, 0);
}

void RemoveBarManager(TcbBarManager* Manager) {
  if (BarManagers == nullptr) return;
  BarManagers->FList->Remove(Manager);
  // Teardown happens only when the list has become empty; hooks are removed in the reverse order
  // of their installation.
  if (BarManagers->FList->GetCount() > 0) return;
  if (internal::CallWndProcHook != nullptr) UnhookWindowsHookEx(internal::CallWndProcHook);
  internal::CallWndProcHook = nullptr;
  if (internal::MouseHook != nullptr) UnhookWindowsHookEx(internal::MouseHook);
  internal::MouseHook = nullptr;
  if (internal::KeyboardHook != nullptr) UnhookWindowsHookEx(internal::KeyboardHook);
  internal::KeyboardHook = nullptr;
  internal::FreePendingPopup();
  FreeAndNil(HintWindow);
}

TcbBarHintWindow* BarHintWindow() { return HintWindow; }

}  // namespace toolbars
