// The platform of the WebAssembly program that node runs on the machine's
// own files (emscripten's NODERAWFS): the POSIX platform over emscripten's
// system calls, except where those do not answer as the machine would.
// - Whether a standard stream is a terminal is asked of node: emscripten
//   calls every standard stream a terminal, a redirected file included.
// - Which file an opening stands for is asked of node by its descriptor:
//   emscripten looks up the name the file was opened by (a standard stream
//   has none, a temporary file has lost it), which is not the file itself.
// - A folder cannot be locked: emscripten's flock does nothing and reports
//   success, which would let two captured runs in one folder share the copy
//   unawares, so the lock is reported unavailable (ENOLCK) and the run goes
//   on as on a system without locks, after the folder was opened as usual.
// - A staged file always has a temporary name, put in place by a rename.
//   Node's own signal handling ends the process on SIGINT, SIGTERM and
//   SIGHUP without the program's handlers, so such an end may leave that
//   temporary name behind (never a part of the file under its own name).
// - The texts of error numbers are the Linux C library's, as the native
//   program prints them, not those of emscripten's own C library.
#ifndef LPPLOT_BASE_NODE_PLATFORM_H_
#define LPPLOT_BASE_NODE_PLATFORM_H_

#include <memory>

#include "base/posix_platform.h"

namespace lpplot {

class NodePlatform : public PosixPlatform {
 public:
  NodePlatform();
  ~NodePlatform() override;

  File& standard(StandardStream which) override;
  bool is_terminal(StandardStream which) override;
  Opened lock_folder(const std::filesystem::path& folder,
                     const std::function<void()>& before_waiting) override;

 protected:
  std::unique_ptr<File> adopt(int descriptor) override;

 private:
  std::unique_ptr<File> input_;
  std::unique_ptr<File> output_;
  std::unique_ptr<File> error_;
};

}  // namespace lpplot

#endif  // LPPLOT_BASE_NODE_PLATFORM_H_
