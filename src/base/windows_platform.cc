#include "base/windows_platform.h"

// clang-format off
#include <cstdlib>
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lpplot {

namespace {

// The most bytes one ReadFile or WriteFile is asked to move.
constexpr DWORD kLargestTransfer = DWORD{1} << 30;

int last_error() { return errno_from_windows_error(GetLastError()); }

// The x87 unit carries the plot's extended arithmetic, so it must round to
// its full 64-bit significand; Windows starts a program at 53 bits. Set
// before anything computes, in the tests too (every program that opens a
// file links this).
struct FullPrecision {
  FullPrecision() {
    std::uint16_t control = 0;
    asm volatile("fnstcw %0" : "=m"(control));
    control = static_cast<std::uint16_t>(control | 0x0300);  // precision control: 64 bits
    asm volatile("fldcw %0" : : "m"(control));
  }
};
const FullPrecision full_precision;

FileKind kind_of(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::kFolder : FileKind::kRegular;
}

FileIdentity identity_of(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    // A pipe, the console or a device: no file index. Each opening stands
    // for itself.
    return FileIdentity{0, FileKind::kOther, ~std::uint64_t{0},
                        reinterpret_cast<std::uintptr_t>(handle)};
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(handle, &information) == 0) return FileIdentity{last_error()};
  FileIdentity identity;
  identity.kind = kind_of(information.dwFileAttributes);
  identity.device = information.dwVolumeSerialNumber;
  identity.inode = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  return identity;
}

// One handle. The standard streams are lent, not owned.
class HandleFile : public File {
 public:
  HandleFile(HANDLE handle, Ownership ownership, EndOfInput end = EndOfInput::kMayGrow,
             WritePosition position = WritePosition::kAtPosition)
      : handle_(handle),
        owned_(ownership == Ownership::kOwned),
        end_stays_(end == EndOfInput::kStays),
        append_(position == WritePosition::kAtEnd) {}
  ~HandleFile() override {
    if (owned_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  Transfer read(std::span<char> buffer) override {
    if (at_end_) return {};
    if (!usable()) return {0, EBADF};
    DWORD got = 0;
    const DWORD wanted =
        buffer.size() < kLargestTransfer ? static_cast<DWORD>(buffer.size()) : kLargestTransfer;
    if (ReadFile(handle_, buffer.data(), wanted, &got, nullptr) == 0) {
      const DWORD error = GetLastError();
      // A pipe whose writer has gone has reached its end.
      if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) {
        // A folder opens for reading but cannot be read, as on POSIX.
        if (identity_of(handle_).kind == FileKind::kFolder) return {0, EISDIR};
        return {0, errno_from_windows_error(error)};
      }
      got = 0;
    }
    if (got == 0) at_end_ = end_stays_;
    return {got, 0};
  }

  Transfer write_all(std::string_view bytes) override {
    Transfer done;
    if (!usable()) {
      done.error = EBADF;
      return done;
    }
    if (append_) {
      const LARGE_INTEGER none{};
      if (SetFilePointerEx(handle_, none, nullptr, FILE_END) == 0) {
        done.error = last_error();
        return done;
      }
    }
    while (done.count < bytes.size()) {
      const std::size_t left = bytes.size() - done.count;
      const DWORD wanted = left < kLargestTransfer ? static_cast<DWORD>(left) : kLargestTransfer;
      DWORD put = 0;
      if (WriteFile(handle_, bytes.data() + done.count, wanted, &put, nullptr) == 0) {
        done.error = last_error();
        return done;
      }
      if (put == 0) {
        done.error = EIO;  // a device that takes nothing would be written for ever
        return done;
      }
      done.count += put;
    }
    return done;
  }

  int seek_to_start() override {
    at_end_ = false;
    if (!usable()) return EBADF;
    const LARGE_INTEGER start{};
    return SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN) != 0 ? 0 : last_error();
  }

  int truncate() override {
    if (!usable()) return EBADF;
    // The end of a file is set at the position, so the position goes to the
    // start for the emptying and comes back afterwards.
    const LARGE_INTEGER none{};
    LARGE_INTEGER position{};
    if (SetFilePointerEx(handle_, none, &position, FILE_CURRENT) == 0) return last_error();
    if (SetFilePointerEx(handle_, none, nullptr, FILE_BEGIN) == 0) return last_error();
    const int emptied = SetEndOfFile(handle_) != 0 ? 0 : last_error();
    if (SetFilePointerEx(handle_, position, nullptr, FILE_BEGIN) == 0 && emptied == 0) {
      return last_error();
    }
    return emptied;
  }

  FileIdentity identity() override {
    if (!usable()) return FileIdentity{EBADF};
    return identity_of(handle_);
  }

  bool is_terminal() override {
    DWORD mode = 0;
    return usable() && GetFileType(handle_) == FILE_TYPE_CHAR &&
           GetConsoleMode(handle_, &mode) != 0;
  }

  int close() override {
    if (!owned_ || handle_ == INVALID_HANDLE_VALUE) return 0;
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != 0 ? 0 : last_error();
  }

 private:
  // A standard stream the program was started without has no handle.
  bool usable() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

  HANDLE handle_;
  bool owned_;
  bool end_stays_;
  bool append_;
  bool at_end_ = false;
};

// The lock of a folder: a mutex owned while this lives. The system lets it
// go when the program dies; the next waiter then takes it.
class MutexLock final : public File {
 public:
  explicit MutexLock(HANDLE mutex) : mutex_(mutex) {}
  ~MutexLock() override { [[maybe_unused]] const int released = release(); }

  Transfer read(std::span<char> /*buffer*/) override { return {0, EBADF}; }
  Transfer write_all(std::string_view /*bytes*/) override { return {0, EBADF}; }
  int seek_to_start() override { return EBADF; }
  int truncate() override { return EBADF; }
  FileIdentity identity() override { return FileIdentity{EBADF}; }
  bool is_terminal() override { return false; }
  int close() override { return release(); }

 private:
  int release() {
    if (mutex_ == nullptr) return 0;
    const HANDLE mutex = mutex_;
    mutex_ = nullptr;
    const int released = ReleaseMutex(mutex) != 0 ? 0 : last_error();
    const int closed = CloseHandle(mutex) != 0 ? 0 : last_error();
    return released != 0 ? released : closed;
  }

  HANDLE mutex_;
};

Opened opened(HANDLE handle, WritePosition position = WritePosition::kAtPosition) {
  if (handle == INVALID_HANDLE_VALUE) return Opened{nullptr, last_error()};
  return Opened{
      std::make_unique<HandleFile>(handle, Ownership::kOwned, EndOfInput::kMayGrow, position), 0};
}

// Every opening lets others read, write and remove the file, as on POSIX.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE create_file(const std::filesystem::path& path, DWORD access, DWORD disposition,
                   DWORD flags) {
  return CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
}

