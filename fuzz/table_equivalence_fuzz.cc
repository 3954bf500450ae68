// The table reading against the classic reading of its own numbers, on
// random tables: a run with the table reading must give the standard
// output, output file and exit status of the classic run over G, the file
// of the numbers it read (one line per row read: the used fields, X unless
// -x 0, the Y columns, the key, each as "%.9g" of its 4-byte value; one
// empty line when no row is read).
//
// Input: eight bytes choose the run (separator, header, skipping, the X, Y
// and key columns, table or page, swapped axes, screen or file); the rest
// is the table. Runs whose options the rules refuse, and runs ended by a
// failing row, are outside the equivalence and are only run.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/buffer_platform.h"
#include "base/file_ref.h"
#include "core/table_reader.h"
#include "front_end/run_program.h"
#include "support/numbers_line.h"

namespace {

namespace fs = std::filesystem;

const fs::path& scratch_folder() {
  static const fs::path folder =
      fs::temp_directory_path() / ("lpplot_equivalence_fuzz_" + std::to_string(::getpid()));
  return folder;
}

struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
  std::string file;
};

Outcome run(std::vector<std::string> words) {
  const fs::path& folder = scratch_folder();
  std::error_code ignored;
  fs::remove(folder / "out.txt", ignored);
  words.insert(words.begin(), "lpplot");
  lpplot::BufferPlatform platform;
  Outcome outcome;
  outcome.status = lpplot::run_program(words, platform, folder);
  outcome.out = platform.output().written();
  outcome.err = platform.error().written();
  std::ifstream in(folder / "out.txt", std::ios::binary);
  outcome.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return outcome;
}

void write(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  const std::string table(reinterpret_cast<const char*>(data) + 8, size - 8);
  lpplot::TableOptions options;
  std::vector<std::string> words = {"t.dat"};
  static constexpr const char* kSeparators[] = {"space", "auto", ",", ";", "tab"};
  static constexpr lpplot::Separator kSeparatorValues[] = {
      lpplot::Separator::kSpace, lpplot::Separator::kAuto, lpplot::Separator::kComma,
      lpplot::Separator::kSemicolon, lpplot::Separator::kTab};
  const int separator = data[0] % 5;
  words.push_back(std::string("--sep=") + kSeparators[separator]);
  options.separator = kSeparatorValues[separator];
  if ((data[0] / 5) % 3 == 1) {
    words.push_back("--header");
    options.header = lpplot::HeaderChoice::kPresent;
  } else if ((data[0] / 5) % 3 == 2) {
    words.push_back("--no-header");
    options.header = lpplot::HeaderChoice::kAbsent;
  }
  options.skip_invalid = (data[0] / 15) % 2 == 1;
  if (options.skip_invalid) words.push_back("--skip-invalid");

  const int32_t x = data[1] % 4;  // 0: the row's position
  const int32_t curves = 1 + data[2] % 3;
  std::vector<int32_t> used;
  if (x != 0) used.push_back(x);
  words.insert(words.end(), {"-x", std::to_string(x), "-y"});
  for (int32_t k = 0; k < curves; ++k) {
    const int32_t column = 1 + data[3 + k] % 4;
    used.push_back(column);
    words.push_back(std::to_string(column));
  }
  const int32_t key = data[6] % 5;  // 0: none
  if (key != 0) {
    if (key == x) return 0;  // the option rules refuse it
    used.push_back(key);
    words.insert(words.end(), {"-c", std::to_string(key)});
  }
  std::vector<std::string> output;
  if (data[7] & 1) output.push_back("-n");
  if (data[7] & 2) output.push_back("-s");
  if (data[7] & 4) output.insert(output.end(), {"-o", "out.txt"});
  words.insert(words.end(), output.begin(), output.end());

  const fs::path& folder = scratch_folder();
  fs::create_directories(folder);
  write(folder / "t.dat", table);
  const Outcome table_run = run(words);

  lpplot::DataFile file;
  file.name = "t.dat";
  file.file = std::make_shared<lpplot::BufferFile>(table);
  lpplot::TableReader reader(file, options, used);
  std::string g;
  bool failed = !reader.start_pass().ok();
  std::vector<float> values(used.size());
  for (; !failed;) {
    const lpplot::RowRead read = reader.next_row(values);
    if (read == lpplot::RowRead::kEnd) break;
    if (read == lpplot::RowRead::kFailed) failed = true;
    if (failed) break;
    lpplot::append_numbers_line(g, values);
  }
  if (failed) {
    if (table_run.status != 1) std::abort();  // a failing row ends the run
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
  }
  write(folder / "g.dat", g.empty() ? "\n" : g);
  std::vector<std::string> classic = {"g.dat", "-x", x == 0 ? "0" : "1", "-y"};
  const int32_t first_y = x == 0 ? 1 : 2;
  for (int32_t k = 0; k < curves; ++k) classic.push_back(std::to_string(first_y + k));
  if (key != 0) classic.insert(classic.end(), {"-c", std::to_string(first_y + curves)});
  classic.insert(classic.end(), output.begin(), output.end());
  classic.push_back("--max-rows=2147483647");
  const Outcome reference = run(classic);

  // The line about skipped rows is the table reading's own.
  std::string err = table_run.err;
  if (const std::size_t note = err.find("lpplot: skipped "); note != std::string::npos) {
    err.erase(note);
  }
  if (table_run.status != reference.status || table_run.out != reference.out ||
      err != reference.err || table_run.file != reference.file) {
    std::fprintf(stderr, "table_equivalence_fuzz: the runs differ\n");
    std::abort();
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return 0;
}
