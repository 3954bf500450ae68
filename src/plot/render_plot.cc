#include "plot/render_plot.h"

#include <string>

#include "plot/plot_page.h"
#include "plot/plot_raster.h"

namespace lpplot {

Status render_plot(const RunValues& values, const PageOptions& options,
                   OutputDestination& destination) {
  // Grid and scale live for this call only, so every run starts afresh.
  const PageGeometry page = page_geometry(options);
  const Raster raster = rasterise_plot(page, values);
  return destination.write_records(page_lines(page, raster.grid, raster.scale));
}

}  // namespace lpplot
