#include "core/curve_family.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "core/distinct_values_scan.h"

namespace lpplot {

namespace {

// The table of find_distinct_values holds positions in the distinct list
// (0 marks a free slot). 8192 slots keep it at most half full for every
// column up to 4096 values, which covers the 3000 rows a run can have; a
// longer column goes to the plain scan instead.
constexpr int kMaxTableBits = 13;
constexpr int32_t kMaxHashedCount = (1 << kMaxTableBits) / 2;

// Two non-NaN floats compare equal exactly when their bit patterns are equal
// or both are zeros, so the pattern with negative zero folded into zero
// hashes equal values alike.
uint32_t hash_slot(float value, int table_bits) {
  const uint32_t pattern = value == 0.0f ? 0u : std::bit_cast<uint32_t>(value);
  // Fibonacci hashing, taking the top of a 64-bit product: whole numbers
  // and short decimals differ only in the high bits of their patterns (the
  // low ones are zero), and those still reach every bit of the slot.
  return static_cast<uint32_t>((uint64_t{pattern} * 0x9E3779B97F4A7C15ull) >> (64 - table_bits));
}

}  // namespace

void find_distinct_values(int32_t /*capacity*/, int32_t count, std::span<const float> values,
                          std::span<float> distinct, int32_t& distinct_count,
                          std::span<int32_t> index) {
  if (count > kMaxHashedCount) {
    find_distinct_values_by_scan(count, values, distinct, distinct_count, index);
    return;
  }
  // The first value is taken whatever the count, so even an empty column
  // has one distinct value.
  const int32_t n = std::max(count, int32_t{1});
  int table_bits = 4;
  while ((int32_t{1} << table_bits) < 2 * n) ++table_bits;
  const uint32_t mask = (uint32_t{1} << table_bits) - 1;
  std::array<uint16_t, (1 << kMaxTableBits)> table;  // only the part in use is cleared
  std::fill_n(table.begin(), mask + 1, uint16_t{0});

  int32_t found = 0;
  for (int32_t i = 0; i < n; ++i) {
    const float v = values[i];
    if (std::isnan(v)) {
      // A NaN equals nothing, itself included, so it is always a new value.
      // It stays out of the table, where it could never be found again and
      // where NaNs of one pattern would only pile up in one probe chain.
      distinct[found++] = v;
      index[i] = found;
      continue;
    }
    for (uint32_t slot = hash_slot(v, table_bits);; slot = (slot + 1) & mask) {
      const int32_t position = table[slot];
      if (position == 0) {
        distinct[found++] = v;
        table[slot] = static_cast<uint16_t>(found);
        index[i] = found;
        break;
      }
      if (distinct[position - 1] == v) {
        index[i] = position;
        break;
      }
    }
  }
  distinct_count = found;
}

void detect_curve_family(int32_t capacity, std::span<const float> XValues,
                         std::span<float> CurveKeys, std::span<float> WorkValues,
                         const int32_t& RowCount, std::span<int32_t> WorkIndex,
                         int32_t& CurveCount) {
  const int32_t n = RowCount;
  CurveCount = 1;
  int32_t key_count = 0;
  find_distinct_values(capacity, n, CurveKeys, WorkValues, key_count, WorkIndex);
  // From here on CurveKeys holds each row's curve number, also when there
  // turns out to be no family.
  for (int32_t i = 0; i < n; ++i) CurveKeys[i] = static_cast<float>(WorkIndex[i]);
  if (key_count <= 1) return;

  int32_t x_count = 0;
  find_distinct_values(capacity, n, XValues, WorkValues, x_count, WorkIndex);
  // Only the counts are compared: rows that repeat one (X, key) pair and
  // leave out another still pass when the numbers multiply out.
  if (x_count * key_count == n) CurveCount = key_count;
}

void reshape_curves(int32_t /*point_capacity*/, int32_t curve_capacity, int32_t& RowCount,
                    int32_t& y_count, std::span<float> WorkValues,
                    std::span<const int32_t> WorkIndex, std::span<const float> CurveKeys,
                    const int32_t& CurveCount, std::span<float> XValues,
                    std::span<float> DataMatrix) {
  const int32_t n = RowCount;
  std::copy_n(XValues.begin(), std::max(n, int32_t{0}), WorkValues.begin());
  for (int32_t i = 0; i < n; ++i) {
    const int32_t point = WorkIndex[i];                     // X position, from 1
    const auto curve = static_cast<int32_t>(CurveKeys[i]);  // curve number, from 1
    // A point's position never exceeds the row of its first appearance, so
    // the first Y value of row i is read here before any later row can
    // overwrite its slot: the rearrangement needs no second matrix.
    XValues[point - 1] = WorkValues[i];
    DataMatrix[(point - 1) * curve_capacity + (curve - 1)] =
        DataMatrix[static_cast<std::size_t>(i) * curve_capacity];
  }
  y_count = CurveCount;
  RowCount = RowCount / CurveCount;
}

}  // namespace lpplot
