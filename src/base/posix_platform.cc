#include "base/posix_platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace lpplot {

namespace {

// Where the unnamed temporary files are made.
constexpr const char* kTemporaryFolder = "/tmp";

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

// One file descriptor. Every call the system interrupts before it did
// anything is repeated here, and only here; a close is never repeated,
// since the descriptor is gone whatever close says.
class DescriptorFile : public File {
 public:
  // `owned`: the descriptor is closed with this; a standard stream is not.
  // `end_stays`: once a read finds the end, every later read finds it too.
  DescriptorFile(int descriptor, bool owned, bool end_stays = false)
      : descriptor_(descriptor), owned_(owned), end_stays_(end_stays) {}
  ~DescriptorFile() override {
    if (owned_ && descriptor_ >= 0) ::close(descriptor_);
  }

  Transfer read(std::span<char> buffer) override {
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

  Transfer write_all(std::string_view bytes) override {
    Transfer done;
    while (done.count < bytes.size()) {
      const ssize_t put =
          ::write(descriptor_, bytes.data() + done.count, bytes.size() - done.count);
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

  int seek_to_start() override {
    at_end_ = false;
    return ::lseek(descriptor_, 0, SEEK_SET) < 0 ? errno : 0;
  }

  int truncate() override {
    for (;;) {
      if (::ftruncate(descriptor_, 0) == 0) return 0;
      if (errno != EINTR) return errno;
    }
  }

  FileIdentity identity() override {
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0) return FileIdentity{errno};
    return identity_of(status);
  }

  bool is_terminal() override { return ::isatty(descriptor_) != 0; }

  int close() override {
    if (!owned_ || descriptor_ < 0) return 0;
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (::close(descriptor) == 0 || errno == EINTR) return 0;
    return errno;
  }

 private:
  int descriptor_;
  bool owned_;
  bool end_stays_;
  bool at_end_ = false;
};

Opened opened(int descriptor) {
  if (descriptor < 0) return Opened{nullptr, errno};
  return Opened{std::make_unique<DescriptorFile>(descriptor, true), 0};
}

int open_flags(OpenMode mode) {
  switch (mode) {
    case OpenMode::kRead: return O_RDONLY;
    case OpenMode::kReadWrite: return O_RDWR;
    case OpenMode::kWrite: return O_WRONLY;
    case OpenMode::kAppend: return O_WRONLY | O_CREAT | O_APPEND;
    case OpenMode::kCreate: return O_RDWR | O_CREAT | O_TRUNC;
    case OpenMode::kCreateNew: return O_WRONLY | O_CREAT | O_EXCL;
  }
  return O_RDONLY;
}

int open_repeated(const char* path, int flags) {
  for (;;) {
    const int descriptor = ::open(path, flags | O_CLOEXEC, 0666);
    if (descriptor >= 0 || errno != EINTR) return descriptor;
  }
}

}  // namespace

PosixPlatform::PosixPlatform()
    : input_(std::make_unique<DescriptorFile>(STDIN_FILENO, false, true)),
      output_(std::make_unique<DescriptorFile>(STDOUT_FILENO, false)),
      error_(std::make_unique<DescriptorFile>(STDERR_FILENO, false)) {}

PosixPlatform::~PosixPlatform() = default;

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

Opened PosixPlatform::open_temporary() {
#ifdef O_TMPFILE
  // A file made without a name, where the file system can.
  const int unnamed = open_repeated(kTemporaryFolder, O_RDWR | O_TMPFILE | O_EXCL);
  if (unnamed >= 0) return opened(unnamed);
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return Opened{nullptr, errno};
#endif
  // Elsewhere the file gets a name of its own and loses it at once.
  std::string name = std::string(kTemporaryFolder) + "/lpplot-XXXXXX";
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named < 0) return Opened{nullptr, errno};
  ::unlink(name.c_str());
  return opened(named);
}

Opened PosixPlatform::lock_folder(const std::filesystem::path& folder) {
  const int descriptor =
      open_repeated(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (descriptor < 0) return Opened{nullptr, errno};
  Opened lock = opened(descriptor);
  while (::flock(descriptor, LOCK_EX) != 0) {
    if (errno != EINTR) return Opened{nullptr, errno};  // the opening closes with `lock`
  }
  return lock;
}

int PosixPlatform::remove(const std::filesystem::path& path) {
  return std::remove(path.c_str()) == 0 ? 0 : errno;
}

FileIdentity PosixPlatform::identify(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return FileIdentity{errno};
  return identity_of(status);
}

std::unique_ptr<Platform> make_native_platform() { return std::make_unique<PosixPlatform>(); }

std::vector<std::string> native_command_words(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::filesystem::path path_from_name(std::string_view name) { return std::string(name); }

}  // namespace lpplot
