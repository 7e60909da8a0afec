// Small containers of the image library: a set of 32-bit keys for colour
// counting, a byte buffer growing in steps, typed dynamic lists, and a
// stream that only counts the bytes written to it.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/core/px_types.h"
#include "platform/rtl/streams.h"

namespace imaging {

// 2^Bits buckets; a bucket holds one key inline and chains further keys.
class THash1 : public TObject {
  PLAT_DECLARE_CLASS(THash1, TObject)
  explicit THash1(Integer Bits);
  // True when Key was added, false when it was there already.
  bool Insert(Cardinal Key);
  Integer GetCount() const { return FCount; }

 private:
  struct TNode {
    Cardinal Key;
    int32_t Next;  // -1 ends the chain
  };
  enum : Byte { bsEmpty, bsKey, bsChain };
  std::vector<Cardinal> FSlots;  // the key, or the chain's first node
  std::vector<Byte> FStates;
  std::vector<TNode> FNodes;
  Cardinal FMask;
  Integer FCount = 0;
};

// Grows and shrinks in 8 KB steps, keeping one spare step.
class TPxByteArray : public TObject {
  PLAT_DECLARE_CLASS(TPxByteArray, TObject)
  TPxByteArray();
  ~TPxByteArray() override;
  TPxByteArray(const TPxByteArray&) = delete;
  TPxByteArray& operator=(const TPxByteArray&) = delete;

  void SetSize(Integer N);
  void AppendByte(Byte B);
  Integer GetSize() const { return FSize; }
  Integer GetCapacity() const { return FCapacity; }
  Byte* GetData() { return FData; }

 private:
  Integer FSize = 0;
  Integer FCapacity = 0;
  Integer FBlock = 8192;
  Byte* FData = nullptr;
};

// A dynamic array of fixed-size items with a changed flag.
class TPxList : public TObject {
  PLAT_DECLARE_CLASS(TPxList, TObject)
  TPxList() = default;

  virtual void SetCount(Integer N);
  virtual void Delete(Integer Index);
  virtual void Clear();
  virtual void Assign(TPxList* Source);
  // Appends a copy of the item at Item; returns its index.
  Integer AddItem(const void* Item);
  void* GetItem(Integer Index);
  Integer GetCount() const { return FCount; }
  Integer GetItemSize() const { return FItemSize; }
  bool GetChanged() const { return FChanged; }
  void SetChanged(bool Value) { FChanged = Value; }

 protected:
  std::vector<Byte> FItems;
  Integer FCount = 0;
  Integer FItemSize = 0;
  bool FChanged = false;
};

template <class T>
struct TPxRange {
  T Min{}, Max{}, Step{};
};

// Items of type T with a range (minimum, maximum, step) and a current
// value; Assign takes them from a source of the same class.
template <class T>
class TPxValueList : public TPxList {
 public:
  void Clear() override {
    TPxList::Clear();
    FItemSize = sizeof(T);
    FRange = {};
    FCurrentValue = T{};
  }
  void Assign(TPxList* Source) override {
    TPxList::Assign(Source);
    if (auto* s = dynamic_cast<TPxValueList*>(Source)) {
      FRange = s->FRange;
      FCurrentValue = s->FCurrentValue;
    }
  }
  T GetValue(Integer Index) { return *static_cast<T*>(GetItem(Index)); }
  Integer Add(T Value) { return AddItem(&Value); }

  TPxRange<T> FRange;
  T FCurrentValue{};
};

class TPxDoubleList : public TPxValueList<double> {
  PLAT_DECLARE_CLASS(TPxDoubleList, TPxList)
  TPxDoubleList() { Clear(); }
};

class TPxIntegerList : public TPxValueList<Integer> {
  PLAT_DECLARE_CLASS(TPxIntegerList, TPxList)
  TPxIntegerList() { Clear(); }
};

class TPxRecordList : public TPxList {
  PLAT_DECLARE_CLASS(TPxRecordList, TPxList)
  explicit TPxRecordList(Integer RecordSize) { FItemSize = RecordSize; }
};

// Stores nothing: writes and reads only move the position and raise the
// size, so the size after a save is the encoded size. Seeking from the end
// goes to size - Offset (not size + Offset); Seek(0, end) is what callers
// use.
class TNulStream : public TStream {
  PLAT_DECLARE_CLASS(TNulStream, TStream)
  TNulStream() = default;
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, uint16_t Origin) override;

 private:
  int64_t FPosition = 0;
  int64_t FSize = 0;
};

}  // namespace imaging
