/*
 * Implements a list of untyped pointers that notifies on each non-null item added or removed, a
 * wrapper that guards one with a recursive mutex, and a string list pairing each string with an
 * object. TStrings builds its shared operations (moves, exchanges, text, streaming, assignment)
 * from the virtual Get, Put, Insert, Delete and object accessors, bracketing multi-step changes in
 * BeginUpdate and EndUpdate. TStringList stores the pairs, keeps them ordered when sorted, and
 * fires its change events only outside such a bracket. Both lists sort through SortedOrder, which
 * yields a permutation they then apply.
 */
#include "platform/rtl/classes.h"

#include <algorithm>
#include <cstdio>

#include "platform/rtl/utf8.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/rtl_messages.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TList, TObject, &NewObject<TList>)
PLAT_IMPLEMENT_CLASS(TThreadList, TObject, &NewObject<TThreadList>)
PLAT_IMPLEMENT_CLASS(TStrings, TPersistent, nullptr)
PLAT_IMPLEMENT_CLASS(TStringList, TStrings, &NewObject<TStringList>)

namespace {

// Message is the format and Data its one argument; snprintf cuts the text at 127 bytes.
std::string Format(const char* Message, int32_t Data) {
  char Buffer[128];
  std::snprintf(Buffer, sizeof(Buffer), Message, Data);
  return Buffer;
}

// The order of N elements under Less, as a permutation of 0..N-1. A bottom-up
// merge sort: it only ever reads inside the ranges it merges, so a Less that
// is not a strict weak order gives some order but no fault.
std::vector<int32_t> SortedOrder(int32_t N, const std::function<bool(int32_t, int32_t)>& Less) {
  // Each pass merges neighbouring runs of Width from Order into Merged and swaps the two; a tie
  // keeps the left element first, so the sort is stable. For N 5 the widths are 1, 2 and 4, three
  // passes; N below 2 returns 0..N-1 untouched.
  std::vector<int32_t> Order(static_cast<size_t>(N)), Merged(static_cast<size_t>(N));
  for (int32_t i = 0; i < N; ++i) Order[i] = i;
  // Widths and bounds are 64-bit so Lo + 2 * Width cannot overflow when N nears the int32_t limit.
  for (int64_t Width = 1; Width < N; Width *= 2) {
    for (int64_t Lo = 0; Lo < N; Lo += 2 * Width) {
      const int64_t Mid = std::min<int64_t>(Lo + Width, N);
      const int64_t Hi = std::min<int64_t>(Lo + 2 * Width, N);
      int64_t i = Lo, j = Mid, k = Lo;
      while (i < Mid && j < Hi) Merged[k++] = Less(Order[j], Order[i]) ? Order[j++] : Order[i++];
      while (i < Mid) Merged[k++] = Order[i++];
      while (j < Hi) Merged[k++] = Order[j++];
    }
    Order.swap(Merged);
  }
  return Order;
}

}  // namespace

// ------------------------------------------------------------------ TList

TList::~TList() { Clear(); }

void TList::Error(const char* Message, int32_t Data) { throw EListError(Format(Message, Data)); }

void TList::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= GetCount()) Error(sListIndexError, Index);
}

int32_t TList::Add(void* Item) {
  const int32_t Index = GetCount();
  Insert(Index, Item);
  return Index;
}

void TList::Insert(int32_t Index, void* Item) {
  // Index may equal the count, appending; Notify runs only once the item is in the list, and never
  // for null.
  if (Index < 0 || Index > GetCount()) Error(sListIndexError, Index);
  FItems.insert(FItems.begin() + Index, Item);
  if (Item != nullptr) Notify(Item, lnAdded);
}

void TList::Delete(int32_t Index) {
  CheckIndex(Index);
  void* Item = FItems[Index];
  FItems.erase(FItems.begin() + Index);
  // Notified after the erase, so the handler sees the list without the item.
  if (Item != nullptr) Notify(Item, lnDeleted);
}

