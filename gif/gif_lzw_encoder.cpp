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

// The strings a coder finds without hashing: for each code, the codes of
// its strings one pixel longer whose last pixel lies a step of -Lo ..
// Ways - 1 - Lo away from the code's own last pixel (or, for a raster of 64
// colours or fewer, whose last pixel is 0 .. Ways - 1), 0 where there is
// none. A string's last pixel is the pixel coded before, so the step is
// known before the table is read, and the entry read depends only on the
// code matched so far: a read from tens of kilobytes at most, mostly in the
// first-level cache, where the hashed table's is a read from the second. An entry is valid
// for the strings of the current table: a code's entries are emptied when
// the code is assigned, the single pixels' when the table is cleared.
struct TNearTable {
  static constexpr Integer kWays = 8;
  // Rows as wide as the alphabet of a raster of at most 64 colours, whose
  // strings all live here (the direct loop). A row is emptied as its code
  // is assigned, so the table starts unset.
  static constexpr Integer kDirectWays = 64;
  std::unique_ptr<uint16_t[]> Codes = std::make_unique_for_overwrite<uint16_t[]>(4096 * kDirectWays);
};

// For a raster of two colours, the strings two pixels longer than each
// code: a step of the direct loop reads the next two pixels' entry here, so
// a string grows by two pixels a read. For each code and each pair of
// pixels (first x 2 + second), the code of the string times 4, 0 where
// there is none. Kept complete: a string of three pixels or more is
// entered at its grandparent when it is assigned, so a pair missing here
// while its first pixel's string exists means the second pixel ends that
// string. Each code's parent and last pixel are kept for that.
struct TPairTable {
  std::unique_ptr<uint16_t[]> Codes = std::make_unique<uint16_t[]>(4096 * 4);
  std::unique_ptr<uint16_t[]> Parent = std::make_unique<uint16_t[]>(4096);
  std::unique_ptr<Byte[]> Last = std::make_unique<Byte[]>(4096);
};

// The strings that are runs of one pixel, for a loop that skips along a
// run at once rather than a pixel at a time: for each code, the length of
// its string when that is one pixel repeated (0 otherwise); for each
// pixel, the codes of its runs of 1 .. Longest[pixel] pixels, kept up to
// kLongest. A run's strings are added one pixel longer at a time, so every
// length up to the longest is there.
struct TRunTable {
  static constexpr Integer kLongest = 63;
  std::unique_ptr<uint16_t[]> Length = std::make_unique<uint16_t[]>(4096);
  std::unique_ptr<uint16_t[]> Codes = std::make_unique<uint16_t[]>(256 * (kLongest + 1));
  Byte Longest[256] = {};
};

// How many of the pixels from p on, before End, are Value.
int64_t RunFrom(const Byte* p, const Byte* End, Byte Value) {
  const Byte* q = p;
  const uint64_t All = Value * 0x0101010101010101ull;
  while (End - q >= 8) {
    uint64_t Word;
    std::memcpy(&Word, q, 8);
    if (const uint64_t Differ = Word ^ All; Differ != 0)
      return q - p + (__builtin_ctzll(Differ) >> 3);
    q += 8;
  }
  while (q < End && *q == Value) ++q;
  return q - p;
}

// The strings a coder looks up by hashing, kept apart from the refusal
// bookkeeping of THashTable, which counts them as held: 16384 slots of
// Key x 4096 + Code, 64 kilobytes, probed linearly from a home that mixes
// the pixel over the slot number and only shifts the prefix, which the
// loop waits for. Fewer than 4096 strings live here, a quarter of the
// slots, so a probe nearly always ends at the home or the slot after it.
struct TCodeHash {
  static constexpr Cardinal kSlots = 16384;
  static constexpr Cardinal kMask = kSlots - 1;
  static constexpr Cardinal kEmpty = 0xFFFFFFFF;
  std::unique_ptr<Cardinal[]> Slots;
  std::unique_ptr<uint16_t[]> Used = std::make_unique<uint16_t[]>(4096);  // slots taken, in order
  Integer UsedCount = 0;
  TCodeHash() : Slots(std::make_unique_for_overwrite<Cardinal[]>(kSlots)) {
    std::fill_n(Slots.get(), kSlots, kEmpty);
  }
  // A code (below 4096) times 4 over 14 bits of the pixel's mix: below
  // kSlots with no mask.
  static Cardinal Home(Cardinal Prefix, Cardinal Pixel) {
    static_assert(kSlots == 4096 * 4);
    return (Prefix << 2) ^ ((Pixel * 0x9E3779B1u) >> 18);
  }
  void Add(Cardinal Slot, Cardinal Key, Cardinal Code) {
    Slots[Slot] = (Key << 12) | Code;
    Used[UsedCount++] = static_cast<uint16_t>(Slot);
  }
  void Clear() {
    for (Integer i = 0; i < UsedCount; ++i) Slots[Used[i]] = kEmpty;
    UsedCount = 0;
  }
};

