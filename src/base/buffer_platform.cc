/*
 * Keeps reads, writes and injected faults in memory behind the File and Platform interfaces. Reads
 * and writes on a BufferFile are checked against a call counter before they touch the data, so a
 * refused call moves nothing. BufferPlatform hands file operations to files_, which points at
 * either the machine's platform or the in-memory store, and wraps what comes back when a fault was
 * set for that path. A fault therefore reaches only files opened or staged after it was set.
 * Device names and hints come from machine_ in both cases.
 */
#include "base/buffer_platform.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace lpplot {

BufferFile::BufferFile(std::string contents) : contents_(std::move(contents)) {}

void BufferFile::set_contents(std::string contents) {
  contents_ = std::move(contents);
  // Without this reset, a shorter new string would leave position_ past its end, and the
  // subtraction in read() would wrap round.
  position_ = 0;
}

Transfer BufferFile::read(std::span<char> buffer) {
  // The counter runs from construction, refused calls included, and neither set_contents() nor a
  // seek resets it. After refuse_reads(2, e), calls 0 and 1 go through and call 2 returns e.
  if (reads_++ >= refused_reads_from_) return {0, read_error_};
  // At the end of the contents this is 0, and a count of 0 with no error is how a caller sees the
  // end of the file.
  const std::size_t count = std::min(buffer.size(), contents_.size() - position_);
  std::copy_n(contents_.data() + position_, count, buffer.data());
  position_ += count;
  return {count, 0};
}

Transfer BufferFile::write_all(std::string_view bytes) {
  if (write_calls_++ >= refused_writes_from_) return {0, write_error_};
  // Each call becomes one entry, even an empty one, so writes() shows how the output was cut up as
  // well as its bytes.
  writes_.emplace_back(bytes);
  return {bytes.size(), 0};
}

int BufferFile::seek_to_start() {
  if (seek_error_ != 0) return seek_error_;
  position_ = 0;
  return 0;
}

int BufferFile::truncate() {
  // Drops the kept writes only; the text to be read, the position in it and the count of write
  // calls stay as they were.
  writes_.clear();
  return 0;
}

FileIdentity BufferFile::identity() { return identity_; }

void BufferFile::refuse_reads(std::size_t first, int error) {
  refused_reads_from_ = first;
  read_error_ = error;
}

void BufferFile::refuse_writes(std::size_t first, int error) {
  refused_writes_from_ = first;
  write_error_ = error;
}

std::string BufferFile::written() const {
  std::string all;
  for (const std::string& write : writes_) all += write;
  return all;
}

namespace {

// A file of the machine with the faults a test asked for: with an
// `identity_error` it cannot tell which file it is, and its writes take
// `room` bytes in all before they fail with `write_error`, as on a full
// disk. Everything else it does as the file it wraps.
class FaultyFile : public File {
 public:
  FaultyFile(std::unique_ptr<File> file, int identity_error, std::size_t room, int write_error)
      : file_(std::move(file)),
        identity_error_(identity_error),
        room_(room),
        write_error_(write_error) {}
  Transfer read(std::span<char> buffer) override { return file_->read(buffer); }
  Transfer write_all(std::string_view bytes) override {
    if (write_error_ == 0) return file_->write_all(bytes);
    // With room for 10 bytes, a write of 6 leaves 4; a following write of 8 passes 4 on and
    // reports a count of 4 together with write_error_.
    const std::size_t taken = std::min(bytes.size(), room_);
    room_ -= taken;
    Transfer put = file_->write_all(bytes.substr(0, taken));
    // An error from the wrapped file takes precedence, and a write that fits the room exactly
    // still succeeds.
    if (put.error == 0 && taken < bytes.size()) put.error = write_error_;
    return put;
  }
  int seek_to_start() override { return file_->seek_to_start(); }
  int truncate() override { return file_->truncate(); }
  FileIdentity identity() override {
    return identity_error_ != 0 ? FileIdentity{identity_error_} : file_->identity();
  }
  bool is_terminal() override { return file_->is_terminal(); }
  int close() override { return file_->close(); }

