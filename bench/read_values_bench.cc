// read_values on the lines a data file typically holds: rows of decimals
// with and without exponents, integers, and lines with the free-format
// features (nulls, repeats, a slash, quoted text is left out since it
// ends a read). Each benchmark reads its text once per iteration, from a
// string, which has no file buffer and so takes the bounded scans, and from
// a file, which is what a run reads.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/platform.h"
#include "core/text_reader.h"
#include "core/value_reader.h"

namespace lpplot {
namespace {

constexpr int32_t kRows = 1000;

// The text of kRows lines of `values` values each, made from a fixed
// rotation of typical value forms.
std::string make_lines(int64_t kind, int32_t values) {
  static constexpr std::array<const char*, 8> kDecimals = {
      "0.841471", "-12.5e-3", "3353.5666", "-860", "28.8e-3", "0.402987", "994", "-7647.5282"};
  static constexpr std::array<const char*, 8> kFreeFormat = {"1.5",   ",",    "3*2.25", "4*",
                                                             "1.5+3", "2D-1", ",,",     "7"};
  std::string text;
  int32_t n = 0;
  for (int32_t row = 0; row < kRows; ++row) {
    for (int32_t v = 0; v < values; ++v) {
      if (v != 0) text += ' ';
      text += kind == 0 ? kDecimals[static_cast<std::size_t>(n++ % 8)]
                        : kFreeFormat[static_cast<std::size_t>(n++ % 8)];
    }
    text += kind == 0 ? "\n" : " /\n";
  }
  return text;
}

void read_all(TextReader& reader, int32_t values, std::span<float> row) {
  for (int32_t i = 0; i < kRows; ++i) {
    const ReadResult result = read_values(reader, values, row);
    benchmark::DoNotOptimize(result);
  }
}

// Argument 0: 11 typical decimals a line; 1: 11 free-format items a line.
void BM_ReadValuesFromString(benchmark::State& state) {
  const int32_t values = 11;
  const std::string text = make_lines(state.range(0), values);
  std::array<float, 100> row{};
  for (auto _ : state) {
    TextReader reader(text);
    read_all(reader, values, row);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadValuesFromString)->Arg(0)->Arg(1);

void BM_ReadValuesFromFile(benchmark::State& state) {
  const int32_t values = 11;
  const std::string text = make_lines(state.range(0), values);
  const std::unique_ptr<Platform> platform = make_native_platform();
  const std::unique_ptr<File> file = platform->open_temporary().file;
  if (file == nullptr || file->write_all(text).error != 0) {
    state.SkipWithError("cannot write a scratch file");
    return;
  }
  std::array<float, 100> row{};
  for (auto _ : state) {
    if (file->seek_to_start() != 0) {
      state.SkipWithError("cannot go back to the start of the scratch file");
      return;
    }
    TextReader reader(*file);
    read_all(reader, values, row);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadValuesFromFile)->Arg(0)->Arg(1);

// One value of each form, converted alone.
void BM_ParseNumber(benchmark::State& state) {
  static constexpr std::array<const char*, 6> kTexts = {"0.841471",     "-12.5e-3",
                                                        "1.5+3",        "123456789012345678",
                                                        "3.4028234e38", "1.00000000000000000001"};
  const std::string text = kTexts[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) {
    const NumberResult result = parse_number(text);
    benchmark::DoNotOptimize(result);
  }
  state.SetLabel(text);
}
BENCHMARK(BM_ParseNumber)->DenseRange(0, 5);

}  // namespace
}  // namespace lpplot