// The strings of two pixels of a raster of many colours, in a table
// indexed by both pixels rather than hashed: its address depends on the
// pixels alone, so the read that starts a string issues without waiting
// for the lookup before, the one that ended the last string. The entries
// set are emptied at a clear.
struct TPairStrings {
  // 256 x 256 by the second pixel, then the first, 0: none: the two
  // pixels as they lie in the raster read as one little-endian word.
  std::unique_ptr<uint16_t[]> Codes;
  std::unique_ptr<uint16_t[]> Set = std::make_unique<uint16_t[]>(4096);  // the entries set, in order
  Integer SetCount = 0;
  // Made only for a raster coded this way.
  void Prepare() {
    if (!Codes) Codes = std::make_unique<uint16_t[]>(256 * 256);
  }
  void Clear() {
    for (Integer i = 0; i < SetCount; ++i) Codes[Set[i]] = 0;
    SetCount = 0;
  }
};

// Whether THashTable must still count the strings of the current table.
// It refuses a string only once one of its two doubling cycles is full,
// which takes kCountFrom strings in that cycle; a table that gives at most
// Most codes before it clears fills one only if the other cycle keeps at
// most Most - kCountFrom strings. Once each holds more, nothing is refused
// before the next clear, and the coder stops counting: that takes a hundred
// strings or so rather than the thousands the count would go through once
// the table first could refuse. Strings starting at slot 0 count in
// neither cycle here, which only makes the watch count longer.
class TRefusalWatch {
 public:
  // A table that gives codes from FirstFree on.
  void Start(Integer FirstFree) {
    FMore = GIFCodeMax - FirstFree - THashTable::kCountFrom;
    FCounting = FMore >= 0;
    FTaken[0] = FTaken[1] = 0;
  }
  bool Counting() const { return FCounting; }
  void Count(Cardinal Key) {
    const Integer Start = THashTable::StartSlot(Key);
    if (Start == 0) return;
    ++FTaken[Cycles.Of[Start]];
    FCounting = std::min(FTaken[0], FTaken[1]) <= FMore;
  }

 private:
  Integer FMore = 0;  // the most strings a full cycle leaves the other
  bool FCounting = false;
  Integer FTaken[2] = {0, 0};
};

// The string tables for one raster: the thread's own, kept from frame to
// frame and emptied as they are given back, or tables of their own for a
// coder that runs while another of the same thread holds those.
struct TStringTables {
  THashTable Hash;
  TRefusalWatch Watch;
  TCodeHash Strings;
  TNearTable Near;
  TPairTable Pairs;
  TRunTable Runs;
  TPairStrings PairStrings;
};

class TTableLease {
 public:
  TTableLease() {
    if (!FBusy) {
      if (!FKept) FKept = std::make_unique<TStringTables>();
      FTables = FKept.get();
      FBusy = true;
    } else {
      FOwn = std::make_unique<TStringTables>();
      FTables = FOwn.get();
    }
  }
  ~TTableLease() {
    if (FOwn) return;
    FTables->Hash.Clear();
    FTables->Strings.Clear();
    FTables->PairStrings.Clear();
    FBusy = false;
  }
  TTableLease(const TTableLease&) = delete;
  TTableLease& operator=(const TTableLease&) = delete;
  TStringTables& Tables() const { return *FTables; }

 private:
  static thread_local std::unique_ptr<TStringTables> FKept;
  static thread_local bool FBusy;
  TStringTables* FTables = nullptr;
  std::unique_ptr<TStringTables> FOwn;
};
thread_local std::unique_ptr<TStringTables> TTableLease::FKept;
thread_local bool TTableLease::FBusy = false;

// The part of the coder's state that changes in the pixel loop.
struct TCoderState {
  uint64_t Acc = 0;  // bits not yet written, Bits of them
  Integer Bits = 0;
  Integer Width = 0, Limit = 0, NextFree = 0;
  Integer Current = -1;  // the code of the string matched so far
  Cardinal Previous = 0;  // the pixel coded last: the last one of Current
  bool Filled = false;    // a string came when every code was given
};

// What stays fixed through one raster.
struct TCoderCodes {
  Integer ClearCode, FirstFree, StartWidth;
  bool KeepFullTable;
};

