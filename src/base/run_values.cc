#include "base/run_values.h"

#include <cstdlib>
#include <new>
#include <type_traits>

namespace lpplot {

void RunValuesDeleter::operator()(RunValues* values) const { std::free(values); }

// calloc hands out a block this large as fresh pages that are zero already,
// so the zero start costs no pass over the 144 KB (operator new and the
// members' initializers would clear them once more, which is most of a
// short run).
RunValuesPtr new_run_values() {
  // calloc creates the object: a RunValues is copied and destroyed
  // trivially, and all-zero bytes are the zero start of every member.
  static_assert(std::is_trivially_copyable_v<RunValues> &&
                std::is_trivially_destructible_v<RunValues>);
  void* block = std::calloc(1, sizeof(RunValues));
  if (block == nullptr) throw std::bad_alloc();
  return RunValuesPtr(static_cast<RunValues*>(block));
}

}  // namespace lpplot
