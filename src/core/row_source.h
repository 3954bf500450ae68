// The rows of a data file as a run uses them, whichever reading made them:
// for each row, the values of the columns the run takes, in the order the
// run asks for them. Extraction, the row limit, families, the table and the
// page read them through this interface and never ask which reader it is.
#ifndef LPPLOT_CORE_ROW_SOURCE_H_
#define LPPLOT_CORE_ROW_SOURCE_H_

#include <cstddef>
#include <span>

#include "base/status.h"

namespace lpplot {

enum class RowRead {
  kRow,     // the values of one row were stored
  kEnd,     // no row is left in this pass
  kFailed,  // the pass cannot go on; failure() says why
};

// What a read of several rows did: `rows` rows were stored, and `last` is
// kRow when that is every row asked for, else why there are no more.
struct RowsRead {
  std::size_t rows = 0;
  RowRead last = RowRead::kRow;
};

class RowSource {
 public:
  virtual ~RowSource() = default;

  // Starts a pass at the first row; a run makes as many passes as it needs,
  // and each gives the same rows.
  virtual Status start_pass() = 0;

  // Stores the next row's values, one per used column, in `values` (which
  // holds exactly as many).
  virtual RowRead next_row(std::span<float> values) = 0;

  // Stores the next rows, as many as `values` holds rows of `width` values,
  // one after the other: what as many calls of next_row would store. A
  // source that reads many rows at a time does it without a call per row.
  virtual RowsRead next_rows(std::span<float> values, std::size_t width) {
    RowsRead read;
    for (; (read.rows + 1) * width <= values.size(); ++read.rows) {
      read.last = next_row(values.subspan(read.rows * width, width));
      if (read.last != RowRead::kRow) return read;
    }
    return read;
  }

  // The failure after kFailed.
  virtual const Status& failure() const = 0;
};

}  // namespace lpplot

#endif  // LPPLOT_CORE_ROW_SOURCE_H_
