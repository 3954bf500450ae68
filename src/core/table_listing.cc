#include "core/table_listing.h"

#include <array>
#include <string_view>

#include "record_io/table_records.h"

namespace lpplot {

namespace {

// The records of many points are gathered and handed to a disk file
// together, which writes them exactly as one statement at a time would; the
// console takes each point's statement on its own.
constexpr std::size_t kBatchSize = 8192;

}  // namespace

Status list_table(const RunValues& values, OutputDestination& destination) {
  const int32_t curves = values.curve_count();
  const std::size_t point_length = free_format_length(static_cast<std::size_t>(curves) + 1);
  std::array<float, kCurveCapacity + 1> point_values;
  std::array<char, kBatchSize> batch;
  const std::size_t room =
      destination.writes_each_statement_at_once() ? point_length : batch.size();
  std::size_t used = 0;
  for (int32_t i = 1; i <= values.point_count(); ++i) {
    if (used + point_length > room) {
      if (Status s = destination.write_records(std::string_view(batch.data(), used)); !s.ok()) {
        return s;
      }
      used = 0;
    }
    // One free-format statement per point: X, then its Y values.
    point_values[0] = values.x(i);
    for (int32_t k = 1; k <= curves; ++k)
      point_values[static_cast<std::size_t>(k)] = values.y(k, i);
    used += put_free_format_records(std::span<const float>(point_values.data(), curves + 1),
                                    batch.data() + used);
  }
  if (used == 0) return Status::Ok();
  return destination.write_records(std::string_view(batch.data(), used));
}

}  // namespace lpplot
