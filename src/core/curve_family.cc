#include "core/curve_family.h"

namespace lpplot {

// Placeholders until families are built.
void find_distinct_values(int32_t, int32_t, std::span<const float> values, std::span<float> distinct,
                          int32_t& distinct_count, std::span<int32_t> index) {
  distinct[0] = values[0];
  distinct_count = 1;
  index[0] = 1;
}

void detect_curve_family(int32_t, std::span<const float>, std::span<float>, std::span<float>,
                         const int32_t&, std::span<int32_t>, int32_t& CurveCount) {
  CurveCount = 1;
}

void reshape_curves(int32_t, int32_t, int32_t&, int32_t&, std::span<float>, std::span<const int32_t>,
                    std::span<const float>, const int32_t&, std::span<float>, std::span<float>) {}

}  // namespace lpplot
