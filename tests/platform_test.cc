#include "base/platform.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/buffer_platform.h"
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/posix_platform.h"
#endif
#include "support/scratch_folder.h"

namespace lpplot {
namespace {

namespace fs = std::filesystem;

// Symbolic links need an administrator's right on Windows, and wine makes
// none; there the tests leave them out.
#ifdef _WIN32
constexpr bool kSymbolicLinks = false;
#else
constexpr bool kSymbolicLinks = true;
#endif

class NativePlatformTest : public ScratchFolderTest {
 protected:
  std::unique_ptr<Platform> platform_ = make_native_platform();
};

TEST_F(NativePlatformTest, OpeningModes) {
  write_file(folder_ / "old.txt", "old");
  if (kSymbolicLinks) fs::create_symlink(folder_ / "target.txt", folder_ / "link");
  struct Case {
    const char* name;
    OpenMode mode;
    int error;
  };
  const Case cases[] = {
      {"missing.txt", OpenMode::kRead, ENOENT},  {"missing.txt", OpenMode::kReadWrite, ENOENT},
      {"missing.txt", OpenMode::kWrite, ENOENT}, {"old.txt", OpenMode::kCreateNew, EEXIST},
      {"link", OpenMode::kCreateNew, EEXIST},    {"old.txt", OpenMode::kRead, 0},
      {"new.txt", OpenMode::kAppend, 0},         {"made.txt", OpenMode::kCreateNew, 0},
  };
  for (const Case& c : cases) {
    if (!kSymbolicLinks && std::string_view(c.name) == "link") continue;
    const Opened opened = platform_->open(folder_ / c.name, c.mode);
    EXPECT_EQ(opened.error, c.error) << c.name;
    EXPECT_EQ(opened.file != nullptr, c.error == 0) << c.name;
  }
  EXPECT_FALSE(fs::exists(folder_ / "target.txt")) << "a link was followed";
}

TEST_F(NativePlatformTest, WriteSeekTruncateAndRead) {
  write_file(folder_ / "f.txt", "0123456789");
  Opened opened = platform_->open(folder_ / "f.txt", OpenMode::kReadWrite);
  ASSERT_NE(opened.file, nullptr);
  File& file = *opened.file;
  EXPECT_EQ(file.write_all("ab").count, 2u);
  EXPECT_EQ(rest_of(file), "23456789");
  EXPECT_EQ(file.seek_to_start(), 0);
  EXPECT_EQ(rest_of(file), "ab23456789");
  EXPECT_EQ(file.truncate(), 0);
  EXPECT_EQ(file.seek_to_start(), 0);
  EXPECT_EQ(rest_of(file), "");
  EXPECT_EQ(file.close(), 0);
  EXPECT_EQ(file.close(), 0) << "a second close does nothing";
  EXPECT_EQ(file.read(std::span<char>()).error, EBADF);
  EXPECT_EQ(read_file(folder_ / "f.txt"), "");
}

TEST_F(NativePlatformTest, IdentityOfNamesAndOpenFiles) {
  write_file(folder_ / "a.txt", "a");
  write_file(folder_ / "b.txt", "b");
  make_hard_link(folder_ / "a.txt", folder_ / "hard");
  const char* soft = kSymbolicLinks ? "soft" : "hard";
  if (kSymbolicLinks) fs::create_symlink(folder_ / "a.txt", folder_ / soft);
  const FileIdentity a = platform_->identify(folder_ / "a.txt");
  EXPECT_EQ(a.kind, FileKind::kRegular);
  EXPECT_TRUE(same_file(a, platform_->identify(folder_ / "hard")));
  EXPECT_TRUE(same_file(a, platform_->identify(folder_ / soft)));
  EXPECT_FALSE(same_file(a, platform_->identify(folder_ / "b.txt")));
  EXPECT_EQ(platform_->identify(folder_ / "missing").error, ENOENT);
  EXPECT_FALSE(same_file(platform_->identify(folder_ / "missing"),
                         platform_->identify(folder_ / "missing")));
  EXPECT_EQ(platform_->identify(folder_).kind, FileKind::kFolder);
  const Opened opened = platform_->open(folder_ / soft, OpenMode::kRead);
  ASSERT_NE(opened.file, nullptr);
  EXPECT_TRUE(same_file(a, opened.file->identity()));
  EXPECT_FALSE(opened.file->is_terminal());
}

TEST_F(NativePlatformTest, RemovesLinksAndEmptyFoldersButNotTheirTargets) {
  write_file(folder_ / "target.txt", "keep");
  const char* link = kSymbolicLinks ? "link" : "hard";
  if (kSymbolicLinks) {
    fs::create_symlink(folder_ / "target.txt", folder_ / link);
  } else {
    make_hard_link(folder_ / "target.txt", folder_ / link);
  }
  fs::create_directories(folder_ / "empty");
  fs::create_directories(folder_ / "full/inside");
  EXPECT_EQ(platform_->remove(folder_ / link), 0);
  EXPECT_EQ(platform_->remove(folder_ / "empty"), 0);
  EXPECT_NE(platform_->remove(folder_ / "full"), 0);
  EXPECT_EQ(platform_->remove(folder_ / "missing"), ENOENT);
  EXPECT_EQ(read_file(folder_ / "target.txt"), "keep");
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder_ / link)));
  EXPECT_FALSE(fs::exists(folder_ / "empty"));
}

