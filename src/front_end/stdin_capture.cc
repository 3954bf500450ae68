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

  Opened lock = lock_run_folder(platform, folder);
  if (lock.error != 0) return Status::Fatal(refused_open(lock.error));
  captured.lock = std::move(lock.file);

  const std::filesystem::path path = capture_path(folder);
  // Whatever has the name goes first: a file, a link (never its target), a
  // FIFO or an empty folder. What cannot go (a folder with something in it,
  // an entry the user may not remove) is what stops the copy, so its reason
  // is the report, not that of the create that would fail after it.
  if (const int removal = platform.remove(path); removal != 0 && removal != ENOENT) {
    return Status::Fatal(refused_open(removal));
  }
  // The data go into a file that takes the name only once it holds them
  // all, so a run ended at any moment (a signal, a full disk) never leaves
  // a part of them that would read as the whole.
  Staged staged = platform.stage(path);
  if (staged.file == nullptr) return Status::Fatal(open_failure(kCaptureFileName, staged.error));
  // The data were bounded as they were read; this copy takes them all.
  const CopyOutcome copied = copy_contents(*data.value(), *staged.file, kNoCopyLimit);
  if (copied.failed == CopyStep::kWrite) {
    return Status::Fatal(write_failure(kCaptureFileName, copied.error));
  }
  if (copied.failed != CopyStep::kNone) {
    // The read that failed is one of the unnamed copy.
    return Status::Fatal(io_failure(kReadRefused, kOpRead, platform.temporary_folder()));
  }
  if (const int placed = staged.file->put_in_place(); placed != 0) {
    return Status::Fatal(open_failure(kCaptureFileName, placed));
  }
  if (staged.file->seek_to_start() != 0) {
    return Status::Fatal(io_failure(kReadRefused, kOpRewind, kCaptureFileName));
  }
  captured.copy = std::move(staged.file);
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
