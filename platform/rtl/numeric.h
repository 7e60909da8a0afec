// Pascal arithmetic as named helpers: rounding and truncation, integer
// division toward zero, logical shifts, wrap-around, MulDiv, floating-point
// errors raised by explicit checks, the maths routines and Random.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "platform/rtl/exceptions.h"

namespace plat {

// Round: nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
// Trunc: toward zero. Both raise EInvalidOp for NaN, infinities and values
// outside the 64-bit range.
int64_t Round(double X);
int64_t Trunc(double X);

// Integer div and mod truncate toward zero; mod takes the dividend's sign.
// A zero divisor raises EDivByZero; the one overflowing quotient
// (minimum div -1) raises EIntOverflow, and its remainder is 0.
int32_t Div(int32_t A, int32_t B);
int64_t Div(int64_t A, int64_t B);
int32_t Mod(int32_t A, int32_t B);
int64_t Mod(int64_t A, int64_t B);
// Mixed operand types compute in 64 bits when either operand needs it (a
// 64-bit or an unsigned 32-bit value), else in 32 bits.
template <class A, class B>
using DivType = std::conditional_t<(sizeof(A) > 4 || sizeof(B) > 4 ||
                                    (std::is_unsigned_v<A> && sizeof(A) == 4) ||
                                    (std::is_unsigned_v<B> && sizeof(B) == 4)),
                                   int64_t, int32_t>;
template <class A, class B,
          std::enable_if_t<std::is_integral_v<A> && std::is_integral_v<B>, int> = 0>
DivType<A, B> Div(A X, B Y) {
  return Div(static_cast<DivType<A, B>>(X), static_cast<DivType<A, B>>(Y));
}
template <class A, class B,
          std::enable_if_t<std::is_integral_v<A> && std::is_integral_v<B>, int> = 0>
DivType<A, B> Mod(A X, B Y) {
  return Mod(static_cast<DivType<A, B>>(X), static_cast<DivType<A, B>>(Y));
}

// shr is logical: the value's bits move as unsigned and the result is read
// back in the value's type (-1 shr 28 = 15). Shift counts are taken modulo
// the width. Sar is the arithmetic shift, for the places that ask for it.
constexpr int32_t Shr(int32_t V, int N) {
  return static_cast<int32_t>(static_cast<uint32_t>(V) >> (N & 31));
}
constexpr int64_t Shr(int64_t V, int N) {
  return static_cast<int64_t>(static_cast<uint64_t>(V) >> (N & 63));
}
constexpr int32_t Shl(int32_t V, int N) {
  return static_cast<int32_t>(static_cast<uint32_t>(V) << (N & 31));
}
constexpr int64_t Shl(int64_t V, int N) {
  return static_cast<int64_t>(static_cast<uint64_t>(V) << (N & 63));
}
constexpr uint32_t Shr(uint32_t V, int N) { return V >> (N & 31); }
constexpr uint64_t Shr(uint64_t V, int N) { return V >> (N & 63); }
constexpr int32_t Sar(int32_t V, int N) { return V >> (N & 31); }
constexpr int64_t Sar(int64_t V, int N) { return V >> (N & 63); }

// Wrap-around: the low 8 or 32 bits of a value, and 32-bit arithmetic that
// wraps instead of overflowing.
constexpr uint8_t WrapByte(int64_t V) { return static_cast<uint8_t>(V); }
constexpr int32_t Wrap32(int64_t V) { return static_cast<int32_t>(static_cast<uint32_t>(V)); }
constexpr int32_t AddWrap(int32_t A, int32_t B) {
  return static_cast<int32_t>(static_cast<uint32_t>(A) + static_cast<uint32_t>(B));
}
constexpr int32_t SubWrap(int32_t A, int32_t B) {
  return static_cast<int32_t>(static_cast<uint32_t>(A) - static_cast<uint32_t>(B));
}
constexpr int32_t MulWrap(int32_t A, int32_t B) {
  return static_cast<int32_t>(static_cast<uint32_t>(A) * static_cast<uint32_t>(B));
}

// A * B / C with a 64-bit product, rounded to the nearest integer with halves
// away from zero. -1 for a zero divisor or a result outside 32 bits.
int32_t MulDiv(int32_t A, int32_t B, int32_t C);

// Floating-point errors, raised by explicit checks rather than traps.
// CheckFloat passes a finite value through; NaN raises EInvalidOp and an
// infinity EOverflow. FDiv divides: x / 0 raises EZeroDivide, 0 / 0 EInvalidOp.
double CheckFloat(double X);
double FDiv(double A, double B);

// Evaluates F() and gives its value, or Fallback when it raises an
// arithmetic error (EMathError, EIntError) or gives a non-finite number:
// "any floating-point error in this computation gives 100" is
// MathOr(100.0, [&] { return ...; }).
template <class T, class F>
T MathOr(T Fallback, F&& f) {
  try {
    T r = static_cast<T>(f());
    if constexpr (std::is_floating_point_v<T>) {
      if (!std::isfinite(r)) return Fallback;
    }
    return r;
  } catch (const EMathError&) {
    return Fallback;
  } catch (const EIntError&) {
    return Fallback;
  }
}

// Maths. Domain errors raise EInvalidOp, poles EZeroDivide, results too large
// for a double EOverflow.
constexpr double Pi() { return 3.141592653589793238462643383279502884; }
double Sqrt(double X);
double Exp(double X);
double Ln(double X);
double Log2(double X);
double Sin(double X);
double Cos(double X);
// Base to a whole power by repeated squaring; a negative power through the
// reciprocal.
double IntPower(double Base, int32_t Exponent);
// Power: an exponent of 0 gives 1 and a base of 0 with a positive exponent
// 0; whole exponents go through IntPower, the others through
// exp2(Exponent * log2(Base)).
double Power(double Base, double Exponent);

// Pseudo-random numbers from one seedable generator. Random(N) is uniform in
// 0 .. N-1 (0 when N <= 0); Random() is uniform in [0, 1). Setting RandSeed
// repeats a sequence; Randomize seeds it unpredictably.
extern std::atomic<uint32_t> RandSeed;
int32_t Random(int32_t N);
double Random();
void Randomize();

}  // namespace plat
