// Internal to imaging/io: bounded reading of file data for the codecs that
// take a whole file into memory, and little-endian building of headers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/core/px_types.h"
#include "platform/rtl/streams.h"

namespace imaging::internal {

// The bytes from the stream's position on, at most Count (negative: to the
// end), never more than the stream holds.
inline std::vector<Byte> ReadStreamData(TStream* Stream, int64_t Count) {
  const int64_t Left = std::max<int64_t>(0, Stream->GetSize() - Stream->GetPosition());
  if (Count < 0 || Count > Left) Count = Left;
  std::vector<Byte> Data;
  constexpr int64_t kChunk = 1 << 20;
  while (Count > 0) {
    const auto n = int32_t(std::min(Count, kChunk));
    const size_t Old = Data.size();
    Data.resize(Old + size_t(n));
    const int32_t Got = Stream->Read(Data.data() + Old, n);
    if (Got < n) {
      Data.resize(Old + size_t(std::max(Got, 0)));
      break;
    }
    Count -= n;
  }
  return Data;
}

// A cursor over data in memory; reads past the end give 0 and set Fail.
class TDataReader {
 public:
  TDataReader(const Byte* Data, size_t Length) : FData(Data), FLength(Length) {}
  explicit TDataReader(const std::vector<Byte>& Data) : TDataReader(Data.data(), Data.size()) {}

  size_t GetPos() const { return FPos; }
  size_t Remaining() const { return FLength - FPos; }
  bool Failed() const { return FFail; }
  // Moves to Pos; a place past the end fails and goes to the end.
  void SetPos(size_t Pos) {
    if (Pos > FLength) {
      FFail = true;
      Pos = FLength;
    }
    FPos = Pos;
  }
  void Skip(size_t Count) { SetPos(Count > Remaining() ? FLength + 1 : FPos + Count); }

  Byte U8() {
    if (FPos >= FLength) {
      FFail = true;
      return 0;
    }
    return FData[FPos++];
  }
  Word U16() {
    const Word Lo = U8();
    return Word(Lo | U8() << 8);
  }
  Cardinal U32() {
    const Cardinal Lo = U16();
    return Lo | Cardinal(U16()) << 16;
  }
  // Copies Count bytes, or fails and copies nothing when fewer remain.
  bool Read(void* Dest, size_t Count) {
    if (Count > Remaining()) {
      FFail = true;
      return false;
    }
    if (Count > 0) std::memcpy(Dest, FData + FPos, Count);
    FPos += Count;
    return true;
  }
  // Count bytes in place, or nullptr when fewer remain.
  const Byte* Take(size_t Count) {
    if (Count > Remaining()) {
      FFail = true;
      return nullptr;
    }
    const Byte* P = FData + FPos;
    FPos += Count;
    return P;
  }

 private:
  const Byte* FData;
  size_t FLength;
  size_t FPos = 0;
  bool FFail = false;
};

// The same reads as TDataReader over up to Length bytes of a stream from
// its position, taken from the stream as they are needed: a picture read
// row by row holds one row, never the file. A block Take gives stays valid
// until the next call.
class TStreamDataReader {
 public:
  TStreamDataReader(TStream* Stream, int64_t Length) : FStream(Stream), FLeft(std::max<int64_t>(Length, 0)) {}

  size_t Remaining() const { return size_t(FLeft) + (FEnd - FPos); }
  bool Failed() const { return FFail; }
  Byte U8() {
    if (FPos == FEnd && !Fill(1)) {
      FFail = true;
      return 0;
    }
    return FBuffer[FPos++];
  }
  const Byte* Take(size_t Count) {
    if (Count > Remaining()) {
      FFail = true;
      return nullptr;
    }
    if (FEnd - FPos < Count && !Fill(Count)) {
      FFail = true;
      return nullptr;
    }
    const Byte* P = FBuffer.data() + FPos;
    FPos += Count;
    return P;
  }
  void Skip(size_t Count) {
    while (Count > 0 && Remaining() > 0) {
      if (FPos == FEnd && !Fill(1)) break;
      const size_t n = std::min(Count, FEnd - FPos);
      FPos += n;
      Count -= n;
    }
    if (Count > 0) FFail = true;
  }

