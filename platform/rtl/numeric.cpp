/*
 * Implements the checked Pascal arithmetic: routines validate inputs or results and raise the
 * matching exception through the small raisers above, so NaN, infinities, zero divisors and
 * out-of-range values raise instead of flowing on. Floating results pass through CheckFloat,
 * IntPower reuses FDiv's pole check, and Random steps one shared atomic seed.
 */
#include "platform/rtl/numeric.h"

#include "platform/rtl/rtl_messages.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

namespace plat {

namespace {

[[noreturn]] void InvalidOp() { throw EInvalidOp(sInvalidOp); }
[[noreturn]] void ZeroDivide() { throw EZeroDivide(sZeroDivide); }
[[noreturn]] void Overflow() { throw EOverflow(sOverflow); }
[[noreturn]] void DivByZero() { throw EDivByZero(sDivByZero); }
[[noreturn]] void IntOverflow() { throw EIntOverflow(sIntOverflow); }

// 2^63 exactly; every double below it and at least -2^63 fits an int64.
constexpr double kTwo63 = 9223372036854775808.0;

int64_t ToInt64(double X) {
  // The test is written negated so that NaN, which fails every comparison, also raises EInvalidOp.
  if (!(X >= -kTwo63 && X < kTwo63)) InvalidOp();
  return static_cast<int64_t>(X);
}

template <class T>
T DivT(T A, T B) {
  if (B == 0) DivByZero();
  if (B == -1 && A == std::numeric_limits<T>::min()) IntOverflow();
  return A / B;
}

template <class T>
T ModT(T A, T B) {
  if (B == 0) DivByZero();
  // Answered directly because min % -1 would overflow like the quotient; every remainder by -1 is
  // 0.
  if (B == -1) return 0;
  return A % B;
}

}  // namespace

int64_t Round(double X) {
  if (!std::isfinite(X)) InvalidOp();
  double f = std::floor(X);
  double frac = X - f;  // exact: X and floor(X) share their high bits
  // Halves go to the even neighbour: 2.5 has floor 2, even, and stays 2; 3.5 has floor 3, odd, and
  // becomes 4; -2.5 has floor -3, whose fmod is -1, and becomes -2.
  if (frac > 0.5 || (frac == 0.5 && std::fmod(f, 2.0) != 0)) f += 1.0;
  return ToInt64(f);
}

int64_t Trunc(double X) {
  if (!std::isfinite(X)) InvalidOp();
  return ToInt64(std::trunc(X));
}

int32_t Div(int32_t A, int32_t B) { return DivT(A, B); }
int64_t Div(int64_t A, int64_t B) { return DivT(A, B); }
int32_t Mod(int32_t A, int32_t B) { return ModT(A, B); }
int64_t Mod(int64_t A, int64_t B) { return ModT(A, B); }

int32_t MulDiv(int32_t A, int32_t B, int32_t C) {
  if (C == 0) return -1;
  int64_t p = static_cast<int64_t>(A) * B;
  int64_t q = p / C;
  int64_t r = p % C;
  // |r| < |C| <= 2^31, so doubling it cannot overflow.
  if (2 * std::llabs(r) >= std::llabs(static_cast<int64_t>(C))) q += ((p < 0) != (C < 0)) ? -1 : 1;
  if (q > std::numeric_limits<int32_t>::max() || q < std::numeric_limits<int32_t>::min()) return -1;
  return static_cast<int32_t>(q);
}

double CheckFloat(double X) {
  if (std::isnan(X)) InvalidOp();
  if (std::isinf(X)) Overflow();
  return X;
}

double FDiv(double A, double B) {
  if (std::isnan(A) || std::isnan(B)) InvalidOp();
  if (B == 0) {
    if (A == 0) InvalidOp();
    ZeroDivide();
  }
  return CheckFloat(A / B);
}

double Sqrt(double X) {
  if (std::isnan(X) || X < 0) InvalidOp();
  return CheckFloat(std::sqrt(X));
}

double Exp(double X) { return CheckFloat(std::exp(CheckFloat(X))); }

double Ln(double X) {
  if (std::isnan(X) || X < 0) InvalidOp();
  if (X == 0) ZeroDivide();
  return CheckFloat(std::log(X));
}

double Log2(double X) {
  if (std::isnan(X) || X < 0) InvalidOp();
  if (X == 0) ZeroDivide();
  return CheckFloat(std::log2(X));
}

double Sin(double X) {
  if (!std::isfinite(X)) InvalidOp();
  return std::sin(X);
}

double Cos(double X) {
  if (!std::isfinite(X)) InvalidOp();
  return std::cos(X);
}

double IntPower(double Base, int32_t Exponent) {
  CheckFloat(Base);
  // Widened so that the magnitude of the minimum exponent is representable.
  int64_t n = Exponent;
  uint64_t e = static_cast<uint64_t>(n < 0 ? -n : n);
  double result = 1.0;
  double b = Base;
  while (e != 0) {
    if (e & 1) result *= b;
    e >>= 1;
    if (e != 0) b *= b;
  }
  // A zero result, from a zero base or underflow, makes FDiv raise EZeroDivide.
  if (n < 0) return FDiv(1.0, CheckFloat(result));
  return CheckFloat(result);
}

double Power(double Base, double Exponent) {
  CheckFloat(Base);
  CheckFloat(Exponent);
  if (Exponent == 0) return 1.0;
  if (Base == 0 && Exponent > 0) return 0.0;
  // Whole exponents up to int32 magnitude take the exact IntPower path, which also accepts a
  // negative base.
  if (std::trunc(Exponent) == Exponent && std::fabs(Exponent) <= 2147483647.0)
    return IntPower(Base, static_cast<int32_t>(Exponent));
  if (Base < 0) InvalidOp();
  if (Base == 0) ZeroDivide();
  return CheckFloat(std::exp2(Exponent * std::log2(Base)));
}

std::atomic<uint32_t> RandSeed{0};

namespace {

uint32_t NextSeed() {
  uint32_t old = RandSeed.load(std::memory_order_relaxed);
  uint32_t next;
  do {
    // Linear congruential step; the compare-and-swap retries when another thread moved the seed
    // first, so each concurrent caller advances it once.
    next = old * 134775813u + 1u;
  } while (!RandSeed.compare_exchange_weak(old, next, std::memory_order_relaxed));
  return next;
}

}  // namespace

int32_t Random(int32_t N) {
  if (N <= 0) return 0;
  uint64_t s = NextSeed();
  // The high 32 bits of seed times N lie in 0 .. N-1: a seed of 2^31 with N = 10 gives 5.
  return static_cast<int32_t>((s * static_cast<uint64_t>(N)) >> 32);
}

double Random() { return static_cast<double>(NextSeed()) / 4294967296.0; }

void Randomize() {
  std::random_device rd;
  RandSeed.store(static_cast<uint32_t>(rd()), std::memory_order_relaxed);
}

}  // namespace plat
