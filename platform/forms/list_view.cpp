// The list view framework classes: columns, items and the list view over the
// standard LISTVIEW control.
#include "platform/forms/list_view.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/controls/header.h"
#include "platform/forms/control_canvas.h"
#include "platform/forms/img_list.h"
#include "platform/forms/internal/paint_on.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/free_watch.h"
#include "platform/rtl/rtl_messages.h"
#include "platform/rtl/sysutils.h"
#include "platform/user/input.h"

namespace plat {

// The column and view classes get factories for streaming; the column collection, items and item
// list are registered with none.
PLAT_IMPLEMENT_CLASS(TListColumn, TCollectionItem, &NewCollectionItem<TListColumn>)
PLAT_IMPLEMENT_CLASS(TListColumns, TCollection, nullptr)
PLAT_IMPLEMENT_CLASS(TListItem, TPersistent, nullptr)
PLAT_IMPLEMENT_CLASS(TListItems, TPersistent, nullptr)
PLAT_IMPLEMENT_CLASS(TCustomListView, TWinControl, &NewComponent<TCustomListView>)
PLAT_IMPLEMENT_CLASS(TListView, TCustomListView, &NewComponent<TListView>)

namespace {

// The states an item keeps while the list has no window.
constexpr UINT kKeptStates = LVIS_SELECTED | LVIS_FOCUSED | LVIS_STATEIMAGEMASK;
// The most items a count given as a hint makes room for ahead.
constexpr Integer kMostItemsMadeRoomFor = 1 << 22;

// Example: taCenter with image 3 gives LVCFMT_CENTER | LVCFMT_IMAGE; image -1 adds no image flag.
int ColumnFormat(TAlignment Alignment, Integer ImageIndex) {
  int Fmt = Alignment == taRightJustify ? LVCFMT_RIGHT
            : Alignment == taCenter     ? LVCFMT_CENTER
                                        : LVCFMT_LEFT;
  if (ImageIndex >= 0) Fmt |= LVCFMT_IMAGE;
  return Fmt;
}

// A row's lParam holds its TListItem pointer, stored there by InsertRow.
TListItem* AsItem(LPARAM Param) { return reinterpret_cast<TListItem*>(Param); }

// The sort under way on this thread. Its comparison, OnCompare, may free
// the view and its items: every comparison after that answers "equal"
// without reading them, so the sort ends at once in the list's own order.
struct TSortRun {
  // The comparison the sort calls: the caller's, or DefaultSort.
  TLVCompare Compare;
  // Watches the view being sorted; once it reports freed, comparisons stop.
  const TFreeWatch& Watch;
  // The run this one interrupted, put back when this one ends, so a sort started from inside a
  // comparison leaves the outer sort's state intact.
  TSortRun* Outer;
};
// WatchedCompare is a plain callback with no context of its own: it finds the current run here.
thread_local TSortRun* SortRun = nullptr;

// Answers 0 with no run under way too, so a stray call after the sort reads nothing.
int WatchedCompare(LPARAM Item1, LPARAM Item2, LPARAM Data) {
  const TSortRun* Run = SortRun;
  if (Run == nullptr || Run->Watch.Freed()) return 0;
  return Run->Compare(Item1, Item2, Data);
}

// A stable merge sort of the items through a comparison that may answer
// inconsistently: it only ever reads inside the list.
void MergeSort(std::vector<TListItem*>& Items, TLVCompare Compare, LPARAM Data) {
  // Bottom-up merge: runs of width 1, 2, 4 and so on are merged pairwise until one run covers the
  // list; 5 items take passes of width 1, 2 and 4.
  std::vector<TListItem*> Scratch(Items.size());
  for (size_t Width = 1; Width < Items.size(); Width *= 2) {
    for (size_t Lo = 0; Lo < Items.size(); Lo += 2 * Width) {
      const size_t Mid = std::min(Lo + Width, Items.size());
      const size_t Hi = std::min(Lo + 2 * Width, Items.size());
      size_t A = Lo;
      size_t B = Mid;
      size_t Out = Lo;
      // B goes first only when it compares strictly less, so equal items keep their order; indices
      // are bounded by Mid and Hi whatever the comparison answers.
      while (A < Mid && B < Hi)
        Scratch[Out++] = Compare(reinterpret_cast<LPARAM>(Items[B]),
                                 reinterpret_cast<LPARAM>(Items[A]), Data) < 0
                             ? Items[B++]
                             : Items[A++];
      while (A < Mid) Scratch[Out++] = Items[A++];
      while (B < Hi) Scratch[Out++] = Items[B++];
    }
    // Every pass writes every slot of Scratch, so swapping leaves Items holding the latest pass
    // and Scratch free for the next.
    Items.swap(Scratch);
  }
}

// Only the cut, drop-highlight, focused and selected bits carry over; other bits are dropped.
TItemStates ItemStatesOf(UINT State) {
  TItemStates Out;
  if (State & LVIS_CUT) Out.Include(isCut);
  if (State & LVIS_DROPHILITED) Out.Include(isDropHilited);
  if (State & LVIS_FOCUSED) Out.Include(isFocused);
  if (State & LVIS_SELECTED) Out.Include(isSelected);
  return Out;
}

// Bit n of the item state becomes the draw state with ordinal n, for every n up to
// cdsIndeterminate's; higher bits are dropped.
TCustomDrawState DrawStateOf(UINT ItemState) {
  TCustomDrawState State;
  for (int Bit = 0; Bit <= cdsIndeterminate; ++Bit)
    if (ItemState & (1U << Bit)) State.Include(static_cast<TCustomDrawStateItem>(Bit));
  return State;
}

}  // namespace

// --- TListColumn ----------------------------------------------------------------------

TListColumn::TListColumn(TCollection* Collection) : TCollectionItem(Collection) {}

// Null when the column is outside a TListColumns collection.
TCustomListView* TListColumn::ListView() const {
  auto* Owner = dynamic_cast<TListColumns*>(GetCollection());
  return Owner != nullptr ? Owner->GetOwnerView() : nullptr;
}

void TListColumn::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  Changed(false);
}

// While mirrored, the window's width is copied into FWidth, so a width the user dragged is what is
// kept and streamed.
Integer TListColumn::GetWidth() {
  TCustomListView* View = ListView();
  if (View != nullptr && View->Mirrored() && GetIndex() >= 0) {
    // The report column's own width, whatever the view shows now.
    LVCOLUMN Col;
    Col.mask = LVCF_WIDTH;
    if (SendMessage(View->Window(), LVM_GETCOLUMN, static_cast<WPARAM>(GetIndex()),
                    reinterpret_cast<LPARAM>(&Col)) != FALSE)
      FWidth = Col.cx;
  }
  return FWidth;
}

// Any value under ColumnHeaderWidth is stored as 0; there is no equality check, so each call
// reports a change.
void TListColumn::SetWidth(Integer Value) {
  if (Value < ColumnHeaderWidth) Value = 0;
  FWidth = Value;
  Changed(false);
}

void TListColumn::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Changed(false);
}

void TListColumn::SetImageIndex(Integer Value) {
  if (Value == FImageIndex) return;
  FImageIndex = Value;
  Changed(false);
}

std::string TListColumn::GetDisplayName() const {
  return FCaption.empty() ? TCollectionItem::GetDisplayName() : FCaption;
}

