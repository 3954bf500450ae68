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
  for (const std::string& record : page_records(page, raster.grid, raster.scale, swap_axes)) {
    if (Status s = write_record(destination, record); !s.ok()) return s;
  }
  return Status::Ok();
}

}  // namespace lpplot
