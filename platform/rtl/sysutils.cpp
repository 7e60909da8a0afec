/*
 * Derives the user's language from the POSIX locale variables and implements the string helpers.
 * Case mapping and comparison come in two forms: ASCII-only forms that work byte by byte, and
 * Unicode forms that decode UTF-8 through NextCodePoint and re-encode with AppendUtf8.
 * AnsiCompareStr uses the case-folded comparison first and decodes both strings only when that
 * reports them equal. Positions are 1-based, and 0 means not found.
 */
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/rtl/utf8.h"

namespace plat {

// ---- Locale

WORD PrimaryLangIDFromLocaleName(std::string_view Name) {
  std::string Lang;
  for (char c : Name) {
    // The language code ends at the first territory, codeset, modifier or dash separator, so
    // "de_DE.UTF-8" gives "de".
    if (c == '_' || c == '.' || c == '@' || c == '-') break;
    Lang += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
  struct Entry {
    const char* code;
    WORD id;
  };
  static const Entry kLanguages[] = {
      {"de", LANG_GERMAN},  {"el", LANG_GREEK}, {"es", LANG_SPANISH},    {"fr", LANG_FRENCH},
      {"it", LANG_ITALIAN}, {"nl", LANG_DUTCH}, {"pt", LANG_PORTUGUESE}, {"ru", LANG_RUSSIAN},
  };
  for (const Entry& e : kLanguages)
    if (Lang == e.code) return e.id;
  // Unknown codes, "C", "POSIX" and the empty name all fall through to English.
  return LANG_ENGLISH;
}

LANGID GetUserDefaultLangID() {
  // When no variable is set and non-empty, the empty name yields English.
  const char* Name = "";
  for (const char* Var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(Var);
    if (v != nullptr && *v != '\0') {
      Name = v;
      break;
    }
  }
  // German 0x07 with sub-language 1 gives (1 << 10) | 0x07 = 0x407.
  return MAKELANGID(PrimaryLangIDFromLocaleName(Name), SUBLANG_DEFAULT);
}

TSysLocale SysLocale() {
  LANGID Id = GetUserDefaultLangID();
  return TSysLocale{Id, PRIMARYLANGID(Id), SUBLANGID(Id), false, false};
}

// ---- Strings

namespace {

// Only 'A'..'Z' shift by 32; bytes of multi-byte UTF-8 sequences lie outside that range and pass
// through unchanged.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::vector<char32_t> Decode(std::string_view S) {
  std::vector<char32_t> Out;
  Out.reserve(S.size());
  // NextCodePoint advances i past one code point, so the vector holds characters, not bytes.
  for (size_t i = 0; i < S.size();) Out.push_back(NextCodePoint(S, i));
  return Out;
}

template <class Map>
std::string MapChars(std::string_view S, Map Mapping) {
  std::string Out;
  Out.reserve(S.size());
  for (size_t i = 0; i < S.size();) AppendUtf8(Out, Mapping(NextCodePoint(S, i)));
  return Out;
}

int Sign(int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

}  // namespace

std::string Trim(std::string_view S) {
  // Every byte up to 0x20 counts as blank; an all-blank string comes back empty because b meets e.
  size_t b = 0, e = S.size();
  while (b < e && static_cast<unsigned char>(S[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ') --e;
  return std::string(S.substr(b, e - b));
}

std::string LowerCase(std::string_view S) {
  std::string r(S);
  for (char& c : r) c = AsciiLower(c);
  return r;
}

std::string UpperCase(std::string_view S) {
  std::string r(S);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}

std::string AnsiLowerCase(std::string_view S) { return MapChars(S, ToLowerChar); }

std::string AnsiUpperCase(std::string_view S) { return MapChars(S, ToUpperChar); }

int CompareText(std::string_view S1, std::string_view S2) {
  size_t n = std::min(S1.size(), S2.size());
  for (size_t i = 0; i < n; ++i) {
    int a = static_cast<unsigned char>(AsciiUpper(S1[i]));
    int b = static_cast<unsigned char>(AsciiUpper(S2[i]));
    if (a != b) return a - b;
  }
  // When one string is a prefix of the other, the shorter sorts first: "ab" against "abc" gives
  // -1.
  return Sign(static_cast<int64_t>(S1.size()) - static_cast<int64_t>(S2.size()));
}

bool SameText(std::string_view S1, std::string_view S2) { return CompareText(S1, S2) == 0; }

int AnsiCompareText(std::string_view S1, std::string_view S2) { return CompareTextFolded(S1, S2); }

int AnsiCompareStr(std::string_view S1, std::string_view S2) {
  if (int r = AnsiCompareText(S1, S2)) return r;
  // Equal but for case: the first letter that differs decides, lower case
  // first.
  std::vector<char32_t> a = Decode(S1), b = Decode(S2);
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    // A letter counts as lower case when ToLowerChar leaves it unchanged, so "a" against "A"
    // returns -1.
    bool LowerA = ToLowerChar(a[i]) == a[i], LowerB = ToLowerChar(b[i]) == b[i];
    if (LowerA != LowerB) return LowerA ? -1 : 1;
    return a[i] < b[i] ? -1 : 1;  // two forms of one case (final sigma)
  }
  return 0;
}

int32_t Pos(std::string_view Substr, std::string_view S) {
  if (Substr.empty()) return 0;
  size_t p = S.find(Substr);
  return p == std::string_view::npos ? 0 : static_cast<int32_t>(p + 1);
}

std::string Copy(std::string_view S, int64_t Index, int64_t Count) {
  // Indexes below 1 clamp to the first byte, and Count is clipped to the bytes left: Copy("hello",
  // 4, 10) gives "lo".
  if (Index < 1) Index = 1;
  int64_t Size = static_cast<int64_t>(S.size());
  if (Index > Size || Count <= 0) return std::string();
  int64_t Start = Index - 1;
  int64_t Len = std::min(Count, Size - Start);
  return std::string(S.substr(static_cast<size_t>(Start), static_cast<size_t>(Len)));
}

}  // namespace plat
