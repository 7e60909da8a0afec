// Text from outside (typed numbers, file names, 8-bit word tables) through
// the conversions and string helpers. Checks that nothing crashes, that
// every UTF-8 result is well formed, and that accepted numbers survive a
// round trip through their text.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/rtl/codepage.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/utf8.h"

using namespace plat;

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

bool WellFormed(const std::string& s) { return Utf8Sanitize(s) == s; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int pages[] = {1250, 1251, 1252, 1253};
  int page = pages[data[0] & 3];
  int precision = data[0] >> 3;  // 0 .. 31, clamped inside
  std::string s(reinterpret_cast<const char*>(data + 1), size - 1);

  double f;
  if (TryStrToFloat(s, f)) {
    Require(std::isfinite(f));
    double back;
    TryStrToFloat(FloatToStr(f), back);  // 15 digits may round past the largest double
    Require(TryStrToFloat(FloatToStrF(f, ffGeneral, 17, 0), back) && back == f);
    FloatToStrF(f, ffExponent, precision, precision);
    std::string fixed = FloatToStrF(f, ffFixed, 18, precision);
    Require(fixed.find('E') != std::string::npos || TryStrToFloat(fixed, back));
    Format("%n|%*.*f", {f, precision, precision, f});
  }
  int32_t i;
  if (TryStrToInt(s, i)) Require(StrToInt(IntToStr(i)) == i);

  std::string lower = AnsiLowerCase(s), upper = AnsiUpperCase(s);
  Require(WellFormed(lower) && WellFormed(upper));
  Require(AnsiCompareText(lower, upper) == 0);
  Require(AnsiCompareText(s, s) == 0 && AnsiCompareStr(s, s) == 0);
  Require(AnsiCompareStr(lower, upper) == -AnsiCompareStr(upper, lower));
  Require(SameText(LowerCase(s), UpperCase(s)));
  Require(WellFormed(CodePageToUtf8(s, page)));
  Require(Utf8Length(s) <= s.size());

  std::string trimmed = Trim(s);
  Require(trimmed.size() <= s.size() && Pos(trimmed, s) >= (trimmed.empty() ? 0 : 1));
  std::string part = Copy(s, precision - 4, static_cast<int64_t>(size) - precision);
  Require(part.size() <= s.size() && (part.empty() || Pos(part, s) > 0));
  std::string formatted = Format("%s|%-8.3s|%d", {s, s, precision});
  Require(formatted.compare(0, s.size(), s) == 0);
  return 0;
}