TEST_F(NativePlatformTest, TemporaryFileHoldsWhatWasWritten) {
  Opened opened = platform_->open_temporary();
  ASSERT_NE(opened.file, nullptr) << opened.error;
  const std::string bytes(100000, 'x');
  EXPECT_EQ(opened.file->write_all(bytes).error, 0);
  EXPECT_EQ(opened.file->seek_to_start(), 0);
  EXPECT_EQ(rest_of(*opened.file), bytes);
  EXPECT_EQ(opened.file->identity().kind, FileKind::kRegular);
}

TEST_F(NativePlatformTest, FolderLock) {
  bool waited = false;
  const auto note_wait = [&waited] { waited = true; };
  EXPECT_EQ(platform_->lock_folder(folder_ / "missing", note_wait).error, ENOENT);
  if (!kFolderLocks) {
    // The folder is opened as for a lock, and then the lock is unavailable.
    EXPECT_EQ(platform_->lock_folder(folder_, note_wait).error, ENOLCK);
    EXPECT_FALSE(waited);
    return;
  }
  Opened lock = platform_->lock_folder(folder_, note_wait);
  ASSERT_NE(lock.file, nullptr) << lock.error;
  EXPECT_EQ(lock.file->close(), 0);
  // Released, so it can be taken again at once, without a wait.
  EXPECT_NE(platform_->lock_folder(folder_, note_wait).file, nullptr);
  EXPECT_FALSE(waited);
}

// A lock another opening holds is waited for, after one call of
// before_waiting, and taken as soon as it is let go.
TEST_F(NativePlatformTest, FolderLockWaitsForTheHolder) {
  if (!kFolderLocks || !kThreads) GTEST_SKIP() << "no folder locks and no threads under node";
  Opened held = platform_->lock_folder(folder_, {});
  ASSERT_NE(held.file, nullptr) << held.error;
  std::atomic<int> waits = 0;
  std::atomic<bool> taken = false;
  std::thread other([&] {
    Opened lock = platform_->lock_folder(folder_, [&] { ++waits; });
    taken = lock.file != nullptr;
  });
  while (waits == 0) std::this_thread::yield();
  EXPECT_FALSE(taken);
  EXPECT_EQ(held.file->close(), 0);
  other.join();
  EXPECT_TRUE(taken);
  EXPECT_EQ(waits, 1);
}

