// The file system in memory answers as the machine's does: every call of
// the table runs on both, each on the same small tree made afresh, and the
// error numbers and kinds must agree. The machine's side is POSIX only; on
// Windows the behaviour of the tree itself is still checked.
#include "base/memory_file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_folder.h"
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace lpplot {
namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
enum class Call { kOpen, kRemove, kIdentify, kLock, kStage };

struct Case {
  const char* label;
  Call call;
  std::string path;
  OpenMode mode = OpenMode::kRead;
};

// What a call gave: its error number and the kind of what it reached.
struct Answer {
  int error = 0;
  FileKind kind = FileKind::kOther;
  bool operator==(const Answer&) const = default;
};

std::string show(const Answer& a) {
  return "error " + std::to_string(a.error) + ", kind " + std::to_string(static_cast<int>(a.kind));
}

Answer ask(Platform& platform, const fs::path& folder, const Case& c) {
  const fs::path path = folder / c.path;
  switch (c.call) {
    case Call::kOpen: {
      Opened opened = platform.open(path, c.mode);
      if (opened.file == nullptr) return {opened.error};
      return {0, opened.file->identity().kind};
    }
    case Call::kRemove: return {platform.remove(path), FileKind::kOther};
    case Call::kIdentify: {
      const FileIdentity identity = platform.identify(path);
      return {identity.error, identity.error == 0 ? identity.kind : FileKind::kOther};
    }
    case Call::kLock: {
      Opened lock = platform.lock_folder(path, {});
      return {lock.error, lock.file != nullptr ? lock.file->identity().kind : FileKind::kOther};
    }
    case Call::kStage: return {platform.stage(path).error, FileKind::kOther};
  }
  return {};
}

const std::string kLongName(256, 'n');

const std::vector<Case> kCases = {
    {"missing file", Call::kOpen, "none", OpenMode::kRead},
    {"missing folder on the way", Call::kOpen, "none/x", OpenMode::kCreate},
    {"a file on the way", Call::kOpen, "f/x", OpenMode::kRead},
    {"a file named as a folder", Call::kOpen, "f/", OpenMode::kRead},
    {"folder for reading", Call::kOpen, "d", OpenMode::kRead},
    {"folder for reading and writing", Call::kOpen, "d", OpenMode::kReadWrite},
    {"folder for writing, made when missing", Call::kOpen, "d", OpenMode::kWriteCreate},
    {"folder made when missing", Call::kOpen, "d", OpenMode::kCreate},
    {"folder to inspect", Call::kOpen, "d", OpenMode::kInspect},
    {"existing file made anew", Call::kOpen, "f", OpenMode::kCreateNew},
    {"link made anew", Call::kOpen, "l", OpenMode::kCreateNew},
    {"dangling link made anew", Call::kOpen, "x", OpenMode::kCreateNew},
    {"dangling link made when missing", Call::kOpen, "x", OpenMode::kCreate},
    {"dangling link read", Call::kOpen, "x", OpenMode::kRead},
    {"link loop", Call::kOpen, "a", OpenMode::kRead},
    {"link to a folder, then up", Call::kOpen, "dl/../f", OpenMode::kRead},
    {"file through a link", Call::kOpen, "l", OpenMode::kWriteCreate},
    {"name too long", Call::kOpen, kLongName, OpenMode::kCreate},
    {"missing file to write", Call::kOpen, "none", OpenMode::kWrite},
    {"missing file to append", Call::kOpen, "none", OpenMode::kAppend},
    {"FIFO to inspect", Call::kOpen, "p", OpenMode::kInspect},
    {"remove a folder that holds a file", Call::kRemove, "d"},
    {"remove a link, not its folder", Call::kRemove, "dl"},
    {"remove a FIFO", Call::kRemove, "p"},
    {"remove nothing", Call::kRemove, "none"},
    {"remove through a file", Call::kRemove, "f/x"},
    {"remove an empty folder", Call::kRemove, "e"},
    {"identify through a link", Call::kIdentify, "l"},
    {"identify a link to a folder", Call::kIdentify, "dl"},
    {"identify a dangling link", Call::kIdentify, "x"},
    {"identify a FIFO", Call::kIdentify, "p"},
    {"lock a file", Call::kLock, "f"},
    {"lock nothing", Call::kLock, "none"},
    {"lock a folder", Call::kLock, "d"},
    {"lock through a link", Call::kLock, "dl"},
    {"stage in a missing folder", Call::kStage, "none/x"},
    {"stage behind a file", Call::kStage, "f/x"},
};

// The tree every case starts from: f (a file), d (a folder holding g), e (an
// empty folder), p (a FIFO), l -> f, dl -> d, x -> none, a -> b -> a.
void make_tree(MemoryFileSystem& files, const fs::path& folder) {
  ASSERT_EQ(files.make_folders(folder / "d"), 0);
  ASSERT_EQ(files.make_folders(folder / "e"), 0);
  ASSERT_EQ(files.write_file(folder / "f", "abc"), 0);
  ASSERT_EQ(files.write_file(folder / "d/g", "g"), 0);
  ASSERT_EQ(files.make_fifo(folder / "p"), 0);
  ASSERT_EQ(files.make_link(folder / "l", "f"), 0);
  ASSERT_EQ(files.make_link(folder / "dl", "d"), 0);
  ASSERT_EQ(files.make_link(folder / "x", "none"), 0);
  ASSERT_EQ(files.make_link(folder / "a", "b"), 0);
  ASSERT_EQ(files.make_link(folder / "b", "a"), 0);
}

class MemoryFileSystemTest : public ScratchFolderTest {};

void make_tree(const fs::path& folder) {
  fs::create_directories(folder / "d");
  fs::create_directories(folder / "e");
  write_file(folder / "f", "abc");
  write_file(folder / "d/g", "g");
  ASSERT_EQ(::mkfifo((folder / "p").c_str(), 0600), 0);
  fs::create_symlink("f", folder / "l");
  fs::create_symlink("d", folder / "dl");
  fs::create_symlink("none", folder / "x");
  fs::create_symlink("b", folder / "a");
  fs::create_symlink("a", folder / "b");
}

TEST_F(MemoryFileSystemTest, AnswersAsTheMachineDoes) {
  if (!kMachineFileSystemCalls) {
    GTEST_SKIP() << "under node the file system calls are emscripten's, not the machine's";
  }
  std::unique_ptr<Platform> machine = make_native_platform();
  for (const Case& c : kCases) {
    const fs::path real = folder_ / "tree";
    remove_folder(real);
    make_tree(real);
    MemoryFileSystem memory;
    make_tree(memory, "/tree");
    const Answer expected = ask(*machine, real, c);
    const Answer got = ask(memory, "/tree", c);
    EXPECT_EQ(got, expected) << c.label << ": memory " << show(got) << ", machine "
                             << show(expected);
  }
  remove_folder(folder_ / "tree");
}
#endif

// Contents move as through the system's calls: a file made when missing is
// never emptied by the opening, emptying goes through an opening, appending
// writes at the end, and an unnamed or staged file has no name until it is
// put in place, which a name taken meanwhile refuses.
TEST(MemoryFileSystem, FilesHoldWhatWasWritten) {
  MemoryFileSystem files;
  ASSERT_EQ(files.make_folders("/w"), 0);
  ASSERT_EQ(files.write_file("/w/f", "old contents"), 0);
  Opened kept = files.open("/w/f", OpenMode::kWriteCreate);
  ASSERT_NE(kept.file, nullptr);
  EXPECT_EQ(files.read_file("/w/f"), "old contents");
  ASSERT_EQ(kept.file->write_all("new").error, 0);
  EXPECT_EQ(files.read_file("/w/f"), "new contents");
  ASSERT_EQ(kept.file->truncate(), 0);
  ASSERT_EQ(kept.file->write_all("!").error, 0);  // at the position it had
  EXPECT_EQ(files.read_file("/w/f"), std::string("\0\0\0!", 4));
  Opened appended = files.open("/w/f", OpenMode::kAppend);
  ASSERT_EQ(appended.file->write_all("+").error, 0);
  EXPECT_EQ(files.read_file("/w/f"), std::string("\0\0\0!+", 5));
  EXPECT_EQ(kept.file->read(std::span<char>()).error, EBADF);  // opened for writing only

  Staged staged = files.stage("/w/plot_tmp.zz1");
  ASSERT_NE(staged.file, nullptr);
  ASSERT_EQ(staged.file->write_all("1 2\n").error, 0);
  EXPECT_EQ(files.list("/w").size(), 1u);
  ASSERT_EQ(staged.file->put_in_place(), 0);
  EXPECT_EQ(files.read_file("/w/plot_tmp.zz1"), "1 2\n");
  EXPECT_TRUE(same_file(staged.file->identity(), files.identify("/w/plot_tmp.zz1")));
  Staged late = files.stage("/w/plot_tmp.zz1");
  EXPECT_EQ(late.file->put_in_place(), EEXIST);
  Staged dropped = files.stage("/w/other");
  EXPECT_EQ(dropped.file->close(), 0);
  const std::vector<MemoryFileSystem::Entry> entries{{"f", FileKind::kRegular, false},
                                                     {"plot_tmp.zz1", FileKind::kRegular, false}};
  EXPECT_EQ(files.list("/w"), entries);
}

// A folder's lock is let go when closed; one still held cannot be waited
// for by the program that holds it.
TEST(MemoryFileSystem, FolderLocks) {
  MemoryFileSystem files;
  ASSERT_EQ(files.make_folders("/w"), 0);
  Opened held = files.lock_folder("/w", {});
  ASSERT_NE(held.file, nullptr);
  EXPECT_TRUE(same_file(held.file->identity(), files.identify("/w")));
  int told = 0;
  EXPECT_EQ(files.lock_folder("/w", [&told] { ++told; }).error, EDEADLK);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(held.file->close(), 0);
  EXPECT_NE(files.lock_folder("/w", {}).file, nullptr);
}

}  // namespace
}  // namespace lpplot
