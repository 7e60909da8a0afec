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

// A string table for one raster: the thread's own, kept from frame to frame
// and emptied as it is given back, or a table of its own for a coder that
// runs while another of the same thread holds that one.
class TTableLease {
 public:
  TTableLease() {
    if (!FBusy) {
      if (!FKept) FKept = std::make_unique<THashTable>();
      FTable = FKept.get();
      FBusy = true;
    } else {
      FOwn = std::make_unique<THashTable>();
      FTable = FOwn.get();
    }
  }
  ~TTableLease() {
    if (FOwn) return;
    FTable->Clear();
    FBusy = false;
  }
  TTableLease(const TTableLease&) = delete;
  TTableLease& operator=(const TTableLease&) = delete;
  THashTable& Table() const { return *FTable; }

 private:
  static thread_local std::unique_ptr<THashTable> FKept;
  static thread_local bool FBusy;
  THashTable* FTable = nullptr;
  std::unique_ptr<THashTable> FOwn;
};
thread_local std::unique_ptr<THashTable> TTableLease::FKept;
thread_local bool TTableLease::FBusy = false;

// The part of the coder's state that changes in the pixel loop.
struct TCoderState {
  uint64_t Acc = 0;  // bits not yet written, Bits of them
  Integer Bits = 0;
  Integer Width = 0, Limit = 0, NextFree = 0;
  Integer Current = -1;  // the code of the string matched so far
};

// What stays fixed through one raster.
struct TCoderCodes {
  Integer ClearCode, FirstFree, StartWidth;
  bool KeepFullTable;
};

// Codes Count pixels on from State. Everything the loop changes lives in
// locals, and the codes' bytes gather in a buffer on the stack that goes
// to the writer in one piece a chunk of pixels at a time: a store through a
// byte pointer into the writer could otherwise alias every field.
void CodeRun(THashTable& Table, TGIFWriter& Out, const TCoderCodes& Codes, TCoderState& State,
             const Byte* Pixels, int64_t Count) {
  // A pixel writes at most two codes (its string's and a clear), 24 bits.
  constexpr int64_t Chunk = 2048;
  Byte Staged[Chunk * 3 + 8];
  const Cardinal* const Slots = Table.Slots();
  uint64_t Acc = State.Acc;
  Integer Bits = State.Bits;
  Integer Width = State.Width, Limit = State.Limit, NextFree = State.NextFree;
  int64_t i = 0;
  Cardinal Current = State.Current < 0 ? Pixels[i++] : static_cast<Cardinal>(State.Current);
  while (i < Count) {
    const int64_t ChunkEnd = std::min(Count, i + Chunk);
    Byte* To = Staged;
    auto Emit = [&](Cardinal Code) {
      Acc |= uint64_t{Code} << Bits;
      Bits += Width;
      if (Bits >= 32) {
        To[0] = static_cast<Byte>(Acc);
        To[1] = static_cast<Byte>(Acc >> 8);
        To[2] = static_cast<Byte>(Acc >> 16);
        To[3] = static_cast<Byte>(Acc >> 24);
        To += 4;
        Acc >>= 32;
        Bits -= 32;
      }
    };
    for (; i < ChunkEnd; ++i) {
      const Cardinal Pixel = Pixels[i];
      const Cardinal Key = (Current << 8) | Pixel;
      Cardinal Slot = THashTable::Home(Current, Pixel);
      Cardinal Entry = Slots[Slot];
      while ((Entry >> 12) != Key && Entry != THashTable::kEmpty) {
        Slot = (Slot + 1) & THashTable::kMask;
        Entry = Slots[Slot];
      }
      if (Entry != THashTable::kEmpty) {
        Current = Entry & 0xFFF;
        continue;
      }
      Emit(Current);
      // Both sides widen when the next code reaches 2^width; 12 bits is the
      // widest a code gets.
      if (NextFree > Limit) {
        ++Width;
        Limit = Width == 12 ? 4096 : (1 << Width) - 1;
      }
      Current = Pixel;
      // Codes up to 4094 are assigned; the next miss clears the table, as
      // does a key the table has no room left for.
      if (NextFree < GIFCodeMax && Table.Place(Slot, Key, static_cast<Word>(NextFree))) {
        ++NextFree;
      } else if (NextFree == GIFCodeMax && Codes.KeepFullTable) {
        // The full table serves on; the decoder adds its last entry, which
        // no code names, and keeps 12-bit codes.
      } else {
        Emit(static_cast<Cardinal>(Codes.ClearCode));
        Width = Codes.StartWidth;
        Limit = (1 << Width) - 1;
        Table.Clear();
        NextFree = Codes.FirstFree;
      }
    }
    Out.Write(Staged, static_cast<Integer>(To - Staged));
  }
  State.Acc = Acc;
  State.Bits = Bits;
  State.Width = Width;
  State.Limit = Limit;
  State.NextFree = NextFree;
  State.Current = static_cast<Integer>(Current);
}

}  // namespace

