#include "base/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <map>
#include <utility>

namespace lpplot {

// Every file of the system lives on this one device, which no file of the
// machine has, so no identity of it is ever taken for one of the machine's.
constexpr std::uint64_t kMemoryDevice = ~std::uint64_t{0} - 1;

// The longest name of one entry and of a whole path, as Linux has them.
constexpr std::size_t kLongestName = 255;
constexpr std::size_t kLongestPath = 4095;
// The most links one lookup follows before it gives up with ELOOP.
constexpr int kMostLinks = 40;

struct MemoryFileSystem::Node {
  FileKind kind = FileKind::kRegular;  // a FIFO is kOther
  bool link = false;
  std::filesystem::path target;                          // of a link
  std::string bytes;                                     // of a regular file or a FIFO
  std::map<std::string, std::shared_ptr<Node>> entries;  // of a folder
  std::uint64_t inode = 0;

  FileIdentity identity() const { return FileIdentity{0, kind, kMemoryDevice, inode}; }
};

// Where a lookup ended: the node (null when the last name is free), the
// folder that holds it and its name there (no folder for the root, "." or
// ".."), or the error of the lookup.
struct MemoryFileSystem::Found {
  int error = 0;
  std::shared_ptr<Node> folder;
  std::string name;
  std::shared_ptr<Node> node;
};

namespace {

using Node = MemoryFileSystem::Node;
using Found = MemoryFileSystem::Found;

Found failed(int error) { return Found{error, nullptr, "", nullptr}; }

// A standard stream of nothing.
class NoStream final : public File {
 public:
  Transfer read(std::span<char> /*buffer*/) override { return {}; }
  Transfer write_all(std::string_view bytes) override { return {bytes.size(), 0}; }
  int seek_to_start() override { return ESPIPE; }
  int truncate() override { return EINVAL; }
  FileIdentity identity() override { return FileIdentity{0, FileKind::kOther, 0, 0}; }
  bool is_terminal() override { return false; }
  int close() override { return 0; }
};

struct Access {
  bool read = false;
  bool write = false;
  bool append = false;
};

// One opening of a node, with its own position. A FIFO's opening reads
// what was written into it and takes it away, and finds its end when
// nothing is left, as a FIFO whose writers have gone does.
class NodeFile final : public StagedFile {
 public:
  // `place`, when set, puts the node under its name (a staged file).
  NodeFile(std::shared_ptr<Node> node, Access access, std::function<int()> place = {})
      : node_(std::move(node)), access_(access), place_(std::move(place)) {}

  Transfer read(std::span<char> buffer) override {
    if (!open_ || !access_.read) return {0, EBADF};
    if (node_->kind == FileKind::kFolder) return {0, EISDIR};
    std::string& bytes = node_->bytes;
    if (node_->kind == FileKind::kOther) {
      const std::size_t count = std::min(buffer.size(), bytes.size());
      std::copy_n(bytes.data(), count, buffer.data());
      bytes.erase(0, count);
      return {count, 0};
    }
    const std::size_t count =
        position_ < bytes.size() ? std::min(buffer.size(), bytes.size() - position_) : 0;
    std::copy_n(bytes.data() + position_, count, buffer.data());
    position_ += count;
    return {count, 0};
  }

  Transfer write_all(std::string_view written) override {
    if (!open_ || !access_.write) return {0, EBADF};
    std::string& bytes = node_->bytes;
    if (access_.append || node_->kind == FileKind::kOther) position_ = bytes.size();
    if (bytes.size() < position_ + written.size()) bytes.resize(position_ + written.size());
    std::copy(written.begin(), written.end(),
              bytes.begin() + static_cast<std::ptrdiff_t>(position_));
    position_ += written.size();
    return {written.size(), 0};
  }

  int seek_to_start() override {
    if (!open_) return EBADF;
    if (node_->kind == FileKind::kOther) return ESPIPE;
    position_ = 0;
    return 0;
  }