// The width goes through GetWidth, so the source's window width is copied, and the whole copy
// reports one change.
void TListColumn::Assign(TPersistent* Source) {
  if (auto* Column = dynamic_cast<TListColumn*>(Source)) {
    FCaption = Column->FCaption;
    FWidth = Column->GetWidth();
    FAlignment = Column->FAlignment;
    FImageIndex = Column->FImageIndex;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(Source);
}

// --- TListColumns ---------------------------------------------------------------------

TListColumns::TListColumns(TCustomListView* AOwner)
    : TCollection(TListColumn::StaticClass()), FOwner(AOwner) {}

TPersistent* TListColumns::GetOwner() { return FOwner; }

// Nothing goes to the window while it is not mirrored: FillWindow sends every column when one is
// made. A null Item means the whole collection changed.
void TListColumns::Update(TCollectionItem* Item) {
  if (!FOwner->Mirrored()) return;
  if (Item != nullptr)
    FOwner->UpdateColumn(Item->GetIndex());
  else
    FOwner->UpdateColumns();
}

// --- TSubItems -------------------------------------------------------------------------

// An item's sub-items: a plain list of strings (and their objects) that
// tells its item of every change, once for a run of changes inside
// BeginUpdate and EndUpdate. Every row of a list has one, so it is kept
// small.
class TSubItems final : public TStrings {
  PLAT_DECLARE_CLASS(TSubItems, TStrings)
  // A large document's list holds them by the hundred thousand.
  PLAT_STORED_IN_BLOCKS
  explicit TSubItems(TListItem* Item) : FItem(Item) {}

  // Every access goes through At, which reports a list index error for an out-of-range index.
  std::string Get(int32_t Index) const override { return At(Index).String; }
  void Put(int32_t Index, const std::string& S) override {
    At(Index).String = S;
    Changed();
  }
  TObject* GetObject(int32_t Index) const override { return At(Index).Object; }
  void PutObject(int32_t Index, TObject* AObject) override {
    At(Index).Object = AObject;
    Changed();
  }
  int32_t GetCount() const override { return static_cast<int32_t>(FTexts.size()); }
  // Index may equal the count, which appends.
  void Insert(int32_t Index, const std::string& S) override {
    if (Index < 0 || Index > GetCount()) Error(sListIndexError, Index);
    FTexts.insert(FTexts.begin() + Index, TText{S, nullptr});
    Changed();
  }
  void Delete(int32_t Index) override {
    // Called only for its range check before erasing.
    At(Index);
    FTexts.erase(FTexts.begin() + Index);
    Changed();
  }
  // Clearing an empty list reports no change.
  void Clear() override {
    if (FTexts.empty()) return;
    FTexts.clear();
    Changed();
  }

 protected:
  // Reports once when updating ends, making up for the changes Changed held back meanwhile.
  void SetUpdateState(bool Updating) override {
    if (!Updating) Changed();
  }

 private:
  struct TText {
    std::string String;
    TObject* Object = nullptr;
  };
  TText& At(int32_t Index) {
    if (Index < 0 || Index >= GetCount()) Error(sListIndexError, Index);
    return FTexts[static_cast<size_t>(Index)];
  }
  // Shares the non-const version's range check.
  const TText& At(int32_t Index) const { return const_cast<TSubItems*>(this)->At(Index); }
  // Held back while an update is under way; SetUpdateState reports the run at its end.
  void Changed() {
    if (GetUpdateCount() == 0) FItem->SubItemsChanged();
  }
  TListItem* FItem;
  std::vector<TText, TStoreAllocator<TText>> FTexts;
};

PLAT_IMPLEMENT_CLASS(TSubItems, TStrings, nullptr)

// --- TListItem ------------------------------------------------------------------------

TListItem::TListItem(TListItems* AOwner) : FOwner(AOwner), FSubItems(new TSubItems(this)) {}

// FDestroying stops the list's destructor from deleting this item again; Remove is called only
// while the item still holds a list index, and may raise OnDeletion.
TListItem::~TListItem() {
  // Freed by its owner's Delete or Clear, or directly: it leaves the list.
  FDestroying = true;
  if (FOwner != nullptr && FIndex >= 0) FOwner->Remove(this);
  delete FSubItems;
}

TCustomListView* TListItem::GetListView() const {
  return FOwner != nullptr ? FOwner->GetOwnerView() : nullptr;
}

TStrings* TListItem::GetSubItems() const { return FSubItems; }

void TListItem::SetSubItems(TStrings* Value) { FSubItems->Assign(Value); }

// True when the owning view keeps its items outside (owner data).
bool TListItem::Virtual() const {
  TCustomListView* View = GetListView();
  return View != nullptr && View->FOwnerData;
}

// Stored with no events when the item is outside a view or list, while FillWindow fills the
// window, or when the list is virtual.
void TListItem::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  TCustomListView* View = GetListView();
  // A virtual item only carries what OnData gives it.
  if (View == nullptr || FIndex < 0 || View->FSyncing || View->FOwnerData) {
    FCaption = Value;
    return;
  }
  if (View->Mirrored()) {
    // The window asks for the text when it shows it, so it keeps no copy:
    // told the text changed, it asks and reports the change, and the
    // events see the new text.
    const std::string Old = FCaption;
    FCaption = Value;
    LVITEM Row;
    Row.mask = LVIF_TEXT;
    Row.iItem = FIndex;
    Row.pszText = LPSTR_TEXTCALLBACK;
    // OnChanging and OnChange may free the view, and this item with it.
    bool Taken = false;
    // Survives answers false when the view was freed; this item may be gone then, so nothing more
    // is touched.
    if (!Survives(View, [&] {
          Taken =
              SendMessage(View->Window(), LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&Row)) != FALSE;
        }))
      return;
    // When LVM_SETITEM reports failure and the item is still listed, the old text comes back.
    if (!Taken && FIndex >= 0) FCaption = Old;
  } else {
    // OnChanging and OnChange may free the view, and this item with it.
    TFreeWatch Watch(View);
    // Without a window OnChanging is asked directly; a handler that freed the view stops the
    // change.
    if (!View->CanChange(this, ctText) || Watch.Freed()) return;
    FCaption = Value;
    View->Change(this, ctText);
    if (Watch.Freed()) return;
  }
  // A text change re-sorts a list sorted by text (stText or stBoth), unless updates or loading
  // defer it.
  View->SortIfNeeded(false);
}

// A data change re-sorts a list sorted by data (stData or stBoth); virtual lists are not sorted
// here.
void TListItem::SetData(void* Value) {
  if (Value == FData) return;
  FData = Value;
  if (TCustomListView* View = GetListView(); View != nullptr && !View->FOwnerData)
    View->SortIfNeeded(true);
}

// Stored even outside a view; no change events are raised for images.
void TListItem::SetImageIndex(Integer Value) {
  if (Value == FImageIndex) return;
  TCustomListView* View = GetListView();
  FImageIndex = Value;
  if (View == nullptr || FIndex < 0 || View->FOwnerData) return;
  if (View->Mirrored()) {
    LVITEM Row;
    Row.mask = LVIF_IMAGE;
    Row.iItem = FIndex;
    Row.iImage = Value;
    SendMessage(View->Window(), LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&Row));
  }
}

// While mirrored the window's state is the current one; otherwise the stored bits under Mask.
UINT TListItem::GetState(UINT Mask) const {
  TCustomListView* View = GetListView();
  if (View != nullptr && FIndex >= 0 && View->Mirrored())
    return static_cast<UINT>(
        SendMessage(View->Window(), LVM_GETITEMSTATE, static_cast<WPARAM>(FIndex), Mask));
  return FState & Mask;
}

// Outside a view or list, or while syncing, the bits under Mask are stored with no events.
// Example: FState LVIS_SELECTED | LVIS_FOCUSED, State 0, Mask LVIS_SELECTED leaves LVIS_FOCUSED.
void TListItem::SetState(UINT State, UINT Mask) {
  TCustomListView* View = GetListView();
  if (View == nullptr || FIndex < 0 || View->FSyncing) {
    FState = (FState & ~Mask) | (State & Mask);
    return;
  }
  // The window raises LVN_ITEMCHANGING and LVN_ITEMCHANGED, which NotifyFromWindow turns into
  // OnChanging, OnChange and OnSelectItem.
  if (View->Mirrored()) {
    LVITEM Row;
    Row.state = State;
    Row.stateMask = Mask;
    SendMessage(View->Window(), LVM_SETITEMSTATE, static_cast<WPARAM>(FIndex),
                reinterpret_cast<LPARAM>(&Row));
  } else if (!View->FOwnerData) {
    // A virtual list keeps its states in its window only.
    View->ItemChangedWithoutWindow(this, State, Mask);
  }
}

bool TListItem::GetSelected() const { return GetState(LVIS_SELECTED) != 0; }
// Example: focus on unselected row 2, selecting row 5 moves the focus to 5 as well; had row 2 been
// selected, the focus would stay there.
void TListItem::SetSelected(bool Value) {
  // A row selected from code is also the focus row when that is not a
  // selected one (there is none yet, or it was let go): the keys then go on
  // from the selection the user sees, not from before it.
  UINT Mask = LVIS_SELECTED;
  if (TCustomListView* View = GetListView(); Value && View != nullptr && FIndex >= 0) {
    TListItem* Focus = View->GetItemFocused();
    if (Focus != this && (Focus == nullptr || !Focus->GetSelected())) Mask |= LVIS_FOCUSED;
  }
  // Deselecting touches only the selected bit; the focus stays where it is.
  SetState(Value ? Mask : 0, Mask);
}
bool TListItem::GetFocused() const { return GetState(LVIS_FOCUSED) != 0; }
void TListItem::SetFocused(bool Value) { SetState(Value ? LVIS_FOCUSED : 0, LVIS_FOCUSED); }

