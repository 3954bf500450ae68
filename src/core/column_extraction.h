// Reading the chosen columns of every data row into the run's values.
#ifndef LPPLOT_CORE_COLUMN_EXTRACTION_H_
#define LPPLOT_CORE_COLUMN_EXTRACTION_H_

#include <optional>
#include <span>
#include <vector>

#include "base/run_values.h"
#include "base/status_or.h"
#include "core/data_file_reader.h"
#include "core/plot_request.h"
#include "core/row_source.h"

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

// The columns a run reads, in the order its rows hand them over: X (unless
// it is the row's position), the Y columns as listed, repeats kept, and the
// key column when there is one.
struct UsedColumns {
  std::vector<int32_t> columns;
  bool x_from_column = true;
  int32_t curves = 1;
  bool keyed = false;
};
UsedColumns used_columns(const PlotRequest& request);

// The rows of the classic reading: counts.row_count rows of
// counts.column_count values each, read under the free-format value rules
// into a row that is not cleared between rows (each pass starts from
// counts.first_row, as the count left it); the used columns are taken from
// it, a column outside the row reading as 0. `data_file` must outlive the
// rows.
class ClassicRows : public RowSource {
 public:
  ClassicRows(const DataFile& data_file, const DataFileCounts& counts, const PlotRequest& request);
  Status start_pass() override;
  RowRead next_row(std::span<float> values) override;
  const Status& failure() const override { return failure_; }

 private:
  const DataFile& data_file_;
  DataFileCounts counts_;
  RowBuffer row_{};
  std::vector<const float*> sources_;
  std::size_t read_width_ = 0;
  int64_t rows_left_ = 0;
  std::optional<DataPass> pass_;
  Status failure_;
};

}  // namespace lpplot

#endif  // LPPLOT_CORE_COLUMN_EXTRACTION_H_
