#include "core/table_listing.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "record_io/table_records.h"

namespace lpplot {

namespace {

constexpr int32_t kCurveSlots = 10;  // Y values of one point stand in a run of ten elements

// The records of many points are gathered and handed to a disk file
// together, which writes them exactly as one statement at a time would; the
// console takes each point's statement on its own.
constexpr std::size_t kBatchSize = 8192;

}  // namespace

Status list_table(const int32_t& RowCount, const int32_t& y_count, std::span<const float> XValues,
                  std::span<const float> DataMatrix, OutputDestination& destination) {
  const int32_t curves = std::clamp<int32_t>(y_count, 0, kCurveSlots);
  const int64_t points = std::min<int64_t>({RowCount, static_cast<int64_t>(XValues.size()),
                                            static_cast<int64_t>(DataMatrix.size()) / kCurveSlots});
  const std::size_t point_length = free_format_length(static_cast<std::size_t>(curves) + 1);
  std::array<float, kCurveSlots + 1> values;
  std::array<char, kBatchSize> batch;
  const std::size_t room = writes_each_statement_at_once(destination) ? point_length : batch.size();
  std::size_t used = 0;
  for (int64_t i = 0; i < points; ++i) {
    if (used + point_length > room) {
      if (Status s = write_records(destination, std::string_view(batch.data(), used)); !s.ok()) {
        return s;
      }
      used = 0;
    }
    // One free-format statement per point: X, then its Y values.
    values[0] = XValues[i];
    const float* const point = DataMatrix.data() + i * kCurveSlots;
    std::copy(point, point + curves, values.begin() + 1);
    used += put_free_format_records(std::span<const float>(values.data(), curves + 1),
                                    batch.data() + used);
  }
  if (used == 0) return Status::Ok();
  return write_records(destination, std::string_view(batch.data(), used));
}

}  // namespace lpplot