#ifndef _WIN32
// Unnamed temporary files go to TMPDIR when it is set: a TMPDIR that does
// not exist makes them fail.
TEST_F(NativePlatformTest, TemporaryFilesFollowTmpdir) {
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("TMPDIR", (folder_ / "missing").c_str(), 1);
  EXPECT_EQ(platform_->open_temporary().file, nullptr);
  ::setenv("TMPDIR", folder_.c_str(), 1);
  EXPECT_NE(platform_->open_temporary().file, nullptr);
  if (old != nullptr) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Staged under a temporary name, as on a file system that makes no unnamed
// files: until the file is put in place only ".plot_tmp.zz1.PID.N" is
// there, and SIGINT, SIGTERM or SIGHUP that end the program meanwhile take
// it away too; SIGKILL, which no program can answer, leaves the temporary
// name alone. The file's own name never appears. A child holds the staged
// file, so the signal ends the child, as it would end the program.
TEST_F(NativePlatformTest, TemporaryNameGoesWithTheProgramsEndBySignal) {
  if (!kChildProcesses) GTEST_SKIP() << "no child processes under node";
  struct Case {
    int signal;
    bool temporary_left;
  };
  const fs::path target = folder_ / "plot_tmp.zz1";
  for (const Case c :
       {Case{SIGINT, false}, Case{SIGTERM, false}, Case{SIGHUP, false}, Case{SIGKILL, true}}) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      // As a shell starts a program, whatever this test was started to ignore.
      for (const int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
      PosixPlatform platform(PosixPlatformOptions{.staged_names = StagedNames::kTemporaryName});
      Staged staged = platform.stage(target);
      if (staged.file == nullptr || staged.file->write_all("1 2\n").error != 0) ::_exit(101);
      const char byte = 'r';
      if (::write(ready[1], &byte, 1) != 1) ::_exit(102);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    const ssize_t got = ::read(ready[0], &byte, 1);
    ::close(ready[0]);
    EXPECT_EQ(got, 1) << "signal " << c.signal;
    std::vector<std::string> names = names_in(folder_);
    ASSERT_EQ(names.size(), 1u) << "signal " << c.signal;
    EXPECT_TRUE(names[0].starts_with(".plot_tmp.zz1." + std::to_string(child) + ".")) << names[0];
    ASSERT_EQ(::kill(child, c.signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "signal " << c.signal;
    EXPECT_EQ(names_in(folder_).size(), c.temporary_left ? 1u : 0u) << "signal " << c.signal;
    EXPECT_FALSE(fs::exists(target)) << "signal " << c.signal;
    for (const std::string& name : names_in(folder_)) fs::remove(folder_ / name);
  }
  // Put in place, the file has its own name alone, and a signal after that
  // leaves it be.
  PosixPlatform platform(PosixPlatformOptions{.staged_names = StagedNames::kTemporaryName});
  Staged staged = platform.stage(target);
  ASSERT_NE(staged.file, nullptr) << staged.error;
  ASSERT_EQ(staged.file->write_all("1 2\n").error, 0);
  ASSERT_EQ(staged.file->put_in_place(), 0);
  EXPECT_EQ(names_in(folder_), std::vector<std::string>{"plot_tmp.zz1"});
  EXPECT_EQ(read_file(target), "1 2\n");
}
#endif

// The n-th read or write, and every later one, fails with the error given;
// the writes that went are kept one by one.
// What an output name stands for is the platform's to say. Every platform
// knows the console's names by their stem, in any case; this one has no
// printer or serial devices, so their names are files in the console's
// form, and only '/' holds a folder.
TEST(NativePlatform, OutputDevicesByName) {
  struct Case {
    const char* name;
    OutputDevice device;
  };
  const Case common[] = {
      {"con", OutputDevice::kConsole},    {"User.txt", OutputDevice::kConsole},
      {"err.txt", OutputDevice::kError},  {"NUL.dat", OutputDevice::kNull},
      {"nul.d/out", OutputDevice::kNone}, {"cons", OutputDevice::kNone},
      {"data.con", OutputDevice::kNone},  {"", OutputDevice::kNone},
  };
  const std::unique_ptr<Platform> platform = make_native_platform();
  for (const Case& c : common) {
    const NamedOutput named = platform->output_device(c.name);
    EXPECT_EQ(named.device, c.device) << c.name;
    EXPECT_TRUE(named.device_path.empty()) << c.name;
  }
#ifndef _WIN32
  const Case here[] = {
      {"PRN", OutputDevice::kConsoleFormFile},
      {"lpt1.out", OutputDevice::kConsoleFormFile},
      {"aux", OutputDevice::kConsoleFormFile},
      {"Com1", OutputDevice::kConsoleFormFile},
      {"line.txt", OutputDevice::kConsoleFormFile},
      {"sub/prn", OutputDevice::kNone},
      {"sub\\prn", OutputDevice::kNone},
  };
  for (const Case& c : here) EXPECT_EQ(platform->output_device(c.name).device, c.device) << c.name;
  EXPECT_EQ(platform->terminal_input_hint(),
            "lpplot: reading the data from the terminal; end them with Ctrl-D at the start of a "
            "line\n");
#endif
}

TEST(BufferFile, RefusesFromTheCallNamed) {
  BufferFile file("abcdef");
  file.refuse_reads(2, EIO);
  file.refuse_writes(1, ENOSPC);
  std::array<char, 2> buffer;
  EXPECT_EQ(file.read(buffer).count, 2u);
  EXPECT_EQ(file.read(buffer).count, 2u);
  EXPECT_EQ(file.read(buffer).error, EIO);
  EXPECT_EQ(file.read(buffer).error, EIO);
  EXPECT_EQ(file.bytes_read(), 4u);
  EXPECT_EQ(file.write_all("one").error, 0);
  EXPECT_EQ(file.write_all("two").error, ENOSPC);
  EXPECT_EQ(file.write_all("three").error, ENOSPC);
  EXPECT_EQ(file.writes(), std::vector<std::string>{"one"});
}

TEST(BufferPlatform, StandardStreams) {
  BufferPlatform platform("in");
  EXPECT_EQ(rest_of(platform.standard(StandardStream::kInput)), "in");
  EXPECT_EQ(platform.standard(StandardStream::kOutput).write_all("out").error, 0);
  EXPECT_EQ(platform.standard(StandardStream::kError).write_all("err").error, 0);
  EXPECT_EQ(platform.output().written(), "out");
  EXPECT_EQ(platform.error().written(), "err");
  EXPECT_FALSE(platform.standard(StandardStream::kInput).is_terminal());
  platform.input().set_terminal(true);
  EXPECT_TRUE(platform.standard(StandardStream::kInput).is_terminal());
  platform.share_output_and_error();
  EXPECT_EQ(platform.standard(StandardStream::kError).write_all("both").error, 0);
  EXPECT_EQ(platform.output().written(), "outboth");
  EXPECT_EQ(platform.settings().copy_limit, uint64_t{1} << 30);
  platform.set_settings(PlatformSettings{10});
  EXPECT_EQ(platform.settings().copy_limit, 10u);
}

}  // namespace
}  // namespace lpplot