int32_t TList::Remove(void* Item) {
  const int32_t Index = IndexOf(Item);
  if (Index >= 0) Delete(Index);
  return Index;
}

void* TList::Extract(void* Item) {
  const int32_t Index = IndexOf(Item);
  if (Index < 0) return nullptr;
  // Unlike Remove it notifies lnExtracted, not lnDeleted; a null item that is found also returns
  // null.
  FItems.erase(FItems.begin() + Index);
  if (Item != nullptr) Notify(Item, lnExtracted);
  return Item;
}

int32_t TList::IndexOf(void* Item) const {
  const auto It = std::find(FItems.begin(), FItems.end(), Item);
  return It == FItems.end() ? -1 : static_cast<int32_t>(It - FItems.begin());
}

void TList::Move(int32_t CurIndex, int32_t NewIndex) {
  // Equal indexes return before any check. Otherwise one rotate shifts the items between: A B C D
  // with Move(0, 2) gives B C A D, and Move(2, 0) gives C A B D. No notification is sent.
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  if (CurIndex < NewIndex)
    std::rotate(FItems.begin() + CurIndex, FItems.begin() + CurIndex + 1,
                FItems.begin() + NewIndex + 1);
  else
    std::rotate(FItems.begin() + NewIndex, FItems.begin() + CurIndex,
                FItems.begin() + CurIndex + 1);
}

void TList::Exchange(int32_t Index1, int32_t Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FItems[Index1], FItems[Index2]);
}

void TList::Clear() {
  // SetCount(0) deletes from the end, notifying each non-null item; the swap with an empty vector
  // then gives the capacity back.
  SetCount(0);
  decltype(FItems)().swap(FItems);
}

void TList::Pack() {
  // Walks backwards so an erase shifts only items already visited; no notifications are sent.
  for (int32_t i = GetCount() - 1; i >= 0; --i)
    if (FItems[i] == nullptr) FItems.erase(FItems.begin() + i);
}

TList* TList::Expand() {
  // Grows only a full list, by a quarter plus 16: 64 items reserve room for 96.
  if (FItems.size() == FItems.capacity()) FItems.reserve(FItems.size() + FItems.size() / 4 + 16);
  return this;
}

void TList::Sort(const TListSortCompare& Compare) {
  // Compare returns below zero for less; the items move into a fresh vector of the same capacity,
  // without notifications.
  if (GetCount() < 2) return;
  const std::vector<int32_t> Order = SortedOrder(
      GetCount(), [&](int32_t a, int32_t b) { return Compare(FItems[a], FItems[b]) < 0; });
  decltype(FItems) Sorted;
  Sorted.reserve(FItems.capacity());
  for (int32_t i : Order) Sorted.push_back(FItems[i]);
  FItems.swap(Sorted);
}

void* TList::Get(int32_t Index) const {
  CheckIndex(Index);
  return FItems[Index];
}

void TList::Put(int32_t Index, void* Item) {
  CheckIndex(Index);
  void* Old = FItems[Index];
  // Storing the same pointer sends nothing; otherwise the old item is notified deleted before the
  // new one is notified added.
  if (Old == Item) return;
  FItems[Index] = Item;
  if (Old != nullptr) Notify(Old, lnDeleted);
  if (Item != nullptr) Notify(Item, lnAdded);
}

void TList::SetCount(int32_t NewCount) {
  if (NewCount < 0) Error(sListCountError, NewCount);
  if (NewCount > GetCount()) {
    // Growing pads with nulls and notifies nothing; shrinking deletes from the end, one
    // notification per non-null item.
    FItems.resize(static_cast<size_t>(NewCount), nullptr);
    return;
  }
  for (int32_t i = GetCount() - 1; i >= NewCount; --i) Delete(i);
}

