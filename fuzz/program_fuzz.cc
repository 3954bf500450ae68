// The whole program in process, run on words and data taken from the input.
//
// Input: the first line holds the option words, split at blanks ('' stands
// for an empty word); the rest is the data file "data.dat", named as word 1.
// When the line starts with '<', no data file is named and the rest is
// standard input instead. A run with a data file reads standard input only
// for the output-file name prompt, and finds two blank lines there, then the
// name "prompted.txt".
//
// Each input runs twice, each time in a freshly made scratch folder, and
// what must always hold is checked. The folder is in a file system held in
// memory, so that an execution touches no disk; built with
// LPPLOT_FUZZ_MACHINE_FILES (the target program_machine_fuzz) it is a real
// folder of the machine, removed once the input is checked, for what only
// the machine's own file system does (its calls, links and locks):
//  - the status is 0 or 1; a status of 1 comes with exactly one well-formed
//    fatal report on standard error, or with an option error line alone;
//    a status of 0 with nothing on standard error (unless "-o ERR" sent the
//    output there); the table reading adds its own lines: after the report
//    the failing field, a name no column has instead of a report, and the
//    rows left out at the very end;
//  - a normal plot is a whole page: 21 records on the console, 54 in a file
//    (or on the device it was sent to), with the page's record lengths; a
//    normal table consists of records of one to four value fields;
//  - the data file is never changed, the copy of standard input is removed
//    after a normal captured run and kept after every early end, and no file
//    other than those the run may make appears in the scratch folder or
//    anywhere else;
//  - the second run gives the same status, streams and files as the first,
//    so a run leaves no state behind.
// Words that would reach outside the scratch folder (a '/' in them, "." and
// "..", the printer and serial devices) are replaced by "out.txt".
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/buffer_platform.h"
#include "base/file_ref.h"
#include "base/memory_file_system.h"
#include "core/plot_request.h"
#include "front_end/command_line.h"
#include "front_end/run_program.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDataName = "data.dat";
constexpr std::string_view kCopyName = "plot_tmp.zz1";
constexpr std::string_view kPromptedName = "prompted.txt";
constexpr std::string_view kPromptInput = "\n  \nprompted.txt\n";
constexpr std::size_t kMostWords = 16;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "program_fuzz: %s\n", what);
  std::abort();
}

#if LPPLOT_FUZZ_MACHINE_FILES
// The scratch folder of this process. It is made afresh for every run and
// removed at the end of every input, so a fuzzing session that is stopped
// (a time limit, a signal between inputs) leaves nothing behind.
const fs::path& scratch_folder() {
  static const fs::path folder =
      fs::temp_directory_path() / ("lpplot_program_fuzz_" + std::to_string(::getpid()));
  return folder;
}

// Removes the scratch folder when an input has been checked.
struct ScratchRemoval {
  ScratchRemoval() = default;
  ScratchRemoval(const ScratchRemoval&) = delete;
  ScratchRemoval& operator=(const ScratchRemoval&) = delete;
  ~ScratchRemoval() {
    std::error_code ignored;
    fs::remove_all(scratch_folder(), ignored);
  }
};

#endif

std::string upper_stem(std::string_view name) {
  const auto dot = name.rfind('.');
  std::string stem(dot == std::string_view::npos ? name : name.substr(0, dot));
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return stem;
}

// The device a name of the output file stands for, by the program's rule:
// the part before the last '.', without regard to case, of 3 or 4 letters.
// Where the output goes: a plain disk file, the console, standard error, the
// null device, or a disk file in the console's form (the printer and serial
// names, which this platform does not have as devices).
enum class Device { kNone, kConsole, kError, kNull, kConsoleFormFile };

Device device_named(std::string_view name) {
  const std::string stem = upper_stem(name);
  if (stem == "CON" || stem == "USER") return Device::kConsole;
  if (stem == "ERR") return Device::kError;
  if (stem == "NUL") return Device::kNull;
  if (stem == "PRN" || stem == "LPT1" || stem == "AUX" || stem == "COM1" || stem == "LINE") {
    return Device::kConsoleFormFile;
  }
  return Device::kNone;
}

std::string confined(std::string word) {
  if (word.find('/') != std::string::npos || word == "." || word == "..") {
    return "out.txt";
  }
  return word;
}

