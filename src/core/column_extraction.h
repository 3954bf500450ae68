// Reading the chosen columns of every data row into the run's values.
#ifndef LPPLOT_CORE_COLUMN_EXTRACTION_H_
#define LPPLOT_CORE_COLUMN_EXTRACTION_H_

#include "base/run_values.h"
#include "base/status_or.h"
#include "core/data_file_reader.h"
#include "core/plot_request.h"

namespace lpplot {

// The run's values, taken in a new pass over `data_file`: reads
// counts.row_count rows of counts.column_count values each into one row,
// which starts as counts.first_row and is not cleared between rows (a null
// value keeps the previous row's), and stores, for row i: x(i) = column
// request.x_column (i itself when that is 0); y(k, i) = column
// request.y_columns(k) for k = 1..request.y_count; curve_key(i) = column
// request.curve_column when that is not 0. A column outside the row reads as
// 0, and so does every entry no row fills. The point count is the row
// count, the curve count y_count. Fails with the fatal report of the pass
// or read that went wrong.
// REQUIRES: 0 <= counts.row_count <= kPointCapacity,
// 0 <= counts.column_count <= kRowCapacity, 1 <= request.y_count <= kCurveCapacity.
StatusOr<RunValuesPtr> extract_columns(const DataFile& data_file, const DataFileCounts& counts,
                                       const PlotRequest& request);

}  // namespace lpplot

#endif  // LPPLOT_CORE_COLUMN_EXTRACTION_H_
