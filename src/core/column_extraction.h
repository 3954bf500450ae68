// Reading the chosen columns of every data row into the working storage.
#ifndef LPPLOT_CORE_COLUMN_EXTRACTION_H_
#define LPPLOT_CORE_COLUMN_EXTRACTION_H_

#include <array>
#include <cstdint>
#include <span>

#include "base/file_ref.h"
#include "base/status.h"

namespace lpplot {

// Reads `RowCount` rows of `ColumnCount` values each into `RowBuffer` (which
// is not cleared between rows) and stores, for row i: XValues(i) = column
// `x_column` (i itself when x_column is 0); DataMatrix(k, i) = column
// y_columns(k) for k = 1..y_count, at element (i-1)*curve_capacity + (k-1);
// CurveKeys(i) = column `curve_column` when that is not 0. A column above
// `row_capacity` reads as 0. Fails with the fatal report of the open or read
// that went wrong; rows before it are stored.
Status extract_columns(const FileRef& data_file, const int32_t& RowCount,
                       const int32_t& ColumnCount, int32_t point_capacity, int32_t row_capacity,
                       int32_t curve_capacity, std::span<float> XValues,
                       std::span<float> DataMatrix, const int32_t& curve_column,
                       std::span<float> RowBuffer, const int32_t& x_column,
                       const std::array<int32_t, 10>& y_columns, std::span<float> CurveKeys,
                       const int32_t& y_count);

}  // namespace lpplot

#endif  // LPPLOT_CORE_COLUMN_EXTRACTION_H_
