/*
 * Turns zero-based lists into a run's values, setting both counts and then copying point by point
 * across the curves.
 */
#include "support/run_values_builder.h"

#include <cassert>
#include <cstdint>

namespace lpplot {

RunValuesPtr run_values_of(const std::vector<float>& xs,
                           const std::vector<std::vector<float>>& curves) {
  assert(xs.size() <= kPointCapacity && curves.size() <= kCurveCapacity);
  RunValuesPtr values = new_run_values();
  values->set_curve_count(static_cast<int32_t>(curves.size()));
  values->set_point_count(static_cast<int32_t>(xs.size()));
  for (std::size_t i = 0; i < xs.size(); ++i) {
    // Entries count from 1: xs[0] lands in x(1), curves[1][0] in y(2, 1).
    const auto point = static_cast<int32_t>(i + 1);
    values->x(point) = xs[i];
    for (std::size_t k = 0; k < curves.size(); ++k) {
      // A shorter curve would be read past its end.
      assert(curves[k].size() == xs.size());
      values->y(static_cast<int32_t>(k + 1), point) = curves[k][i];
    }
  }
  return values;
}

}  // namespace lpplot
