// The legend: records after the page or the table that say what each letter
// stands for, so that a reader need not know the command line.
#ifndef LPPLOT_CORE_LEGEND_H_
#define LPPLOT_CORE_LEGEND_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/run_values.h"
#include "core/plot_request.h"

namespace lpplot {

// The name of `column` as the legend shows it: its name in `column_names`
// (the header's names, column 1 first) when it has one there, "row number"
// for column 0, otherwise "column N". Kept whole; a control character (a
// byte below 0x20, and 0x7F) shows as '?'.
std::string legend_column_name(int32_t column, std::span<const std::string> column_names);

// The legend's records, each beginning with the blank that begins every
// page record: first "X  NAME" for the X column, then one record per curve
// in letter order. Without a family, "A  NAME", "B  NAME", ... for the Y
// columns of `request` as listed. For a family, `family_keys` holds its keys
// in curve order (empty when the rows form none) and each curve is
// "A  NAME = VALUE": the key column's name and the key as the plot's labels
// write it, without their leading blanks (".100E+01", "-.200E+01"). The
// records are the same with the axes swapped.
std::vector<std::string> legend_records(const PlotRequest& request,
                                        std::span<const float> family_keys,
                                        std::span<const std::string> column_names);

}  // namespace lpplot

#endif  // LPPLOT_CORE_LEGEND_H_
