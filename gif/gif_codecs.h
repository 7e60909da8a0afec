// Internal to the GIF library; its tests use it too.
//
// The raster codecs of the GIF library: the encoders that write a frame's
// raster as GIF image data (LZW with a hashed string table, and a run coder
// whose output any GIF decoder reads) and the string table of the LZW
// encoder. The decoder is TGIFSubImage::DecodeRaster.
#pragma once

#include <cstdint>
#include <memory>

#include "gif/gif_types.h"
#include "platform/rtl/streams.h"

namespace gif {

// Codes are at most 12 bits wide.
constexpr Integer GIFCodeMax = 4095;

// The LZW encoder's string table: Key x 4096 + Code per string, keys
// Prefix x 256 + Pixel (below 2^20 - 1).
//
// Where a string is kept never shows in a file, but when the table refuses
// one does: the encoder clears on a refusal. Files keep the bytes they had
// when strings lived in 8009 slots probed by doubling (slot 2i mod 8009,
// and 8008 after slot 0). Such a probe sequence runs round one of the two
// cycles of doubling mod 8009 (slot 0 leads into one of them), so an insert
// failed exactly when its key's cycle was full. The table counts the slots
// taken in each cycle to refuse as that table did; a cycle can fill only
// once it holds as many strings as it has slots, so the count is made when
// the table first holds that many and kept from then on.
//
// The strings themselves live in 65536 slots probed linearly from a home
// that the prefix and pixel give without a multiply: at most 8009 of them
// are taken, so a string is nearly always found, or found missing, at its
// home. The home spreads the prefix over the whole table whatever the
// pixels: strings of 16 colours or fewer each have a home of their own, and
// those of more colours share each home with as many others. Only the slots taken are emptied again, so a table serves frame
// after frame at the cost of the strings each one added. A coder may keep
// some strings in a table of its own; Hold counts them here, so refusals
// stay those of the doubling-probed table.
class THashTable {
 public:
  // The slots of the table that decides refusals.
  static constexpr Integer SlotCount = 8009;
  // The number of slots of each doubling cycle: no cycle is full before
  // the table holds this many strings.
  static constexpr Integer kCountFrom = (SlotCount - 1) / 2;
  static constexpr Cardinal kSize = 65536;
  static constexpr Cardinal kMask = kSize - 1;
  static constexpr Cardinal kEmpty = 0xFFFFFFFF;

  THashTable();
  THashTable(const THashTable&) = delete;
  THashTable& operator=(const THashTable&) = delete;
  void Clear();
  // Adds a key not in the table. False when the key's probe sequence holds
  // no free slot: the sequence covers only part of the table, so a run of
  // uneven keys can fill it.
  bool Insert(Cardinal Key, Word Code);
  // The code stored for Key, or -1.
  Integer Lookup(Cardinal Key) const {
    Cardinal Slot;
    return Find(Key, Slot);
  }
  // The code stored for Key, or -1 with Slot set to where Place stores it.
  Integer Find(Cardinal Key, Cardinal& Slot) const {
    for (Slot = Home(Key >> 8, Key & 0xFF);; Slot = (Slot + 1) & kMask) {
      const Cardinal Entry = FSlots[Slot];
      if ((Entry >> 12) == Key) return static_cast<Integer>(Entry & 0xFFF);
      if (Entry == kEmpty) return -1;
    }
  }
  // Stores Key at the Slot a missed Find gave; false, storing nothing, when
  // the key's probe sequence is full.
  bool Place(Cardinal Slot, Cardinal Key, Word Code) {
    if (FUsedCount + FHeldCount >= kCountFrom && !Admit(Key)) return false;
    FSlots[Slot] = (Key << 12) + (Code & 0xFFF);
    FUsed[FUsedCount++] = static_cast<uint16_t>(Slot);
    return true;
  }
  // Counts a key the coder keeps elsewhere as held; false, counting
  // nothing, when the doubling-probed table would have refused it.
  bool Hold(Cardinal Key) {
    if (FUsedCount + FHeldCount >= kCountFrom && !Admit(Key)) return false;
    FHeld[FHeldCount++] = Key;
    return true;
  }
  // Where the search for the string of Prefix and Pixel starts: the prefix
  // (12 bits) times 16, its low four bits the pixel's, the pixel laid over
  // the prefix as well.
  static Cardinal Home(Cardinal Prefix, Cardinal Pixel) {
    return ((Prefix << 4) ^ Pixel ^ (Pixel << 8)) & kMask;
  }
  // The slots, for a coder's own search loop (Find's, unrolled).
  const Cardinal* Slots() const { return FSlots.get(); }

