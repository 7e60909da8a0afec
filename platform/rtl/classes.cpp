#include "platform/rtl/classes.h"

#include <algorithm>
#include <cstdio>

#include "platform/rtl/casefold.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/rtl_messages.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TList, TObject, &NewObject<TList>)
PLAT_IMPLEMENT_CLASS(TThreadList, TObject, &NewObject<TThreadList>)
PLAT_IMPLEMENT_CLASS(TStrings, TPersistent, nullptr)
PLAT_IMPLEMENT_CLASS(TStringList, TStrings, &NewObject<TStringList>)

namespace {

std::string Format(const char* Message, int32_t Data) {
  char buffer[128];
  std::snprintf(buffer, sizeof(buffer), Message, Data);
  return buffer;
}

// The order of N elements under Less, as a permutation of 0..N-1. A bottom-up
// merge sort: it only ever reads inside the ranges it merges, so a Less that
// is not a strict weak order gives some order but no fault.
std::vector<int32_t> SortedOrder(int32_t N, const std::function<bool(int32_t, int32_t)>& Less) {
  std::vector<int32_t> order(static_cast<size_t>(N)), merged(static_cast<size_t>(N));
  for (int32_t i = 0; i < N; ++i) order[i] = i;
  for (int64_t width = 1; width < N; width *= 2) {
    for (int64_t lo = 0; lo < N; lo += 2 * width) {
      const int64_t mid = std::min<int64_t>(lo + width, N);
      const int64_t hi = std::min<int64_t>(lo + 2 * width, N);
      int64_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) merged[k++] = Less(order[j], order[i]) ? order[j++] : order[i++];
      while (i < mid) merged[k++] = order[i++];
      while (j < hi) merged[k++] = order[j++];
    }
    order.swap(merged);
  }
  return order;
}

}  // namespace

// ------------------------------------------------------------------ TList

TList::~TList() { Clear(); }

void TList::Error(const char* Message, int32_t Data) { throw EListError(Format(Message, Data)); }

void TList::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= GetCount()) Error(sListIndexError, Index);
}

int32_t TList::Add(void* Item) {
  const int32_t index = GetCount();
  Insert(index, Item);
  return index;
}

void TList::Insert(int32_t Index, void* Item) {
  if (Index < 0 || Index > GetCount()) Error(sListIndexError, Index);
  items_.insert(items_.begin() + Index, Item);
  if (Item != nullptr) Notify(Item, lnAdded);
}

void TList::Delete(int32_t Index) {
  CheckIndex(Index);
  void* item = items_[Index];
  items_.erase(items_.begin() + Index);
  if (item != nullptr) Notify(item, lnDeleted);
}

int32_t TList::Remove(void* Item) {
  const int32_t index = IndexOf(Item);
  if (index >= 0) Delete(index);
  return index;
}

void* TList::Extract(void* Item) {
  const int32_t index = IndexOf(Item);
  if (index < 0) return nullptr;
  items_.erase(items_.begin() + index);
  if (Item != nullptr) Notify(Item, lnExtracted);
  return Item;
}

int32_t TList::IndexOf(void* Item) const {
  const auto it = std::find(items_.begin(), items_.end(), Item);
  return it == items_.end() ? -1 : static_cast<int32_t>(it - items_.begin());
}

void TList::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  if (CurIndex < NewIndex)
    std::rotate(items_.begin() + CurIndex, items_.begin() + CurIndex + 1,
                items_.begin() + NewIndex + 1);
  else
    std::rotate(items_.begin() + NewIndex, items_.begin() + CurIndex,
                items_.begin() + CurIndex + 1);
}

void TList::Exchange(int32_t Index1, int32_t Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(items_[Index1], items_[Index2]);
}

void TList::Clear() {
  SetCount(0);
  std::vector<void*>().swap(items_);
}

void TList::Pack() {
  for (int32_t i = GetCount() - 1; i >= 0; --i)
    if (items_[i] == nullptr) items_.erase(items_.begin() + i);
}

TList* TList::Expand() {
  if (items_.size() == items_.capacity()) items_.reserve(items_.size() + items_.size() / 4 + 16);
  return this;
}

