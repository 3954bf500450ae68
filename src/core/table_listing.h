// The table that replaces the plot on request.
#ifndef LPPLOT_CORE_TABLE_LISTING_H_
#define LPPLOT_CORE_TABLE_LISTING_H_

#include <array>
#include <cstddef>
#include <span>

#include "base/run_values.h"
#include "base/status.h"
#include "record_io/output_destination.h"

namespace lpplot {

// For each point i = 1..point_count, one free-format statement of x(i) and
// y(1..curve_count, i). Nothing when there are no points.
Status list_table(const RunValues& values, OutputDestination& destination);

// The same table written as the points come, for runs with more points
// than they hold: add() each point's X and its curve_count Y values in
// order, then finish(). The records are those list_table writes.
class TableWriter {
 public:
  TableWriter(int32_t curve_count, OutputDestination& destination);
  Status add(float x, std::span<const float> ys);
  Status finish();

 private:
  static constexpr std::size_t kBatchSize = 8192;
  int32_t curves_;
  OutputDestination& destination_;
  std::size_t point_length_;
  std::size_t room_;
  std::size_t used_ = 0;
  std::array<float, kCurveCapacity + 1> point_values_{};
  std::array<char, kBatchSize> batch_;
};

}  // namespace lpplot

#endif  // LPPLOT_CORE_TABLE_LISTING_H_
