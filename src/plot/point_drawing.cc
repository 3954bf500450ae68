#include "plot/point_drawing.h"

#include <cassert>
#include <cstddef>

#include "plot/plot_page.h"

namespace lpplot {

ValueRanges::ValueRanges(int32_t curves) : curves_(curves) {
  assert(curves >= 1 && curves <= kCurveCapacity);
}

void ValueRanges::add(float x, std::span<const float> ys) {
  if (empty_) {
    empty_ = false;
    x_min_ = x_max_ = x;
    for (int32_t k = 0; k < curves_; ++k) y_min_[k] = y_max_[k] = ys[static_cast<std::size_t>(k)];
    return;
  }
  // Only a strictly greater or smaller value replaces an extreme, as in the
  // ranges of a held run.
  if (x > x_max_) x_max_ = x;
  if (x < x_min_) x_min_ = x;
  for (std::size_t k = 0; k < static_cast<std::size_t>(curves_); ++k) {
    if (ys[k] > y_max_[k]) y_max_[k] = ys[k];
    if (ys[k] < y_min_[k]) y_min_[k] = ys[k];
  }
}

PlotScale ValueRanges::ranges() const {
  assert(!empty_);
  PlotScale scale;
  scale.x_min = x_min_;
  scale.x_max = x_max_;
  scale.y_min = y_min_[0];
  scale.y_max = y_max_[0];
  for (std::size_t k = 1; k < static_cast<std::size_t>(curves_); ++k) {
    if (y_max_[k] > scale.y_max) scale.y_max = y_max_[k];
    if (y_min_[k] < scale.y_min) scale.y_min = y_min_[k];
  }
  return scale;
}

PointDrawing::PointDrawing(const PageGeometry& page, const PlotScale& ranges, int32_t curves)
    : page_(page),
      curves_(curves),
      raster_(start_raster(page, ranges)),
      x_axis_(x_axis_cells(page, raster_.scale)),
      y_axis_(y_axis_cells(page, raster_.scale)) {
  if (boundaries_apply(x_axis_) && boundaries_apply(y_axis_)) {
    x_cells_.emplace(x_axis_);
    y_cells_.emplace(y_axis_);
  }
}

void PointDrawing::place(float x, std::span<const float> ys) {
  const int32_t R = page_.rows;
  const int32_t x_cell = cell(x_axis_, x_cells_, x);
  const std::ptrdiff_t stride = !page_.swap_axes ? -kGridColumns : 1;
  const std::ptrdiff_t base = !page_.swap_axes ? std::ptrdiff_t{R - 1} * kGridColumns + x_cell - 1
                                               : std::ptrdiff_t{R - x_cell - 1} * kGridColumns - 1;
  for (int32_t k = 1; k <= curves_; ++k) {
    const std::ptrdiff_t index =
        base + stride * cell(y_axis_, y_cells_, ys[static_cast<std::size_t>(k - 1)]);
    assert(index >= 0 && index < std::ssize(raster_.grid.cells));
    char& c = raster_.grid.cells[static_cast<std::size_t>(index)];
    c = c == ' ' ? kSymbolTable[static_cast<std::size_t>(k - 1)] : kCollision;
  }
}

Status write_drawing(const PageGeometry& page, const Raster& raster,
                     OutputDestination& destination) {
  return destination.write_records(page_lines(page, raster.grid, raster.scale));
}

}  // namespace lpplot
