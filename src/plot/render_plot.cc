#include "plot/render_plot.h"

#include <string>
#include <vector>

#include "plot/plot_page.h"
#include "plot/plot_raster.h"

namespace lpplot {

Status render_plot(int32_t /*point_capacity*/, int32_t curve_capacity, const int32_t& curve_count,
                   const int32_t& point_count, std::span<const float> XValues,
                   std::span<const float> DataMatrix, std::span<float> WorkValues,
                   const int32_t& to_screen, const int32_t& swap_axes,
                   OutputDestination& destination) {
  // Grid and scale live for this call only, so every run starts afresh.
  const PageGeometry page = page_geometry(to_screen);
  PlotGrid grid;
  PlotScale scale;
  rasterise_plot(page, curve_capacity, curve_count, point_count, XValues, DataMatrix, WorkValues,
                 swap_axes, grid, scale);
  for (const std::string& record : page_records(page, grid, scale, swap_axes)) {
    if (Status s = write_record(destination, record); !s.ok()) return s;
  }
  return Status::Ok();
}

}  // namespace lpplot
