#include "core/column_extraction.h"

namespace lpplot {

// Placeholder until extraction is built.
Status extract_columns(const FileRef&, const int32_t&, const int32_t&, int32_t, int32_t, int32_t,
                       std::span<float>, std::span<float>, const int32_t&, std::span<float>,
                       const int32_t&, const std::array<int32_t, 10>&, std::span<float>,
                       const int32_t&) {
  return Status::Ok();
}

}  // namespace lpplot
