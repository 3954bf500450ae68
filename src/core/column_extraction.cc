#include "core/column_extraction.h"

#include <algorithm>

#include "core/data_file_reader.h"
#include "core/value_reader.h"

namespace lpplot {

namespace {

// The value of column `column` of the row just read. A column outside the
// row (below 1, or beyond what the row buffer holds) names no value: it
// reads as 0, like a column no read fills.
float column_value(std::span<const float> row, int32_t column) {
  if (column < 1 || static_cast<std::size_t>(column) > row.size()) return 0.0f;
  return row[static_cast<std::size_t>(column) - 1];
}

}  // namespace

Status extract_columns(const FileRef& data_file, const int32_t& RowCount,
                       const int32_t& ColumnCount, int32_t point_capacity, int32_t row_capacity,
                       int32_t curve_capacity, std::span<float> XValues,
                       std::span<float> DataMatrix, const int32_t& curve_column,
                       std::span<float> RowBuffer, const int32_t& x_column,
                       const std::array<int32_t, 10>& y_columns, std::span<float> CurveKeys,
                       const int32_t& y_count) {
  DataFile file;
  if (Status s = open_data_file(data_file, file); !s.ok()) return s;

  // The driver keeps every count within its capacities; the bounds here
  // only make sure that nothing outside the arrays is ever touched.
  const std::span<float> row = RowBuffer.first(static_cast<std::size_t>(
      std::clamp<int32_t>(row_capacity, 0, static_cast<int32_t>(RowBuffer.size()))));
  const int32_t width = std::clamp<int32_t>(ColumnCount, 0, static_cast<int32_t>(row.size()));
  const int32_t stride = std::max<int32_t>(curve_capacity, 0);
  const int32_t curves = std::clamp<int32_t>(y_count, 0, std::min<int32_t>(stride, 10));
  const int64_t points = std::min<int64_t>(
      {RowCount, point_capacity, static_cast<int64_t>(XValues.size()),
       stride == 0 ? int64_t{0} : static_cast<int64_t>(DataMatrix.size()) / stride});
  const bool keyed = curve_column != 0;
  const int64_t keyed_points = keyed ? std::min<int64_t>(points, CurveKeys.size()) : 0;

  for (int64_t i = 0; i < points; ++i) {
    const ReadResult result = read_values(file.reader(), width, row.first(width));
    if (result.outcome != ReadOutcome::kDone) return Status::Fatal(read_failure(data_file, result));
    XValues[i] = x_column != 0 ? column_value(row, x_column) : static_cast<float>(i + 1);
    float* const point = DataMatrix.data() + i * stride;
    for (int32_t k = 0; k < curves; ++k) point[k] = column_value(row, y_columns[k]);
    if (i < keyed_points) CurveKeys[i] = column_value(row, curve_column);
  }
  return Status::Ok();
}

}  // namespace lpplot
