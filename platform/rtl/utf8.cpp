/*
 * Decodes UTF-8 one code point at a time with NextCodePoint, which turns each invalid byte into
 * kReplacementChar and steps past that one byte. AppendUtf8 encodes, and sanitising, counting and
 * UTF-16 conversion are loops over these two functions. Case mapping works by offsets and by even
 * or odd position within listed blocks. The folded comparisons pass each code point through
 * ToUpperChar and then ToLowerChar, and give each invalid byte its own value above the Unicode
 * range.
 */
#include "platform/rtl/utf8.h"

#include <cstdint>

namespace plat {

char32_t NextCodePoint(std::string_view S, size_t& Pos) {
  auto Byte = [&](size_t i) { return static_cast<unsigned char>(S[i]); };
  // Pos must be below S.size(), because the lead byte is read without a check.
  unsigned char B0 = Byte(Pos);
  if (B0 < 0x80) {
    ++Pos;
    return B0;
  }
  size_t Len;
  char32_t c;
  // Bounds of the second byte exclude overlong forms, surrogates and values
  // above U+10FFFF.
  unsigned char Lo = 0x80, Hi = 0xBF;
  if (B0 >= 0xC2 && B0 <= 0xDF) {
    Len = 2;
    c = B0 & 0x1F;
  } else if (B0 >= 0xE0 && B0 <= 0xEF) {
    Len = 3;
    c = B0 & 0x0F;
    if (B0 == 0xE0) Lo = 0xA0;
    if (B0 == 0xED) Hi = 0x9F;
  } else if (B0 >= 0xF0 && B0 <= 0xF4) {
    Len = 4;
    c = B0 & 0x07;
    if (B0 == 0xF0) Lo = 0x90;
    if (B0 == 0xF4) Hi = 0x8F;
  } else {
    // Bytes 0x80 to 0xC1 and 0xF5 to 0xFF cannot start a sequence, so one byte is consumed.
    ++Pos;
    return kReplacementChar;
  }
  if (Pos + Len > S.size()) {
    ++Pos;
    return kReplacementChar;
  }
  for (size_t i = 1; i < Len; ++i) {
    unsigned char b = Byte(Pos + i);
    unsigned char Min = i == 1 ? Lo : 0x80, Max = i == 1 ? Hi : 0xBF;
    if (b < Min || b > Max) {
      // Only the lead byte is consumed and the rest is decoded afresh, so a valid character that
      // follows a cut-off sequence is kept.
      ++Pos;
      return kReplacementChar;
    }
    // Example: for E0 A0 80, c starts at 0, becomes 0x20 and then 0x800.
    c = (c << 6) | (b & 0x3F);
  }
  Pos += Len;
  return c;
}

void AppendUtf8(std::string& Out, char32_t C) {
  if ((C >= 0xD800 && C <= 0xDFFF) || C > 0x10FFFF) C = kReplacementChar;
  if (C < 0x80) {
    Out += static_cast<char>(C);
  } else if (C < 0x800) {
    Out += static_cast<char>(0xC0 | (C >> 6));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    // Example: 0x20AC gives the bytes E2, 82, AC.
    Out += static_cast<char>(0xE0 | (C >> 12));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (C >> 18));
    Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  }
}

std::string Utf8Sanitize(std::string_view S) {
  std::string Out;
  Out.reserve(S.size());
  // Each invalid byte becomes the encoding of kReplacementChar, so the result may grow past the
  // reserved size.
  for (size_t i = 0; i < S.size();) AppendUtf8(Out, NextCodePoint(S, i));
  return Out;
}

size_t Utf8Length(std::string_view S) {
  size_t n = 0;
  // Counts code points, and each invalid byte counts as one.
  for (size_t i = 0; i < S.size(); ++n) NextCodePoint(S, i);
  return n;
}

namespace {

// Blocks where upper and lower case alternate, upper case on the even code
// point (Latin Extended-A and the Cyrillic supplement).
bool EvenUpperPair(char32_t C) {
  return (C >= 0x0100 && C <= 0x0137 && C != 0x0130 && C != 0x0131) ||
         (C >= 0x014A && C <= 0x0177) || (C >= 0x0460 && C <= 0x0481) ||
         (C >= 0x048A && C <= 0x04BF) || (C >= 0x04D0 && C <= 0x04FF);
}
// The same with upper case on the odd code point.
bool OddUpperPair(char32_t C) {
  return (C >= 0x0139 && C <= 0x0148) || (C >= 0x0179 && C <= 0x017E) ||
         (C >= 0x04C1 && C <= 0x04CE);
}

}  // namespace

