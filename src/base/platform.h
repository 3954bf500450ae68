// Everything a run touches outside itself goes through a Platform: the three
// standard streams, the files of the run's folder, the temporary files, the
// settings that bound what a run may take, and what depends on the system:
// which output names are devices, and what a person at a terminal is told.
// The program uses the machine's own platform; a program run inside another
// (a test, a fuzz target, a web page) uses one whose standard streams are
// buffers (base/buffer_platform.h).
//
// Results are values: an error number of the errno kind (0 for none), with
// the count of bytes moved where bytes move. Nothing here throws.
#ifndef LPPLOT_BASE_PLATFORM_H_
#define LPPLOT_BASE_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lpplot {

// The outcome of a read or a write: `count` bytes moved, then `error` (0
// when the transfer went as asked).
struct Transfer {
  std::size_t count = 0;
  int error = 0;
};

// kOther is everything that is neither: a FIFO, a pipe, a terminal or
// another device, a socket. Such a file may not give the same bytes twice.
enum class FileKind { kRegular, kFolder, kOther };

// Which file an open file or a name stands for: two identities with equal
// `device` and `inode` are one file. `error` is set when the system could
// not tell (ENOENT for a name that names nothing), and the rest is then
// meaningless.
struct FileIdentity {
  int error = 0;
  FileKind kind = FileKind::kOther;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// Two identities, both known, of the same file.
bool same_file(const FileIdentity& a, const FileIdentity& b);

// One open file, device or standard stream. Owned through std::unique_ptr,
// so it is never copied and is closed at most once: by close(), which says
// whether the close failed, or else by its destructor, which cannot. A
// standard stream is lent by its platform and never closed.
class File {
 public:
  virtual ~File() = default;
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Reads at most buffer.size() bytes from the current position. A count of
  // 0 without an error is the end of the file. A read the system interrupts
  // is repeated.
  virtual Transfer read(std::span<char> buffer) = 0;

  // Writes all of `bytes`, going on after a short write and repeating an
  // interrupted one. After a failure, `count` bytes went.
  virtual Transfer write_all(std::string_view bytes) = 0;

  // Moves the position to the start of the file; an error number or 0.
  virtual int seek_to_start() = 0;

  // Empties the file through this opening (the position stays where it
  // was); an error number or 0.
  virtual int truncate() = 0;

  // Which file this opening reads or writes, asked of the opening itself
  // (never of a name); `error` says when the system could not tell.
  virtual FileIdentity identity() = 0;

  // Whether the file is a terminal.
  virtual bool is_terminal() = 0;

  // Closes the file; an error number or 0. Every later call does nothing
  // and returns 0; every other operation then fails with EBADF.
  virtual int close() = 0;
};

// Who closes an opening: the File that wraps it, or nobody, since the
// platform only lends it (a standard stream).
enum class Ownership { kOwned, kLent };

// What a read finds after it has once found the end: the end again at once
// (standard input, as on a terminal after the end was typed), or whatever
// has come since.
enum class EndOfInput { kMayGrow, kStays };

// Where a write goes: at the current position, or always at the end of the
// file (an opening for appending).
enum class WritePosition { kAtPosition, kAtEnd };

// What an output file name stands for on a platform. The names are judged
// by their part before the last '.', without regard to case; a name that
// holds a folder is always a path.
enum class OutputDevice {
  kNone,             // a disk file that receives plain records
  kConsole,          // standard output: "CON", "USER"
  kError,            // standard error: "ERR"
  kNull,             // nowhere, the records are discarded: "NUL"
  kConsoleFormFile,  // a disk file of that very name that receives the console's form
  kSystemDevice,     // one of the system's own devices, opened at `device_path`
};

struct NamedOutput {
  OutputDevice device = OutputDevice::kNone;
  std::filesystem::path device_path;  // for kSystemDevice only
};

// The part of an output file name that says which device it is: the name
// before its last '.', in capitals.
std::string device_stem(std::string_view name);

// The devices every platform knows by their stem ("CON", "USER", "ERR",
// "NUL"), kNone for any other stem; only stems of 3 or 4 characters count.
OutputDevice console_device(std::string_view stem);

// How to open a file by name. No opening is handed on to another program.
enum class OpenMode {
  kRead,         // an existing file, for reading
  kReadWrite,    // an existing file, for reading and writing
  kWrite,        // an existing file, for writing
  kAppend,       // for writing at its end; made when missing
  kCreate,       // for reading and writing; made when missing, never emptied by the opening
  kCreateNew,    // for reading and writing; made anew, refused (EEXIST) when anything
                 // has the name, a symbolic link included (it is never followed)
  kWriteCreate,  // for writing only; made when missing, never emptied by the opening
                 // (a FIFO waits for its reader, as any writer of one does)
  kInspect,      // an existing file of any kind, opened only to ask what it is: it is
                 // neither read nor written, so a FIFO is never opened for reading
};

// The outcome of an opening: the file, or the error number with no file.
struct Opened {
  std::unique_ptr<File> file;
  int error = 0;
};

// A file that is made whole before anyone can see it under its name: until
// put_in_place() it has no name at all, or, where the file system cannot
// make a file without one, a temporary name in the same folder that begins
// with "." and the file's own name and ".". Closing or destroying a file
// that was not put in place removes it, temporary name and all, and so
// does the program's end by SIGINT, SIGTERM or SIGHUP meanwhile; after
// SIGKILL only a temporary name can be left, never the file's own.
class StagedFile : public File {
 public:
  // Gives the file the name it was staged for, in one step, so that name
  // never stands for a part of it; an error number or 0. A file without a
  // name refuses (EEXIST) when anything has the name by then; one with a
  // temporary name replaces that entry itself (a link there is never
  // followed). Afterwards the file is an ordinary open file of that name.
  virtual int put_in_place() = 0;
};

struct Staged {
  std::unique_ptr<StagedFile> file;
  int error = 0;
};

// Bounds a platform sets on what a run may take.
struct PlatformSettings {
  // The most bytes a copy of standard input, or of a data file that can be
  // read only once, may take.
  std::uint64_t copy_limit = std::uint64_t{1} << 30;
};

enum class StandardStream { kInput, kOutput, kError };

class Platform {
 public:
  virtual ~Platform() = default;
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // The standard stream `which`, lent for as long as the platform lives.
  // Once a read of standard input has found its end, every later read finds
  // it again at once, as it would on a terminal after the end was typed.
  virtual File& standard(StandardStream which) = 0;

