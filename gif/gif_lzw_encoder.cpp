// The LZW encoder: strings found in a hashed table; the table is cleared
// once its last code is assigned.
#include <algorithm>
#include <array>
#include <cstring>

#include "gif/gif_codecs.h"

namespace gif {

namespace {

// Which doubling cycle each slot of the refusal table lies on (0 or 1;
// slot 0 lies on none and leads into the cycle of slot 8008).
struct TCycles {
  std::array<Byte, THashTable::SlotCount> Of{};
  Integer Length = 0;
  constexpr TCycles() {
    for (Integer Slot = 1; Of[Slot] == 0; Slot = THashTable::NextSlot(Slot)) {
      Of[Slot] = 1;
      ++Length;
    }
    // 1 marks the cycle of slot 1; every other slot but 0 is on the second.
    for (Integer Slot = 1; Slot < THashTable::SlotCount; ++Slot) Of[Slot] = Of[Slot] == 1 ? 0 : 1;
  }
};
constexpr TCycles Cycles;
static_assert(2 * Cycles.Length == THashTable::SlotCount - 1, "two cycles of equal length");

// How many pixels lead Pixels before the first one of Limit or more.
int64_t ValidPrefix(const Byte* Pixels, int64_t Count, Integer Limit) {
  constexpr int64_t Block = 64;
  int64_t i = 0;
  for (; i + Block <= Count; i += Block) {
    Byte Max = 0;
    for (int64_t k = 0; k < Block; ++k) Max = std::max(Max, Pixels[i + k]);
    if (Max >= Limit) break;
  }
  for (; i < Count; ++i)
    if (Pixels[i] >= Limit) return i;
  return Count;
}

}  // namespace

// ---- THashTable ----

void THashTable::Clear() {
  std::memset(FSlots, 0xFF, sizeof(FSlots));
  FTaken[0] = FTaken[1] = 0;
  FZeroTaken = false;
}

bool THashTable::Insert(Cardinal Key, Word Code) {
  Cardinal Slot;
  return Find(Key, Slot) < 0 && Place(Slot, Key, Code);
}

bool THashTable::Place(Cardinal Slot, Cardinal Key, Word Code) {
  const Integer Start = StartSlot(Key);
  if (Start == 0 && !FZeroTaken) {
    FZeroTaken = true;
  } else {
    Integer& Taken = FTaken[Cycles.Of[Start == 0 ? SlotCount - 1 : Start]];
    if (Taken == Cycles.Length) return false;
    ++Taken;
  }
  FSlots[Slot] = (Key << 12) + (Code & 0xFFF);
  return true;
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

  // The coder's state lives in locals through the pixel loop and goes back
  // to the members for the last codes. Codes gather in a 64-bit word that
  // goes out four bytes at a time.
  THashTable& Table = *FDictionary;
  TGIFWriter& Out = *FWriter;
  uint64_t Acc = FBitAccumulator & ((1u << FBitCount) - 1);
  Integer Bits = FBitCount;
  Integer Width = FCodeWidth, Limit = FWidthLimit, NextFree = FNextFree;
  const Integer ClearCode = FClearCode, FirstFree = FIrstFree, StartWidth = FStartWidth;
  const Integer ColorLimit = FColorLimit;
  Integer Current = -1;

  auto Emit = [&](Integer Code) {
    Acc |= uint64_t(Code) << Bits;
    Bits += Width;
    if (Bits >= 32) {
      Out.Put(static_cast<Byte>(Acc));
      Out.Put(static_cast<Byte>(Acc >> 8));
      Out.Put(static_cast<Byte>(Acc >> 16));
      Out.Put(static_cast<Byte>(Acc >> 24));
      Acc >>= 32;
      Bits -= 32;
    }
  };
  auto CodeRun = [&](const Byte* Pixels, int64_t Count) {
    int64_t i = 0;
    if (Current < 0) Current = Pixels[i++];
    for (; i < Count; ++i) {
      const Cardinal Key = (Cardinal(Current) << 8) + Pixels[i];
      Cardinal Slot;
      const Integer Found = Table.Find(Key, Slot);
      if (Found >= 0) {
        Current = Found;
        continue;
      }
      Emit(Current);
      // Both sides widen when the next code reaches 2^width; 12 bits is
      // the widest a code gets.
      if (NextFree > Limit) {
        ++Width;
        Limit = Width == 12 ? 4096 : (1 << Width) - 1;
      }
      Current = Pixels[i];
      // Codes up to 4094 are assigned; the next miss clears the table, as
      // does a key the table has no room left for.
      if (NextFree < GIFCodeMax && Table.Place(Slot, Key, static_cast<Word>(NextFree))) {
        ++NextFree;
      } else {
        Emit(ClearCode);
        Width = StartWidth;
        Limit = (1 << Width) - 1;
        Table.Clear();
        NextFree = FirstFree;
      }
    }
  };
  // Pixels are checked against the colour limit a run at a time; coding
  // stops before the first one outside it.
  bool AllValid = true;
  ForEachRun([&](const Byte* Pixels, int64_t Count) {
    const int64_t Valid = ColorLimit > 255 ? Count : ValidPrefix(Pixels, Count, ColorLimit);
    if (Valid > 0) CodeRun(Pixels, Valid);
    AllValid = Valid == Count;
    return AllValid;
  });

  while (Bits >= 8) {
    Out.Put(static_cast<Byte>(Acc));
    Acc >>= 8;
    Bits -= 8;
  }
  FBitAccumulator = static_cast<Cardinal>(Acc);
  FBitCount = Bits;
  FCodeWidth = Width;
  FWidthLimit = Limit;
  FNextFree = NextFree;
  if (!AllValid) RaiseInvalidColor();
  PutCode(Current);
  FDictionary.reset();
}

}  // namespace gif
