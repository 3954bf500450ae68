// The values of a run: each point's X and its curve key, and the Y value of
// every curve at every point, with the number of points and curves in use.
// It stands below the core and the plot, which both work on it.
#ifndef LPPLOT_BASE_RUN_VALUES_H_
#define LPPLOT_BASE_RUN_VALUES_H_

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace lpplot {

inline constexpr int32_t kPointCapacity = 3000;  // data rows, and the row limit
inline constexpr int32_t kRowCapacity = 100;     // numbers per data row
inline constexpr int32_t kCurveCapacity = 10;    // curves, and Y columns

// One data row's numbers as the reader leaves them. It is not cleared
// between rows: a value a read does not fill keeps the previous row's.
using RowBuffer = std::array<float, kRowCapacity>;

// Points and curves count from 1. Every value of the full capacity exists
// whatever the counts say, and starts as zero, which the steps rely on: an
// entry no row fills reads as 0, and a plot without points takes its ranges
// from x(1) and y(1, 1). It copies like any value, but is large (about
// 144 KB): a run keeps one and hands it on by reference.
class RunValues {
 public:
  // REQUIRES: 1 <= point <= kPointCapacity.
  float x(int32_t point) const { return x_values_[point_index(point)]; }
  float& x(int32_t point) { return x_values_[point_index(point)]; }
  float curve_key(int32_t point) const { return curve_keys_[point_index(point)]; }
  float& curve_key(int32_t point) { return curve_keys_[point_index(point)]; }

  // REQUIRES: 1 <= curve <= kCurveCapacity and 1 <= point <= kPointCapacity.
  float y(int32_t curve, int32_t point) const { return y_values_[y_index(curve, point)]; }
  float& y(int32_t curve, int32_t point) { return y_values_[y_index(curve, point)]; }

  // The Y values of one point, curve 1 first: y(k, point) is element k - 1.
  // REQUIRES: 1 <= point <= kPointCapacity.
  std::span<float, kCurveCapacity> point_y_values(int32_t point) {
    return std::span<float, kCurveCapacity>(y_values_.data() + y_index(1, point), kCurveCapacity);
  }
  std::span<const float, kCurveCapacity> point_y_values(int32_t point) const {
    return std::span<const float, kCurveCapacity>(y_values_.data() + y_index(1, point),
                                                  kCurveCapacity);
  }

  // The whole capacity of X values and curve keys, point 1 first.
  std::span<const float> x_values() const { return x_values_; }
  std::span<float> x_values() { return x_values_; }
  std::span<const float> curve_keys() const { return curve_keys_; }
  std::span<float> curve_keys() { return curve_keys_; }

  // The points and curves in use; both start at 0.
  int32_t point_count() const { return point_count_; }
  int32_t curve_count() const { return curve_count_; }
  // REQUIRES: 0 <= count <= kPointCapacity.
  void set_point_count(int32_t count) {
    assert(count >= 0 && count <= kPointCapacity);
    point_count_ = count;
  }
  // REQUIRES: 0 <= count <= kCurveCapacity.
  void set_curve_count(int32_t count) {
    assert(count >= 0 && count <= kCurveCapacity);
    curve_count_ = count;
  }

 private:
  static std::size_t point_index(int32_t point) {
    assert(point >= 1 && point <= kPointCapacity);
    return static_cast<std::size_t>(point - 1);
  }
  // The curves of one point are adjacent, so a point's values are read
  // together.
  static std::size_t y_index(int32_t curve, int32_t point) {
    assert(curve >= 1 && curve <= kCurveCapacity);
    return point_index(point) * kCurveCapacity + static_cast<std::size_t>(curve - 1);
  }

  std::array<float, kPointCapacity> x_values_{};
  std::array<float, kPointCapacity> curve_keys_{};
  std::array<float, static_cast<std::size_t>(kPointCapacity) * kCurveCapacity> y_values_{};
  int32_t point_count_ = 0;
  int32_t curve_count_ = 0;
};

// Frees the block new_run_values takes.
struct RunValuesDeleter {
  void operator()(RunValues* values) const;
};

// A run's values, held where the steps hand them on without copying them.
using RunValuesPtr = std::unique_ptr<RunValues, RunValuesDeleter>;

// A new RunValues of zeros. Memory that is refused goes through the new
// handler, like every other allocation of a run, and then throws
// std::bad_alloc.
RunValuesPtr new_run_values();

}  // namespace lpplot

#endif  // LPPLOT_BASE_RUN_VALUES_H_
