// The plot's raster: the page geometry, the value ranges and steps, the
// values under the horizontal axis, and the character grid the curves are
// drawn into.
#ifndef LPPLOT_PLOT_PLOT_RASTER_H_
#define LPPLOT_PLOT_PLOT_RASTER_H_

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/extended.h"
#include "base/run_values.h"
#include "plot/page_kind.h"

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
// axis) and the file page (51 x 109, 7 values), with the way the axes run.
struct PageGeometry {
  PageKind kind = PageKind::kScreen;
  int32_t rows = 18;       // R
  int32_t columns = 65;    // C
  int32_t ticks = 5;       // T
  bool swap_axes = false;  // X runs up the page and Y across
};

PageGeometry page_geometry(const PageOptions& options);

// 51 rows of 121 cells; a page uses the top-left rows x columns part.
// Cell (c, r) is column c (1 = leftmost) of row r (1 = top).
struct PlotGrid {
  std::array<char, static_cast<std::size_t>(kGridRows) * kGridColumns> cells{};

  // REQUIRES: 1 <= c <= 121 and 1 <= r <= 51.
  char& at(int32_t c, int32_t r) { return cells[index(c, r)]; }
  char at(int32_t c, int32_t r) const { return cells[index(c, r)]; }

 private:
  static std::size_t index(int32_t c, int32_t r) {
    assert(c >= 1 && c <= kGridColumns && r >= 1 && r <= kGridRows);
    return static_cast<std::size_t>(r - 1) * kGridColumns + static_cast<std::size_t>(c - 1);
  }
};

// The ranges and steps of a plot and the values printed under its
// horizontal axis. x_step and y_step are the value of one cell along the
// axis that shows X, resp. Y.
struct PlotScale {
  float x_min = 0;
  float x_max = 0;
  float y_min = 0;
  float y_max = 0;
  float x_step = 0;
  float y_step = 0;
  // T(1..T) in entries 0..T-1, each rounded to a 4-byte real, except a value
  // that a 4-byte real cannot hold, which keeps its extended value (see
  // store_real); entries past the page's ticks are 0.
  std::array<Extended, kMaxTicks> tick_values{};
};

// `value` rounded to a 4-byte real, as a stored intermediate is. A finite
// value whose rounding would overflow is returned unchanged instead, so that
// data near the largest float still print finite labels.
Extended store_real(Extended value);

// The drawn curves and the scale they were drawn to.
struct Raster {
  PlotGrid grid;  // the page part as drawn; every cell outside it is '\0'
  PlotScale scale;
};

// Finds the ranges, steps and tick values of curves 1..curve_count over
// points 1..point_count of `values` and draws every point into the page part
// of the grid. With page.swap_axes, X runs up the page and Y across. A plot
// without points takes its ranges from x(1) and y(1, 1) and stays blank. A
// range of zero (or a step too small to store) puts every point at that
// axis' minimum.
// REQUIRES: 1 <= values.curve_count() <= 10.
Raster rasterise_plot(const PageGeometry& page, const RunValues& values);

// The empty page of a plot whose ranges are known (x_min, x_max, y_min,
// y_max of `ranges`): the steps and ticks set, no point drawn yet.
Raster start_raster(const PageGeometry& page, const PlotScale& ranges);

}  // namespace lpplot

#endif  // LPPLOT_PLOT_PLOT_RASTER_H_
