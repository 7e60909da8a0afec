#include "gif/gif_lzw_choice.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "gif/gif_codecs.h"
#include "platform/rtl/plat_assert.h"

namespace gif {

namespace {

// The chooser's string table: each string's code by its prefix's code and
// its last value. The strings that end in the transparent index, which
// most pixels may take, are found by their prefix directly, as is the
// first other string a prefix has; the rest through a hash of twice as
// many slots as codes, asked only of prefixes that have more. A slot
// carries the table's generation beside its key, so clearing the table is
// a step of the generation, not a pass over the slots.
struct TChoiceTable {
  static constexpr Cardinal kCodes = 4096, kSlots = 2 * kCodes, kMask = kSlots - 1;
  static constexpr Cardinal kKeyBits = 20;  // a 12-bit prefix and an 8-bit value
  static constexpr uint32_t kGenerations = 1u << (32 - kKeyBits);

  // The table's arrays, kept by the thread from one raster to the next so
  // that a frame's choice takes no allocation.
  struct TStore {
    std::unique_ptr<uint32_t[]> Keys{new uint32_t[kSlots]()};
    std::unique_ptr<uint16_t[]> Codes{new uint16_t[kSlots]()};
    std::unique_ptr<uint16_t[]> ByTransparent{new uint16_t[kCodes]()};  // by prefix, 0: none
    // By prefix: how many strings extend it by another value (0, 1, or 2
    // for more), and the first of them, by its value and its code.
    std::unique_ptr<Byte[]> Others{new Byte[kCodes]()};
    std::unique_ptr<Byte[]> FirstValue{new Byte[kCodes]()};
    std::unique_ptr<uint16_t[]> FirstCode{new uint16_t[kCodes]()};
    // Strings of the transparent index alone: each one's length by its
    // code (0: another string), and each length's code.
    std::unique_ptr<uint16_t[]> RunLength{new uint16_t[kCodes]()};
    std::unique_ptr<uint16_t[]> RunCodes{new uint16_t[kCodes + 1]()};
    uint32_t Generation = 0;
  };

  // A view of the store for one raster, held in locals while it is chosen.
  uint32_t* Keys;
  uint16_t* Codes;
  uint16_t* ByTransparent;
  Byte* Others;
  Byte* FirstValue;
  uint16_t* FirstCode;
  uint16_t* RunLength;
  uint16_t* RunCodes;
  Cardinal LongestRun = 1;  // every shorter run has its string too
  uint32_t Generation;
  Byte Transparent;
  Integer ClearCode;

  TChoiceTable(TStore& Store, Integer AClearCode, Byte ATransparent)
      : Keys(Store.Keys.get()),
        Codes(Store.Codes.get()),
        ByTransparent(Store.ByTransparent.get()),
        Others(Store.Others.get()),
        FirstValue(Store.FirstValue.get()),
        FirstCode(Store.FirstCode.get()),
        RunLength(Store.RunLength.get()),
        RunCodes(Store.RunCodes.get()),
        Generation(Store.Generation),
        Transparent(ATransparent),
        ClearCode(AClearCode) {}

