// The containers: TList (a list of pointers), TThreadList (a TList behind a
// lock), TStrings (the abstract list of strings with objects) and
// TStringList (its stored, optionally sorted implementation).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rtl/block_store.h"
#include "platform/rtl/persist.h"

namespace plat {

enum TListNotification { lnAdded, lnExtracted, lnDeleted };
enum TDuplicates { dupIgnore, dupAccept, dupError };

// <0, 0 or >0 as Item1 sorts before, with or after Item2.
using TListSortCompare = std::function<int(void* Item1, void* Item2)>;

// An ordered list of pointers. Bad indexes raise EListError "List index out
// of bounds (n)". Subclasses that own their items free them in Notify
// (lnDeleted); since C++ destroys the subclass before ~TList runs, such a
// subclass calls Clear in its own destructor.
class TList : public TObject {
  PLAT_DECLARE_CLASS(TList, TObject)
  TList() = default;
  TList(const TList&) = delete;
  TList& operator=(const TList&) = delete;
  ~TList() override;

  int32_t Add(void* Item);
  void Insert(int32_t Index, void* Item);
  void Delete(int32_t Index);
  // Deletes the first occurrence of Item and returns its former index, or -1.
  int32_t Remove(void* Item);
  // Removes Item without deleting it (Notify gets lnExtracted); returns Item,
  // or nullptr when it is not in the list.
  void* Extract(void* Item);
  int32_t IndexOf(void* Item) const;
  void Move(int32_t CurIndex, int32_t NewIndex);
  void Exchange(int32_t Index1, int32_t Index2);
  virtual void Clear();
  // Deletes the nil entries.
  void Pack();
  // Makes room for at least one more item.
  TList* Expand();
  // Sorts with Compare; the order of equal items is unspecified. A compare
  // function that is not consistent yields some order, never a fault.
  void Sort(const TListSortCompare& Compare);

  // The Items property.
  void* Get(int32_t Index) const;
  void Put(int32_t Index, void* Item);
  void* operator[](int32_t Index) const { return Get(Index); }
  void* First() const { return Get(0); }
  void* Last() const { return Get(GetCount() - 1); }

  int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
  // Growing fills with nil; shrinking deletes the items beyond the count.
  void SetCount(int32_t NewCount);
  int32_t GetCapacity() const { return static_cast<int32_t>(FItems.capacity()); }
  // Raises EListError when NewCapacity is below the count.
  void SetCapacity(int32_t NewCapacity);

 protected:
  // Called after Item (never nil) joined or left the list.
  virtual void Notify(void* Item, TListNotification Action) {}
  [[noreturn]] static void Error(const char* Message, int32_t Data);

 private:
  void CheckIndex(int32_t Index) const;
  // A list of a large document's hundred thousand frames takes large pages.
  std::vector<void*, TLargeBlockAllocator<void*>> FItems;
};

// A TList shared between threads. LockList returns the list with the lock
// held; it may be taken again on the same thread (each LockList needs its
// UnlockList). Add, Remove and Clear take the lock themselves.
class TThreadList : public TObject {
  PLAT_DECLARE_CLASS(TThreadList, TObject)
  TThreadList() = default;
  TThreadList(const TThreadList&) = delete;
  TThreadList& operator=(const TThreadList&) = delete;

  // With dupIgnore (the default) an item already present is not added
  // again; dupError raises EListError.
  void Add(void* Item);
  void Remove(void* Item);
  void Clear();
  TList* LockList();
  void UnlockList();
  TDuplicates GetDuplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }

 private:
  std::recursive_mutex FLock;
  TList FList;
  TDuplicates FDuplicates = dupIgnore;
};

// The abstract list of strings, each with an associated object (not owned).
// Strings are byte strings and kept as given. Move and Exchange work
// through the virtual Get, Delete and Insert calls, so a subclass that
// overrides those sees every change.
class TStrings : public TPersistent {
  PLAT_DECLARE_CLASS(TStrings, TPersistent)
  TStrings() = default;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;

  // The Strings, Objects and Count properties.
  virtual std::string Get(int32_t Index) const = 0;
  virtual void Put(int32_t Index, const std::string& S);
  virtual TObject* GetObject(int32_t Index) const { return nullptr; }
  virtual void PutObject(int32_t Index, TObject* AObject) {}
  virtual int32_t GetCount() const = 0;
  std::string operator[](int32_t Index) const { return Get(Index); }