#if LPPLOT_FUZZ_MACHINE_FILES
bool present(const fs::path& path) {
  std::error_code ignored;  // a name too long to look up is not there
  return fs::exists(fs::symlink_status(path, ignored));
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
#endif

// The lines of `text`, each ended by CR LF; nullopt when anything follows
// the last CR LF.
std::optional<std::vector<std::string_view>> crlf_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find("\r\n");
    if (end == std::string_view::npos) return std::nullopt;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  return lines;
}

constexpr std::string_view kAlert = "ALERT: More data elements than allowed!";

// The records of a page or a table as a destination shows them: on the
// console without their first character, in a file whole. ALERT records
// before them (the console only) are taken off.
std::vector<std::string_view> records(std::string_view bytes, bool console) {
  const auto lines = crlf_lines(bytes);
  if (!lines) fail("output does not end with CR LF");
  std::vector<std::string_view> result;
  std::size_t i = 0;
  while (console && i < lines->size() && (*lines)[i] == kAlert) ++i;
  for (; i < lines->size(); ++i) result.push_back((*lines)[i]);
  return result;
}

// A whole page: the frame, R row lines, the frame and the tick line, every
// record of its page's length, the grid framed by '+' at both sides.
void check_page(std::string_view bytes, bool console, bool file_page) {
  const std::vector<std::string_view> page = records(bytes, console);
  const std::size_t rows = file_page ? 51 : 18;
  const std::size_t frame = file_page ? 121 : 77;
  const std::size_t row = file_page ? 132 : 78;
  const std::size_t ticks = file_page ? 122 : 79;
  const std::size_t shown = console ? 1 : 0;  // the console drops the first character
  if (page.size() != rows + 3) fail("a page of the wrong number of records");
  if (page.front().size() != frame - shown || page[rows + 1].size() != frame - shown ||
      page.back().size() != ticks - shown) {
    fail("a frame or tick line of the wrong length");
  }
  const std::size_t columns = file_page ? 109 : 65;
  for (std::size_t r = 1; r <= rows; ++r) {
    const std::string_view line = page[r];
    if (line.size() != row - shown) fail("a row line of the wrong length");
    if (line[12 - 1 - shown] != '+' || line[13 + columns - 1 - shown] != '+') {
      fail("a row line without its frame");
    }
    for (std::size_t c = 0; c < columns; ++c) {
      const char cell = line[13 + c - 1 - shown];
      if (cell != ' ' && cell != '*' && (cell < 'A' || cell > 'J'))
        fail("a cell outside the symbols");
    }
  }
}

// Table records: one to four fields of 15, each but the first after a blank.
void check_table(std::string_view bytes, bool console) {
  for (const std::string_view record : records(bytes, console)) {
    const std::size_t length = record.size() + (console ? 1 : 0);
    if (length != 16 && length != 32 && length != 48 && length != 64) {
      fail("a table record of the wrong length");
    }
  }
}

bool well_formed_report(const std::string& err) {
  static const std::regex report(
      "\r\nrun-time error F6[0-9]{3}: (OPEN|READ|WRITE|CLOSE)\\([^\r\n]*\\)\r\n(- [^\r\n]+)?\r\n");
  return std::regex_match(err, report);
}

bool option_error_line(const std::string& out) {
  static const std::regex line(
      "ERROR ! (in x-option \\.\\.\\.\n|Need output file name\n|in c-option \\.\\.\\.\n|"
      "in y-options|Y values must be > 0|number of curves must be < 10|in s-option \\.\\.\\.\n|"
      "in t-option \\.\\.\\.\n|ILLEGAL OPTION)\n");
  return std::regex_match(out, line);
}

// What a run with --lf and --legend writes, in the form the checks know:
// every lone LF a CR LF again, and the legend's records after the page or
// table left out.
std::string classic_form(std::string_view bytes, const lpplot::PlotRequest& request) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool lone_lf = bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r');
    if (request.line_ends == lpplot::LineEnds::kLf && lone_lf) text += '\r';
    text += bytes[i];
  }
  if (request.legend == lpplot::LegendChoice::kWritten) {
    // The legend begins with the X record, the only record that starts so.
    for (const std::string_view start : {"\r\nX  ", "\r\n X  "}) {
      const std::size_t at = text.find(start);
      if (at != std::string::npos) text.resize(at + 2);
    }
  }
  return text;
}

