// Building metafile bytes for tests and seed corpora, record by record:
// old-style metafiles (with or without the placeable header) and enhanced
// metafiles. Only the framing is built here (headers, record sizes, the
// end record, totals); record bodies are given as numbers.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "testing/byte_writer.h"

namespace ztest {

// Old-style metafile: records of 16-bit parameter words.
class TWmfBuilder {
 public:
  // A record with the given words, then Tail (padded to whole words).
  TWmfBuilder& Record(uint16_t Function, std::initializer_list<int> Words,
                      const TBytes& Tail = {}) {
    TByteWriter R;
    const size_t TailWords = (Tail.size() + 1) / 2;
    R.U32(uint32_t(3 + Words.size() + TailWords)).U16(Function);
    for (int W : Words) R.U16(uint16_t(W));
    R.Raw(Tail);
    if (Tail.size() % 2) R.U8(0);
    FRecords.insert(FRecords.end(), R.B.begin(), R.B.end());
    if (3 + Words.size() + TailWords > FMaxRecord) FMaxRecord = 3 + Words.size() + TailWords;
    return *this;
  }
  // Raw bytes as they stand (for damaged records).
  TWmfBuilder& Raw(const TBytes& Bytes) {
    FRecords.insert(FRecords.end(), Bytes.begin(), Bytes.end());
    return *this;
  }
  // The header, the records and the end record.
  TBytes Finish(uint16_t Objects) const {
    TByteWriter W;
    const uint32_t Words = uint32_t(9 + FRecords.size() / 2 + 3);
    W.U16(2).U16(9).U16(0x0300).U32(Words).U16(Objects).U32(uint32_t(FMaxRecord)).U16(0);
    W.Raw(FRecords);
    W.U32(3).U16(0);
    return W.B;
  }
  // The placeable header (bounds in metafile units, units per inch, a
  // right checksum unless told otherwise) before Finish(Objects).
  TBytes Placeable(int Left, int Top, int Right, int Bottom, int Inch, uint16_t Objects,
                   bool GoodChecksum = true) const {
    TByteWriter H;
    H.U32(0x9AC6CDD7).U16(0).U16(uint16_t(Left)).U16(uint16_t(Top)).U16(uint16_t(Right));
    H.U16(uint16_t(Bottom)).U16(uint16_t(Inch)).U32(0);
    uint16_t Sum = 0;
    for (size_t i = 0; i < 20; i += 2) Sum ^= uint16_t(H.B[i] | (H.B[i + 1] << 8));
    H.U16(GoodChecksum ? Sum : uint16_t(Sum ^ 1));
    H.Raw(Finish(Objects));
    return H.B;
  }

 private:
  TBytes FRecords;
  size_t FMaxRecord = 3;
};

// A string's bytes padded to whole 16-bit words, for text records.
inline TBytes WmfText(const std::string& S) {
  TBytes B(S.begin(), S.end());
  if (B.size() % 2) B.push_back(0);
  return B;
}

// Enhanced metafile: records of 32-bit fields.
class TEmfBuilder {
 public:
  // Frame in 0.01 mm; the reference device's size in pixels and millimetres.
  TEmfBuilder(int Left, int Top, int Right, int Bottom, int DevicePixels = 1000,
              int DeviceMillimeters = 250)
      : FFrame{Left, Top, Right, Bottom}, FPixels(DevicePixels), FMillimeters(DeviceMillimeters) {}

  // A record whose body is the given 32-bit numbers, then Tail (padded to
  // four bytes).
  TEmfBuilder& Record(uint32_t Type, std::initializer_list<int64_t> Fields,
                      const TBytes& Tail = {}) {
    TByteWriter R;
    const size_t Bytes = 8 + Fields.size() * 4 + (Tail.size() + 3) / 4 * 4;
    R.U32(Type).U32(uint32_t(Bytes));
    for (int64_t F : Fields) R.U32(uint32_t(F));
    R.Raw(Tail);
    while (R.B.size() < Bytes) R.U8(0);
    FRecords.insert(FRecords.end(), R.B.begin(), R.B.end());
    ++FCount;
    return *this;
  }
  TEmfBuilder& Raw(const TBytes& Bytes) {
    FRecords.insert(FRecords.end(), Bytes.begin(), Bytes.end());
    return *this;
  }
  // The 108-byte header, the records and the end record.
  TBytes Finish(uint16_t Handles, bool WithEnd = true) const {
    TByteWriter W;
    const uint32_t Total = uint32_t(108 + FRecords.size() + (WithEnd ? 20 : 0));
    W.U32(1).U32(108);
    for (int v : FFrame) W.U32(uint32_t(v));  // bounds: the frame's numbers will do
    for (int v : FFrame) W.U32(uint32_t(v));
    W.U32(0x464D4520).U32(0x10000).U32(Total).U32(FCount + 2).U16(Handles).U16(0);
    W.U32(0).U32(0).U32(0);
    W.U32(uint32_t(FPixels)).U32(uint32_t(FPixels));
    W.U32(uint32_t(FMillimeters)).U32(uint32_t(FMillimeters));
    W.U32(0).U32(0).U32(0);
    W.U32(uint32_t(FMillimeters * 1000)).U32(uint32_t(FMillimeters * 1000));
    W.Raw(FRecords);
    if (WithEnd) W.U32(14).U32(20).U32(0).U32(16).U32(20);
    return W.B;
  }

 private:
  int FFrame[4];
  int FPixels, FMillimeters;
  TBytes FRecords;
  uint32_t FCount = 0;
};

// A packed 24-bit DIB of Width x Height pixels given top row first as
// 0xRRGGBB values (stored bottom-up, or top-down when asked).
inline TBytes PackedDib24(int Width, int Height, const std::vector<uint32_t>& Pixels,
                          bool TopDown = false) {
  TByteWriter W;
  const int Stride = (Width * 3 + 3) / 4 * 4;
  W.U32(40).U32(uint32_t(Width)).U32(uint32_t(TopDown ? -Height : Height)).U16(1).U16(24);
  W.U32(0).U32(uint32_t(Stride * Height)).U32(0).U32(0).U32(0).U32(0);
  for (int r = 0; r < Height; ++r) {
    const int y = TopDown ? r : Height - 1 - r;
    for (int x = 0; x < Width; ++x) {
      const uint32_t P = Pixels[size_t(y * Width + x)];
      W.U8(uint8_t(P)).U8(uint8_t(P >> 8)).U8(uint8_t(P >> 16));
    }
    for (int i = Width * 3; i < Stride; ++i) W.U8(0);
  }
  return W.B;
}

}  // namespace ztest