// The steps both pixel loops share, on the loop's own locals.

// Puts a code Width bits wide after the Bits bits in Acc. Whole bytes go
// out without a branch: the accumulator's eight bytes are stored and the
// pointer moves past the whole ones.
[[gnu::always_inline]] inline void PutBits(uint64_t& Acc, Integer& Bits, Byte*& To, Cardinal Code,
                                           Integer Width) {
  Acc |= uint64_t{Code} << Bits;
  Bits += Width;
  std::memcpy(To, &Acc, 8);
  const auto Whole = static_cast<Cardinal>(Bits) >> 3;
  To += Whole;
  Acc >>= Whole * 8;
  Bits &= 7;
}

// Both sides widen when the next code reaches 2^width; 12 bits is the
// widest a code gets.
[[gnu::always_inline]] inline void WidenCodes(Integer NextFree, Integer& Width, Integer& Limit) {
  if (NextFree > Limit) {
    ++Width;
    Limit = Width == 12 ? 4096 : (1 << Width) - 1;
  }
}

// Whether Key takes the code NextFree: codes up to 4094 are assigned, and
// a key the refusal table has no room left for is not.
[[gnu::always_inline]] inline bool TakesCode(TStringTables& Tables, Cardinal Key, Integer NextFree) {
  if (NextFree >= GIFCodeMax) return false;
  if (!Tables.Watch.Counting()) return true;
  if (!Tables.Hash.Hold(Key)) return false;
  Tables.Watch.Count(Key);
  return true;
}

// After the clear code: codes start again at their first width, and the
// tables both loops use are emptied.
[[gnu::always_inline]] inline void StartAgain(TStringTables& Tables, const TCoderCodes& Codes,
                                              Integer& Width, Integer& Limit, Integer& NextFree) {
  Width = Codes.StartWidth;
  Limit = (1 << Width) - 1;
  Tables.Hash.Clear();
  Tables.Watch.Start(Codes.FirstFree);
  Tables.Strings.Clear();
  NextFree = Codes.FirstFree;
}