// State image 2 is the checked box, 1 the unchecked one; any other state image reads as unchecked.
bool TListItem::GetChecked() const {
  return GetState(LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
}

void TListItem::SetChecked(bool Value) {
  SetState(INDEXTOSTATEIMAGEMASK(Value ? 2 : 1), LVIS_STATEIMAGEMASK);
}

// Empty when there is no window, the item is unlisted or the window fails the request.
TRect TListItem::DisplayRect(TDisplayCode Code) const {
  TCustomListView* View = GetListView();
  TRect R{};
  if (View == nullptr || FIndex < 0 || !View->Mirrored()) return R;
  // LVM_GETITEMRECT takes the part of the item to measure in the rectangle's left field.
  R.Left = static_cast<Integer>(Code);
  if (SendMessage(View->Window(), LVM_GETITEMRECT, static_cast<WPARAM>(FIndex),
                  reinterpret_cast<LPARAM>(&R)) == FALSE)
    return TRect{};
  return R;
}

void TListItem::MakeVisible(bool PartialOK) {
  TCustomListView* View = GetListView();
  if (View != nullptr && FIndex >= 0 && View->Mirrored())
    SendMessage(View->Window(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(FIndex), PartialOK);
}

// A virtual list shares one item object among all indices, so freeing it would free the list's
// only item.
void TListItem::Delete() {
  // The item of a virtual list stays: its index goes.
  if (Virtual()) {
    if (FIndex >= 0) FOwner->Delete(FIndex);
    return;
  }
  // The destructor removes the item from its list, raising OnDeletion.
  delete this;
}

// Goes through the setters, so change events and sorting apply as for any other change.
void TListItem::Assign(TPersistent* Source) {
  if (auto* Item = dynamic_cast<TListItem*>(Source)) {
    SetCaption(Item->FCaption);
    SetData(Item->FData);
    SetImageIndex(Item->FImageIndex);
    FSubItems->Assign(Item->FSubItems);
    return;
  }
  TPersistent::Assign(Source);
}

// Only mirrored, non-virtual items repaint here; a virtual row's texts come from OnData.
void TListItem::SubItemsChanged() {
  TCustomListView* View = GetListView();
  if (View != nullptr && FIndex >= 0 && View->Mirrored() && !View->FOwnerData)
    View->ItemTextsToWindow(this);
}

// --- TListItems -----------------------------------------------------------------------

TListItems::TListItems(TCustomListView* AOwner) : FOwner(AOwner) {}

// FIndex is cleared first so the item's destructor does not call Remove back into this list as it
// is torn down; an item already in its own destructor is skipped.
TListItems::~TListItems() {
  for (TListItem* Item : FItems) {
    Item->FIndex = -1;
    if (!Item->FDestroying) delete Item;
  }
  if (FVirtualItem != nullptr) {
    FVirtualItem->FIndex = -1;
    delete FVirtualItem;
  }
}

Integer TListItems::GetCount() const {
  return FOwner->FOwnerData ? FVirtualCount : static_cast<Integer>(FItems.size());
}

// For a non-virtual list 0 clears, a larger count up to kMostItemsMadeRoomFor (4194304) only
// reserves room, and a smaller one does nothing. For a virtual list the count is set, negatives
// becoming 0.
void TListItems::SetCount(Integer Value) {
  if (!FOwner->FOwnerData) {
    if (Value == 0) {
      Clear();
      return;
    }
    // A hint of the items to come: room is made for them here and in the
    // window at once, not step by step as they come.
    if (Value > GetCount() && Value <= kMostItemsMadeRoomFor) {
      FItems.reserve(static_cast<size_t>(Value));
      if (FOwner->Window() != nullptr)
        SendMessage(FOwner->Window(), LVM_SETITEMCOUNT, static_cast<WPARAM>(Value), 0);
    }
    return;
  }
  FVirtualCount = std::max(0, Value);
  if (FOwner->Mirrored())
    SendMessage(FOwner->Window(), LVM_SETITEMCOUNT, static_cast<WPARAM>(FVirtualCount), 0);
}

TPersistent* TListItems::GetOwner() { return FOwner; }

// Raises a list index error for an index outside 0 to Count - 1.
TListItem* TListItems::GetItem(Integer Index) const {
  if (Index < 0 || Index >= GetCount()) ListIndexError(Index);
  if (!FOwner->FOwnerData) return FItems[static_cast<size_t>(Index)];
  // One item, emptied and filled by OnData for each index asked for.
  auto* Self = const_cast<TListItems*>(this);
  // Each call empties and refills the same object, so an item pointer taken earlier shows whatever
  // index was asked for last.
  if (Self->FVirtualItem == nullptr) Self->FVirtualItem = new TListItem(Self);
  TListItem* Item = Self->FVirtualItem;
  Item->FCaption.clear();
  Item->FSubItems->Clear();
  Item->FData = nullptr;
  Item->FImageIndex = -1;
  Item->FState = 0;
  Item->FIndex = Index;
  // OnData fills the item for this index; without a handler it stays empty.
  FOwner->OwnerDataFetch(Item, TItemRequest{irText, irImage, irParam});
  return Item;
}

// A virtual list knows only its shared item, at the index it was last filled for.
Integer TListItems::IndexOf(const TListItem* Value) const {
  if (FOwner->FOwnerData)
    return Value != nullptr && Value == FVirtualItem && Value->FIndex < GetCount() ? Value->FIndex
                                                                                    : -1;
  // The slot must still hold this item, so an item with a stale index or from another list gives
  // -1.
  if (Value != nullptr && Value->FOwner == this && Value->FIndex >= 0 &&
      Value->FIndex < GetCount() && FItems[static_cast<size_t>(Value->FIndex)] == Value)
    return Value->FIndex;
  return -1;
}

// Brings every item's stored index from From onward in line with its slot.
void TListItems::Reindex(size_t From) {
  for (size_t i = From; i < FItems.size(); ++i) FItems[i]->FIndex = static_cast<Integer>(i);
}

TListItem* TListItems::Add() { return Insert(GetCount()); }

// Index runs from 0 to Count; Count appends.
TListItem* TListItems::Insert(Integer Index) {
  if (Index < 0 || Index > GetCount()) ListIndexError(Index);
  if (FOwner->FOwnerData) {
    // A virtual list counts one more; the window moves the states after it
    // and reports the insertion.
    if (FVirtualCount == INT32_MAX) ListIndexError(Index);
    // Counted before the window hears of the row, so OnData for the new index is in range.
    ++FVirtualCount;
    // OnData and OnInsert may free the view, and this list with it: there
    // is no item then.
    TCustomListView* View = FOwner;
    if (!Survives(View, [&] {
          if (View->Mirrored()) {
            LVITEM Row;
            Row.iItem = Index;
            SendMessage(View->Window(), LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&Row));
          } else if (TListItem* Item = View->ItemOf(Index, 0)) {
            View->InsertItem(Item);
          }
        }))
      return nullptr;
    // The item is filled again for the new index; null when the view was freed.
    return View->ItemOf(Index, 0);
  }
  auto* Item = new TListItem(this);
  FItems.insert(FItems.begin() + Index, Item);
  // Items after the inserted one move up one slot, so their indices are rewritten.
  Reindex(static_cast<size_t>(Index));
  FOwner->ItemInserted(Item);
  return Item;
}

// A non-virtual item is freed; its destructor calls Remove, which raises OnDeletion and takes it
// out of the list.
void TListItems::Delete(Integer Index) {
  if (!FOwner->FOwnerData) {
    delete GetItem(Index);
    return;
  }
  if (Index < 0 || Index >= GetCount()) ListIndexError(Index);
  // OnData and OnDeletion may free the view, and this list with it.
  TCustomListView* View = FOwner;
  if (!Survives(View, [&] {
        if (View->Mirrored()) {
          // The window reports the deletion (OnDeletion) before it counts one less.
          SendMessage(View->Window(), LVM_DELETEITEM, static_cast<WPARAM>(Index), 0);
        } else if (!View->GetComponentState().Contains(csDestroying)) {
          if (TListItem* Item = View->ItemOf(Index, 0)) View->Delete(Item);
        }
      }))
    return;
  // The count drops only after the events; the floor at 0 holds if a handler cleared the list
  // meanwhile.
  FVirtualCount = std::max(0, FVirtualCount - 1);
}

// An item outside this list is ignored.
void TListItems::Remove(TListItem* Item) {
  const Integer Index = IndexOf(Item);
  if (Index < 0) return;
  // OnDeletion may free the view, and this list with it.
  TCustomListView* View = FOwner;
  if (!Survives(View, [&] {
        if (View->Mirrored())
          // The window reports the deletion, which becomes OnDeletion.
          SendMessage(View->Window(), LVM_DELETEITEM, static_cast<WPARAM>(Index), 0);
        else if (!View->GetComponentState().Contains(csDestroying) && !View->FSyncing)
          View->Delete(Item);
      }))
    return;
  // OnDeletion may have changed the list: find the item again.
  auto Pos = std::find(FItems.begin(), FItems.end(), Item);
  // A handler may already have taken the item out, in which case only its index is cleared.
  if (Pos != FItems.end()) {
    const auto From = static_cast<size_t>(Pos - FItems.begin());
    FItems.erase(Pos);
    Reindex(From);
  }
  Item->FIndex = -1;
}

// A virtual list only zeroes its count and empties the window.
void TListItems::Clear() {
  if (FOwner->FOwnerData) {
    FVirtualCount = 0;
    if (FOwner->Mirrored()) SendMessage(FOwner->Window(), LVM_DELETEALLITEMS, 0, 0);
    return;
  }
  if (FItems.empty()) return;
  // The update keeps the window from redrawing and holds back sorting until EndUpdate.
  BeginUpdate();
  try {
    // OnDeletion may free the view, its items with it: nothing is left to
    // clear.
    TCustomListView* View = FOwner;
    // The window's LVN_DELETEALLITEMS note decides whether each row is also reported, which
    // becomes OnDeletion per item.
    if (View->Mirrored()) {
      if (!Survives(View, [&] { SendMessage(View->Window(), LVM_DELETEALLITEMS, 0, 0); })) return;
    } else if (!View->GetComponentState().Contains(csDestroying)) {
      // From last to first; the size is checked again each step because a handler may shorten the
      // list.
      for (size_t i = FItems.size(); i-- > 0;)
        if (i < FItems.size() && !Survives(View, [&] { View->Delete(FItems[i]); })) return;
    }
    // The list is emptied before the items are freed, and each item's index is cleared so its
    // destructor does not call Remove.
    std::vector<TListItem*> Gone;
    Gone.swap(FItems);
    for (TListItem* Item : Gone) {
      Item->FIndex = -1;
      delete Item;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// The window stops redrawing while the items change: it lays out and
// repaints once, at the outermost EndUpdate, not for every row.
void TListItems::BeginUpdate() {
  // Only the outermost BeginUpdate turns redrawing off.
  if (FUpdateCount++ == 0 && FOwner->Window() != nullptr)
    SendMessage(FOwner->Window(), WM_SETREDRAW, FALSE, 0);
}

// An unmatched EndUpdate is ignored; inner ones only count down.
void TListItems::EndUpdate() {
  if (FUpdateCount == 0) return;
  if (--FUpdateCount != 0) return;
  auto Resume = [this] {
    if (FOwner->Window() != nullptr) SendMessage(FOwner->Window(), WM_SETREDRAW, TRUE, 0);
  };
  // OnCompare may free the view, and this list with it.
  TCustomListView* View = FOwner;
  try {
    // A sorted list is sorted once here for all the changes of the update; if OnCompare freed the
    // view, redrawing is not resumed on the freed window.
    if (View->FSortType != stNone && !View->FOwnerData &&
        !Survives(View, [View] { View->AlphaSort(); }))
      return;
  } catch (...) {
    Resume();
    throw;
  }
  Resume();
}

// Each copied item goes through its own Assign, inside one update so the window redraws and sorts
// once.
void TListItems::Assign(TPersistent* Source) {
  if (auto* Items = dynamic_cast<TListItems*>(Source)) {
    BeginUpdate();
    try {
      Clear();
      for (TListItem* Item : Items->FItems) Add()->Assign(Item);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TPersistent::Assign(Source);
}

// --- TCustomListView --------------------------------------------------------------------

TCustomListView::TCustomListView(TComponent* AOwner) : TWinControl(AOwner) {
  FControlStyle.Exclude(csCaptureMouse);
  FControlStyle.Include(csDisplayDragImage);
  FControlStyle.Include(csReflector);
  FWidth = 250;
  FHeight = 150;
  FTabStop = true;
  FParentColor = false;
  FColor = clWindow;
  GetBrush()->SetColor(clWindow);
  FColumns = new TListColumns(this);
  FItems = new TListItems(this);
  auto* Canvas = new TControlCanvas();
  Canvas->SetControl(this);
  FCanvas = Canvas;
  FSmallChangeLink = new TChangeLink();
  // Both links send image list changes to ImageListChange, which hands the lists to the window
  // again.
  FSmallChangeLink->OnChange = TNotifyEvent(this, &TCustomListView::ImageListChange);
  FLargeChangeLink = new TChangeLink();
  FLargeChangeLink->OnChange = TNotifyEvent(this, &TCustomListView::ImageListChange);
}

TCustomListView::~TCustomListView() {
  // Marks the view as being destroyed, so the window's notes during teardown raise no events.
  Destroying();
  // The window goes first, while the items it names still exist.
  if (HandleAllocated()) DestroyHandle();
  // Unregisters the change links and free notifications before the links are deleted.
  SetSmallImages(nullptr);
  SetLargeImages(nullptr);
  delete FSmallChangeLink;
  delete FLargeChangeLink;
  delete FItems;
  delete FColumns;
  delete FCanvas;
}

void TCustomListView::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  CreateSubClass(Params, WC_LISTVIEW);
  // Indexed by FViewStyle: icon, small icon, list, report.
  static constexpr DWORD ViewStyles[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
  Params.Style |= WS_CLIPCHILDREN | ViewStyles[FViewStyle];
  if (!FMultiSelect) Params.Style |= LVS_SINGLESEL;
  if (FOwnerData) Params.Style |= LVS_OWNERDATA;
  if (!FHideSelection) Params.Style |= LVS_SHOWSELALWAYS;
  if (!FReadOnly) Params.Style |= LVS_EDITLABELS;
  if (!FColumnClick) Params.Style |= LVS_NOSORTHEADER;
  if (!FShowColumnHeaders) Params.Style |= LVS_NOCOLUMNHEADER;
  if (FBorderStyle != bsNone) Params.ExStyle |= WS_EX_CLIENTEDGE;
  // Without these class styles a resize does not repaint the whole window.
  Params.WindowClass.style &= ~UINT(CS_HREDRAW | CS_VREDRAW);
}

void TCustomListView::CreateWnd() {
  inherited::CreateWnd();
  FillWindow();
}

// Fills a new window from the kept state: fonts and colours, image lists, extended styles,
// columns, then the rows.
void TCustomListView::FillWindow() {
  HWND W = Window();
  if (W == nullptr) return;
  // While syncing, the window's notes raise no events and item setters only store.
  FSyncing = true;
  try {
    SendMessage(W, WM_SETFONT, reinterpret_cast<WPARAM>(GetFont()->GetHandle()), 0);
    SendMessage(W, LVM_SETTEXTCOLOR, 0, ColorToRGB(GetFont()->GetColor()));
    SendMessage(W, LVM_SETBKCOLOR, 0, ColorToRGB(FColor));
    SendMessage(W, LVM_SETTEXTBKCOLOR, 0, ColorToRGB(FColor));
    SendMessage(W, LVM_SETIMAGELIST, LVSIL_SMALL,
                FSmallImages != nullptr ? reinterpret_cast<LPARAM>(FSmallImages->GetHandle()) : 0);
    SendMessage(W, LVM_SETIMAGELIST, LVSIL_NORMAL,
                FLargeImages != nullptr ? reinterpret_cast<LPARAM>(FLargeImages->GetHandle()) : 0);
    FSyncing = false;
    UpdateExtendedStyle();
    UpdateColumns();
    FSyncing = true;
    // A virtual window gets only its count; it asks for each row's texts as it shows them.
    if (FOwnerData)
      SendMessage(W, LVM_SETITEMCOUNT, static_cast<WPARAM>(FItems->FVirtualCount), 0);
    // Rows go in by ascending index, so each index is valid when its row is inserted, with the
    // states DestroyWnd kept.
    for (TListItem* Item : FItems->FItems) {
      InsertRow(Item);
      ItemTextsToWindow(Item);
    }
  } catch (...) {
    FSyncing = false;
    throw;
  }
  FSyncing = false;
}

// Called for GetWidth's side effect of copying each window width into the column.
void TCustomListView::ReadColumnWidths() {
  for (Integer i = 0; i < FColumns->GetCount(); ++i) FColumns->GetItem(i)->GetWidth();
}

// Before the window goes, the column widths and each item's kept states are read into the items,
// so a recreated window gets them back through FillWindow.
void TCustomListView::DestroyWnd() {
  HWND W = Window();
  if (W != nullptr) {
    ReadColumnWidths();
    for (TListItem* Item : FItems->FItems)
      Item->FState = static_cast<UINT>(
          SendMessage(W, LVM_GETITEMSTATE, static_cast<WPARAM>(Item->FIndex), kKeptStates));
  }
  // The window's farewell deletions are no events.
  FSyncing = true;
  try {
    inherited::DestroyWnd();
  } catch (...) {
    FSyncing = false;
    throw;
  }
  FSyncing = false;
}

// The mask names all three styles, so a style turned off is cleared as well.
void TCustomListView::UpdateExtendedStyle() {
  if (!Mirrored()) return;
  DWORD Style = 0;
  if (FRowSelect) Style |= LVS_EX_FULLROWSELECT;
  if (FCheckboxes) Style |= LVS_EX_CHECKBOXES;
  if (FGridLines) Style |= LVS_EX_GRIDLINES;
  // In LVM_SETEXTENDEDLISTVIEWSTYLE the wParam is the mask of styles to change and the lParam
  // their new values.
  SendMessage(Window(), LVM_SETEXTENDEDLISTVIEWSTYLE,
              LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES, Style);
}

// Sends one column's caption, format, image and width; an out-of-range index is ignored.
void TCustomListView::UpdateColumn(Integer Index) {
  if (!Mirrored() || Index < 0 || Index >= FColumns->GetCount()) return;
  HWND W = Window();
  TListColumn* Column = FColumns->GetItem(Index);
  LVCOLUMN Col;
  Col.mask = LVCF_FMT | LVCF_TEXT | LVCF_IMAGE;
  Col.fmt = ColumnFormat(Column->FAlignment, Column->FImageIndex);
  Col.pszText = const_cast<char*>(Column->FCaption.c_str());
  Col.iImage = Column->FImageIndex;
  // Only non-negative widths are sent as widths; a negative one is passed to LVM_SETCOLUMNWIDTH
  // below as a fitting code.
  if (Column->FWidth >= 0) {
    Col.mask |= LVCF_WIDTH;
    Col.cx = Column->FWidth;
  }
  // The header's own reports of these changes are not the user's sizing.
  const bool Busy = FColumnsBusy;
  // The earlier flag is saved and restored, so a call from UpdateColumns leaves it set for the
  // rest of the rebuild.
  FColumnsBusy = true;
  SendMessage(W, LVM_SETCOLUMN, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&Col));
  // A width fitted to the texts is measured in the report view, where
  // LVM_SETCOLUMNWIDTH means the column.
  if (Column->FWidth < 0 && FViewStyle == vsReport)
    SendMessage(W, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(Index), Column->FWidth);
  FColumnsBusy = Busy;
}

// Rebuilds every column: deleting column 0 until the window refuses, then inserting each one and
// sending its settings.
void TCustomListView::UpdateColumns() {
  if (!Mirrored()) return;
  HWND W = Window();
  FColumnsBusy = true;
  try {
    while (SendMessage(W, LVM_DELETECOLUMN, 0, 0) != FALSE) {
    }
    for (Integer i = 0; i < FColumns->GetCount(); ++i) {
      LVCOLUMN Col;
      Col.mask = LVCF_SUBITEM | LVCF_WIDTH;
      Col.iSubItem = i;
      // Inserted with width 0; UpdateColumn sends the real width or fits it.
      Col.cx = 0;
      SendMessage(W, LVM_INSERTCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&Col));
      UpdateColumn(i);
    }
  } catch (...) {
    FColumnsBusy = false;
    throw;
  }
  FColumnsBusy = false;
}

void TCustomListView::ItemTextsToWindow(TListItem* Item) {
  // The window asks for the sub-items' texts too: it only shows the row
  // again, and not while the items are being updated (the outermost
  // EndUpdate repaints them all).
  HWND W = Window();
  // Nothing happens without a window, for an unlisted item or inside an update.
  if (W == nullptr || Item->FIndex < 0 || FItems->FUpdateCount > 0) return;
  SendMessage(W, LVM_REDRAWITEMS, static_cast<WPARAM>(Item->FIndex),
              static_cast<LPARAM>(Item->FIndex));
}

// The item's row in the window, its data value the item itself.
void TCustomListView::InsertRow(TListItem* Item) {
  // The item's own pointer in lParam lets notifications find it even after its index moved.
  LVITEM Row;
  Row.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE | LVIF_IMAGE;
  Row.iItem = Item->FIndex;
  Row.pszText = LPSTR_TEXTCALLBACK;  // the window asks for its texts
  Row.lParam = reinterpret_cast<LPARAM>(Item);
  Row.iImage = Item->FImageIndex;
  Row.state = Item->FState;
  // Only the selected, focused and state-image bits are restored; the others start clear.
  Row.stateMask = kKeptStates;
  SendMessage(Window(), LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&Row));
}

// Mirrored, the window's LVN_INSERTITEM note becomes OnInsert; without a window, OnInsert is
// raised here unless syncing.
void TCustomListView::ItemInserted(TListItem* Item) {
  if (Mirrored()) {
    // The window reports the insertion, which becomes OnInsert.
    InsertRow(Item);
  } else if (!FSyncing) {
    InsertItem(Item);
  }
}

// A state change without a window, with the window's rules: one focused
// item, one selected item unless MultiSelect, each changed item asked and
// reported once.
void TCustomListView::ItemChangedWithoutWindow(TListItem* Item, UINT State, UINT Mask) {
  // The handlers may free the view: nothing more is changed then.
  TFreeWatch Watch(this);
  // Asks OnChanging, checks after every handler that the view lives and the target is still
  // listed, stores the new bits, raises OnChange, then OnSelectItem when the selected bit flipped.
  auto ChangeOne = [this, &Watch](TListItem* Target, UINT NewBits, UINT Bits) {
    const UINT Old = Target->FState;
    const UINT New = (Old & ~Bits) | (NewBits & Bits);
    if (New == Old || !CanChange(Target, ctState) || Watch.Freed()) return;
    if (FItems->IndexOf(Target) < 0) return;
    Target->FState = New;
    Change(Target, ctState);
    if (!Watch.Freed() && ((Old ^ New) & LVIS_SELECTED) && FItems->IndexOf(Target) >= 0)
      DoSelectItem(Target, (New & LVIS_SELECTED) != 0);
  };
  // Example: focusing item 3 while item 1 has the focus first takes it from item 1, with its own
  // events, then gives it to item 3.
  const bool Focusing = (Mask & LVIS_FOCUSED) && (State & LVIS_FOCUSED);
  const bool SoleSelection = (Mask & LVIS_SELECTED) && (State & LVIS_SELECTED) && !FMultiSelect;
  if (Focusing || SoleSelection) {
    // A copy, because handlers may change the list during the loop.
    const std::vector<TListItem*> Others = FItems->FItems;
    for (TListItem* Other : Others) {
      if (Other == Item || FItems->IndexOf(Other) < 0) continue;
      if (Focusing && (Other->FState & LVIS_FOCUSED)) ChangeOne(Other, 0, LVIS_FOCUSED);
      if (Watch.Freed()) return;
      if (SoleSelection && FItems->IndexOf(Other) >= 0 && (Other->FState & LVIS_SELECTED))
        ChangeOne(Other, 0, LVIS_SELECTED);
      if (Watch.Freed()) return;
    }
  }
  // The item may have left the list during the other items' events.
  if (FItems->IndexOf(Item) >= 0) ChangeOne(Item, State, Mask);
}

// Finds an item from a window index and row lParam; null when none matches.
TListItem* TCustomListView::ItemOf(int Index, LPARAM Param) const {
  // A virtual list answers by index alone, its shared item filled by OnData.
  if (FOwnerData) {
    if (Index < 0 || Index >= FItems->GetCount()) return nullptr;
    // OnData fills the item, and may free the view: then there is no item,
    // and the caller, given none, touches nothing more.
    TListItem* Item = nullptr;
    if (!Survives(const_cast<TCustomListView*>(this), [&] { Item = FItems->GetItem(Index); }))
      return nullptr;
    return Item;
  }
  // The index is tried first; when it is out of range or holds another item, as after a sort, the
  // lParam pointer is searched for.
  const std::vector<TListItem*>& List = FItems->FItems;
  if (Index >= 0 && static_cast<size_t>(Index) < List.size() &&
      (Param == 0 || List[static_cast<size_t>(Index)] == AsItem(Param)))
    return List[static_cast<size_t>(Index)];
  // A zero lParam with a bad index finds nothing.
  if (Param == 0) return nullptr;
  auto Pos = std::find(List.begin(), List.end(), AsItem(Param));
  return Pos != List.end() ? *Pos : nullptr;
}

TListItem* TCustomListView::GetSelected() const { return GetNextItem(nullptr, LVNI_SELECTED); }

void TCustomListView::SetSelected(TListItem* Value) {
  if (FOwnerData) {
    // The window clears a virtual selection by its runs.
    const Integer Index = Value != nullptr ? Value->FIndex : -1;
    if (!Mirrored()) return;
    LVITEM Row;
    Row.state = 0;
    Row.stateMask = LVIS_SELECTED;
    // Index -1 means every item: all selections go before the one item is selected.
    SendMessage(Window(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&Row));
    if (Index >= 0 && Index < FItems->GetCount()) {
      Row.state = LVIS_SELECTED;
      SendMessage(Window(), LVM_SETITEMSTATE, static_cast<WPARAM>(Index),
                  reinterpret_cast<LPARAM>(&Row));
    }
    return;
  }
  // Next is taken before Item is deselected, so the walk goes on whatever that item's handlers did
  // to it; Value itself keeps its selection without being reported again.
  for (TListItem* Item = GetNextItem(nullptr, LVNI_SELECTED); Item != nullptr;) {
    TListItem* Next = GetNextItem(Item, LVNI_SELECTED);
    // OnChanging, OnChange and OnSelectItem may free the view.
    if (Item != Value && !Survives(this, [Item] { Item->SetSelected(false); })) return;
    Item = Next;
  }
  // Value is selected only if it is still in the list after the handlers.
  if (Value != nullptr && FItems->IndexOf(Value) >= 0) Value->SetSelected(true);
}

TListItem* TCustomListView::GetItemFocused() const { return GetNextItem(nullptr, LVNI_FOCUSED); }

// Null takes the focus away from whichever item has it.
void TCustomListView::SetItemFocused(TListItem* Value) {
  if (Value != nullptr) {
    Value->SetFocused(true);
  } else if (TListItem* Current = GetItemFocused()) {
    Current->SetFocused(false);
  }
}

// Without a window, selected items are counted from their stored states.
Integer TCustomListView::GetSelCount() const {
  if (Mirrored()) return static_cast<Integer>(SendMessage(Window(), LVM_GETSELECTEDCOUNT, 0, 0));
  Integer Count = 0;
  for (const TListItem* Item : FItems->FItems) Count += (Item->FState & LVIS_SELECTED) ? 1 : 0;
  return Count;
}

// Does nothing in a single-selection list; with a window, index -1 selects every item at once.
void TCustomListView::SelectAll() {
  if (!FMultiSelect) return;
  if (Mirrored()) {
    LVITEM Row;
    Row.state = LVIS_SELECTED;
    Row.stateMask = LVIS_SELECTED;
    SendMessage(Window(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                reinterpret_cast<LPARAM>(&Row));
    return;
  }
  const std::vector<TListItem*> All = FItems->FItems;
  for (TListItem* Item : All)
    if (FItems->IndexOf(Item) >= 0) Item->SetSelected(true);
}

void TCustomListView::ClearSelection() { SetSelected(nullptr); }

// A null StartItem searches from the start; a StartItem that is not in the list finds nothing.
TListItem* TCustomListView::GetNextItem(TListItem* StartItem, UINT States) const {
  const Integer Start = StartItem != nullptr ? FItems->IndexOf(StartItem) : -1;
  if (StartItem != nullptr && Start < 0) return nullptr;
  if (Mirrored()) {
    const auto Index = static_cast<int>(
        SendMessage(Window(), LVM_GETNEXTITEM, static_cast<WPARAM>(Start), States));
    return ItemOf(Index, 0);
  }
  // Without a window only the selected and focused flags count, and an item must carry all of
  // those asked for; other search flags are ignored.
  const UINT Want = States & (LVNI_SELECTED | LVNI_FOCUSED);
  for (size_t i = static_cast<size_t>(Start + 1); i < FItems->FItems.size(); ++i)
    if ((FItems->FItems[i]->FState & Want) == Want) return FItems->FItems[i];
  return nullptr;
}

// The window answers -1 for a point on no item, which ItemOf turns into null.
TListItem* TCustomListView::GetItemAt(Integer X, Integer Y) {
  if (!Mirrored()) return nullptr;
  LVHITTESTINFO Info{};
  Info.pt = TPoint{X, Y};
  const auto Index =
      static_cast<int>(SendMessage(Window(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&Info)));
  return ItemOf(Index, 0);
}

// Without a window the first item stands for the top one.
TListItem* TCustomListView::GetTopItem() {
  if (!Mirrored()) return FItems->FItems.empty() ? nullptr : FItems->FItems.front();
  return ItemOf(static_cast<int>(SendMessage(Window(), LVM_GETTOPINDEX, 0, 0)), 0);
}

Integer TCustomListView::GetVisibleRowCount() {
  if (!Mirrored()) return 0;
  return static_cast<Integer>(SendMessage(Window(), LVM_GETCOUNTPERPAGE, 0, 0));
}

void TCustomListView::Scroll(Integer DX, Integer DY) {
  if (Mirrored()) SendMessage(Window(), LVM_SCROLL, static_cast<WPARAM>(DX), DY);
}

bool TCustomListView::IsEditing() {
  return Mirrored() && SendMessage(Window(), LVM_GETEDITCONTROL, 0, 0) != 0;
}

HWND TCustomListView::GetHeaderHandle() {
  if (!Mirrored()) return nullptr;
  return reinterpret_cast<HWND>(SendMessage(Window(), LVM_GETHEADER, 0, 0));
}

void TCustomListView::SetViewStyle(TViewStyle Value) {
  if (Value == FViewStyle) return;
  // The window changes its view in place, keeping items and states.
  if (Mirrored() && FViewStyle == vsReport) ReadColumnWidths();
  // The columns' widths were read above while still in the report view, whose widths are the
  // columns' own.
  FViewStyle = Value;
  HWND W = Window();
  if (W == nullptr) return;
  static constexpr DWORD ViewStyles[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
  const LONG_PTR Style = GetWindowLongPtr(W, GWL_STYLE);
  // Only the view bits of the window style change; items, states and columns stay.
  SetWindowLongPtr(W, GWL_STYLE, (Style & ~LONG_PTR(LVS_TYPEMASK)) | LONG_PTR(ViewStyles[Value]));
  // Entering the report view fits the columns with negative widths, which only that view measures.
  if (Value == vsReport)
    for (Integer i = 0; i < FColumns->GetCount(); ++i)
      if (FColumns->GetItem(i)->FWidth < 0) UpdateColumn(i);
}

void TCustomListView::SetOwnerData(bool Value) {
  if (Value == FOwnerData) return;
  // Cleared under the old mode, so items of a non-virtual list are freed and reported.
  FItems->Clear();
  FOwnerData = Value;
  FItems->FVirtualCount = 0;
  // The owner-data style is taken only when the window is created.
  RecreateWnd();
}

void TCustomListView::Arrange(TListArrangement Code) {
  if (!Mirrored()) return;
  // Indexed by arrangement ordinal: 1, 3 and 5 give align-left, align-top and snap-to-grid; 0, 2
  // and 4 give the default.
  const UINT Codes[] = {LVA_DEFAULT, LVA_ALIGNLEFT, LVA_DEFAULT, LVA_ALIGNTOP, LVA_DEFAULT,
                        LVA_SNAPTOGRID};
  SendMessage(Window(), LVM_ARRANGE, Codes[Code], 0);
}

void TCustomListView::SetMultiSelect(bool Value) {
  if (Value == FMultiSelect) return;
  FMultiSelect = Value;
  // This and the next four setters change styles taken at window creation, so the window is made
  // again; DestroyWnd and FillWindow carry items and states over.
  RecreateWnd();
}

void TCustomListView::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  RecreateWnd();
}

void TCustomListView::SetHideSelection(bool Value) {
  if (Value == FHideSelection) return;
  FHideSelection = Value;
  RecreateWnd();
}

void TCustomListView::SetColumnClick(bool Value) {
  if (Value == FColumnClick) return;
  FColumnClick = Value;
  RecreateWnd();
}

void TCustomListView::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  RecreateWnd();
}

void TCustomListView::SetShowColumnHeaders(bool Value) {
  if (Value == FShowColumnHeaders) return;
  FShowColumnHeaders = Value;
  RecreateWnd();
}

// Extended styles change on the live window, with no recreation.
void TCustomListView::SetRowSelect(bool Value) {
  if (Value == FRowSelect) return;
  FRowSelect = Value;
  UpdateExtendedStyle();
}

void TCustomListView::SetCheckboxes(bool Value) {
  if (Value == FCheckboxes) return;
  FCheckboxes = Value;
  UpdateExtendedStyle();
}

void TCustomListView::SetGridLines(bool Value) {
  if (Value == FGridLines) return;
  FGridLines = Value;
  UpdateExtendedStyle();
}

// The old list loses the change link and free notification before the new one gets them, and the
// window is given the new list at once.
void TCustomListView::SetSmallImages(TCustomImageList* Value) {
  if (Value == FSmallImages) return;
  if (FSmallImages != nullptr) {
    FSmallImages->UnRegisterChanges(FSmallChangeLink);
    FSmallImages->RemoveFreeNotification(this);
  }
  FSmallImages = Value;
  if (FSmallImages != nullptr) {
    FSmallImages->RegisterChanges(FSmallChangeLink);
    FSmallImages->FreeNotification(this);
  }
  ImageListChange(nullptr);
}

void TCustomListView::SetLargeImages(TCustomImageList* Value) {
  if (Value == FLargeImages) return;
  if (FLargeImages != nullptr) {
    FLargeImages->UnRegisterChanges(FLargeChangeLink);
    FLargeImages->RemoveFreeNotification(this);
  }
  FLargeImages = Value;
  if (FLargeImages != nullptr) {
    FLargeImages->RegisterChanges(FLargeChangeLink);
    FLargeImages->FreeNotification(this);
  }
  ImageListChange(nullptr);
}

// Hands the window the lists' current handles, or none, and repaints; reached from both change
// links and both setters.
void TCustomListView::ImageListChange(TObject* /*Sender*/) {
  if (!Mirrored()) return;
  SendMessage(Window(), LVM_SETIMAGELIST, LVSIL_SMALL,
              FSmallImages != nullptr ? reinterpret_cast<LPARAM>(FSmallImages->GetHandle()) : 0);
  SendMessage(Window(), LVM_SETIMAGELIST, LVSIL_NORMAL,
              FLargeImages != nullptr ? reinterpret_cast<LPARAM>(FLargeImages->GetHandle()) : 0);
  Invalidate();
}

void TCustomListView::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // The list is going: it forgets its links itself and may be half gone.
  if (Operation == opRemove && AComponent == FSmallImages) {
    FSmallImages = nullptr;
    ImageListChange(nullptr);
  }
  if (Operation == opRemove && AComponent == FLargeImages) {
    FLargeImages = nullptr;
    ImageListChange(nullptr);
  }
}

void TCustomListView::SetSortType(TSortType Value) {
  if (Value == FSortType) return;
  FSortType = Value;
  // A new sort type sorts at once, except while loading.
  if (FSortType != stNone && !GetComponentState().Contains(csLoading)) AlphaSort();
}

void TCustomListView::SortIfNeeded(bool DataChanged) {
  // Deferred inside updates, since the outermost EndUpdate sorts, and while loading; virtual lists
  // are never sorted here.
  if (FOwnerData || FItems->FUpdateCount > 0 || GetComponentState().Contains(csLoading)) return;
  const bool Wanted = DataChanged ? (FSortType == stData || FSortType == stBoth)
                                  : (FSortType == stText || FSortType == stBoth);
  if (Wanted) AlphaSort();
}

// A plain callback: the view is found through the first item.
int TCustomListView::DefaultSort(LPARAM Item1, LPARAM Item2, LPARAM Data) {
  TListItem* A = AsItem(Item1);
  TListItem* B = AsItem(Item2);
  if (A == nullptr || B == nullptr || A->GetListView() == nullptr) return 0;
  return A->GetListView()->CompareItems(A, B, static_cast<Integer>(Data));
}

// OnCompare overrides the rest; without it stData orders by the data pointers' values and other
// types by caption.
Integer TCustomListView::CompareItems(TListItem* Item1, TListItem* Item2, Integer Data) {
  if (OnCompare) {
    Integer Compare = 0;
    OnCompare(this, Item1, Item2, Data, Compare);
    return Compare;
  }
  if (FSortType == stData) {
    const auto A = reinterpret_cast<uintptr_t>(Item1->GetData());
    const auto B = reinterpret_cast<uintptr_t>(Item2->GetData());
    return A < B ? -1 : (A > B ? 1 : 0);
  }
  // Case-insensitive first, then case-sensitive to break ties, so "abc" and "ABC" still get a
  // fixed order.
  const int Result = AnsiCompareText(Item1->GetCaption(), Item2->GetCaption());
  return Result != 0 ? Result : AnsiCompareStr(Item1->GetCaption(), Item2->GetCaption());
}

bool TCustomListView::AlphaSort() { return CustomSort(nullptr, 0); }

// Sorts the item list, and the window's rows when mirrored; answers false when nothing was sorted
// because the view was freed or the window's rows no longer match the list.
bool TCustomListView::CustomSort(TLVCompare SortProc, LPARAM Param) {
  // The parent orders a virtual list; there is nothing here to sort.
  if (FOwnerData) return false;
  std::vector<TListItem*>& List = FItems->FItems;
  // Fewer than two items are already sorted.
  if (List.size() < 2) return true;
  const TFreeWatch Watch(this);
  TSortRun Run{SortProc != nullptr ? SortProc : &TCustomListView::DefaultSort, Watch, SortRun};
  // Puts this run in SortRun for the sort's length and restores the outer run on every exit,
  // exceptions included.
  struct TRunScope {
    TSortRun& Run;
    explicit TRunScope(TSortRun& ARun) : Run(ARun) { SortRun = &Run; }
    ~TRunScope() { SortRun = Run.Outer; }
    TRunScope(const TRunScope&) = delete;
    TRunScope& operator=(const TRunScope&) = delete;
  } Scope(Run);
  if (Mirrored()) {
    HWND W = Window();
    // The window calls WatchedCompare with each pair of rows' lParams, which are the items.
    SendMessage(W, LVM_SORTITEMS, static_cast<WPARAM>(Param),
                reinterpret_cast<LPARAM>(&WatchedCompare));
    if (Watch.Freed()) return false;
    // The window's order is the new order.
    const auto Count = static_cast<int>(SendMessage(W, LVM_GETITEMCOUNT, 0, 0));
    // A handler that added or removed rows leaves the old order in place.
    if (Count != static_cast<int>(List.size())) return false;
    std::vector<TListItem*> Sorted;
    Sorted.reserve(List.size());
    for (int i = 0; i < Count; ++i) {
      LVITEM Row;
      Row.mask = LVIF_PARAM;
      Row.iItem = i;
      SendMessage(W, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&Row));
      Sorted.push_back(AsItem(Row.lParam));
    }
    // The window's rows must hold exactly the listed items, compared as sorted pointer sets,
    // before their order is taken.
    std::vector<TListItem*> Check = Sorted;
    std::vector<TListItem*> Current = List;
    std::sort(Check.begin(), Check.end());
    std::sort(Current.begin(), Current.end());
    if (Check != Current) return false;
    List.swap(Sorted);
  } else {
    // Sorted aside: a comparison that freed the view leaves no list to
    // write into.
    std::vector<TListItem*> Sorted = List;
    // Sorted on a copy: if a comparison freed the view, the freed list is never written.
    MergeSort(Sorted, &WatchedCompare, Param);
    if (Watch.Freed()) return false;
    List.swap(Sorted);
  }
  // Every item's index is brought in line with its new slot.
  FItems->Reindex(0);
  return true;
}

// --- Notifications ----------------------------------------------------------------------

bool TCustomListView::CanChange(TListItem* Item, TItemChange Change) {
  // Any OnChanging handler can refuse by clearing Allow; without one the change is allowed.
  bool Allow = true;
  if (OnChanging) OnChanging(this, Item, Change, Allow);
  return Allow;
}

void TCustomListView::Change(TListItem* Item, TItemChange Change) {
  if (OnChange) OnChange(this, Item, Change);
}

void TCustomListView::DoSelectItem(TListItem* Item, bool Selected) {
  if (OnSelectItem) OnSelectItem(this, Item, Selected);
}

void TCustomListView::ColClick(TListColumn* Column) {
  if (OnColumnClick) OnColumnClick(this, Column);
}

bool TCustomListView::CanEdit(TListItem* Item) {
  bool Allow = true;
  if (OnEditing) OnEditing(this, Item, Allow);
  return Allow;
}

void TCustomListView::Edit(TListItem* Item, std::string& S) {
  if (OnEdited) OnEdited(this, Item, S);
}

void TCustomListView::Delete(TListItem* Item) {
  if (OnDeletion) OnDeletion(this, Item);
}

void TCustomListView::InsertItem(TListItem* Item) {
  if (OnInsert) OnInsert(this, Item);
}

bool TCustomListView::OwnerDataFetch(TListItem* Item, TItemRequest /*Request*/) {
  if (!OnData) return false;
  OnData(this, Item);
  return true;
}

Integer TCustomListView::OwnerDataFind(TItemFind Find, const std::string& FindString,
                                       const TPoint& FindPosition, void* FindData,
                                       Integer StartIndex, TSearchDirection Direction, bool Wrap) {
  Integer Index = -1;
  if (OnDataFind)
    OnDataFind(this, Find, FindString, FindPosition, FindData, StartIndex, Direction, Wrap, Index);
  return Index;
}

bool TCustomListView::OwnerDataStateChange(Integer StartIndex, Integer EndIndex,
                                           TItemStates OldState, TItemStates NewState) {
  if (!OnDataStateChange) return false;
  OnDataStateChange(this, StartIndex, EndIndex, OldState, NewState);
  return true;
}

// Only the pre-paint stage is ever custom-drawn here; a view-level handler also needs item notes
// when only the item handler is set.
bool TCustomListView::IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage) {
  if (Stage != cdPrePaint) return false;
  switch (Target) {
    case dtControl: return static_cast<bool>(OnCustomDraw) || static_cast<bool>(OnCustomDrawItem);
    case dtItem: return static_cast<bool>(OnCustomDrawItem);
    default: return false;
  }
}