  // Empty, but for the roots below ClearCode.
  void Clear() {
    if (++Generation == kGenerations) {
      std::fill_n(Keys, kSlots, uint32_t{0});
      Generation = 1;
    }
    std::fill_n(ByTransparent, ClearCode, uint16_t{0});
    std::fill_n(Others, ClearCode, Byte{0});
    std::fill_n(RunLength, ClearCode, uint16_t{0});
    RunLength[Transparent] = 1;
    RunCodes[1] = Transparent;
    LongestRun = 1;
  }
  // The string Prefix + Value, or 0 when the table lacks it (no string of
  // two values or more has code 0).
  Cardinal Find(Cardinal Prefix, Byte Value) const {
    if (Value == Transparent) return ByTransparent[Prefix];
    const Byte Extended = Others[Prefix];
    if (Extended == 0) return 0;
    if (FirstValue[Prefix] == Value) return FirstCode[Prefix];
    if (Extended == 1) return 0;
    const uint32_t Key = KeyOf(Prefix, Value);
    for (Cardinal Slot = Home(Key);; Slot = (Slot + 1) & kMask) {
      const uint32_t Held = Keys[Slot];
      if (Held == Key) return Codes[Slot];
      if (Held >> kKeyBits != Generation) return 0;
    }
  }
  void Add(Cardinal Prefix, Byte Value, Cardinal Code) {
    ByTransparent[Code] = 0;
    Others[Code] = 0;
    RunLength[Code] = 0;
    if (Value == Transparent) {
      ByTransparent[Prefix] = static_cast<uint16_t>(Code);
      // Runs grow by one: the string one longer than the longest.
      if (const Cardinal Run = RunLength[Prefix]; Run != 0) {
        RunLength[Code] = static_cast<uint16_t>(Run + 1);
        RunCodes[Run + 1] = static_cast<uint16_t>(Code);
        LongestRun = Run + 1;
      }
      return;
    }
    if (Others[Prefix] == 0) {
      Others[Prefix] = 1;
      FirstValue[Prefix] = Value;
      FirstCode[Prefix] = static_cast<uint16_t>(Code);
      return;
    }
    Others[Prefix] = 2;
    const uint32_t Key = KeyOf(Prefix, Value);
    Cardinal Slot = Home(Key);
    while (Keys[Slot] >> kKeyBits == Generation) Slot = (Slot + 1) & kMask;
    Keys[Slot] = Key;
    Codes[Slot] = static_cast<uint16_t>(Code);
  }

