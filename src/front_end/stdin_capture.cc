#include "front_end/stdin_capture.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/file_ref.h"
#include "base/io_failure.h"

namespace lpplot {

Status capture_standard_input(Platform& platform, const std::filesystem::path& folder,
                              PlotRequest& request) {
  const std::string name(kCaptureFileName);
  const std::filesystem::path path = locate_file(name, folder).path;
  // Whatever has the name goes first: a file, a link (never its target) or
  // an empty folder. What cannot go (a folder with something in it, an
  // entry the user may not remove) is what stops the copy, so its reason is
  // the report, not that of the create that would fail after it.
  if (const int removal = platform.remove(path); removal != 0 && removal != ENOENT) {
    return Status::Fatal(IoFailure{kOpenRefused, kOpOpen, name, std::strerror(removal)});
  }
  // Made exclusively, so a link planted after the removal is refused.
  Opened opened = platform.open(path, OpenMode::kCreateNew);
  if (opened.file == nullptr) return Status::Fatal(open_failure(name, opened.error));
  File& file = *opened.file;
  File& in = platform.standard(StandardStream::kInput);

  // The copy is byte for byte; only a missing line feed after the last line
  // is added, so the file holds the same lines, each with its line end.
  std::array<char, 1 << 16> buffer;
  char last = '\n';
  int write_error = 0;
  int read_error = 0;
  while (write_error == 0) {
    const Transfer got = in.read(buffer);
    read_error = got.error;
    if (got.count == 0) break;
    last = buffer[got.count - 1];
    write_error = file.write_all(std::string_view(buffer.data(), got.count)).error;
  }
  if (write_error == 0 && last != '\n') write_error = file.write_all("\n").error;
  const int close_error = file.close();
  if (write_error != 0) return Status::Fatal(write_failure(name, write_error));
  if (read_error != 0) return Status::Fatal(io_failure(kReadRefused, kOpRead, "CON"));
  if (close_error != 0) return Status::Fatal(close_failure(name, close_error));
  request.data_file = name_field(name);
  return Status::Ok();
}

void remove_captured_input(Platform& platform, const std::filesystem::path& folder) {
  [[maybe_unused]] const int removed =
      platform.remove(locate_file(std::string(kCaptureFileName), folder).path);
}

}  // namespace lpplot
