#include "core/column_extraction.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <span>
#include <utility>

#include "core/data_file_reader.h"
#include "core/value_reader.h"

namespace lpplot {

namespace {

// Where the value of column `column` of the row just read stands: its
// element, found once for a run rather than once a row. A column outside
// the row (below 1, or beyond the 100 numbers a row holds) names no value:
// it reads as 0, like a column no read fills, so that any column the
// command line names is a valid request.
const float* column_source(const RowBuffer& row, int32_t column) {
  static constexpr float kNoColumn = 0.0f;
  if (column < 1 || column > kRowCapacity) return &kNoColumn;
  return &row[static_cast<std::size_t>(column) - 1];
}

// The columns that a value is taken from: the highest column of the row that
// the request names, 0 when it names none. The values after it are only
// judged, not converted, which changes nothing but the time a read takes.
int32_t columns_used(const PlotRequest& request, int32_t width) {
  int32_t used = 0;
  const auto use = [&](int32_t column) {
    if (column >= 1 && column <= width && column > used) used = column;
  };
  use(request.x_column);
  for (int32_t k = 0; k < request.y_count; ++k) use(request.y_columns[static_cast<std::size_t>(k)]);
  use(request.curve_column);
  return used;
}

// Which of the first `used` columns of the row the request takes values
// from: the others are only judged. Empty when it takes all of them, which
// needs no look at each value's column.
struct StoredColumns {
  std::array<bool, kRowCapacity> columns{};
  std::size_t count = 0;  // the columns up to the highest used one
  std::size_t width = 0;  // the values a row is read as

  std::span<const bool> marks() const {
    if (std::all_of(columns.begin(), columns.begin() + static_cast<std::ptrdiff_t>(count),
                    [](bool c) { return c; })) {
      return {};
    }
    return std::span<const bool>(columns).first(width);
  }
};

StoredColumns stored_columns(const PlotRequest& request, int32_t width) {
  StoredColumns stored;
  stored.count = static_cast<std::size_t>(columns_used(request, width));
  stored.width = static_cast<std::size_t>(width);
  const auto mark = [&](int32_t column) {
    if (column >= 1 && column <= width) stored.columns[static_cast<std::size_t>(column) - 1] = true;
  };
  mark(request.x_column);
  for (int32_t k = 0; k < request.y_count; ++k)
    mark(request.y_columns[static_cast<std::size_t>(k)]);
  mark(request.curve_column);
  return stored;
}

}  // namespace

StatusOr<RunValuesPtr> extract_columns(const DataFile& data_file, const DataFileCounts& counts,
                                       const PlotRequest& request) {
  assert(counts.row_count >= 0 && counts.row_count <= kPointCapacity);
  assert(counts.column_count >= 0 && counts.column_count <= kRowCapacity);
  assert(request.y_count >= 1 && request.y_count <= kCurveCapacity);
  StatusOr<DataPass> pass = start_pass(data_file);
  if (!pass.ok()) return pass.status();
  TextReader& reader = pass.value().reader();
  RunValuesPtr run_values = new_run_values();
  RunValues& values = *run_values;
  // At most kPointCapacity, so it fits the points' own count.
  const auto row_count = static_cast<int32_t>(counts.row_count);
  values.set_point_count(row_count);
  values.set_curve_count(request.y_count);
  RowBuffer row = counts.first_row;

  const int32_t width = counts.column_count;
  const StoredColumns stored = stored_columns(request, width);
  const std::span<float> read_into = std::span<float>(row).first(stored.count);
  ReadOptions options;
  options.stored = stored.marks();
  const bool keyed = request.curve_column != 0;
  const int32_t curves = request.y_count;
  std::array<const float*, kCurveCapacity> y_sources{};
  for (int32_t k = 1; k <= curves; ++k) {
    y_sources[static_cast<std::size_t>(k - 1)] =
        column_source(row, request.y_columns[static_cast<std::size_t>(k - 1)]);
  }
  // Y columns that stand side by side in the row, as they mostly do, are
  // copied as one block: the same values, element for element.
  const int32_t first_y = request.y_columns[0];
  // (Written so that no column number, however large, overflows the test.)
  bool adjacent_y_columns = first_y >= 1 && first_y <= kRowCapacity - (curves - 1);
  for (int32_t k = 1; k < curves; ++k) {
    adjacent_y_columns =
        adjacent_y_columns && request.y_columns[static_cast<std::size_t>(k)] == first_y + k;
  }
  const float* const x_source = column_source(row, request.x_column);
  const float* const key_source = column_source(row, request.curve_column);
  const bool x_from_column = request.x_column != 0;
  // Row i's X and key go to element i - 1; the choices above are made once,
  // not again for every row.
  float* const xs = values.x_values().data();
  float* const keys = values.curve_keys().data();
  for (int32_t i = 1; i <= row_count; ++i) {
    // Nothing is read after the last row, so the rest of its line, which
    // the count has read already, is not read again.
    if (i == row_count) options.rest = LineRest::kLeaveUnread;
    const ReadResult result = read_values(reader, width, read_into, options);
    if (result.outcome != ReadOutcome::kDone) return Status::Fatal(read_failure(data_file, result));
    xs[i - 1] = x_from_column ? *x_source : static_cast<float>(i);
    const std::span<float, kCurveCapacity> ys = values.point_y_values(i);
    if (curves == 1) {
      // One Y column, as a family has: a copy of one value needs no block.
      ys[0] = *y_sources[0];
    } else if (adjacent_y_columns) {
      std::copy_n(y_sources[0], curves, ys.begin());
    } else {
      for (std::size_t k = 0; k < static_cast<std::size_t>(curves); ++k) ys[k] = *y_sources[k];
    }
    if (keyed) keys[i - 1] = *key_source;
  }
  return run_values;
}

UsedColumns used_columns(const PlotRequest& request) {
  UsedColumns used;
  used.x_from_column = request.x_column != 0;
  if (used.x_from_column) used.columns.push_back(request.x_column);
  used.curves = request.y_count;
  for (int32_t k = 0; k < request.y_count; ++k) {
    used.columns.push_back(request.y_columns[static_cast<std::size_t>(k)]);
  }
  used.keyed = request.curve_column != 0;
  if (used.keyed) used.columns.push_back(request.curve_column);
  return used;
}

ClassicRows::ClassicRows(const DataFile& data_file, const DataFileCounts& counts,
                         const PlotRequest& request)
    : data_file_(data_file), counts_(counts) {
  for (const int32_t column : used_columns(request).columns) {
    sources_.push_back(column_source(row_, column));
  }
  read_width_ = static_cast<std::size_t>(columns_used(request, counts.column_count));
}

Status ClassicRows::start_pass() {
  row_ = counts_.first_row;
  rows_left_ = counts_.row_count;
  StatusOr<DataPass> pass = lpplot::start_pass(data_file_);
  if (!pass.ok()) return pass.status();
  pass_.emplace(std::move(pass.value()));
  return Status::Ok();
}

RowRead ClassicRows::next_row(std::span<float> values) {
  if (rows_left_ == 0) return RowRead::kEnd;
  --rows_left_;
  const ReadResult result =
      read_values(pass_->reader(), counts_.column_count, std::span<float>(row_).first(read_width_));
  if (result.outcome != ReadOutcome::kDone) {
    failure_ = Status::Fatal(read_failure(data_file_, result));
    return RowRead::kFailed;
  }
  for (std::size_t u = 0; u < values.size(); ++u) values[u] = *sources_[u];
  return RowRead::kRow;
}

}  // namespace lpplot
