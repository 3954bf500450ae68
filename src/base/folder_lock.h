// The lock that keeps runs in one folder from sharing the copy of standard
// input there, "plot_tmp.zz1": a captured run holds it while its copy
// lives, and a run whose output file is that copy's name opens it only
// under the same lock.
#ifndef LPPLOT_BASE_FOLDER_LOCK_H_
#define LPPLOT_BASE_FOLDER_LOCK_H_

#include <filesystem>
#include <string_view>

#include "base/platform.h"

namespace lpplot {

inline constexpr std::string_view kCaptureFileName = "plot_tmp.zz1";

// Told on standard error, when it is a terminal, before a run waits for the
// folder's lock.
inline constexpr std::string_view kWaitingLine =
    "lpplot: waiting for another lpplot run in this folder to finish\n";

// Takes the lock of `folder` through `platform`, waiting as long as another
// run holds it and saying so first with kWaitingLine when standard error is
// a terminal. A folder that cannot be opened or locked for want of
// permission or of support (EACCES, ENOLCK, EOPNOTSUPP, ENOSYS, EINVAL,
// EBADF) gives no file and no error: the run goes on without the lock, as on
// a system that has none. Any other failure is the error.
Opened lock_run_folder(Platform& platform, const std::filesystem::path& folder);

}  // namespace lpplot

#endif  // LPPLOT_BASE_FOLDER_LOCK_H_