  // Opens the file `path` as `mode` says.
  virtual Opened open(const std::filesystem::path& path, OpenMode mode) = 0;

  // Makes a file for reading and writing that has no name, so that nothing
  // is left of it once it is closed, even when the program dies. It is made
  // in the system's folder for temporary files (on POSIX systems the folder
  // named by TMPDIR, or /tmp when that is unset or empty).
  virtual Opened open_temporary() = 0;

  // Makes a file for reading and writing that is to become `target` once it
  // is whole (StagedFile), in the folder of `target`.
  virtual Staged stage(const std::filesystem::path& target) = 0;
  // The folder open_temporary makes its files in, as reports name it: on
  // POSIX systems the value of TMPDIR, or /tmp when that is unset or empty.
  virtual std::string temporary_folder() = 0;

  // Takes the exclusive lock of the folder `folder` itself, waiting as long
  // as another program holds it; `before_waiting` (when set) is called once
  // before a wait, and not at all when the lock is free. The lock lasts until
  // the returned file is closed or the program ends, however it ends. The
  // error is that of opening the folder (EACCES, ENOENT, ...) or of the lock
  // (ENOLCK, EOPNOTSUPP, ENOSYS, EINVAL, EBADF where the file system cannot
  // lock folders, ...); an interrupted wait is resumed, never an error.
  virtual Opened lock_folder(const std::filesystem::path& folder,
                             const std::function<void()>& before_waiting) = 0;

  // Removes the entry `path` (a file, a symbolic link itself and never its
  // target, a FIFO, an empty folder); an error number or 0.
  virtual int remove(const std::filesystem::path& path) = 0;

  // What `path` names, following symbolic links.
  virtual FileIdentity identify(const std::filesystem::path& path) = 0;

  // Whether the standard stream `which` is a terminal, so that a person is
  // there to be told something.
  virtual bool is_terminal(StandardStream which) = 0;

  // What the output file name `name` (trimmed, UTF-8) stands for here: the
  // console's devices everywhere; the printer and serial devices where the
  // system has them, or else files of that name in the console's form. A
  // name that holds a folder in this platform's spelling is a path.
  virtual NamedOutput output_device(std::string_view name) const = 0;

  // The line that tells a person at a terminal, before the data are read
  // from it, how to end them on this system; it ends in a line feed.
  virtual std::string_view terminal_input_hint() const = 0;

  // Where this system's user finds the manual, as `lpplot --help` names it.
  virtual std::string_view manual_reference() const = 0;

  // The value of the environment variable `name`, nullopt when it is unset.
  // The program asks only for its own LPPLOT_HINTS.
  virtual std::optional<std::string> environment_variable(const std::string& name) const = 0;

  const PlatformSettings& settings() const { return settings_; }
  void set_settings(const PlatformSettings& settings) { settings_ = settings; }

 private:
  PlatformSettings settings_;
};

// The platform of the machine the program runs on: its own standard streams
// and file system.
std::unique_ptr<Platform> make_native_platform();

// The machine's standard error, lent for the whole program and made without
// taking memory: where a refused allocation leaves no platform to report
// through, the report still has its way out.
File& native_standard_error();

// The program's command-line words as UTF-8, `words[0]` the program. POSIX
// hands them over as `argv`; Windows takes them from its own UTF-16 command
// line, so that names outside the ANSI code page arrive whole.
std::vector<std::string> native_command_words(int argc, char** argv);

// The system's own words for the error number `error`, as the reports
// show them: those of the C library on POSIX systems and on Windows; under
// node, those the Linux C library uses.
std::string system_error_text(int error);

// The path of the file a user named `name` (UTF-8 on Windows, bytes as
// they are on POSIX). Never fails: bytes that are not UTF-8 on Windows
// stand for U+FFFD.
std::filesystem::path path_from_name(std::string_view name);

}  // namespace lpplot

#endif  // LPPLOT_BASE_PLATFORM_H_