  static constexpr Integer StartSlot(Cardinal Key) {
    return static_cast<Integer>((Key ^ (Key >> 4)) % SlotCount);
  }
  // 2i mod 8009, and 8008 after slot 0.
  static constexpr Integer NextSlot(Integer Slot) {
    const Integer Next = Slot == 0 ? -1 : Slot - (SlotCount - Slot);
    return Next < 0 ? Next + SlotCount : Next;
  }

 private:
  // Counts Key into its cycle (counting every string held first, the first
  // time); false when the cycle is full.
  bool Admit(Cardinal Key);

  std::unique_ptr<Cardinal[]> FSlots;
  std::unique_ptr<uint16_t[]> FUsed;  // the slots taken, in order
  Integer FUsedCount = 0;
  std::unique_ptr<Cardinal[]> FHeld;  // keys held elsewhere
  Integer FHeldCount = 0;
  bool FCounted = false;       // the cycles below count every string held
  Integer FTaken[2] = {0, 0};  // slots taken in each doubling cycle
  bool FZeroTaken = false;     // slot 0, outside both
};

// The sub-block writer: gathers bytes and writes them to the target as data
// sub-blocks of 255 bytes, the last one shorter.
class TGIFWriter {
 public:
  explicit TGIFWriter(TStream* ATarget) : FTarget(ATarget) {}
  void Put(Byte Value) {
    FBuffer[++FCount] = Value;
    if (FCount == 255) Flush();
  }
  void Write(const Byte* Data, Integer Count);
  // Writes the pending bytes as one sub-block (nothing when none).
  void Flush();
  // The sub-blocks may take at most Bytes (length bytes counted); -1: no
  // limit.
  void SetLimit(int64_t Bytes) { FLimit = Bytes; }
  bool Limited() const { return FLimit >= 0; }
  // The bytes flushed to the target, length bytes counted.
  int64_t Written() const { return FWritten; }
  // Whether the bytes given so far already make the sub-blocks longer than
  // the limit: a coder may stop there, its coding too long whatever comes.
  bool Over() const { return FLimit >= 0 && FWritten + FCount + (FCount > 0) > FLimit; }

 private:
  TStream* FTarget;
  Byte FBuffer[256];  // [0] takes the length
  Integer FCount = 0;
  int64_t FWritten = 0;  // flushed, length bytes counted
  int64_t FLimit = -1;
};

// Writes one raster: the minimum code size, the codes in sub-blocks and the
// zero terminator. Codes go out least significant bit first.
class TGIFEncoder {
 public:
  virtual ~TGIFEncoder() = default;
  // Bits: bits per pixel of the colour map serving the raster (the minimum
  // code size is at least 2); every pixel must be below ColorLimit and
  // below 2^(minimum code size), or "Color not in color table" is raised
  // with the bytes written so far left in the stream, without the
  // terminator.
  //
  // With a Limit (0 or more), a coding whose image data would pass Limit
  // bytes is given up as soon as that is certain: false, the stream then
  // holding part of it. A caller weighing codings by their length learns
  // the same as from the whole one, sooner. True when the data were
  // written whole.
  bool Encode(TStream* Stream, Integer Bits, Integer ColorLimit, const Byte* Raster,
              bool Interlaced, Integer Height, Integer Width, int64_t Limit = -1);
  // The codings Encode makes where it tries both tables (tcBoth unless set).
  void SetTables(TTableCodings Tables) { FTables = Tables; }
  // Whether the last coding's string table came to be full.
  bool FilledTable() const { return FFilledTable; }

 protected:
  // True for a coder that codes each raster twice, once keeping its string
  // table full until the raster ends instead of clearing it, and writes the
  // smaller coding.
  virtual bool TriesFullTable() const { return false; }
  // Encode's coding, once.
  bool EncodeOnce(TStream* Stream, Integer Bits, Integer ColorLimit, const Byte* Raster,
                  bool Interlaced, Integer Height, Integer Width, int64_t Limit);

  virtual void PutCode(Integer Code);
  // Writes the clear code.
  virtual void Restart();
  // Codes the pixels; a coder may stop early, writing no more, once the
  // writer is over its limit.
  virtual void EncodePixels() = 0;

  // Calls Visit(Pixels, Count) with the pixels in the order they are
  // written, as runs of adjacent ones: the whole raster at once, or its rows
  // in the four passes of an interlaced raster. Stops when Visit says false.
  template <class F>
  void ForEachRun(F&& Visit) const;
  // Calls Visit with each pixel in the order it is written.
  template <class F>
  void ForEachPixel(F&& Visit) const;
  [[noreturn]] static void RaiseInvalidColor();

