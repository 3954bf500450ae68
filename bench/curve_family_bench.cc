// find_distinct_values against the plain scan it replaces, on the columns a
// run can hand it: 3000 values that are all different (the scan's worst
// case) and the X and key columns of typical families.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "base/run_values.h"
#include "core/curve_family.h"
#include "core/distinct_values_scan.h"

namespace lpplot {
namespace {

enum ColumnKind : int64_t {
  kAllDistinct,     // 3000 different X values: one row per point
  kTenKeysBlocks,   // the key column of 10 curves of 300 points, curve after curve
  kTenKeysXColumn,  // the X column of those rows: 300 values, each 10 times
  kTwoKeysXColumn,  // the X column of 2 curves of 1500 points, rows interleaved
};

std::vector<float> make_column(int64_t kind) {
  std::vector<float> column(kPointCapacity);
  for (int32_t i = 0; i < kPointCapacity; ++i) {
    switch (kind) {
      case kAllDistinct: column[i] = 0.01f * static_cast<float>(i) - 7.5f; break;
      case kTenKeysBlocks: column[i] = static_cast<float>(10 + 10 * (i / 300)); break;
      case kTenKeysXColumn: column[i] = 0.5f * static_cast<float>(i % 300); break;
      default: column[i] = 0.25f * static_cast<float>(i / 2); break;
    }
  }
  return column;
}

const char* label(int64_t kind) {
  switch (kind) {
    case kAllDistinct: return "3000 all distinct";
    case kTenKeysBlocks: return "10 keys in blocks";
    case kTenKeysXColumn: return "300 X values x 10";
    default: return "1500 X values x 2";
  }
}

template <bool kFast>
void BM_DistinctValues(benchmark::State& state) {
  const std::vector<float> column = make_column(state.range(0));
  std::array<float, kPointCapacity> distinct{};
  std::array<int32_t, kPointCapacity> index{};
  int32_t distinct_count = 0;
  for (auto _ : state) {
    if constexpr (kFast) {
      distinct_count = find_distinct_values(kPointCapacity, column, distinct, index);
    } else {
      distinct_count = find_distinct_values_by_scan(kPointCapacity, column, distinct, index);
    }
    benchmark::DoNotOptimize(distinct_count);
    benchmark::ClobberMemory();
  }
  state.SetLabel(label(state.range(0)));
  state.SetItemsProcessed(state.iterations() * kPointCapacity);
}

void column_kinds(benchmark::internal::Benchmark* b) {
  for (const int64_t kind : {kAllDistinct, kTenKeysBlocks, kTenKeysXColumn, kTwoKeysXColumn}) {
    b->Arg(kind);
  }
}

BENCHMARK(BM_DistinctValues<true>)->Name("FastFindDistinctValues")->Apply(column_kinds);
BENCHMARK(BM_DistinctValues<false>)->Name("PlainScan")->Apply(column_kinds);

}  // namespace
}  // namespace lpplot