// Codes Count pixels on from State. Strings one pixel longer than the
// current one whose last pixel steps by -Lo .. Ways - 1 - Lo are looked up
// in the near table (none when Ways is 0), the rest in the hashed table;
// Direct looks every string up in the near table by its last pixel itself
// (Ways is the clear code), and Pairs (two colours) first by the next two
// pixels in the pair table.
// Everything the loop changes lives in locals, and the codes' bytes gather
// in a buffer on the stack that goes to the writer in one piece a chunk of
// pixels at a time: a store through a byte pointer into the writer could
// otherwise alias every field.
template <Integer Ways, Integer Lo, bool Direct = false, bool Pairs = false, bool Runs = false>
void CodeRun(TStringTables& Tables, TGIFWriter& Out, const TCoderCodes& Codes, TCoderState& State,
             const Byte* Pixels, int64_t Count) {
  static_assert(Ways <= (Direct ? TNearTable::kDirectWays : TNearTable::kWays) && Lo < 256);
  static_assert(!Pairs || (Direct && Ways == 4));
  static_assert(!Runs || (Ways > 0 && !Pairs));
  // The loop carries the current code times Scale, and the near table holds
  // codes times Scale: a hit is then one read, from the step's column at
  // the current code, with nothing computed between one read and the next.
  constexpr Cardinal Scale = Ways > 0 ? Ways : 1;
  // Codes times a Scale above 16 outgrow the entries: wider rows hold the
  // codes themselves, scaled as they are read.
  constexpr Cardinal Stored = Scale > 16 ? 1 : Scale, Widen = Scale / Stored;
  // A pixel writes at most two codes (its string's and a clear), 24 bits,
  // and a store reaches 8 bytes past the whole ones. A writer with a limit
  // is asked after each chunk whether the coding may stop; smaller chunks
  // then stop it nearer to where it passes the limit.
  constexpr int64_t MaxChunk = 2048;
  const int64_t Chunk = Out.Limited() ? 512 : MaxChunk;
  Byte Staged[MaxChunk * 3 + 16];
  TCodeHash& Strings = Tables.Strings;
  const Cardinal* const StringSlots = Strings.Slots.get();
  uint16_t* const Near = Tables.Near.Codes.get();
  uint16_t* const PairCodes = Tables.Pairs.Codes.get();
  uint16_t* const Parent = Tables.Pairs.Parent.get();
  Byte* const Last = Tables.Pairs.Last.get();
  uint16_t* const RunLength = Tables.Runs.Length.get();
  uint16_t* const RunCodes = Tables.Runs.Codes.get();
  Byte* const Longest = Tables.Runs.Longest;
  constexpr Cardinal RunRow = TRunTable::kLongest + 1;
  uint64_t Acc = State.Acc;
  Integer Bits = State.Bits;
  Integer Width = State.Width, Limit = State.Limit, NextFree = State.NextFree;
  const Byte* p = Pixels;
  const Byte* const End = Pixels + Count;
  Cardinal Previous = State.Previous;
  bool Filled = State.Filled;
  if (State.Current < 0) State.Current = static_cast<Integer>(Previous = *p++);
  Cardinal Scaled = static_cast<Cardinal>(State.Current) * Scale;
  // Whether the slot and entry read ahead are the next lookup's, if it is
  // a hashed one: in the loop that hashes every string.
  constexpr bool kReadAhead = Ways == 0;
  bool Ahead = false;
  Cardinal AheadSlot = TCodeHash::kSlots, AheadEntry = TCodeHash::kEmpty;
  while (p < End) {
    const Byte* const ChunkEnd = End - p > Chunk ? p + Chunk : End;
    Byte* To = Staged;
    auto Emit = [&](Cardinal Code) { PutBits(Acc, Bits, To, Code, Width); };
    while (p < ChunkEnd) {
      if constexpr (Pairs) {
        if (ChunkEnd - p >= 2) {
          const Cardinal Entry = PairCodes[Scaled + ((Cardinal{p[0]} << 1) | p[1])];
          if (Entry != 0) {
            Scaled = Entry;
            p += 2;
            continue;
          }
          // The first pixel's string, if any: the second pixel then ends
          // it, which the step below finds.
          const Cardinal One = Near[Scaled + p[0]];
          if (One != 0) {
            Scaled = One;
            ++p;
          }
        }
      }
      if constexpr (Runs) {
        // The current string a run of the pixel that comes next: on to the
        // longest run the table holds that these pixels make.
        if (*p == Previous && RunLength[Scaled / Scale] != 0 &&
            RunLength[Scaled / Scale] < Longest[Previous]) {
          const Cardinal Length = RunLength[Scaled / Scale];
          const Cardinal To = static_cast<Cardinal>(std::min<int64_t>(
              Longest[Previous], Length + RunFrom(p, ChunkEnd, static_cast<Byte>(Previous))));
          Scaled = RunCodes[Previous * RunRow + To] * Scale;
          p += To - Length;
          if (p == ChunkEnd) continue;
        }
      }
      const Cardinal Pixel = *p++;
      const bool UseAhead = Ahead;
      Ahead = false;
      const Cardinal Step = Direct ? Pixel : (Pixel - Previous + Lo) & 0xFF;
      [[maybe_unused]] const Cardinal Before = Previous;  // the current string's last pixel
      Previous = Pixel;
      const bool InNear = Direct || (Ways > 0 && Step < Scale);
      Cardinal Slot = 0;
      if (InNear) {
        // The column is known before the current code; kept apart, the
        // read's address waits for nothing but the code.
        const uint16_t* Column = Near + Step;
        __asm__("" : "+r"(Column));
        const Cardinal Entry = Column[Scaled];
        if (Entry != 0) {
          Scaled = Entry * Widen;
          continue;
        }
      } else {
        const Cardinal Key = ((Scaled / Scale) << 8) | Pixel;
        Cardinal Entry;
        if (UseAhead) {
          Slot = AheadSlot;
          Entry = AheadEntry;
        } else {
          Slot = TCodeHash::Home(Scaled / Scale, Pixel);
          Entry = StringSlots[Slot];
        }
        if constexpr (kReadAhead) {
          // The home of the string the next pixel adds to this one, should
          // this one end the current string, read beside this lookup:
          // after a miss, whose branch the processor mostly mispredicts,
          // a next lookup in the hashed table then waits for no read.
          if (p < ChunkEnd) {
            AheadSlot = TCodeHash::Home(Pixel, *p);
            AheadEntry = StringSlots[AheadSlot];
          }
        }
        while ((Entry >> 12) != Key && Entry != TCodeHash::kEmpty) {
          Slot = (Slot + 1) & TCodeHash::kMask;
          Entry = StringSlots[Slot];
        }
        if (Entry != TCodeHash::kEmpty) {
          Scaled = (Entry & 0xFFF) * Scale;
          continue;
        }
      }
      const Cardinal Current = Scaled / Scale;
      Emit(Current);
      WidenCodes(NextFree, Width, Limit);
      const Cardinal Key = (Current << 8) | Pixel;
      const Cardinal NearIndex = Step + Scaled;
      Scaled = Pixel * Scale;
      // A key that takes no code clears the table, unless a full one
      // serves on.
      if (TakesCode(Tables, Key, NextFree)) {
        if (!InNear) {
          Strings.Add(Slot, Key, static_cast<Cardinal>(NextFree));
          if (Slot == AheadSlot) AheadEntry = StringSlots[Slot];
        }
        Ahead = kReadAhead && !InNear && p < ChunkEnd;
        if constexpr (Ways > 0) {
          if (InNear) Near[NearIndex] = static_cast<uint16_t>(NextFree * Stored);
          std::fill_n(Near + NextFree * Scale, Scale, uint16_t{0});
        }
        if constexpr (Runs) {
          const Cardinal Grown = Pixel == Before && RunLength[Current] != 0 ? RunLength[Current] + 1 : 0;
          RunLength[NextFree] = static_cast<uint16_t>(Grown);
          if (Grown != 0 && Grown <= TRunTable::kLongest) {
            RunCodes[Pixel * RunRow + Grown] = static_cast<uint16_t>(NextFree);
            Longest[Pixel] = static_cast<Byte>(Grown);
          }
        }
        if constexpr (Pairs) {
          std::fill_n(PairCodes + NextFree * Scale, Scale, uint16_t{0});
          Parent[NextFree] = static_cast<uint16_t>(Current);
          Last[NextFree] = static_cast<Byte>(Pixel);
          if (Current >= static_cast<Cardinal>(Codes.FirstFree))
            PairCodes[Parent[Current] * Scale + ((Cardinal{Last[Current]} << 1) | Pixel)] =
                static_cast<uint16_t>(NextFree * Scale);
        }
        ++NextFree;
      } else if (NextFree == GIFCodeMax && (Filled = true, Codes.KeepFullTable)) {
        // The full table serves on; the decoder adds its last entry, which
        // no code names, and keeps 12-bit codes.
        Ahead = kReadAhead && !InNear && p < ChunkEnd;
      } else {
        Emit(static_cast<Cardinal>(Codes.ClearCode));
        StartAgain(Tables, Codes, Width, Limit, NextFree);
        if constexpr (Ways > 0) std::fill_n(Near, Codes.ClearCode * Scale, uint16_t{0});
        if constexpr (Pairs) std::fill_n(PairCodes, Codes.ClearCode * Scale, uint16_t{0});
        if constexpr (Runs) std::fill_n(Longest, Codes.ClearCode, Byte{1});
      }
    }
    Out.Write(Staged, static_cast<Integer>(To - Staged));
    if (Out.Over()) break;
  }
  State.Acc = Acc;
  State.Bits = Bits;
  State.Width = Width;
  State.Limit = Limit;
  State.NextFree = NextFree;
  State.Current = static_cast<Integer>(Scaled / Scale);
  State.Previous = Previous;
  State.Filled = Filled;
}

