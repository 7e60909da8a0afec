// Ternary raster operations. An operation code's low byte is its truth
// table: the result bit for pattern bit P, source bit S and destination bit D
// is bit (P << 2 | S << 1 | D) of the code. Operations work bit by bit on
// raw pixel values of the destination's format.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::gdi {

constexpr bool RopUsesSource(uint8_t rop) { return (((rop >> 2) ^ rop) & 0x33) != 0; }
constexpr bool RopUsesPattern(uint8_t rop) { return (((rop >> 4) ^ rop) & 0x0F) != 0; }
constexpr bool RopUsesDest(uint8_t rop) { return (((rop >> 1) ^ rop) & 0x55) != 0; }

// Evaluates one operation for 32 pixel bits at once, straight from the code.
constexpr uint32_t EvalRop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (((rop >> i) & 1) == 0) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}

// d[i] = rop(p[i], s[i], d[i]) for n pixels; s or p may be null when the
// operation does not use them.
using TRopSpan = void (*)(uint32_t* d, const uint32_t* s, const uint32_t* p, size_t n);
TRopSpan RopSpan(uint8_t rop);

}  // namespace plat::gdi