void TList::Sort(const TListSortCompare& Compare) {
  if (GetCount() < 2) return;
  const std::vector<int32_t> order = SortedOrder(
      GetCount(), [&](int32_t a, int32_t b) { return Compare(items_[a], items_[b]) < 0; });
  std::vector<void*> sorted;
  sorted.reserve(items_.capacity());
  for (int32_t i : order) sorted.push_back(items_[i]);
  items_.swap(sorted);
}

void* TList::Get(int32_t Index) const {
  CheckIndex(Index);
  return items_[Index];
}

void TList::Put(int32_t Index, void* Item) {
  CheckIndex(Index);
  void* old = items_[Index];
  if (old == Item) return;
  items_[Index] = Item;
  if (old != nullptr) Notify(old, lnDeleted);
  if (Item != nullptr) Notify(Item, lnAdded);
}

void TList::SetCount(int32_t NewCount) {
  if (NewCount < 0) Error(sListCountError, NewCount);
  if (NewCount > GetCount()) {
    items_.resize(static_cast<size_t>(NewCount), nullptr);
    return;
  }
  for (int32_t i = GetCount() - 1; i >= NewCount; --i) Delete(i);
}

void TList::SetCapacity(int32_t NewCapacity) {
  if (NewCapacity < GetCount()) Error(sListCapacityError, NewCapacity);
  if (NewCapacity > GetCapacity()) {
    items_.reserve(static_cast<size_t>(NewCapacity));
  } else if (NewCapacity < GetCapacity()) {
    std::vector<void*> smaller;
    smaller.reserve(static_cast<size_t>(NewCapacity));
    smaller.assign(items_.begin(), items_.end());
    items_.swap(smaller);
  }
}

// ------------------------------------------------------------ TThreadList

void TThreadList::Add(void* Item) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (duplicates_ == dupAccept || list_.IndexOf(Item) < 0)
    list_.Add(Item);
  else if (duplicates_ == dupError)
    throw EListError(sDuplicateItem);
}

void TThreadList::Remove(void* Item) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  list_.Remove(Item);
}

void TThreadList::Clear() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  list_.Clear();
}

TList* TThreadList::LockList() {
  lock_.lock();
  return &list_;
}

void TThreadList::UnlockList() { lock_.unlock(); }

// --------------------------------------------------------------- TStrings

void TStrings::Error(const char* Message, int32_t Data) {
  throw EStringListError(Format(Message, Data));
}

void TStrings::Put(int32_t Index, const std::string& S) {
  TObject* object = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, object);
}

int32_t TStrings::Add(const std::string& S) {
  const int32_t index = GetCount();
  Insert(index, S);
  return index;
}

int32_t TStrings::AddObject(const std::string& S, TObject* AObject) {
  const int32_t index = Add(S);
  PutObject(index, AObject);
  return index;
}

void TStrings::AddStrings(TStrings* Strings) {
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
    const std::string s1 = Get(Index1);
    TObject* o1 = GetObject(Index1);
    Put(Index1, Get(Index2));
    PutObject(Index1, GetObject(Index2));
    Put(Index2, s1);
    PutObject(Index2, o1);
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
    TObject* object = GetObject(CurIndex);
    Delete(CurIndex);
    InsertObject(NewIndex, s, object);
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
  std::string text;
  for (int32_t i = 0; i < GetCount(); ++i) {
    text += Get(i);
    text += "\r\n";
  }
  return text;
}