// Standard error without the table reading's own lines: the rows left out
// (the last line), the failing field (after the report), which are checked
// for their form here; a name no column has says so alone.
std::string without_table_lines(std::string err, bool& unknown_name) {
  static const std::regex skipped(
      "lpplot: skipped [1-9][0-9]* of [1-9][0-9]* rows \\(first: line [1-9][0-9]*, column "
      "[1-9][0-9]*: \"[^\x01-\x1f\x7f]*\"\\)\n$");
  static const std::regex field(
      "lpplot: line [1-9][0-9]*, column [1-9][0-9]*: \"[^\x01-\x1f\x7f]*\"\n$");
  static const std::regex name(
      "lpplot: no column named \"[^\x01-\x1f\x7f]*\"; (the file has no header|the header "
      "has: [^\x01-\x1f\x7f]*)\n");
  unknown_name = std::regex_match(err, name);
  if (unknown_name) return {};
  std::smatch found;
  if (std::regex_search(err, found, skipped)) err.erase(static_cast<std::size_t>(found.position()));
  if (std::regex_search(err, found, field)) {
    if (found.position() == 0) fail("a failing field without its report");
    err.erase(static_cast<std::size_t>(found.position()));
  }
  if (err.find("lpplot: ") != std::string::npos) fail("a line of the table reading misplaced");
  return err;
}

struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
  std::map<std::string, std::string> files;  // the scratch folder afterwards
  bool operator==(const Outcome&) const = default;
};

#if LPPLOT_FUZZ_MACHINE_FILES
Outcome run_once(const std::vector<std::string>& words, bool from_stdin, const std::string& body) {
  const fs::path& folder = scratch_folder();
  fs::remove_all(folder);
  fs::create_directories(folder);
  if (!from_stdin) {
    std::ofstream(folder / kDataName, std::ios::binary)
        .write(body.data(), static_cast<std::streamsize>(body.size()));
  }
  lpplot::BufferPlatform platform(from_stdin ? body : std::string(kPromptInput));
  Outcome outcome;
  outcome.status = lpplot::run_program(words, platform, folder);
  outcome.out = platform.output().written();
  outcome.err = platform.error().written();
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) fail("the run left something that is not a file");
    outcome.files[entry.path().filename().string()] = read_file(entry.path());
  }
  return outcome;
}

// The names of the current folder that a run could make, with whether each
// was there before the runs.
struct Outside {
  std::vector<fs::path> names;
  std::vector<bool> existed;
};

Outside look_outside(const std::vector<std::string>& words) {
  Outside outside;
  for (std::string_view name : {kCopyName, kPromptedName}) outside.names.emplace_back(name);
  for (const std::string& w : words) {
    if (!w.empty()) outside.names.emplace_back(w);
  }
  for (const fs::path& p : outside.names) outside.existed.push_back(present(p));
  return outside;
}

