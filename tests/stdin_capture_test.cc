#include "front_end/stdin_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "base/buffer_platform.h"
#include "base/io_failure.h"
#include "support/scratch_folder.h"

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
    BufferPlatform platform(c.input);
    StatusOr<CapturedInput> captured = capture_standard_input(platform, folder_);
    ASSERT_TRUE(captured.ok());
    EXPECT_EQ(read_file(folder_ / "plot_tmp.zz1"), c.expected) << c.input.substr(0, 20);
    // The run reads its copy through its own opening, from the start.
    EXPECT_EQ(rest_of(*captured.value().copy), c.expected) << c.input.substr(0, 20);
    EXPECT_EQ(captured.value().name, "plot_tmp.zz1");
    remove_captured_input(platform, folder_, std::move(captured.value()));
    EXPECT_FALSE(fs::exists(folder_ / "plot_tmp.zz1"));
    EXPECT_EQ(captured.value().lock, nullptr);
  }
}

// The lock of the folder is held from the copy until its removal, so
// another run cannot take it in between.
TEST_F(StdinCaptureTest, HoldsTheFolderLockUntilTheCopyIsRemoved) {
  if (!kFolderLocks || !kThreads) GTEST_SKIP() << "no folder locks and no threads under node";
  BufferPlatform platform("1 2\n");
  StatusOr<CapturedInput> captured = capture_standard_input(platform, folder_);
  ASSERT_TRUE(captured.ok());
  ASSERT_NE(captured.value().lock, nullptr);
  std::atomic<bool> waited = false;
  std::thread other([&] {
    BufferPlatform second;
    Opened lock = second.lock_folder(folder_, [&] { waited = true; });
    EXPECT_NE(lock.file, nullptr);
  });
  while (!waited) std::this_thread::yield();
  remove_captured_input(platform, folder_, std::move(captured.value()));
  other.join();
}

