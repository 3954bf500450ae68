// The run's working storage: its points and curves and every array the
// steps of a run share. It stands below the core and the plot, which both
// work on it. The plot driver owns one instance for the run; it starts all
// zeros, which the steps rely on (a row read that fills nothing leaves
// zeros, an empty plot takes its ranges from the zero first elements).
#ifndef LPPLOT_BASE_WORKING_STORAGE_H_
#define LPPLOT_BASE_WORKING_STORAGE_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace lpplot {

inline constexpr int32_t kPointCapacity = 3000;  // data rows, and the row limit
inline constexpr int32_t kRowCapacity = 100;     // numbers per data row
inline constexpr int32_t kCurveCapacity = 10;    // curves, and Y columns

struct WorkingStorage {
  std::array<float, kRowCapacity> RowBuffer{};
  int32_t RowCount = 0;
  int32_t ColumnCount = 0;
  std::array<float, kPointCapacity> XValues{};
  // Curve k at point i (both from 1) is element (i - 1) * 10 + (k - 1): the
  // values of one point are adjacent.
  std::array<float, static_cast<std::size_t>(kPointCapacity) * kCurveCapacity> DataMatrix{};
  std::array<float, kPointCapacity> CurveKeys{};
  std::array<float, kPointCapacity> WorkValues{};
  std::array<int32_t, kPointCapacity> WorkIndex{};
  int32_t CurveCount = 0;
};

}  // namespace lpplot

#endif  // LPPLOT_BASE_WORKING_STORAGE_H_
