// The platform whose standard streams are buffers in memory: standard input
// is a string, every write to standard output and standard error is kept
// apart, and either can be made to refuse reads or writes or to pass for a
// terminal. It is the platform of a program that runs inside another one
// (a web page, a test, a fuzz target) and hands over its input and takes
// the output as strings. Files and folders are the machine's own, or held in
// memory (FileStore::kMemory, base/memory_file_system.h); the rules of device
// names are those of the machine's own platform either way. The identity of
// a file, its writes or the folder lock can be made to fail, as they can on
// a real system.
#ifndef LPPLOT_BASE_BUFFER_PLATFORM_H_
#define LPPLOT_BASE_BUFFER_PLATFORM_H_

#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/memory_file_system.h"
#include "base/platform.h"

namespace lpplot {

// A file held in a buffer: reads take `contents` from the start, writes are
// kept one by one and never read back. Seeking goes back to the start of
// `contents`; there is nothing to truncate or close. Its identity is that of
// no file in particular (kOther) unless a test sets one.
class BufferFile : public File {
 public:
  static constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

  explicit BufferFile(std::string contents = {});

  // Reads start again from the start of `contents`.
  void set_contents(std::string contents);

  Transfer read(std::span<char> buffer) override;
  Transfer write_all(std::string_view bytes) override;
  int seek_to_start() override;
  int truncate() override;
  FileIdentity identity() override;
  bool is_terminal() override { return terminal_; }
  int close() override { return 0; }

  // Reads numbered from 0: the read numbered `first` and every later one
  // fail with `error`. The same for writes.
  void refuse_reads(std::size_t first, int error);
  void refuse_writes(std::size_t first, int error);
  // Every seek from now on fails with `error`.
  void refuse_seeks(int error) { seek_error_ = error; }
  void set_terminal(bool terminal) { terminal_ = terminal; }
  void set_identity(const FileIdentity& identity) { identity_ = identity; }

  // Every write that went, in order, and all of them together.
  const std::vector<std::string>& writes() const { return writes_; }
  std::string written() const;
  void clear_written() { writes_.clear(); }
  // How many bytes of `contents` have been read.
  std::size_t bytes_read() const { return position_; }

 private:
  std::string contents_;
  std::size_t position_ = 0;
  std::vector<std::string> writes_;
  std::size_t reads_ = 0;
  std::size_t write_calls_ = 0;
  std::size_t refused_reads_from_ = kNever;
  int read_error_ = 0;
  std::size_t refused_writes_from_ = kNever;
  int write_error_ = 0;
  int seek_error_ = 0;
  bool terminal_ = false;
  FileIdentity identity_;
};

// Where the files of a BufferPlatform are.
enum class FileStore {
  kMachine,  // the machine's own file system
  kMemory,   // a MemoryFileSystem of the platform's own, empty at the start
};

class BufferPlatform : public Platform {
 public:
  // Standard input holds `input`; standard output and error start empty.
  explicit BufferPlatform(std::string input = {}, FileStore store = FileStore::kMachine);
  ~BufferPlatform() override;

  // The file system in memory, or null when the files are the machine's.
  MemoryFileSystem* memory_files() { return memory_files_; }

  BufferFile& input() { return input_; }
  BufferFile& output() { return output_; }
  BufferFile& error() { return share_output_ ? output_ : error_; }
  // From now on standard error is standard output, as on a terminal that
  // shows both.
  void share_output_and_error() { share_output_ = true; }
  // Every file opened by the name `path` from now on fails to tell its
  // identity, with `error`, as a status call on a network file system can.
  void refuse_identity_of(const std::filesystem::path& path, int error);
  // Every file opened or staged by the name `path` from now on takes `room` bytes of
  // writes in all, then refuses the rest with `error`, as a full disk does.
  void refuse_writes_to(const std::filesystem::path& path, std::size_t room, int error);
  // Every folder lock from now on fails with `error`.
  void refuse_locks(int error) { lock_error_ = error; }
  // Every folder lock from now on acts as if another program held it: it
  // calls its `before_waiting`, then takes the lock.
  void make_locks_wait() { locks_wait_ = true; }
  // The environment variable `name` holds `value` from now on.
  void set_environment_variable(const std::string& name, const std::string& value) {
    environment_[name] = value;
  }

  File& standard(StandardStream which) override;
  Opened open(const std::filesystem::path& path, OpenMode mode) override;
  Opened open_temporary() override;
  Staged stage(const std::filesystem::path& target) override;
  std::string temporary_folder() override;
  Opened lock_folder(const std::filesystem::path& folder,
                     const std::function<void()>& before_waiting) override;
  int remove(const std::filesystem::path& path) override;
  FileIdentity identify(const std::filesystem::path& path) override;
  // Whether the buffer of `which` passes for a terminal (BufferFile::set_terminal).
  bool is_terminal(StandardStream which) override;
  NamedOutput output_device(std::string_view name) const override;
  std::string_view terminal_input_hint() const override;
  std::string_view manual_reference() const override;
  // Only what the test set; the process's own environment is never seen.
  std::optional<std::string> environment_variable(const std::string& name) const override;

 private:
  std::map<std::string, std::string> environment_;
  BufferFile input_;
  BufferFile output_;
  BufferFile error_;
  bool share_output_ = false;
  std::filesystem::path unidentified_;
  int identity_error_ = 0;
  std::filesystem::path unwritable_;
  std::size_t write_room_ = 0;
  int write_error_ = 0;
  int lock_error_ = 0;
  bool locks_wait_ = false;
  // The machine's platform decides device names, the terminal's hint and
  // the manual's name whichever store holds the files.
  std::unique_ptr<Platform> machine_;
  std::unique_ptr<MemoryFileSystem> memory_;
  Platform* files_ = nullptr;                 // machine_ or memory_
  MemoryFileSystem* memory_files_ = nullptr;  // memory_, when the files are there
};

}  // namespace lpplot

#endif  // LPPLOT_BASE_BUFFER_PLATFORM_H_
