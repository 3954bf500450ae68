#include "plot/plot_raster.h"

#include <cassert>
#include <cmath>
#include <cstddef>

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

// How many cells `value` lies past the axis minimum.
Extended cell_offset(float value, float min, float divisor) {
  return (static_cast<Extended>(value) - min) / divisor;
}

// `position` truncated toward zero, then clamped to lo..hi. For ordinary
// data the clamp changes nothing; a step stored as a denormal, whose
// rounding is coarse, would otherwise push a point off the page, so the
// clamp stays for that. It comes before the conversion, so no out-of-range
// value is converted, and a NaN goes to lo.
int32_t cell_number(Extended position, int32_t lo, int32_t hi) {
  if (!(position >= lo)) return lo;
  if (position >= hi) return hi;
  return static_cast<int32_t>(position);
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

void clear_page(const PageGeometry& page, PlotGrid& grid) {
  for (int32_t r = 1; r <= page.rows; ++r) {
    for (int32_t c = 1; c <= page.columns; ++c) grid.at(c, r) = ' ';
  }
}

// Each step is the range over the cells of its axis less one, so the
// minimum and the maximum fall on the first and the last cell. The ticks
// divide the range of the horizontal axis into T - 1 equal parts.
void set_steps_and_ticks(const PageGeometry& page, bool swap_axes, PlotScale& scale) {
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
}

// A cell ends up blank, with the letter of the one point that hit it, or
// '*' when several did, in whatever order they came; so the points are
// placed point by point, and a point's place along the X axis is found once
// for all its curves.
void place_points(const PageGeometry& page, const RunValues& values, bool swap_axes,
                  const PlotScale& scale, PlotGrid& grid) {
  const int32_t R = page.rows;
  const int32_t C = page.columns;
  // The grid is written through a char reference, which could alias the
  // scale, so the scale is read once, here.
  const float x_min = scale.x_min;
  const float x_divisor = offset_divisor(scale.x_step);
  const float y_min = scale.y_min;
  const float y_divisor = offset_divisor(scale.y_step);
  for (int32_t i = 1; i <= values.point_count(); ++i) {
    // Adding a half before truncating puts a point into the nearest cell,
    // an exact half going to the higher one.
    const Extended x_offset = cell_offset(values.x(i), x_min, x_divisor);
    const int32_t x_cell =
        !swap_axes ? cell_number(x_offset + 1.5, 1, C) : cell_number(x_offset + 0.5, 0, R - 1);
    for (int32_t k = 1; k <= values.curve_count(); ++k) {
      const Extended y_offset = cell_offset(values.y(k, i), y_min, y_divisor);
      int32_t c = 0;
      int32_t h = 0;
      if (!swap_axes) {
        c = x_cell;
        h = cell_number(y_offset + 0.5, 0, R - 1);
      } else {
        h = x_cell;
        c = cell_number(y_offset + 1.5, 1, C);
      }
      char& cell = grid.at(c, R - h);
      cell = cell == ' ' ? kSymbolTable[static_cast<std::size_t>(k - 1)] : kCollision;
    }
  }
}

}  // namespace

PageGeometry page_geometry(PageKind kind) {
  if (kind == PageKind::kScreen) return PageGeometry{true, 18, 65, 5};
  return PageGeometry{false, 51, 109, 7};
}

Extended store_real(Extended value) {
  const float stored = static_cast<float>(value);
  if (std::isinf(stored) && is_finite(value)) return value;
  return stored;
}

Raster rasterise_plot(const PageGeometry& page, const RunValues& values, bool swap_axes) {
  assert(values.curve_count() >= 1 && values.curve_count() <= kCurveCapacity);
  Raster raster;
  raster.scale = value_ranges(values);
  clear_page(page, raster.grid);
  set_steps_and_ticks(page, swap_axes, raster.scale);
  place_points(page, values, swap_axes, raster.scale, raster.grid);
  return raster;
}

}  // namespace lpplot
