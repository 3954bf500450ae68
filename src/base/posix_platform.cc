#include "base/posix_platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace lpplot {

namespace {

// Repeats a system call that the system interrupted before it did anything
// (-1 with EINTR); any other result is the call's own.
template <typename Call>
auto repeat_interrupted(Call call) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

FileIdentity identity_of(const struct stat& status) {
  FileIdentity identity;
  if (S_ISREG(status.st_mode)) {
    identity.kind = FileKind::kRegular;
  } else if (S_ISDIR(status.st_mode)) {
    identity.kind = FileKind::kFolder;
  }
  identity.device = static_cast<std::uint64_t>(status.st_dev);
  identity.inode = static_cast<std::uint64_t>(status.st_ino);
  return identity;
}

int open_flags(OpenMode mode) {
  switch (mode) {
    case OpenMode::kRead: return O_RDONLY;
    case OpenMode::kReadWrite: return O_RDWR;
    case OpenMode::kWrite: return O_WRONLY;
    case OpenMode::kAppend: return O_WRONLY | O_CREAT | O_APPEND;
    case OpenMode::kCreate: return O_RDWR | O_CREAT;
    case OpenMode::kCreateNew: return O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
  }
  return O_RDONLY;
}

int open_repeated(const char* path, int flags) {
  return repeat_interrupted([&] { return ::open(path, flags | O_CLOEXEC, 0666); });
}

// A standard stream that is closed when the program starts gets /dev/null,
// opened the wrong way round: no file the run opens can then take its
// descriptor (a read of standard input would read that file, a write to
// standard output would land in it), and the stream still fails as a closed
// one does, with EBADF. The lowest free descriptor is the one an opening
// gets, so taking them in order fills exactly the closed ones.
void fill_closed_standard_streams() {
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    const int filler = open_repeated("/dev/null", stream == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (filler >= 0 && filler != stream) ::close(filler);
  }
}

}  // namespace

DescriptorFile::~DescriptorFile() {
  if (owned_ && descriptor_ >= 0) ::close(descriptor_);
}

Transfer DescriptorFile::read(std::span<char> buffer) {
  if (at_end_) return {};
  for (;;) {
    const ssize_t got = ::read(descriptor_, buffer.data(), buffer.size());
    if (got > 0) return {static_cast<std::size_t>(got), 0};
    if (got == 0) {
      at_end_ = end_stays_;
      return {};
    }
    if (errno != EINTR) return {0, errno};
  }
}

Transfer DescriptorFile::write_all(std::string_view bytes) {
  Transfer done;
  while (done.count < bytes.size()) {
    const ssize_t put = ::write(descriptor_, bytes.data() + done.count, bytes.size() - done.count);
    if (put > 0) {
      done.count += static_cast<std::size_t>(put);
    } else if (put == 0) {
      done.error = EIO;  // a device that takes nothing would be written for ever
      return done;
    } else if (errno != EINTR) {
      done.error = errno;
      return done;
    }
  }
  return done;
}

int DescriptorFile::seek_to_start() {
  at_end_ = false;
  return repeat_interrupted([&] { return ::lseek(descriptor_, 0, SEEK_SET); }) < 0 ? errno : 0;
}

int DescriptorFile::truncate() {
  return repeat_interrupted([&] { return ::ftruncate(descriptor_, 0); }) == 0 ? 0 : errno;
}

FileIdentity DescriptorFile::identity() {
  struct stat status {};
  if (repeat_interrupted([&] { return ::fstat(descriptor_, &status); }) != 0) {
    return FileIdentity{errno};
  }
  return identity_of(status);
}

bool DescriptorFile::is_terminal() {
  for (;;) {
    if (::isatty(descriptor_) != 0) return true;
    if (errno != EINTR) return false;
  }
}

int DescriptorFile::close() {
  if (!owned_ || descriptor_ < 0) return 0;
  const int closing = descriptor_;
  descriptor_ = -1;
  if (::close(closing) == 0 || errno == EINTR) return 0;
  return errno;
}

PosixPlatform::PosixPlatform()
    : input_(std::make_unique<DescriptorFile>(STDIN_FILENO, Ownership::kLent, EndOfInput::kStays)),
      output_(std::make_unique<DescriptorFile>(STDOUT_FILENO, Ownership::kLent)),
      error_(std::make_unique<DescriptorFile>(STDERR_FILENO, Ownership::kLent)) {
  fill_closed_standard_streams();
}

PosixPlatform::~PosixPlatform() = default;

std::unique_ptr<File> PosixPlatform::adopt(int descriptor) {
  return std::make_unique<DescriptorFile>(descriptor, Ownership::kOwned);
}

