/*
 * Checks a software 80-bit extended float in two stages. Tables of hand-worked cases come first
 * and need no special hardware; where long double has the x87 format, the same operations are then
 * compared with native arithmetic. Extended values are mostly judged by same_bits, which sees
 * differences that == hides. In the second stage agree runs each pair both ways, fed by a fixed
 * table crossed with itself and by a seeded random chain in which earlier results shape later
 * operands.
 */
#include "base/soft_extended.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "base/library_compat.h"

namespace lpplot {
namespace {

using Limits = std::numeric_limits<SoftExtended>;

// The extended format stores its leading 1 explicitly, in this bit. It is set in normal numbers,
// infinities and NaNs, and clear in zeros and subnormals, so hand-built significands must include
// or omit it to suit the exponent.
constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

// The first argument holds the sign in bit 15 and, below it, the exponent with a bias of 0x3fff.
// For example 0xc000 with kTop | (kTop >> 2) is negative, exponent 1, significand 1.25: that is
// -2.5.
SoftExtended bits(std::uint16_t sign_exponent, std::uint64_t significand) {
  return SoftExtended::from_bits(sign_exponent, significand);
}

// 1 + k * 2^-63: the values just above 1, k units of the last place apart.
SoftExtended one_plus_ulps(std::uint64_t k) { return bits(0x3fff, kTop + k); }

::testing::AssertionResult same_bits(SoftExtended got, SoftExtended expected) {
  // Fields are compared instead of values, because == calls a NaN unequal to itself and the two
  // zeros equal.
  if (got.sign_exponent() == expected.sign_exponent() &&
      got.significand() == expected.significand()) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "got " << std::hex << got.sign_exponent() << ":" << got.significand() << " expected "
         << expected.sign_exponent() << ":" << expected.significand();
}

TEST(SoftExtended, ExactConversionsIn) {
  struct Case {
    const char* name;
    SoftExtended value;
    SoftExtended expected;
  };
  // The wider exponent turns float and double subnormals into normal values: 2^-149 is just the
  // top bit with exponent 0x3fff - 149. A float has 23 fraction bits and the extended format 63,
  // so the NaN's payload bit 0 moves up to bit 40, while kTop >> 1 is the quiet bit. The double
  // third has only 53 significant bits, hence the zeros at the end of its significand.
  const Case cases[] = {
      {"float one", 1.0f, bits(0x3fff, kTop)},
      {"negative float", -2.5f, bits(0xc000, kTop | (kTop >> 2))},
      {"largest float", FLT_MAX, bits(0x3fff + 127, 0xffffff0000000000)},
      {"smallest float subnormal", std::numeric_limits<float>::denorm_min(),
       bits(0x3fff - 149, kTop)},
      {"negative zero float", -0.0f, bits(0x8000, 0)},
      {"float infinity", -std::numeric_limits<float>::infinity(), bits(0xffff, kTop)},
      {"float NaN quieted, payload kept", bit_cast<float>(0x7f800001u),
       bits(0x7fff, kTop | (kTop >> 1) | (std::uint64_t{1} << 40))},
      {"double third", 1.0 / 3, bits(0x3ffd, 0xaaaaaaaaaaaaa800)},
      {"smallest double subnormal", std::numeric_limits<double>::denorm_min(),
       bits(0x3fff - 1074, kTop)},
      {"zero", 0, bits(0, 0)},
      {"most negative 64-bit integer", std::numeric_limits<std::int64_t>::min(),
       bits(0xc03e, kTop)},
      {"largest unsigned 64-bit integer", std::numeric_limits<std::uint64_t>::max(),
       bits(0x403e, ~std::uint64_t{0})},
  };
  for (const Case& c : cases) EXPECT_TRUE(same_bits(c.value, c.expected)) << c.name;
}

// Each expected result is the exact one rounded by hand to 64 bits.
TEST(SoftExtended, ArithmeticRoundsToNearestWithTiesToEven) {
  const SoftExtended half_ulp = bits(0x3fff - 64, kTop);  // 2^-64, half a unit at 1
  const SoftExtended min_normal = Limits::min();
  const SoftExtended denorm = Limits::denorm_min();
  struct Case {
    const char* name;
    SoftExtended got;
    SoftExtended expected;
  };
  // Below 1 the last place is worth 2^-64, so 1 - 2^-65 alone would be a tie and go to the even
  // neighbour, 1; the extra 2^-128 must survive alignment to give the value below. In the
  // subnormal cases the unit is denorm: 1.5 units tie between 1 and 2 and go to 2, and half a unit
  // ties between 0 and 1 and goes to 0. Invalid operations yield the quiet NaN with the sign bit
  // set, unlike the positive one that merely passes through.
  const Case cases[] = {
      {"a tie below an even significand stays", SoftExtended{1} + half_ulp, 1},
      {"a tie below an odd one goes up", one_plus_ulps(1) + half_ulp, one_plus_ulps(2)},
      {"just above a tie goes up", SoftExtended{1} + half_ulp * (1 + SoftExtended{0x1p-40}),
       one_plus_ulps(1)},
      // 1 - 2^-65 - 2^-128: the 2^-128 lies far below and decides the tie.
      {"far below the last place: a sticky bit", SoftExtended{1} - bits(0x3fff - 65, kTop + 1),
       bits(0x3ffe, ~std::uint64_t{0})},
      {"cancellation is exact", one_plus_ulps(1) - 1, bits(0x3fff - 63, kTop)},
      {"x - x is +0", SoftExtended{-3} - SoftExtended{-3}, bits(0, 0)},
      {"-0 + -0 is -0", SoftExtended{-0.0} + SoftExtended{-0.0}, bits(0x8000, 0)},
      {"one third", SoftExtended{1} / 3, bits(0x3ffd, 0xaaaaaaaaaaaaaaab)},
      {"two thirds", SoftExtended{2} / 3, bits(0x3ffe, 0xaaaaaaaaaaaaaaab)},
      // (2^32 + 1)^2 = 2^64 + 2^33 + 1: the 1 is half a unit of the 64th bit.
      {"a product on a tie", SoftExtended{4294967297} * 4294967297,
       bits(0x403f, kTop | (std::uint64_t{1} << 32))},
      {"a quotient beyond the largest value overflows", Limits::max() / 0.5, Limits::infinity()},
      {"a sum beyond it overflows", -Limits::max() - Limits::max(), -Limits::infinity()},
      {"half the smallest normal is subnormal", min_normal / 2, bits(0, kTop >> 1)},
      {"a subnormal rounds once, on its own grid", denorm * 1.5, bits(0, 2)},
      {"half the smallest subnormal ties to zero", denorm / 2, bits(0, 0)},
      {"the top subnormal plus one step is the smallest normal", bits(0, kTop - 1) + denorm,
       min_normal},
      {"invalid: inf - inf", Limits::infinity() - Limits::infinity(),
       bits(0xffff, 0xc000000000000000)},
      {"invalid: 0 * inf", SoftExtended{0} * Limits::infinity(), bits(0xffff, 0xc000000000000000)},
      {"invalid: 0 / 0", SoftExtended{0} / 0, bits(0xffff, 0xc000000000000000)},
      {"division by zero", SoftExtended{-1} / 0, -Limits::infinity()},
      {"a NaN operand comes through", SoftExtended{1} + Limits::quiet_NaN(), Limits::quiet_NaN()},
  };
  for (const Case& c : cases) EXPECT_TRUE(same_bits(c.got, c.expected)) << c.name;
}

TEST(SoftExtended, ConversionsOutRoundOnceFromTheExtendedValue) {
  struct Case {
    const char* name;
    SoftExtended value;
    float expected;
  };
  // These catch a conversion that rounds twice. In 1 + 2^-24 + 2^-60 a detour through double would
  // drop the 2^-60 and leave a tie, giving 1 instead of the next float. In the carry case 2^-151
  // is a quarter of the subnormal unit 2^-149, so the value rounds up into the smallest normal
  // float.
  const Case cases[] = {
      {"a tie at the 24th bit goes to even", SoftExtended{1} + 0x1p-24, 1.0f},
      {"just above the tie goes up", SoftExtended{1} + 0x1p-24 + 0x1p-60, 1.0f + 0x1p-23f},
      {"twice the largest float overflows", SoftExtended{FLT_MAX} * 2,
       std::numeric_limits<float>::infinity()},
      {"half the smallest subnormal ties to zero", 0x1p-150, 0.0f},
      {"a little more is the smallest subnormal", SoftExtended{0x1p-150} + 0x1p-200, 0x1p-149f},
      {"a carry out of the subnormals", SoftExtended{0x1p-126} - 0x1p-151, 0x1p-126f},
      {"negative zero", SoftExtended{-0.0}, -0.0f},
  };
  for (const Case& c : cases) {
    // Comparing the bits makes -0.0f differ from 0.0f.
    EXPECT_EQ(bit_cast<std::uint32_t>(static_cast<float>(c.value)),
              bit_cast<std::uint32_t>(c.expected))
        << c.name;
  }
  EXPECT_EQ(static_cast<double>(SoftExtended{1} / 3), 1.0 / 3);
  // The smallest extended normal, 2^-16382, lies far below the smallest double subnormal, 2^-1074,
  // so it becomes zero.
  EXPECT_EQ(static_cast<double>(Limits::min()), 0.0);
}

TEST(SoftExtended, ComparisonsAndTruncation) {
  const SoftExtended nan = Limits::quiet_NaN();
  EXPECT_FALSE(nan == nan);
  EXPECT_TRUE(nan != nan);
  // Each ordered comparison with a NaN must be false, whichever side it stands on, so >= cannot be
  // written as the negation of <.
  EXPECT_FALSE(nan < 1 || nan >= 1 || 1 <= nan);
  EXPECT_TRUE(SoftExtended{-0.0} == 0);
  EXPECT_TRUE(-Limits::infinity() < -Limits::max());
  EXPECT_TRUE(SoftExtended{-1} < -Limits::denorm_min());
  EXPECT_TRUE(Limits::denorm_min() < Limits::min());
  EXPECT_TRUE(SoftExtended{-2} < -1);
  EXPECT_TRUE(SoftExtended{3} >= 3);

  struct Case {
    SoftExtended value;
    std::int32_t expected;
  };
  // Truncation goes toward zero. Values that do not fit and NaNs both give the most negative
  // integer, as the x87 does when it stores an integer.
  const Case cases[] = {
      {2.9, 2},
      {-2.9, -2},
      {0.5, 0},
      {2147483647, 2147483647},
      {2147483648.0, std::numeric_limits<std::int32_t>::min()},  // out of range
      {nan, std::numeric_limits<std::int32_t>::min()},
  };
  for (const Case& c : cases) EXPECT_EQ(static_cast<std::int32_t>(c.value), c.expected) << c.value;
}

#if defined(__x86_64__) && LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384

// The x87's own long double, the reference the software type must match bit
// for bit.
SoftExtended from_native(long double v) {
  std::uint64_t significand = 0;
  std::uint16_t sign_exponent = 0;
  std::memcpy(&significand, &v, 8);
  // The value fills only the first ten bytes: eight of significand, then two of sign and exponent.
  // The rest of a long double is padding and is left out.
  std::memcpy(&sign_exponent, reinterpret_cast<const char*>(&v) + 8, 2);
  return SoftExtended::from_bits(sign_exponent, significand);
}

// Inverse of from_native. Copying the bytes instead of computing the value carries NaN payloads
// and subnormals across unchanged.
long double to_native(SoftExtended v) {
  long double n = 0;
  const std::uint64_t significand = v.significand();
  const std::uint16_t sign_exponent = v.sign_exponent();
  std::memcpy(&n, &significand, 8);
  std::memcpy(reinterpret_cast<char*>(&n) + 8, &sign_exponent, 2);
  return n;
}

// Runs every operation on a pair both ways and names the first difference.
::testing::AssertionResult agree(SoftExtended a, SoftExtended b) {
  const long double x = to_native(a);
  const long double y = to_native(b);
  struct Result {
    const char* op;
    SoftExtended soft;
    long double native;
  };
  const Result results[] = {
      {"+", a + b, x + y}, {"-", a - b, x - y}, {"*", a * b, x * y}, {"/", a / b, x / y}};
  for (const Result& r : results) {
    const SoftExtended native = from_native(r.native);
    if (!same_bits(r.soft, native)) {
      return ::testing::AssertionFailure()
             << a << " " << r.op << " " << b << ": " << r.soft << " instead of " << native;
    }
    // The results are narrowed, not the operands, so the conversions meet full 64-bit significands
    // with bits to round away.
    const float soft_float = static_cast<float>(r.soft);
    const auto native_float = static_cast<float>(r.native);
    if (bit_cast<std::uint32_t>(soft_float) != bit_cast<std::uint32_t>(native_float)) {
      return ::testing::AssertionFailure() << a << " " << r.op << " " << b << " as a float";
    }
    const double soft_double = static_cast<double>(r.soft);
    const auto native_double = static_cast<double>(r.native);
    if (bit_cast<std::uint64_t>(soft_double) != bit_cast<std::uint64_t>(native_double)) {
      return ::testing::AssertionFailure() << a << " " << r.op << " " << b << " as a double";
    }
    // Casting a NaN or an out-of-range long double to an integer is undefined in C++, so only
    // values strictly inside the range are compared. A NaN fails both tests and is skipped.
    if (r.native > -0x1p31L && r.native < 0x1p31L &&
        static_cast<std::int32_t>(r.soft) != static_cast<std::int32_t>(r.native)) {
      return ::testing::AssertionFailure() << a << " " << r.op << " " << b << " truncated";
    }
  }
  // All six operators are checked, since with a NaN none follows from another: only != is true.
  if ((a == b) != (x == y) || (a < b) != (x < y) || (a <= b) != (x <= y) || (a > b) != (x > y) ||
      (a >= b) != (x >= y) || (a != b) != (x != y)) {
    return ::testing::AssertionFailure() << a << " and " << b << " compare differently";
  }
  return ::testing::AssertionSuccess();
}

// Values where rounding is hard: ties, neighbours, the ends of the ranges.
std::vector<SoftExtended> adversarial_values() {
  const float fmax = FLT_MAX;
  const float fmin = FLT_MIN;
  const float fden = std::numeric_limits<float>::denorm_min();
  // Some entries matter as partners. Added to 1, the three values around 2^-64 fall just below, on
  // and just above half a unit, giving 1, 1 and 1 + 2^-63. The largest float plus 2^103 lies
  // exactly halfway to 2^128, so narrowing it must give infinity.
  std::vector<SoftExtended> values = {
      0,
      -0.0,
      1,
      -1,
      2,
      3,
      0.5,
      1.5,
      1.0 / 3,
      0.1f,
      1.1f,
      one_plus_ulps(1),
      one_plus_ulps(2),
      one_plus_ulps(3),
      bits(0x3ffe, ~std::uint64_t{0}),
      bits(0x3fff - 64, kTop),
      bits(0x3fff - 64, kTop + 1),
      bits(0x3fff - 65, ~std::uint64_t{0}),
      SoftExtended{4294967297},
      SoftExtended{std::uint64_t{0xffffffffffffffff}},
      SoftExtended{std::int64_t{1} << 62},
      2147483647,
      -2147483648.0,
      fmax,
      -fmax,
      SoftExtended{fmax} + 0x1p103,
      SoftExtended{fmax} * 2,
      SoftExtended{fmax} * fmax,
      fmin,
      fden,
      -fden,
      SoftExtended{fden} * 3,
      SoftExtended{fden} / 2,
      SoftExtended{fmin} - fden,
      0x1p-150,
      0x1p-1074,
      1e300,
      -1e-300,
      Limits::max(),
      -Limits::max(),
      bits(0x7ffe, kTop),
      bits(0x7ffe, kTop + 1),
      Limits::min(),
      bits(0, kTop - 1),
      bits(0, kTop >> 1),
      Limits::denorm_min(),
      bits(0x8000, 3),
      Limits::infinity(),
      -Limits::infinity(),
      Limits::quiet_NaN(),
      -Limits::quiet_NaN(),
      bits(0x7fff, 0xc000000000000001),
      bits(0xffff, 0xe000000000000000),
      bit_cast<float>(0x7f800001u),
      1.0 + 0x1p-52,
      1.0 - 0x1p-53,
  };
  return values;
}

// The hand-worked tables use Limits both as operands and as expected results; this ties those
// constants to the native ones.
TEST(SoftExtendedAgreement, ConstantsMatchTheNativeLimits) {
  using Native = std::numeric_limits<long double>;
  EXPECT_TRUE(same_bits(Limits::max(), from_native(Native::max())));
  EXPECT_TRUE(same_bits(Limits::min(), from_native(Native::min())));
  EXPECT_TRUE(same_bits(Limits::denorm_min(), from_native(Native::denorm_min())));
  EXPECT_TRUE(same_bits(Limits::epsilon(), from_native(Native::epsilon())));
  EXPECT_TRUE(same_bits(Limits::infinity(), from_native(Native::infinity())));
  EXPECT_TRUE(same_bits(Limits::quiet_NaN(), from_native(Native::quiet_NaN())));
  EXPECT_EQ(Limits::min_exponent, Native::min_exponent);
  EXPECT_EQ(Limits::max_exponent10, Native::max_exponent10);
}

TEST(SoftExtendedAgreement, EveryPairOfTheAdversarialTable) {
  const std::vector<SoftExtended> values = adversarial_values();
  for (const SoftExtended a : values) {
    for (const SoftExtended b : values) {
      ASSERT_TRUE(agree(a, b));
      // Negating one side turns sums of magnitudes into differences and the reverse, so both paths
      // meet every pair.
      ASSERT_TRUE(agree(-a, b));
    }
  }
}

// An operand for the random pairs: a float of any bit pattern, an extended
// value across the float range or the whole range, a significand of few
// bits (whose products and sums land on ties), a neighbour of the other
// operand, or an integer.
SoftExtended random_operand(std::mt19937_64& random, SoftExtended other) {
  // One draw steers the choice: bit 0 is the sign, bits 1 to 3 pick the case, and bits from 8 up
  // set its parameters.
  const std::uint64_t r = random();
  const auto sign = static_cast<std::uint16_t>((r & 1) << 15);
  switch ((r >> 1) % 8) {
    case 0:
    case 1: return bit_cast<float>(static_cast<std::uint32_t>(random()));
    case 2: {
      // Exponents run from -160 to 159, past both ends of the float range, so narrowing meets
      // subnormals, underflow and overflow.
      const auto exponent = static_cast<std::uint16_t>(0x3fff - 160 + (r >> 8) % 320);
      return bits(sign | exponent, random() | kTop);
    }
    case 3: {
      // The remainder stops at 0x7ffe, so this case makes no infinity or NaN; exponent 0 gives
      // subnormals or zero.
      const auto exponent = static_cast<std::uint16_t>((r >> 8) % 0x7fff);
      const std::uint64_t m = random();
      // A subnormal's top bit is clear.
      return bits(sign | exponent, exponent == 0 ? m >> (1 + (r >> 24) % 63) : m | kTop);
    }
    case 4: {
      // Only the top width bits are kept: width 3 clears the low 61. A 40-bit by 25-bit product
      // can need 65 bits, one too many, which is a tie.
      const int width = 1 + static_cast<int>((r >> 8) % 40);
      const auto exponent = static_cast<std::uint16_t>(0x3fff - 100 + (r >> 16) % 200);
      return bits(sign | exponent, (random() | kTop) & ~(~std::uint64_t{0} >> width));
    }
    case 5: {
      // A few units of the last place away, or a small multiple.
      const auto step = static_cast<std::int64_t>((r >> 8) % 9) - 4;
      // Unsigned addition wraps, so a step of -4 to 4 works in both directions.
      const std::uint64_t m = other.significand() + static_cast<std::uint64_t>(step);
      const bool subnormal = (other.sign_exponent() & 0x7fff) == 0;
      // The step may have changed the top bit, so it is set again to suit the exponent. An
      // all-ones significand plus 1 wraps to 0 and becomes kTop under the same exponent.
      return bits(other.sign_exponent(), subnormal ? m & ~kTop : m | kTop);
    }
    // The factor is 1 + n * 2^-62 with n from 0 to 63, which is exact in 64 bits.
    case 6: return other * (1 + SoftExtended{static_cast<double>((r >> 8) % 64)} * 0x1p-62);
    // Shifting by 0 to 63 places spreads the integers from full width down to 0 or -1.
    default: return static_cast<std::int64_t>(random()) >> ((r >> 8) % 64);
  }
}

TEST(SoftExtendedAgreement, RandomPairsAcrossTheRange) {
  // The fixed seed makes a reported pair number repeatable.
  std::mt19937_64 random(20);
  SoftExtended previous = 1;
  for (int i = 0; i < 1000000; ++i) {
    const SoftExtended a = random_operand(random, previous);
    const SoftExtended b = random_operand(random, a);
    ASSERT_TRUE(agree(a, b)) << "pair " << i;
    // Odd rounds pass on the difference and even rounds the quotient, so later operands can be
    // neighbours of computed results.
    previous = (i & 1) != 0 ? a - b : a / b;
    // An infinity or NaN passed on would only breed more of them in the neighbour cases, so b
    // takes its place.
    if (!is_finite(previous)) previous = b;
  }
}

#endif

}  // namespace
}  // namespace lpplot