  virtual int32_t Add(const std::string& S);
  virtual int32_t AddObject(const std::string& S, TObject* AObject);
  void AddStrings(TStrings* Strings);
  virtual void Insert(int32_t Index, const std::string& S) = 0;
  void InsertObject(int32_t Index, const std::string& S, TObject* AObject);
  virtual void Delete(int32_t Index) = 0;
  virtual void Clear() = 0;
  virtual void Exchange(int32_t Index1, int32_t Index2);
  // Deletes the string at CurIndex and inserts it, with its object, at
  // NewIndex.
  virtual void Move(int32_t CurIndex, int32_t NewIndex);
  // The first string equal to S ignoring case, or -1.
  virtual int32_t IndexOf(const std::string& S) const;
  int32_t IndexOfObject(TObject* AObject) const;

  // Every string followed by CR LF.
  virtual std::string GetText() const;
  // Replaces the contents with the lines of Text, split at CR LF, CR or LF;
  // a break at the very end starts no further line.
  virtual void SetText(const std::string& Text);

  // Nested; changes are reported once, at the outermost EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  int32_t GetUpdateCount() const { return FUpdateCount; }

  // Copies the strings and objects of another TStrings.
  void Assign(TPersistent* Source) override;

 protected:
  // Streams the strings as the list property "Strings".
  void DefineProperties(TFiler* Filer) override;
  // Called when the outermost BeginUpdate starts (true) and EndUpdate ends
  // (false).
  virtual void SetUpdateState(bool Updating) {}
  // <0, 0 or >0; the base ignores case.
  virtual int CompareStrings(const std::string& S1, const std::string& S2) const;
  [[noreturn]] static void Error(const char* Message, int32_t Data);

 private:
  int32_t FUpdateCount = 0;
};

class TStringList;
using TStringListSortCompare =
    std::function<int(TStringList* List, int32_t Index1, int32_t Index2)>;

// The stored string list. Sorted lists keep their order on Add (Insert and
// Put raise EStringListError there) and handle duplicates as Duplicates
// says. OnChanging and OnChange surround every change, except inside
// BeginUpdate/EndUpdate, which report once.
class TStringList : public TStrings {
  PLAT_DECLARE_CLASS(TStringList, TStrings)
  TStringList() = default;
  ~TStringList() override;

  std::string Get(int32_t Index) const override;
  void Put(int32_t Index, const std::string& S) override;
  TObject* GetObject(int32_t Index) const override;
  void PutObject(int32_t Index, TObject* AObject) override;
  int32_t GetCount() const override { return static_cast<int32_t>(FItems.size()); }

  int32_t Add(const std::string& S) override;
  int32_t AddObject(const std::string& S, TObject* AObject) override;
  void Insert(int32_t Index, const std::string& S) override;
  void Delete(int32_t Index) override;
  void Clear() override;
  void Exchange(int32_t Index1, int32_t Index2) override;
  // A sorted list refuses to move (EStringListError).
  void Move(int32_t CurIndex, int32_t NewIndex) override;
  int32_t IndexOf(const std::string& S) const override;
  // Binary search of a sorted list: true when S is present; Index is its
  // position (the first of equal strings) or where it would be inserted.
  virtual bool Find(const std::string& S, int32_t& Index) const;
  virtual void Sort();
  virtual void CustomSort(const TStringListSortCompare& Compare);

  bool GetSorted() const { return FSorted; }
  void SetSorted(bool Value);
  TDuplicates GetDuplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  bool GetCaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  virtual void Changed();
  virtual void Changing();
  void SetUpdateState(bool Updating) override;
  int CompareStrings(const std::string& S1, const std::string& S2) const override;
  virtual void InsertItem(int32_t Index, const std::string& S, TObject* AObject);

 private:
  struct TStringItem {
    std::string String;
    TObject* Object = nullptr;
  };
  void CheckIndex(int32_t Index) const;
  std::vector<TStringItem> FItems;
  bool FSorted = false;
  bool FCaseSensitive = false;
  TDuplicates FDuplicates = dupIgnore;
};

}  // namespace plat
