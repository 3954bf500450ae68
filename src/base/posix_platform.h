// The platform over POSIX file descriptors: the program's own standard
// streams (descriptors 0, 1 and 2) and the machine's file system. The only
// place that calls the system directly.
#ifndef LPPLOT_BASE_POSIX_PLATFORM_H_
#define LPPLOT_BASE_POSIX_PLATFORM_H_

#include <memory>
#include <string>

#include "base/platform.h"

namespace lpplot {

// One file descriptor. Every call the system interrupts before it did
// anything is repeated here, and only here; a close is never repeated,
// since the descriptor is gone whatever close says.
class DescriptorFile : public File {
 public:
  DescriptorFile(int descriptor, Ownership ownership, EndOfInput end = EndOfInput::kMayGrow)
      : descriptor_(descriptor),
        owned_(ownership == Ownership::kOwned),
        end_stays_(end == EndOfInput::kStays) {}
  ~DescriptorFile() override;

  Transfer read(std::span<char> buffer) override;
  Transfer write_all(std::string_view bytes) override;
  int seek_to_start() override;
  int truncate() override;
  FileIdentity identity() override;
  bool is_terminal() override;
  int close() override;

  // The descriptor, or -1 once it is closed.
  int descriptor() const { return descriptor_; }

 private:
  int descriptor_;
  bool owned_;
  bool end_stays_;
  bool at_end_ = false;
};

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

 protected:
  // The file for a descriptor this platform has just opened and now owns.
  // A platform whose system calls answer some questions wrongly gives a
  // file that answers those its own way.
  virtual std::unique_ptr<File> adopt(int descriptor);

 private:
  // The opening of `descriptor`, or the error of a failed one (-1, errno).
  Opened opened(int descriptor);

  std::unique_ptr<File> input_;
  std::unique_ptr<File> output_;
  std::unique_ptr<File> error_;
  PosixPlatformOptions options_;
};

}  // namespace lpplot

#endif  // LPPLOT_BASE_POSIX_PLATFORM_H_