void TList::SetCapacity(int32_t NewCapacity) {
  if (NewCapacity < GetCount()) Error(sListCapacityError, NewCapacity);
  if (NewCapacity > GetCapacity()) {
    FItems.reserve(static_cast<size_t>(NewCapacity));
  } else if (NewCapacity < GetCapacity()) {
    // reserve never shrinks, so a vector reserved to the new capacity takes a copy and is swapped
    // in.
    decltype(FItems) Smaller;
    Smaller.reserve(static_cast<size_t>(NewCapacity));
    Smaller.assign(FItems.begin(), FItems.end());
    FItems.swap(Smaller);
  }
}

// ------------------------------------------------------------ TThreadList

void TThreadList::Add(void* Item) {
  // The mutex is recursive, so a thread holding LockList may still call Add, Remove or Clear.
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  // dupAccept always adds; otherwise an item already held raises under dupError and is dropped
  // silently under any other setting.
  if (FDuplicates == dupAccept || FList.IndexOf(Item) < 0)
    FList.Add(Item);
  else if (FDuplicates == dupError)
    throw EListError(sDuplicateItem);
}

void TThreadList::Remove(void* Item) {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  FList.Remove(Item);
}

void TThreadList::Clear() {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  FList.Clear();
}

TList* TThreadList::LockList() {
  // Returns with the mutex held; the same thread must call UnlockList once per LockList.
  FLock.lock();
  return &FList;
}

void TThreadList::UnlockList() { FLock.unlock(); }

// --------------------------------------------------------------- TStrings

void TStrings::Error(const char* Message, int32_t Data) {
  throw EStringListError(Format(Message, Data));
}

void TStrings::Put(int32_t Index, const std::string& S) {
  // Deleting and reinserting keeps the object paired with the new string.
  TObject* Object = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, Object);
}

int32_t TStrings::Add(const std::string& S) {
  const int32_t Index = GetCount();
  Insert(Index, S);
  return Index;
}

int32_t TStrings::AddObject(const std::string& S, TObject* AObject) {
  // Add returns where the string landed, which a sorted list decides, so the object goes to that
  // index.
  const int32_t Index = Add(S);
  PutObject(Index, AObject);
  return Index;
}

