// UTF-8 decoding and encoding, and case mapping of the scripts the program's
// texts use (Latin, Greek, Cyrillic). Decoding never fails: every byte that
// does not start a well-formed sequence reads as U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// The code point at S[Pos], advancing Pos past it (past one byte for an
// ill-formed sequence, which gives U+FFFD). Pos must be below S.size().
char32_t NextCodePoint(std::string_view S, size_t& Pos);
// Appends C encoded as UTF-8; surrogates and values above U+10FFFF append
// U+FFFD.
void AppendUtf8(std::string& Out, char32_t C);
// S with every ill-formed sequence replaced by U+FFFD.
std::string Utf8Sanitize(std::string_view S);
// The number of code points in S, counting each ill-formed byte as one.
size_t Utf8Length(std::string_view S);

// UTF-16 to and from UTF-8 (the clipboard's Unicode text). FromUtf16 stops
// at a nul unit or after N units; a lone surrogate becomes U+FFFD.
std::u16string ToUtf16(std::string_view S);
std::string FromUtf16(const char16_t* S, size_t N);

// Simple one-to-one case mapping; characters without a case partner map to
// themselves.
char32_t ToLowerChar(char32_t C);
char32_t ToUpperChar(char32_t C);

// Comparison ignoring case, the one for names, keys, look-ups and sorted
// lists: letters fold through upper case first, so that letters with two
// lower-case forms (final sigma) meet; a byte that is not UTF-8 compares as
// itself, after every character, so different byte strings never compare
// equal. Allocates nothing.
// <0, 0 or >0 as A sorts before, equal to or after B.
int CompareTextFolded(std::string_view A, std::string_view B);
inline bool SameTextFolded(std::string_view A, std::string_view B) {
  return CompareTextFolded(A, B) == 0;
}
// Whether Text starts with Prefix, ignoring case as above.
bool StartsWithTextFolded(std::string_view Text, std::string_view Prefix);
// A key for look-ups ignoring case: two texts have the same key exactly
// when SameTextFolded holds for them.
std::string FoldedText(std::string_view S);

}  // namespace plat
