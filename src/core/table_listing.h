// The table that replaces the plot on request.
#ifndef LPPLOT_CORE_TABLE_LISTING_H_
#define LPPLOT_CORE_TABLE_LISTING_H_

#include "base/run_values.h"
#include "base/status.h"
#include "record_io/output_destination.h"

namespace lpplot {

// For each point i = 1..point_count, one free-format statement of x(i) and
// y(1..curve_count, i). Nothing when there are no points.
Status list_table(const RunValues& values, OutputDestination& destination);

}  // namespace lpplot

#endif  // LPPLOT_CORE_TABLE_LISTING_H_