  Integer FColorLimit = 0;
  Integer FMinCodeSize = 2;
  Integer FWidth = 0, FHeight = 0;
  bool FInterlaced = false;
  const Byte* FRaster = nullptr;
  TGIFWriter* FWriter = nullptr;
  Cardinal FBitAccumulator = 0;
  Integer FBitCount = 0;
  bool FJustCleared = false;
  // A full string table is kept until the raster ends (no clear code once
  // the last code is assigned): decoders keep using a full table.
  bool FKeepFullTable = false;
  // Set by a coding whose table came to be full: only then may keeping it
  // full code otherwise.
  bool FFilledTable = false;
  TTableCodings FTables = tcBoth;
  Integer FCodeWidth = 0, FStartWidth = 0;
  Integer FWidthLimit = 0, FClearCode = 0, FEndCode = 0, FIrstFree = 0;
};

class TLZWEncoder final : public TGIFEncoder {
 public:
  // TryFullTable: also code each raster with its table kept full, and write
  // whichever coding is smaller.
  explicit TLZWEncoder(bool TryFullTable = false) : FTryFullTable(TryFullTable) {}

 protected:
  bool TriesFullTable() const override { return FTryFullTable; }
  void PutCode(Integer Code) override;
  void Restart() override;
  void EncodePixels() override;

 private:
  bool FTryFullTable;
  Integer FNextFree = 0;
  THashTable* FDictionary = nullptr;  // while EncodePixels runs
};

// Codes only runs of one pixel value. After each clear it plants run
// strings of growing length in the decoder's table and then spends them,
// choosing between runs from the table, single pixels and a fresh clear by
// what each costs in codes.
class TRLEEncoder final : public TGIFEncoder {
 public:
  // Codes needed for Count pixels when runs of 1..N are in the table.
  static Integer RunCost(int64_t Count, Integer N);
  static int64_t IntSqrt(int64_t X);

 protected:
  void Restart() override;
  void EncodePixels() override;

 private:
  void EmitCode(Integer Code);
  void MaxClearAt() { FClearAt = FPeriodCodes; }
  void ResetClearAt();
  void EmitFreshRun(int64_t Count);
  void EmitRunOrRestart(int64_t Count);
  void EmitTableRun(int64_t Count);
  void EmitRun(int64_t Count);

  Integer FPeriodCodes = 0;
  Integer FIrstWiden = 0;
  Integer FClearAfter = 0;
  Integer FRunPixel = -1;
  Integer FLongestRun = 0;
  Integer FTableValue = 0;
  Integer FCodesSinceClear = 0;
  Integer FClearAt = 0;
  Integer FWidenAt = 0;
};

// What the length of a TLZWEncoder coding (under either table policy) tells
// of other codings of its raster. The coder tells pixels apart only by
// which equal which, so at one minimum code size a raster renumbered one
// to one codes to the same length, but where the string table could refuse
// a string, which depends on the indexes themselves: a table of
// THashTable::kCountFrom strings or more, only reached with codes of 6
// bits or less over more pixels than that. The run coder always keeps the
// length.
bool LZWRenumberingKeepsLength(Integer MinCodeSize, int64_t Pixels);
// The most codes between two clears at MinCodeSize for which the table
// neither fills nor could refuse a string: up to that many, the coding is
// the raster's longest-match parse, the same under both table policies and
// at any larger minimum code size.
Integer LZWUnboundedCodes(Integer MinCodeSize);
// Whether image data of Size bytes (the code size byte and the terminator
// included) at MinCodeSize hold at most Codes codes between two clears:
// one more would take more bits than they have.
bool LZWHoldsAtMostCodes(int64_t Size, Integer MinCodeSize, Integer Codes);

template <class F>
void TGIFEncoder::ForEachRun(F&& Visit) const {
  if (!FInterlaced) {
    Visit(FRaster, int64_t{FWidth} * FHeight);
    return;
  }
  // Rows 0, 8, 16, ...; 4, 12, ...; 2, 6, ...; 1, 3, ...
  static constexpr Integer PassStart[4] = {0, 4, 2, 1};
  static constexpr Integer PassStep[4] = {8, 8, 4, 2};
  for (Integer Pass = 0; Pass < 4; ++Pass)
    for (Integer Row = PassStart[Pass]; Row < FHeight; Row += PassStep[Pass])
      if (!Visit(FRaster + int64_t{Row} * FWidth, int64_t{FWidth})) return;
}

template <class F>
void TGIFEncoder::ForEachPixel(F&& Visit) const {
  ForEachRun([&](const Byte* Pixels, int64_t Count) {
    for (int64_t i = 0; i < Count; ++i) Visit(Pixels[i]);
    return true;
  });
}

}  // namespace gif