bool TCustomListView::CustomDraw(const TRect& ARect, TCustomDrawStage Stage) {
  bool DefaultDraw = true;
  if (Stage == cdPrePaint && OnCustomDraw) OnCustomDraw(this, ARect, DefaultDraw);
  return DefaultDraw;
}

bool TCustomListView::CustomDrawItem(TListItem* Item, TCustomDrawState State,
                                     TCustomDrawStage Stage) {
  bool DefaultDraw = true;
  if (Stage == cdPrePaint && OnCustomDrawItem) OnCustomDrawItem(this, Item, State, DefaultDraw);
  return DefaultDraw;
}

// Translates NM_CUSTOMDRAW into OnCustomDraw and OnCustomDrawItem with the canvas bound to the
// window's device context, and tells the window which later stages to report.
LRESULT TCustomListView::CustomDrawNotify(NMLVCUSTOMDRAW* Draw) {
  NMCUSTOMDRAW& Cd = Draw->nmcd;
  const TRect Rect = Cd.rc;
  LRESULT Result = CDRF_DODEFAULT;
  // OnCustomDraw and OnCustomDrawItem may free the view: its window, going
  // with it, draws nothing more.
  auto Bind = [&](auto Paint) {
    // The canvas starts each call with the view's font and brush, so a handler's colours are read
    // against those.
    return forms_internal::PaintOn(FCanvas, Cd.hdc, [&] {
      FCanvas->SetFont(GetFont());
      FCanvas->SetBrush(GetBrush());
      Paint();
    });
  };
  switch (Cd.dwDrawStage) {
    case CDDS_PREPAINT:
    case CDDS_POSTPAINT: {
      const TCustomDrawStage Stage = Cd.dwDrawStage == CDDS_PREPAINT ? cdPrePaint : cdPostPaint;
      // Stages nobody draws are left wholly to the window.
      if (!IsCustomDrawn(dtControl, Stage)) return CDRF_DODEFAULT;
      bool DefaultDraw = true;
      // A freed view, or a handler that declined default drawing, skips the window's drawing.
      if (!Bind([&] { DefaultDraw = CustomDraw(Rect, Stage); })) return CDRF_SKIPDEFAULT;
      if (!DefaultDraw) return CDRF_SKIPDEFAULT;
      if (Stage == cdPrePaint) {
        if (IsCustomDrawn(dtItem, cdPrePaint) || IsCustomDrawn(dtItem, cdPostPaint))
          Result |= CDRF_NOTIFYITEMDRAW;
        if (IsCustomDrawn(dtControl, cdPostPaint)) Result |= CDRF_NOTIFYPOSTPAINT;
      }
      return Result;
    }
    case CDDS_ITEMPREPAINT:
    case CDDS_ITEMPOSTPAINT: {
      const TCustomDrawStage Stage =
          Cd.dwDrawStage == CDDS_ITEMPREPAINT ? cdPrePaint : cdPostPaint;
      // The row's lParam lets a moved item still be found.
      TListItem* Item = ItemOf(static_cast<int>(Cd.dwItemSpec), Cd.lItemlParam);
      if (Item == nullptr || !IsCustomDrawn(dtItem, Stage)) return CDRF_DODEFAULT;
      bool DefaultDraw = true;
      TColor Text = clNone;
      TColor Back = clNone;
      const bool Lives = Bind([&] {
        // The handler may free the view; then the canvas colours are not read.
        if (!Survives(this, [&] {
              DefaultDraw = CustomDrawItem(Item, DrawStateOf(Cd.uItemState), Stage);
            }))
          return;
        Text = FCanvas->GetFont()->GetColor();
        Back = FCanvas->GetBrush()->GetColor();
      });
      if (!Lives) return CDRF_SKIPDEFAULT;
      if (!DefaultDraw) return CDRF_SKIPDEFAULT;
      if (Stage == cdPrePaint) {
        // What the handler left on the canvas colours the row.
        Draw->clrText = static_cast<COLORREF>(ColorToRGB(Text));
        Draw->clrTextBk = static_cast<COLORREF>(ColorToRGB(Back));
        if (IsCustomDrawn(dtItem, cdPostPaint)) Result |= CDRF_NOTIFYPOSTPAINT;
      }
      return Result;
    }
    default:
      return CDRF_DODEFAULT;
  }
}

