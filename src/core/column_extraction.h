// Reading the chosen columns of every data row into the run's values.
#ifndef LPPLOT_CORE_COLUMN_EXTRACTION_H_
#define LPPLOT_CORE_COLUMN_EXTRACTION_H_

#include <memory>
#include <span>
#include <vector>

#include "base/file_ref.h"
#include "base/run_values.h"
#include "base/status.h"
#include "core/data_file_reader.h"
#include "core/plot_request.h"
#include "core/row_source.h"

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
// `first_row`, as the count left it); the used columns are taken from it,
// a column outside the row reading as 0.
class ClassicRows : public RowSource {
 public:
  ClassicRows(const FileRef& data_file, const DataFileCounts& counts, const PlotRequest& request,
              const RowBuffer& first_row);
  Status start_pass() override;
  RowRead next_row(std::span<float> values) override;
  const Status& failure() const override { return failure_; }

 private:
  const FileRef& data_file_;
  DataFileCounts counts_;
  RowBuffer first_row_;
  RowBuffer row_{};
  std::vector<const float*> sources_;
  std::size_t read_width_ = 0;
  int64_t rows_left_ = 0;
  std::unique_ptr<DataFile> file_;
  Status failure_;
};

}  // namespace lpplot

#endif  // LPPLOT_CORE_COLUMN_EXTRACTION_H_