Opened PosixPlatform::opened(int descriptor) {
  if (descriptor < 0) return Opened{nullptr, errno};
  return Opened{adopt(descriptor), 0};
}

File& PosixPlatform::standard(StandardStream which) {
  switch (which) {
    case StandardStream::kInput: return *input_;
    case StandardStream::kOutput: return *output_;
    case StandardStream::kError: break;
  }
  return *error_;
}

Opened PosixPlatform::open(const std::filesystem::path& path, OpenMode mode) {
  return opened(open_repeated(path.c_str(), open_flags(mode)));
}

// TMPDIR, as every POSIX tool takes it, else /tmp.
std::string PosixPlatform::temporary_folder() {
  const char* named = std::getenv("TMPDIR");
  return named != nullptr && *named != '\0' ? named : "/tmp";
}

Opened PosixPlatform::open_temporary() {
  const std::string folder = temporary_folder();
#ifdef O_TMPFILE
  // A file made without a name, where the file system can.
  const int unnamed = open_repeated(folder.c_str(), O_RDWR | O_TMPFILE | O_EXCL);
  if (unnamed >= 0) return opened(unnamed);
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return Opened{nullptr, errno};
#endif
  // Elsewhere the file gets a name of its own and loses it at once.
  std::string name = folder + "/lpplot-XXXXXX";
  const int named = repeat_interrupted([&] { return ::mkostemp(name.data(), O_CLOEXEC); });
  if (named < 0) return Opened{nullptr, errno};
  repeat_interrupted([&] { return ::unlink(name.c_str()); });
  return opened(named);
}

Opened PosixPlatform::lock_folder(const std::filesystem::path& folder,
                                  const std::function<void()>& before_waiting) {
  const int descriptor =
      open_repeated(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (descriptor < 0) return Opened{nullptr, errno};
  // The lock belongs to this opening of the folder, so the system lets go
  // of it when the program dies; nothing is left behind to clean up.
  Opened lock = opened(descriptor);
  // A first try that does not wait tells whether there is anything to wait
  // for. On a failure the opening closes with `lock`.
  if (repeat_interrupted([&] { return ::flock(descriptor, LOCK_EX | LOCK_NB); }) != 0) {
    if (errno != EWOULDBLOCK) return Opened{nullptr, errno};
    if (before_waiting) before_waiting();
    if (repeat_interrupted([&] { return ::flock(descriptor, LOCK_EX); }) != 0) {
      return Opened{nullptr, errno};
    }
  }
  return lock;
}

int PosixPlatform::remove(const std::filesystem::path& path) {
  return repeat_interrupted([&] { return std::remove(path.c_str()); }) == 0 ? 0 : errno;
}

FileIdentity PosixPlatform::identify(const std::filesystem::path& path) {
  struct stat status {};
  if (repeat_interrupted([&] { return ::stat(path.c_str(), &status); }) != 0) {
    return FileIdentity{errno};
  }
  return identity_of(status);
}

bool PosixPlatform::is_terminal(StandardStream which) { return standard(which).is_terminal(); }

// The machine has no printer or serial devices of the old names, so
// "PRN", "LPT1", "AUX", "COM1" and "LINE" are disk files of that very name
// that receive the console's form of the records: nothing goes to a device
// the user did not name. Only '/' separates folders.
NamedOutput PosixPlatform::output_device(std::string_view name) const {
  if (name.find('/') != std::string_view::npos) return {};
  const std::string stem = device_stem(name);
  if (const OutputDevice device = console_device(stem); device != OutputDevice::kNone) {
    return {device, {}};
  }
  if (stem == "PRN" || stem == "LPT1" || stem == "AUX" || stem == "COM1" || stem == "LINE") {
    return {OutputDevice::kConsoleFormFile, {}};
  }
  return {};
}

std::string_view PosixPlatform::terminal_input_hint() const {
  return "lpplot: reading the data from the terminal; end them with Ctrl-D at the start of a "
         "line\n";
}

// The manual page, installed with the program.
std::string_view PosixPlatform::manual_reference() const { return "man lpplot"; }

// Under node the program's platform, its error texts and its standard
// error are those of base/node_platform.cc.
#if !defined(__EMSCRIPTEN__)
std::unique_ptr<Platform> make_native_platform() { return std::make_unique<PosixPlatform>(); }

std::string system_error_text(int error) { return std::strerror(error); }

File& native_standard_error() {
  static DescriptorFile error(STDERR_FILENO, Ownership::kLent);
  return error;
}
#endif

std::vector<std::string> native_command_words(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::filesystem::path path_from_name(std::string_view name) { return std::string(name); }

}  // namespace lpplot