// Codes Count pixels on from State with the strings of two pixels in
// TPairStrings and the longer ones in the hashed table. A string starts at
// its first pixel (a code below FirstFree), takes a two-pixel entry, and
// grows in the inner loop until a pixel ends it.
//
// A lookup reads ahead the entries of the one or two pixels after the one
// it adds; Last codes the last two pixels of the whole run, reading only
// what is there (see CodePairRun below).
template <bool Last>
void CodePairRunPart(TStringTables& Tables, TGIFWriter& Out, const TCoderCodes& Codes,
                     TCoderState& State, const Byte* Pixels, int64_t Count) {
  constexpr int64_t MaxChunk = 2048;
  const int64_t Chunk = Out.Limited() ? 512 : MaxChunk;
  Byte Staged[MaxChunk * 3 + 16];
  TRefusalWatch& Watch = Tables.Watch;
  TCodeHash& Strings = Tables.Strings;
  TPairStrings& PairStrings = Tables.PairStrings;
  // The tables' counts live in locals while the loop runs: stores through
  // the tables' pointers could otherwise alias them.
  Cardinal* const StringSlots = Strings.Slots.get();
  uint16_t* const StringsUsed = Strings.Used.get();
  Integer StringsUsedCount = Strings.UsedCount;
  uint16_t* const Pairs = PairStrings.Codes.get();
  uint16_t* const PairsSet = PairStrings.Set.get();
  Integer PairsSetCount = PairStrings.SetCount;
  const auto FirstFree = static_cast<Cardinal>(Codes.FirstFree);
  uint64_t Acc = State.Acc;
  Integer Bits = State.Bits;
  Integer Width = State.Width, Limit = State.Limit, NextFree = State.NextFree;
  bool Filled = State.Filled;
  // Below this next code a string is added with no more asked: the code
  // keeps its width, the table has room and no refusal is being counted.
  auto FastBelow = [&] {
    return Watch.Counting() ? 0 : static_cast<Cardinal>(std::min(Limit + 1, GIFCodeMax));
  };
  Cardinal Fast = FastBelow();
  const Byte* p = Pixels;
  const Byte* const End = Pixels + Count;
  if (State.Current < 0) State.Current = *p++;
  auto Current = static_cast<Cardinal>(State.Current);
  while (p < End) {
    const Byte* const ChunkEnd = End - p > Chunk ? p + Chunk : End;
    Byte* To = Staged;
    auto Emit = [&](Cardinal Code) { PutBits(Acc, Bits, To, Code, Width); };
    // The two-pixel entry of the pixel coded last and the next one, read
    // beside each lookup: should the pixel end the current string, the
    // lookup that starts the next one has its answer at hand.
    Cardinal Ahead = Current < FirstFree ? Pairs[(Cardinal{*p} << 8) | Current] : 0;
    // And, but for the run's last two pixels, the hashed slot where the
    // string one pixel longer than that one has its home: the string's
    // first lookup in the hashed table then waits for no read either.
    Cardinal AheadSlot = 0, AheadEntry = TCodeHash::kEmpty;
    if constexpr (!Last) {
      AheadSlot = TCodeHash::Home(Ahead, p[1]);
      AheadEntry = StringSlots[AheadSlot];
    }
    // Ends the current string (Key's prefix) before Key's pixel: true when
    // Key takes the code NextFree, which the caller enters and counts.
    // Clears the table when Key cannot be added.
    auto EndString = [&](Cardinal Key) {
      Emit(Key >> 8);
      if (static_cast<Cardinal>(NextFree) < Fast) return true;
      WidenCodes(NextFree, Width, Limit);
      const bool Added = TakesCode(Tables, Key, NextFree);
      if (!Added && !(NextFree == GIFCodeMax && (Filled = true, Codes.KeepFullTable))) {
        Emit(static_cast<Cardinal>(Codes.ClearCode));
        Strings.UsedCount = StringsUsedCount;
        StartAgain(Tables, Codes, Width, Limit, NextFree);
        StringsUsedCount = 0;
        PairStrings.SetCount = PairsSetCount;
        PairStrings.Clear();
        PairsSetCount = 0;
        Ahead = 0;
      }
      Fast = FastBelow();
      return Added;
    };
    // The run's last pixel has none after it: the next run reads its own
    // entry at its start.
    auto ReadAhead = [&](Cardinal Pixel) {
      if constexpr (Last) {
        Ahead = Pairs[(p < ChunkEnd ? Cardinal{*p} << 8 : 0) | Pixel];
      } else {
        // Pixel is p[-1].
        uint16_t Both;
        std::memcpy(&Both, p - 1, 2);
        Ahead = Pairs[Both];
        AheadSlot = TCodeHash::Home(Ahead, p[1]);
        AheadEntry = StringSlots[AheadSlot];
        // Read here, before the lookup's branch: the compiler would
        // otherwise move the reads to where they are used, after a miss.
        __asm__ volatile("" : "+r"(Ahead), "+r"(AheadEntry));
      }
    };
    while (p < ChunkEnd) {
      Cardinal Slot = 0, Found = 0;
      bool Ready = false;  // Slot and Found are the next lookup's
      if (Current < FirstFree) {
        const Cardinal Pixel = *p++;
        const Cardinal Key = (Current << 8) | Pixel;
        const Cardinal Code = Ahead;
        Slot = AheadSlot;
        Found = AheadEntry;
        ReadAhead(Pixel);
        if (Code == 0) {
          if (EndString(Key)) {
            const Cardinal Both = (Pixel << 8) | Current;
            Pairs[Both] = static_cast<uint16_t>(NextFree);
            PairsSet[PairsSetCount++] = static_cast<uint16_t>(Both);
            ++NextFree;
            ReadAhead(Pixel);
          }
          Current = Pixel;
          continue;
        }
        Current = Code;
        Ready = !Last;
      }
      while (p < ChunkEnd) {
        const Cardinal Pixel = *p++;
        if (!Ready) {
          Slot = TCodeHash::Home(Current, Pixel);
          Found = StringSlots[Slot];
        }
        Ready = false;
        ReadAhead(Pixel);
        const Cardinal Key = (Current << 8) | Pixel;
        while ((Found >> 12) != Key) {
          if (Found == TCodeHash::kEmpty) goto Missing;
          Slot = (Slot + 1) & TCodeHash::kMask;
          Found = StringSlots[Slot];
        }
        Current = Found & 0xFFF;
        continue;
      Missing:
        if (EndString(Key)) {
          StringSlots[Slot] = (Key << 12) | static_cast<Cardinal>(NextFree);
          StringsUsed[StringsUsedCount++] = static_cast<uint16_t>(Slot);
          if (Slot == AheadSlot) AheadEntry = StringSlots[Slot];
          ++NextFree;
        }
        Current = Pixel;
        break;
      }
    }
    Out.Write(Staged, static_cast<Integer>(To - Staged));
    if (Out.Over()) break;
  }
  State.Acc = Acc;
  State.Bits = Bits;
  State.Width = Width;
  State.Limit = Limit;
  State.NextFree = NextFree;
  State.Current = static_cast<Integer>(Current);
  State.Previous = p[-1];
  State.Filled = Filled;
  Strings.UsedCount = StringsUsedCount;
  PairStrings.SetCount = PairsSetCount;
}

