// The whole read of a data file: arbitrary bytes become the file, which is
// counted, probed, extracted with columns chosen by the first bytes (some of
// them outside the row), and listed as a table. When the count succeeds it
// must equal the non-blank lines after the header, found here the plain
// way from the bytes themselves.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "base/buffer_platform.h"
#include "base/file_ref.h"
#include "base/run_values.h"
#include "core/column_extraction.h"
#include "core/data_file_reader.h"
#include "core/plot_request.h"
#include "core/table_listing.h"
#include "record_io/output_destination.h"

namespace {

namespace fs = std::filesystem;

// Lines end at LF, a CR ends a line's content, 0x1A and NUL bytes at the
// very end are no part of the file.
int64_t non_blank_lines_after_header(std::string_view bytes) {
  while (!bytes.empty() && (bytes.back() == '\x1a' || bytes.back() == '\0')) bytes.remove_suffix(1);
  int64_t rows = 0;
  bool header = true;
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    std::string_view line = bytes.substr(0, lf);
    bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
    line = line.substr(0, line.find('\r'));
    if (header && !line.empty() &&
        std::string_view("\"!#*").find(line[0]) != std::string_view::npos) {
      continue;
    }
    header = false;
    if (line.find_first_not_of(" \t") != std::string_view::npos) ++rows;
  }
  return rows;
}

int32_t column(uint8_t b) {
  // Mostly real columns, sometimes one beyond the row or below 1.
  if (b >= 250) return 100 + (b - 249);
  if (b >= 245) return -(b - 244);
  return b % 12;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  static const fs::path folder = [] {
    fs::path p = fs::temp_directory_path() / ("lpplot_fuzz_" + std::to_string(getpid()));
    fs::create_directories(p);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(fs::temp_directory_path() / ("lpplot_fuzz_" + std::to_string(getpid())),
                     ignored);
    });
    return p;
  }();
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 6, size - 6);
  std::ofstream(folder / "data.dat", std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  lpplot::BufferPlatform platform;
  const lpplot::StatusOr<lpplot::DataFile> opened =
      lpplot::open_data_file(lpplot::locate_file("data.dat", folder), platform);
  if (!opened.ok()) __builtin_trap();
  const lpplot::DataFile& file = opened.value();

  lpplot::Destinations destinations(platform);
  const lpplot::StatusOr<lpplot::DataFileCounts> counted =
      lpplot::count_data_file(file, destinations.console);
  if (!counted.ok()) return 0;
  const lpplot::DataFileCounts counts = counted.value();
  if (counts.row_count != non_blank_lines_after_header(bytes)) __builtin_trap();
  if (counts.column_count < 0 || counts.column_count > lpplot::kRowCapacity) __builtin_trap();
  if (counts.row_count > lpplot::kPointCapacity) return 0;

  lpplot::PlotRequest request;
  request.x_column = column(data[0]);
  request.curve_column = column(data[1]) % 3 == 0 ? column(data[1]) : 0;
  request.y_count = 1 + data[2] % 10;
  for (std::size_t k = 0; k < request.y_columns.size(); ++k)
    request.y_columns[k] = column(data[3 + k % 3] + static_cast<uint8_t>(k));
  const lpplot::StatusOr<lpplot::RunValuesPtr> extracted =
      lpplot::extract_columns(file, counts, request);
  if (!extracted.ok()) return 0;
  const lpplot::Status listed = lpplot::list_table(*extracted.value(), destinations.console);
  if (!listed.ok()) __builtin_trap();
  (void)lpplot::close_all_destinations(destinations);
  return 0;
}