void TStrings::AddStrings(TStrings* Strings) {
  // Each multi-step operation here closes its update bracket on the way out of an exception too,
  // so the count stays balanced.
  BeginUpdate();
  try {
    for (int32_t i = 0; i < Strings->GetCount(); ++i)
      AddObject(Strings->Get(i), Strings->GetObject(i));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::InsertObject(int32_t Index, const std::string& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

void TStrings::Exchange(int32_t Index1, int32_t Index2) {
  BeginUpdate();
  try {
    const std::string S1 = Get(Index1);
    TObject* O1 = GetObject(Index1);
    // Goes through Put and PutObject, so both string and object cross over; the first pair is
    // saved before it is overwritten.
    Put(Index1, Get(Index2));
    PutObject(Index1, GetObject(Index2));
    Put(Index2, S1);
    PutObject(Index2, O1);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex) return;
  // Both ends are checked before the delete, so a refused move loses
  // nothing.
  const int32_t Count = GetCount();
  if (CurIndex < 0 || CurIndex >= Count) Error(sListIndexError, CurIndex);
  if (NewIndex < 0 || NewIndex >= Count) Error(sListIndexError, NewIndex);
  BeginUpdate();
  try {
    const std::string s = Get(CurIndex);
    TObject* Object = GetObject(CurIndex);
    Delete(CurIndex);
    // Inserting at NewIndex after the delete leaves the item there: A B C with Move(0, 2) becomes
    // B C A.
    InsertObject(NewIndex, s, Object);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

int32_t TStrings::IndexOf(const std::string& S) const {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (CompareStrings(Get(i), S) == 0) return i;
  return -1;
}

int32_t TStrings::IndexOfObject(TObject* AObject) const {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

std::string TStrings::GetText() const {
  std::string Text;
  for (int32_t i = 0; i < GetCount(); ++i) {
    Text += Get(i);
    // Every line, the last too, ends in CR LF: an empty list gives an empty text, one empty line
    // gives CR LF.
    Text += "\r\n";
  }
  return Text;
}

void TStrings::SetText(const std::string& Text) {
  BeginUpdate();
  try {
    Clear();
    size_t Start = 0;
    while (Start < Text.size()) {
      // A line ends at CR, LF or CR LF: a, CR LF, b, LF gives a and b, since a closing break adds
      // no empty line, while a, LF CR, b gives a, an empty line and b.
      size_t End = Text.find_first_of("\r\n", Start);
      if (End == std::string::npos) End = Text.size();
      Add(Text.substr(Start, End - Start));
      Start = End;
      if (Start < Text.size() && Text[Start] == '\r') ++Start;
      if (Start < Text.size() && Text[Start] == '\n') ++Start;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::BeginUpdate() {
  // Only the outermost BeginUpdate and EndUpdate reach SetUpdateState; an EndUpdate without a
  // BeginUpdate is ignored.
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::DefineProperties(TFiler* Filer) {
  // Reading replaces the whole list; writing stores the strings only, not their objects. The last
  // argument is true only when the list holds strings.
  Filer->DefineProperty(
      "Strings",
      [this](TReader* Reader) {
        BeginUpdate();
        try {
          Clear();
          Reader->ReadListBegin();
          while (!Reader->EndOfList()) Add(Reader->ReadString());
          Reader->ReadListEnd();
        } catch (...) {
          EndUpdate();
          throw;
        }
        EndUpdate();
      },
      [this](TWriter* Writer) {
        Writer->WriteListBegin();
        for (int32_t i = 0; i < GetCount(); ++i) Writer->WriteString(Get(i));
        Writer->WriteListEnd();
      },
      GetCount() > 0);
}

void TStrings::Assign(TPersistent* Source) {
  if (auto* Other = dynamic_cast<TStrings*>(Source)) {
    // Assigning a list to itself returns at once, as Clear would empty the source before it is
    // copied.
    if (Other == this) return;
    BeginUpdate();
    try {
      Clear();
      AddStrings(Other);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  inherited::Assign(Source);
}

int TStrings::CompareStrings(const std::string& S1, const std::string& S2) const {
  return CompareTextFolded(S1, S2);
}

// ------------------------------------------------------------ TStringList

TStringList::~TStringList() {
  // No change events while the list goes.
  OnChange = nullptr;
  OnChanging = nullptr;
}

void TStringList::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= GetCount()) Error(sListIndexError, Index);
}

std::string TStringList::Get(int32_t Index) const {
  CheckIndex(Index);
  return FItems[Index].String;
}

void TStringList::Put(int32_t Index, const std::string& S) {
  // A sorted list refuses Put, since a new string could break the order Find relies on; PutObject
  // stays allowed.
  if (FSorted) Error(sSortedListError, 0);
  CheckIndex(Index);
  Changing();
  FItems[Index].String = S;
  Changed();
}

TObject* TStringList::GetObject(int32_t Index) const {
  CheckIndex(Index);
  return FItems[Index].Object;
}

void TStringList::PutObject(int32_t Index, TObject* AObject) {
  CheckIndex(Index);
  Changing();
  FItems[Index].Object = AObject;
  Changed();
}

int32_t TStringList::Add(const std::string& S) { return AddObject(S, nullptr); }

int32_t TStringList::AddObject(const std::string& S, TObject* AObject) {
  int32_t Index = GetCount();
  // On a sorted list Find gives the insertion point; with dupAccept that is before the first equal
  // string, so adding b to a b b c inserts at 1. dupIgnore returns the existing string's index
  // instead; an unsorted list appends whatever the setting.
  if (FSorted && Find(S, Index)) {
    if (FDuplicates == dupIgnore) return Index;
    if (FDuplicates == dupError) Error(sDuplicateString, 0);
  }
  InsertItem(Index, S, AObject);
  return Index;
}

void TStringList::Move(int32_t CurIndex, int32_t NewIndex) {
  if (FSorted) Error(sSortedListError, 0);
  TStrings::Move(CurIndex, NewIndex);
}

void TStringList::Insert(int32_t Index, const std::string& S) {
  if (FSorted) Error(sSortedListError, 0);
  if (Index < 0 || Index > GetCount()) Error(sListIndexError, Index);
  InsertItem(Index, S, nullptr);
}

void TStringList::InsertItem(int32_t Index, const std::string& S, TObject* AObject) {
  Changing();
  FItems.insert(FItems.begin() + Index, TStringItem{S, AObject});
  Changed();
}

void TStringList::Delete(int32_t Index) {
  CheckIndex(Index);
  Changing();
  FItems.erase(FItems.begin() + Index);
  Changed();
}

void TStringList::Clear() {
  if (FItems.empty()) return;
  Changing();
  FItems.clear();
  Changed();
}

void TStringList::Exchange(int32_t Index1, int32_t Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  Changing();
  std::swap(FItems[Index1], FItems[Index2]);
  Changed();
}

int32_t TStringList::IndexOf(const std::string& S) const {
  if (!FSorted) return TStrings::IndexOf(S);
  int32_t Index = 0;
  return Find(S, Index) ? Index : -1;
}

bool TStringList::Find(const std::string& S, int32_t& Index) const {
  // A lower-bound binary search: Index ends where S is or would be inserted. Finding b in a c d:
  // Mid 1 (c) sets Hi 0, Mid 0 (a) sets Lo 1, so false with Index 1.
  bool Found = false;
  int32_t Lo = 0, Hi = GetCount() - 1;
  while (Lo <= Hi) {
    const int32_t Mid = Lo + (Hi - Lo) / 2;
    const int c = CompareStrings(FItems[Mid].String, S);
    if (c < 0) {
      Lo = Mid + 1;
    } else {
      Hi = Mid - 1;
      if (c == 0) {
        Found = true;
        // Without duplicates the first hit is the only one.
        if (FDuplicates != dupAccept) Lo = Mid;
      }
    }
  }
  Index = Lo;
  return Found;
}

void TStringList::Sort() {
  CustomSort([](TStringList* List, int32_t a, int32_t b) {
    return List->CompareStrings(List->FItems[a].String, List->FItems[b].String);
  });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
  // A sorted list returns unsorted, so SetSorted and SetCaseSensitive sort while FSorted is still
  // false.
  if (FSorted || GetCount() < 2) return;
  Changing();
  // The compare function sees the list unchanged while the order is worked out.
  const std::vector<int32_t> Order =
      SortedOrder(GetCount(), [&](int32_t a, int32_t b) { return Compare(this, a, b) < 0; });
  std::vector<TStringItem> Sorted;
  Sorted.reserve(FItems.size());
  for (int32_t i : Order) Sorted.push_back(std::move(FItems[i]));
  FItems.swap(Sorted);
  Changed();
}

void TStringList::SetSorted(bool Value) {
  if (FSorted == Value) return;
  // Sorts before setting the flag, since CustomSort skips a sorted list; clearing the flag keeps
  // the current order.
  if (Value) Sort();
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (FCaseSensitive == Value) return;
  FCaseSensitive = Value;
  // Find's binary search needs the order of the new comparison, so a sorted list is sorted again.
  if (FSorted) {
    FSorted = false;
    Sort();
    FSorted = true;
  }
}

void TStringList::Changed() {
  if (GetUpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (GetUpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool Updating) {
  // BeginUpdate calls this while the count is still 0 and EndUpdate after it returns to 0, so
  // Changing and Changed each fire once per bracket.
  if (Updating)
    Changing();
  else
    Changed();
}

int TStringList::CompareStrings(const std::string& S1, const std::string& S2) const {
  if (!FCaseSensitive) return TStrings::CompareStrings(S1, S2);
  const int c = S1.compare(S2);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace plat
