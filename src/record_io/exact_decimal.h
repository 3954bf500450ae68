// Decimal rounding of reals decided from their exact value. Every float and
// every extended value is a binary fraction m * 2^k, so its decimal expansion
// ends (a float's after at most 112 significant digits), and a half can be
// told apart from a value just below or above it. Rounding is always to a
// number of significant digits, halves away from zero.
#ifndef LPPLOT_RECORD_IO_EXACT_DECIMAL_H_
#define LPPLOT_RECORD_IO_EXACT_DECIMAL_H_

#include <array>
#include <cstdint>

#include "base/extended.h"
#include "base/library_compat.h"

namespace lpplot {

// A magnitude rounded to `count` significant digits: about
// 0.d1 d2 ... d_count * 10^exponent, where `digits` holds d1 .. d_count as one
// integer (10^(count-1) <= digits < 10^count). Zero is {0, 0}.
struct RoundedDecimal {
  std::uint32_t digits;
  int exponent;

  bool operator==(const RoundedDecimal&) const = default;
};

inline constexpr int kMaxRoundedDigits = 9;

// `magnitude` rounded to `count` significant digits, 1 <= count <=
// kMaxRoundedDigits: rounded up when the digit after the last kept one is 5 or
// more in the exact expansion, cut otherwise; a carry past the first digit
// gives 10^(count-1) and raises the exponent by one. Works for every finite
// value, subnormals and the extremes of the extended range included. The sign
// is ignored. A value that is not finite, or a count out of range, gives {0, 0}.
RoundedDecimal round_decimal(Extended magnitude, int count);

// For every float the same result as round_decimal(Extended(magnitude),
// count), found with a few 64-bit integer operations for the magnitudes data
// usually have (about 1e-9 to 1e22) and by the full expansion otherwise.
RoundedDecimal round_decimal(float magnitude, int count);

// How leading_eight_digits finds floor(magnitude * 10^j), the eight leading
// digits: (m * multiplier) >> shift, with m the 24-bit significand, and the
// decimal exponent of the result. A multiplier of 0 means no such road.
struct EightDigitScale {
  std::uint64_t multiplier;
  std::uint32_t shift;
  std::int32_t exponent;
};

// The scales of every binary exponent (the biased exponent of a float):
// scales[2 * biased] serves the significands below thresholds[biased],
// scales[2 * biased + 1] those from it on, whose decimal exponent is one
// higher (a threshold of 2^24 means none). Exposed only so that the
// rounding can be inlined where each value of a table is written.
struct EightDigitScales {
  std::array<std::uint32_t, 256> thresholds;
  std::array<EightDigitScale, 512> scales;
};
extern const EightDigitScales kEightDigitScales;

// The first eight significant digits of a magnitude, cut (not rounded):
// about 0.d1 .. d8 * 10^exponent, 10^7 <= digits < 10^8. Digits 0 mean that
// the table has no road for the float's binade.
struct LeadingDigits {
  std::uint32_t digits;
  int exponent;
};

// The leading eight digits of `magnitude` (the sign is ignored) by one
// multiplication and one shift taken from the table, for magnitudes from
// about 1e-10 up to 6e7; digits 0 for zero, subnormals, non-finite values
// and magnitudes beyond those.
inline LeadingDigits leading_eight_digits(float magnitude) {
  const std::uint32_t bits = bit_cast<std::uint32_t>(magnitude) & 0x7fffffffu;
  const std::uint32_t biased = bits >> 23;
  const std::uint32_t m = (bits & 0x7fffffu) | 0x800000u;
  const std::uint32_t up = m >= kEightDigitScales.thresholds[biased] ? 1 : 0;
  const EightDigitScale& scale = kEightDigitScales.scales[2 * biased + up];
  // Exactly floor(magnitude * 10^j) for the j that gives eight digits: the
  // threshold picks the scale by the exact decimal exponent. A binade with
  // no road has multipliers 0, so its digits are 0.
  const auto digits = static_cast<std::uint32_t>((m * scale.multiplier) >> scale.shift);
  return {digits, scale.exponent};
}

// For every float the same result as round_decimal(magnitude, 7), the
// rounding of the free-format rendering: leading_eight_digits where it has
// a road, round_decimal beyond it.
inline RoundedDecimal round_to_seven_digits(float magnitude) {
  const LeadingDigits lead = leading_eight_digits(magnitude);
  if (lead.digits == 0) [[unlikely]]
    return round_decimal(magnitude, 7);
  // The eighth digit alone decides: 5 or more rounds up, halves included.
  auto kept = (lead.digits + 5) / 10;
  int exponent = lead.exponent;
  if (kept == 10000000) [[unlikely]] {
    kept = 1000000;
    ++exponent;
  }
  return {kept, exponent};
}

}  // namespace lpplot

#endif  // LPPLOT_RECORD_IO_EXACT_DECIMAL_H_