void CodePairRun(TStringTables& Tables, TGIFWriter& Out, const TCoderCodes& Codes,
                 TCoderState& State, const Byte* Pixels, int64_t Count) {
  // All but the last two pixels have two pixels after them in the run.
  const int64_t Tail = std::min<int64_t>(Count, 2);
  if (Count > Tail) CodePairRunPart<false>(Tables, Out, Codes, State, Pixels, Count - Tail);
  if (!Out.Over()) CodePairRunPart<true>(Tables, Out, Codes, State, Pixels + Count - Tail, Tail);
}

using TCodeRunFn = void (*)(TStringTables&, TGIFWriter&, const TCoderCodes&, TCoderState&,
                            const Byte*, int64_t);

// A pixel loop and the entries of the single pixels it reads: near-table
// entries per pixel (Ways, 0: none), whether it reads the pair table,
// whether the run table and whether TPairStrings (made for it alone).
struct TCodeRun {
  TCodeRunFn Run;
  Integer Ways;
  bool Pairs;
  bool Runs = false;
  bool PairStrings = false;
};

// The pixel loop for a raster. With 16 colours or fewer every string lives
// in the near table's rows, one entry per pixel (the direct loop): a lookup
// is one read and no hashing, whatever the pixels; two colours also step
// through the pair table. So do 32 colours, in a raster large enough that
// is not mostly long runs (the run loop skips along those). With more
// colours, the near table pays where the step to the next pixel is nearly
// always one it holds: a lookup then costs a read from the first-level
// cache, and the choice between the two tables is a branch the processor
// predicts. Where the choice goes either way, its mispredictions cost more
// than the hashed table's slower reads; there the strings of two pixels
// come from TPairStrings and the longer ones from the hashed table
// (CodePairRun). The steps are counted in 32 stretches of the raster; the
// shares below are where each loop measured fastest on runs, gradients,
// dithered noise and their mixtures.
TCodeRun ChooseCodeRun(const Byte* Raster, int64_t Size, Integer ClearCode, Integer ColorLimit) {
  switch (ClearCode) {
    case 4:
      return ColorLimit <= 2 ? TCodeRun{CodeRun<4, 0, true, true>, 4, true}
                             : TCodeRun{CodeRun<4, 0, true>, 4, false};
    case 8: return {CodeRun<8, 0, true>, 8, false};
    case 16: return {CodeRun<16, 0, true>, 16, false};
    default: break;
  }
  // Small rasters code as fast either way; the near table's clears would
  // cost more than they win.
  if (Size < 4096) return {CodeRun<0, 0>, 0, false};
  // The sample is a sixteenth of a smaller raster at most.
  constexpr int64_t Stretches = 32;
  const int64_t StretchLength = std::min<int64_t>(1024, Size / (Stretches * 16));
  int64_t Same = 0, Near = 0, Long = 0, Total = 0;
  for (int64_t k = 0; k < Stretches; ++k) {
    const int64_t Start = Size * k / Stretches;
    const int64_t Stop = std::min(Size, Start + StretchLength);
    // Counted without branches, which would be mispredicted about as
    // often as the pixels change, and from the raster's eighth pixel on,
    // so that every pixel has seven before it and the loop vectorises.
    const int64_t From = std::max<int64_t>(Start + 1, 7);
    uint32_t StretchSame = 0, StretchNear = 0, StretchLong = 0;
    for (int64_t i = From; i < Stop; ++i) {
      const Byte Pixel = Raster[i];
      const bool Repeats = Pixel == Raster[i - 1];
      StretchSame += Repeats;
      StretchNear += static_cast<Byte>(Pixel - Raster[i - 1] + 3) < 8;
      // Inside a run of eight or so.
      StretchLong += static_cast<uint32_t>(Repeats) &
                     static_cast<uint32_t>(Pixel == Raster[i - 3]) &
                     static_cast<uint32_t>(Pixel == Raster[i - 7]);
    }
    Same += StretchSame;
    Near += StretchNear;
    Long += StretchLong;
    Total += std::max<int64_t>(Stop - From, 0);
  }
  // Where most pixels lie in long runs, the loop skips along them.
  if (Long * 3 >= Total * 2) return {CodeRun<1, 0, false, false, true>, 1, false, true};
  // Up to 32 colours the other strings live in the near table's rows; at
  // 64, rows of 128 bytes cost more than TPairStrings and the hashed
  // table.
  if (ClearCode == 32) return {CodeRun<32, 0, true>, 32, false};
  if (Near * 20 >= Total * 17 && Same * 10 < Total * 9)
    return {CodeRun<TNearTable::kWays, 3>, TNearTable::kWays, false};
  // The loop that reads ahead past a miss is the faster unless nearly every
  // pixel repeats the one before.
  if (Same * 5 >= Total * 4) return {CodeRun<1, 0>, 1, false};
  return {CodePairRun, 0, false, false, true};
}

}  // namespace