 private:
  std::unique_ptr<File> file_;
  int identity_error_;
  std::size_t room_;
  int write_error_;
};

// A staged file of the machine whose writes take `room` bytes in all before
// they fail with `write_error`.
class FaultyStagedFile : public StagedFile {
 public:
  FaultyStagedFile(std::unique_ptr<StagedFile> file, std::size_t room, int write_error)
      : staged_(file.get()), faulty_(std::move(file), 0, room, write_error) {}
  Transfer read(std::span<char> buffer) override { return faulty_.read(buffer); }
  Transfer write_all(std::string_view bytes) override { return faulty_.write_all(bytes); }
  int seek_to_start() override { return faulty_.seek_to_start(); }
  int truncate() override { return faulty_.truncate(); }
  FileIdentity identity() override { return faulty_.identity(); }
  bool is_terminal() override { return faulty_.is_terminal(); }
  int close() override { return faulty_.close(); }
  // FaultyFile knows only the File interface, so this call goes straight to the staged file.
  int put_in_place() override { return staged_->put_in_place(); }

 private:
  StagedFile* staged_;  // owned by faulty_
  FaultyFile faulty_;
};

}  // namespace

BufferPlatform::BufferPlatform(std::string input, FileStore store)
    : input_(std::move(input)), machine_(make_native_platform()) {
  if (store == FileStore::kMemory) {
    memory_ = std::make_unique<MemoryFileSystem>();
    memory_files_ = memory_.get();
    files_ = memory_.get();
  } else {
    files_ = machine_.get();
  }
}

BufferPlatform::~BufferPlatform() = default;

File& BufferPlatform::standard(StandardStream which) {
  switch (which) {
    case StandardStream::kInput: return input_;
    case StandardStream::kOutput: return output_;
    case StandardStream::kError: break;
  }
  // Goes through error() rather than error_, so that a shared standard error ends up in output_.
  return error();
}

void BufferPlatform::refuse_identity_of(const std::filesystem::path& path, int error) {
  // One path is held at a time: a second call replaces the first, and an error of 0 turns the
  // fault off.
  unidentified_ = path;
  identity_error_ = error;
}

void BufferPlatform::refuse_writes_to(const std::filesystem::path& path, std::size_t room,
                                      int error) {
  unwritable_ = path;
  write_room_ = room;
  write_error_ = error;
}

Opened BufferPlatform::open(const std::filesystem::path& path, OpenMode mode) {
  Opened opened = files_->open(path, mode);
  if (opened.file == nullptr) return opened;
  // Paths are compared as written, not resolved, so another spelling of the same file gets no
  // fault.
  const int identity_error = path == unidentified_ ? identity_error_ : 0;
  const int write_error = path == unwritable_ ? write_error_ : 0;
  if (identity_error != 0 || write_error != 0) {
    // Each open starts with the full write_room_; the room is not shared between two files opened
    // by the same path.
    opened.file = std::make_unique<FaultyFile>(std::move(opened.file), identity_error, write_room_,
                                               write_error);
  }
  return opened;
}

Opened BufferPlatform::open_temporary() { return files_->open_temporary(); }

Staged BufferPlatform::stage(const std::filesystem::path& target) {
  Staged staged = files_->stage(target);
  if (staged.file != nullptr && target == unwritable_ && write_error_ != 0) {
    staged.file =
        std::make_unique<FaultyStagedFile>(std::move(staged.file), write_room_, write_error_);
  }
  return staged;
}

std::string BufferPlatform::temporary_folder() { return files_->temporary_folder(); }

Opened BufferPlatform::lock_folder(const std::filesystem::path& folder,
                                   const std::function<void()>& before_waiting) {
  // A refused lock returns before the callback, so it never appears to wait.
  if (lock_error_ != 0) return Opened{nullptr, lock_error_};
  if (locks_wait_ && before_waiting) before_waiting();
  return files_->lock_folder(folder, before_waiting);
}

int BufferPlatform::remove(const std::filesystem::path& path) { return files_->remove(path); }

FileIdentity BufferPlatform::identify(const std::filesystem::path& path) {
  return files_->identify(path);
}

bool BufferPlatform::is_terminal(StandardStream which) { return standard(which).is_terminal(); }

NamedOutput BufferPlatform::output_device(std::string_view name) const {
  return machine_->output_device(name);
}

std::string_view BufferPlatform::terminal_input_hint() const {
  return machine_->terminal_input_hint();
}

std::string_view BufferPlatform::manual_reference() const { return machine_->manual_reference(); }

std::optional<std::string> BufferPlatform::environment_variable(const std::string& name) const {
  const auto found = environment_.find(name);
  // A variable set to an empty string is still found and returned; only a name that was not set
  // gives nullopt.
  if (found == environment_.end()) return std::nullopt;
  return found->second;
}

}  // namespace lpplot
