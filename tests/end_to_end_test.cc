// Runs every case file of tests/cases (format: tests/cases/README.md) through
// the whole program, in process, in a fresh folder of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/memory_platform.h"
#include "front_end/run_program.h"
#include "scratch_folder.h"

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

class EndToEnd : public ::testing::TestWithParam<fs::path> {};

TEST_P(EndToEnd, Case) {
  const Case c = read_case(GetParam());
  const fs::path folder = fs::temp_directory_path() /
                          ("lpplot_case_" + c.title + "_" +
                           std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(folder);
  fs::create_directories(folder);

  std::string stdin_bytes;
  std::string expected_out;
  std::string expected_err;
  for (const Section& s : c.sections) {
    if (s.kind == "file") {
      std::ofstream(folder / s.name, std::ios::binary) << s.bytes;
    } else if (s.kind == "dir") {
      fs::create_directories(folder / s.name);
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
  MemoryPlatform platform(stdin_bytes);
  const int status = run_program(words, platform, folder);

  EXPECT_EQ(visible(platform.output().written()), visible(expected_out)) << "standard output";
  EXPECT_EQ(visible(platform.error().written()), visible(expected_err)) << "standard error";
  EXPECT_EQ(status, c.status) << "exit status";
  for (const Section& s : c.sections) {
    if (s.kind == "expect") {
      ASSERT_TRUE(fs::exists(folder / s.name)) << s.name << " is missing";
      EXPECT_EQ(visible(read_file(folder / s.name)), visible(s.bytes)) << "file " << s.name;
    } else if (s.kind == "absent") {
      EXPECT_FALSE(fs::exists(fs::symlink_status(folder / s.name)))
          << s.name << " should not exist";
    } else if (s.kind == "present") {
      EXPECT_TRUE(fs::exists(folder / s.name)) << s.name << " should exist";
    }
  }
  fs::remove_all(folder);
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
