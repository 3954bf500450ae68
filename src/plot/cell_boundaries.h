// How the values along one axis of a plot become cell numbers: the exact
// extended-precision formula, and a faster way to the same cells for a run
// with many points (each cell's lower boundary found once, then a cheap
// estimate corrected against the boundaries).
#ifndef LPPLOT_PLOT_CELL_BOUNDARIES_H_
#define LPPLOT_PLOT_CELL_BOUNDARIES_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "plot/plot_raster.h"

namespace lpplot {

// One axis: a value's offset is (value - min) / divisor in extended
// precision; adding `bias` (a half, or one and a half) and truncating
// toward zero gives its cell, clamped to lo..hi.
struct AxisCells {
  float min = 0;
  float divisor = 1;  // the step, or 1 for a step of zero; never zero
  float bias = 0.5f;  // 0.5 or 1.5
  int32_t lo = 0;
  int32_t hi = 0;
};

// The cell of `value` by the formula itself. A NaN goes to lo.
// REQUIRES: axis.lo < axis.hi.
int32_t cell_by_formula(const AxisCells& axis, float value);

// The cells of the axis that shows X, resp. Y, on `page` with `scale`
// (plot_raster.cc).
AxisCells x_axis_cells(const PageGeometry& page, const PlotScale& scale);
AxisCells y_axis_cells(const PageGeometry& page, const PlotScale& scale);

// Whether CellBoundaries gives the formula's cells on `axis`: the minimum
// and the divisor are finite and the divisor is positive, which makes the
// formula a non-decreasing function of the value.
bool boundaries_apply(const AxisCells& axis);

// The cells of `axis` by its boundaries. cell(v) == cell_by_formula(axis, v)
// for every float v, NaN and infinities included.
class CellBoundaries {
 public:
  // REQUIRES: boundaries_apply(axis) and 0 <= axis.lo < axis.hi <= kGridColumns.
  explicit CellBoundaries(const AxisCells& axis);

  int32_t cell(float value) const {
    // The estimate only decides where the walk starts; each loop stops at
    // the exact cell (see the .cc).
    double position = static_cast<double>(value) * scale_ + shift_;
    // Clamped to lo..hi before the conversion, a NaN to lo.
    position = position > lo_ ? position : lo_;
    position = position < hi_ ? position : hi_;
    auto c = static_cast<std::size_t>(static_cast<int32_t>(position));
    while (value >= lower_[c + 1]) ++c;
    while (value < lower_[c]) --c;
    return static_cast<int32_t>(c);
  }

 private:
  // The estimate of the position: value * scale + shift.
  double scale_ = 0;
  double shift_ = 0;
  double lo_ = 0;
  double hi_ = 0;
  // lower_[c]: the smallest float whose cell is c or higher, for
  // lo < c <= hi; -infinity at lo and a NaN at hi + 1 stop the walk there.
  std::array<float, kGridColumns + 2> lower_{};
};

}  // namespace lpplot

#endif  // LPPLOT_PLOT_CELL_BOUNDARIES_H_
