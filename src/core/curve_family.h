// A family of curves written as one long table of (X, key, Y) rows.
#ifndef LPPLOT_CORE_CURVE_FAMILY_H_
#define LPPLOT_CORE_CURVE_FAMILY_H_

#include <cstdint>
#include <span>

namespace lpplot {

// distinct(1..distinct_count) = the distinct values of values(1..count) in
// order of first appearance (equal as floats, zero equal to negative zero,
// no tolerance; a NaN equals nothing, so each one is a value of its own);
// values(i) equals distinct(index(i)). distinct(1) = values(1) and
// distinct_count = 1 whatever count is. Takes linear expected time up to
// 4096 values (a run has at most 3000) and allocates nothing. The spans must
// hold max(count, 1) elements and `values` must not overlap `distinct`.
// `capacity` is not used.
void find_distinct_values(int32_t capacity, int32_t count, std::span<const float> values,
                          std::span<float> distinct, int32_t& distinct_count,
                          std::span<int32_t> index);

// Replaces CurveKeys(1..RowCount) by each row's curve number (1.0, 2.0, ...)
// and sets CurveCount to the number of distinct keys D when D >= 2 and
// D times the number of distinct X values equals RowCount; otherwise
// CurveCount is 1. Leaves each row's X position in WorkIndex when D >= 2.
void detect_curve_family(int32_t capacity, std::span<const float> XValues,
                         std::span<float> CurveKeys, std::span<float> WorkValues,
                         const int32_t& RowCount, std::span<int32_t> WorkIndex,
                         int32_t& CurveCount);

// Rearranges the rows into CurveCount curves over the distinct X values, in
// place: DataMatrix(c, k) = the first Y value of the (last) row of curve c at
// X position k; entries no row addresses keep their values. Sets y_count to
// CurveCount and RowCount to RowCount / CurveCount. Requires a
// detect_curve_family that found 2..curve_capacity curves.
void reshape_curves(int32_t point_capacity, int32_t curve_capacity, int32_t& RowCount,
                    int32_t& y_count, std::span<float> WorkValues,
                    std::span<const int32_t> WorkIndex, std::span<const float> CurveKeys,
                    const int32_t& CurveCount, std::span<float> XValues,
                    std::span<float> DataMatrix);

}  // namespace lpplot

#endif  // LPPLOT_CORE_CURVE_FAMILY_H_
