// The LZW encoder: strings found in a hashed table; the table is cleared
// once its last code is assigned.
#include <cstring>

#include "gif/gif_codecs.h"

namespace gif {

namespace {
constexpr Cardinal EmptySlot = 0xFFFFFFFF;
constexpr Cardinal KeyOf(Cardinal Slot) { return Slot >> 12; }
}  // namespace

// ---- THashTable ----

void THashTable::Clear() { std::memset(FSlots, 0xFF, sizeof(FSlots)); }

bool THashTable::Insert(Cardinal Key, Word Code) {
  Integer Slot = StartSlot(Key);
  // A probe sequence is at most one cycle of the doubling map long.
  for (Integer Probes = 0; Probes < SlotCount; ++Probes) {
    if (KeyOf(FSlots[Slot]) == KeyOf(EmptySlot)) {
      FSlots[Slot] = (Key << 12) + (Code & 0xFFF);
      return true;
    }
    Slot = NextSlot(Slot);
  }
  return false;
}

Integer THashTable::Lookup(Cardinal Key) const {
  Integer FreeSlot = -1;
  return Find(Key, FreeSlot);
}

Integer THashTable::Find(Cardinal Key, Integer& FreeSlot) const {
  Integer Slot = StartSlot(Key);
  for (Integer Probes = 0; Probes < SlotCount; ++Probes) {
    const Cardinal Entry = FSlots[Slot];
    if (KeyOf(Entry) == KeyOf(EmptySlot)) {
      FreeSlot = Slot;
      return -1;
    }
    if (KeyOf(Entry) == Key) return static_cast<Integer>(Entry & 0xFFF);
    Slot = NextSlot(Slot);
  }
  FreeSlot = -1;
  return -1;
}

// ---- TLZWEncoder ----

void TLZWEncoder::PutCode(Integer Code) {
  TGIFEncoder::PutCode(Code);
  if (FJustCleared) {
    FCodeWidth = FStartWidth;
    FWidthLimit = (1 << FCodeWidth) - 1;
    FJustCleared = false;
  } else if (FNextFree > FWidthLimit) {
    // Both sides widen when the next code reaches 2^width; 12 bits is the
    // widest a code gets.
    ++FCodeWidth;
    FWidthLimit = FCodeWidth == 12 ? 4096 : (1 << FCodeWidth) - 1;
  }
}

void TLZWEncoder::Restart() {
  TGIFEncoder::Restart();
  FDictionary->Clear();
  FNextFree = FClearCode + 2;
}

void TLZWEncoder::EncodePixels() {
  FDictionary = std::make_unique<THashTable>();
  FNextFree = FIrstFree;
  Restart();
  Integer Current = -1;
  ForEachPixel([&](Byte C) {
    if (C >= FColorLimit) RaiseInvalidColor();
    if (Current < 0) {
      Current = C;
      return;
    }
    const Cardinal Key = (Cardinal(Current) << 8) + C;
    Integer FreeSlot = -1;
    const Integer Found = FDictionary->Find(Key, FreeSlot);
    if (Found >= 0) {
      Current = Found;
      return;
    }
    PutCode(Current);
    Current = C;
    // Codes up to 4094 are assigned; the next miss clears the table, as
    // does a key the table has no slot left for.
    if (FNextFree < GIFCodeMax && FreeSlot >= 0) {
      FDictionary->Place(FreeSlot, Key, static_cast<Word>(FNextFree));
      ++FNextFree;
    } else {
      Restart();
    }
  });
  PutCode(Current);
  FDictionary.reset();
}

}  // namespace gif