 private:
  // At least Count bytes at hand; false when the stream gives fewer.
  bool Fill(size_t Count) {
    const size_t Kept = FEnd - FPos;
    if (Kept > 0) std::memmove(FBuffer.data(), FBuffer.data() + FPos, Kept);
    FPos = 0;
    FEnd = Kept;
    const size_t Want = std::min<size_t>(std::max<size_t>(Count, kChunk), Kept + size_t(FLeft));
    if (FBuffer.size() < Want) FBuffer.resize(Want);
    while (FEnd < Count && FLeft > 0) {
      const auto n = int32_t(std::min<int64_t>(int64_t(FBuffer.size() - FEnd), std::min<int64_t>(FLeft, INT32_MAX)));
      const int32_t Got = FStream->Read(FBuffer.data() + FEnd, n);
      if (Got <= 0) {
        FLeft = 0;
        break;
      }
      FEnd += size_t(Got);
      FLeft -= Got;
    }
    return FEnd >= Count;
  }

  static constexpr size_t kChunk = size_t(1) << 16;
  TStream* FStream;
  int64_t FLeft;
  std::vector<Byte> FBuffer;
  size_t FPos = 0, FEnd = 0;
  bool FFail = false;
};

// A channel of Bits bits (1 to 8) widened to 8 by repeating its bits, so
// that its largest value is 255 and its smallest 0 (31 -> 255, 16 -> 132).
constexpr Byte WidenChannel(Cardinal Value, Integer Bits) {
  if (Bits <= 0) return 0;
  if (Bits >= 8) return Byte(Value >> (Bits - 8));
  Cardinal Out = 0;
  Integer Have = 0;
  for (; Have < 8; Have += Bits) Out = Out << Bits | (Value & ((1u << Bits) - 1));
  return Byte(Out >> (Have - 8));
}

// A 5-bit channel widened to 8 bits.
constexpr Byte Widen5(Cardinal Value) { return Byte((Value & 31) << 3 | (Value & 31) >> 2); }

// A 16-bit 5-5-5 pixel (red in bits 10 to 14) as a colour.
constexpr TPxRGBTriple From555(Cardinal V) {
  return TPxRGBTriple{Widen5(V), Widen5(V >> 5), Widen5(V >> 10)};
}

// Whether the two colours of a 1-bit picture's table are black then white,
// what its bits mean when it is held as a 1-bit picture; with any other two
// it is held as its colours.
constexpr bool IsBlackThenWhite(const TPxRGBTriple& Zero, const TPxRGBTriple& One) {
  return Zero == TPxRGBTriple{0, 0, 0} && One == TPxRGBTriple{255, 255, 255};
}

inline void PutU8(std::vector<Byte>& B, Cardinal V) { B.push_back(Byte(V)); }
inline void PutU16(std::vector<Byte>& B, Cardinal V) {
  B.push_back(Byte(V));
  B.push_back(Byte(V >> 8));
}
inline void PutU32(std::vector<Byte>& B, Cardinal V) {
  PutU16(B, V & 0xFFFF);
  PutU16(B, V >> 16);
}
inline Cardinal GetU32(const Byte* P) {
  return Cardinal(P[0]) | Cardinal(P[1]) << 8 | Cardinal(P[2]) << 16 | Cardinal(P[3]) << 24;
}
inline void SetU16(Byte* P, Cardinal V) {
  P[0] = Byte(V);
  P[1] = Byte(V >> 8);
}
inline void SetU32(Byte* P, Cardinal V) {
  SetU16(P, V & 0xFFFF);
  SetU16(P + 2, V >> 16);
}

// The abort flag the writers pass to StreamWriteChecked, or a local one
// when the record has none.
class TAbortRef {
 public:
  explicit TAbortRef(bool* Flag) : FFlag(Flag != nullptr ? Flag : &FLocal) {}
  bool& Get() { return *FFlag; }
  bool IsSet() const { return AbortFlagSet(*FFlag); }
  void Set() { SetAbortFlag(*FFlag, true); }

 private:
  bool FLocal = false;
  bool* FFlag;
};

}  // namespace imaging::internal
