/*
 * Implements small containers. THash1 is a set of Cardinal keys in 2^Bits buckets chosen by the
 * key's low bits. Each bucket is empty, holds one key itself, or holds the index of a chain in
 * FNodes linked by Next and ended by -1. TPxByteArray is a growable byte buffer that keeps FBlock
 * spare bytes, and TPxList stores items of FItemSize bytes in one flat byte vector. TNulStream
 * tracks position and size but stores nothing, and growth of the hash chains and lists goes
 * through CheckedAlloc.
 */
#include "imaging/core/px_containers.h"

#include <cassert>
#include <cstring>

#include "platform/rtl/memory.h"

namespace imaging {

PLAT_IMPLEMENT_CLASS(THash1, TObject, nullptr)
PLAT_IMPLEMENT_CLASS(TPxByteArray, TObject, nullptr)
PLAT_IMPLEMENT_CLASS(TPxList, TObject, nullptr)
PLAT_IMPLEMENT_CLASS(TPxDoubleList, TPxList, nullptr)
PLAT_IMPLEMENT_CLASS(TPxIntegerList, TPxList, nullptr)
PLAT_IMPLEMENT_CLASS(TPxRecordList, TPxList, nullptr)
PLAT_IMPLEMENT_CLASS(TNulStream, TStream, nullptr)

THash1::THash1(Integer Bits) {
  // Bits from 0 to 30 keeps 1 << Bits in range; 13 gives 8192 buckets and the mask 0x1FFF.
  assert(Bits >= 0 && Bits < 31);
  FMask = (1u << Bits) - 1;
  SetLength(FSlots, int64_t(1) << Bits);
  SetLength(FStates, int64_t(1) << Bits);
}

// Returns true and counts the key only when it was absent; a duplicate returns false and changes
// nothing.
bool THash1::Insert(Cardinal Key) {
  Cardinal b = Key & FMask;
  switch (FStates[b]) {
    case bsEmpty:
      FSlots[b] = Key;
      FStates[b] = bsKey;
      break;
    case bsKey: {
      if (FSlots[b] == Key) return false;
      // A second key in a bucket moves both keys into two adjacent new nodes, the old key first
      // and linked to the new one. The slot then holds the first node's index.
      auto First = static_cast<int32_t>(FNodes.size());
      CheckedAlloc([&] {
        FNodes.push_back({FSlots[b], First + 1});
        FNodes.push_back({Key, -1});
      });
      FSlots[b] = static_cast<Cardinal>(First);
      FStates[b] = bsChain;
      break;
    }
    default: {
      int32_t n = static_cast<int32_t>(FSlots[b]);
      for (;;) {
        if (FNodes[n].Key == Key) return false;
        if (FNodes[n].Next < 0) break;
        n = FNodes[n].Next;
      }
      auto Added = static_cast<int32_t>(FNodes.size());
      CheckedAlloc([&] { FNodes.push_back({Key, -1}); });
      // n is an index, not a pointer, so it stays valid when push_back reallocates FNodes.
      FNodes[n].Next = Added;
    }
  }
  ++FCount;
  return true;
}

TPxByteArray::TPxByteArray() {
  FData = static_cast<Byte*>(GetMem(FBlock));
  FCapacity = FBlock;
}

TPxByteArray::~TPxByteArray() { FreeMem(FData); }

void TPxByteArray::SetSize(Integer N) {
  if (N < 0) N = 0;
  // Reallocates only when N exceeds the capacity or falls more than FBlock below it, and then to N
  // + FBlock. So AppendByte reallocates at most once per FBlock + 1 bytes.
  if (N > FCapacity || N < FCapacity - FBlock) {
    void* p = FData;
    ReallocMem(p, int64_t(N) + FBlock);
    FData = static_cast<Byte*>(p);
    FCapacity = N + FBlock;
  }
  FSize = N;
}

void TPxByteArray::AppendByte(Byte B) {
  SetSize(FSize + 1);
  FData[FSize - 1] = B;
}

// Negative counts become 0; the vector is resized to N * FItemSize bytes and the list is marked
// changed, even for an unchanged count.
void TPxList::SetCount(Integer N) {
  if (N < 0) N = 0;
  SetLength(FItems, int64_t(N) * FItemSize);
  FCount = N;
  FChanged = true;
}

void TPxList::Delete(Integer Index) {
  if (Index < 0 || Index >= FCount) return;
  // Out-of-range indices are ignored, and later items shift down one place.
  auto At = FItems.begin() + ptrdiff_t(Index) * FItemSize;
  FItems.erase(At, At + FItemSize);
  --FCount;
  FChanged = true;
}

void TPxList::Clear() {
  FItems.clear();
  // Releases the memory as well and resets the changed flag.
  FItems.shrink_to_fit();
  FCount = 0;
  FChanged = false;
}

void TPxList::Assign(TPxList* Source) {
  // Copies items, item size, count and changed flag; a null source or the list itself is ignored.
  if (!Source || Source == this) return;
  CheckedAlloc([&] { FItems = Source->FItems; });
  FCount = Source->FCount;
  FItemSize = Source->FItemSize;
  FChanged = Source->FChanged;
}

Integer TPxList::AddItem(const void* Item) {
  Integer Index = FCount;
  SetCount(FCount + 1);
  std::memcpy(GetItem(Index), Item, size_t(FItemSize));
  return Index;
}

// The pointer points into FItems, so any count change may invalidate it.
void* TPxList::GetItem(Integer Index) {
  assert(Index >= 0 && Index < FCount);
  return FItems.data() + ptrdiff_t(Index) * FItemSize;
}

// Reading behaves as writing: the position advances by Count and Count is returned, with Buffer
// left untouched.
int32_t TNulStream::Read(void* Buffer, int32_t Count) { return Write(Buffer, Count); }

int32_t TNulStream::Write(const void*, int32_t Count) {
  FPosition += Count;
  if (FPosition >= FSize) FSize = FPosition;
  return Count;
}

int64_t TNulStream::Seek(int64_t Offset, uint16_t Origin) {
  switch (Origin) {
    case soFromBeginning: FPosition = Offset; break;
    case soFromCurrent: FPosition += Offset; break;
    // From the end, Offset is subtracted from the size and the size is not extended. An unknown
    // origin returns the position unchanged.
    case soFromEnd: return FPosition = FSize - Offset;
    default: return FPosition;
  }
  // Seeking past the end extends the size to the position, as Write does.
  if (FPosition >= FSize) FSize = FPosition;
  return FPosition;
}

}  // namespace imaging