  int truncate() override {
    if (!open_) return EBADF;
    if (!access_.write || node_->kind != FileKind::kRegular) return EINVAL;
    node_->bytes.clear();
    return 0;
  }

  FileIdentity identity() override {
    return open_ ? node_->identity() : FileIdentity{EBADF, FileKind::kOther, 0, 0};
  }
  bool is_terminal() override { return false; }

  int close() override {
    open_ = false;
    place_ = {};
    return 0;
  }

  int put_in_place() override {
    if (!open_) return EBADF;
    if (!place_) return 0;
    if (const int placed = place_(); placed != 0) return placed;
    place_ = {};
    return 0;
  }

 private:
  std::shared_ptr<Node> node_;
  Access access_;
  std::function<int()> place_;
  std::size_t position_ = 0;
  bool open_ = true;
};

// The lock of a folder, let go when closed or destroyed.
class FolderLock final : public File {
 public:
  FolderLock(std::shared_ptr<std::set<std::uint64_t>> held, FileIdentity folder)
      : held_(std::move(held)), folder_(folder) {
    held_->insert(folder_.inode);
  }
  ~FolderLock() override { [[maybe_unused]] const int closed = close(); }

  Transfer read(std::span<char> /*buffer*/) override { return {0, EBADF}; }
  Transfer write_all(std::string_view /*bytes*/) override { return {0, EBADF}; }
  int seek_to_start() override { return EBADF; }
  int truncate() override { return EBADF; }
  FileIdentity identity() override {
    return open_ ? folder_ : FileIdentity{EBADF, FileKind::kOther, 0, 0};
  }
  bool is_terminal() override { return false; }
  int close() override {
    if (open_) held_->erase(folder_.inode);
    open_ = false;
    return 0;
  }

