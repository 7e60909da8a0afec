/*
 * Tests the plat numeric routines. These cover checked rounding and truncation to int64, Div and
 * Mod that truncate toward zero, and logical and arithmetic shifts with byte and 32-bit wrapping.
 * They also cover MulDiv with halves rounded away from zero, float checks that raise typed
 * exceptions, maths functions with Power and IntPower, and Random with its global seed. Most tests
 * walk a table of cases and stream the inputs into each failure message, so a failing row names
 * itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/rtl/numeric.h"

using namespace plat;

namespace {

// Used as inputs that must raise rather than convert.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

TEST(Numeric, RoundHalvesToEvenAndTruncTowardZero) {
  struct Case {
    double x;
    int64_t round, trunc;
  };
  // Round sends ties to the even neighbour (0.5 to 0, 1.5 to 2, 2.5 to 2), and Trunc drops the
  // fraction toward zero (-2.6 to -2). 0.49999999999999994 is the largest double below 0.5.
  // Computing floor(x + 0.5) would give 1 because the sum rounds to 1.0, but the table expects 0.
  const Case Cases[] = {
      {0.5, 0, 0},
      {1.5, 2, 1},
      {2.5, 2, 2},
      {3.5, 4, 3},
      {-0.5, 0, 0},
      {-1.5, -2, -1},
      {-2.5, -2, -2},
      {-2.6, -3, -2},
      {2.4999, 2, 2},
      {2.5001, 3, 2},
      {-0.4, 0, 0},
      {0.49999999999999994, 0, 0},
      {1e15 + 0.5, 1000000000000000, 1000000000000000},
      {4503599627370497.0, 4503599627370497, 4503599627370497},
      {-9223372036854775808.0, INT64_MIN, INT64_MIN},
  };
  for (const Case& c : Cases) {
    EXPECT_EQ(Round(c.x), c.round) << c.x;
    EXPECT_EQ(Trunc(c.x), c.trunc) << c.x;
  }
  // 9223372036854775808.0 is 2^63, one past INT64_MAX, so it raises. Its negation is exactly
  // INT64_MIN and is accepted above, while -1e19 lies below that range.
  for (double Bad : {kNaN, kInf, -kInf, 9223372036854775808.0, -1e19}) {
    EXPECT_THROW(Round(Bad), EInvalidOp) << Bad;
    EXPECT_THROW(Trunc(Bad), EInvalidOp) << Bad;
  }
}

TEST(Numeric, DivAndModTruncateTowardZero) {
  struct Case {
    int32_t a, b, div, mod;
  };
  // The remainder takes the sign of the dividend, and a = div * b + mod holds for each row. For
  // example, 7 = -3 * -2 + 1 and -7 = 3 * -2 - 1.
  const Case Cases[] = {
      {7, 2, 3, 1},
      {-7, 2, -3, -1},
      {7, -2, -3, 1},
      {-7, -2, 3, -1},
      {0, 5, 0, 0},
      {6, 3, 2, 0},
      {INT32_MIN, 1, INT32_MIN, 0},
      {INT32_MAX, -1, -INT32_MAX, 0},
  };
  for (const Case& c : Cases) {
    EXPECT_EQ(Div(c.a, c.b), c.div) << c.a << " div " << c.b;
    EXPECT_EQ(Mod(c.a, c.b), c.mod) << c.a << " mod " << c.b;
    EXPECT_EQ(Div(int64_t{c.a}, int64_t{c.b}), c.div);
    EXPECT_EQ(Mod(int64_t{c.a}, int64_t{c.b}), c.mod);
  }
  // Mixed operand types pick the wider arithmetic.
  EXPECT_EQ(Div(int64_t{-7}, 2), -3);
  // In the wider arithmetic, -7 mod 4 truncates to -1 rem -3.
  EXPECT_EQ(Mod(int16_t{-7}, 4), -3);
  // 4000000000 does not fit int32, so the division is done wide enough to give 2000000000.
  EXPECT_EQ(Div(4000000000u, 2), 2000000000);
  EXPECT_EQ(Mod(int64_t{1} << 40, 7), (int64_t{1} << 40) % 7);
  EXPECT_THROW(Div(5, 0), EDivByZero);
  EXPECT_THROW(Mod(5, 0), EDivByZero);
  EXPECT_THROW(Div(int64_t{5}, int64_t{0}), EDivByZero);
  // INT32_MIN / -1 is 2^31, one past INT32_MAX, so it raises. The matching Mod below still gives
  // 0.
  EXPECT_THROW(Div(INT32_MIN, -1), EIntOverflow);
  EXPECT_THROW(Div(INT64_MIN, int64_t{-1}), EIntOverflow);
  EXPECT_EQ(Mod(INT32_MIN, -1), 0);
}

TEST(Numeric, ShiftsAndWrapAround) {
  // Shr fills with zeros, so -1 shifted by 28 keeps the top four one-bits as 15. Sar keeps the
  // sign, so -16 shifted by 2 gives -4.
  EXPECT_EQ(Shr(-1, 28), 15);
  EXPECT_EQ(Shr(int32_t(0x80000000u), 31), 1);
  EXPECT_EQ(Shr(int64_t{-1}, 60), 15);
  EXPECT_EQ(Shr(0xF0000000u, 28), 15u);
  EXPECT_EQ(Sar(-16, 2), -4);
  // 33 mod 32 = 1, so the result is 256 >> 1 = 128.
  EXPECT_EQ(Shr(256, 33), 128);  // count taken modulo 32
  EXPECT_EQ(Shl(1, 31), INT32_MIN);
  // WrapByte keeps the low 8 bits (263 to 7, -1 to 255). Wrap32 keeps the low 32 bits, and 65536 *
  // 65536 = 2^32 wraps to 0.
  EXPECT_EQ(WrapByte(256 + 7), 7);
  EXPECT_EQ(WrapByte(-1), 255);
  EXPECT_EQ(Wrap32(int64_t{1} << 32 | 5), 5);
  EXPECT_EQ(AddWrap(INT32_MAX, 1), INT32_MIN);
  EXPECT_EQ(SubWrap(INT32_MIN, 1), INT32_MAX);
  EXPECT_EQ(MulWrap(65536, 65536), 0);
}

TEST(Numeric, MulDivRoundsHalvesAwayFromZero) {
  struct Case {
    int32_t a, b, c, result;
  };
  // The product is kept wider than 32 bits before dividing. For example, 16 * 26 = 416, so 416 /
  // 19 = 21.89 becomes 22 and 416 / 20 = 20.8 becomes 21. A zero divisor or a quotient outside
  // int32 returns -1, the same value as a true -1 result such as -0.5 rounded.
  const Case Cases[] = {
      {1, 100, 15, 7},  // 6.67
      {1, 100, 10, 10},
      {16, 26, 19, 22},
      {16, 26, 20, 21},
      {20, 5, 100, 1},  // exactly 1
      {1, 1, 2, 1},     // 0.5 -> 1
      {-1, 1, 2, -1},   // -0.5 -> -1
      {1, -3, 2, -2},   // -1.5 -> -2
      {5, 1, 2, 3},     // 2.5 -> 3 (not to even)
      {-5, -1, 2, 3},
      {7, 1, -2, -4},
      {0, 5, 3, 0},
      {100000, 100000, 100000, 100000},  // product beyond 32 bits
      {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      {INT32_MIN, 1, 1, INT32_MIN},
      {5, 5, 0, -1},           // zero divisor
      {INT32_MAX, 2, 1, -1},   // overflow
      {INT32_MIN, -1, 1, -1},  // overflow
  };
  for (const Case& c : Cases)
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << " * " << c.b << " / " << c.c;
}

// 1/0 raises EZeroDivide but 0/0 raises EInvalidOp. 1e308 / 1e-308 would be 1e616, beyond the
// double range.
TEST(Numeric, FloatingPointErrorsAreRaisedByChecks) {
  EXPECT_EQ(FDiv(1, 4), 0.25);
  EXPECT_THROW(FDiv(1, 0), EZeroDivide);
  EXPECT_THROW(FDiv(0, 0), EInvalidOp);
  EXPECT_THROW(FDiv(1e308, 1e-308), EOverflow);
  EXPECT_THROW(CheckFloat(kNaN), EInvalidOp);
  EXPECT_THROW(CheckFloat(-kInf), EOverflow);
  EXPECT_THROW(Sqrt(-1), EInvalidOp);
  EXPECT_THROW(Ln(0), EZeroDivide);
  EXPECT_THROW(Ln(-1), EInvalidOp);
  EXPECT_THROW(Log2(0), EZeroDivide);
  EXPECT_THROW(Exp(1000), EOverflow);
  EXPECT_THROW(Sin(kInf), EInvalidOp);

  // "Any error in this computation gives 100."
  auto Ratio = [](double a, double b) { return MathOr(100.0, [&] { return Ln(FDiv(a, b)); }); };
  EXPECT_DOUBLE_EQ(Ratio(std::exp(2.0), 1), 2.0);
  EXPECT_EQ(Ratio(1, 0), 100.0);
  EXPECT_EQ(Ratio(0, 1), 100.0);
  EXPECT_EQ(Ratio(-1, 1), 100.0);
  EXPECT_EQ(MathOr(7, [] { return Div(1, 0); }), 7);
  // Plain multiplication raises nothing itself, yet -1.0 is expected, so an infinite result also
  // yields the fallback.
  EXPECT_EQ(MathOr(-1.0, [] { return 1e308 * 10; }), -1.0);
}

TEST(Numeric, MathsRoutines) {
  EXPECT_DOUBLE_EQ(Sqrt(2.25), 1.5);
  EXPECT_DOUBLE_EQ(Exp(0), 1.0);
  EXPECT_DOUBLE_EQ(Ln(Exp(3)), 3.0);
  EXPECT_DOUBLE_EQ(Log2(1024), 10.0);
  EXPECT_NEAR(Sin(Pi() / 2), 1.0, 1e-15);
  EXPECT_NEAR(Cos(Pi()), -1.0, 1e-15);

  struct Case {
    double base, exponent, result;
  };
  // A negative base is accepted here only with whole exponents (-2 ^ 3 = -8). Fractional exponents
  // need a non-negative base (9 ^ 1.5 = 27), and 0 ^ 0 is 1.
  const Case Powers[] = {
      {2, 10, 1024},
      {2, -2, 0.25},
      {-2, 3, -8},
      {0, 5, 0},
      {0, 0, 1},
      {-3, 0, 1},
      {4, 0.5, 2},
      {9, 1.5, 27},
      {10, -1, 0.1},
      {1.0001, 1e4, std::pow(1.0001, 1e4)},
      {2, 2147483647.0 + 1, kInf},  // not whole in 32 bits: through exp2, overflows
  };
  for (const Case& c : Powers) {
    // An infinite expected result stands for EOverflow.
    if (std::isinf(c.result)) {
      EXPECT_THROW(Power(c.base, c.exponent), EOverflow);
      continue;
    }
    // The tolerance is relative, so the 0 results must match exactly.
    EXPECT_NEAR(Power(c.base, c.exponent), c.result, 1e-12 * std::fabs(c.result))
        << c.base << " ^ " << c.exponent;
  }
  EXPECT_THROW(Power(0, -1), EZeroDivide);
  // A negative base with a fractional exponent has no real result.
  EXPECT_THROW(Power(-8, 1.0 / 3), EInvalidOp);
  EXPECT_EQ(IntPower(3, 4), 81.0);
  EXPECT_EQ(IntPower(2, -3), 0.125);
  // Negating INT32_MIN would overflow int32, yet 1 to any power is expected to be 1.
  EXPECT_EQ(IntPower(1, INT32_MIN), 1.0);
  // 10^400 lies beyond the largest double, about 1.8e308.
  EXPECT_THROW(IntPower(10, 400), EOverflow);
}

TEST(Numeric, RandomIsSeedableAndInRange) {
  // RandSeed is global state, so setting the same seed again must replay the same 20 values.
  RandSeed = 12345;
  std::vector<int32_t> First;
  for (int i = 0; i < 20; ++i) First.push_back(Random(1000));
  RandSeed = 12345;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Random(1000), First[i]);

  // Uniform: every value of a small range appears about equally often.
  RandSeed = 1;
  int Counts[10] = {};
  for (int i = 0; i < 100000; ++i) {
    int32_t r = Random(10);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 10);
    ++Counts[r];
  }
  // 100000 draws give 10000 per value. The standard deviation is about sqrt(100000 * 0.1 * 0.9) =
  // 95, so the ±500 band is over five deviations wide.
  for (int c : Counts) EXPECT_NEAR(c, 10000, 500);
  for (int i = 0; i < 1000; ++i) {
    double d = Random();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
  }
  // A range of zero or below returns 0 instead of raising.
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(-5), 0);
}
