/*
 * Takes a folder's lock and turns failures that mean locking is unavailable into a result with
 * neither file nor error.
 */
#include "base/folder_lock.h"

#include <cerrno>

namespace lpplot {

namespace {

// EDEADLK, which MemoryFileSystem::lock_folder gives for a folder already locked, is not listed
// and so stays an error.
bool lock_is_unavailable(int error) {
  return error == EACCES || error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS ||
         error == EINVAL || error == EBADF;
}

}  // namespace

Opened lock_run_folder(Platform& platform, const std::filesystem::path& folder) {
  const auto tell_waiting = [&platform] {
    if (platform.is_terminal(StandardStream::kError)) [[maybe_unused]]
      const Transfer told = platform.standard(StandardStream::kError).write_all(kWaitingLine);
  };
  Opened lock = platform.lock_folder(folder, tell_waiting);
  if (lock.file == nullptr && lock_is_unavailable(lock.error)) lock.error = 0;
  return lock;
}

}  // namespace lpplot
