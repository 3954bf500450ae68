#include "plot/cell_boundaries.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/library_compat.h"

namespace lpplot {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// The two kinds of axis of both pages: across the page the cells are 1..C
// with a bias of one and a half, up the page 0..R-1 with a half.
struct AxisKind {
  float bias;
  int32_t lo;
  int32_t hi;
};
constexpr AxisKind kAxisKinds[] = {{1.5f, 1, 65}, {0.5f, 0, 17}, {1.5f, 1, 109}, {0.5f, 0, 50}};

// An axis as the raster makes it from the values' range: the step is the
// range over the cells less one, stored as a float, and a step of zero
// divides by 1.
AxisCells axis_from_range(float min, float max, const AxisKind& kind) {
  const int32_t cells = kind.hi - kind.lo + 1;
  const auto step = static_cast<float>((static_cast<Extended>(max) - min) / (cells - 1));
  return AxisCells{min, step == 0 ? 1.0f : step, kind.bias, kind.lo, kind.hi};
}

float ulps_away(float value, int32_t ulps) {
  for (; ulps > 0; --ulps) value = std::nextafter(value, kInf);
  for (; ulps < 0; ++ulps) value = std::nextafter(value, -kInf);
  return value;
}

std::string describe(const AxisCells& axis, float value) {
  char text[160];
  std::snprintf(text, sizeof text, "min %a divisor %a bias %g cells %d..%d value %a",
                static_cast<double>(axis.min), static_cast<double>(axis.divisor),
                static_cast<double>(axis.bias), axis.lo, axis.hi, static_cast<double>(value));
  return text;
}

// Compares the boundaries with the formula on the values that matter for an
// axis built from min..max: each end, the floats on and around every cell's
// beginning and every cell's middle (a point's exact half goes up), a
// spread of values in the range, and values outside it and not numbers.
// Returns how many values disagreed.
int32_t disagreements(float min, float max, std::mt19937& random) {
  int32_t failures = 0;
  for (const AxisKind& kind : kAxisKinds) {
    const AxisCells axis = axis_from_range(min, max, kind);
    if (!boundaries_apply(axis)) {
      ADD_FAILURE() << "boundaries refused " << describe(axis, min);
      return 1;
    }
    const CellBoundaries boundaries(axis);
    std::vector<float> values = {
        min,  max,   -min,    -max,     0.0f,         -0.0f,
        kInf, -kInf, FLT_MAX, -FLT_MAX, FLT_TRUE_MIN, std::numeric_limits<float>::quiet_NaN()};
    for (int32_t c = axis.lo; c <= axis.hi + 1; ++c) {
      for (const double past : {0.0, 0.5}) {
        const double edge = static_cast<double>(axis.min) +
                            (c - axis.bias + past) * static_cast<double>(axis.divisor);
        const auto near = static_cast<float>(std::fmax(std::fmin(edge, FLT_MAX), -FLT_MAX));
        for (int32_t ulps = -4; ulps <= 4; ++ulps) values.push_back(ulps_away(near, ulps));
      }
    }
    std::uniform_real_distribution<double> within(0, 1);
    for (int32_t n = 0; n < 200; ++n) {
      const double t = within(random);
      values.push_back(
          static_cast<float>(static_cast<double>(min) * (1 - t) + static_cast<double>(max) * t));
    }
    for (const float v : values) {
      if (boundaries.cell(v) != cell_by_formula(axis, v)) {
        ADD_FAILURE() << describe(axis, v) << ": boundaries " << boundaries.cell(v) << ", formula "
                      << cell_by_formula(axis, v);
        ++failures;
      }
    }
  }
  return failures;
}

TEST(CellBoundariesTest, AgreeWithTheFormulaOnChosenRanges) {
  struct Case {
    const char* name;
    float min;
    float max;
  };
  const float big = FLT_MAX;
  const Case cases[] = {
      {"ordinary", -3.5f, 12.25f},
      {"one cell each", 0, 108},
      {"halves on the cells", 0, 54},
      {"constant column", 7, 7},
      {"constant zero", 0, 0},
      {"the largest floats", -big, big},
      {"near the largest float", big / 2, big},
      {"subnormals", FLT_TRUE_MIN, 200 * FLT_TRUE_MIN},
      {"a denormal step", 0, FLT_MIN},
      {"a step that rounds to zero", 1, std::nextafter(1.0f, 2.0f)},
      {"two neighbouring large floats", 1e30f, std::nextafter(1e30f, kInf)},
      {"a tiny range at a large value", 1e30f, ulps_away(1e30f, 40)},
      {"negative", -1e-3f, -1e-7f},
      {"a step just under the smallest normal", 0, FLT_MIN * 48},
  };
  std::mt19937 random(1);
  for (const Case& c : cases) {
    EXPECT_EQ(disagreements(c.min, c.max, random), 0) << c.name;
  }
}

// Random ranges of every scale: random bit patterns, so tiny, huge and
// subnormal magnitudes come up as often as ordinary ones, and ranges of a
// few ulps around a random value.
TEST(CellBoundariesTest, AgreeWithTheFormulaOnRandomRanges) {
  std::mt19937 random(20261224);
  std::uniform_int_distribution<uint32_t> bits(0, 0xffffffffu);
  std::uniform_int_distribution<int32_t> ulps(0, 300);
  int32_t failures = 0;
  for (int32_t n = 0; n < 400 && failures == 0; ++n) {
    float a = bit_cast<float>(bits(random));
    float b = n % 2 == 0 ? bit_cast<float>(bits(random)) : ulps_away(a, ulps(random));
    if (!std::isfinite(a) || !std::isfinite(b)) continue;
    if (a > b) std::swap(a, b);
    failures += disagreements(a, b, random);
  }
  EXPECT_EQ(failures, 0);
}

TEST(CellBoundariesTest, ApplyOnlyToAFiniteMinimumAndAPositiveFiniteDivisor) {
  EXPECT_TRUE(boundaries_apply(AxisCells{0, 1, 0.5f, 0, 17}));
  EXPECT_TRUE(boundaries_apply(AxisCells{-FLT_MAX, FLT_TRUE_MIN, 1.5f, 1, 65}));
  EXPECT_FALSE(boundaries_apply(AxisCells{-kInf, 1, 0.5f, 0, 17}));
  EXPECT_FALSE(boundaries_apply(AxisCells{0, kInf, 0.5f, 0, 17}));
  EXPECT_FALSE(
      boundaries_apply(AxisCells{0, std::numeric_limits<float>::quiet_NaN(), 0.5f, 0, 17}));
  EXPECT_FALSE(
      boundaries_apply(AxisCells{std::numeric_limits<float>::quiet_NaN(), 1, 0.5f, 0, 17}));
}

}  // namespace
}  // namespace lpplot