// ---- THashTable ----

THashTable::THashTable()
    : FSlots(std::make_unique<Cardinal[]>(kSize)),
      FUsed(std::make_unique<uint16_t[]>(SlotCount)),
      FHeld(std::make_unique<Cardinal[]>(SlotCount)) {
  std::fill_n(FSlots.get(), kSize, kEmpty);
}

void THashTable::Clear() {
  for (Integer i = 0; i < FUsedCount; ++i) FSlots[FUsed[i]] = kEmpty;
  FUsedCount = 0;
  FHeldCount = 0;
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
    for (Integer i = 0; i < FHeldCount; ++i) Count(FHeld[i]);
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
  } else {
    WidenCodes(FNextFree, FCodeWidth, FWidthLimit);
  }
}

void TLZWEncoder::Restart() {
  TGIFEncoder::Restart();
  FDictionary->Clear();
  FNextFree = FClearCode + 2;
}

void TLZWEncoder::EncodePixels() {
  const TTableLease Lease;
  TStringTables& Tables = Lease.Tables();
  FDictionary = &Tables.Hash;
  FNextFree = FIrstFree;
  Restart();
  Tables.Watch.Start(FIrstFree);
  const TCodeRun Loop =
      ChooseCodeRun(FRaster, int64_t{FWidth} * FHeight, FClearCode, std::min(FColorLimit, FClearCode));
  // The single pixels' entries the loop reads; each is a run of one pixel.
  std::fill_n(Tables.Near.Codes.get(), FClearCode * Loop.Ways, uint16_t{0});
  if (Loop.Pairs) std::fill_n(Tables.Pairs.Codes.get(), FClearCode * 4, uint16_t{0});
  if (Loop.PairStrings) Tables.PairStrings.Prepare();
  if (Loop.Runs) {
    TRunTable& Runs = Tables.Runs;
    for (Integer Pixel = 0; Pixel < FClearCode; ++Pixel) {
      Runs.Length[Pixel] = 1;
      Runs.Codes[Pixel * (TRunTable::kLongest + 1) + 1] = static_cast<uint16_t>(Pixel);
      Runs.Longest[Pixel] = 1;
    }
  }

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
  // stops before the first one outside it. A pixel the code size cannot
  // name is outside it too: no single-pixel code stands for it, and the
  // direct loop's rows hold only the code size's pixels.
  const Integer ColorLimit = std::min(FColorLimit, FClearCode);
  bool AllValid = true;
  ForEachRun([&](const Byte* Pixels, int64_t Count) {
    const int64_t Valid = ColorLimit > 255 ? Count : ValidPrefix(Pixels, Count, ColorLimit);
    if (Valid > 0) Loop.Run(Tables, *FWriter, Codes, State, Pixels, Valid);
    AllValid = Valid == Count;
    return AllValid && !FWriter->Over();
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
  FFilledTable = State.Filled;
  FDictionary = nullptr;
  if (!AllValid) RaiseInvalidColor();
  // Given up past the writer's limit: the last code would only add to it.
  if (FWriter->Over()) return;
  PutCode(State.Current);
}

}  // namespace gif
