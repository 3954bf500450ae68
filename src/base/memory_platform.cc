/*
 * Lends standard streams of its own and passes the opening, locking and removing of files to the
 * machine's native platform, so those touch the real file system. In a MemoryFile, reads take from
 * one string at a moving position while writes gather in a separate list, so nothing written is
 * read back.
 */
#include "base/memory_platform.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace lpplot {

MemoryFile::MemoryFile(std::string contents) : contents_(std::move(contents)) {}

void MemoryFile::set_contents(std::string contents) {
  contents_ = std::move(contents);
  // read() subtracts the position from the size, both unsigned, so a position left past the end of
  // shorter contents would make that wrap round.
  position_ = 0;
}

Transfer MemoryFile::read(std::span<char> buffer) {
  if (reads_++ >= refused_reads_from_) return {0, read_error_};
  // With 10 bytes held and the position at 8, a buffer of 4 gets 2; the next read gets 0 without
  // an error, which is the end.
  const std::size_t count = std::min(buffer.size(), contents_.size() - position_);
  std::copy_n(contents_.data() + position_, count, buffer.data());
  position_ += count;
  return {count, 0};
}

Transfer MemoryFile::write_all(std::string_view bytes) {
  if (write_calls_++ >= refused_writes_from_) return {0, write_error_};
  writes_.emplace_back(bytes);
  return {bytes.size(), 0};
}

int MemoryFile::seek_to_start() {
  position_ = 0;
  return 0;
}

int MemoryFile::truncate() {
  writes_.clear();
  return 0;
}

FileIdentity MemoryFile::identity() { return FileIdentity{0, FileKind::kOther, 0, 0}; }

void MemoryFile::refuse_reads(std::size_t first, int error) {
  // read() compares this with its count of earlier calls, refused ones included, and setting it
  // does not restart that count.
  refused_reads_from_ = first;
  read_error_ = error;
}

void MemoryFile::refuse_writes(std::size_t first, int error) {
  refused_writes_from_ = first;
  write_error_ = error;
}

std::string MemoryFile::written() const {
  std::string all;
  for (const std::string& write : writes_) all += write;
  return all;
}

MemoryPlatform::MemoryPlatform(std::string input)
    : input_(std::move(input)), files_(make_native_platform()) {}

MemoryPlatform::~MemoryPlatform() = default;

File& MemoryPlatform::standard(StandardStream which) {
  switch (which) {
    case StandardStream::kInput: return input_;
    case StandardStream::kOutput: return output_;
    case StandardStream::kError: break;
  }
  return error();
}

Opened MemoryPlatform::open(const std::filesystem::path& path, OpenMode mode) {
  return files_->open(path, mode);
}

Opened MemoryPlatform::open_temporary() { return files_->open_temporary(); }

Opened MemoryPlatform::lock_folder(const std::filesystem::path& folder) {
  return files_->lock_folder(folder);
}

int MemoryPlatform::remove(const std::filesystem::path& path) { return files_->remove(path); }

FileIdentity MemoryPlatform::identify(const std::filesystem::path& path) {
  return files_->identify(path);
}

}  // namespace lpplot