// Turns the window's notes into the view's events; each case sets the result the window expects.
void TCustomListView::NotifyFromWindow(TMessage& Message) {
  auto* Header = reinterpret_cast<NMHDR*>(Message.LParam);
  Message.Result = 0;
  if (Header == nullptr) return;
  // While the window is filled or goes, its notes are no events.
  const bool Quiet = FSyncing || FControlState.Contains(csDestroyingHandle) ||
                     GetComponentState().Contains(csDestroying);
  // Quiet notes are answered with the result that lets the window go on alone.
  switch (Header->code) {
    case NM_CUSTOMDRAW:
      if (!Quiet) Message.Result = CustomDrawNotify(reinterpret_cast<NMLVCUSTOMDRAW*>(Header));
      return;
    case LVN_ITEMCHANGING:
    case LVN_ITEMCHANGED: {
      if (Quiet) return;
      auto* Note = reinterpret_cast<NMLISTVIEW*>(Header);
      const bool Asking = Header->code == LVN_ITEMCHANGING;
      // One note can carry several changes; each is reported separately, in the order text, image,
      // state.
      const std::pair<UINT, TItemChange> Kinds[] = {
          {LVIF_TEXT, ctText}, {LVIF_IMAGE, ctImage}, {LVIF_STATE, ctState}};
      // OnChanging, OnChange and OnSelectItem may free the view.
      TFreeWatch Watch(this);
      for (const auto& [Flag, Kind] : Kinds) {
        if (!(Note->uChanged & Flag)) continue;
        TListItem* Item = ItemOf(Note->iItem, Note->lParam);
        if (Item == nullptr) return;
        if (Asking) {
          // A view its handler freed allows no change.
          if (!CanChange(Item, Kind) || Watch.Freed()) {
            // Result 1 to LVN_ITEMCHANGING refuses the change.
            Message.Result = 1;
            return;
          }
          continue;
        }
        Change(Item, Kind);
        if (Watch.Freed()) return;
        // Example: old state selected, new state focused: the selected bit flipped, so
        // OnSelectItem is raised with false.
        const UINT Flipped = (Note->uOldState ^ Note->uNewState) & LVIS_SELECTED;
        if (Kind == ctState && Flipped != 0) {
          // Looked up again: OnChange may have moved or removed the item.
          Item = ItemOf(Note->iItem, Note->lParam);
          if (Item != nullptr) DoSelectItem(Item, (Note->uNewState & LVIS_SELECTED) != 0);
        }
      }
      return;
    }
    case LVN_INSERTITEM:
    case LVN_DELETEITEM: {
      if (Quiet) return;
      auto* Note = reinterpret_cast<NMLISTVIEW*>(Header);
      TListItem* Item = ItemOf(Note->iItem, Note->lParam);
      if (Item == nullptr) return;
      if (Header->code == LVN_INSERTITEM)
        InsertItem(Item);
      else
        Delete(Item);
      return;
    }
    // Result 1 keeps the window from sending LVN_DELETEITEM for each row; 0 asks for them.
    case LVN_DELETEALLITEMS:
      // Item by item only when someone listens.
      Message.Result = (Quiet || !OnDeletion) ? 1 : 0;
      return;
    case LVN_GETDISPINFO: {
      // The window keeps no texts of its own: the items tell them, a
      // virtual list's item filled by OnData first.
      auto* Note = reinterpret_cast<NMLVDISPINFO*>(Header);
      // Only a window being destroyed is left without texts; syncing still answers, since
      // FillWindow's rows need their texts.
      if (FControlState.Contains(csDestroyingHandle)) return;
      // A virtual row has no item pointer, so it is found by index alone.
      TListItem* Item = ItemOf(Note->item.iItem, FOwnerData ? 0 : Note->item.lParam);
      if (Item == nullptr) return;
      if (Note->item.mask & LVIF_TEXT) {
        const Integer Sub = Note->item.iSubItem;
        // Column 0, and any negative column, shows the caption.
        if (Sub <= 0) {
          // The window copies the text at once: it is pointed at, whatever
          // its length.
          Note->item.pszText = const_cast<char*>(Item->FCaption.c_str());
        } else {
          // Example: column 2 shows sub-item 1, or empty text when the item has fewer sub-items;
          // FDispText keeps the text alive after this returns.
          FDispText = Sub - 1 < Item->FSubItems->GetCount() ? Item->FSubItems->Get(Sub - 1)
                                                            : std::string();
          Note->item.pszText = const_cast<char*>(FDispText.c_str());
        }
      }
      // Only a virtual row's image is asked for; other rows carry theirs from InsertRow and
      // SetImageIndex.
      if ((Note->item.mask & LVIF_IMAGE) && FOwnerData) Note->item.iImage = Item->FImageIndex;
      return;
    }
    case LVN_ODSTATECHANGED: {
      if (Quiet) return;
      auto* Note = reinterpret_cast<NMLVODSTATECHANGE*>(Header);
      OwnerDataStateChange(Note->iFrom, Note->iTo, ItemStatesOf(Note->uOldState),
                           ItemStatesOf(Note->uNewState));
      return;
    }
    case LVN_ODFINDITEM: {
      auto* Note = reinterpret_cast<NMLVFINDITEM*>(Header);
      // -1 answers "not found" when quiet or when no handler sets an index.
      Message.Result = -1;
      if (Quiet) return;
      const LVFINDINFO& Info = Note->lvfi;
      // A data search wins over a partial one, and a partial one over an exact one.
      const TItemFind Find = (Info.flags & LVFI_PARAM)     ? ifData
                             : (Info.flags & LVFI_PARTIAL) ? ifPartialString
                                                           : ifExactString;
      // Arrow-key directions map to the search directions; any other key searches everywhere.
      const TSearchDirection Direction = Info.vkDirection == VK_LEFT    ? sdLeft
                                         : Info.vkDirection == VK_RIGHT ? sdRight
                                         : Info.vkDirection == VK_UP    ? sdAbove
                                         : Info.vkDirection == VK_DOWN  ? sdBelow
                                                                        : sdAll;
      Message.Result = OwnerDataFind(Find, Info.psz != nullptr ? Info.psz : "", Info.pt,
                                     reinterpret_cast<void*>(Info.lParam), Note->iStart, Direction,
                                     (Info.flags & LVFI_WRAP) != 0);
      return;
    }
    // Clicks on a column outside the collection are ignored.
    case LVN_COLUMNCLICK: {
      auto* Note = reinterpret_cast<NMLISTVIEW*>(Header);
      if (!Quiet && Note->iSubItem >= 0 && Note->iSubItem < FColumns->GetCount())
        ColClick(FColumns->GetItem(Note->iSubItem));
      return;
    }
    case LVN_BEGINLABELEDIT: {
      auto* Note = reinterpret_cast<NMLVDISPINFO*>(Header);
      TListItem* Item = ItemOf(Note->item.iItem, Note->item.lParam);
      // Result 1 cancels the edit; so does a missing item or an OnEditing refusal.
      Message.Result = (Quiet || Item == nullptr || !CanEdit(Item)) ? 1 : 0;
      return;
    }
    case LVN_ENDLABELEDIT: {
      auto* Note = reinterpret_cast<NMLVDISPINFO*>(Header);
      TListItem* Item = ItemOf(Note->item.iItem, Note->item.lParam);
      // A null text means the user cancelled the edit.
      if (Quiet || Item == nullptr || Note->item.pszText == nullptr) return;
      std::string Text = Note->item.pszText;
      // OnEdited may change Text before it becomes the caption.
      if (!Survives(this, [&] { Edit(Item, Text); })) return;
      // The caption is set here, so the window keeps its own text (result 0).
      Item = ItemOf(Note->item.iItem, Note->item.lParam);
      // Looked up again: the handler may have moved or removed the item.
      if (Item != nullptr) Item->SetCaption(Text);
      return;
    }
    default:
      return;
  }
}

