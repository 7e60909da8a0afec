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

void Require(bool Ok) {
  if (!Ok) std::abort();
}

bool WellFormed(const std::string& s) { return Utf8Sanitize(s) == s; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const int Pages[] = {1250, 1251, 1252, 1253};
  int Page = Pages[Data[0] & 3];
  int Precision = Data[0] >> 3;  // 0 .. 31, clamped inside
  std::string s(reinterpret_cast<const char*>(Data + 1), Size - 1);

  double f;
  if (TryStrToFloat(s, f)) {
    Require(std::isfinite(f));
    double Back;
    TryStrToFloat(FloatToStr(f), Back);  // 15 digits may round past the largest double
    Require(TryStrToFloat(FloatToStrF(f, ffGeneral, 17, 0), Back) && Back == f);
    FloatToStrF(f, ffExponent, Precision, Precision);
    std::string Fixed = FloatToStrF(f, ffFixed, 18, Precision);
    Require(Fixed.find('E') != std::string::npos || TryStrToFloat(Fixed, Back));
    Format("%n|%*.*f", {f, Precision, Precision, f});
  }
  int32_t i;
  if (TryStrToInt(s, i)) Require(StrToInt(IntToStr(i)) == i);

  std::string Lower = AnsiLowerCase(s), Upper = AnsiUpperCase(s);
  Require(WellFormed(Lower) && WellFormed(Upper));
  Require(AnsiCompareText(Lower, Upper) == 0);
  Require(AnsiCompareText(s, s) == 0 && AnsiCompareStr(s, s) == 0);
  Require(AnsiCompareStr(Lower, Upper) == -AnsiCompareStr(Upper, Lower));
  Require(SameText(LowerCase(s), UpperCase(s)));
  Require(WellFormed(CodePageToUtf8(s, Page)));
  Require(Utf8Length(s) <= s.size());

  std::string Trimmed = Trim(s);
  Require(Trimmed.size() <= s.size() && Pos(Trimmed, s) >= (Trimmed.empty() ? 0 : 1));
  std::string Part = Copy(s, Precision - 4, static_cast<int64_t>(Size) - Precision);
  Require(Part.size() <= s.size() && (Part.empty() || Pos(Part, s) > 0));
  std::string Formatted = Format("%s|%-8.3s|%d", {s, s, Precision});
  Require(Formatted.compare(0, s.size(), s) == 0);
  return 0;
}
