/*
 * Plots in two passes: ValueRanges gathers the extremes, then PointDrawing marks points on a grid
 * scaled to them. The ranges must be complete before a PointDrawing is constructed, because its
 * scale and index steps are fixed there. write_drawing then turns the raster into page records.
 */
#include "plot/point_drawing.h"

#include <cassert>
#include <cstddef>

#include "plot/plot_page.h"

namespace lpplot {

ValueRanges::ValueRanges(int32_t curves) : curves_(static_cast<std::size_t>(curves)) {
  assert(curves >= 1 && curves <= kCurveCapacity);
}

void ValueRanges::add_first(float x, std::span<const float> ys) {
  empty_ = false;
  x_min_ = x_max_ = x;
  for (std::size_t k = 0; k < curves_; ++k) y_min_[k] = y_max_[k] = ys[k];
}

PlotScale ValueRanges::ranges() const {
  assert(!empty_);
  PlotScale scale;
  scale.x_min = x_min_;
  scale.x_max = x_max_;
  scale.y_min = y_min_[0];
  scale.y_max = y_max_[0];
  for (std::size_t k = 1; k < curves_; ++k) {
    if (y_max_[k] > scale.y_max) scale.y_max = y_max_[k];
    if (y_min_[k] < scale.y_min) scale.y_min = y_min_[k];
  }
  return scale;
}

// raster_ is declared before the axes, so the steps start_raster sets are ready when they read its
// scale.
PointDrawing::PointDrawing(const PageGeometry& page, const PlotScale& ranges, int32_t curves)
    : curves_(static_cast<std::size_t>(curves)),
      raster_(start_raster(page, ranges)),
      x_axis_(x_axis_cells(page, raster_.scale)),
      y_axis_(y_axis_cells(page, raster_.scale)) {
  if (boundaries_apply(x_axis_) && boundaries_apply(y_axis_)) {
    x_cells_.emplace(x_axis_);
    y_cells_.emplace(y_axis_);
  }
  // The grid's rows go down the page, from the top row of the page part
  // (row 1) to its bottom row (row R).
  const std::ptrdiff_t bottom_row = std::ptrdiff_t{page.rows - 1} * kGridColumns;
  // With 18 rows, bottom_row is 17 * 121 = 2057 and the origin 2056, so 1 across and 0 up gives
  // index 2057, the bottom left cell.
  origin_ = bottom_row - 1;
  if (!page.swap_axes) {
    x_step_ = 1;
    y_step_ = -kGridColumns;
  } else {
    x_step_ = -kGridColumns;
    y_step_ = 1;
  }
}

Status write_drawing(const PageGeometry& page, const Raster& raster,
                     OutputDestination& destination) {
  return destination.write_records(page_lines(page, raster.grid, raster.scale));
}

}  // namespace lpplot
