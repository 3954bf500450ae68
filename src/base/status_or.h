// What a step makes, or the status that ended it before it could.
#ifndef LPPLOT_BASE_STATUS_OR_H_
#define LPPLOT_BASE_STATUS_OR_H_

#include <cassert>
#include <utility>

#include "base/status.h"

namespace lpplot {

template <typename T>
class [[nodiscard]] StatusOr {
 public:
  // Both convert implicitly, so a step returns its value or its status as is.
  // cppcheck-suppress noExplicitConstructor
  StatusOr(T value) : value_(std::move(value)) {}
  // REQUIRES: !status.ok().
  // cppcheck-suppress noExplicitConstructor
  StatusOr(Status status) : status_(std::move(status)) { assert(!status_.ok()); }

  bool ok() const { return status_.ok(); }
  const Status& status() const { return status_; }
  // REQUIRES: ok().
  const T& value() const {
    assert(ok());
    return value_;
  }
  // REQUIRES: ok(). For a value that is moved out, such as an open file.
  T& value() {
    assert(ok());
    return value_;
  }

 private:
  Status status_;
  T value_{};
};

}  // namespace lpplot

#endif  // LPPLOT_BASE_STATUS_OR_H_
