#include "plot/point_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <span>
#include <vector>

#include "base/run_values.h"
#include "plot/plot_raster.h"

namespace lpplot {
namespace {

// Values that make ranges and cells hard: zeros of both signs first or
// last, repeats, cell edges in quarters, and spread-out values.
float hard_value(std::mt19937& random) {
  switch (random() % 5) {
    case 0: return (random() % 2) ? 0.0f : -0.0f;
    case 1: return static_cast<float>(static_cast<int>(random() % 40) - 20) / 4;
    case 2: return 7.0f;
    case 3: return std::uniform_real_distribution<float>(-1e6f, 1e6f)(random);
    default: return std::uniform_real_distribution<float>(-1e-3f, 1e-3f)(random);
  }
}

// Points handed over one at a time give the raster of the same points held.
TEST(PointDrawing, DrawsWhatTheHeldRunDraws) {
  std::mt19937 random(27);
  auto values = std::make_unique<RunValues>();
  for (int trial = 0; trial < 300; ++trial) {
    const int32_t points = 1 + static_cast<int32_t>(random() % (trial < 150 ? 20 : kPointCapacity));
    const int32_t curves = 1 + static_cast<int32_t>(random() % kCurveCapacity);
    *values = RunValues{};
    values->set_point_count(points);
    values->set_curve_count(curves);
    for (int32_t i = 1; i <= points; ++i) {
      values->x(i) = hard_value(random);
      for (int32_t k = 1; k <= curves; ++k) values->y(k, i) = hard_value(random);
    }
    // Every tenth trial holds an infinity on the X axis or on the Y axis,
    // whose cells then come from the formula.
    if (trial % 10 == 0) {
      constexpr float kInfinity = std::numeric_limits<float>::infinity();
      if (trial % 20 == 0) {
        values->x(points) = -kInfinity;
      } else {
        values->y(curves, 1) = kInfinity;
      }
    }
    for (const PageKind kind : {PageKind::kScreen, PageKind::kFile}) {
      for (const bool swap : {false, true}) {
        const PageGeometry page = page_geometry(PageOptions{kind, swap});
        const Raster held = rasterise_plot(page, *values);
        ValueRanges ranges(curves);
        for (int32_t i = 1; i <= points; ++i) {
          ranges.add(values->x(i),
                     values->point_y_values(i).first(static_cast<std::size_t>(curves)));
        }
        PointDrawing drawing(page, ranges.ranges(), curves);
        for (int32_t i = 1; i <= points; ++i) {
          drawing.place(values->x(i),
                        values->point_y_values(i).first(static_cast<std::size_t>(curves)));
        }
        const Raster& passed = drawing.raster();
        ASSERT_EQ(passed.grid.cells, held.grid.cells) << trial;
        // The ranges and steps bit for bit, so that the sign of a zero
        // counts; the ticks (extended values, whose padding means nothing)
        // by value and sign.
        const auto floats = [](const PlotScale& scale) {
          return std::array<float, 6>{scale.x_min, scale.x_max,  scale.y_min,
                                      scale.y_max, scale.x_step, scale.y_step};
        };
        const std::array<float, 6> a = floats(passed.scale);
        const std::array<float, 6> b = floats(held.scale);
        ASSERT_EQ(std::memcmp(a.data(), b.data(), sizeof a), 0) << trial;
        // (An infinite range has ticks that are no numbers, equal to none.)
        if (trial % 10 == 0) continue;
        for (std::size_t t = 0; t < held.scale.tick_values.size(); ++t) {
          ASSERT_TRUE(passed.scale.tick_values[t] == held.scale.tick_values[t]) << trial;
          ASSERT_EQ(sign_bit(passed.scale.tick_values[t]), sign_bit(held.scale.tick_values[t]))
              << trial;
        }
      }
    }
  }
}

// Ranges found over rows as a reader gives them, a batch at a time, are
// those of the points added one by one, bit for bit (the sign of a zero
// included): with X from a column or the row's position, and with a key
// after the Y values that must not count.
TEST(ValueRanges, RowsAtATimeAreThePointsOneByOne) {
  std::mt19937 random(30);
  for (int trial = 0; trial < 400; ++trial) {
    const auto curves = static_cast<std::size_t>(1 + random() % kCurveCapacity);
    const bool x_from_column = random() % 2 == 0;
    const bool keyed = random() % 3 == 0;
    const std::size_t width = (x_from_column ? 1 : 0) + curves + (keyed ? 1 : 0);
    const std::size_t rows = 1 + random() % 300;
    std::vector<float> values(rows * width);
    // A quarter of the trials only zeros of both signs and 7, so that
    // equal extremes meet often.
    constexpr float kFew[] = {0.0f, -0.0f, 7.0f};
    for (float& v : values) v = trial % 4 == 0 ? kFew[random() % 3] : hard_value(random);
    const auto x_of = [&](std::size_t r) {
      return x_from_column ? values[r * width] : static_cast<float>(r + 1);
    };
    const auto ys_of = [&](std::size_t r) {
      return std::span<const float>(values).subspan(r * width + (x_from_column ? 1 : 0), curves);
    };
    ValueRanges one_by_one(static_cast<int32_t>(curves));
    for (std::size_t r = 0; r < rows; ++r) one_by_one.add(x_of(r), ys_of(r));
    // The first point one by one, as the first pass adds it; then batches
    // of random sizes.
    ValueRanges batched(static_cast<int32_t>(curves));
    batched.add(x_of(0), ys_of(0));
    for (std::size_t r = 1; r < rows;) {
      const std::size_t n = std::min<std::size_t>(rows - r, 1 + random() % 70);
      batched.add_rows(std::span<const float>(values).subspan(r * width, n * width), width,
                       x_from_column, static_cast<int64_t>(r + 1));
      r += n;
    }
    const PlotScale a = one_by_one.ranges(), b = batched.ranges();
    const std::array<float, 4> fa{a.x_min, a.x_max, a.y_min, a.y_max};
    const std::array<float, 4> fb{b.x_min, b.x_max, b.y_min, b.y_max};
    ASSERT_EQ(std::memcmp(fa.data(), fb.data(), sizeof fa), 0) << trial;
  }
}

}  // namespace
}  // namespace lpplot