 private:
  std::shared_ptr<std::set<std::uint64_t>> held_;
  FileIdentity folder_;
  bool open_ = true;
};

}  // namespace

MemoryFileSystem::MemoryFileSystem()
    : held_locks_(std::make_shared<std::set<std::uint64_t>>()),
      no_stream_(std::make_unique<NoStream>()) {
  root_ = make_node(FileKind::kFolder);
  [[maybe_unused]] const int made = make_folders("/tmp");
}

MemoryFileSystem::~MemoryFileSystem() = default;

std::shared_ptr<Node> MemoryFileSystem::make_node(FileKind kind) {
  auto node = std::make_shared<Node>();
  node->kind = kind;
  node->inode = next_inode_++;
  return node;
}

File& MemoryFileSystem::standard(StandardStream /*which*/) { return *no_stream_; }

// The names of `path` are taken one by one from the root, a link's target
// put in its place (its names before the ones still to come), as the
// system's own lookup does. A last name that is free is found with its
// folder, so that it can be made.
MemoryFileSystem::Found MemoryFileSystem::resolve(const std::filesystem::path& path,
                                                  bool follow_last) {
  if (path.empty()) return failed(ENOENT);
  // The names still to take, the next one last.
  std::vector<std::string> names;
  const auto push_names = [&names](const std::filesystem::path& of) {
    const std::string text = of.generic_string();
    std::size_t end = text.size();
    for (;;) {
      const std::size_t slash = end == 0 ? std::string::npos : text.rfind('/', end - 1);
      const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
      if (start > 0 || end > 0) names.push_back(text.substr(start, end - start));
      if (slash == std::string::npos || slash == 0) break;
      end = slash;
    }
    // A name that starts at the root has no name before its first '/'.
    if (!text.empty() && text.front() == '/' && !names.empty() && names.back().empty()) {
      names.pop_back();
    }
  };
  if (path.native().size() > kLongestPath) return failed(ENAMETOOLONG);
  push_names(path);
  std::vector<std::shared_ptr<Node>> folders{root_};
  int links = 0;
  Found found{0, nullptr, "", root_};
  while (!names.empty()) {
    const std::string name = std::move(names.back());
    names.pop_back();
    const bool last = names.empty();
    if (found.node->kind != FileKind::kFolder) return failed(ENOTDIR);
    if (name.empty() || name == "." || name == "..") {
      if (name == ".." && folders.size() > 1) folders.pop_back();
      found = Found{0, nullptr, "", folders.back()};
      continue;
    }
    if (name.size() > kLongestName) return failed(ENAMETOOLONG);
    const std::shared_ptr<Node>& folder = folders.back();
    const auto entry = folder->entries.find(name);
    if (entry == folder->entries.end()) {
      if (!last) return failed(ENOENT);
      return Found{0, folder, name, nullptr};
    }
    const std::shared_ptr<Node> node = entry->second;
    if (node->link && (!last || follow_last)) {
      if (++links > kMostLinks) return failed(ELOOP);
      if (node->target.empty()) return failed(ENOENT);
      push_names(node->target);
      if (node->target.generic_string().front() == '/') folders.resize(1);
      found = Found{0, nullptr, "", folders.back()};
      continue;
    }
    found = Found{0, folder, name, node};
    if (node->kind == FileKind::kFolder && !node->link) folders.push_back(node);
  }
  return found;
}

Opened MemoryFileSystem::open_node(const std::shared_ptr<Node>& node, OpenMode mode) {
  Access access;
  switch (mode) {
    case OpenMode::kRead: access.read = true; break;
    case OpenMode::kReadWrite:
    case OpenMode::kCreate:
    case OpenMode::kCreateNew: access = {true, true, false}; break;
    case OpenMode::kWrite:
    case OpenMode::kWriteCreate: access.write = true; break;
    case OpenMode::kAppend: access = {false, true, true}; break;
    case OpenMode::kInspect: break;
  }
  if (node->kind == FileKind::kFolder && access.write) return Opened{nullptr, EISDIR};
  return Opened{std::make_unique<NodeFile>(node, access), 0};
}

Opened MemoryFileSystem::open(const std::filesystem::path& path, OpenMode mode) {
  // A name made anew is never a link that is followed.
  Found found = resolve(path, mode != OpenMode::kCreateNew);
  if (found.error != 0) return Opened{nullptr, found.error};
  if (found.node != nullptr) {
    if (mode == OpenMode::kCreateNew) return Opened{nullptr, EEXIST};
    return open_node(found.node, mode);
  }
  const bool makes = mode == OpenMode::kAppend || mode == OpenMode::kCreate ||
                     mode == OpenMode::kCreateNew || mode == OpenMode::kWriteCreate;
  if (!makes) return Opened{nullptr, ENOENT};
  std::shared_ptr<Node> made = make_node(FileKind::kRegular);
  found.folder->entries[found.name] = made;
  return open_node(made, mode);
}

Opened MemoryFileSystem::open_temporary() {
  return Opened{
      std::make_unique<NodeFile>(make_node(FileKind::kRegular), Access{true, true, false}), 0};
}

Staged MemoryFileSystem::stage(const std::filesystem::path& target) {
  const Found found = resolve(target, false);
  if (found.error != 0) return Staged{nullptr, found.error};
  if (found.folder == nullptr) return Staged{nullptr, EISDIR};
  std::shared_ptr<Node> node = make_node(FileKind::kRegular);
  // The folder is held weakly: a folder removed meanwhile refuses the name.
  std::weak_ptr<Node> folder = found.folder;
  auto place = [folder, name = found.name, node]() -> int {
    const std::shared_ptr<Node> held = folder.lock();
    if (held == nullptr) return ENOENT;
    if (!held->entries.emplace(name, node).second) return EEXIST;
    return 0;
  };
  return Staged{std::make_unique<NodeFile>(node, Access{true, true, false}, place), 0};
}

Opened MemoryFileSystem::lock_folder(const std::filesystem::path& folder,
                                     const std::function<void()>& before_waiting) {
  const Found found = resolve(folder.empty() ? "." : folder, true);
  if (found.error != 0) return Opened{nullptr, found.error};
  if (found.node == nullptr) return Opened{nullptr, ENOENT};
  if (found.node->kind != FileKind::kFolder) return Opened{nullptr, ENOTDIR};
  if (held_locks_->count(found.node->inode) != 0) {
    if (before_waiting) before_waiting();
    return Opened{nullptr, EDEADLK};
  }
  return Opened{std::make_unique<FolderLock>(held_locks_, found.node->identity()), 0};
}

int MemoryFileSystem::remove(const std::filesystem::path& path) {
  const Found found = resolve(path, false);
  if (found.error != 0) return found.error;
  if (found.node == nullptr) return ENOENT;
  if (found.folder == nullptr) return found.node == root_ ? EBUSY : EINVAL;
  if (found.node->kind == FileKind::kFolder && !found.node->link && !found.node->entries.empty()) {
    return ENOTEMPTY;
  }
  found.folder->entries.erase(found.name);
  return 0;
}

FileIdentity MemoryFileSystem::identify(const std::filesystem::path& path) {
  const Found found = resolve(path, true);
  if (found.error != 0) return FileIdentity{found.error, FileKind::kOther, 0, 0};
  if (found.node == nullptr) return FileIdentity{ENOENT, FileKind::kOther, 0, 0};
  return found.node->identity();
}

int MemoryFileSystem::make_folders(const std::filesystem::path& path) {
  std::filesystem::path so_far = "/";
  for (const auto& part : path.relative_path()) {
    so_far /= part;
    const Found found = resolve(so_far, true);
    if (found.error != 0) return found.error;
    if (found.node == nullptr) {
      found.folder->entries[found.name] = make_node(FileKind::kFolder);
    } else if (found.node->kind != FileKind::kFolder) {
      return ENOTDIR;
    }
  }
  return 0;
}

int MemoryFileSystem::write_file(const std::filesystem::path& path, std::string_view bytes) {
  Opened opened = open(path, OpenMode::kCreate);
  if (opened.file == nullptr) return opened.error;
  if (const int emptied = opened.file->truncate(); emptied != 0) return emptied;
  return opened.file->write_all(bytes).error;
}

int MemoryFileSystem::make_link(const std::filesystem::path& link,
                                const std::filesystem::path& target) {
  const Found found = resolve(link, false);
  if (found.error != 0) return found.error;
  if (found.node != nullptr || found.folder == nullptr) return EEXIST;
  std::shared_ptr<Node> node = make_node(FileKind::kOther);
  node->link = true;
  node->target = target;
  found.folder->entries[found.name] = std::move(node);
  return 0;
}

int MemoryFileSystem::make_fifo(const std::filesystem::path& path) {
  const Found found = resolve(path, false);
  if (found.error != 0) return found.error;
  if (found.node != nullptr || found.folder == nullptr) return EEXIST;
  found.folder->entries[found.name] = make_node(FileKind::kOther);
  return 0;
}

std::optional<std::string> MemoryFileSystem::read_file(const std::filesystem::path& path) {
  const Found found = resolve(path, true);
  if (found.error != 0 || found.node == nullptr || found.node->kind != FileKind::kRegular) {
    return std::nullopt;
  }
  return found.node->bytes;
}

std::vector<MemoryFileSystem::Entry> MemoryFileSystem::list(const std::filesystem::path& path) {
  const Found found = resolve(path, true);
  std::vector<Entry> entries;
  if (found.error != 0 || found.node == nullptr || found.node->kind != FileKind::kFolder) {
    return entries;
  }
  for (const auto& [name, node] : found.node->entries) {
    entries.push_back(Entry{name, node->kind, node->link});
  }
  return entries;
}

NamedOutput MemoryFileSystem::output_device(std::string_view name) const {
  if (name.find('/') != std::string_view::npos) return {};
  return {console_device(device_stem(name)), {}};
}

std::string_view MemoryFileSystem::terminal_input_hint() const {
  return "lpplot: reading the data from the terminal; end them with Ctrl-D at the start of a "
         "line\n";
}

}  // namespace lpplot
