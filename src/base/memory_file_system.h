// A file system held in memory, behind the Platform interface: folders,
// regular files, symbolic links and FIFOs, with the error numbers a POSIX
// file system gives for the same calls (ENOENT, ENOTDIR, EISDIR, EEXIST,
// ENOTEMPTY, ELOOP, ENAMETOOLONG). Runs on it touch no disk, so a fuzz
// target or a test can run the whole program thousands of times a second
// and look at every file afterwards.
//
// Paths are POSIX paths: an absolute path starts at the root folder "/", a
// relative one there too. Nothing is shared with the machine's files.
#ifndef LPPLOT_BASE_MEMORY_FILE_SYSTEM_H_
#define LPPLOT_BASE_MEMORY_FILE_SYSTEM_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/platform.h"

namespace lpplot {

class MemoryFileSystem : public Platform {
 public:
  // An entry of a folder as list() shows it: a symbolic link is shown as
  // itself, with the kind kOther and `link` set.
  struct Entry {
    std::string name;
    FileKind kind = FileKind::kOther;
    bool link = false;
    bool operator==(const Entry&) const = default;
  };

  // Holds the root folder "/" and the temporary folder "/tmp", both empty.
  MemoryFileSystem();
  ~MemoryFileSystem() override;

  // Standard streams that hold nothing and take every write: a platform
  // that wants streams of its own keeps them and asks this one for files.
  File& standard(StandardStream which) override;
  Opened open(const std::filesystem::path& path, OpenMode mode) override;
  // An unnamed file, gone once closed.
  Opened open_temporary() override;
  // An unnamed file that put_in_place() links under `target`, refusing
  // (EEXIST) when anything has that name by then.
  Staged stage(const std::filesystem::path& target) override;
  std::string temporary_folder() override { return "/tmp"; }
  // A folder held by a lock that is still open cannot be waited for, since
  // the holder is this same program: `before_waiting` is called and the
  // lock fails with EDEADLK.
  Opened lock_folder(const std::filesystem::path& folder,
                     const std::function<void()>& before_waiting) override;
  int remove(const std::filesystem::path& path) override;
  FileIdentity identify(const std::filesystem::path& path) override;
  // Its standard streams are no terminals.
  bool is_terminal(StandardStream) override { return false; }
  // A file system in memory has no devices: the console's names are the
  // console's, as everywhere, and every other name is a file.
  NamedOutput output_device(std::string_view name) const override;
  // What a POSIX system says, since the paths are POSIX paths.
  std::string_view terminal_input_hint() const override;
  std::string_view manual_reference() const override { return "man lpplot"; }
  // A file system has no environment: every variable is unset.
  std::optional<std::string> environment_variable(const std::string&) const override {
    return std::nullopt;
  }

  // Building and reading the tree, for the programs that set up a run and
  // look at it afterwards; each returns an error number or 0 where it can
  // fail. make_folders makes every missing folder of `path`, as
  // std::filesystem::create_directories does; write_file makes or replaces
  // the contents of a regular file (following links).
  int make_folders(const std::filesystem::path& path);
  int write_file(const std::filesystem::path& path, std::string_view bytes);
  int make_link(const std::filesystem::path& link, const std::filesystem::path& target);
  int make_fifo(const std::filesystem::path& path);
  // The contents of the regular file `path` (following links); nullopt when
  // it names anything else or nothing.
  std::optional<std::string> read_file(const std::filesystem::path& path);
  // The entries of the folder `path` in the order of their names; empty
  // when it is no folder.
  std::vector<Entry> list(const std::filesystem::path& path);

  struct Node;
  struct Found;

 private:
  Found resolve(const std::filesystem::path& path, bool follow_last);
  std::shared_ptr<Node> make_node(FileKind kind);
  Opened open_node(const std::shared_ptr<Node>& node, OpenMode mode);

  std::shared_ptr<Node> root_;
  std::uint64_t next_inode_ = 1;
  std::shared_ptr<std::set<std::uint64_t>> held_locks_;
  std::unique_ptr<File> no_stream_;
};

}  // namespace lpplot

#endif  // LPPLOT_BASE_MEMORY_FILE_SYSTEM_H_
