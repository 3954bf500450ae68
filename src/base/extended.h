// Reals are 4-byte floats; the plot's arithmetic is carried in the x87
// 80-bit extended format (64-bit significand) and rounded to a float only
// where a value is stored. Where `long double` is that format on an x86-64
// processor it is the implementation; elsewhere, or when the build defines
// LPPLOT_SOFT_EXTENDED, the exact software type is, with the same results.
#ifndef LPPLOT_BASE_EXTENDED_H_
#define LPPLOT_BASE_EXTENDED_H_

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/soft_extended.h"

#if !defined(LPPLOT_SOFT_EXTENDED) && \
    !(defined(__x86_64__) && LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384)
#define LPPLOT_SOFT_EXTENDED 1
#endif

namespace lpplot {

#if defined(LPPLOT_SOFT_EXTENDED)

using Extended = SoftExtended;
inline constexpr bool kNativeExtended = false;

#else

using Extended = long double;
inline constexpr bool kNativeExtended = true;

// The same few operations as the software type offers, on the native one.
inline bool is_nan(Extended v) { return std::isnan(v); }
inline bool is_finite(Extended v) { return std::isfinite(v); }
inline bool sign_bit(Extended v) { return std::signbit(v); }
inline Extended absolute(Extended v) { return std::fabs(v); }

// REQUIRES: `v` is finite and greater than zero.
inline BinaryParts binary_parts(Extended v) {
  int binary_exponent = 0;
  const Extended fraction = std::frexp(v, &binary_exponent);
  // The significand has 64 bits, so fraction * 2^64 is an integer that fits.
  return {static_cast<std::uint64_t>(std::ldexp(fraction, 64)), binary_exponent - 64};
}

#endif

static_assert(std::numeric_limits<Extended>::digits == 64 &&
                  std::numeric_limits<Extended>::max_exponent == 16384,
              "the extended type must have the x87 80-bit format");

}  // namespace lpplot

#endif  // LPPLOT_BASE_EXTENDED_H_
