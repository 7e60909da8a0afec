#include "platform/gdi/internal/rop.h"

#include <array>
#include <utility>

namespace plat::gdi {

namespace {

// The operations that blits use most get their plain form; the others are
// evaluated from the truth table, which the compiler folds per code.
template <uint8_t R>
inline uint32_t Apply(uint32_t p, uint32_t s, uint32_t d) {
  if constexpr (R == 0x00)
    return 0;
  else if constexpr (R == 0xFF)
    return 0xFFFFFFFFu;
  else if constexpr (R == 0xCC)
    return s;  // SRCCOPY
  else if constexpr (R == 0x88)
    return s & d;  // SRCAND
  else if constexpr (R == 0xEE)
    return s | d;  // SRCPAINT
  else if constexpr (R == 0x66)
    return s ^ d;  // SRCINVERT
  else if constexpr (R == 0x33)
    return ~s;  // NOTSRCCOPY
  else if constexpr (R == 0xBB)
    return ~s | d;  // MERGEPAINT
  else if constexpr (R == 0x44)
    return s & ~d;  // SRCERASE
  else if constexpr (R == 0x11)
    return ~(s | d);  // NOTSRCERASE
  else if constexpr (R == 0xC0)
    return p & s;  // MERGECOPY
  else if constexpr (R == 0x55)
    return ~d;  // DSTINVERT
  else if constexpr (R == 0xAA)
    return d;  // destination kept
  else if constexpr (R == 0xF0)
    return p;  // PATCOPY
  else if constexpr (R == 0x5A)
    return p ^ d;  // PATINVERT
  else if constexpr (R == 0xFB)
    return p | ~s | d;  // PATPAINT
  else if constexpr (R == 0xE2)
    return ((p ^ d) & s) ^ d;  // pattern where the source is set
  else if constexpr (R == 0xB8)
    return ((p ^ d) & s) ^ p;  // destination where the source is set
  else
    return EvalRop3(R, p, s, d);
}

template <uint8_t R>
void Span(uint32_t* d, const uint32_t* s, const uint32_t* p, size_t n) {
  constexpr bool useS = RopUsesSource(R), useP = RopUsesPattern(R);
  for (size_t i = 0; i < n; ++i) d[i] = Apply<R>(useP ? p[i] : 0, useS ? s[i] : 0, d[i]);
}

template <size_t... I>
constexpr std::array<TRopSpan, 256> MakeTable(std::index_sequence<I...>) {
  return {&Span<uint8_t(I)>...};
}

constexpr std::array<TRopSpan, 256> kSpans = MakeTable(std::make_index_sequence<256>());

}  // namespace

TRopSpan RopSpan(uint8_t rop) { return kSpans[rop]; }

}  // namespace plat::gdi
