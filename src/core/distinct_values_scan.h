// The plain way of finding the distinct values of a column: every value is
// compared with the distinct values found so far, in order. It is quadratic
// in the worst case; find_distinct_values (curve_family.h) gives the same
// result in linear expected time. This one is kept as the reference the fast
// one is tested and measured against, and as its fallback for columns longer
// than its table.
#ifndef LPPLOT_CORE_DISTINCT_VALUES_SCAN_H_
#define LPPLOT_CORE_DISTINCT_VALUES_SCAN_H_

#include <cstdint>
#include <span>

namespace lpplot {

// Same contract as find_distinct_values: fills distinct(1..D) with the
// distinct values of values(1..count) in order of first appearance, two
// values being the same when they compare equal as floats (so zero equals
// negative zero, and a NaN equals nothing, not even itself), sets index(i)
// so that values(i) equals distinct(index(i)), and returns D. distinct(1) =
// values(1) and D = 1 whatever count is.
// REQUIRES: the spans hold max(count, 1) elements; `values` does not
// overlap `distinct`.
inline int32_t find_distinct_values_by_scan(int32_t count, std::span<const float> values,
                                            std::span<float> distinct, std::span<int32_t> index) {
  int32_t found = 1;
  distinct[0] = values[0];
  index[0] = 1;
  for (int32_t i = 1; i < count; ++i) {
    const float v = values[i];
    int32_t j = 0;
    while (j < found && !(distinct[j] == v)) ++j;
    if (j == found) distinct[found++] = v;
    index[i] = j + 1;
  }
  return found;
}

}  // namespace lpplot

#endif  // LPPLOT_CORE_DISTINCT_VALUES_SCAN_H_