// A folder the system cannot lock is used without the lock; any other
// failure of the lock stops the capture before anything is written.
TEST_F(StdinCaptureTest, FolderThatCannotBeLocked) {
  struct Case {
    int error;
    bool goes_on;
  };
  const Case cases[] = {{EACCES, true}, {ENOLCK, true}, {EOPNOTSUPP, true}, {ENOSYS, true},
                        {EINVAL, true}, {EBADF, true},  {EIO, false},       {ENOMEM, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    fs::remove(folder_ / "plot_tmp.zz1");
    BufferPlatform platform("1 2\n");
    platform.refuse_locks(c.error);
    const StatusOr<CapturedInput> captured = capture_standard_input(platform, folder_);
    if (c.goes_on) {
      ASSERT_TRUE(captured.ok());
      EXPECT_EQ(captured.value().lock, nullptr);
      EXPECT_EQ(read_file(folder_ / "plot_tmp.zz1"), "1 2\n");
      continue;
    }
    ASSERT_TRUE(captured.status().fatal());
    EXPECT_EQ(captured.status().failure().number, kOpenRefused);
    EXPECT_EQ(captured.status().failure().operation, kOpOpen);
    EXPECT_EQ(captured.status().failure().file_name, "plot_tmp.zz1");
    EXPECT_EQ(captured.status().failure().message, system_error_text(c.error));
    EXPECT_FALSE(fs::exists(folder_ / "plot_tmp.zz1"));
  }
}

// Only a terminal is told that the run waits for another.
TEST_F(StdinCaptureTest, WaitingIsToldOnATerminal) {
  for (const bool terminal : {false, true}) {
    BufferPlatform platform("1 2\n");
    platform.make_locks_wait();
    platform.error().set_terminal(terminal);
    ASSERT_TRUE(capture_standard_input(platform, folder_).ok());
    EXPECT_EQ(platform.error().written(), terminal ? std::string(kWaitingLine) : "");
  }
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
  BufferPlatform platform("1 2\n");
  ASSERT_TRUE(capture_standard_input(platform, folder_).ok());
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
      {"folder with a file", true, system_error_text(ENOTEMPTY)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path copy = folder_ / "plot_tmp.zz1";
    fs::remove_all(copy);
    fs::create_directory(copy);
    if (c.holds_a_file) write_file(copy / "inside", "keep me");
    BufferPlatform platform("1 2\n");
    const Status s = capture_standard_input(platform, folder_).status();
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

// Standard input of exactly the limit is copied; one byte more ends the
// capture with F6701 before the folder is touched, having read no more than
// that one byte past the limit.
TEST_F(StdinCaptureTest, TakesAtMostTheCopyLimit) {
  struct Case {
    std::string input;
    bool too_large;
  };
  const Case cases[] = {
      {"1 2\n3 4\n", false},
      {"1 2\n3 4\n5", true},
      {std::string(100000, '7'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 20));
    BufferPlatform platform(c.input);
    platform.set_settings(PlatformSettings{8});
    StatusOr<CapturedInput> captured = capture_standard_input(platform, folder_);
    if (!c.too_large) {
      ASSERT_TRUE(captured.ok());
      EXPECT_EQ(read_file(folder_ / "plot_tmp.zz1"), c.input);
      remove_captured_input(platform, folder_, std::move(captured.value()));
      continue;
    }
    ASSERT_TRUE(captured.status().fatal());
    EXPECT_EQ(io_failure_report(captured.status().failure()),
              "\r\nrun-time error F6701: READ(CON)\r\n- data larger than 8 bytes\r\n");
    EXPECT_EQ(platform.input().bytes_read(), 9u);
    EXPECT_FALSE(fs::exists(folder_ / "plot_tmp.zz1"));
  }
}

// A copy that the disk cannot take whole is the WRITE report, whichever
// write fails (the last one too), and is removed: no part of the data is
// left behind under the copy's name.
TEST_F(StdinCaptureTest, CopyThatCannotBeWrittenWholeIsRemoved) {
  const std::string input(100000, '7');
  for (const std::size_t room : {std::size_t{0}, std::size_t{5}, input.size()}) {
    SCOPED_TRACE(room);
    BufferPlatform platform(input);
    platform.refuse_writes_to(folder_ / "plot_tmp.zz1", room, ENOSPC);
    const Status s = capture_standard_input(platform, folder_).status();
    ASSERT_TRUE(s.fatal());
    EXPECT_EQ(io_failure_report(s.failure()),
              "\r\nrun-time error F6600: WRITE(plot_tmp.zz1)\r\n- No space left on device\r\n");
    EXPECT_FALSE(fs::exists(folder_ / "plot_tmp.zz1"));
  }
}

#ifndef _WIN32
// The copy of standard input is first made without a name in the temporary
// folder; when that folder cannot be used, the report names it, not a file
// that has nothing to do with the cause.
TEST_F(StdinCaptureTest, UnusableTemporaryFolderIsNamed) {
  write_file(folder_ / "plain", "");
  struct Case {
    std::filesystem::path tmpdir;
    const char* reason;
  };
  const Case cases[] = {
      {folder_ / "missing", "No such file or directory"},
      {folder_ / "plain", "Not a directory"},
  };
  for (const Case& c : cases) {
    const ScopedTmpdir tmpdir(c.tmpdir);
    BufferPlatform platform("1 2\n");
    const Status s = capture_standard_input(platform, folder_).status();
    ASSERT_TRUE(s.fatal()) << c.tmpdir;
    EXPECT_EQ(
        io_failure_report(s.failure()),
        "\r\nrun-time error F6420: OPEN(" + c.tmpdir.string() + ")\r\n- " + c.reason + "\r\n");
    EXPECT_FALSE(fs::exists(folder_ / "plot_tmp.zz1"));
  }
}
#endif

TEST_F(StdinCaptureTest, UncreatableFileIsTheOpenReport) {
  BufferPlatform platform("1 2\n");
  const Status s = capture_standard_input(platform, folder_ / "missing").status();
  ASSERT_TRUE(s.fatal());
  EXPECT_EQ(s.failure().operation, kOpOpen);
  EXPECT_EQ(s.failure().file_name, "plot_tmp.zz1");
}

}  // namespace
}  // namespace lpplot
