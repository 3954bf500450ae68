#include "front_end/stdin_capture.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <istream>
#include <string>
#include <system_error>

#include "base/file_ref.h"
#include "base/io_failure.h"

namespace lpplot {

namespace {

// The text of a failed file-system call as the C library words it, so that
// the report reads alike whichever way the system gave the error.
std::string system_text(const std::error_code& error) {
  const std::error_condition condition = error.default_error_condition();
  if (condition.category() == std::generic_category()) return std::strerror(condition.value());
  return error.message();
}

}  // namespace

Status capture_standard_input(std::istream& in, const std::filesystem::path& folder,
                              PlotRequest& request) {
  const std::string name(kCaptureFileName);
  const std::filesystem::path path = locate_file(name, folder).path;
  // Whatever has the name goes first: a file, a link (never its target) or
  // an empty folder. What cannot go (a folder with something in it, an
  // entry the user may not remove) is what stops the copy, so its reason is
  // the report, not that of the create that would fail after it.
  std::error_code removal;
  if (!std::filesystem::remove(path, removal) && removal) {
    return Status::Fatal(IoFailure{kOpenRefused, kOpOpen, name, system_text(removal)});
  }
  // "x": create exclusively, so a link planted after the removal is refused.
  std::FILE* file = std::fopen(path.c_str(), "wbx");
  if (file == nullptr) return Status::Fatal(open_failure(name, errno));

  // The copy is byte for byte; only a missing line feed after the last line
  // is added, so the file holds the same lines, each with its line end.
  std::array<char, 1 << 16> buffer;
  char last = '\n';
  bool failed = false;
  while (!failed && in) {
    // The stream turns a refused read (standard input closed, say) into its
    // bad state rather than letting the buffer's exception through.
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    last = buffer[got - 1];
    failed = std::fwrite(buffer.data(), 1, got, file) != got;
  }
  if (!failed && last != '\n') failed = std::fputc('\n', file) == EOF;
  const int write_error = errno;
  const bool closed = std::fclose(file) == 0;
  if (failed) return Status::Fatal(write_failure(name, write_error));
  if (in.bad()) return Status::Fatal(io_failure(kReadRefused, kOpRead, "CON"));
  if (!closed) return Status::Fatal(close_failure(name, errno));
  request.data_file = name_field(name);
  return Status::Ok();
}

void remove_captured_input(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::remove(locate_file(std::string(kCaptureFileName), folder).path, ignored);
}

}  // namespace lpplot
