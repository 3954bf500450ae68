// Decimal rounding of reals decided from their exact value. Every float and
// every extended value is a binary fraction m * 2^k, so its decimal expansion
// ends (a float's after at most 112 significant digits), and a half can be
// told apart from a value just below or above it. Rounding is always to a
// number of significant digits, halves away from zero.
#ifndef LPPLOT_RECORD_IO_EXACT_DECIMAL_H_
#define LPPLOT_RECORD_IO_EXACT_DECIMAL_H_

#include <array>
#include <bit>
#include <cstdint>

#include "base/extended.h"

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

// How round_to_seven_digits finds floor(magnitude * 10^j), the eight leading
// digits, for the floats of one binary exponent: (m * multiplier) >> shift,
// with m the 24-bit significand. Index 0 serves the significands below
// `threshold`, whose decimal exponent is `exponent`; index 1 those from it on,
// one decimal exponent higher (a threshold of 2^24 means none). A binade with
// a multiplier of 0 takes round_decimal. Exposed only so that the rounding
// can be inlined where each value of a table is written.
struct SevenDigitStep {
  std::uint64_t multiplier[2];
  std::uint32_t threshold;
  std::uint8_t shift[2];
  std::int8_t exponent;
};
extern const std::array<SevenDigitStep, 256> kSevenDigitSteps;

// For every float the same result as round_decimal(magnitude, 7), the
// rounding of the free-format rendering: one multiplication and one shift
// taken from a table by the float's binary exponent for magnitudes from
// about 1e-10 up to 6e7, and round_decimal beyond them.
inline RoundedDecimal round_to_seven_digits(float magnitude) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(magnitude) & 0x7fffffffu;
  const SevenDigitStep& step = kSevenDigitSteps[bits >> 23];
  if (step.multiplier[0] == 0) [[unlikely]]
    return round_decimal(magnitude, 7);
  const std::uint32_t m = (bits & 0x7fffffu) | 0x800000u;
  const unsigned up = m >= step.threshold ? 1 : 0;
  // Eight digits exactly, 10^7 <= eight < 10^8: the threshold picks the
  // scale by the exact decimal exponent, and the eighth digit alone decides
  // the rounding, 5 or more up, halves included.
  const std::uint64_t eight = (m * step.multiplier[up]) >> step.shift[up];
  auto kept = static_cast<std::uint32_t>((eight + 5) / 10);
  int exponent = step.exponent + static_cast<int>(up);
  if (kept == 10000000) [[unlikely]] {
    kept = 1000000;
    ++exponent;
  }
  return {kept, exponent};
}

}  // namespace lpplot

#endif  // LPPLOT_RECORD_IO_EXACT_DECIMAL_H_
