#include "record_io/exact_decimal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "base/library_compat.h"

namespace lpplot {
namespace {

TEST(RoundDecimal, ExtendedValues) {
  struct Case {
    Extended value;
    int count;
    RoundedDecimal expected;
  };
  // Expected digits read off the exact expansions in the comments.
  const Case cases[] = {
      {0.8125, 3, {813, 0}},        // 0.8125
      {-0.8125, 3, {813, 0}},       // the sign is ignored
      {0x1p-11, 7, {4882813, -3}},  // 0.00048828125
      {9.5, 1, {1, 2}},             // carry past the first digit
      {0.5, 1, {5, 0}},
      {1.0, 9, {100000000, 1}},
      {0x1p64, 9, {184467441, 20}},                                        // 18446744073709551616
      {static_cast<Extended>(FLT_MAX), 9, {340282347, 39}},                // 340282346638...
      {std::numeric_limits<Extended>::max(), 7, {1189731, 4933}},          // 1.18973149535...E+4932
      {std::numeric_limits<Extended>::min(), 9, {336210314, -4931}},       // 3.3621031431...E-4932
      {std::numeric_limits<Extended>::denorm_min(), 7, {3645200, -4950}},  // 3.6451995318...E-4951
      {0.0, 3, {0, 0}},
      {-0.0, 7, {0, 0}},
      {1.0, 0, {0, 0}},
      {1.0, kMaxRoundedDigits + 1, {0, 0}},
      {std::numeric_limits<Extended>::infinity(), 3, {0, 0}},
      {std::numeric_limits<Extended>::quiet_NaN(), 3, {0, 0}},
  };
  for (const Case& c : cases) {
    const RoundedDecimal got = round_decimal(c.value, c.count);
    EXPECT_EQ(got, c.expected) << "value " << c.value << " count " << c.count << ": got "
                               << got.digits << "e" << got.exponent;
  }
}

// The rounding of a decimal integer string `digits` times 10^-scale, done
// digit by digit on the text.
RoundedDecimal round_text(const std::string& digits, int scale, int count) {
  std::string kept = digits.substr(0, static_cast<std::size_t>(count));
  kept.resize(static_cast<std::size_t>(count), '0');
  std::uint64_t value = std::stoull(kept);
  int exponent = static_cast<int>(digits.size()) - scale;
  if (digits.size() > static_cast<std::size_t>(count) &&
      digits[static_cast<std::size_t>(count)] >= '5') {
    ++value;
    if (std::to_string(value).size() > static_cast<std::size_t>(count)) {
      value /= 10;
      ++exponent;
    }
  }
  return {static_cast<std::uint32_t>(value), exponent};
}

// Values a * 2^-n with a * 5^n below 2^64 have the decimal expansion
// a * 5^n * 10^-n, and a * 2^n below 2^64 is its own expansion; both are
// written by std::to_string, independent of the limb arithmetic.
TEST(RoundDecimal, ExtendedValuesWithAShortExpansion) {
  std::mt19937_64 random(20240607);
  std::uint64_t pow5[28] = {1};
  for (int n = 1; n < 28; ++n) pow5[n] = pow5[n - 1] * 5;
  int checked = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    const int width = 1 + static_cast<int>(random() % 64);
    const std::uint64_t a = (random() >> (64 - width)) | 1;
    for (int n = 0; n < 64; ++n) {
      for (const bool fraction : {false, true}) {
        if (n == 0 && fraction) continue;
        std::string digits;
        Extended value = 0;
        if (fraction) {
          if (n >= 28 || a > std::numeric_limits<std::uint64_t>::max() / pow5[n]) continue;
          digits = std::to_string(a * pow5[n]);
          value = static_cast<Extended>(a) / static_cast<Extended>(std::uint64_t{1} << n);
        } else {
          if (std::bit_width(a) + n > 64) continue;
          digits = std::to_string(a << n);
          value = static_cast<Extended>(a) * static_cast<Extended>(std::uint64_t{1} << n);
        }
        const int scale = fraction ? n : 0;
        for (const int count : {1, 3, 7, 9}) {
          const RoundedDecimal expected = round_text(digits, scale, count);
          const RoundedDecimal got = round_decimal(value, count);
          ASSERT_EQ(got, expected) << digits << "e-" << scale << " count " << count << ": got "
                                   << got.digits << "e" << got.exponent;
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 200000);
}

// With 111 digits after the point the scientific text holds every digit
// of a float's expansion, so it can be rounded directly.
TEST(RoundDecimal, FloatsAgainstTheirFullExpansionFromToChars) {
  for (std::uint32_t bits = 1; bits < 0x7f800000u; bits += 16411) {
    const float value = bit_cast<float>(bits);
    const std::string written = scientific_text(static_cast<double>(value), 111);
    const std::size_t e = written.find('e');
    const std::string digits = written.substr(0, 1) + written.substr(2, e - 2);
    const int scale = static_cast<int>(digits.size()) - std::stoi(written.substr(e + 1)) - 1;
    for (const int count : {3, 7}) {
      const RoundedDecimal got = round_decimal(static_cast<Extended>(value), count);
      ASSERT_EQ(got, round_text(digits, scale, count))
          << written << " count " << count << ": got " << got.digits << "e" << got.exponent;
    }
  }
}

// The integer roads for floats must agree with the full expansion everywhere:
// the general one for both counts the renderings use, the table one for 7.
::testing::AssertionResult float_roads_agree(std::uint32_t bits) {
  const float value = bit_cast<float>(bits);
  for (const int count : {3, 7, 0}) {
    const RoundedDecimal fast =
        count == 0 ? round_to_seven_digits(value) : round_decimal(value, count);
    const int digits = count == 0 ? 7 : count;
    const RoundedDecimal exact = round_decimal(static_cast<Extended>(value), digits);
    if (fast != exact) {
      return ::testing::AssertionFailure()
             << "bits 0x" << std::hex << bits << std::dec << " value " << value << " count "
             << digits << (count == 0 ? " (table road)" : "") << ": " << fast.digits << "e"
             << fast.exponent << " against " << exact.digits << "e" << exact.exponent;
    }
  }
  return ::testing::AssertionSuccess();
}

// Checks every float whose bit pattern lies in [first, last).
::testing::AssertionResult float_roads_agree_in(std::uint32_t first, std::uint32_t last) {
  for (std::uint32_t bits = first; bits < last; ++bits) {
    if (auto result = float_roads_agree(bits); !result) return result;
  }
  return ::testing::AssertionSuccess();
}

std::uint32_t bits_of(float value) { return bit_cast<std::uint32_t>(value); }

TEST(RoundDecimalFloatRoad, StrideThroughEveryBinade) {
  for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 2053)
    ASSERT_TRUE(float_roads_agree(bits));
}

// Where the decimal exponent changes, and where the free form switches at 1
// and at 10^7.
TEST(RoundDecimalFloatRoad, AroundEveryPowerOfTen) {
  for (int e = -45; e <= 38; ++e) {
    const std::uint32_t centre = bits_of(std::pow(10.0f, static_cast<float>(e)));
    const std::uint32_t half_width = (e == 0 || e == 7) ? 1u << 18 : 1u << 12;
    const std::uint32_t first = centre > half_width ? centre - half_width : 0;
    ASSERT_TRUE(float_roads_agree_in(first, std::min(centre + half_width, 0x7f800000u)))
        << "10^" << e;
  }
}

// Values whose expansion ends in a 5 right after the kept digits.
TEST(RoundDecimalFloatRoad, HalvesAtTheRoundingDigit) {
  // Whole numbers below 2^16 scaled by 2^-j: 123.5, 0.8125, 12345.125, ...
  for (std::uint32_t i = 1; i < 65536; ++i) {
    for (const int j : {0, 1, 2, 3, 4, 7, 11, 20}) {
      ASSERT_TRUE(float_roads_agree(bits_of(std::ldexp(static_cast<float>(i), -j))));
    }
  }
  // abc5 * 10^t, a float up to t = 5: 1005, ..., 99950000 and beyond.
  for (std::uint32_t lead = 1005; lead < 10000; lead += 10) {
    float value = static_cast<float>(lead);
    for (int t = 0; t <= 5; ++t, value *= 10)
      ASSERT_TRUE(float_roads_agree(bits_of(value))) << lead << "e" << t;
  }
  // Eight-digit whole numbers below 2^24 (16777215, ...) and x.5 near
  // 1234567.5, where the free form keeps 7 digits.
  ASSERT_TRUE(float_roads_agree_in(bits_of(0x1p24f) - (1u << 18), bits_of(0x1p24f)));
  ASSERT_TRUE(
      float_roads_agree_in(bits_of(1234567.5f) - (1u << 17), bits_of(1234567.5f) + (1u << 17)));
}

// The table road takes its multiplier and shift from the binary exponent
// alone, so each binade is checked at both ends, where the decimal exponent
// and the estimate part, and at random patterns between them.
TEST(RoundDecimalFloatRoad, EveryBinadeAtItsEndsAndInside) {
  std::mt19937 random(20261224);
  for (std::uint32_t biased = 1; biased < 255; ++biased) {
    const std::uint32_t first = biased << 23;
    const std::uint32_t last = first + (1u << 23);
    ASSERT_TRUE(float_roads_agree_in(first, first + 1024)) << "biased exponent " << biased;
    ASSERT_TRUE(float_roads_agree_in(last - 1024, last)) << "biased exponent " << biased;
    for (int i = 0; i < 1024; ++i)
      ASSERT_TRUE(float_roads_agree(first + (random() & 0x7fffffu)))
          << "biased exponent " << biased;
  }
}

// Every float whose expansion is a half at the 8th significant digit: an
// 8-digit number ending in 5 times 10^-s, which a float holds only as
// o / 2^s with o odd and o * 5^s of 8 digits. Those and their neighbours,
// just below and just above the half.
TEST(RoundDecimalFloatRoad, HalvesAtTheEighthDigitAndTheirNeighbours) {
  std::uint64_t pow5 = 1;
  int checked = 0;
  for (int s = 0; s <= 11; ++s, pow5 *= 5) {
    const std::uint64_t low = (10000000 + pow5 - 1) / pow5;
    const std::uint64_t high = std::min<std::uint64_t>(100000000 / pow5, 1u << 24);
    // About 20000 halves for each s, all of them where there are fewer.
    const std::uint64_t stride = std::max<std::uint64_t>(2, (high - low) / 20000 | 1) & ~1ull;
    for (std::uint64_t o = low | 1; o < high; o += stride) {
      const float half = std::ldexp(static_cast<float>(o), -s);
      ASSERT_EQ(static_cast<std::uint64_t>(std::ldexp(half, s)), o);
      const std::uint32_t bits = bits_of(half);
      ASSERT_TRUE(float_roads_agree_in(bits - 1, bits + 2)) << o << " / 2^" << s;
      ++checked;
    }
  }
  EXPECT_GT(checked, 100000);
}

}  // namespace
}  // namespace lpplot
