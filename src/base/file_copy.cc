#include "base/file_copy.h"

#include <array>
#include <string_view>

namespace lpplot {

CopyOutcome copy_contents(File& source, File& target) {
  std::array<char, 1 << 16> buffer;
  CopyOutcome outcome;
  for (;;) {
    const Transfer got = source.read(buffer);
    if (got.error != 0) return CopyOutcome{CopyStep::kRead, got.error, outcome.last};
    if (got.count == 0) return outcome;
    outcome.last = buffer[got.count - 1];
    const Transfer put = target.write_all(std::string_view(buffer.data(), got.count));
    if (put.error != 0) return CopyOutcome{CopyStep::kWrite, put.error, outcome.last};
  }
}

TemporaryCopy copy_to_temporary(Platform& platform, File& source, bool end_last_line) {
  TemporaryCopy copy;
  Opened opened = platform.open_temporary();
  if (opened.file == nullptr) {
    copy.outcome = CopyOutcome{CopyStep::kOpen, opened.error};
    return copy;
  }
  copy.outcome = copy_contents(source, *opened.file);
  if (copy.outcome.failed != CopyStep::kNone) return copy;
  if (end_last_line && copy.outcome.last != '\n') {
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
