#include "core/table_listing.h"

#include <algorithm>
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

TableWriter::TableWriter(int32_t curve_count, OutputDestination& destination)
    : curves_(curve_count),
      destination_(destination),
      point_length_(free_format_length(static_cast<std::size_t>(curve_count) + 1)),
      room_(destination.writes_each_statement_at_once() ? point_length_ : kBatchSize) {}

Status TableWriter::add(float x, std::span<const float> ys) {
  if (used_ + point_length_ > room_) {
    if (Status s = destination_.write_records(std::string_view(batch_.data(), used_)); !s.ok()) {
      return s;
    }
    used_ = 0;
  }
  point_values_[0] = x;
  std::copy_n(ys.begin(), curves_, point_values_.begin() + 1);
  used_ += put_free_format_records(
      std::span<const float>(point_values_.data(), static_cast<std::size_t>(curves_) + 1),
      batch_.data() + used_);
  return Status::Ok();
}

Status TableWriter::finish() {
  if (used_ == 0) return Status::Ok();
  const std::size_t used = used_;
  used_ = 0;
  return destination_.write_records(std::string_view(batch_.data(), used));
}

}  // namespace lpplot
