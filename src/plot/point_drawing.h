// Drawing a plot from points handed over one at a time, for runs with more
// points than they hold: the ranges are found in one pass over the points,
// the cells filled in another, and neither keeps the points. The page is
// the one rasterise_plot and render_plot make of the same points.
#ifndef LPPLOT_PLOT_POINT_DRAWING_H_
#define LPPLOT_PLOT_POINT_DRAWING_H_

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/run_values.h"
#include "base/status.h"
#include "plot/cell_boundaries.h"
#include "plot/plot_raster.h"
#include "record_io/output_destination.h"

namespace lpplot {

// The smallest and largest X, and Y over all curves, of the points added
// in order: the first of equal extremes is kept (so the sign of a zero
// comes out as rasterise_plot's ranges have it).
// REQUIRES: 1 <= curves <= kCurveCapacity; at least one point is added.
class ValueRanges {
 public:
  explicit ValueRanges(int32_t curves);
  // Called for every point, so it is inline.
  void add(float x, std::span<const float> ys) {
    if (empty_) return add_first(x, ys);
    // Only a strictly greater or smaller value replaces an extreme, as in
    // the ranges of a held run.
    if (x > x_max_) x_max_ = x;
    if (x < x_min_) x_min_ = x;
    if (curves_ == 1) {  // the commonest run, without the loop
      if (ys[0] > y_max_[0]) y_max_[0] = ys[0];
      if (ys[0] < y_min_[0]) y_min_[0] = ys[0];
      return;
    }
    for (std::size_t k = 0; k < curves_; ++k) {
      if (ys[k] > y_max_[k]) y_max_[k] = ys[k];
      if (ys[k] < y_min_[k]) y_min_[k] = ys[k];
    }
  }
  // add() for each of the rows in `rows`, each `width` values: X first
  // when `x_from_column`, else X is the row's position, counted from
  // `first_position`; then the Y values. At least one point must have been
  // added before. The extremes are kept in registers over the rows, which
  // add() cannot do, since a float it stores might be one it reads.
  void add_rows(std::span<const float> rows, std::size_t width, bool x_from_column,
                int64_t first_position) {
    assert(!empty_ && width != 0);
    const std::size_t count = rows.size() / width;
    const std::size_t y_at = x_from_column ? 1 : 0;
    float x_min = x_min_, x_max = x_max_;
    const float* row = rows.data();
    if (curves_ == 1) {
      float y_min = y_min_[0], y_max = y_max_[0];
      for (std::size_t r = 0; r < count; ++r, row += width) {
        const float x =
            x_from_column ? row[0] : static_cast<float>(first_position + static_cast<int64_t>(r));
        if (x > x_max) x_max = x;
        if (x < x_min) x_min = x;
        const float y = row[y_at];
        if (y > y_max) y_max = y;
        if (y < y_min) y_min = y;
      }
      y_min_[0] = y_min;
      y_max_[0] = y_max;
    } else {
      std::array<float, kCurveCapacity> y_min = y_min_, y_max = y_max_;
      for (std::size_t r = 0; r < count; ++r, row += width) {
        const float x =
            x_from_column ? row[0] : static_cast<float>(first_position + static_cast<int64_t>(r));
        if (x > x_max) x_max = x;
        if (x < x_min) x_min = x;
        for (std::size_t k = 0; k < curves_; ++k) {
          const float y = row[y_at + k];
          if (y > y_max[k]) y_max[k] = y;
          if (y < y_min[k]) y_min[k] = y;
        }
      }
      y_min_ = y_min;
      y_max_ = y_max;
    }
    x_min_ = x_min;
    x_max_ = x_max;
  }
  // The ranges, the rest of the scale zero.
  PlotScale ranges() const;

 private:
  void add_first(float x, std::span<const float> ys);

  std::size_t curves_;
  bool empty_ = true;
  float x_min_ = 0, x_max_ = 0;
  // Each curve's own extremes: merged in curve order, they give the
  // extremes of the curves taken one after the other.
  std::array<float, kCurveCapacity> y_min_{}, y_max_{};
};

// The raster of points of `curves` curves to the given ranges, drawn as the
// points come. It is meant for many points: their cells are found from the
// axes' boundaries wherever those apply, which gives the cells the formula
// gives.
class PointDrawing {
 public:
  PointDrawing(const PageGeometry& page, const PlotScale& ranges, int32_t curves);
  // Called for every point, so it is inline.
  void place(float x, std::span<const float> ys) {
    if (x_cells_) {
      place_by(x, ys, [this](bool x_axis, float v) {
        return x_axis ? x_cells_->cell(v) : y_cells_->cell(v);
      });
    } else {
      place_by(x, ys, [this](bool x_axis, float v) {
        return cell_by_formula(x_axis ? x_axis_ : y_axis_, v);
      });
    }
  }
  const Raster& raster() const { return raster_; }

 private:
  // The cell (x, y) that the axes give is grid cell origin_ + x_step_ * x
  // + y_step_ * y: X goes right and Y up on the page as it stands, X up and
  // Y right with swapped axes.
  template <typename Cell>
  void place_by(float x, std::span<const float> ys, const Cell& cell) {
    const std::ptrdiff_t base = origin_ + x_step_ * cell(true, x);
    char* const cells = raster_.grid.cells.data();
    if (curves_ == 1) {  // the commonest run, without the loop
      const std::ptrdiff_t index = base + y_step_ * cell(false, ys[0]);
      assert(index >= 0 && index < std::ssize(raster_.grid.cells));
      char& c = cells[index];
      c = c == ' ' ? kSymbolTable[0] : kCollision;
      return;
    }
    for (std::size_t k = 0; k < curves_; ++k) {
      const std::ptrdiff_t index = base + y_step_ * cell(false, ys[k]);
      assert(index >= 0 && index < std::ssize(raster_.grid.cells));
      char& c = cells[index];
      c = c == ' ' ? kSymbolTable[k] : kCollision;
    }
  }

  std::size_t curves_;
  Raster raster_;
  AxisCells x_axis_, y_axis_;
  // Both or neither: the boundaries serve only when both axes have them.
  std::optional<CellBoundaries> x_cells_, y_cells_;
  std::ptrdiff_t origin_ = 0, x_step_ = 0, y_step_ = 0;
};

// Writes the page of a finished drawing.
Status write_drawing(const PageGeometry& page, const Raster& raster,
                     OutputDestination& destination);

}  // namespace lpplot

#endif  // LPPLOT_PLOT_POINT_DRAWING_H_
