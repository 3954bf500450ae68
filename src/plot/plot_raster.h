// The plot's raster: the page geometry, the value ranges and steps, the
// values under the horizontal axis, and the character grid the curves are
// drawn into.
#ifndef LPPLOT_PLOT_PLOT_RASTER_H_
#define LPPLOT_PLOT_PLOT_RASTER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/extended.h"

namespace lpplot {

// Curve k (from 1) is drawn with the k-th letter; '*' marks a cell hit more
// than once; '+' frames the page.
inline constexpr std::string_view kSymbolTable = "ABCDEFGHIJ*+";
inline constexpr char kCollision = '*';
inline constexpr char kFrame = '+';

inline constexpr int32_t kGridRows = 51;
inline constexpr int32_t kGridColumns = 121;
inline constexpr int32_t kMaxTicks = 7;

// The two pages: the screen page (18 rows of 65 cells, 5 values under the
// axis) and the file page (51 x 109, 7 values).
struct PageGeometry {
  bool screen = true;
  int32_t rows = 18;     // R
  int32_t columns = 65;  // C
  int32_t ticks = 5;     // T
};

// The screen page when `to_screen` is not 0, the file page otherwise.
PageGeometry page_geometry(int32_t to_screen);

// 51 rows of 121 cells; a page uses the top-left rows x columns part.
// Cell (c, r) is column c (1 = leftmost) of row r (1 = top).
struct PlotGrid {
  std::array<char, static_cast<std::size_t>(kGridRows) * kGridColumns> cells{};

  // Requires 1 <= c <= 121 and 1 <= r <= 51.
  char& at(int32_t c, int32_t r) { return cells[index(c, r)]; }
  char at(int32_t c, int32_t r) const { return cells[index(c, r)]; }

 private:
  static std::size_t index(int32_t c, int32_t r) {
    return static_cast<std::size_t>(r - 1) * kGridColumns + static_cast<std::size_t>(c - 1);
  }
};

// The ranges and steps of a plot and the values printed under its
// horizontal axis. xStep and yStep are the value of one cell along the axis
// that shows X, resp. Y.
struct PlotScale {
  float xMin = 0;
  float xMax = 0;
  float yMin = 0;
  float yMax = 0;
  float xStep = 0;
  float yStep = 0;
  // T(1..T) in entries 0..T-1, each rounded to a 4-byte real, except a value
  // that a 4-byte real cannot hold, which keeps its extended value (see
  // store_real).
  std::array<Extended, kMaxTicks> tickValues{};
};

// `value` rounded to a 4-byte real, as a stored intermediate is. A finite
// value whose rounding would overflow is returned unchanged instead, so that
// data near the largest float still print finite labels.
Extended store_real(Extended value);

// Finds the ranges, steps and tick values of curves 1..curve_count over
// points 1..point_count and draws every point into `grid` (curve k at point i
// is DataMatrix element (i-1)*curve_capacity + k-1). With swap_axes not 0, X
// runs up the page and Y across. The page part of `grid` is cleared first;
// `scale` is assigned completely. `WorkValues` is scratch and receives the
// values of one curve at a time.
// Requires 1 <= curve_count <= 10; XValues, WorkValues and DataMatrix must
// hold the point_count points (the first elements of XValues and DataMatrix
// are read even when point_count is 0; an empty span reads as 0).
// A range of zero (or a step too small to store) puts every point at that
// axis' minimum; no cell outside the page is ever written.
void rasterise_plot(const PageGeometry& page, int32_t curve_capacity, int32_t curve_count,
                    int32_t point_count, std::span<const float> XValues,
                    std::span<const float> DataMatrix, std::span<float> WorkValues,
                    int32_t swap_axes, PlotGrid& grid, PlotScale& scale);

}  // namespace lpplot

#endif  // LPPLOT_PLOT_PLOT_RASTER_H_
