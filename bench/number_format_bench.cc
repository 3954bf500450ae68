// The two number renderings and the free-format statement on the values a
// data file typically holds: short decimals such as 0.841471, small
// exponents such as -12.5e-3, whole numbers and four-decimal values up to
// 10^4, in a fixed pseudo-random mix.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/platform.h"
#include "record_io/number_format.h"
#include "record_io/output_destination.h"
#include "record_io/table_records.h"

namespace lpplot {
namespace {

constexpr std::size_t kValueCount = 1024;

std::vector<float> typical_values() {
  std::mt19937 random(20261224);
  std::uniform_real_distribution<float> wide(-1e4f, 1e4f);
  std::uniform_real_distribution<float> small(-50.0f, 50.0f);
  std::uniform_int_distribution<int> whole(-1000, 1000);
  std::vector<float> values(kValueCount);
  for (std::size_t i = 0; i < kValueCount; ++i) {
    switch (i % 4) {
      case 0: values[i] = std::sin(static_cast<float>(i) * 0.01f); break;
      case 1: values[i] = std::round(small(random) * 10.0f) * 1e-4f; break;
      case 2: values[i] = static_cast<float>(whole(random)); break;
      default: values[i] = std::round(wide(random) * 1e4f) * 1e-4f; break;
    }
  }
  return values;
}

void BM_FormatExponentField(benchmark::State& state) {
  const std::vector<float> values = typical_values();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(format_exponent_field(values[i]));
    i = (i + 1) % kValueCount;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FormatFreeReal(benchmark::State& state) {
  const std::vector<float> values = typical_values();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(format_free_real(values[i]));
    i = (i + 1) % kValueCount;
  }
  state.SetItemsProcessed(state.iterations());
}

// The form a statement uses: the field written into the caller's buffer.
void BM_PutFreeRealField(benchmark::State& state) {
  const std::vector<float> values = typical_values();
  std::array<char, kFreeRealWidth> field{};
  std::size_t i = 0;
  for (auto _ : state) {
    put_free_real_field(values[i], field.data());
    benchmark::DoNotOptimize(field);
    benchmark::ClobberMemory();
    i = (i + 1) % kValueCount;
  }
  state.SetItemsProcessed(state.iterations());
}

// One statement of 10 values (three records), as the table writes for a
// point with nine curves. Argument 0: the null device, which discards the
// records once built; 1: a disk file's road into /dev/null, writes included.
void BM_WriteFreeFormat(benchmark::State& state) {
  constexpr std::size_t kStatement = 10;
  const std::vector<float> values = typical_values();
  const std::unique_ptr<Platform> platform = make_native_platform();
  OutputDestination destination = OutputDestination::discarding("NUL", RecordKind::kPlain);
  if (state.range(0) != 0) {
    std::unique_ptr<File> file = platform->open("/dev/null", OpenMode::kWrite).file;
    if (file == nullptr) {
      state.SkipWithError("cannot open /dev/null");
      return;
    }
    destination = OutputDestination::on_file("/dev/null", std::move(file), RecordKind::kPlain,
                                             EarlierContents::kKept);
  }
  std::size_t start = 0;
  for (auto _ : state) {
    const Status s =
        write_free_format(destination, std::span<const float>(values.data() + start, kStatement));
    benchmark::DoNotOptimize(s.ok());
    start = (start + kStatement) % (kValueCount - kStatement);
  }
  state.SetLabel(state.range(0) == 0 ? "null device" : "file /dev/null");
  state.SetItemsProcessed(state.iterations() * kStatement);
}

BENCHMARK(BM_FormatExponentField);
BENCHMARK(BM_FormatFreeReal);
BENCHMARK(BM_PutFreeRealField);
BENCHMARK(BM_WriteFreeFormat)->Arg(0)->Arg(1);

}  // namespace
}  // namespace lpplot
