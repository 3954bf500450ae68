// Runs every case file of tests/cases (format: tests/cases/README.md) through
// the whole program, in process, in a fresh folder of its own: in memory,
// or on the machine for the cases that name the machine's own devices.
//
// With LPPLOT_CASE_PROGRAM set to a built lpplot, each case runs that binary
// as a process instead, behind the words of LPPLOT_CASE_PREFIX (split at
// blanks) when set: a program built for another processor or system is
// checked on the same expected bytes, under qemu or wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/buffer_platform.h"
#include "base/file_ref.h"
#include "front_end/run_program.h"
#include "support/scratch_folder.h"

#if defined(__unix__)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace lpplot {
namespace {

namespace fs = std::filesystem;

struct Section {
  std::string kind;  // file, dir, stdin, stdout, stderr, expect, absent, present
  std::string name;  // for file, dir, expect, absent, present
  std::string bytes;
};

struct Case {
  std::string title;
  std::vector<std::string> args;
  int status = 0;
  std::string posix_only;  // why the case cannot run on Windows; empty when it can
  std::string hints;       // the run's LPPLOT_HINTS; unset when empty
  std::vector<Section> sections;
};

std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    std::string word;
    if (line[i] == '"') {
      const std::size_t end = line.find('"', i + 1);
      word = line.substr(i + 1, end - i - 1);
      i = end == std::string::npos ? line.size() : end + 1;
    } else {
      const std::size_t end = std::min(line.find(' ', i), line.size());
      word = line.substr(i, end - i);
      i = end;
    }
    words.push_back(word);
  }
  return words;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One content line with its escapes resolved, followed by `line_end` unless
// it ends in \c.
std::string content_line(const std::string& line, const std::string& line_end) {
  std::string bytes;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\' || i + 1 == line.size()) {
      bytes += line[i];
      continue;
    }
    const char e = line[++i];
    switch (e) {
      case '\\': bytes += '\\'; break;
      case 'r': bytes += '\r'; break;
      case 'n': bytes += '\n'; break;
      case 't': bytes += '\t'; break;
      case 'c':
        if (i + 1 == line.size()) return bytes;
        bytes += "\\c";
        break;
      case 'x':
        if (i + 2 < line.size() && hex_digit(line[i + 1]) >= 0 && hex_digit(line[i + 2]) >= 0) {
          bytes += static_cast<char>(hex_digit(line[i + 1]) * 16 + hex_digit(line[i + 2]));
          i += 2;
          break;
        }
        [[fallthrough]];
      default:
        bytes += '\\';
        bytes += e;
        break;
    }
  }
  return bytes + line_end;
}

Case read_case(const fs::path& path) {
  Case c;
  c.title = path.stem().string();
  std::ifstream in(path, std::ios::binary);
  std::string line;
  Section* current = nullptr;
  std::string line_end = "\n";
  int repeat = 1;
  std::string block;
  auto close_section = [&] {
    if (current == nullptr) return;
    for (int r = 0; r < repeat; ++r) current->bytes += block;
    block.clear();
  };
  while (std::getline(in, line)) {
    if (line.starts_with("--- ")) {
      close_section();
      const std::vector<std::string> words = split_words(line.substr(4));
      Section section;
      section.kind = words.empty() ? "" : words[0];
      std::size_t next = 1;
      const bool named = section.kind == "file" || section.kind == "dir" ||
                         section.kind == "expect" || section.kind == "absent" ||
                         section.kind == "present";
      if (named && words.size() > 1) section.name = words[next++];
      line_end = "\n";
      repeat = 1;
      for (; next < words.size(); ++next) {
        if (words[next] == "crlf") line_end = "\r\n";
        if (words[next] == "repeat" && next + 1 < words.size()) repeat = std::stoi(words[++next]);
      }
      c.sections.push_back(section);
      current = &c.sections.back();
    } else if (current != nullptr) {
      block += content_line(line, line_end);
    } else if (line.starts_with("args:")) {
      c.args = split_words(line.substr(5));
    } else if (line.starts_with("status:")) {
      c.status = std::stoi(line.substr(7));
    } else if (line.starts_with("hints:")) {
      c.hints = std::string(trim_blanks(line.substr(6)));
    } else if (line.starts_with("posix-only:")) {
      c.posix_only = std::string(trim_blanks(line.substr(11)));
      if (c.posix_only.empty()) c.posix_only = "(no reason given)";
    }
  }
  close_section();
  return c;
}

