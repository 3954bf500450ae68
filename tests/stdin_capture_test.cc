#include "front_end/stdin_capture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/memory_platform.h"
#include "scratch_folder.h"

namespace lpplot {
namespace {

namespace fs = std::filesystem;

using StdinCaptureTest = ScratchFolderTest;

TEST_F(StdinCaptureTest, CopiesLinesAndEndsTheLastOne) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"1 2\n3 4\n", "1 2\n3 4\n"},
      {"1 2\n3 4", "1 2\n3 4\n"},
      {"1 2\r\n", "1 2\r\n"},
      {"\n\n", "\n\n"},
      {std::string(100000, '7'), std::string(100000, '7') + "\n"},
  };
  for (const Case& c : cases) {
    MemoryPlatform platform(c.input);
    PlotRequest request;
    ASSERT_TRUE(capture_standard_input(platform, folder_, request).ok());
    EXPECT_EQ(read_file(folder_ / "plot_tmp.zz1"), c.expected) << c.input.substr(0, 20);
    EXPECT_EQ(request.data_file, name_field("plot_tmp.zz1"));
  }
  MemoryPlatform platform;
  remove_captured_input(platform, folder_);
  EXPECT_FALSE(fs::exists(folder_ / "plot_tmp.zz1"));
}

TEST_F(StdinCaptureTest, ReplacesALinkInsteadOfWritingThroughIt) {
  const fs::path target = folder_ / "victim.txt";
  std::ofstream(target) << "keep me";
#ifdef _WIN32
  // Symbolic links need an administrator's right there; a hard link would
  // be written through just the same.
  fs::create_hard_link(target, folder_ / "plot_tmp.zz1");
#else
  fs::create_symlink(target, folder_ / "plot_tmp.zz1");
#endif
  MemoryPlatform platform("1 2\n");
  PlotRequest request;
  ASSERT_TRUE(capture_standard_input(platform, folder_, request).ok());
  EXPECT_EQ(read_file(target), "keep me");
  EXPECT_FALSE(fs::is_symlink(folder_ / "plot_tmp.zz1"));
  EXPECT_EQ(read_file(folder_ / "plot_tmp.zz1"), "1 2\n");
}

// An empty folder of the copy's name goes like a file; one that holds
// something stops the copy with the reason it could not be removed.
TEST_F(StdinCaptureTest, FolderInTheWay) {
  struct Case {
    std::string_view name;
    bool holds_a_file;
    std::string message;  // empty when the copy is made
  };
  const Case cases[] = {
      {"empty folder", false, ""},
      {"folder with a file", true, std::strerror(ENOTEMPTY)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path copy = folder_ / "plot_tmp.zz1";
    fs::remove_all(copy);
    fs::create_directory(copy);
    if (c.holds_a_file) write_file(copy / "inside", "keep me");
    MemoryPlatform platform("1 2\n");
    PlotRequest request;
    const Status s = capture_standard_input(platform, folder_, request);
    if (c.message.empty()) {
      ASSERT_TRUE(s.ok());
      EXPECT_EQ(read_file(copy), "1 2\n");
      continue;
    }
    ASSERT_TRUE(s.fatal());
    EXPECT_EQ(s.failure().number, kOpenRefused);
    EXPECT_EQ(s.failure().operation, kOpOpen);
    EXPECT_EQ(s.failure().file_name, "plot_tmp.zz1");
    EXPECT_EQ(s.failure().message, c.message);
    EXPECT_EQ(read_file(copy / "inside"), "keep me");
  }
}

TEST_F(StdinCaptureTest, UncreatableFileIsTheOpenReport) {
  MemoryPlatform platform("1 2\n");
  PlotRequest request;
  const Status s = capture_standard_input(platform, folder_ / "missing", request);
  ASSERT_TRUE(s.fatal());
  EXPECT_EQ(s.failure().operation, kOpOpen);
  EXPECT_EQ(s.failure().file_name, "plot_tmp.zz1");
}

}  // namespace
}  // namespace lpplot
