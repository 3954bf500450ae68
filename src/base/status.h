// How a step of the program ended: it went on normally, the program was
// stopped with the stop line, or an input/output operation failed and the
// fatal report is due. Either early end gives exit status 1.
#ifndef LPPLOT_BASE_STATUS_H_
#define LPPLOT_BASE_STATUS_H_

#include <cassert>
#include <optional>
#include <utility>

#include "base/io_failure.h"

namespace lpplot {

class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  // The stop line has been written; the run ends with status 1.
  static Status Stopped() {
    Status s;
    s.stopped_ = true;
    return s;
  }
  static Status Fatal(IoFailure failure) {
    Status s;
    s.failure_ = std::move(failure);
    return s;
  }

  bool ok() const { return !stopped_ && !failure_; }
  bool stopped() const { return stopped_; }
  bool fatal() const { return failure_.has_value(); }
  // Requires fatal().
  const IoFailure& failure() const {
    assert(failure_.has_value());
    return *failure_;
  }

 private:
  bool stopped_ = false;
  std::optional<IoFailure> failure_;
};

}  // namespace lpplot

#endif  // LPPLOT_BASE_STATUS_H_
