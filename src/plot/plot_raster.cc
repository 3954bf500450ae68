#include "plot/plot_raster.h"

#include <cmath>
#include <cstddef>

namespace lpplot {

namespace {

// The first element of an array, or 0 for an empty one: the ranges of a plot
// without points start from it.
float first_value(std::span<const float> values) { return values.empty() ? 0.0f : values[0]; }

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
// rounding is coarse, could otherwise push a point off the page. The clamp
// comes before the conversion, so no out-of-range value is converted, and a
// NaN goes to lo.
int32_t cell_number(Extended position, int32_t lo, int32_t hi) {
  if (!(position >= lo)) return lo;
  if (position >= hi) return hi;
  return static_cast<int32_t>(position);
}

}  // namespace

PageGeometry page_geometry(int32_t to_screen) {
  if (to_screen != 0) return PageGeometry{true, 18, 65, 5};
  return PageGeometry{false, 51, 109, 7};
}

Extended store_real(Extended value) {
  const float stored = static_cast<float>(value);
  if (std::isinf(stored) && is_finite(value)) return value;
  return stored;
}

void rasterise_plot(const PageGeometry& page, int32_t curve_capacity, int32_t curve_count,
                    int32_t point_count, std::span<const float> XValues,
                    std::span<const float> DataMatrix, std::span<float> WorkValues,
                    int32_t swap_axes, PlotGrid& grid, PlotScale& scale) {
  const int32_t R = page.rows;
  const int32_t C = page.columns;
  const int32_t T = page.ticks;
  const auto y_at = [&](int32_t k, int32_t i) {
    return DataMatrix[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(curve_capacity) +
                      static_cast<std::size_t>(k - 1)];
  };

  // Both tests run for every point, the first one included, so a plot
  // without points keeps the first elements as its ranges.
  scale.xMin = scale.xMax = first_value(XValues);
  for (int32_t i = 1; i <= point_count; ++i) {
    const float x = XValues[static_cast<std::size_t>(i - 1)];
    if (x > scale.xMax) scale.xMax = x;
    if (x < scale.xMin) scale.xMin = x;
  }
  scale.yMin = scale.yMax = first_value(DataMatrix);
  for (int32_t k = 1; k <= curve_count; ++k) {
    for (int32_t i = 1; i <= point_count; ++i) {
      const float y = y_at(k, i);
      if (y > scale.yMax) scale.yMax = y;
      if (y < scale.yMin) scale.yMin = y;
    }
  }

  for (int32_t r = 1; r <= R; ++r) {
    for (int32_t c = 1; c <= C; ++c) grid.at(c, r) = ' ';
  }

  // Each step is the range over the cells of its axis less one, so the
  // minimum and the maximum fall on the first and the last cell.
  const int32_t x_cells = swap_axes == 0 ? C : R;
  const int32_t y_cells = swap_axes == 0 ? R : C;
  scale.xStep =
      static_cast<float>((static_cast<Extended>(scale.xMax) - scale.xMin) / (x_cells - 1));
  scale.yStep =
      static_cast<float>((static_cast<Extended>(scale.yMax) - scale.yMin) / (y_cells - 1));

  const float lo = swap_axes == 0 ? scale.xMin : scale.yMin;
  const float hi = swap_axes == 0 ? scale.xMax : scale.yMax;
  const Extended span = store_real(static_cast<Extended>(hi) - lo);
  scale.tickValues.fill(0);
  for (int32_t t = 1; t <= T; ++t) {
    scale.tickValues[static_cast<std::size_t>(t - 1)] = store_real(span / (T - 1) * (t - 1) + lo);
  }

  // A cell ends up blank, with the letter of the one point that hit it, or
  // '*' when several did, in whatever order they came; so the points are
  // placed point by point, and a point's place along the X axis is found
  // once for all its curves. The scratch array ends up holding the last
  // curve, as after copying the curves into it one at a time.
  // The grid is written through a char reference, which could alias the
  // scale, so the scale is read once, here.
  const float x_min = scale.xMin;
  const float x_divisor = offset_divisor(scale.xStep);
  const float y_min = scale.yMin;
  const float y_divisor = offset_divisor(scale.yStep);
  for (int32_t i = 1; i <= point_count; ++i) {
    // Adding a half before truncating puts a point into the nearest cell,
    // an exact half going to the higher one.
    const Extended x_offset =
        cell_offset(XValues[static_cast<std::size_t>(i - 1)], x_min, x_divisor);
    const int32_t x_cell =
        swap_axes == 0 ? cell_number(x_offset + 1.5, 1, C) : cell_number(x_offset + 0.5, 0, R - 1);
    for (int32_t k = 1; k <= curve_count; ++k) {
      const Extended y_offset = cell_offset(y_at(k, i), y_min, y_divisor);
      int32_t c = 0;
      int32_t h = 0;
      if (swap_axes == 0) {
        c = x_cell;
        h = cell_number(y_offset + 0.5, 0, R - 1);
      } else {
        h = x_cell;
        c = cell_number(y_offset + 1.5, 1, C);
      }
      char& cell = grid.at(c, R - h);
      cell = cell == ' ' ? kSymbolTable[static_cast<std::size_t>(k - 1)] : kCollision;
    }
    if (curve_count >= 1) WorkValues[static_cast<std::size_t>(i - 1)] = y_at(curve_count, i);
  }
}

}  // namespace lpplot
