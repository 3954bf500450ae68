#include "core/table_listing.h"

namespace lpplot {

// Placeholder until the table is built.
Status list_table(const int32_t&, const int32_t&, std::span<const float>, std::span<const float>,
                  OutputDestination&) {
  return Status::Ok();
}

}  // namespace lpplot