void TStrings::SetText(const std::string& Text) {
  BeginUpdate();
  try {
    Clear();
    size_t start = 0;
    while (start < Text.size()) {
      size_t end = Text.find_first_of("\r\n", start);
      if (end == std::string::npos) end = Text.size();
      Add(Text.substr(start, end - start));
      start = end;
      if (start < Text.size() && Text[start] == '\r') ++start;
      if (start < Text.size() && Text[start] == '\n') ++start;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::BeginUpdate() {
  if (update_count_ == 0) SetUpdateState(true);
  ++update_count_;
}

void TStrings::EndUpdate() {
  if (update_count_ == 0) return;
  if (--update_count_ == 0) SetUpdateState(false);
}

void TStrings::DefineProperties(TFiler* Filer) {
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
  if (auto* source = dynamic_cast<TStrings*>(Source)) {
    if (source == this) return;
    BeginUpdate();
    try {
      Clear();
      AddStrings(source);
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
  return detail::CompareTextFolded(S1, S2);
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
  return items_[Index].String;
}

void TStringList::Put(int32_t Index, const std::string& S) {
  if (sorted_) Error(sSortedListError, 0);
  CheckIndex(Index);
  Changing();
  items_[Index].String = S;
  Changed();
}

TObject* TStringList::GetObject(int32_t Index) const {
  CheckIndex(Index);
  return items_[Index].Object;
}

void TStringList::PutObject(int32_t Index, TObject* AObject) {
  CheckIndex(Index);
  Changing();
  items_[Index].Object = AObject;
  Changed();
}

int32_t TStringList::Add(const std::string& S) { return AddObject(S, nullptr); }

int32_t TStringList::AddObject(const std::string& S, TObject* AObject) {
  int32_t index = GetCount();
  if (sorted_ && Find(S, index)) {
    if (duplicates_ == dupIgnore) return index;
    if (duplicates_ == dupError) Error(sDuplicateString, 0);
  }
  InsertItem(index, S, AObject);
  return index;
}

void TStringList::Move(int32_t CurIndex, int32_t NewIndex) {
  if (sorted_) Error(sSortedListError, 0);
  TStrings::Move(CurIndex, NewIndex);
}

void TStringList::Insert(int32_t Index, const std::string& S) {
  if (sorted_) Error(sSortedListError, 0);
  if (Index < 0 || Index > GetCount()) Error(sListIndexError, Index);
  InsertItem(Index, S, nullptr);
}

void TStringList::InsertItem(int32_t Index, const std::string& S, TObject* AObject) {
  Changing();
  items_.insert(items_.begin() + Index, TStringItem{S, AObject});
  Changed();
}

void TStringList::Delete(int32_t Index) {
  CheckIndex(Index);
  Changing();
  items_.erase(items_.begin() + Index);
  Changed();
}

void TStringList::Clear() {
  if (items_.empty()) return;
  Changing();
  items_.clear();
  Changed();
}

void TStringList::Exchange(int32_t Index1, int32_t Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  Changing();
  std::swap(items_[Index1], items_[Index2]);
  Changed();
}

int32_t TStringList::IndexOf(const std::string& S) const {
  if (!sorted_) return TStrings::IndexOf(S);
  int32_t index = 0;
  return Find(S, index) ? index : -1;
}

bool TStringList::Find(const std::string& S, int32_t& Index) const {
  bool found = false;
  int32_t lo = 0, hi = GetCount() - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int c = CompareStrings(items_[mid].String, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Without duplicates the first hit is the only one.
        if (duplicates_ != dupAccept) lo = mid;
      }
    }
  }
  Index = lo;
  return found;
}

void TStringList::Sort() {
  CustomSort([](TStringList* list, int32_t a, int32_t b) {
    return list->CompareStrings(list->items_[a].String, list->items_[b].String);
  });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
  if (sorted_ || GetCount() < 2) return;
  Changing();
  // The compare function sees the list unchanged while the order is worked out.
  const std::vector<int32_t> order =
      SortedOrder(GetCount(), [&](int32_t a, int32_t b) { return Compare(this, a, b) < 0; });
  std::vector<TStringItem> sorted;
  sorted.reserve(items_.size());
  for (int32_t i : order) sorted.push_back(std::move(items_[i]));
  items_.swap(sorted);
  Changed();
}

void TStringList::SetSorted(bool Value) {
  if (sorted_ == Value) return;
  if (Value) Sort();
  sorted_ = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (case_sensitive_ == Value) return;
  case_sensitive_ = Value;
  if (sorted_) {
    sorted_ = false;
    Sort();
    sorted_ = true;
  }
}

void TStringList::Changed() {
  if (GetUpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (GetUpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating)
    Changing();
  else
    Changed();
}

int TStringList::CompareStrings(const std::string& S1, const std::string& S2) const {
  if (!case_sensitive_) return TStrings::CompareStrings(S1, S2);
  const int c = S1.compare(S2);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace plat
