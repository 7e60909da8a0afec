// Building binary test data byte by byte, little-endian, as the file
// formats of the tree store their fields.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace ztest {

using TBytes = std::vector<uint8_t>;

// The bytes of a list of small numbers.
inline TBytes Bytes(std::initializer_list<int> Values) {
  TBytes Result;
  for (int v : Values) Result.push_back(static_cast<uint8_t>(v));
  return Result;
}

struct TByteWriter {
  TBytes B;
  TByteWriter& U8(uint8_t v) {
    B.push_back(v);
    return *this;
  }
  TByteWriter& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
  TByteWriter& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  TByteWriter& Raw(const TBytes& v) {
    B.insert(B.end(), v.begin(), v.end());
    return *this;
  }
  TByteWriter& Text(const std::string& v) {
    B.insert(B.end(), v.begin(), v.end());
    return *this;
  }
};

}  // namespace ztest
