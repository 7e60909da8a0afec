// The framework's registries: item classes, live bar windows, the
// customising dialog, temporary items.
#include "toolbars/bar_registry.h"

#include <algorithm>
#include <vector>

#include "platform/rtl/classes.h"
#include "toolbars/internal/globals.h"

namespace toolbars {

using namespace plat;

// Start-up and the Free functions below never touch this flag, so it keeps its value across them.
bool MenusExpanded = false;

namespace {

// One registration. Rows keep the order they were registered in, and the same ItemClass may appear
// in more than one row, so every lookup takes the first match.
struct TItemClassRow {
  TClass ItemClass;
  TClass ControlClass;
  bool ShownInCustomizing;
};

// Made at start-up and freed at shutdown; nil outside that time.
std::vector<TItemClassRow>* ItemClassRegistry = nullptr;
// Kept in the order the windows were made. LiveBarControls returns a copy, so a caller can walk it
// while windows add or remove themselves.
std::vector<TCustomcbBarControl*>* BarControls = nullptr;
// AddTempItem refuses duplicates, so each item appears at most once. TakeLastTempItem pops from
// the back, so items come out newest first.
std::vector<TcbBarItem*>* TempItems = nullptr;
// Not owned. RemoveBarControl clears it when that window leaves, and FreeBarControlList clears it
// at shutdown.
TCustomcbBarControl* ActiveBar = nullptr;
TCustomForm* OpenCustomizingForm = nullptr;

}  // namespace

// The registries, for the unit's start-up and shutdown.
namespace internal {

// Until this runs, every register and add function below does nothing, and every query answers
// empty, zero or nil.
void CreateRegistries() {
  TempItems = new std::vector<TcbBarItem*>();
  ItemClassRegistry = new std::vector<TItemClassRow>();
  BarControls = new std::vector<TCustomcbBarControl*>();
}

// Only the vector is freed; the windows it lists are not deleted. The active window is cleared
// along with it.
void FreeBarControlList() {
  delete BarControls;
  BarControls = nullptr;
  ActiveBar = nullptr;
}

// Rows hold class pointers only, so nothing else needs freeing.
void FreeItemClassRegistry() {
  delete ItemClassRegistry;
  ItemClassRegistry = nullptr;
}

// Lets shutdown drain the list one item at a time, newest first. Returns nil once the list is
// empty or already freed.
TcbBarItem* TakeLastTempItem() {
  if (TempItems == nullptr || TempItems->empty()) return nullptr;
  TcbBarItem* Item = TempItems->back();
  TempItems->pop_back();
  return Item;
}

// Items still listed are not deleted with the vector.
void FreeTempItemList() {
  delete TempItems;
  TempItems = nullptr;
}

}  // namespace internal

// --- The item-class registry ----------------------------------------------------

void RegisterBarItem(TClass ItemClass, TClass ControlClass, bool ShownInCustomizing) {
  // Ignored before start-up and after shutdown. Registering a class a second time adds a second
  // row, which GetItemControlClass never reaches.
  if (ItemClassRegistry == nullptr) return;
  ItemClassRegistry->push_back({ItemClass, ControlClass, ShownInCustomizing});
  RegisterClass(ItemClass);
}

// Only the first matching row is removed, yet the class is unregistered for streaming even if
// later rows for it remain.
void UnregisterBarItem(TClass ItemClass) {
  if (ItemClassRegistry == nullptr) return;
  auto It = std::find_if(ItemClassRegistry->begin(), ItemClassRegistry->end(),
                         [ItemClass](const TItemClassRow& Row) { return Row.ItemClass == ItemClass; });
  if (It == ItemClassRegistry->end()) return;
  ItemClassRegistry->erase(It);
  UnRegisterClass(ItemClass);
}

// Only rows shown in customising are counted, because the && skips the decrement for hidden rows.
// With rows A shown, B hidden, C shown and N=1: A takes N to 0, B is skipped, and C is returned.
TClass GetRegisteredItemClass(Integer N) {
  if (ItemClassRegistry == nullptr || N < 0) return nullptr;
  for (const TItemClassRow& Row : *ItemClassRegistry)
    if (Row.ShownInCustomizing && N-- == 0) return Row.ItemClass;
  return nullptr;
}

// Counts the same rows GetRegisteredItemClass walks, so indices 0 to count-1 are exactly the ones
// that return non-nil.
Integer RegisteredItemClassCount() {
  if (ItemClassRegistry == nullptr) return 0;
  return static_cast<Integer>(std::count_if(ItemClassRegistry->begin(), ItemClassRegistry->end(),
                                            [](const TItemClassRow& Row) { return Row.ShownInCustomizing; }));
}

// A nil class gets nil, as does any call after shutdown.
TClass GetItemControlClass(TClass ItemClass) {
  if (ItemClassRegistry == nullptr || ItemClass == nullptr) return nullptr;
  // The class itself, never an ancestor: a subclass needs a row of its own.
  for (const TItemClassRow& Row : *ItemClassRegistry)
    if (Row.ItemClass == ItemClass) return Row.ControlClass;
  return nullptr;
}

// --- Live bar windows ------------------------------------------------------------

void AddBarControl(TCustomcbBarControl* Control) {
  // Unlike AddTempItem, duplicates are not checked here.
  if (BarControls != nullptr && Control != nullptr) BarControls->push_back(Control);
}

// The active window is cleared before the list check, so a window destroyed after shutdown still
// stops being active.
void RemoveBarControl(TCustomcbBarControl* Control) {
  if (ActiveBar == Control) ActiveBar = nullptr;
  if (BarControls == nullptr) return;
  auto It = std::find(BarControls->begin(), BarControls->end(), Control);
  if (It != BarControls->end()) BarControls->erase(It);
}

// Compares pointers only and dereferences nothing, so a pointer to a window that is already gone
// may be passed.
bool IsBarControlAlive(const TCustomcbBarControl* Control) {
  return Control != nullptr && BarControls != nullptr &&
         std::find(BarControls->begin(), BarControls->end(), Control) != BarControls->end();
}

// Returns a copy, or an empty vector after shutdown.
std::vector<TCustomcbBarControl*> LiveBarControls() {
  return BarControls == nullptr ? std::vector<TCustomcbBarControl*>{} : *BarControls;
}

TCustomcbBarControl* ActiveBarControl() { return ActiveBar; }
void SetActiveBarControl(TCustomcbBarControl* Control) { ActiveBar = Control; }

// --- The customising dialog ------------------------------------------------------

TCustomForm* CustomizingForm() { return OpenCustomizingForm; }
void SetCustomizingForm(TCustomForm* Form) { OpenCustomizingForm = Form; }

// --- Temporary items -------------------------------------------------------------

void AddTempItem(TcbBarItem* Item) {
  // Adding an item already listed does nothing.
  if (TempItems != nullptr && Item != nullptr &&
      std::find(TempItems->begin(), TempItems->end(), Item) == TempItems->end())
    TempItems->push_back(Item);
}

// Removes the one entry for the item, if there is one.
void RemoveTempItem(TcbBarItem* Item) {
  if (TempItems == nullptr) return;
  auto It = std::find(TempItems->begin(), TempItems->end(), Item);
  if (It != TempItems->end()) TempItems->erase(It);
}

Integer TempItemCount() {
  return TempItems == nullptr ? 0 : static_cast<Integer>(TempItems->size());
}

// The bounds check goes through TempItemCount, so this also returns nil after shutdown.
TcbBarItem* TempItem(Integer Index) {
  if (Index < 0 || Index >= TempItemCount()) return nullptr;
  return (*TempItems)[size_t(Index)];
}

}  // namespace toolbars
