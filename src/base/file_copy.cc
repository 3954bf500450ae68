#include "base/file_copy.h"

#include <array>
#include <span>
#include <string_view>

namespace lpplot {

CopyOutcome copy_contents(File& source, File& target, std::uint64_t limit) {
  std::array<char, 1 << 16> buffer;
  CopyOutcome outcome;
  std::uint64_t copied = 0;
  for (;;) {
    // Close to the limit a read asks for what is left and one byte more: a
    // source that ends exactly at the limit is copied whole, and one that
    // goes on (an endless device) is read no further than it takes to tell.
    const std::uint64_t room = limit - copied;
    const std::size_t wanted =
        room < buffer.size() ? static_cast<std::size_t>(room) + 1 : buffer.size();
    const Transfer got = source.read(std::span(buffer.data(), wanted));
    if (got.error != 0) return CopyOutcome{CopyStep::kRead, got.error, outcome.last};
    if (got.count == 0) return outcome;
    if (got.count > room) return CopyOutcome{CopyStep::kTooLarge, 0, outcome.last};
    copied += got.count;
    outcome.last = buffer[got.count - 1];
    const Transfer put = target.write_all(std::string_view(buffer.data(), got.count));
    if (put.error != 0) return CopyOutcome{CopyStep::kWrite, put.error, outcome.last};
  }
}

TemporaryCopy copy_to_temporary(Platform& platform, File& source, LastLine last_line) {
  TemporaryCopy copy;
  copy.folder = platform.temporary_folder();
  Opened opened = platform.open_temporary();
  if (opened.file == nullptr) {
    copy.outcome = CopyOutcome{CopyStep::kOpen, opened.error};
    return copy;
  }
  copy.outcome = copy_contents(source, *opened.file, platform.settings().copy_limit);
  if (copy.outcome.failed != CopyStep::kNone) return copy;
  if (last_line == LastLine::kEnded && copy.outcome.last != '\n') {
    const Transfer put = opened.file->write_all("\n");
    if (put.error != 0) {
      copy.outcome = CopyOutcome{CopyStep::kWrite, put.error, copy.outcome.last};
      return copy;
    }
    copy.outcome.last = '\n';
  }
  if (const int moved = opened.file->seek_to_start(); moved != 0) {
    copy.outcome = CopyOutcome{CopyStep::kRewind, moved, copy.outcome.last};
    return copy;
  }
  copy.file = std::move(opened.file);
  return copy;
}

}  // namespace lpplot
