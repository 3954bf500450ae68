#include "plot/plot_raster.h"

#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>

#include "plot/cell_boundaries.h"

namespace lpplot {

namespace {

// What the offsets along an axis are divided by: its step, or 1 for a step
// of zero (all values equal, or a range too small for its step to be
// stored), which would make them 0/0. Every point then goes where the
// minimum goes: each value lies between the minimum and the maximum, and a
// step rounds to zero only when they are less than 2^-143 apart, so every
// offset divided by 1 is below 2^-143, and adding a half or one and a half
// to it gives exactly what adding it to 0 gives.
float offset_divisor(float step) { return step == 0 ? 1.0f : step; }

// Adding a half before truncating puts a point into the nearest cell, an
// exact half going to the higher one. Across the page the cells are
// numbered 1..C, up the page 0..R-1. For ordinary data the clamp to those
// numbers changes nothing; a step stored as a denormal, whose rounding is
// coarse, would otherwise push a point off the page, so the clamp stays for
// that.
AxisCells across_page(float min, float step, int32_t columns) {
  return AxisCells{min, offset_divisor(step), 1.5f, 1, columns};
}
AxisCells up_page(float min, float step, int32_t rows) {
  return AxisCells{min, offset_divisor(step), 0.5f, 0, rows - 1};
}

// The smallest and largest X, and the smallest and largest Y over all the
// curves. Both tests run for every point, the first one included, so a plot
// without points keeps the first elements as its ranges.
PlotScale value_ranges(const RunValues& values) {
  PlotScale scale;
  scale.x_min = scale.x_max = values.x(1);
  for (int32_t i = 1; i <= values.point_count(); ++i) {
    const float x = values.x(i);
    if (x > scale.x_max) scale.x_max = x;
    if (x < scale.x_min) scale.x_min = x;
  }
  scale.y_min = scale.y_max = values.y(1, 1);
  for (int32_t k = 1; k <= values.curve_count(); ++k) {
    for (int32_t i = 1; i <= values.point_count(); ++i) {
      const float y = values.y(k, i);
      if (y > scale.y_max) scale.y_max = y;
      if (y < scale.y_min) scale.y_min = y;
    }
  }
  return scale;
}

// Blanks the page part of `grid`, the raster being drawn.
void clear_page(const PageGeometry& page, PlotGrid& grid) {
  for (int32_t r = 1; r <= page.rows; ++r) {
    for (int32_t c = 1; c <= page.columns; ++c) grid.at(c, r) = ' ';
  }
}

// Each step is the range over the cells of its axis less one, so the
// minimum and the maximum fall on the first and the last cell. The ticks
// divide the range of the horizontal axis into T - 1 equal parts.
PlotScale with_steps_and_ticks(const PageGeometry& page, PlotScale scale) {
  const bool swap_axes = page.swap_axes;
  const int32_t T = page.ticks;
  const int32_t x_cells = !swap_axes ? page.columns : page.rows;
  const int32_t y_cells = !swap_axes ? page.rows : page.columns;
  scale.x_step =
      static_cast<float>((static_cast<Extended>(scale.x_max) - scale.x_min) / (x_cells - 1));
  scale.y_step =
      static_cast<float>((static_cast<Extended>(scale.y_max) - scale.y_min) / (y_cells - 1));

  const float lo = !swap_axes ? scale.x_min : scale.y_min;
  const float hi = !swap_axes ? scale.x_max : scale.y_max;
  const Extended span = store_real(static_cast<Extended>(hi) - lo);
  scale.tick_values.fill(0);
  for (int32_t t = 1; t <= T; ++t) {
    scale.tick_values[static_cast<std::size_t>(t - 1)] = store_real(span / (T - 1) * (t - 1) + lo);
  }
  return scale;
}

// A cell ends up blank, with the letter of the one point that hit it, or
// '*' when several did, in whatever order they came; so the points are
// placed point by point, and a point's place along the X axis is found once
// for all its curves. `x_cell` and `y_cell` turn a value into its cell
// along the axis that shows X, resp. Y. (`grid` is the raster being drawn,
// a sink: the points go into it cell by cell.)
template <typename XCell, typename YCell>
void place_points_by(const PageGeometry& page, const RunValues& values, XCell x_cell_of,
                     YCell y_cell_of, PlotGrid& grid) {
  const bool swap_axes = page.swap_axes;
  const int32_t R = page.rows;
  const int32_t points = values.point_count();
  const int32_t curves = values.curve_count();
  // Cell (c, r) is grid.cells[(r - 1) * kGridColumns + c - 1], and a point
  // at height h lies in row R - h: the X cell fixes a base, and each Y cell
  // moves from it by a stride, across a row or up the rows.
  const std::ptrdiff_t stride = !swap_axes ? -kGridColumns : 1;
  const auto place = [&](float x, const float* ys, int32_t curve_count) {
    const int32_t x_cell = x_cell_of(x);
    const std::ptrdiff_t base = !swap_axes ? std::ptrdiff_t{R - 1} * kGridColumns + x_cell - 1
                                           : std::ptrdiff_t{R - x_cell - 1} * kGridColumns - 1;
    for (int32_t k = 0; k < curve_count; ++k) {
      const std::ptrdiff_t index = base + stride * y_cell_of(ys[k]);
      assert(index >= 0 && index < std::ssize(grid.cells));
      char& cell = grid.cells[static_cast<std::size_t>(index)];
      cell = cell == ' ' ? kSymbolTable[static_cast<std::size_t>(k)] : kCollision;
    }
  };
  if (points == 0) return;
  const float* const xs = values.x_values().data();
  const float* const ys = values.point_y_values(1).data();
  // A single curve, the commonest page after a family of many keys, has its
  // own loop, in which the count of curves is a constant.
  if (curves == 1) {
    for (int32_t i = 0; i < points; ++i) place(xs[i], ys + std::ptrdiff_t{i} * kCurveCapacity, 1);
  } else {
    for (int32_t i = 0; i < points; ++i) {
      place(xs[i], ys + std::ptrdiff_t{i} * kCurveCapacity, curves);
    }
  }
}

// The cells come from the formula for a few points and from the axes'
// boundaries for many: finding a boundary costs about three evaluations of
// the formula, and the two give the same cells.
void place_points(const PageGeometry& page, const RunValues& values, const PlotScale& scale,
                  PlotGrid& grid) {
  const bool swap_axes = page.swap_axes;
  const int32_t R = page.rows;
  const int32_t C = page.columns;
  const AxisCells x_axis = !swap_axes ? across_page(scale.x_min, scale.x_step, C)
                                      : up_page(scale.x_min, scale.x_step, R);
  const AxisCells y_axis = !swap_axes ? up_page(scale.y_min, scale.y_step, R)
                                      : across_page(scale.y_min, scale.y_step, C);
  const int64_t evaluations = int64_t{values.point_count()} * (values.curve_count() + 1);
  if (boundaries_apply(x_axis) && boundaries_apply(y_axis) && evaluations > 4 * int64_t{R + C}) {
    const CellBoundaries x_cells(x_axis);
    const CellBoundaries y_cells(y_axis);
    place_points_by(
        page, values, [&](float x) { return x_cells.cell(x); },
        [&](float y) { return y_cells.cell(y); }, grid);
  } else {
    place_points_by(
        page, values, [&](float x) { return cell_by_formula(x_axis, x); },
        [&](float y) { return cell_by_formula(y_axis, y); }, grid);
  }
}

}  // namespace

PageGeometry page_geometry(const PageOptions& options) {
  if (options.kind == PageKind::kScreen) {
    return PageGeometry{options.kind, 18, 65, 5, options.swap_axes};
  }
  return PageGeometry{options.kind, 51, 109, 7, options.swap_axes};
}

Extended store_real(Extended value) {
  const float stored = static_cast<float>(value);
  if (std::isinf(stored) && is_finite(value)) return value;
  return stored;
}

Raster start_raster(const PageGeometry& page, const PlotScale& ranges) {
  Raster raster;
  raster.scale = with_steps_and_ticks(page, ranges);
  clear_page(page, raster.grid);
  return raster;
}

AxisCells x_axis_cells(const PageGeometry& page, const PlotScale& scale) {
  return !page.swap_axes ? across_page(scale.x_min, scale.x_step, page.columns)
                         : up_page(scale.x_min, scale.x_step, page.rows);
}

AxisCells y_axis_cells(const PageGeometry& page, const PlotScale& scale) {
  return !page.swap_axes ? up_page(scale.y_min, scale.y_step, page.rows)
                         : across_page(scale.y_min, scale.y_step, page.columns);
}

Raster rasterise_plot(const PageGeometry& page, const RunValues& values) {
  assert(values.curve_count() >= 1 && values.curve_count() <= kCurveCapacity);
  Raster raster;
  raster.scale = with_steps_and_ticks(page, value_ranges(values));
  clear_page(page, raster.grid);
  place_points(page, values, raster.scale, raster.grid);
  return raster;
}

}  // namespace lpplot
