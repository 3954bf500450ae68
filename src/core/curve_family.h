// A family of curves written as one long table of (X, key, Y) rows.
#ifndef LPPLOT_CORE_CURVE_FAMILY_H_
#define LPPLOT_CORE_CURVE_FAMILY_H_

#include <cstdint>
#include <span>
#include <vector>

#include "base/run_values.h"

namespace lpplot {

// Fills distinct(1..D) with the distinct values of values(1..count) in order
// of first appearance (equal as floats, zero equal to negative zero, no
// tolerance; a NaN equals nothing, so each one is a value of its own), sets
// index(i) so that values(i) equals distinct(index(i)), and returns D.
// distinct(1) = values(1) and D = 1 whatever count is. Takes linear expected
// time up to 4096 values (a run has at most 3000) and allocates nothing.
// REQUIRES: the spans hold max(count, 1) elements; `values` does not
// overlap `distinct`. (`distinct` and `index` are the caller's scratch,
// filled in place: the family step lends arrays on its stack, the checks
// of this function columns longer than a run's, and nothing is allocated.)
int32_t find_distinct_values(int32_t count, std::span<const float> values,
                             std::span<float> distinct, std::span<int32_t> index);

// A run's values after the search for a family, with the number of curves
// their keys form.
struct CurveFamily {
  RunValuesPtr values;
  // The number of distinct keys D when D >= 2 and D times the number of
  // distinct X values equals the row count, otherwise 1.
  int32_t key_count = 1;
};

// How far the family step counts the keys.
enum class KeyCounting {
  // Every key is counted and numbered, however many there are: what a run
  // needs that says why its rows formed no family.
  kExact,
  // The count stops at the first key after kCurveCapacity of them, which
  // settles that the rows stay one curve: a family of more keys than the
  // curve slots is drawn exactly as rows that form none.
  kUpToCapacity,
};

// The rows of `values` (point i being row i, its first Y value the curve's)
// turned into a family of curves when their keys form one. Each curve key
// is replaced by its row's curve number (1.0, 2.0, ... in order of first
// appearance), family or not. For 2 to kCurveCapacity curves the rows are
// rearranged into D curves over the distinct X values: y(c, k) = the first
// Y value of the (last) row of curve c at X position k, entries no row
// addresses keep their values, and the point count becomes the row count
// divided by D, the curve count D. A family of more curves does not fit the
// curve slots: the rows stay as they are. The values are reshaped where
// they stand and handed back, so nothing of their 144 KB is copied.
// With KeyCounting::kUpToCapacity, keys that number more than
// kCurveCapacity give key_count 1 and leave the values as they stand, their
// curve keys included; the points and curves are those kExact gives.
// REQUIRES: values is not null.
CurveFamily find_curve_family(RunValuesPtr values, KeyCounting counting = KeyCounting::kExact);

// The curve keys of `values` as they stand before find_curve_family numbers
// them: how many distinct keys the points hold (1 when there are no points,
// as find_distinct_values counts), and the first kCurveCapacity of them in
// order of first appearance, which are the keys of a family's curves, curve
// 1 first.
struct CurveKeySummary {
  int32_t key_count = 0;
  std::vector<float> first_keys;
};
CurveKeySummary summarize_curve_keys(const RunValues& values);

}  // namespace lpplot

#endif  // LPPLOT_CORE_CURVE_FAMILY_H_