void check_outside(const Outside& outside) {
  for (std::size_t i = 0; i < outside.names.size(); ++i) {
    if (!outside.existed[i] && present(outside.names[i])) {
      fail("a file was made outside the scratch folder");
    }
  }
}
#else
Outcome run_once(const std::vector<std::string>& words, bool from_stdin, const std::string& body) {
  const fs::path folder = "/scratch";
  lpplot::BufferPlatform platform(from_stdin ? body : std::string(kPromptInput),
                                  lpplot::FileStore::kMemory);
  lpplot::MemoryFileSystem& files = *platform.memory_files();
  if (files.make_folders(folder) != 0) fail("the scratch folder cannot be made");
  if (!from_stdin && files.write_file(folder / kDataName, body) != 0) {
    fail("the data file cannot be made");
  }
  Outcome outcome;
  outcome.status = lpplot::run_program(words, platform, folder);
  outcome.out = platform.output().written();
  outcome.err = platform.error().written();
  for (const lpplot::MemoryFileSystem::Entry& entry : files.list(folder)) {
    if (entry.kind != lpplot::FileKind::kRegular || entry.link) {
      fail("the run left something that is not a file");
    }
    outcome.files[entry.name] = files.read_file(folder / entry.name).value();
  }
  // The root holds the scratch folder and the empty temporary folder alone.
  if (files.list("/").size() != 2 || !files.list(files.temporary_folder()).empty()) {
    fail("a file was made outside the scratch folder");
  }
  return outcome;
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
#if LPPLOT_FUZZ_MACHINE_FILES
  const ScratchRemoval removal;
#endif
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto line_end = input.find('\n');
  std::string_view line = input.substr(0, line_end);
  const std::string body(line_end == std::string_view::npos ? std::string_view()
                                                            : input.substr(line_end + 1));
  const bool from_stdin = !line.empty() && line[0] == '<';
  if (from_stdin) line.remove_prefix(1);

  std::vector<std::string> words{"lpplot"};
  if (!from_stdin) words.emplace_back(kDataName);
  std::istringstream split{std::string(line)};
  for (std::string w; words.size() < kMostWords && split >> w;) {
    words.push_back(confined(w == "''" ? "" : w));
  }
  const bool captured = lpplot::reads_standard_input(words);

#if LPPLOT_FUZZ_MACHINE_FILES
  // The names a run may create: the copy of standard input and the output
  // file. None of them may appear in the current folder.
  const Outside outside = look_outside(words);
#endif
  const Outcome first = run_once(words, from_stdin, body);
  const Outcome second = run_once(words, from_stdin, body);
  if (!(first == second)) fail("a second run of the same input differs");
#if LPPLOT_FUZZ_MACHINE_FILES
  check_outside(outside);
#endif

  // The request as the program saw it, to know what a normal run writes.
  const lpplot::ParsedOptions options =
      lpplot::parse_command_line(words, lpplot::first_option_word(words), lpplot::PlotRequest{});
  const lpplot::PlotRequest& request = options.request;
  const bool parsed = !options.error;
  Outcome o = first;
  bool unknown_name = false;
  o.err = without_table_lines(o.err, unknown_name);
  if (unknown_name && (o.status != 1 || !o.out.empty())) fail("an unknown name that went on");
  if (unknown_name) return 0;
  if (parsed) {
    o.out = classic_form(o.out, request);
    o.err = classic_form(o.err, request);
  }
  if (o.status != 0 && o.status != 1) fail("an exit status other than 0 and 1");
  // The row-limit stop ends with status 1 and its stop line, nothing on
  // standard error; any other status 1 without a report is an option error.
  const bool stopped = o.out.find("Stop - Program terminated.") != std::string::npos;
  if (stopped && o.status != 1) fail("the stop line without status 1");
  const bool option_error = o.status == 1 && o.err.empty() && !stopped;
  if (option_error && !option_error_line(o.out))
    fail("status 1 without a report, an option error or the stop line");
  if (o.status == 1 && !o.err.empty() && !well_formed_report(o.err))
    fail("a malformed fatal report");

  // Whatever happened, the data file is as it was.
  if (!from_stdin && !captured) {
    const auto data_file = o.files.find(std::string(kDataName));
    if (data_file == o.files.end() || data_file->second != body) fail("the data file was changed");
  }

  // Column names are resolved later, and the option rules then apply to
  // their numbers.
  if (option_error && parsed && request.column_names.empty()) {
    fail("an option error for words that parse");
  }
  const bool normal = o.status == 0;

  if (from_stdin && captured) {
    const bool copy_left = o.files.count(std::string(kCopyName)) != 0;
    if (normal && copy_left) fail("a normal captured run left its copy");
    if (!normal && !copy_left) fail("an early end removed the copy of standard input");
  }

  std::string name = request.output_file;
  if (name.empty() && !from_stdin) name = kPromptedName;
  const Device device =
      request.page.kind == lpplot::PageKind::kScreen ? Device::kConsole : device_named(name);
  if (o.status == 0 && !o.err.empty() && device != Device::kError) {
    fail("standard error written on a normal run");
  }
  if (!normal || !parsed) return 0;

  const bool file_page = request.page.kind == lpplot::PageKind::kFile;
  std::string_view bytes;
  bool console = true;
  switch (device) {
    case Device::kConsole: bytes = o.out; break;
    case Device::kError: bytes = o.err; break;
    case Device::kNull: return 0;
    case Device::kNone:
    case Device::kConsoleFormFile: {
      const auto file = o.files.find(name);
      // A missing output file is made when it is opened, so it is there
      // even when nothing was written into it.
      if (file == o.files.end()) fail("a normal run to a file without the file");
      bytes = file->second;
      console = device == Device::kConsoleFormFile;
      break;
    }
  }
  if (request.table_mode) {
    check_table(bytes, console);
  } else {
    check_page(bytes, console, file_page);
  }
  return 0;
}