bool is_folder(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::filesystem::path current_folder() {
  std::wstring folder(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0) return {};
    if (length < folder.size()) {
      folder.resize(length);
      return folder;
    }
    folder.resize(length);
  }
}

// The current folder of the drive `drive` ("C:"), absolute; the drive's
// root when the system cannot tell.
std::filesystem::path drive_folder(const std::filesystem::path& drive) {
  std::wstring folder(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(drive.c_str(), static_cast<DWORD>(folder.size()), folder.data(), nullptr);
    if (length == 0) return drive.native() + L"\\";
    if (length < folder.size()) {
      folder.resize(length);
      return folder;
    }
    folder.resize(length);
  }
}

// A 64-bit FNV-1a hash of `text`.
std::uint64_t fnv1a(std::wstring_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const wchar_t c : text) {
    hash ^= static_cast<std::uint16_t>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// The final path of an open folder: links resolved, each part spelt as the
// file system holds it.
std::wstring final_path(HANDLE folder) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(folder, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);
  }
}

// The temporary name of the staged file being written, for the console's
// Ctrl-C and Ctrl-Break, and the closing of its window: the handler runs on
// a thread of its own while the program goes on, so the name is fixed
// before the handler is set.
std::wstring staged_name;

BOOL WINAPI remove_staged_name(DWORD /*event*/) {
  DeleteFileW(staged_name.c_str());
  return FALSE;  // the program then ends as it would have
}

// A staged file under a temporary name beside its own name (Windows makes
// no file without a name that can be given one later).
class StagedHandleFile final : public StagedFile {
 public:
  StagedHandleFile(HANDLE handle, std::filesystem::path target, std::filesystem::path temporary)
      : file_(handle, Ownership::kOwned),
        identity_(identity_of(handle)),
        target_(std::move(target)),
        temporary_(std::move(temporary)) {
    staged_name = temporary_.native();
    SetConsoleCtrlHandler(remove_staged_name, TRUE);
  }
  ~StagedHandleFile() override { [[maybe_unused]] const int closed = close(); }

