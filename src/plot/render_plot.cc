#include "plot/render_plot.h"

#include <string>

#include "plot/plot_page.h"
#include "plot/plot_raster.h"

namespace lpplot {

Status render_plot(const RunValues& values, PageKind page_kind, bool swap_axes,
                   OutputDestination& destination) {
  // Grid and scale live for this call only, so every run starts afresh.
  const PageGeometry page = page_geometry(page_kind);
  const Raster raster = rasterise_plot(page, values, swap_axes);
  return write_records(destination, page_lines(page, raster.grid, raster.scale, swap_axes));
}

}  // namespace lpplot
