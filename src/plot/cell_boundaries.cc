#include "plot/cell_boundaries.h"

#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <limits>

#include "base/library_compat.h"

namespace lpplot {

// Why the boundaries give the formula's cells.
//
// With a finite minimum and a finite positive divisor, the formula is a
// non-decreasing function of the value over all floats, infinities
// included: the value is exact in extended precision, and each step after
// it (subtracting the minimum, dividing by the positive divisor, adding the
// bias, each correctly rounded; truncating; clamping) never maps a larger
// input to a smaller result. -0 and +0 get the same cell (their offsets
// differ at most in sign, and the bias makes them equal). -infinity goes to
// lo and +infinity to hi, and a NaN goes to lo.
//
// So for each c in lo+1..hi, the floats whose cell is c or higher are
// exactly those at or above one float, lower(c): the first float in order
// whose cell is c or higher. It is found by searching the ordered floats
// with the formula itself, which makes it the formula's boundary whatever
// the extended type is: the x87 long double or the software type, which
// round alike. The boundaries do not decrease with c.
//
// The cell of a value v (not a NaN) is then lo plus the number of
// boundaries at or below v. The walk in cell() finds that number from any
// starting cell in lo..hi: the first loop stops at the first c with
// v < lower(c + 1) (lower(hi + 1) is a NaN, which no comparison passes); if
// it moved, v >= lower(c) holds and the second loop does nothing; if not,
// the second loop stops at the first c with v >= lower(c) (lower(lo) is
// -infinity), and v < lower(c + 1) still holds, since it held one cell
// higher. Either way lower(c) <= v < lower(c + 1), which is the cell. A NaN
// passes no comparison, and its estimate is lo, its cell by the formula.
// The estimate in doubles only decides how far the walk goes: for ordinary
// data it is the cell or a neighbour, one or two comparisons.

namespace {

// The floats in order as integers: -infinity < ... < -0 < +0 < ... <
// +infinity map to increasing keys. NaNs are never keys.
int64_t order_key(float value) {
  const auto bits = bit_cast<uint32_t>(value);
  const int64_t magnitude = bits & 0x7fffffffu;
  return (bits >> 31) != 0 ? -1 - magnitude : magnitude;
}

float float_of_key(int64_t key) {
  const uint32_t bits =
      key >= 0 ? static_cast<uint32_t>(key) : (0x80000000u | static_cast<uint32_t>(-1 - key));
  return bit_cast<float>(bits);
}

// The first float whose cell is `cell` or higher, searched from the float
// `guess` outward in doubling strides, then by halving.
float lower_boundary(const AxisCells& axis, int32_t cell, float guess) {
  auto reaches = [&](int64_t key) { return cell_by_formula(axis, float_of_key(key)) >= cell; };
  // -infinity's cell is lo, below `cell`; +infinity's is hi, not below it.
  int64_t below = order_key(-std::numeric_limits<float>::infinity());
  int64_t at_or_above = order_key(std::numeric_limits<float>::infinity());
  const int64_t start = order_key(guess);
  if (reaches(start)) {
    at_or_above = start;
    for (int64_t stride = 1; at_or_above - stride > below; stride *= 2) {
      if (!reaches(at_or_above - stride)) {
        below = at_or_above - stride;
        break;
      }
      at_or_above -= stride;
    }
  } else {
    below = start;
    for (int64_t stride = 1; below + stride < at_or_above; stride *= 2) {
      if (reaches(below + stride)) {
        at_or_above = below + stride;
        break;
      }
      below += stride;
    }
  }
  while (at_or_above - below > 1) {
    const int64_t middle = below + (at_or_above - below) / 2;
    if (reaches(middle)) {
      at_or_above = middle;
    } else {
      below = middle;
    }
  }
  return float_of_key(at_or_above);
}

}  // namespace

int32_t cell_by_formula(const AxisCells& axis, float value) {
  const Extended position =
      (static_cast<Extended>(value) - axis.min) / axis.divisor + static_cast<Extended>(axis.bias);
  // The clamp comes before the conversion, so no out-of-range value is
  // converted, and a NaN goes to lo.
  if (!(position >= axis.lo)) return axis.lo;
  if (position >= axis.hi) return axis.hi;
  return static_cast<int32_t>(position);
}

bool boundaries_apply(const AxisCells& axis) {
  return std::isfinite(axis.min) && std::isfinite(axis.divisor) && axis.divisor > 0;
}

CellBoundaries::CellBoundaries(const AxisCells& axis)
    : scale_(1.0 / static_cast<double>(axis.divisor)),
      shift_(axis.bias - static_cast<double>(axis.min) * scale_),
      lo_(axis.lo),
      hi_(axis.hi) {
  assert(boundaries_apply(axis));
  assert(0 <= axis.lo && axis.lo < axis.hi && axis.hi <= kGridColumns);
  const auto lo = static_cast<std::size_t>(axis.lo);
  const auto hi = static_cast<std::size_t>(axis.hi);
  lower_[lo] = -std::numeric_limits<float>::infinity();
  for (std::size_t c = lo + 1; c <= hi; ++c) {
    // Where cell c begins by the formula, near enough to start the search.
    const double guess =
        axis.min + (static_cast<double>(c) - axis.bias) * static_cast<double>(axis.divisor);
    const float start = static_cast<float>(std::fmin(std::fmax(guess, -FLT_MAX), FLT_MAX));
    lower_[c] = lower_boundary(axis, static_cast<int32_t>(c), start);
  }
  lower_[hi + 1] = std::numeric_limits<float>::quiet_NaN();
}

}  // namespace lpplot