  Transfer read(std::span<char> buffer) override { return file_.read(buffer); }
  Transfer write_all(std::string_view bytes) override { return file_.write_all(bytes); }
  int seek_to_start() override { return file_.seek_to_start(); }
  int truncate() override { return file_.truncate(); }
  // What the file is, as told while it still had the name it was made
  // with: a rename moves neither its volume nor its index, but a system may
  // no longer tell the volume through a handle whose name was taken away
  // (wine answers 0), and the copy would then not be known for the data
  // file it is.
  FileIdentity identity() override { return open_ ? identity_ : FileIdentity{EBADF}; }
  bool is_terminal() override { return file_.is_terminal(); }

  int close() override {
    const int closed = file_.close();
    open_ = false;
    if (!placed_ && !temporary_.empty()) {
      DeleteFileW(temporary_.c_str());
      forget();
    }
    return closed;
  }

  // The handle was opened sharing deletion, so the file can be renamed
  // while it is open.
  int put_in_place() override {
    if (placed_) return 0;
    if (MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
      return last_error();
    }
    placed_ = true;
    forget();
    return 0;
  }

 private:
  void forget() {
    SetConsoleCtrlHandler(remove_staged_name, FALSE);
    temporary_.clear();
  }

  HandleFile file_;
  FileIdentity identity_;
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  bool placed_ = false;
  bool open_ = true;
};

}  // namespace

int errno_from_windows_error(std::uint32_t error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_NO_MORE_FILES:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME:
    case ERROR_DEV_NOT_EXIST: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
    case ERROR_FAIL_I24:
    case ERROR_DRIVE_LOCKED:
    case ERROR_SEEK_ON_DEVICE:
    case ERROR_NOT_LOCKED:
    case ERROR_LOCK_FAILED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_INVALID_HANDLE:
    case ERROR_INVALID_TARGET_HANDLE:
    case ERROR_DIRECT_ACCESS_HANDLE: return EBADF;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NOT_ENOUGH_QUOTA: return ENOMEM;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;
    case ERROR_INVALID_FUNCTION:
    case ERROR_INVALID_ACCESS:
    case ERROR_INVALID_DATA:
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK: return EINVAL;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_FILE_TOO_LARGE: return EFBIG;
    default: return EIO;
  }
}

std::filesystem::path literal_path(const std::filesystem::path& path) {
  const std::wstring& text = path.native();
  if (text.starts_with(L"\\\\?\\") || text.starts_with(L"\\\\.\\")) return path;
  const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  if (text.size() > 2 && separator(text[0]) && separator(text[1])) {
    // \\server\share\...: a network name, whatever the library makes of it.
    const std::wstring rest =
        std::filesystem::path(text.substr(2)).lexically_normal().make_preferred();
    return L"\\\\?\\UNC\\" + rest;
  }
  std::filesystem::path full = path;
  if (!path.has_root_name() && !path.has_root_directory()) {
    full = current_folder() / path;
  } else if (!path.has_root_name()) {
    full = current_folder().root_name() / path;
  } else if (!path.has_root_directory()) {
    // "C:name" is relative to drive C's own current folder, which the
    // system's full-path rule gives for "C:" alone. Only the drive goes
    // through that rule: the rest is a name of the folder, so "C:PRN" and
    // "Z:nul.txt" are files there, never the system's devices.
    full = drive_folder(path.root_name()) / path.relative_path();
  }
  // Behind the prefix the system takes the name as it is: '.' and '..' are
  // resolved here, and '/' becomes '\'.
  return L"\\\\?\\" + full.lexically_normal().make_preferred().native();
}

std::wstring folder_lock_name(std::wstring_view folder) {
  std::wstring upper(folder);
  if (!upper.empty()) {
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, upper.data(),
                  static_cast<int>(upper.size()), upper.data(), static_cast<int>(upper.size()),
                  nullptr, nullptr, 0);
  }
  // A mutex name may not hold '\' and is limited in length, so the path
  // is hashed; two folders whose hashes meet merely wait for each other.
  std::wstring name = L"Global\\lpplot-folder-lock-";
  const std::uint64_t hash = fnv1a(upper);
  for (int shift = 60; shift >= 0; shift -= 4) {
    name += L"0123456789abcdef"[(hash >> shift) & 15];
  }
  return name;
}

WindowsPlatform::WindowsPlatform()
    : input_(std::make_unique<HandleFile>(GetStdHandle(STD_INPUT_HANDLE), Ownership::kLent,
                                          EndOfInput::kStays)),
      output_(std::make_unique<HandleFile>(GetStdHandle(STD_OUTPUT_HANDLE), Ownership::kLent)),
      error_(std::make_unique<HandleFile>(GetStdHandle(STD_ERROR_HANDLE), Ownership::kLent)) {}