void TCustomListView::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // The window's own notes, reflected back to the view.
    case CN_NOTIFY:
      NotifyFromWindow(Message);
      return;
    // Notes from the header, a child of the window, arrive unreflected; only sizing by the user,
    // outside the view's own column updates, is read back.
    case WM_NOTIFY: {
      inherited::Dispatch(Message);
      // The user sized a column: its width is the window's.
      auto* Header = reinterpret_cast<NMHDR*>(Message.LParam);
      if (Header != nullptr && Header->code == HDN_ITEMCHANGED && !FSyncing && !FColumnsBusy &&
          Header->hwndFrom == GetHeaderHandle())
        ReadColumnWidths();
      return;
    }
    case CN_KEYDOWN:
      // Enter and Esc end the label being edited (the window takes them as
      // its own keys), not the dialog.
      if ((Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE) && IsEditing()) {
        // Passed to the window's default handling as a plain key press, and marked taken so no
        // dialog sees it.
        TMessage Key{WM_KEYDOWN, Message.WParam, Message.LParam, 0};
        DefaultHandler(Key);
        Message.Result = 1;
        return;
      }
      inherited::Dispatch(Message);
      return;
    // The window keeps its own background and text background colours, so a colour change is sent
    // to it.
    case CM_COLORCHANGED:
      inherited::Dispatch(Message);
      if (Mirrored()) {
        SendMessage(Window(), LVM_SETBKCOLOR, 0, ColorToRGB(FColor));
        SendMessage(Window(), LVM_SETTEXTBKCOLOR, 0, ColorToRGB(FColor));
      }
      return;
    // The base handler takes the new font; the window keeps its own text colour, sent here.
    case CM_FONTCHANGED:
      inherited::Dispatch(Message);
      if (Mirrored()) SendMessage(Window(), LVM_SETTEXTCOLOR, 0, ColorToRGB(GetFont()->GetColor()));
      return;
    default:
      inherited::Dispatch(Message);
  }
}

}  // namespace plat
