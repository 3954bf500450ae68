// render_plot at full capacity: 3000 points of 10 curves, on both pages and
// with the axes swapped, written to the null device, so the figure is the
// cost of the raster and of building the page's records.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/memory_platform.h"
#include "base/working_storage.h"
#include "plot/render_plot.h"
#include "record_io/output_destination.h"

namespace lpplot {
namespace {

// Argument 0: to_screen; 1: swap_axes.
void BM_RenderPlotFullCapacity(benchmark::State& state) {
  const int32_t to_screen = static_cast<int32_t>(state.range(0));
  const int32_t swap_axes = static_cast<int32_t>(state.range(1));
  const int32_t curves = kCurveCapacity;
  const int32_t points = kPointCapacity;
  std::vector<float> x(kPointCapacity);
  std::vector<float> matrix(static_cast<std::size_t>(kPointCapacity) * kCurveCapacity);
  std::vector<float> work(kPointCapacity);
  for (int32_t i = 0; i < points; ++i) {
    x[static_cast<std::size_t>(i)] = 0.01f * static_cast<float>(i);
    for (int32_t k = 0; k < curves; ++k) {
      matrix[static_cast<std::size_t>(i) * kCurveCapacity + static_cast<std::size_t>(k)] =
          static_cast<float>(k) * std::sin(0.003f * static_cast<float>(i));
    }
  }
  MemoryPlatform platform;
  Destinations destinations(platform);
  OutputDestination& null_device = destinations.output_file;
  null_device.kind = to_screen != 0 ? RecordKind::kCarriageControl : RecordKind::kPlain;
  null_device.discard = true;
  for (auto _ : state) {
    const Status status = render_plot(kPointCapacity, kCurveCapacity, curves, points, x, matrix,
                                      work, to_screen, swap_axes, null_device);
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
