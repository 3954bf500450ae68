// What tests that touch the file system share: a fresh folder per test,
// removed afterwards, and whole-file reads and writes.
#ifndef LPPLOT_TESTS_SUPPORT_SCRATCH_FOLDER_H_
#define LPPLOT_TESTS_SUPPORT_SCRATCH_FOLDER_H_

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "base/platform.h"
#ifdef _WIN32
#include "base/windows_platform.h"
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace lpplot {

// The path a test's own file operations use. On Windows a name such as
// "com1.x.y" or "prn.txt" would otherwise be the system's device, which no
// test may open.
inline std::filesystem::path test_path(const std::filesystem::path& path) {
#ifdef _WIN32
  return literal_path(path);
#else
  return path;
#endif
}

// What the WebAssembly build under node lacks: threads, a folder lock (its
// platform reports every lock unavailable, ENOLCK), child processes (no
// fork), and the machine's own answers for every file system call
// (emscripten's layer answers some, such as a name too long or a lock on a
// file, its own way).
#ifdef __EMSCRIPTEN__
inline constexpr bool kThreads = false;
inline constexpr bool kFolderLocks = false;
inline constexpr bool kChildProcesses = false;
inline constexpr bool kMachineFileSystemCalls = false;
#else
inline constexpr bool kThreads = true;
inline constexpr bool kFolderLocks = true;
inline constexpr bool kChildProcesses = true;
inline constexpr bool kMachineFileSystemCalls = true;
#endif

// Makes `link` a second name of the file `target`. emscripten's own link()
// is not implemented, so under node node makes it.
inline void make_hard_link(const std::filesystem::path& target, const std::filesystem::path& link) {
#ifdef __EMSCRIPTEN__
  const auto quoted = [](const std::filesystem::path& path) {
    std::string text = "'";
    for (const char c : path.string()) {
      if (c == '\\' || c == '\'') text += '\\';
      text += c;
    }
    return text + "'";
  };
  emscripten_run_script(
      ("require('fs').linkSync(" + quoted(target) + ", " + quoted(link) + ")").c_str());
#else
  std::filesystem::create_hard_link(test_path(target), test_path(link));
#endif
}

// A path in the temporary folder that begins with `stem` and that no other
// test program has: test programs of several builds, or of several
// checkouts, may run at once on one machine and must not share a file.
inline std::filesystem::path unique_temporary_path(const std::string& stem) {
  static const std::string run = [] {
    std::random_device device;
    return std::to_string(device()) + std::to_string(device());
  }();
  return std::filesystem::temp_directory_path() / (stem + "_" + run);
}

// Removes `folder` and everything in it; what cannot go is left.
inline void remove_folder(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(test_path(folder), ignored);
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(test_path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(test_path(path), std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Everything `file` holds from its current position on.
inline std::string rest_of(File& file) {
  std::string bytes;
  std::array<char, 7> buffer;  // small, so that reads take several turns
  for (;;) {
    const Transfer got = file.read(buffer);
    EXPECT_EQ(got.error, 0);
    if (got.count == 0) return bytes;
    bytes.append(buffer.data(), got.count);
  }
}

#ifndef _WIN32
// TMPDIR set to `folder` for as long as this lives; then it is as before.
class ScopedTmpdir {
 public:
  explicit ScopedTmpdir(const std::filesystem::path& folder) {
    const char* old = std::getenv("TMPDIR");
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~ScopedTmpdir() {
    if (had_) {
      ::setenv("TMPDIR", old_.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  ScopedTmpdir(const ScopedTmpdir&) = delete;
  ScopedTmpdir& operator=(const ScopedTmpdir&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};
#endif

// A fixture whose folder_ is an empty folder of the test's own, named after
// the test so that tests running side by side never share one.
class ScratchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = unique_temporary_path(std::string("lpplot_") + test->test_suite_name() + "_" +
                                    test->name());
    remove_folder(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { remove_folder(folder_); }

  std::filesystem::path folder_;
};

}  // namespace lpplot

#endif  // LPPLOT_TESTS_SUPPORT_SCRATCH_FOLDER_H_
