// render_plot at full capacity: 3000 points of 10 curves, on both pages and
// with the axes swapped, written to the null device, so the figure is the
// cost of the raster and of building the page's records.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "base/run_values.h"
#include "plot/render_plot.h"
#include "record_io/output_destination.h"

namespace lpplot {
namespace {

// Argument 0: the screen page (1) or the file page (0); 1: swap_axes.
void BM_RenderPlotFullCapacity(benchmark::State& state) {
  const PageOptions page{state.range(0) != 0 ? PageKind::kScreen : PageKind::kFile,
                         state.range(1) != 0};
  const RunValuesPtr values = new_run_values();
  values->set_point_count(kPointCapacity);
  values->set_curve_count(kCurveCapacity);
  for (int32_t i = 1; i <= kPointCapacity; ++i) {
    values->x(i) = 0.01f * static_cast<float>(i - 1);
    for (int32_t k = 1; k <= kCurveCapacity; ++k) {
      values->y(k, i) = static_cast<float>(k - 1) * std::sin(0.003f * static_cast<float>(i - 1));
    }
  }
  OutputDestination null_device = OutputDestination::discarding(
      "NUL", page.kind == PageKind::kScreen ? RecordKind::kCarriageControl : RecordKind::kPlain);
  for (auto _ : state) {
    const Status status = render_plot(*values, page, null_device);
    benchmark::DoNotOptimize(status);
  }
}
BENCHMARK(BM_RenderPlotFullCapacity)
    ->ArgNames({"screen", "swap"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({0, 1});

}  // namespace
}  // namespace lpplot
