#include "base/run_values.h"

#include <cstdlib>
#include <new>
#include <type_traits>

namespace lpplot {

void RunValuesDeleter::operator()(RunValues* values) const { std::free(values); }

// calloc hands out a block this large as fresh pages that are zero already,
// so the zero start costs no pass over the 144 KB (operator new and the
// members' initializers would clear them once more, which is most of a
// short run). A refusal goes the way of operator new's: through the
// installed new handler, which may make room, else as the std::bad_alloc
// that the program's entry reports, as for every other allocation of the
// run.
RunValuesPtr new_run_values() {
  // calloc creates the object: a RunValues is copied and destroyed
  // trivially, and all-zero bytes are the zero start of every member.
  static_assert(std::is_trivially_copyable_v<RunValues> &&
                std::is_trivially_destructible_v<RunValues>);
  void* block = nullptr;
  while ((block = std::calloc(1, sizeof(RunValues))) == nullptr) {
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
  return RunValuesPtr(static_cast<RunValues*>(block));
}

}  // namespace lpplot
