#include "base/posix_platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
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
    case OpenMode::kWriteCreate: return O_WRONLY | O_CREAT;
#ifdef O_PATH
    case OpenMode::kInspect: return O_PATH;
#else
    // Without a way to open a name only to look at it, a FIFO opened for
    // reading does not wait for a writer, and is closed unread at once.
    case OpenMode::kInspect: return O_RDONLY | O_NONBLOCK;
#endif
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

// The temporary name of the staged file being written, for the signal
// handler: a fixed buffer, since a handler may not allocate. One staged
// file with a name exists at a time.
char staged_name[4096];
volatile sig_atomic_t staged_name_set = 0;
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous_actions[3];
bool handlers_installed[3] = {false, false, false};

// Removes the temporary name, then ends the program by the same signal as
// it would have ended without this handler.
extern "C" void remove_staged_name_and_die(int signal) {
  if (staged_name_set != 0) ::unlink(staged_name);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

// A signal the program was started to ignore (SIGHUP under nohup) stays
// ignored.
void keep_name_for_signals(const std::string& name) {
  if (name.size() >= sizeof staged_name) return;  // too long to keep: SIGKILL-like
  std::memcpy(staged_name, name.c_str(), name.size() + 1);
  staged_name_set = 1;
  for (int i = 0; i < 3; ++i) {
    struct sigaction action {};
    action.sa_handler = remove_staged_name_and_die;
    sigemptyset(&action.sa_mask);
    if (::sigaction(kCleanedSignals[i], nullptr, &previous_actions[i]) != 0 ||
        previous_actions[i].sa_handler == SIG_IGN) {
      continue;
    }
    handlers_installed[i] = ::sigaction(kCleanedSignals[i], &action, nullptr) == 0;
  }
}

void forget_name_for_signals() {
  staged_name_set = 0;
  for (int i = 0; i < 3; ++i) {
    if (handlers_installed[i]) ::sigaction(kCleanedSignals[i], &previous_actions[i], nullptr);
    handlers_installed[i] = false;
  }
}

// A staged file over a descriptor: without a name (made with O_TMPFILE, and
// named through /proc/self/fd), or with a temporary name beside its own.
// `file` is the platform's own file for `descriptor`, which it owns.
class StagedDescriptorFile final : public StagedFile {
 public:
  StagedDescriptorFile(std::unique_ptr<File> file, int descriptor, std::string target,
                       std::string temporary)
      : file_(std::move(file)),
        descriptor_(descriptor),
        target_(std::move(target)),
        temporary_(std::move(temporary)) {
    if (!temporary_.empty()) keep_name_for_signals(temporary_);
  }
  ~StagedDescriptorFile() override { [[maybe_unused]] const int closed = close(); }

  Transfer read(std::span<char> buffer) override { return file_->read(buffer); }
  Transfer write_all(std::string_view bytes) override { return file_->write_all(bytes); }
  int seek_to_start() override { return file_->seek_to_start(); }
  int truncate() override { return file_->truncate(); }
  FileIdentity identity() override { return file_->identity(); }
  bool is_terminal() override { return file_->is_terminal(); }

  int close() override {
    const int closed = file_->close();
    if (!placed_ && !temporary_.empty()) {
      repeat_interrupted([&] { return ::unlink(temporary_.c_str()); });
      forget_name_for_signals();
      temporary_.clear();
    }
    return closed;
  }

  int put_in_place() override {
    if (placed_) return 0;
    int result = 0;
    if (temporary_.empty()) {
      std::string self = "/proc/self/fd/";
      self += std::to_string(descriptor_);
      result = repeat_interrupted([&] {
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW);
      });
    } else {
      result = repeat_interrupted([&] { return ::rename(temporary_.c_str(), target_.c_str()); });
    }
    if (result != 0) return errno;
    placed_ = true;
    if (!temporary_.empty()) forget_name_for_signals();
    return 0;
  }

 private:
  std::unique_ptr<File> file_;
  int descriptor_;
  std::string target_;
  std::string temporary_;
  bool placed_ = false;
};

// A file without a name can be given one only through /proc/self/fd, where
// that is mounted.
bool can_name_unnamed_files() { return ::access("/proc/self/fd", X_OK) == 0; }

// The staged file under a temporary name of its own, ".NAME.PID.N" beside
// NAME: made exclusively, never through a link. `adopt` makes the file of a
// descriptor, as the platform's adopt does.
Staged stage_with_temporary_name(const std::filesystem::path& target,
                                 const std::function<std::unique_ptr<File>(int)>& adopt) {
  std::string hidden = ".";
  hidden += target.filename().string();
  hidden += '.';
  hidden += std::to_string(::getpid());
  hidden += '.';
  const std::string prefix = (target.parent_path() / hidden).string();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = prefix + std::to_string(attempt);
    const int descriptor = open_repeated(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (descriptor >= 0) {
      return Staged{std::make_unique<StagedDescriptorFile>(adopt(descriptor), descriptor,
                                                           target.string(), name),
                    0};
    }
    if (errno != EEXIST) return Staged{nullptr, errno};
  }
  return Staged{nullptr, EEXIST};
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

PosixPlatform::PosixPlatform(const PosixPlatformOptions& options)
    : input_(std::make_unique<DescriptorFile>(STDIN_FILENO, Ownership::kLent, EndOfInput::kStays)),
      output_(std::make_unique<DescriptorFile>(STDOUT_FILENO, Ownership::kLent)),
      error_(std::make_unique<DescriptorFile>(STDERR_FILENO, Ownership::kLent)),
      options_(options) {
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

Staged PosixPlatform::stage(const std::filesystem::path& target) {
#ifdef O_TMPFILE
  if (options_.staged_names == StagedNames::kUnnamedWhereAble && can_name_unnamed_files()) {
    const std::filesystem::path folder = target.parent_path();
    const int unnamed = open_repeated(folder.empty() ? "." : folder.c_str(), O_RDWR | O_TMPFILE);
    if (unnamed >= 0) {
      return Staged{
          std::make_unique<StagedDescriptorFile>(adopt(unnamed), unnamed, target.string(), ""), 0};
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return Staged{nullptr, errno};
  }
#endif
  return stage_with_temporary_name(target, [this](int descriptor) { return adopt(descriptor); });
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

std::optional<std::string> PosixPlatform::environment_variable(const std::string& name) const {
  // Read once at the start of a run, by the one thread there is.
  const char* value = std::getenv(name.c_str());  // NOLINT(concurrency-mt-unsafe)
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace lpplot
