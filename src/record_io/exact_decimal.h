// Decimal rounding of reals decided from their exact value. Every float and
// every extended value is a binary fraction m * 2^k, so its decimal expansion
// ends (a float's after at most 112 significant digits), and a half can be
// told apart from a value just below or above it. Rounding is always to a
// number of significant digits, halves away from zero.
#ifndef LPPLOT_RECORD_IO_EXACT_DECIMAL_H_
#define LPPLOT_RECORD_IO_EXACT_DECIMAL_H_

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

// For every float the same result as round_decimal(magnitude, 7), the
// rounding of the free-format rendering: one multiplication and one shift
// taken from a table by the float's binary exponent for magnitudes from
// about 1e-12 up to 1e8, and round_decimal beyond them.
RoundedDecimal round_to_seven_digits(float magnitude);

}  // namespace lpplot

#endif  // LPPLOT_RECORD_IO_EXACT_DECIMAL_H_
