#include "base/memory_reserve.h"

#include <cstdlib>
#include <new>

namespace lpplot {

namespace {

// Enough for the exception object, a second one thrown while the first is
// handled, and the few small strings of a report or of a failed close; small
// enough to come from the heap itself rather than a mapping of its own, so
// that what is freed is there for the next allocation.
constexpr std::size_t kReserveSize = std::size_t{16} * 1024;

void* reserve = nullptr;

[[noreturn]] void give_back_reserve() {
  std::free(reserve);
  reserve = nullptr;
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

}  // namespace

bool install_memory_reserve() {
  if (reserve == nullptr) reserve = std::malloc(kReserveSize);
  if (reserve == nullptr) return false;
  std::set_new_handler(give_back_reserve);
  return true;
}

}  // namespace lpplot
