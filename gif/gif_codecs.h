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

// The LZW encoder's string table: open addressing over 8009 slots, each
// empty (all ones) or Key x 4096 + Code. Keys are Prefix x 256 + Pixel.
class THashTable {
 public:
  static constexpr Integer SlotCount = 8009;

  THashTable() { Clear(); }
  void Clear();
  // False when the key's probe sequence holds no free slot: the sequence
  // covers only part of the table, so a run of uneven keys can fill it.
  bool Insert(Cardinal Key, Word Code);
  // The code stored for Key, or -1.
  Integer Lookup(Cardinal Key) const;
  // Lookup and Insert in one walk of the probe sequence: the code stored
  // for Key, or -1 with FreeSlot set to the slot Insert would fill (-1
  // when it would fail). Place stores a key there.
  Integer Find(Cardinal Key, Integer& FreeSlot) const;
  void Place(Integer Slot, Cardinal Key, Word Code) { FSlots[Slot] = (Key << 12) + (Code & 0xFFF); }

  static Integer StartSlot(Cardinal Key) {
    return static_cast<Integer>((Key ^ (Key >> 4)) % SlotCount);
  }
  // 2i mod 8009, and 8008 after slot 0.
  static Integer NextSlot(Integer Slot) {
    const Integer Next = Slot == 0 ? -1 : Slot - (SlotCount - Slot);
    return Next < 0 ? Next + SlotCount : Next;
  }

 private:
  Cardinal FSlots[SlotCount];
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
  // Writes the pending bytes as one sub-block (nothing when none).
  void Flush();

 private:
  TStream* FTarget;
  Byte FBuffer[256];  // [0] takes the length
  Integer FCount = 0;
};

// Writes one raster: the minimum code size, the codes in sub-blocks and the
// zero terminator. Codes go out least significant bit first.
class TGIFEncoder {
 public:
  virtual ~TGIFEncoder() = default;
  // Bits: bits per pixel of the colour map serving the raster (the minimum
  // code size is at least 2); every pixel must be below ColorLimit, or
  // "Color not in color table" is raised with the bytes written so far left
  // in the stream, without the terminator.
  void Encode(TStream* Stream, Integer Bits, Integer ColorLimit, const Byte* Raster,
              bool Interlaced, Integer Height, Integer Width);

 protected:
  virtual void PutCode(Integer Code);
  // Writes the clear code.
  virtual void Restart();
  virtual void EncodePixels() = 0;

  // Calls Visit with each pixel in the order it is written: rows top to
  // bottom, or in the four passes of an interlaced raster.
  template <class F>
  void ForEachPixel(F&& Visit);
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
  Integer FCodeWidth = 0, FStartWidth = 0;
  Integer FWidthLimit = 0, FClearCode = 0, FEndCode = 0, FIrstFree = 0;
};

class TLZWEncoder final : public TGIFEncoder {
 protected:
  void PutCode(Integer Code) override;
  void Restart() override;
  void EncodePixels() override;

 private:
  Integer FNextFree = 0;
  std::unique_ptr<THashTable> FDictionary;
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

template <class F>
void TGIFEncoder::ForEachPixel(F&& Visit) {
  if (!FInterlaced) {
    const int64_t Count = int64_t{FWidth} * FHeight;
    for (int64_t i = 0; i < Count; ++i) Visit(FRaster[i]);
    return;
  }
  // Rows 0, 8, 16, ...; 4, 12, ...; 2, 6, ...; 1, 3, ...
  static constexpr Integer PassStart[4] = {0, 4, 2, 1};
  static constexpr Integer PassStep[4] = {8, 8, 4, 2};
  for (Integer Pass = 0; Pass < 4; ++Pass)
    for (Integer Row = PassStart[Pass]; Row < FHeight; Row += PassStep[Pass]) {
      const Byte* Pixel = FRaster + int64_t{Row} * FWidth;
      for (Integer x = 0; x < FWidth; ++x) Visit(Pixel[x]);
    }
}

}  // namespace gif
