#include "core/curve_family.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/library_compat.h"
#include "base/run_values.h"
#include "core/distinct_values_scan.h"

namespace lpplot {
namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kTiny = std::numeric_limits<float>::denorm_min();

// Prints the values so that a negative zero and a NaN's pattern show.
std::string describe(const std::vector<float>& values) {
  std::ostringstream out;
  out << std::setprecision(9);
  for (const float v : values) {
    if (v != v) {
      out << "nan(" << std::hex << bit_cast<uint32_t>(v) << std::dec << ") ";
    } else {
      out << v << ' ';
    }
  }
  return out.str();
}

std::string describe(const std::vector<int32_t>& values) {
  std::ostringstream out;
  for (const int32_t v : values) out << v << ' ';
  return out.str();
}

struct Distinct {
  std::vector<float> values;
  std::vector<int32_t> index;
};

using DistinctFinder = int32_t (*)(int32_t count, std::span<const float>, std::span<float>,
                                   std::span<int32_t>);

int32_t fast_finder(int32_t count, std::span<const float> values, std::span<float> distinct,
                    std::span<int32_t> index) {
  return find_distinct_values(count, values, distinct, index);
}

// Runs a finder on `values`, of which the first `count` form the column
// (the first is read whatever the count).
Distinct run_finder(DistinctFinder finder, const std::vector<float>& values, int32_t count) {
  const std::size_t size = std::max<std::size_t>(values.size(), 1);
  std::vector<float> distinct(size, -1.0f);
  std::vector<int32_t> index(size, -1);
  const int32_t distinct_count = finder(count, values, distinct, index);
  distinct.resize(distinct_count);
  index.resize(std::max(count, int32_t{1}));
  return {distinct, index};
}

TEST(FindDistinctValues, Examples) {
  struct Case {
    const char* name;
    std::vector<float> values;
    int32_t count;
    std::vector<float> distinct;
    std::vector<int32_t> index;
  };
  const Case cases[] = {
      {"first appearance, not sorted", {3, 1, 3, 2, 1}, 5, {3, 1, 2}, {1, 2, 1, 3, 2}},
      {"zero and negative zero are one value, the first kept",
       {-0.0f, 5, 0.0f, -0.0f},
       4,
       {-0.0f, 5},
       {1, 2, 1, 1}},
      {"no tolerance",
       {1.0f, std::nextafter(1.0f, 2.0f), 1.0f},
       3,
       {1.0f, std::nextafter(1.0f, 2.0f)},
       {1, 2, 1}},
      {"subnormals are neither zero nor each other",
       {kTiny, 0.0f, -kTiny, 2 * kTiny, kTiny},
       5,
       {kTiny, 0.0f, -kTiny, 2 * kTiny},
       {1, 2, 3, 4, 1}},
      {"a count of zero still takes the first value", {7, 8}, 0, {7}, {1}},
      {"a negative count still takes the first value", {7, 8}, -3, {7}, {1}},
      {"a count below the values given", {4, 4, 9}, 2, {4}, {1, 1}},
      {"NaN equals nothing, not even itself", {kNaN, 1, kNaN, 1}, 4, {kNaN, 1, kNaN}, {1, 2, 3, 2}},
  };
  const struct {
    const char* name;
    DistinctFinder finder;
  } finders[] = {{"fast", fast_finder}, {"plain scan", find_distinct_values_by_scan}};
  for (const auto& f : finders) {
    for (const Case& c : cases) {
      const Distinct got = run_finder(f.finder, c.values, c.count);
      EXPECT_EQ(describe(got.values), describe(c.distinct)) << f.name << ": " << c.name;
      EXPECT_EQ(describe(got.index), describe(c.index)) << f.name << ": " << c.name;
    }
  }
}

// A column of `count` values drawn in one of a few ways, so that columns of
// few values repeated many times, of values that are all different, and of
// the awkward patterns (both zeros, subnormals, neighbours one bit apart,
// NaNs and infinities) all occur.
std::vector<float> random_column(std::mt19937& rng, int32_t count) {
  const float awkward[] = {0.0f,
                           -0.0f,
                           kTiny,
                           -kTiny,
                           3 * kTiny,
                           std::numeric_limits<float>::min(),
                           1.0f,
                           std::nextafter(1.0f, 2.0f),
                           std::nextafter(1.0f, 0.0f),
                           -1.0f,
                           std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::infinity(),
                           kNaN,
                           bit_cast<float>(0xFFC00001u)};
  std::uniform_int_distribution<uint32_t> any_pattern;
  auto one_value = [&](int way) -> float {
    switch (way) {
      case 0: return awkward[rng() % std::size(awkward)];
      case 1: return static_cast<float>(rng() % 40) - 20.0f;  // small whole numbers, both signs
      case 2: return bit_cast<float>(any_pattern(rng));       // anything, NaNs included
      default: return bit_cast<float>(static_cast<uint32_t>(rng() % 64));  // subnormals
    }
  };
  const int style = static_cast<int>(rng() % 7);
  // A small pool repeated throughout the column: at random, or in runs (the
  // keys of a family written curve after curve) or in cycles (its X).
  std::vector<float> pool(1 + rng() % 30);
  for (float& v : pool) v = one_value(static_cast<int>(rng() % 4));
  const std::size_t run = 1 + rng() % 300;
  std::vector<float> column(std::max(count, int32_t{1}));
  for (std::size_t i = 0; i < column.size(); ++i) {
    float& v = column[i];
    switch (style) {
      case 0: v = pool[rng() % pool.size()]; break;
      case 1: v = one_value(2); break;
      case 2: v = static_cast<float>(rng() % 5000) * 0.25f; break;
      case 3: v = pool[i / run % pool.size()]; break;
      case 4: v = pool[i % pool.size()]; break;
      default: v = rng() % 2 ? pool[rng() % pool.size()] : one_value(static_cast<int>(rng() % 4));
    }
  }
  return column;
}

TEST(FindDistinctValues, AgreesWithPlainScanOnRandomColumns) {
  const uint32_t seed = 20240605;
  std::mt19937 rng(seed);
  std::vector<int32_t> counts = {0, 1, 2, 3, 2999, 3000, 3000, 4096, 4097, 5000};
  for (int trial = 0; trial < 200; ++trial) counts.push_back(static_cast<int32_t>(rng() % 3001));
  for (std::size_t trial = 0; trial < counts.size(); ++trial) {
    const std::vector<float> column = random_column(rng, counts[trial]);
    const Distinct fast = run_finder(fast_finder, column, counts[trial]);
    const Distinct plain = run_finder(find_distinct_values_by_scan, column, counts[trial]);
    ASSERT_EQ(describe(fast.values), describe(plain.values))
        << "trial " << trial << " (seed " << seed << "), " << counts[trial] << " values";
    ASSERT_EQ(describe(fast.index), describe(plain.index))
        << "trial " << trial << " (seed " << seed << "), " << counts[trial] << " values";
  }
}

// One data row as column extraction leaves it: X, the curve-column value
// and up to three Y columns.
struct Row {
  float x;
  float key;
  std::array<float, 3> y;
};

// The run's values after the family step.
struct Family {
  int32_t curve_count;                     // what the family step returns
  std::vector<float> curve_numbers;        // curve_key(1..n) afterwards
  int32_t row_count;                       // the point count afterwards
  int32_t y_count;                         // the curve count afterwards
  std::vector<float> x_values;             // x(1..point count)
  std::vector<std::vector<float>> points;  // y(1..curve count, k) for each point k
};

Family run_family(const std::vector<Row>& rows, int32_t y_count,
                  KeyCounting counting = KeyCounting::kExact) {
  RunValuesPtr values = new_run_values();
  const auto n = static_cast<int32_t>(rows.size());
  {
    RunValues& v = *values;
    v.set_point_count(n);
    v.set_curve_count(y_count);
    for (int32_t i = 1; i <= n; ++i) {
      v.x(i) = rows[i - 1].x;
      v.curve_key(i) = rows[i - 1].key;
      for (int32_t k = 1; k <= y_count; ++k) v.y(k, i) = rows[i - 1].y[k - 1];
    }
  }
  CurveFamily family = find_curve_family(std::move(values), counting);
  const RunValues& v = *family.values;
  Family f;
  f.curve_count = family.key_count;
  f.curve_numbers.assign(v.curve_keys().begin(), v.curve_keys().begin() + n);
  f.row_count = v.point_count();
  f.y_count = v.curve_count();
  for (int32_t i = 1; i <= v.point_count(); ++i) {
    f.x_values.push_back(v.x(i));
    std::vector<float> point;
    for (int32_t k = 1; k <= v.curve_count(); ++k) point.push_back(v.y(k, i));
    f.points.push_back(point);
  }
  return f;
}

// Rows over a complete grid of the X values 1 and 2 and the keys 1..11,
// key by key; row i has Y = 100 + i.
std::vector<Row> eleven_keys() {
  std::vector<Row> rows;
  for (int key = 1; key <= 11; ++key) {
    for (int x = 1; x <= 2; ++x) {
      rows.push_back({static_cast<float>(x),
                      static_cast<float>(key),
                      {static_cast<float>(100 + rows.size() + 1)}});
    }
  }
  return rows;
}

std::vector<std::vector<float>> eleven_keys_points() {
  std::vector<std::vector<float>> points;
  for (int i = 1; i <= 22; ++i) points.push_back({static_cast<float>(100 + i)});
  return points;
}

TEST(CurveFamily, DetectAndReshape) {
  // Y values are named by letters in the comments: a = 101, b = 102, ...
  const float a = 101, b = 102, c = 103, d = 104, e = 105, f = 106;
  struct Case {
    const char* name;
    std::vector<Row> rows;
    int32_t y_count;
    Family expected;
  };
  const Case cases[] = {
      {"rows in blocks, one block per key",
       {{1, 10, {a}}, {2, 10, {b}}, {3, 10, {c}}, {1, 20, {d}}, {2, 20, {e}}, {3, 20, {f}}},
       1,
       {2, {1, 1, 1, 2, 2, 2}, 3, 2, {1, 2, 3}, {{a, d}, {b, e}, {c, f}}}},
      {"interleaved rows give the same curves",
       {{1, 10, {a}}, {1, 20, {d}}, {2, 10, {b}}, {2, 20, {e}}, {3, 10, {c}}, {3, 20, {f}}},
       1,
       {2, {1, 2, 1, 2, 1, 2}, 3, 2, {1, 2, 3}, {{a, d}, {b, e}, {c, f}}}},
      {"points follow the first appearance of X, unsorted",
       {{3, 10, {a}}, {1, 10, {b}}, {2, 10, {c}}, {3, 20, {d}}, {1, 20, {e}}, {2, 20, {f}}},
       1,
       {2, {1, 1, 1, 2, 2, 2}, 3, 2, {3, 1, 2}, {{a, d}, {b, e}, {c, f}}}},
      {"curves follow the first appearance of the key, not its size",
       {{1, 20, {a}}, {2, 20, {b}}, {1, 10, {c}}, {2, 10, {d}}},
       1,
       {2, {1, 1, 2, 2}, 2, 2, {1, 2}, {{a, c}, {b, d}}}},
      {"keys zero and negative zero are one curve",
       {{1, 0.0f, {a}}, {2, -0.0f, {b}}, {1, 1, {c}}, {2, 1, {d}}},
       1,
       {2, {1, 1, 2, 2}, 2, 2, {1, 2}, {{a, c}, {b, d}}}},
      {"X zero and negative zero are one point, the last row's X kept",
       {{0.0f, 1, {a}}, {-0.0f, 2, {b}}, {1, 1, {c}}, {1, 2, {d}}},
       1,
       {2, {1, 2, 1, 2}, 2, 2, {-0.0f, 1}, {{a, b}, {c, d}}}},
      {"five rows of three X and two keys are no grid",
       {{1, 10, {a}}, {2, 10, {b}}, {3, 10, {c}}, {1, 20, {d}}, {2, 20, {e}}},
       1,
       {1, {1, 1, 1, 2, 2}, 5, 1, {1, 2, 3, 1, 2}, {{a}, {b}, {c}, {d}, {e}}}},
      {"one key only is no family",
       {{1, 7, {a}}, {2, 7, {b}}, {3, 7, {c}}},
       1,
       {1, {1, 1, 1}, 3, 1, {1, 2, 3}, {{a}, {b}, {c}}}},
      // Counts alone pass the grid test although (2, 10) and (1, 20) are
      // missing: the later row of a pair wins, unaddressed entries keep
      // their values (curve 2 at point 1 was never written: 0).
      {"a repeated pair passes the grid test, one Y column",
       {{1, 10, {a}}, {1, 10, {b}}, {2, 20, {c}}, {2, 20, {d}}},
       1,
       {2, {1, 1, 2, 2}, 2, 2, {1, 2}, {{b, 0}, {b, d}}}},
      // Curve 2 at point 1 keeps the second Y column of row 1.
      {"a repeated pair passes the grid test, two Y columns",
       {{1, 10, {a, 201}}, {1, 10, {b, 202}}, {2, 20, {c, 203}}, {2, 20, {d, 204}}},
       2,
       {2, {1, 1, 2, 2}, 2, 2, {1, 2}, {{b, 201}, {b, d}}}},
      {"eleven keys are found but not reshaped",
       eleven_keys(),
       1,
       {11,
        {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11},
        22,
        1,
        {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2},
        eleven_keys_points()}},
      {"one X with ten keys is ten curves of one point",
       {{5, 10, {a}},
        {5, 9, {b}},
        {5, 8, {c}},
        {5, 7, {d}},
        {5, 6, {e}},
        {5, 5, {f}},
        {5, 4, {107}},
        {5, 3, {108}},
        {5, 2, {109}},
        {5, 1, {110}}},
       1,
       {10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1, 10, {5}, {{a, b, c, d, e, f, 107, 108, 109, 110}}}},
      {"three Y columns with a family keep only the first",
       {{1, 10, {a, 201, 301}},
        {2, 10, {b, 202, 302}},
        {1, 20, {c, 203, 303}},
        {2, 20, {d, 204, 304}}},
       3,
       {2, {1, 1, 2, 2}, 2, 2, {1, 2}, {{a, c}, {b, d}}}},
      {"zero rows", {}, 1, {1, {}, 0, 1, {}, {}}},
  };
  for (const Case& test_case : cases) {
    const Family got = run_family(test_case.rows, test_case.y_count);
    const Family& want = test_case.expected;
    const char* name = test_case.name;
    EXPECT_EQ(got.curve_count, want.curve_count) << name;
    EXPECT_EQ(describe(got.curve_numbers), describe(want.curve_numbers)) << name;
    EXPECT_EQ(got.row_count, want.row_count) << name;
    EXPECT_EQ(got.y_count, want.y_count) << name;
    EXPECT_EQ(describe(got.x_values), describe(want.x_values)) << name;
    ASSERT_EQ(got.points.size(), want.points.size()) << name;
    for (std::size_t k = 0; k < got.points.size(); ++k) {
      EXPECT_EQ(describe(got.points[k]), describe(want.points[k])) << name << ", point " << k + 1;
    }
  }
}

// Counting the keys only as far as the curve slots draws the same points
// and curves as counting them all, and finds the same family of 2 to 10
// keys; beyond 10 keys it gives up at once, leaving the rows as they were.
TEST(CurveFamily, CountingUpToCapacityAgreesWithExactCounting) {
  const uint32_t seed = 20261225;
  std::mt19937 rng(seed);
  for (int trial = 0; trial < 300; ++trial) {
    // Grids of 1 to 14 keys over a few X values, in blocks or interleaved,
    // some with a row changed so that they no longer form one; keys and X
    // drawn from random columns (NaNs, zeros of both signs) now and then.
    const int keys = 1 + static_cast<int>(rng() % 14);
    const int xs = 1 + static_cast<int>(rng() % 20);
    const int style = static_cast<int>(rng() % 4);
    std::vector<float> key_pool = random_column(rng, keys);
    std::vector<float> x_pool = random_column(rng, xs);
    if (style < 2) {
      for (int k = 0; k < keys; ++k) key_pool[k] = static_cast<float>(10 * (k + 1));
      for (int x = 0; x < xs; ++x) x_pool[x] = static_cast<float>(x) * 0.5f;
    }
    std::vector<Row> rows;
    for (int i = 0; i < keys * xs; ++i) {
      const bool interleaved = style % 2 == 1;
      const int k = interleaved ? i % keys : i / xs;
      const int x = interleaved ? i / keys : i % xs;
      rows.push_back({x_pool[x], key_pool[k], {static_cast<float>(i), static_cast<float>(-i)}});
    }
    if (!rows.empty() && rng() % 3 == 0) rows[rng() % rows.size()].x = 1e6f;
    if (!rows.empty() && rng() % 4 == 0) rows[rng() % rows.size()].key = key_pool[rng() % keys];
    const int32_t y_count = 1 + static_cast<int32_t>(rng() % 2);
    const Family exact = run_family(rows, y_count, KeyCounting::kExact);
    const Family quick = run_family(rows, y_count, KeyCounting::kUpToCapacity);
    const std::string where = "trial " + std::to_string(trial) + " (seed " + std::to_string(seed) +
                              "), " + std::to_string(keys) + " keys";
    ASSERT_EQ(quick.row_count, exact.row_count) << where;
    ASSERT_EQ(quick.y_count, exact.y_count) << where;
    ASSERT_EQ(describe(quick.x_values), describe(exact.x_values)) << where;
    for (std::size_t k = 0; k < exact.points.size(); ++k) {
      ASSERT_EQ(describe(quick.points[k]), describe(exact.points[k])) << where << ", point " << k;
    }
    // The curve numbers count the distinct keys (a NaN is a key of its own).
    const float distinct_keys =
        exact.curve_numbers.empty()
            ? 1.0f
            : *std::max_element(exact.curve_numbers.begin(), exact.curve_numbers.end());
    if (distinct_keys <= kCurveCapacity) {
      ASSERT_EQ(quick.curve_count, exact.curve_count) << where;
      ASSERT_EQ(describe(quick.curve_numbers), describe(exact.curve_numbers)) << where;
    } else {
      ASSERT_EQ(quick.curve_count, 1) << where;
    }
  }
}

// Eleven keys stop the count at the eleventh: the rows stay as they are,
// their keys too.
TEST(CurveFamily, CountingUpToCapacityStopsAtTheEleventhKey) {
  const Family quick = run_family(eleven_keys(), 1, KeyCounting::kUpToCapacity);
  EXPECT_EQ(quick.curve_count, 1);
  EXPECT_EQ(quick.row_count, 22);
  EXPECT_EQ(quick.y_count, 1);
  EXPECT_EQ(describe(quick.curve_numbers),
            describe(std::vector<float>{1, 1, 2, 2, 3, 3, 4, 4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11}));
  const std::vector<std::vector<float>> points = eleven_keys_points();
  ASSERT_EQ(quick.points.size(), points.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    EXPECT_EQ(describe(quick.points[k]), describe(points[k])) << "point " << k + 1;
  }
}

}  // namespace
}  // namespace lpplot
