// Data piped into the program: standard input can be read only once, so it
// is first read whole into an unnamed temporary file and then copied into
// "plot_tmp.zz1" in the current folder, which every pass over the data reads
// and which is removed again after a normal run.
#ifndef LPPLOT_FRONT_END_STDIN_CAPTURE_H_
#define LPPLOT_FRONT_END_STDIN_CAPTURE_H_

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/folder_lock.h"
#include "base/platform.h"
#include "base/status.h"
#include "base/status_or.h"

namespace lpplot {

// What a captured run holds until it ends.
struct CapturedInput {
  // The name of the copy, which is the data file's name for the run.
  std::string name;
  // "plot_tmp.zz1" as this run made it, open for reading, at its start.
  std::shared_ptr<File> copy;
  // The lock of the folder, held until the copy is removed or the run ends;
  // null where the folder cannot be locked.
  std::unique_ptr<File> lock;
  // The file standard input was when the capture began.
  FileIdentity input;
};

// Reads the standard input of `platform` to its end into an unnamed
// temporary file, each line ended by a line feed (so a last line without one
// gets it). Only then takes the lock of `folder`, waiting as long as another
// captured run holds it (and saying so first on a terminal's standard
// error), so that runs in one folder never share the copy while a run that
// is still reading its input holds nothing. Holding the lock, removes
// whatever has the name "plot_tmp.zz1" in `folder` without following it (a
// file, a symbolic link, a FIFO, an empty folder), writes the data into a
// staged file there (Platform::stage), gives it the name only once it is
// whole and returns it, open at its start, with its name. An existing entry
// of that name is never opened, and no run, however it ends, leaves a part
// of the data under it.
// A folder that cannot be opened or locked for want of permission or of
// support (EACCES, ENOLCK, EOPNOTSUPP, ENOSYS, EINVAL, EBADF) is used
// without the lock. Fails with F6500 READ(CON) when standard input refuses
// to be read (it is closed, say), F6701 READ(CON) when it holds more than
// the platform's copy_limit bytes, F6420 OPEN(plot_tmp.zz1) with the reason
// when the lock fails otherwise, the old entry cannot be removed (a folder
// that is not empty) or the file cannot be made or named, and F6600
// WRITE(plot_tmp.zz1) when the data cannot be written into it. What fails in
// the unnamed temporary file (it cannot be made, written, read or set back
// to its start) is reported with the name of its folder
// (Platform::temporary_folder): F6420 OPEN(folder), F6600 WRITE(folder),
// F6500 READ(folder) or REWIND(folder).
StatusOr<CapturedInput> capture_standard_input(Platform& platform,
                                               const std::filesystem::path& folder);

// Closes and removes the copy, then lets go of the lock; failures are not
// reported.
void remove_captured_input(Platform& platform, const std::filesystem::path& folder,
                           CapturedInput captured);

}  // namespace lpplot

#endif  // LPPLOT_FRONT_END_STDIN_CAPTURE_H_