WindowsPlatform::~WindowsPlatform() = default;

File& WindowsPlatform::standard(StandardStream which) {
  switch (which) {
    case StandardStream::kInput: return *input_;
    case StandardStream::kOutput: return *output_;
    case StandardStream::kError: break;
  }
  return *error_;
}

Opened WindowsPlatform::open(const std::filesystem::path& path, OpenMode mode) {
  const std::filesystem::path name = literal_path(path);
  constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
  HANDLE handle = INVALID_HANDLE_VALUE;
  switch (mode) {
    case OpenMode::kRead:
      // A folder opens too, as on POSIX; reading it is what fails.
      handle = create_file(name, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
      break;
    case OpenMode::kReadWrite: handle = create_file(name, kReadWrite, OPEN_EXISTING, 0); break;
    case OpenMode::kWrite: handle = create_file(name, GENERIC_WRITE, OPEN_EXISTING, 0); break;
    case OpenMode::kAppend: handle = create_file(name, GENERIC_WRITE, OPEN_ALWAYS, 0); break;
    case OpenMode::kCreate:
      // What an existing file holds goes only when its first record does.
      handle = create_file(name, kReadWrite, OPEN_ALWAYS, 0);
      break;
    case OpenMode::kCreateNew:
      // The name itself is taken: a link of that name is refused, not followed.
      handle = create_file(name, kReadWrite, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT);
      break;
    case OpenMode::kWriteCreate:
      // What the opening is (a file, a pipe, a device) is asked of it, which
      // takes the right to read its attributes.
      handle = create_file(name, GENERIC_WRITE | FILE_READ_ATTRIBUTES, OPEN_ALWAYS, 0);
      break;
    case OpenMode::kInspect:
      handle = create_file(name, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
      break;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Windows refuses to open a folder for writing as access denied; the
    // reason is the folder.
    if (error == ERROR_ACCESS_DENIED && mode != OpenMode::kRead && is_folder(name)) {
      return Opened{nullptr, EISDIR};
    }
    return Opened{nullptr, errno_from_windows_error(error)};
  }
  return opened(handle,
                mode == OpenMode::kAppend ? WritePosition::kAtEnd : WritePosition::kAtPosition);
}

std::string WindowsPlatform::temporary_folder() {
  std::wstring folder(MAX_PATH + 1, L'\0');
  const DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  if (length == 0 || length > folder.size()) return {};
  folder.resize(length);
  // Named without the separator that GetTempPathW puts at its end.
  if (folder.size() > 1 && folder.back() == L'\\') folder.pop_back();
  const int size = WideCharToMultiByte(CP_UTF8, 0, folder.data(), static_cast<int>(folder.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string name(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, folder.data(), static_cast<int>(folder.size()), name.data(), size,
                      nullptr, nullptr);
  return name;
}

Opened WindowsPlatform::open_temporary() {
  std::wstring folder(MAX_PATH + 1, L'\0');
  const DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  if (length == 0 || length > folder.size()) return Opened{nullptr, last_error()};
  folder.resize(length);
  // The file is gone as soon as its one handle is closed, which the system
  // does when the program dies, too. A name of its own is needed all the
  // same: another program's file may have it, so the next one is tried.
  const std::uint64_t stamp = GetTickCount64();
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    const std::wstring name = folder + L"lpplot-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(stamp) + L"-" + std::to_wstring(attempt) + L".tmp";
    const HANDLE handle = create_file(literal_path(name), GENERIC_READ | GENERIC_WRITE, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
    if (handle != INVALID_HANDLE_VALUE) return opened(handle);
    if (GetLastError() != ERROR_FILE_EXISTS) return Opened{nullptr, last_error()};
  }
  return Opened{nullptr, EEXIST};
}

Staged WindowsPlatform::stage(const std::filesystem::path& target) {
  const std::filesystem::path full = literal_path(target);
  const std::wstring prefix =
      (full.parent_path() / (L"." + full.filename().native() + L".")).native() +
      std::to_wstring(GetCurrentProcessId()) + L".";
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path name = prefix + std::to_wstring(attempt);
    const HANDLE handle =
        create_file(name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle != INVALID_HANDLE_VALUE) {
      return Staged{std::make_unique<StagedHandleFile>(handle, full, name), 0};
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return Staged{nullptr, last_error()};
  }
  return Staged{nullptr, EEXIST};
}

Opened WindowsPlatform::lock_folder(const std::filesystem::path& folder,
                                    const std::function<void()>& before_waiting) {
  const HANDLE handle = create_file(literal_path(folder.empty() ? "." : folder), 0, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return Opened{nullptr, last_error()};
  const std::wstring path = final_path(handle);
  const int resolved = path.empty() ? last_error() : 0;
  CloseHandle(handle);
  if (resolved != 0) return Opened{nullptr, resolved};
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, folder_lock_name(path).c_str());
  if (mutex == nullptr) return Opened{nullptr, last_error()};
  // A mutex whose owner died without letting it go is abandoned, and taken
  // by the one waiting for it. A first try that does not wait tells whether
  // there is anything to wait for.
  DWORD waited = WaitForSingleObject(mutex, 0);
  if (waited == WAIT_TIMEOUT) {
    if (before_waiting) before_waiting();
    waited = WaitForSingleObject(mutex, INFINITE);
  }
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    const int error = last_error();
    CloseHandle(mutex);
    return Opened{nullptr, error};
  }
  return Opened{std::make_unique<MutexLock>(mutex), 0};
}

int WindowsPlatform::remove(const std::filesystem::path& path) {
  const std::filesystem::path name = literal_path(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
  // A link to a folder is a folder entry itself; it goes as one, its
  // target stays.
  const BOOL removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? RemoveDirectoryW(name.c_str())
                                                                    : DeleteFileW(name.c_str());
  return removed != 0 ? 0 : last_error();
}

FileIdentity WindowsPlatform::identify(const std::filesystem::path& path) {
  const HANDLE handle = create_file(literal_path(path), FILE_READ_ATTRIBUTES, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return FileIdentity{last_error()};
  const FileIdentity identity = identity_of(handle);
  CloseHandle(handle);
  return identity;
}

bool WindowsPlatform::is_terminal(StandardStream which) { return standard(which).is_terminal(); }

// "PRN", "LPT1", "AUX" and "COM1" are the system's own printer and serial
// devices, named in the system's device space ("\\.\PRN") so that no file
// can stand in for them; "LINE" is a disk file of that name in the
// console's form. '\' separates folders too, and "C:PRN" is the file PRN
// in drive C's current folder.
NamedOutput WindowsPlatform::output_device(std::string_view name) const {
  if (name.find_first_of("/\\") != std::string_view::npos) return {};
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
    return {};
  }
  const std::string stem = device_stem(name);
  if (const OutputDevice device = console_device(stem); device != OutputDevice::kNone) {
    return {device, {}};
  }
  if (stem == "PRN" || stem == "LPT1" || stem == "AUX" || stem == "COM1") {
    return {OutputDevice::kSystemDevice, std::filesystem::path("\\\\.\\" + stem)};
  }
  if (stem == "LINE") return {OutputDevice::kConsoleFormFile, {}};
  return {};
}

std::string_view WindowsPlatform::terminal_input_hint() const {
  return "lpplot: reading the data from the terminal; end them with Ctrl-Z and Enter\n";
}

// The manual as text, beside lpplot.exe in its zip.
std::string_view WindowsPlatform::manual_reference() const { return "lpplot.txt"; }

std::unique_ptr<Platform> make_native_platform() { return std::make_unique<WindowsPlatform>(); }

std::string system_error_text(int error) { return std::strerror(error); }

File& native_standard_error() {
  static HandleFile error(GetStdHandle(STD_ERROR_HANDLE), Ownership::kLent);
  return error;
}

std::vector<std::string> native_command_words(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> words;
  for (int i = 0; i < count; ++i) {
    // A lone surrogate becomes U+FFFD, so every word is valid UTF-8.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string word(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, word.data(), size, nullptr, nullptr);
    word.pop_back();  // the terminating NUL
    words.push_back(std::move(word));
  }
  LocalFree(static_cast<HLOCAL>(wide));
  return words;
}

std::filesystem::path path_from_name(std::string_view name) {
  if (name.empty()) return {};
  // Bytes that are not UTF-8 (a name typed at the prompt) become U+FFFD
  // instead of stopping the run.
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(), size);
  return wide;
}

std::optional<std::string> WindowsPlatform::environment_variable(const std::string& name) const {
  // Read once at the start of a run, by the one thread there is.
  const char* value = std::getenv(name.c_str());  // NOLINT(concurrency-mt-unsafe)
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace lpplot
