// The platform over POSIX file descriptors: the program's own standard
// streams (descriptors 0, 1 and 2) and the machine's file system. The only
// place that calls the system directly.
#ifndef LPPLOT_BASE_POSIX_PLATFORM_H_
#define LPPLOT_BASE_POSIX_PLATFORM_H_

#include <memory>
#include <string>

#include "base/platform.h"

namespace lpplot {

// How a staged file is made before it is put in place.
enum class StagedNames {
  // Without a name (O_TMPFILE, then linkat) where the file system can, and
  // under a temporary name beside its own where it cannot.
  kUnnamedWhereAble,
  // Always under a temporary name, as on a file system that cannot make
  // unnamed files, so that way can be tried anywhere.
  kTemporaryName,
};

// What a PosixPlatform may use of the system.
struct PosixPlatformOptions {
  StagedNames staged_names = StagedNames::kUnnamedWhereAble;
};

class PosixPlatform : public Platform {
 public:
  explicit PosixPlatform(const PosixPlatformOptions& options = {});
  ~PosixPlatform() override;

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
  PosixPlatformOptions options_;
};

}  // namespace lpplot

#endif  // LPPLOT_BASE_POSIX_PLATFORM_H_
