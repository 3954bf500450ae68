// Copies of data that can be read only once: standard input, and a data
// file that is a pipe or a device. Both go through copy_to_temporary, so
// whatever bounds a copy is decided in one place.
#ifndef LPPLOT_BASE_FILE_COPY_H_
#define LPPLOT_BASE_FILE_COPY_H_

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "base/platform.h"

namespace lpplot {

// The step of a copy that failed. kTooLarge: the source held more bytes than
// the copy may take.
enum class CopyStep { kNone, kOpen, kRead, kTooLarge, kWrite, kRewind };

// The limit of a copy that may take everything its source holds.
inline constexpr std::uint64_t kNoCopyLimit = std::numeric_limits<std::uint64_t>::max();

// The outcome of a copy: the step that failed (kNone when none did) with the
// system's error number, and the last byte copied ('\n' when none was).
struct CopyOutcome {
  CopyStep failed = CopyStep::kNone;
  int error = 0;
  char last = '\n';
};

// Reads `source` from where it stands to its end and writes every byte to
// `target`. Stops at the first read or write that fails, and with kTooLarge
// as soon as more than `limit` bytes have been read: no read asks for more
// than one byte past the limit, and none of the bytes past it is written.
CopyOutcome copy_contents(File& source, File& target, std::uint64_t limit);

// A copy in a temporary file: `file` is set, at the start of the copy, only
// when `outcome.failed` is kNone. `folder` is where the copy is made
// (Platform::temporary_folder): the file has no name of its own, so a report
// of its open, write or rewind names the folder.
struct TemporaryCopy {
  std::unique_ptr<File> file;
  CopyOutcome outcome;
  std::string folder;
};

// What a copy does with a last line that its source did not end.
enum class LastLine {
  kAsItIs,  // the copy holds exactly the bytes of its source
  kEnded,   // a copy whose last byte is not a line feed gets one, so its last line is whole
};

// Copies `source` from where it stands to its end into a new unnamed
// temporary file of `platform` (Platform::open_temporary), so the copy
// takes disk, not memory, and at most the platform's copy_limit bytes of
// it (kTooLarge past that). With LastLine::kEnded, a copy whose last byte is
// not a line feed gets one, so its last line is whole. A copy that fails is
// closed at once, and with it goes all it had taken.
TemporaryCopy copy_to_temporary(Platform& platform, File& source, LastLine last_line);

}  // namespace lpplot

#endif  // LPPLOT_BASE_FILE_COPY_H_
