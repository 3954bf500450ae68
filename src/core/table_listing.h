// The table that replaces the plot on request.
#ifndef LPPLOT_CORE_TABLE_LISTING_H_
#define LPPLOT_CORE_TABLE_LISTING_H_

#include <cstdint>
#include <span>

#include "record_io/output_destination.h"

namespace lpplot {

// For each point i = 1..RowCount, one free-format statement of X(i) and
// Y(1..y_count, i) (DataMatrix element (i-1)*10 + k-1). Nothing for
// RowCount < 1.
Status list_table(const int32_t& RowCount, const int32_t& y_count, std::span<const float> XValues,
                  std::span<const float> DataMatrix, OutputDestination& destination);

}  // namespace lpplot

#endif  // LPPLOT_CORE_TABLE_LISTING_H_