// ---- THashTable ----

THashTable::THashTable()
    : FSlots(std::make_unique<Cardinal[]>(kSize)), FUsed(std::make_unique<uint16_t[]>(SlotCount)) {
  std::fill_n(FSlots.get(), kSize, kEmpty);
}

void THashTable::Clear() {
  for (Integer i = 0; i < FUsedCount; ++i) FSlots[FUsed[i]] = kEmpty;
  FUsedCount = 0;
  FCounted = false;
  FTaken[0] = FTaken[1] = 0;
  FZeroTaken = false;
}

bool THashTable::Insert(Cardinal Key, Word Code) {
  Cardinal Slot;
  return Find(Key, Slot) < 0 && Place(Slot, Key, Code);
}

bool THashTable::Admit(Cardinal Key) {
  // Counts one key as the doubling-probed table placed it: the first key
  // whose probe starts at slot 0 takes that slot, every other one a slot of
  // its start's cycle.
  auto Count = [this](Cardinal Next) {
    const Integer Start = StartSlot(Next);
    if (Start == 0 && !FZeroTaken) {
      FZeroTaken = true;
      return true;
    }
    Integer& Taken = FTaken[Cycles.Of[Start == 0 ? SlotCount - 1 : Start]];
    if (Taken == Cycles.Length) return false;
    ++Taken;
    return true;
  };
  if (!FCounted) {
    // Too few strings were held before for a cycle to fill.
    for (Integer i = 0; i < FUsedCount; ++i) Count(FSlots[FUsed[i]] >> 12);
    FCounted = true;
  }
  return Count(Key);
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
  const TTableLease Lease;
  FDictionary = &Lease.Table();
  FNextFree = FIrstFree;
  Restart();

  // The pixel loop's state lives in locals and goes back to the members for
  // the last codes.
  TCoderState State;
  State.Acc = FBitAccumulator & ((1u << FBitCount) - 1);
  State.Bits = FBitCount;
  State.Width = FCodeWidth;
  State.Limit = FWidthLimit;
  State.NextFree = FNextFree;
  const TCoderCodes Codes{FClearCode, FIrstFree, FStartWidth, FKeepFullTable};
  // Pixels are checked against the colour limit a run at a time; coding
  // stops before the first one outside it.
  const Integer ColorLimit = FColorLimit;
  bool AllValid = true;
  ForEachRun([&](const Byte* Pixels, int64_t Count) {
    const int64_t Valid = ColorLimit > 255 ? Count : ValidPrefix(Pixels, Count, ColorLimit);
    if (Valid > 0) CodeRun(*FDictionary, *FWriter, Codes, State, Pixels, Valid);
    AllValid = Valid == Count;
    return AllValid;
  });

  while (State.Bits >= 8) {
    FWriter->Put(static_cast<Byte>(State.Acc));
    State.Acc >>= 8;
    State.Bits -= 8;
  }
  FBitAccumulator = static_cast<Cardinal>(State.Acc);
  FBitCount = State.Bits;
  FCodeWidth = State.Width;
  FWidthLimit = State.Limit;
  FNextFree = State.NextFree;
  FDictionary = nullptr;
  if (!AllValid) RaiseInvalidColor();
  PutCode(State.Current);
}

}  // namespace gif
