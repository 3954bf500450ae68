#include "front_end/stdin_capture.h"

#include <cerrno>

#include "base/file_copy.h"
#include "base/file_ref.h"
#include "base/io_failure.h"

namespace lpplot {

namespace {

IoFailure refused_open(int error) { return open_refused_failure(kCaptureFileName, error); }

// Where the copy of standard input is made in `folder`.
std::filesystem::path capture_path(const std::filesystem::path& folder) {
  return locate_file(kCaptureFileName, folder).path;
}

// Where the folder can be neither opened for reading nor locked, runs go on
// without the lock, as they would on a system that has none.
bool lock_is_unavailable(int error) {
  return error == EACCES || error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS ||
         error == EINVAL || error == EBADF;
}

// The copy in the temporary file, or the report of the step that failed.
StatusOr<std::unique_ptr<File>> read_standard_input(Platform& platform) {
  TemporaryCopy copy =
      copy_to_temporary(platform, platform.standard(StandardStream::kInput), LastLine::kEnded);
  const CopyOutcome& outcome = copy.outcome;
  switch (outcome.failed) {
    case CopyStep::kNone: return std::move(copy.file);
    // The copy has no name: what fails in it is reported with its folder.
    case CopyStep::kOpen: return Status::Fatal(open_refused_failure(copy.folder, outcome.error));
    case CopyStep::kRead: return Status::Fatal(io_failure(kReadRefused, kOpRead, "CON"));
    case CopyStep::kTooLarge:
      return Status::Fatal(too_large_failure("CON", platform.settings().copy_limit));
    case CopyStep::kWrite: return Status::Fatal(write_failure(copy.folder, outcome.error));
    case CopyStep::kRewind: break;
  }
  return Status::Fatal(io_failure(kReadRefused, kOpRewind, copy.folder));
}

}  // namespace

StatusOr<CapturedInput> capture_standard_input(Platform& platform,
                                               const std::filesystem::path& folder) {
  CapturedInput captured;
  captured.input = platform.standard(StandardStream::kInput).identity();
  // The whole input is read before anything else, so a run that waits for
  // its input (the second run of a pipeline) never holds the lock that the
  // run writing that input needs.
  StatusOr<std::unique_ptr<File>> data = read_standard_input(platform);
  if (!data.ok()) return data.status();

  const auto tell_waiting = [&platform] {
    if (platform.is_terminal(StandardStream::kError)) [[maybe_unused]]
      const Transfer told = platform.standard(StandardStream::kError).write_all(kWaitingLine);
  };
  Opened lock = platform.lock_folder(folder, tell_waiting);
  if (lock.file == nullptr && !lock_is_unavailable(lock.error)) {
    return Status::Fatal(refused_open(lock.error));
  }
  captured.lock = std::move(lock.file);

  const std::filesystem::path path = capture_path(folder);
  // Whatever has the name goes first: a file, a link (never its target), a
  // FIFO or an empty folder. What cannot go (a folder with something in it,
  // an entry the user may not remove) is what stops the copy, so its reason
  // is the report, not that of the create that would fail after it.
  if (const int removal = platform.remove(path); removal != 0 && removal != ENOENT) {
    return Status::Fatal(refused_open(removal));
  }
  // Made exclusively and never through a link, so an entry planted after
  // the removal is refused, never opened.
  Opened opened = platform.open(path, OpenMode::kCreateNew);
  if (opened.file == nullptr) return Status::Fatal(open_failure(kCaptureFileName, opened.error));
  // The data were bounded as they were read; this copy takes them all.
  const CopyOutcome copied = copy_contents(*data.value(), *opened.file, kNoCopyLimit);
  if (copied.failed != CopyStep::kNone) {
    // A copy that could not be written whole (a full disk) would be left
    // behind as if it held the data, so it goes; only a whole copy stays.
    [[maybe_unused]] const int closed = opened.file->close();
    [[maybe_unused]] const int removed = platform.remove(path);
    if (copied.failed == CopyStep::kWrite) {
      return Status::Fatal(write_failure(kCaptureFileName, copied.error));
    }
    // The read that failed is one of the unnamed copy.
    return Status::Fatal(io_failure(kReadRefused, kOpRead, platform.temporary_folder()));
  }
  if (opened.file->seek_to_start() != 0) {
    return Status::Fatal(io_failure(kReadRefused, kOpRewind, kCaptureFileName));
  }
  captured.copy = std::move(opened.file);
  captured.name = kCaptureFileName;
  return captured;
}

void remove_captured_input(Platform& platform, const std::filesystem::path& folder,
                           CapturedInput captured) {
  // The copy is closed before its name goes (a system may not remove an
  // open file), and the lock only after, so no other run can have made a
  // file of that name in between.
  if (captured.copy != nullptr) [[maybe_unused]]
    const int closed = captured.copy->close();
  [[maybe_unused]] const int removed = platform.remove(capture_path(folder));
  captured.lock.reset();
}

}  // namespace lpplot