char32_t ToLowerChar(char32_t C) {
  if (C < 0x80) return (C >= 'A' && C <= 'Z') ? C + 32 : C;
  if (C >= 0xC0 && C <= 0xDE && C != 0xD7) return C + 0x20;
  // Example: 0x0100 becomes 0x0101; in an odd pair, 0x0139 becomes 0x013A.
  if (EvenUpperPair(C)) return C | 1;
  if (OddUpperPair(C)) return (C & 1) ? C + 1 : C;
  if (C == 0x0178) return 0xFF;
  if (C == 0x0191) return 0x0192;
  if (C == 0x0386) return 0x03AC;
  if (C >= 0x0388 && C <= 0x038A) return C + 0x25;
  if (C == 0x038C) return 0x03CC;
  if (C == 0x038E || C == 0x038F) return C + 0x3F;
  if (C >= 0x0391 && C <= 0x03AB && C != 0x03A2) return C + 0x20;
  if (C >= 0x0400 && C <= 0x040F) return C + 0x50;
  if (C >= 0x0410 && C <= 0x042F) return C + 0x20;
  return C;
}

char32_t ToUpperChar(char32_t C) {
  if (C < 0x80) return (C >= 'a' && C <= 'z') ? C - 32 : C;
  if (C >= 0xE0 && C <= 0xFE && C != 0xF7) return C - 0x20;
  if (C == 0xFF) return 0x0178;
  if (EvenUpperPair(C)) return C & ~char32_t{1};
  if (OddUpperPair(C)) return (C & 1) ? C : C - 1;
  if (C == 0x0192) return 0x0191;
  if (C == 0x03AC) return 0x0386;
  if (C >= 0x03AD && C <= 0x03AF) return C - 0x25;
  if (C == 0x03CC) return 0x038C;
  if (C == 0x03CD || C == 0x03CE) return C - 0x3F;
  // Checked before the range below, which would map it to 0x03A2, a value that ToLowerChar leaves
  // unchanged.
  if (C == 0x03C2) return 0x03A3;  // final sigma
  if (C >= 0x03B1 && C <= 0x03CB) return C - 0x20;
  if (C >= 0x0450 && C <= 0x045F) return C - 0x50;
  if (C >= 0x0430 && C <= 0x044F) return C - 0x20;
  return C;
}

std::u16string ToUtf16(std::string_view S) {
  std::u16string Out;
  for (size_t i = 0; i < S.size();) {
    char32_t C = NextCodePoint(S, i);
    if (C >= 0x10000) {
      C -= 0x10000;
      // Example: 0x1F600 becomes 0xF600 after the subtraction and gives the units 0xD83D and
      // 0xDE00.
      Out.push_back(static_cast<char16_t>(0xD800 + (C >> 10)));
      Out.push_back(static_cast<char16_t>(0xDC00 + (C & 0x3FF)));
    } else {
      Out.push_back(static_cast<char16_t>(C));
    }
  }
  return Out;
}

std::string FromUtf16(const char16_t* S, size_t N) {
  std::string Out;
  for (size_t i = 0; i < N && S[i] != 0; ++i) {
    char32_t C = S[i];
    // A high surrogate without a low one after it, or a lone low surrogate, goes to AppendUtf8 as
    // it is, and AppendUtf8 writes kReplacementChar.
    if (C >= 0xD800 && C < 0xDC00 && i + 1 < N && S[i + 1] >= 0xDC00 && S[i + 1] < 0xE000) {
      C = 0x10000 + ((C - 0xD800) << 10) + (static_cast<char32_t>(S[i + 1]) - 0xDC00);
      ++i;
    }
    AppendUtf8(Out, C);
  }
  return Out;
}

namespace {

// Code points above the Unicode range stand for bytes that are not UTF-8, so
// two different byte strings never compare equal.
constexpr uint32_t kRawByte = 0x110000;

uint32_t NextFolded(std::string_view S, size_t& I) {
  const size_t Start = I;
  char32_t c = NextCodePoint(S, I);
  // A kReplacementChar decoded from a single byte came from an invalid byte, so byte 0xFF becomes
  // 0x1100FF and sorts after every mapped code point.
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
  // When one string is a folded prefix of the other, the longer one sorts after it.
  if (i < A.size()) return 1;
  if (j < B.size()) return -1;
  return 0;
}

bool StartsWithTextFolded(std::string_view Text, std::string_view Prefix) {
  size_t i = 0, j = 0;
  while (j < Prefix.size()) {
    // Running out of Text first means Prefix is longer; an empty Prefix matches any Text.
    if (i >= Text.size() || NextFolded(Text, i) != NextFolded(Prefix, j)) return false;
  }
  return true;
}

std::string FoldedText(std::string_view S) {
  std::string Key;
  Key.reserve(S.size());
  // Three bytes hold any folded value (at most kRawByte + 255).
  for (size_t i = 0; i < S.size();) {
    const uint32_t c = NextFolded(S, i);
    // Each value takes fixed width with the high byte first, so two keys are equal exactly when
    // CompareTextFolded returns 0.
    Key += static_cast<char>(c >> 16);
    Key += static_cast<char>((c >> 8) & 0xFF);
    Key += static_cast<char>(c & 0xFF);
  }
  return Key;
}

}  // namespace plat
