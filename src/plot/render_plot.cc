#include "plot/render_plot.h"

namespace lpplot {

// Placeholder until the plot is built.
Status render_plot(int32_t, int32_t, const int32_t&, const int32_t&, std::span<const float>,
                   std::span<const float>, std::span<float>, const int32_t&, const int32_t&,
                   OutputDestination&) {
  return Status::Ok();
}

}  // namespace lpplot
