// The platform over Windows handles: the program's own standard streams,
// taken as raw bytes (no CR LF to LF on input, no stop at Ctrl-Z, no LF to
// CR LF on output), and the machine's file system through the wide API, so
// that names outside the ANSI code page work. The only place that calls
// Windows directly. Built for Windows only.
#ifndef LPPLOT_BASE_WINDOWS_PLATFORM_H_
#define LPPLOT_BASE_WINDOWS_PLATFORM_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/platform.h"

namespace lpplot {

class WindowsPlatform : public Platform {
 public:
  WindowsPlatform();
  ~WindowsPlatform() override;

  File& standard(StandardStream which) override;
  Opened open(const std::filesystem::path& path, OpenMode mode) override;
  Opened open_temporary() override;
  Staged stage(const std::filesystem::path& target) override;
  std::string temporary_folder() override;
  Opened lock_folder(const std::filesystem::path& folder,
                     const std::function<void()>& before_waiting) override;
  int remove(const std::filesystem::path& path) override;
  FileIdentity identify(const std::filesystem::path& path) override;
  bool is_terminal(StandardStream which) override;
  NamedOutput output_device(std::string_view name) const override;
  std::string_view terminal_input_hint() const override;
  std::string_view manual_reference() const override;
  std::optional<std::string> environment_variable(const std::string& name) const override;

 private:
  std::unique_ptr<File> input_;
  std::unique_ptr<File> output_;
  std::unique_ptr<File> error_;
};

// The errno value that stands for the Windows error code `error` (what
// GetLastError returns), so that reports take their text from strerror in
// the same words as on other systems. Codes without a counterpart give EIO.
int errno_from_windows_error(std::uint32_t error);

// `path` in the form that opens exactly the file it names: absolute, with
// the "\\?\" prefix, so that a last part such as "PRN" or "nul.txt" is a
// file of that name and not one of the system's devices, and long paths
// work. A drive-relative name ("C:name") is taken in that drive's current
// folder, so it too is a file and never a device. Names in the device
// namespace ("\\.\...") are left as they are.
std::filesystem::path literal_path(const std::filesystem::path& path);

// The name of the mutex that stands for the lock of the folder whose full,
// final path is `folder`: the same for every spelling of one folder (the
// path is compared without regard to case) and short enough for any path.
std::wstring folder_lock_name(std::wstring_view folder);

}  // namespace lpplot

#endif  // LPPLOT_BASE_WINDOWS_PLATFORM_H_
