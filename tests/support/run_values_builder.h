// Building a run's values from lists of numbers, for tests, fuzz targets and
// benchmarks.
#ifndef LPPLOT_TESTS_SUPPORT_RUN_VALUES_BUILDER_H_
#define LPPLOT_TESTS_SUPPORT_RUN_VALUES_BUILDER_H_

#include <vector>

#include "base/run_values.h"

namespace lpplot {

// The run's values of the points x(i) = xs[i - 1] with
// y(k, i) = curves[k - 1][i - 1]: the point count is xs.size(), the curve
// count curves.size(), and every other entry is 0.
// REQUIRES: xs.size() <= kPointCapacity, curves.size() <= kCurveCapacity,
// each curve holds xs.size() values.
RunValuesPtr run_values_of(const std::vector<float>& xs,
                           const std::vector<std::vector<float>>& curves);

}  // namespace lpplot

#endif  // LPPLOT_TESTS_SUPPORT_RUN_VALUES_BUILDER_H_
