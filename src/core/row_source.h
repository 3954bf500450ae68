// The rows of a data file as a run uses them, whichever reading made them:
// for each row, the values of the columns the run takes, in the order the
// run asks for them. Extraction, the row limit, families, the table and the
// page read them through this interface and never ask which reader it is.
#ifndef LPPLOT_CORE_ROW_SOURCE_H_
#define LPPLOT_CORE_ROW_SOURCE_H_

#include <span>

#include "base/status.h"

namespace lpplot {

enum class RowRead {
  kRow,     // the values of one row were stored
  kEnd,     // no row is left in this pass
  kFailed,  // the pass cannot go on; failure() says why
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

  // The failure after kFailed.
  virtual const Status& failure() const = 0;
};

}  // namespace lpplot

#endif  // LPPLOT_CORE_ROW_SOURCE_H_