  uint32_t KeyOf(Cardinal Prefix, Byte Value) const {
    return Generation << kKeyBits | Prefix << 8 | Value;
  }
  static Cardinal Home(uint32_t Key) {
    return ((Key & ((1u << kKeyBits) - 1)) * 0x9E3779B1u) >> (32 - 13);
  }
};

// Length bytes of Value from At: the short stretches, most of them, in a
// few overlapping stores rather than a call.
void FillBytes(Byte* At, int64_t Length, Byte Value) {
  if (Length > 16) {
    std::fill_n(At, Length, Value);
  } else if (Length >= 8) {
    const uint64_t Word = Value * uint64_t{0x0101010101010101};
    std::memcpy(At, &Word, sizeof Word);
    std::memcpy(At + Length - 8, &Word, sizeof Word);
  } else if (Length >= 4) {
    const uint32_t Word = Value * uint32_t{0x01010101};
    std::memcpy(At, &Word, sizeof Word);
    std::memcpy(At + Length - 4, &Word, sizeof Word);
  } else if (Length > 0) {
    At[0] = Value;
    At[Length / 2] = Value;
    At[Length - 1] = Value;
  }
}

// How far ahead a choice looks; strings of these rasters are rarely longer.
constexpr int64_t kLookAhead = 16;

// The string Node extended by pixel m: by the transparent index where the
// pixel may take it and the table holds it, else by its own value.
Cardinal Step(const TChoiceTable& Table, const Byte* Pixels, const Byte* Fixed, Cardinal Node,
              int64_t m) {
  const Cardinal Next = Fixed[m] == 0 ? Table.ByTransparent[Node] : 0;
  return Next != 0 ? Next : Table.Find(Node, Pixels[m]);
}

// The value a string starting at pixel i takes, where the pixel may take
// the transparent index or its own: the one whose string reaches further,
// both followed a pixel at a time until one stops; the transparent index
// when they reach as far.
Byte StartValue(const TChoiceTable& Table, const Byte* Pixels, const Byte* Fixed, int64_t Count,
                int64_t i) {
  const Byte Own = Pixels[i];
  Cardinal ByOwn = Own, ByTransparent = Table.Transparent;
  const int64_t To = std::min(Count, i + 1 + kLookAhead);
  for (int64_t m = i + 1; m < To; ++m) {
    ByTransparent = Step(Table, Pixels, Fixed, ByTransparent, m);
    ByOwn = Step(Table, Pixels, Fixed, ByOwn, m);
    if (ByTransparent == 0 || ByOwn == 0)
      return ByTransparent == 0 && ByOwn != 0 ? Own : Table.Transparent;
  }
  return Table.Transparent;
}

}  // namespace

TLZWChoice ChooseLZWPixels(Byte* Pixels, const Byte* Fixed, int64_t Count, Byte Transparent,
                           Integer MinCodeSize) {
  PLAT_ASSERT(MinCodeSize >= 2 && MinCodeSize <= 8 && Transparent < 1 << MinCodeSize);
  if (Count <= 0) return {};
  const Integer ClearCode = 1 << MinCodeSize;
  thread_local TChoiceTable::TStore Store;
  TChoiceTable Table(Store, ClearCode, Transparent);
  Table.Clear();
  // Kept in locals: the pixels written as they are chosen may alias
  // anything in memory.
  const uint16_t* const ByTransparent = Table.ByTransparent;
  const Cardinal FirstFree = static_cast<Cardinal>(ClearCode) + 2;
  Cardinal NextFree = FirstFree;
  // The codes' bits as the encoder writes them: the clear code first, each
  // code as wide as the decoder's next free entry then needs (counted a
  // code late), the last string and the end code. The count holds while
  // the table never clears and holds too few strings to refuse one.
  Integer Width = MinCodeSize + 1;
  Cardinal WidthLimit = (1u << Width) - 1;
  int64_t Bits = Width;
  bool Counted = true;
  bool Uses = false;
  Byte Value = Pixels[0];
  if (Fixed[0] == 0 && Value != Transparent) Value = StartValue(Table, Pixels, Fixed, Count, 0);
  Pixels[0] = Value;
  Cardinal Current = Value;
  Uses = Value == Transparent;
  for (int64_t i = 1; i < Count; ++i) {
    // Pixels that may take the transparent index take it while the table
    // holds the string they make: along a run of them, one read each.
    if (Fixed[i] == 0 && ByTransparent[Current] != 0) {
      const int64_t From = i;
      // A string of the transparent index alone runs on at once to the
      // longest the pixels ahead and the table allow.
      if (const Cardinal Run = Table.RunLength[Current]; Run != 0) {
        const int64_t Room = std::min<int64_t>(Count - i, Table.LongestRun - Run);
        int64_t Taken = 0;
        if (Room < 32) {
          while (Taken < Room && Fixed[i + Taken] == 0) ++Taken;
        } else {
          const void* Stop = std::memchr(Fixed + i, 1, static_cast<size_t>(Room));
          Taken = Stop != nullptr ? static_cast<const Byte*>(Stop) - (Fixed + i) : Room;
        }
        Current = Table.RunCodes[Run + Taken];
        i += Taken;
      }
      while (i < Count && Fixed[i] == 0 && ByTransparent[Current] != 0) {
        Current = ByTransparent[Current];
        ++i;
      }
      FillBytes(Pixels + From, i - From, Transparent);
      Uses = true;
      if (i == Count) break;
    }
    const bool MayBeTransparent = Fixed[i] == 0;
    Value = Pixels[i];
    if (const Cardinal Next = Table.Find(Current, Value); Next != 0) {
      Current = Next;
      Uses = Uses || Value == Transparent;
      continue;
    }
    if (MayBeTransparent && Value != Transparent) {
      // A colour no string extends yet reaches no further than the
      // transparent index.
      const bool Extended = Table.ByTransparent[Value] != 0 || Table.Others[Value] != 0;
      Value = Extended ? StartValue(Table, Pixels, Fixed, Count, i) : Transparent;
      Pixels[i] = Value;
    }
    Uses = Uses || Value == Transparent;
    // A miss: the string so far is coded and the table learns it with the
    // next value, or, full, starts again, as the encoder's does.
    Bits += Width;
    if (NextFree > WidthLimit) {
      ++Width;
      WidthLimit = Width == 12 ? 4096 : (1u << Width) - 1;
    }
    if (NextFree - FirstFree + 1 >= static_cast<Cardinal>(THashTable::kCountFrom)) Counted = false;
    if (NextFree < static_cast<Cardinal>(GIFCodeMax)) {
      Table.Add(Current, Value, NextFree++);
    } else {
      Table.Clear();
      NextFree = FirstFree;
      Counted = false;
    }
    Current = Value;
  }
  Store.Generation = Table.Generation;
  Bits += Width;
  if (NextFree > WidthLimit) ++Width;
  Bits += Width;
  // Whole bytes, in sub-blocks of 255 each with its length, after the code
  // size byte and before the terminator.
  const int64_t Bytes = (Bits + 7) / 8;
  return {Uses, Counted ? 1 + Bytes + (Bytes + 254) / 255 + 1 : -1};
}

}  // namespace gif
