// Drawing the plot: the raster of the curves and the page around it.
#ifndef LPPLOT_PLOT_RENDER_PLOT_H_
#define LPPLOT_PLOT_RENDER_PLOT_H_

#include "base/run_values.h"
#include "base/status.h"
#include "plot/page_kind.h"
#include "record_io/output_destination.h"

namespace lpplot {

// Draws curves 1..curve_count over points 1..point_count of `values` and
// writes the page to `destination`: the screen page (18 x 65, 21 records)
// or the file page (51 x 109, 54 records), as options.kind says. With
// options.swap_axes, X runs up the page. Fails with the report of the write
// that went wrong.
// REQUIRES: 1 <= values.curve_count() <= 10.
Status render_plot(const RunValues& values, const PageOptions& options,
                   OutputDestination& destination);

}  // namespace lpplot

#endif  // LPPLOT_PLOT_RENDER_PLOT_H_
