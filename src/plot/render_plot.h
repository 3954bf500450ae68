// Drawing the plot: the raster of the curves and the page around it.
#ifndef LPPLOT_PLOT_RENDER_PLOT_H_
#define LPPLOT_PLOT_RENDER_PLOT_H_

#include <cstdint>
#include <span>

#include "record_io/output_destination.h"

namespace lpplot {

// Draws curves 1..curve_count over points 1..point_count (Y of curve k at
// point i is DataMatrix element (i-1)*curve_capacity + k-1) and writes the
// page to `destination`: the screen page (18 x 65, 21 records) when
// to_screen is not 0, the file page (51 x 109, 54 records) otherwise.
// Requires 1 <= curve_count <= 10 and point_count <= point_capacity.
// `WorkValues` is scratch.
Status render_plot(int32_t point_capacity, int32_t curve_capacity, const int32_t& curve_count,
                   const int32_t& point_count, std::span<const float> XValues,
                   std::span<const float> DataMatrix, std::span<float> WorkValues,
                   const int32_t& to_screen, const int32_t& swap_axes,
                   OutputDestination& destination);

}  // namespace lpplot

#endif  // LPPLOT_PLOT_RENDER_PLOT_H_
