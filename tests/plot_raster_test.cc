#include "plot/plot_raster.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/page_options.h"

namespace lpplot {
namespace {

constexpr int32_t kPoints = 3000;
constexpr int32_t kCurves = 10;
// rasterise_plot returns a grid whose cells outside the page are zero, so a
// write outside the page shows.
constexpr char kUntouched = '\0';

// The run's values, the counts set when drawn.
struct Storage {
  RunValuesPtr values = new_run_values();
  Storage() = default;
  Storage(const Storage& other) : values(new_run_values()) { *values = *other.values; }
  float& x(int32_t i) { return values->x(i); }
  void set(int32_t k, int32_t i, float y) { values->y(k, i) = y; }
};

struct Drawn {
  PageGeometry page;
  PlotGrid grid;
  PlotScale scale;
};

Drawn draw(const Storage& s, int32_t curve_count, int32_t point_count, const PageOptions& options) {
  Storage copy = s;
  copy.values->set_curve_count(curve_count);
  copy.values->set_point_count(point_count);
  Drawn d;
  d.page = page_geometry(options);
  const Raster raster = rasterise_plot(d.page, *copy.values);
  d.grid = raster.grid;
  d.scale = raster.scale;
  return d;
}

Drawn draw(const std::vector<float>& xs, const std::vector<std::vector<float>>& curves,
           const PageOptions& options) {
  Storage s;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    s.x(static_cast<int32_t>(i + 1)) = xs[i];
    for (std::size_t k = 0; k < curves.size(); ++k) {
      s.set(static_cast<int32_t>(k + 1), static_cast<int32_t>(i + 1), curves[k][i]);
    }
  }
  return draw(s, static_cast<int32_t>(curves.size()), static_cast<int32_t>(xs.size()), options);
}

struct Mark {
  int32_t c;
  int32_t r;
  char symbol;
};

// The page's rows as text, for readable differences.
std::vector<std::string> page_rows(const Drawn& d) {
  std::vector<std::string> rows;
  for (int32_t r = 1; r <= d.page.rows; ++r) {
    std::string row;
    for (int32_t c = 1; c <= d.page.columns; ++c) row += d.grid.at(c, r);
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> blank_page(const PageGeometry& page) {
  return std::vector<std::string>(static_cast<std::size_t>(page.rows),
                                  std::string(static_cast<std::size_t>(page.columns), ' '));
}

void expect_outside_untouched(const Drawn& d, const std::string& name) {
  for (int32_t r = 1; r <= kGridRows; ++r) {
    for (int32_t c = 1; c <= kGridColumns; ++c) {
      if (r <= d.page.rows && c <= d.page.columns) continue;
      ASSERT_EQ(d.grid.at(c, r), kUntouched) << name << ": cell (" << c << ", " << r << ")";
    }
  }
}

void expect_marks(const Drawn& d, const std::vector<Mark>& marks, const std::string& name) {
  std::vector<std::string> expected = blank_page(d.page);
  for (const Mark& m : marks) {
    expected[static_cast<std::size_t>(m.r - 1)][static_cast<std::size_t>(m.c - 1)] = m.symbol;
  }
  const std::vector<std::string> actual = page_rows(d);
  for (std::size_t r = 0; r < expected.size(); ++r) {
    EXPECT_EQ(actual[r], expected[r]) << name << ": row " << r + 1;
  }
  expect_outside_untouched(d, name);
}

TEST(PlotRasterTest, PageGeometries) {
  const PageGeometry screen = page_geometry(kScreenPage);
  EXPECT_EQ(screen.kind, PageKind::kScreen);
  EXPECT_FALSE(screen.swap_axes);
  EXPECT_EQ(screen.rows, 18);
  EXPECT_EQ(screen.columns, 65);
  EXPECT_EQ(screen.ticks, 5);
  const PageGeometry file = page_geometry(kFilePageSwapped);
  EXPECT_EQ(file.kind, PageKind::kFile);
  EXPECT_TRUE(file.swap_axes);
  EXPECT_EQ(file.rows, 51);
  EXPECT_EQ(file.columns, 109);
  EXPECT_EQ(file.ticks, 7);
}

TEST(PlotRasterTest, PointsLandInTheirCells) {
  struct Case {
    const char* name;
    std::vector<float> x;
    std::vector<std::vector<float>> curves;
    PageOptions page;
    std::vector<Mark> marks;
  };
  const Case cases[] = {
      {"corners", {0, 10}, {{0, 5}}, kScreenPage, {{1, 18, 'A'}, {65, 1, 'A'}}},
      // Rows now measure X (step 10/17) and columns Y (step 5/64).
      {"corners swapped", {0, 10}, {{0, 5}}, kScreenPageSwapped, {{1, 18, 'A'}, {65, 1, 'A'}}},
      {"corners of the file page", {0, 10}, {{0, 5}}, kFilePage, {{1, 51, 'A'}, {109, 1, 'A'}}},
      {"corners of the file page swapped",
       {0, 10},
       {{0, 5}},
       kFilePageSwapped,
       {{1, 51, 'A'}, {109, 1, 'A'}}},
      // x_step 10/64 puts x = 5 at 32 + 1.5; y_step 5/17 puts y = 2 at 6.8 + 0.5.
      {"two curves share a cell",
       {0, 5, 10},
       {{0, 2, 5}, {5, 2, 0}},
       kScreenPage,
       {{1, 18, 'A'}, {65, 1, 'A'}, {1, 1, 'B'}, {65, 18, 'B'}, {33, 11, '*'}}},
      {"two points of one curve share a cell",
       {0, 0.01f, 10},
       {{0, 0.01f, 5}},
       kScreenPage,
       {{1, 18, '*'}, {65, 1, 'A'}}},
      {"a cell hit three times is still a star",
       {0, 5, 5, 5, 10},
       {{0, 2, 2, 2, 5}},
       kScreenPage,
       {{1, 18, 'A'}, {65, 1, 'A'}, {33, 11, '*'}}},
      // Both steps 1: 2.5 + 1.5 is column 4, 2.5 + 0.5 height 3 (row 15);
      // 6.49 falls short of the half: column 7, height 6 (row 12).
      {"halves go to the higher cell",
       {0, 64, 2.5f, 6.49f},
       {{0, 17, 2.5f, 6.49f}},
       kScreenPage,
       {{1, 18, 'A'}, {65, 1, 'A'}, {4, 15, 'A'}, {7, 12, 'A'}}},
      // Swapped, the rows show X (step 1 for 0..17) and the columns Y (step 1
      // for 0..64).
      {"halves go to the higher cell swapped",
       {0, 17, 2.5f},
       {{0, 64, 2.5f}},
       kScreenPageSwapped,
       {{1, 18, 'A'}, {65, 1, 'A'}, {4, 15, 'A'}}},
      // y_step 5/17: heights 0, 3.4, 6.8, 10.2, 13.6 and 17, each plus a half.
      {"three curves lettered in order",
       {0, 10},
       {{0, 1}, {2, 3}, {4, 5}},
       kScreenPage,
       {{1, 18, 'A'}, {65, 15, 'A'}, {1, 11, 'B'}, {65, 8, 'B'}, {1, 4, 'C'}, {65, 1, 'C'}}},
      {"ten curves use the ten letters",
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10},
       {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
        {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
        {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
        {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4},
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
        {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6},
        {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7},
        {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
        {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 17}},
       kScreenPage,
       // Ten points of each curve at x = 0 make stars in column 1; the last
       // points stand alone in column 65. Y 0..17 makes y_step 1.
       {{1, 18, '*'},  {1, 17, '*'},  {1, 16, '*'},  {1, 15, '*'},  {1, 14, '*'},
        {1, 13, '*'},  {1, 12, '*'},  {1, 11, '*'},  {1, 10, '*'},  {1, 9, '*'},
        {65, 18, 'A'}, {65, 17, 'B'}, {65, 16, 'C'}, {65, 15, 'D'}, {65, 14, 'E'},
        {65, 13, 'F'}, {65, 12, 'G'}, {65, 11, 'H'}, {65, 10, 'I'}, {65, 1, 'J'}}},
  };
  for (const Case& c : cases) {
    expect_marks(draw(c.x, c.curves, c.page), c.marks, c.name);
  }
}

TEST(PlotRasterTest, TheGridDoesNotDependOnDrawingOrder) {
  // The same points of each curve in reverse order: the star where the
  // curves meet, and every other cell, come out the same.
  const Drawn forward = draw({0, 5, 5, 10}, {{0, 2, 3, 5}, {5, 2, 4, 0}}, kScreenPage);
  const Drawn backward = draw({10, 5, 5, 0}, {{5, 3, 2, 0}, {0, 4, 2, 5}}, kScreenPage);
  EXPECT_EQ(forward.grid.at(33, 11), '*');
  EXPECT_EQ(page_rows(backward), page_rows(forward));
}

TEST(PlotRasterTest, RangesStepsAndTicks) {
  struct Case {
    const char* name;
    std::vector<float> x;
    std::vector<std::vector<float>> curves;
    PageOptions page;
    PlotScale expected;
  };
  const Case cases[] = {
      // The Y range runs over every curve; each step is the range over the
      // cells of its axis less one; the ticks show the horizontal axis.
      {"screen",
       {8, 0, 64},
       {{3, 1, 2}, {-17, 5, 0}},
       kScreenPage,
       {0, 64, -17, 5, 1, static_cast<float>(Extended{22} / 17), {0, 16, 32, 48, 64}}},
      {"screen swapped",
       {8, 0, 17},
       {{3, 1, 2}, {-64, 0, 0}},
       kScreenPageSwapped,
       {0,
        17,
        -64,
        3,
        1,
        static_cast<float>(Extended{67} / 64),
        {-64, static_cast<float>(Extended{67} / 4 - 64),
         static_cast<float>(Extended{67} / 4 * 2 - 64),
         static_cast<float>(Extended{67} / 4 * 3 - 64), 3}}},
      {"file",
       {0, 108},
       {{0, 100}},
       kFilePage,
       {0, 108, 0, 100, 1, 2, {0, 18, 36, 54, 72, 90, 108}}},
      {"file swapped",
       {0, 100},
       {{0, 108}},
       kFilePageSwapped,
       {0, 100, 0, 108, 2, 1, {0, 18, 36, 54, 72, 90, 108}}},
  };
  for (const Case& c : cases) {
    const Drawn d = draw(c.x, c.curves, c.page);
    EXPECT_EQ(d.scale.x_min, c.expected.x_min) << c.name;
    EXPECT_EQ(d.scale.x_max, c.expected.x_max) << c.name;
    EXPECT_EQ(d.scale.y_min, c.expected.y_min) << c.name;
    EXPECT_EQ(d.scale.y_max, c.expected.y_max) << c.name;
    EXPECT_EQ(d.scale.x_step, c.expected.x_step) << c.name;
    EXPECT_EQ(d.scale.y_step, c.expected.y_step) << c.name;
    for (int32_t t = 0; t < d.page.ticks; ++t) {
      EXPECT_EQ(d.scale.tick_values[t], c.expected.tick_values[t]) << c.name << ": tick " << t + 1;
    }
  }
}

TEST(PlotRasterTest, TicksAreRoundedToFloats) {
  // The span 1 over 4 gaps is exact, but 0.1 is not a float: each tick is
  // the extended sum rounded once to a float.
  const Drawn d = draw({0.1f, 1.1f}, {{0, 1}}, kScreenPage);
  const Extended lo = 0.1f;
  const Extended span = static_cast<float>(static_cast<Extended>(1.1f) - lo);
  for (int32_t t = 1; t <= 5; ++t) {
    const float expected = static_cast<float>(span / 4 * (t - 1) + lo);
    EXPECT_EQ(d.scale.tick_values[t - 1], static_cast<Extended>(expected)) << "tick " << t;
  }
}

TEST(PlotRasterTest, NoPointsLeaveTheGridBlank) {
  Storage s;
  s.x(1) = 7;
  s.set(1, 1, 3);
  for (const int32_t swap : {0, 1}) {
    const Drawn d = draw(s, 1, 0, swap ? kScreenPageSwapped : kScreenPage);
    const std::string name = swap ? "swapped" : "plain";
    expect_marks(d, {}, name);
    EXPECT_EQ(d.scale.x_min, 7) << name;
    EXPECT_EQ(d.scale.x_max, 7) << name;
    EXPECT_EQ(d.scale.y_min, 3) << name;
    EXPECT_EQ(d.scale.y_max, 3) << name;
    EXPECT_EQ(d.scale.x_step, 0) << name;
    EXPECT_EQ(d.scale.y_step, 0) << name;
    for (int32_t t = 0; t < 5; ++t) EXPECT_EQ(d.scale.tick_values[t], swap ? 3 : 7) << name;
  }
  // Zeroed values give zero ranges.
  const Drawn zero = draw(Storage{}, 1, 0, kFilePage);
  expect_marks(zero, {}, "zeroed values");
  EXPECT_EQ(zero.scale.x_max, 0);
  EXPECT_EQ(zero.scale.y_max, 0);
}

TEST(PlotRasterTest, AZeroStepPutsEveryPointAtTheMinimum) {
  struct Case {
    const char* name;
    std::vector<float> x;
    std::vector<std::vector<float>> curves;
    PageOptions page;
    std::vector<Mark> marks;
  };
  // 2^-149, the smallest float: over 64 cells its step rounds to zero.
  const float tiniest = std::nextafter(0.0f, 1.0f);
  const Case cases[] = {
      {"a single point", {5}, {{3}}, kScreenPage, {{1, 18, 'A'}}},
      {"a single point swapped", {5}, {{3}}, kScreenPageSwapped, {{1, 18, 'A'}}},
      {"a single point on the file page", {5}, {{3}}, kFilePage, {{1, 51, 'A'}}},
      {"constant Y",
       {0, 32, 64},
       {{7, 7, 7}},
       kScreenPage,
       {{1, 18, 'A'}, {33, 18, 'A'}, {65, 18, 'A'}}},
      {"constant Y over two curves",
       {0, 64},
       {{7, 7}, {7, 7}},
       kScreenPage,
       {{1, 18, '*'}, {65, 18, '*'}}},
      {"constant Y swapped", {0, 17}, {{7, 7}}, kScreenPageSwapped, {{1, 18, 'A'}, {1, 1, 'A'}}},
      {"constant X",
       {2, 2, 2},
       {{0, 8.5f, 17}},
       kScreenPage,
       {{1, 18, 'A'}, {1, 9, 'A'}, {1, 1, 'A'}}},
      {"a step too small to store",
       {0, tiniest},
       {{0, 5}},
       kScreenPage,
       {{1, 18, 'A'}, {1, 1, 'A'}}},
  };
  for (const Case& c : cases) {
    expect_marks(draw(c.x, c.curves, c.page), c.marks, c.name);
  }
}

TEST(PlotRasterTest, CellsOfADenormalStepStayOnThePage) {
  // 71 * 2^-149 over 64 cells stores the step 2^-149, so the largest X would
  // sit 71 cells right of the smallest: the clamp keeps it in column 65.
  const float x = 71 * std::nextafter(0.0f, 1.0f);
  for (const int32_t swap : {0, 1}) {
    const Drawn d =
        swap ? draw({0, 5}, {{0, x}}, kScreenPageSwapped) : draw({0, x}, {{0, 5}}, kScreenPage);
    expect_marks(d, {{1, 18, 'A'}, {65, 1, 'A'}}, swap ? "swapped" : "plain");
  }
  // Heights clamp too: 71 cells up on an axis of 17 is the top row.
  expect_marks(draw({0, 5}, {{0, 71 * std::nextafter(0.0f, 1.0f)}}, kFilePage),
               {{1, 51, 'A'}, {109, 1, 'A'}}, "file page heights");
}

TEST(PlotRasterTest, ASpanBeyondTheLargestFloatKeepsItsExtendedValue) {
  const float big = 3.4e38f;
  const Drawn d = draw({-big, big}, {{-big, big}}, kScreenPage);
  expect_marks(d, {{1, 18, 'A'}, {65, 1, 'A'}}, "near the largest float");
  // The span 2 * big cannot be a float; kept, it gives finite, exact ticks.
  const Extended expected[] = {-static_cast<Extended>(big), -static_cast<Extended>(big) / 2, 0,
                               static_cast<Extended>(big) / 2, big};
  for (int32_t t = 0; t < 5; ++t)
    EXPECT_EQ(d.scale.tick_values[t], expected[t]) << "tick " << t + 1;
  EXPECT_EQ(d.scale.x_step, static_cast<float>(Extended{2} * big / 64));
}

TEST(PlotRasterTest, StoreRealRoundsUnlessAFloatOverflows) {
  struct Case {
    const char* name;
    Extended value;
    Extended expected;
  };
  const Extended max = FLT_MAX;
  const Case cases[] = {
      {"exact", 0.5, 0.5},
      {"rounded", Extended{1} / 3, static_cast<float>(Extended{1} / 3)},
      {"just above the largest float rounds to it", max * (1 + Extended{0x1p-30}), max},
      {"twice the largest float is kept", 2 * max, 2 * max},
      {"kept when negative", -2 * max, -2 * max},
      {"underflow goes to zero", 0x1p-200, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(store_real(c.value), c.expected) << c.name;
  EXPECT_EQ(store_real(std::numeric_limits<Extended>::infinity()),
            std::numeric_limits<Extended>::infinity());
}

TEST(PlotRasterTest, FullCapacityPlacesEveryPoint) {
  // File page: X runs 0..108 over and over (x_step 1, so column = x + 1) and
  // Y spans 0..50 (y_step 1, row = 51 - y). Curve k's points sit at height
  // 5(k-1), about 27 to a cell, so that row is all stars; one point of curve
  // k, number 228k + 1, stands alone at x = 10k and height 5k - 3 (the last
  // curve's at height 50), where only its own letter can appear.
  Storage s;
  for (int32_t i = 1; i <= kPoints; ++i) {
    s.x(i) = static_cast<float>((i - 1) % 109);
    for (int32_t k = 1; k <= kCurves; ++k) s.set(k, i, static_cast<float>(5 * (k - 1)));
  }
  std::vector<std::string> expected = blank_page(page_geometry(kFilePage));
  for (int32_t k = 1; k <= kCurves; ++k) {
    const int32_t lone = 228 * k + 1;
    const int32_t height = k < kCurves ? 5 * k - 3 : 50;
    s.set(k, lone, static_cast<float>(height));
    expected[static_cast<std::size_t>(50 - 5 * (k - 1))] = std::string(109, '*');
    expected[static_cast<std::size_t>(50 - height)][10 * static_cast<std::size_t>(k)] =
        kSymbolTable[static_cast<std::size_t>(k - 1)];
  }
  const Drawn d = draw(s, kCurves, kPoints, kFilePage);
  EXPECT_EQ(d.scale.y_step, 1);
  EXPECT_EQ(d.scale.x_step, 1);
  const std::vector<std::string> actual = page_rows(d);
  for (std::size_t r = 0; r < expected.size(); ++r) {
    EXPECT_EQ(actual[r], expected[r]) << "row " << r + 1;
  }
  expect_outside_untouched(d, "full capacity");
}

}  // namespace
}  // namespace lpplot
