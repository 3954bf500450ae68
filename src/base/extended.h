// Reals are 4-byte floats; the plot's arithmetic is carried in the x87
// 80-bit extended format (64-bit significand) and rounded to a float only
// where a value is stored. `long double` is that format on x86 Linux; the
// build refuses any platform where it is not, rather than plot differently.
#ifndef LPPLOT_BASE_EXTENDED_H_
#define LPPLOT_BASE_EXTENDED_H_

#include <limits>

namespace lpplot {

using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64 &&
                  std::numeric_limits<Extended>::max_exponent == 16384,
              "lpplot needs long double to be the x87 80-bit extended format "
              "(64-bit significand); this platform's long double is different");

}  // namespace lpplot

#endif  // LPPLOT_BASE_EXTENDED_H_