// Shows control characters so that a difference in line ends is visible.
std::string visible(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n\n";
    } else if (static_cast<unsigned char>(c) < 32) {
      const char* digits = "0123456789abcdef";
      out += "\\x";
      out += digits[(c >> 4) & 15];
      out += digits[c & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<fs::path> case_files() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(LPPLOT_CASES_DIR)) {
    if (entry.path().extension() == ".case") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

struct Outcome {
  std::string out;
  std::string err;
  int status = 0;
};

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The program, behind the prefix, started in `folder` with its standard
// streams on files beside the folder, so that the case sees only its own
// files. A run ended by a signal reports 128 plus the signal's number.
Outcome run_as_process(const std::string& program, const std::vector<std::string>& words,
                       const std::string& stdin_bytes, const fs::path& folder,
                       const std::string& hints) {
  Outcome outcome;
#if defined(__unix__)
  std::vector<std::string> command = split_words(environment("LPPLOT_CASE_PREFIX"));
  command.push_back(fs::absolute(program).string());
  command.insert(command.end(), words.begin() + 1, words.end());
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);

  const fs::path streams = folder.string() + ".streams";
  fs::create_directories(streams);
  write_file(streams / "stdin", stdin_bytes);
  const std::string in_name = (streams / "stdin").string();
  const std::string out_name = (streams / "stdout").string();
  const std::string err_name = (streams / "stderr").string();
  const std::string folder_name = folder.string();
  const pid_t child = fork();
  if (child == 0) {
    const int in = open(in_name.c_str(), O_RDONLY);
    const int out = open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(folder_name.c_str()) != 0) {
      _exit(126);
    }
    // The case's own setting alone, whatever the tests were started with.
    if (hints.empty() ? unsetenv("LPPLOT_HINTS") != 0
                      : setenv("LPPLOT_HINTS", hints.c_str(), 1) != 0) {
      _exit(126);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int wait_status = 0;
  if (child < 0 || waitpid(child, &wait_status, 0) != child) {
    ADD_FAILURE() << "cannot start " << command[0];
    outcome.status = -1;
  } else {
    outcome.status =
        WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  }
  outcome.out = read_file(streams / "stdout");
  outcome.err = read_file(streams / "stderr");
  remove_folder(streams);
#else
  ADD_FAILURE() << "running " << program << " as a process needs a POSIX system; " << words.size()
                << " words, " << stdin_bytes.size() << " bytes of input, in " << folder
                << ", LPPLOT_HINTS '" << hints << "'";
#endif
  return outcome;
}

class EndToEnd : public ::testing::TestWithParam<fs::path> {};

// Whether the cases run on Windows: this runner built for it, or a program
// built for it (an .exe) run as a process.
bool runs_on_windows([[maybe_unused]] const std::string& program) {
#ifdef _WIN32
  return true;
#else
  return program.ends_with(".exe");
#endif
}

// The folder a case runs in, on the machine or in memory, as the case's
// sections make it and read it afterwards.
class CaseFolder {
 public:
  virtual ~CaseFolder() = default;
  virtual void make_file(const std::string& name, const std::string& bytes) = 0;
  virtual void make_folder(const std::string& name) = 0;
  // The contents of a regular file, or nullopt.
  virtual std::optional<std::string> contents(const std::string& name) = 0;
  // Whether anything has the name (a link that leads nowhere included).
  virtual bool has_entry(const std::string& name) = 0;
  // Whether the name leads to something.
  virtual bool leads_somewhere(const std::string& name) = 0;
};

class MachineFolder final : public CaseFolder {
 public:
  explicit MachineFolder(fs::path folder) : folder_(std::move(folder)) {
    remove_folder(folder_);
    fs::create_directories(folder_);
  }
  ~MachineFolder() override { remove_folder(folder_); }
  const fs::path& path() const { return folder_; }

  void make_file(const std::string& name, const std::string& bytes) override {
    write_file(folder_ / path_from_name(name), bytes);
  }
  void make_folder(const std::string& name) override {
    fs::create_directories(test_path(folder_ / path_from_name(name)));
  }
  std::optional<std::string> contents(const std::string& name) override {
    const fs::path path = folder_ / path_from_name(name);
    if (!fs::exists(path)) return std::nullopt;
    return read_file(path);
  }
  bool has_entry(const std::string& name) override {
    return fs::exists(fs::symlink_status(folder_ / path_from_name(name)));
  }
  bool leads_somewhere(const std::string& name) override {
    return fs::exists(folder_ / path_from_name(name));
  }

 private:
  fs::path folder_;
};

class MemoryFolder final : public CaseFolder {
 public:
  MemoryFolder(MemoryFileSystem& files, fs::path folder)
      : files_(files), folder_(std::move(folder)) {
    EXPECT_EQ(files_.make_folders(folder_), 0);
  }
  void make_file(const std::string& name, const std::string& bytes) override {
    EXPECT_EQ(files_.write_file(folder_ / name, bytes), 0) << name;
  }
  void make_folder(const std::string& name) override {
    EXPECT_EQ(files_.make_folders(folder_ / name), 0) << name;
  }
  std::optional<std::string> contents(const std::string& name) override {
    return files_.read_file(folder_ / name);
  }
  bool has_entry(const std::string& name) override {
    const fs::path path = folder_ / name;
    for (const MemoryFileSystem::Entry& entry : files_.list(path.parent_path())) {
      if (entry.name == path.filename().string()) return true;
    }
    return false;
  }
  bool leads_somewhere(const std::string& name) override {
    return files_.identify(folder_ / name).error == 0;
  }

 private:
  MemoryFileSystem& files_;
  fs::path folder_;
};

TEST_P(EndToEnd, Case) {
  const Case c = read_case(GetParam());
  const std::string program = environment("LPPLOT_CASE_PROGRAM");
  const bool on_windows = runs_on_windows(program);
  if (!c.posix_only.empty() && on_windows) {
    GTEST_SKIP() << "POSIX-only case, not run on Windows: " << c.posix_only;
  }
  // In process, a case runs on files in memory, unless it names a device of
  // the machine (those cases are the POSIX-only ones) or runs on Windows,
  // whose names the memory's POSIX paths do not follow.
  const bool in_memory = program.empty() && c.posix_only.empty() && !on_windows;
  BufferPlatform platform(std::string(), in_memory ? FileStore::kMemory : FileStore::kMachine);
  std::unique_ptr<CaseFolder> folder;
  fs::path folder_path;
  if (in_memory) {
    folder_path = "/case";
    folder = std::make_unique<MemoryFolder>(*platform.memory_files(), folder_path);
  } else {
    auto machine = std::make_unique<MachineFolder>(unique_temporary_path("lpplot_case_" + c.title));
    folder_path = machine->path();
    folder = std::move(machine);
  }

  std::string stdin_bytes;
  std::string expected_out;
  std::string expected_err;
  for (const Section& s : c.sections) {
    if (s.kind == "file") {
      folder->make_file(s.name, s.bytes);
    } else if (s.kind == "dir") {
      folder->make_folder(s.name);
    } else if (s.kind == "stdin") {
      stdin_bytes = s.bytes;
    } else if (s.kind == "stdout") {
      expected_out = s.bytes;
    } else if (s.kind == "stderr") {
      expected_err = s.bytes;
    }
  }

  std::vector<std::string> words{"lpplot"};
  words.insert(words.end(), c.args.begin(), c.args.end());
  Outcome outcome;
  if (program.empty()) {
    platform.input().set_contents(stdin_bytes);
    if (!c.hints.empty()) platform.set_environment_variable("LPPLOT_HINTS", c.hints);
    outcome.status = run_program(words, platform, folder_path);
    outcome.out = platform.output().written();
    outcome.err = platform.error().written();
  } else {
    outcome = run_as_process(program, words, stdin_bytes, folder_path, c.hints);
  }

  EXPECT_EQ(visible(outcome.out), visible(expected_out)) << "standard output";
  EXPECT_EQ(visible(outcome.err), visible(expected_err)) << "standard error";
  EXPECT_EQ(outcome.status, c.status) << "exit status";
  for (const Section& s : c.sections) {
    if (s.kind == "expect") {
      const std::optional<std::string> bytes = folder->contents(s.name);
      ASSERT_TRUE(bytes.has_value()) << s.name << " is missing";
      EXPECT_EQ(visible(*bytes), visible(s.bytes)) << "file " << s.name;
    } else if (s.kind == "absent") {
      EXPECT_FALSE(folder->has_entry(s.name)) << s.name << " should not exist";
    } else if (s.kind == "present") {
      EXPECT_TRUE(folder->leads_somewhere(s.name)) << s.name << " should exist";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, ::testing::ValuesIn(case_files()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                           std::string name = info.param.stem().string();
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace lpplot
