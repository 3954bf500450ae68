#include "core/table_listing.h"

#include <algorithm>
#include <array>

#include "record_io/free_format.h"

namespace lpplot {

namespace {

constexpr int32_t kCurveSlots = 10;  // Y values of one point stand in a run of ten elements

}  // namespace

Status list_table(const int32_t& RowCount, const int32_t& y_count, std::span<const float> XValues,
                  std::span<const float> DataMatrix, OutputDestination& destination) {
  const int32_t curves = std::clamp<int32_t>(y_count, 0, kCurveSlots);
  const int64_t points = std::min<int64_t>({RowCount, static_cast<int64_t>(XValues.size()),
                                            static_cast<int64_t>(DataMatrix.size()) / kCurveSlots});
  std::array<float, kCurveSlots + 1> values;
  for (int64_t i = 0; i < points; ++i) {
    values[0] = XValues[i];
    const float* const point = DataMatrix.data() + i * kCurveSlots;
    std::copy(point, point + curves, values.begin() + 1);
    if (Status s = write_free_format(destination, std::span<const float>(values.data(), curves + 1));
        !s.ok()) {
      return s;
    }
  }
  return Status::Ok();
}

}  // namespace lpplot
