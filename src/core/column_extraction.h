// Reading the chosen columns of every data row into the run's values.
#ifndef LPPLOT_CORE_COLUMN_EXTRACTION_H_
#define LPPLOT_CORE_COLUMN_EXTRACTION_H_

#include "base/file_ref.h"
#include "base/run_values.h"
#include "base/status.h"
#include "core/data_file_reader.h"
#include "core/plot_request.h"

namespace lpplot {

// Reads counts.row_count rows of counts.column_count values each into `row`
// (which is not cleared between rows) and stores, for row i: x(i) = column
// request.x_column (i itself when that is 0); y(k, i) = column
// request.y_columns(k) for k = 1..request.y_count; curve_key(i) = column
// request.curve_column when that is not 0. A column outside the row reads as
// 0. Sets the point count to the row count and the curve count to y_count,
// also when a read fails; rows before the failed one are stored, and `values`
// is otherwise left as it was. Fails with the fatal report of the open or
// read that went wrong.
// REQUIRES: 0 <= counts.row_count <= kPointCapacity,
// 0 <= counts.column_count <= kRowCapacity, 1 <= request.y_count <= 10.
Status extract_columns(const FileRef& data_file, const DataFileCounts& counts,
                       const PlotRequest& request, RowBuffer& row, RunValues& values);

}  // namespace lpplot

#endif  // LPPLOT_CORE_COLUMN_EXTRACTION_H_
