// Fuzzes the whole program in process: the first line of the input gives the
// option words, the rest the data (as a file, or on standard input when the
// first byte of the line is '<'). Checks what must hold for every run: the
// status is 0 or 1, every fatal end reports on standard error, and a normal
// plot run writes a whole page.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "front_end/command_line.h"
#include "front_end/run_program.h"
#include "record_io/file_ref.h"

namespace {

namespace fs = std::filesystem;

const fs::path& scratch_folder() {
  static const fs::path folder = [] {
    fs::path p = fs::temp_directory_path() / ("lpplot_fuzz_" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  return folder;
}

// Words that would reach outside the scratch folder (paths, the printer and
// serial devices) are replaced by a plain file name.
std::string confined(std::string word) {
  std::string upper;
  for (char c : word.substr(0, word.rfind('.'))) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const bool device = upper == "PRN" || upper == "LPT1" || upper == "AUX" || upper == "COM1" ||
                      upper == "LINE";
  if (device || word.find('/') != std::string::npos || word == "." || word == "..") return "out.txt";
  return word;
}

std::size_t count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (auto pos = text.find(what); pos != std::string_view::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto line_end = input.find('\n');
  std::string_view line = input.substr(0, line_end);
  const std::string body(line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1));
  const bool from_stdin = !line.empty() && line[0] == '<';
  if (from_stdin) line.remove_prefix(1);

  std::vector<std::string> words{"lpplot"};
  if (!from_stdin) words.push_back("data.dat");
  std::istringstream split{std::string(line)};
  for (std::string w; split >> w && words.size() < 16;) words.push_back(confined(w == "''" ? "" : w));

  const fs::path& folder = scratch_folder();
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
  if (!from_stdin) std::ofstream(folder / "data.dat", std::ios::binary) << body;

  std::istringstream in(from_stdin ? body : std::string());
  std::ostringstream out, err;
  const int status = lpplot::run_program(words, in, out, err, folder);
  if (status != 0 && status != 1) std::abort();
  const std::string o = out.str();
  const std::string e = err.str();
  // A fatal end always reports, an option error prints its line, a normal end reports nothing.
  if (status == 1 && e.find("run-time error F") == std::string::npos && o.find("ERROR ! ") == std::string::npos) std::abort();
  if (status == 0 && !e.empty()) std::abort();

  // What a normal plot run must have written: a whole page.
  lpplot::PlotRequest request;
  const std::size_t first = from_stdin ? 1 : 2;
  if (status == 0 && lpplot::parse_command_line(words, first, request) == std::nullopt &&
      request.table_mode == 0 && o.find("Stop - Program terminated.") == std::string::npos) {
    const std::size_t alerts = count(o, "ALERT: More data elements than allowed!");
    if (request.to_screen != 0) {
      if (count(o, "\r\n") != 21 + alerts) std::abort();
    } else {
      const std::string name(lpplot::trim_blanks(request.output_file));
      if (!name.empty() && fs::is_regular_file(folder / name) && name != "data.dat" &&
          count(read_file(folder / name), "\r\n") != 54) {
        std::abort();
      }
    }
  }
  return 0;
}
