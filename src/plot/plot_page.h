// The plot page: frame lines with their tick marks, one labelled line per
// grid row, and the values under the horizontal axis.
#ifndef LPPLOT_PLOT_PLOT_PAGE_H_
#define LPPLOT_PLOT_PLOT_PAGE_H_

#include <array>
#include <cstdint>
#include <string>

#include "base/extended.h"
#include "plot/plot_raster.h"

namespace lpplot {

// The labels of the page's rows: entry 0 is L(0) = top + step and entry r,
// for r = 1..rows, is L(r) = L(r-1) - step, each stored as store_real stores
// it, and printed by format_exponent_field: the 4-byte real's rendering, or
// the extended value's when it was kept because a float cannot hold it.
// The rows show Y (top y_max, step y_step), or X (x_max, x_step) with
// page.swap_axes. Entries past the page's rows are 0.
std::array<Extended, kGridRows + 1> row_labels(const PageGeometry& page, const PlotScale& scale);

// The records of the page, in order, each starting with its carriage-control
// blank and followed by CR LF: 21 records on the screen page, 54 on the file
// page, ready for write_records.
std::string page_lines(const PageGeometry& page, const PlotGrid& grid, const PlotScale& scale);

}  // namespace lpplot

#endif  // LPPLOT_PLOT_PLOT_PAGE_H_
