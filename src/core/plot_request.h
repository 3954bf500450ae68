// What the command line asks for: the values handed to the plot driver.
#ifndef LPPLOT_CORE_PLOT_REQUEST_H_
#define LPPLOT_CORE_PLOT_REQUEST_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/line_ends.h"
#include "plot/page_kind.h"

namespace lpplot {

inline constexpr std::size_t kNameFieldWidth = 80;

// `name` followed by blanks up to 80 characters; a longer name is kept whole.
std::string name_field(std::string_view name);

struct PlotRequest {
  std::string data_file = name_field("");  // blank-filled name field
  int32_t y_count = 1;                     // entries of y_columns in use, 1..10
  int32_t x_column = 1;                    // 0: the row number is X
  std::array<int32_t, 10> y_columns{2};    // one curve per entry
  int32_t curve_column = 0;                // 0: no family of curves
  PageKind page_kind = PageKind::kScreen;  // kFile: the file page into output_file
  bool swap_axes = false;                  // X runs up the page
  bool table_mode = false;                 // a table instead of a plot
  std::string output_file = name_field("");
  // The long options' additions; a classic command line leaves them so.
  bool legend = false;                   // --legend: what each letter stands for, after the page
  LineEnds line_ends = LineEnds::kCrLf;  // --lf: kLf
};

}  // namespace lpplot

#endif  // LPPLOT_CORE_PLOT_REQUEST_H_
