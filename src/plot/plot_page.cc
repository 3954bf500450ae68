#include "plot/plot_page.h"

#include <cmath>
#include <cstddef>

#include "record_io/number_format.h"

namespace lpplot {

namespace {

// The frame starts under grid column 1 and marks every tick column with '+'.
std::string frame_line(const PageGeometry& page) {
  std::string line(12, ' ');
  const int32_t spacing = (page.columns - 1) / (page.ticks - 1);
  for (int32_t c = 1; c <= page.columns; ++c) line += (c - 1) % spacing == 0 ? kFrame : '-';
  return line;
}

std::string row_line(const PageGeometry& page, const PlotGrid& grid, int32_t r,
                     const std::string& label) {
  std::string line = " " + label + " ";
  line += kFrame;
  for (int32_t c = 1; c <= page.columns; ++c) line += grid.at(c, r);
  line += kFrame;
  // The file page is wide enough to repeat the label on the right.
  if (!page.screen) line += " " + label;
  return line;
}

// Each value ends 2 positions (screen page) or 1 position (file page) right
// of its tick mark, the marks standing 16 or 18 positions apart.
std::string tick_line(const PageGeometry& page, const PlotScale& scale) {
  std::string line(page.screen ? 6 : 5, ' ');
  const std::string gap(page.screen ? 7 : 9, ' ');
  for (int32_t t = 1; t <= page.ticks; ++t) {
    if (t > 1) line += gap;
    line += label_field(scale.tick_values[static_cast<std::size_t>(t - 1)]);
  }
  return line;
}

}  // namespace

std::array<Extended, kGridRows + 1> row_labels(const PageGeometry& page, const PlotScale& scale,
                                               bool swap_axes) {
  const float top = !swap_axes ? scale.y_max : scale.x_max;
  const float step = !swap_axes ? scale.y_step : scale.x_step;
  std::array<Extended, kGridRows + 1> labels{};
  // Repeated subtraction, not top - (r-1) * step: each label is rounded from
  // the one above it, so the rounding of the stores accumulates down the page.
  labels[0] = store_real(static_cast<Extended>(top) + step);
  for (int32_t r = 1; r <= page.rows; ++r) {
    labels[static_cast<std::size_t>(r)] =
        store_real(labels[static_cast<std::size_t>(r - 1)] - step);
  }
  return labels;
}

std::string label_field(Extended stored) {
  const float value = static_cast<float>(stored);
  if (std::isinf(value) && is_finite(stored)) return format_exponent_field(stored);
  return format_exponent_field(value);
}

std::vector<std::string> page_records(const PageGeometry& page, const PlotGrid& grid,
                                      const PlotScale& scale, bool swap_axes) {
  std::vector<std::string> records;
  records.reserve(static_cast<std::size_t>(page.rows) + 3);
  const std::string frame = frame_line(page);
  records.push_back(frame);
  const std::array<Extended, kGridRows + 1> labels = row_labels(page, scale, swap_axes);
  for (int32_t r = 1; r <= page.rows; ++r) {
    records.push_back(row_line(page, grid, r, label_field(labels[static_cast<std::size_t>(r)])));
  }
  records.push_back(frame);
  records.push_back(tick_line(page, scale));
  return records;
}

}  // namespace lpplot
