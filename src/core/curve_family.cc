#include "core/curve_family.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <utility>

#include "base/library_compat.h"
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
  const uint32_t pattern = value == 0.0f ? 0u : bit_cast<uint32_t>(value);
  // Fibonacci hashing, taking the top of a 64-bit product: whole numbers
  // and short decimals differ only in the high bits of their patterns (the
  // low ones are zero), and those still reach every bit of the slot.
  return static_cast<uint32_t>((uint64_t{pattern} * 0x9E3779B97F4A7C15ull) >> (64 - table_bits));
}

// Moves row i's X to its X position index(i) and its first Y value to that
// position of its curve, then counts the points of the curves: the values
// the family step holds are rearranged where they stand.
void reshape_rows(RunValues& values, std::span<const int32_t> index, int32_t curve_count) {
  const int32_t n = values.point_count();
  std::array<float, kPointCapacity> row_x;
  std::copy_n(values.x_values().begin(), n, row_x.begin());
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t point = index[i - 1];                            // X position, from 1
    const auto curve = static_cast<int32_t>(values.curve_key(i));  // curve number, from 1
    // A point's position never exceeds the row of its first appearance, so
    // the first Y value of row i is read here before any later row can
    // overwrite its slot: the rearrangement needs no second matrix.
    values.x(point) = row_x[i - 1];
    values.y(curve, point) = values.y(1, i);
  }
  values.set_curve_count(curve_count);
  values.set_point_count(n / curve_count);
}

// The position, from 1, of a value found beside the value before it, at
// `previous` (0 for none): the same distinct value, or the next one after
// it, where the columns of a family mostly hold theirs (a key in runs, an X
// in cycles). 0 when it is neither. Distinct values are unequal to each
// other, so a value equal to one of them has its position however it is
// found; a NaN equals none.
inline int32_t position_beside(float v, int32_t previous, int32_t found,
                               std::span<const float> distinct) {
  if (previous == 0) return 0;
  if (distinct[previous - 1] == v) return previous;
  if (previous < found && distinct[previous] == v) return previous + 1;
  return 0;
}

// find_distinct_values for a column of few distinct values, such as a key
// column whose keys must fit the curve slots: each value is compared with
// the distinct values found so far, the one before it and the next one
// after that first, and the search gives up, returning limit + 1, at the
// first value that would be distinct value limit + 1 (`distinct` and
// `index` then hold what was found before it). Otherwise the result is
// find_distinct_values's.
int32_t find_few_distinct_values(int32_t count, std::span<const float> values, int32_t limit,
                                 std::span<float> distinct, std::span<int32_t> index) {
  const int32_t n = std::max(count, int32_t{1});
  int32_t found = 0;
  int32_t previous = 0;  // the position of the value before, 0 for none
  for (int32_t i = 0; i < n; ++i) {
    const float v = values[i];
    if (const int32_t beside = position_beside(v, previous, found, distinct); beside != 0) {
      index[i] = previous = beside;
      continue;
    }
    int32_t j = 0;
    while (j < found && !(distinct[j] == v)) ++j;
    if (j == found) {
      if (found == limit) return limit + 1;
      distinct[found++] = v;
    }
    index[i] = previous = j + 1;
  }
  return found;
}

}  // namespace

int32_t find_distinct_values(int32_t count, std::span<const float> values,
                             std::span<float> distinct, std::span<int32_t> index) {
  if (count > kMaxHashedCount) return find_distinct_values_by_scan(count, values, distinct, index);
  // The first value is taken whatever the count, so even an empty column
  // has one distinct value.
  const int32_t n = std::max(count, int32_t{1});
  int table_bits = 4;
  while ((int32_t{1} << table_bits) < 2 * n) ++table_bits;
  const uint32_t mask = (uint32_t{1} << table_bits) - 1;
  std::array<uint16_t, (1 << kMaxTableBits)> table;  // only the part in use is cleared
  std::fill_n(table.begin(), mask + 1, uint16_t{0});

  int32_t found = 0;
  // Beside the value before it first, where a family's keys and X mostly are.
  int32_t previous = 0;  // the position of the value before, 0 for none
  for (int32_t i = 0; i < n; ++i) {
    const float v = values[i];
    if (const int32_t beside = position_beside(v, previous, found, distinct); beside != 0) {
      index[i] = previous = beside;
      continue;
    }
    if (std::isnan(v)) {
      // A NaN equals nothing, itself included, so it is always a new value.
      // It stays out of the table, where it could never be found again and
      // where NaNs of one pattern would only pile up in one probe chain.
      distinct[found++] = v;
      index[i] = previous = found;
      continue;
    }
    for (uint32_t slot = hash_slot(v, table_bits);; slot = (slot + 1) & mask) {
      const int32_t position = table[slot];
      if (position == 0) {
        distinct[found++] = v;
        table[slot] = static_cast<uint16_t>(found);
        index[i] = previous = found;
        break;
      }
      if (distinct[position - 1] == v) {
        index[i] = previous = position;
        break;
      }
    }
  }
  return found;
}

CurveFamily find_curve_family(RunValuesPtr run_values, KeyCounting counting) {
  assert(run_values != nullptr);
  CurveFamily family{std::move(run_values), 1};
  RunValues& values = *family.values;
  const int32_t n = values.point_count();
  // Scratch for the distinct values and each row's position among them;
  // every element read is written first.
  std::array<float, kPointCapacity> distinct;
  std::array<int32_t, kPointCapacity> index;
  int32_t key_count = 0;
  if (counting == KeyCounting::kExact) {
    key_count = find_distinct_values(n, values.curve_keys(), distinct, index);
  } else {
    // More keys than curve slots leave the rows one curve, whatever their
    // X values: the rest of the keys and the X values need no search.
    key_count = find_few_distinct_values(n, values.curve_keys(), kCurveCapacity, distinct, index);
    if (key_count > kCurveCapacity) return family;
  }
  // From here on the curve keys hold each row's curve number, also when
  // there turns out to be no family.
  for (int32_t i = 1; i <= n; ++i) values.curve_key(i) = static_cast<float>(index[i - 1]);
  if (key_count <= 1) return family;

  const int32_t x_count = find_distinct_values(n, values.x_values(), distinct, index);
  // Only the counts are compared: rows that repeat one (X, key) pair and
  // leave out another still pass when the numbers multiply out.
  if (x_count * key_count != n) return family;
  family.key_count = key_count;
  if (key_count <= kCurveCapacity) reshape_rows(values, index, key_count);
  return family;
}

CurveKeySummary summarize_curve_keys(const RunValues& values) {
  std::array<float, kPointCapacity> distinct;
  std::array<int32_t, kPointCapacity> index;
  CurveKeySummary summary;
  summary.key_count =
      find_distinct_values(values.point_count(), values.curve_keys(), distinct, index);
  const auto kept = static_cast<std::size_t>(std::min(summary.key_count, kCurveCapacity));
  summary.first_keys.assign(distinct.begin(), distinct.begin() + static_cast<std::ptrdiff_t>(kept));
  return summary;
}

}  // namespace lpplot
