#include "plot/plot_page.h"

#include <cstddef>
#include <string_view>

#include "record_io/number_format.h"

namespace lpplot {

namespace {

// The records are appended to one buffer, each followed by CR LF.
constexpr std::string_view kRecordEnd = "\r\n";

// The append_ functions add one record to `lines`, the page being made: a
// sink, so that the page's records grow in one string.

// The frame starts under grid column 1 and marks every tick column with '+'.
void append_frame_line(const PageGeometry& page, std::string& lines) {
  lines.append(12, ' ');
  const int32_t spacing = (page.columns - 1) / (page.ticks - 1);
  for (int32_t c = 1; c <= page.columns; ++c) lines += (c - 1) % spacing == 0 ? kFrame : '-';
  lines += kRecordEnd;
}

void append_row_line(const PageGeometry& page, const PlotGrid& grid, int32_t r,
                     std::string_view label, std::string& lines) {
  lines += ' ';
  lines += label;
  lines += ' ';
  lines += kFrame;
  // Row r's cells stand together in the grid, from column 1 on.
  const std::size_t row_start = static_cast<std::size_t>(r - 1) * kGridColumns;
  lines.append(grid.cells.data() + row_start, static_cast<std::size_t>(page.columns));
  lines += kFrame;
  // The file page is wide enough to repeat the label on the right.
  if (page.kind == PageKind::kFile) {
    lines += ' ';
    lines += label;
  }
  lines += kRecordEnd;
}

// Each value ends 2 positions (screen page) or 1 position (file page) right
// of its tick mark, the marks standing 16 or 18 positions apart.
void append_tick_line(const PageGeometry& page, const PlotScale& scale, std::string& lines) {
  lines.append(page.kind == PageKind::kScreen ? 6 : 5, ' ');
  for (int32_t t = 1; t <= page.ticks; ++t) {
    if (t > 1) lines.append(page.kind == PageKind::kScreen ? 7 : 9, ' ');
    lines += format_exponent_field(scale.tick_values[static_cast<std::size_t>(t - 1)]);
  }
  lines += kRecordEnd;
}

}  // namespace

std::array<Extended, kGridRows + 1> row_labels(const PageGeometry& page, const PlotScale& scale) {
  const float top = !page.swap_axes ? scale.y_max : scale.x_max;
  const float step = !page.swap_axes ? scale.y_step : scale.x_step;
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

std::string page_lines(const PageGeometry& page, const PlotGrid& grid, const PlotScale& scale) {
  std::string lines;
  // Room for the longest records, the file page's rows, so that the buffer
  // grows once.
  constexpr std::size_t kLongestRecord = 1 + 9 + 2 + kGridColumns + 1 + 1 + 9;
  lines.reserve((static_cast<std::size_t>(page.rows) + 3) * (kLongestRecord + kRecordEnd.size()));
  append_frame_line(page, lines);
  const std::array<Extended, kGridRows + 1> labels = row_labels(page, scale);
  for (int32_t r = 1; r <= page.rows; ++r) {
    append_row_line(page, grid, r, format_exponent_field(labels[static_cast<std::size_t>(r)]),
                    lines);
  }
  append_frame_line(page, lines);
  append_tick_line(page, scale, lines);
  return lines;
}

}  // namespace lpplot
