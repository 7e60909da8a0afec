#include "platform/rtl/casefold.h"

#include <cstdint>

#include "platform/rtl/utf8.h"

namespace plat::detail {

namespace {

// Code points above the Unicode range stand for bytes that are not UTF-8, so
// two different byte strings never compare equal.
constexpr uint32_t kRawByte = 0x110000;

uint32_t NextFolded(std::string_view S, size_t& I) {
  const size_t Start = I;
  char32_t c = NextCodePoint(S, I);
  if (c == kReplacementChar && I - Start == 1) return kRawByte + static_cast<unsigned char>(S[Start]);
  // Upper then lower maps both sigmas and the other two-form letters alike.
  return ToLowerChar(ToUpperChar(c));
}

}  // namespace

int CompareTextFolded(std::string_view A, std::string_view B) {
  size_t i = 0, j = 0;
  while (i < A.size() && j < B.size()) {
    const uint32_t a = NextFolded(A, i);
    const uint32_t b = NextFolded(B, j);
    if (a != b) return a < b ? -1 : 1;
  }
  if (i < A.size()) return 1;
  if (j < B.size()) return -1;
  return 0;
}

std::string FoldedText(std::string_view S) {
  std::string Key;
  Key.reserve(S.size());
  // Three bytes hold any folded value (at most kRawByte + 255).
  for (size_t i = 0; i < S.size();) {
    const uint32_t c = NextFolded(S, i);
    Key += static_cast<char>(c >> 16);
    Key += static_cast<char>((c >> 8) & 0xFF);
    Key += static_cast<char>(c & 0xFF);
  }
  return Key;
}

}  // namespace plat::detail
