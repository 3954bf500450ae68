// What the command line asks for: the values handed to the plot driver.
#ifndef LPPLOT_CORE_PLOT_REQUEST_H_
#define LPPLOT_CORE_PLOT_REQUEST_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/line_ends.h"
#include "base/run_values.h"
#include "core/table_options.h"
#include "plot/page_kind.h"

namespace lpplot {

// Whether the run says, after its page or table, what each letter stands for.
enum class LegendChoice {
  kOmitted,  // the page or table alone, as a classic run writes it
  kWritten,  // --legend: the legend's records follow the last record
};

struct PlotRequest {
  std::string data_file;                             // the name, without blanks around it
  int32_t y_count = 1;                               // entries of y_columns in use, 1..10
  int32_t x_column = 1;                              // 0: the row number is X
  std::array<int32_t, kCurveCapacity> y_columns{2};  // one curve per entry
  int32_t curve_column = 0;                          // 0: no family of curves
  PageOptions page;                                  // kind kFile: the file page into output_file
  bool table_mode = false;                           // a table instead of a plot
  std::string output_file;                           // empty: asked for on the console
  // The table reading, when the command line asks for it; the classic
  // reading otherwise.
  std::optional<TableOptions> table;
  // The most rows a run reads; 0 for the reading's own limit: 3000 rows
  // for the classic reading, none for the table reading.
  int32_t max_rows = 0;
  // Columns the table reading's command line names instead of numbering:
  // a column number -k (in x_column, y_columns or curve_column) stands for
  // column_names[k - 1] until the header resolves it.
  std::vector<std::string> column_names;
  // The long options' additions; a classic command line leaves them so.
  LegendChoice legend = LegendChoice::kOmitted;  // --legend
  LineEnds line_ends = LineEnds::kCrLf;          // --lf: kLf
};

}  // namespace lpplot

#endif  // LPPLOT_CORE_PLOT_REQUEST_H_
