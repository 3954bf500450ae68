#include "base/node_platform.h"

#include <emscripten.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

// The two questions are asked of node in JavaScript; clang-format would
// take that text for C++ and break it.
// clang-format off

// Whether the descriptor `descriptor` of the node process is a terminal;
// outside node (a web page) nothing is.
EM_JS(int, node_is_terminal, (int descriptor), {
  if (typeof process == 'undefined' || typeof require == 'undefined') return 0;
  return require('tty').isatty(descriptor) ? 1 : 0;
});

// The status of the file that the program's descriptor `descriptor` stands
// for, asked of node's own descriptor beneath it: 0, or the error number
// (emscripten's numbering) when it fails, EIO for an error node does not
// name; -1 outside node (a web page), where emscripten's own file system is
// the only one and answers for itself. `identity` receives the kind (0 a regular file, 1 a folder, 2
// anything else), then the device and the inode as low and high 32-bit
// halves. Node gives those numbers as doubles, exact up to 2^53.
EM_JS(int, node_file_status, (int descriptor, std::uint32_t* identity), {
  if (typeof process == 'undefined' || typeof require == 'undefined') return -1;
  var status;
  try {
    var stream = FS.getStream(descriptor);
    if (!stream || stream.nfd === undefined) return ERRNO_CODES.EBADF;
    status = require('fs').fstatSync(stream.nfd);
  } catch (e) {
    return ERRNO_CODES[e.code] || ERRNO_CODES.EIO;
  }
  var words = HEAPU32.subarray(identity >>> 2, (identity >>> 2) + 5);
  words[0] = status.isFile() ? 0 : (status.isDirectory() ? 1 : 2);
  words[1] = status.dev % 4294967296;
  words[2] = Math.floor(status.dev / 4294967296);
  words[3] = status.ino % 4294967296;
  words[4] = Math.floor(status.ino / 4294967296);
  return 0;
});

// clang-format on

namespace lpplot {

namespace {

// A descriptor of the program whose identity and terminal-ness come from
// node.
class NodeDescriptorFile : public DescriptorFile {
 public:
  using DescriptorFile::DescriptorFile;

  FileIdentity identity() override {
    if (descriptor() < 0) return FileIdentity{EBADF};
    std::uint32_t words[5] = {};
    const int error = node_file_status(descriptor(), words);
    if (error == -1) return DescriptorFile::identity();
    if (error != 0) return FileIdentity{error};
    FileIdentity identity;
    identity.kind = words[0] == 0   ? FileKind::kRegular
                    : words[0] == 1 ? FileKind::kFolder
                                    : FileKind::kOther;
    identity.device = words[1] | std::uint64_t{words[2]} << 32;
    identity.inode = words[3] | std::uint64_t{words[4]} << 32;
    return identity;
  }

  bool is_terminal() override { return descriptor() >= 0 && node_is_terminal(descriptor()) != 0; }
};

}  // namespace

// Node cannot make a file without a name (emscripten refuses O_TMPFILE),
// and its descriptors are not those of /proc/self/fd, so a staged file
// always has a temporary name.
NodePlatform::NodePlatform()
    : PosixPlatform(PosixPlatformOptions{StagedNames::kTemporaryName}),
      input_(std::make_unique<NodeDescriptorFile>(0, Ownership::kLent, EndOfInput::kStays)),
      output_(std::make_unique<NodeDescriptorFile>(1, Ownership::kLent)),
      error_(std::make_unique<NodeDescriptorFile>(2, Ownership::kLent)) {}

NodePlatform::~NodePlatform() = default;

std::unique_ptr<File> NodePlatform::adopt(int descriptor) {
  return std::make_unique<NodeDescriptorFile>(descriptor, Ownership::kOwned);
}

File& NodePlatform::standard(StandardStream which) {
  switch (which) {
    case StandardStream::kInput: return *input_;
    case StandardStream::kOutput: return *output_;
    case StandardStream::kError: break;
  }
  return *error_;
}

// Node's own descriptors 0, 1 and 2 are the program's standard streams.
bool NodePlatform::is_terminal(StandardStream which) {
  switch (which) {
    case StandardStream::kInput: return node_is_terminal(0) != 0;
    case StandardStream::kOutput: return node_is_terminal(1) != 0;
    case StandardStream::kError: break;
  }
  return node_is_terminal(2) != 0;
}

Opened NodePlatform::lock_folder(const std::filesystem::path& folder,
                                 const std::function<void()>& /*before_waiting*/) {
  // The folder is opened as for a real lock, so a folder that cannot be
  // opened is reported as it is elsewhere.
  Opened opened = open(folder.empty() ? "." : folder, OpenMode::kRead);
  if (opened.file == nullptr) return opened;
  return Opened{nullptr, ENOLCK};
}

std::unique_ptr<Platform> make_native_platform() { return std::make_unique<NodePlatform>(); }

File& native_standard_error() {
  static NodeDescriptorFile error(2, Ownership::kLent);
  return error;
}

std::string system_error_text(int error) {
  // The Linux C library's words where emscripten's differ, for the errors
  // a run can meet in the file system.
  switch (error) {
    case EIO: return "Input/output error";
    case ENOMEM: return "Cannot allocate memory";
    case EBUSY: return "Device or resource busy";
    case ESPIPE: return "Illegal seek";
    case EXDEV: return "Invalid cross-device link";
    case ETIMEDOUT: return "Connection timed out";
    case ELOOP: return "Too many levels of symbolic links";
    case ENAMETOOLONG: return "File name too long";
    case EMFILE: return "Too many open files";
    case EOVERFLOW: return "Value too large for defined data type";
    case ENOTSUP: return "Operation not supported";
    case EDQUOT: return "Disk quota exceeded";
    case ENOTTY: return "Inappropriate ioctl for device";
    case ERANGE: return "Numerical result out of range";
    case EILSEQ: return "Invalid or incomplete multibyte or wide character";
    default: return std::strerror(error);
  }
}

}  // namespace lpplot
