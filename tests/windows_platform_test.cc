// The Windows platform's own rules; built for Windows only and run under
// wine. No test here opens a printer or serial device: wine would lead them
// to the machine's real ports, so the device names are checked on a
// platform that stands in for the system's devices.
#include "base/windows_platform.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/buffer_platform.h"
#include "record_io/output_destination.h"
#include "support/scratch_folder.h"

namespace lpplot {
namespace {

namespace fs = std::filesystem;

TEST(WindowsPlatform, SystemErrorsReadAsOnOtherSystems) {
  struct Case {
    DWORD error;
    const char* text;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, "No such file or directory"},
      {ERROR_PATH_NOT_FOUND, "No such file or directory"},
      {ERROR_ACCESS_DENIED, "Permission denied"},
      {ERROR_SHARING_VIOLATION, "Permission denied"},
      {ERROR_DISK_FULL, "No space left on device"},
      {ERROR_HANDLE_DISK_FULL, "No space left on device"},
      {ERROR_FILE_EXISTS, "File exists"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(std::strerror(errno_from_windows_error(c.error)), c.text) << c.error;
  }
  EXPECT_EQ(errno_from_windows_error(ERROR_GEN_FAILURE), EIO);
}

// The arithmetic's extended precision: the x87 unit rounds to 64 bits,
// not the 53 that Windows starts a program with.
TEST(WindowsPlatform, X87RoundsToTheFullSignificand) {
  std::uint16_t control = 0;
  asm volatile("fnstcw %0" : "=m"(control));
  EXPECT_EQ(control & 0x0300, 0x0300);
  volatile long double one = 1.0L;
  volatile long double tiny = 0x1p-63L;
  EXPECT_NE(one + tiny, one);
}

TEST(WindowsPlatform, LiteralPaths) {
  struct Case {
    const wchar_t* path;
    const wchar_t* literal;
  };
  const Case cases[] = {
      {L"C:\\data\\PRN", L"\\\\?\\C:\\data\\PRN"},
      {L"C:/data/./sub/../out.txt", L"\\\\?\\C:\\data\\out.txt"},
      {L"\\\\server\\share\\f", L"\\\\?\\UNC\\server\\share\\f"},
      {L"\\\\?\\C:\\as\\it\\is", L"\\\\?\\C:\\as\\it\\is"},
      {L"\\\\.\\COM1", L"\\\\.\\COM1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(literal_path(c.path).native(), c.literal) << fs::path(c.path).string();
  }
  const std::wstring here = fs::current_path().native();
  EXPECT_EQ(literal_path(L"f.txt").native(), L"\\\\?\\" + here + L"\\f.txt");
  // A drive-relative name is taken in the drive's current folder, this one
  // for the drive of this folder.
  const std::wstring drive = fs::current_path().root_name().native();
  EXPECT_EQ(literal_path(drive + L"PRN").native(), L"\\\\?\\" + here + L"\\PRN");
  EXPECT_EQ(literal_path(drive + L"sub\\nul.txt").native(), L"\\\\?\\" + here + L"\\sub\\nul.txt");
}

class WindowsFilesTest : public ScratchFolderTest {
 protected:
  std::unique_ptr<Platform> platform_ = make_native_platform();
};

// A last part that Windows keeps for a device of its own is, inside a
// folder, a file of that name.
TEST_F(WindowsFilesTest, DeviceNamesInAFolderAreFiles) {
  for (const char* name : {"PRN", "com1.x.y", "nul.txt", "aux"}) {
    Opened made = platform_->open(folder_ / name, OpenMode::kCreate);
    ASSERT_NE(made.file, nullptr) << name << ": " << made.error;
    EXPECT_EQ(made.file->write_all("bytes").error, 0) << name;
    EXPECT_EQ(made.file->identity().kind, FileKind::kRegular) << name;
    EXPECT_EQ(made.file->close(), 0) << name;
    EXPECT_EQ(read_file(folder_ / name), "bytes") << name;
    EXPECT_EQ(platform_->remove(folder_ / name), 0) << name;
  }
}

// Names outside the ANSI code page: the words and the files in UTF-8.
TEST_F(WindowsFilesTest, NamesOutsideTheCodePage) {
  const std::string name =
      "d\xc3\xa4t\xc3\xa4 \xce\xb1\xce\xb2 \xe2\x82\xac.txt";  // "dätä αβ €.txt"
  Opened made = platform_->open(folder_ / path_from_name(name), OpenMode::kCreateNew);
  ASSERT_NE(made.file, nullptr) << made.error;
  EXPECT_EQ(made.file->close(), 0);
  std::vector<std::wstring> found;
  for (const auto& entry : fs::directory_iterator(folder_)) {
    found.push_back(entry.path().filename().native());
  }
  EXPECT_EQ(found, std::vector<std::wstring>{L"d\u00e4t\u00e4 \u03b1\u03b2 \u20ac.txt"});
  // Bytes that are not UTF-8 stand for U+FFFD instead of failing.
  EXPECT_EQ(path_from_name("a\xff").native(), L"a\ufffd");
}

TEST_F(WindowsFilesTest, FolderIsOpenedForReadingButNotRead) {
  Opened opened = platform_->open(folder_, OpenMode::kRead);
  ASSERT_NE(opened.file, nullptr) << opened.error;
  std::array<char, 8> buffer;
  EXPECT_EQ(opened.file->read(buffer).error, EISDIR);
  EXPECT_EQ(platform_->open(folder_, OpenMode::kReadWrite).error, EISDIR);
}

TEST_F(WindowsFilesTest, TemporaryFileLeavesNothingBehind) {
  Opened opened = platform_->open_temporary();
  ASSERT_NE(opened.file, nullptr) << opened.error;
  ASSERT_EQ(opened.file->write_all("held").error, 0);
  EXPECT_EQ(opened.file->seek_to_start(), 0);
  std::array<char, 8> buffer;
  EXPECT_EQ(opened.file->read(buffer).count, 4u);
  EXPECT_EQ(opened.file->close(), 0);
  std::size_t left = 0;
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path())) {
    if (entry.path().filename().string().starts_with("lpplot-")) ++left;
  }
  EXPECT_EQ(left, 0u);
}

// A staged file has only a temporary name until it is put in place; then
// it is the file its own name opens, as the guard of the outputs compares
// them, and a staged file closed before that leaves no name at all.
TEST_F(WindowsFilesTest, StagedFileTakesItsNameWhole) {
  const fs::path target = folder_ / "plot_tmp.zz1";
  const auto entries = [this] {
    std::vector<std::wstring> found;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      found.push_back(entry.path().filename().native());
    }
    return found;
  };
  Staged dropped = platform_->stage(target);
  ASSERT_NE(dropped.file, nullptr) << dropped.error;
  ASSERT_EQ(dropped.file->write_all("part").error, 0);
  EXPECT_EQ(dropped.file->close(), 0);
  EXPECT_EQ(entries(), std::vector<std::wstring>{});

  Staged staged = platform_->stage(target);
  ASSERT_NE(staged.file, nullptr) << staged.error;
  ASSERT_EQ(staged.file->write_all("1 2\n").error, 0);
  ASSERT_EQ(entries().size(), 1u);
  EXPECT_TRUE(entries()[0].starts_with(L".plot_tmp.zz1.")) << entries()[0];
  EXPECT_FALSE(fs::exists(target));
  ASSERT_EQ(staged.file->put_in_place(), 0);
  EXPECT_EQ(entries(), std::vector<std::wstring>{L"plot_tmp.zz1"});
  EXPECT_EQ(read_file(target), "1 2\n");
  Opened by_name = platform_->open(target, OpenMode::kWriteCreate);
  ASSERT_NE(by_name.file, nullptr) << by_name.error;
  EXPECT_TRUE(same_file(staged.file->identity(), by_name.file->identity()));
  EXPECT_EQ(by_name.file->close(), 0);
  EXPECT_EQ(staged.file->close(), 0);
  EXPECT_EQ(staged.file->identity().error, EBADF);
}

TEST(WindowsPlatform, FolderLockNames) {
  const std::wstring a = folder_lock_name(L"\\\\?\\C:\\Data\\Runs");
  EXPECT_EQ(a, folder_lock_name(L"\\\\?\\c:\\data\\RUNS")) << "case does not count";
  EXPECT_NE(a, folder_lock_name(L"\\\\?\\C:\\Data\\Runs2"));
  EXPECT_TRUE(a.starts_with(L"Global\\"));
  EXPECT_EQ(a.find(L'\\', 7), std::wstring::npos);
  EXPECT_LT(folder_lock_name(std::wstring(32000, L'x')).size(), 100u);
}

// One folder, spelt two ways: the second lock waits for the first.
TEST_F(WindowsFilesTest, FolderLockIsHeldAgainstOtherSpellings) {
  fs::create_directories(folder_ / "Runs");
  Opened first = platform_->lock_folder(folder_ / "Runs", {});
  ASSERT_NE(first.file, nullptr) << first.error;
  std::atomic<bool> taken = false;
  // A mutex may be taken again by the thread that holds it, so the other
  // run is another thread.
  std::thread other([&] {
    Opened second = platform_->lock_folder(folder_ / "runs" / ".", {});
    taken = second.file != nullptr;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(taken) << "the lock was taken twice";
  EXPECT_EQ(first.file->close(), 0);
  other.join();
  EXPECT_TRUE(taken);
  EXPECT_EQ(platform_->lock_folder(folder_ / "missing", {}).error, ENOENT);
}

// A stand-in for the system's devices: an opening of a name in the device
// space is recorded and gets a file that keeps what is written, or is
// refused with `refusal`; every other name is a file of the machine's.
class DeviceStandIn : public BufferPlatform {
 public:
  struct Device : File {
    explicit Device(std::string& sink) : sink_(sink) {}
    Transfer read(std::span<char> /*buffer*/) override { return {0, EBADF}; }
    Transfer write_all(std::string_view bytes) override {
      sink_ += bytes;
      return {bytes.size(), 0};
    }
    int seek_to_start() override { return 0; }
    int truncate() override { return 0; }
    FileIdentity identity() override { return FileIdentity{}; }
    bool is_terminal() override { return false; }
    int close() override { return 0; }
    std::string& sink_;
  };

  Opened open(const fs::path& path, OpenMode mode) override {
    if (!path.native().starts_with(L"\\\\.\\")) return BufferPlatform::open(path, mode);
    opened.push_back(path.string());
    modes.push_back(mode);
    if (refusal != 0) return Opened{nullptr, refusal};
    return Opened{std::make_unique<Device>(written), 0};
  }

  std::vector<std::string> opened;
  std::vector<OpenMode> modes;
  std::string written;
  int refusal = 0;
};

// A drive-relative name is a file in the drive's current folder, never a
// device, whatever its last part: nothing reaches the device space, and the
// records land in the file of that name.
TEST_F(WindowsFilesTest, DriveRelativeNamesAreFiles) {
  const fs::path previous = fs::current_path();
  fs::current_path(folder_);
  const std::string drive = folder_.root_name().string();
  for (const char* name : {"nul.txt", "PRN", "COM1", "prn.txt", "con"}) {
    const std::string field = drive + name;
    DeviceStandIn platform;
    Destinations d(platform);
    const StatusOr<OutputDestination*> chosen = open_output_file(d, platform, field, fs::path());
    ASSERT_TRUE(chosen.ok()) << field;
    ASSERT_TRUE(chosen.value()->write_record(" A").ok()) << field;
    ASSERT_TRUE(close_all_destinations(d).ok()) << field;
    EXPECT_TRUE(platform.opened.empty()) << field;
    EXPECT_EQ(read_file(folder_ / name), " A\r\n") << field;
  }
  fs::current_path(previous);
}

// On Windows the printer and serial names are the system's devices, at
// their paths in its device space; '\\' and a drive letter hold a folder.
TEST(WindowsPlatform, OutputDevicesByName) {
  WindowsPlatform platform;
  EXPECT_EQ(platform.output_device("Lpt1.out").device, OutputDevice::kSystemDevice);
  EXPECT_EQ(platform.output_device("Lpt1.out").device_path, fs::path("\\\\.\\LPT1"));
  EXPECT_EQ(platform.output_device("line").device, OutputDevice::kConsoleFormFile);
  for (const char* name : {"C:PRN", "sub\\PRN", "sub/PRN"}) {
    EXPECT_EQ(platform.output_device(name).device, OutputDevice::kNone) << name;
  }
  EXPECT_EQ(platform.terminal_input_hint(),
            "lpplot: reading the data from the terminal; end them with Ctrl-Z and Enter\n");
}

TEST_F(WindowsFilesTest, PrinterAndSerialNamesAreTheSystemsDevices) {
  struct Case {
    const char* field;
    const char* device;
  };
  const Case cases[] = {
      {"PRN", "\\\\.\\PRN"},     {" prn.txt ", "\\\\.\\PRN"}, {"Lpt1.out", "\\\\.\\LPT1"},
      {"aux.dat", "\\\\.\\AUX"}, {"COM1", "\\\\.\\COM1"},
  };
  for (const Case& c : cases) {
    DeviceStandIn platform;
    Destinations d(platform);
    const StatusOr<OutputDestination*> chosen = open_output_file(d, platform, c.field, folder_);
    ASSERT_TRUE(chosen.ok()) << c.field;
    EXPECT_EQ(platform.opened, std::vector<std::string>{c.device}) << c.field;
    EXPECT_EQ(platform.modes, std::vector<OpenMode>{OpenMode::kWrite}) << c.field;
    ASSERT_TRUE(chosen.value()->write_record(" A").ok()) << c.field;
    ASSERT_TRUE(chosen.value()->write_record(" B").ok()) << c.field;
    ASSERT_TRUE(close_all_destinations(d).ok()) << c.field;
    EXPECT_EQ(platform.written, "A\r\nB\r\n") << c.field;
  }
  // Not the devices: "LINE", a longer stem, and names with a folder.
  fs::create_directories(folder_ / "sub");
  for (const char* field : {"LINE", "com1.x.y", "sub\\PRN", "sub/aux.txt"}) {
    DeviceStandIn platform;
    platform.refusal = EACCES;
    Destinations d(platform);
    ASSERT_TRUE(open_output_file(d, platform, field, folder_).ok()) << field;
    ASSERT_TRUE(close_all_destinations(d).ok()) << field;
    EXPECT_TRUE(platform.opened.empty()) << field;
  }
  // A device that cannot be opened is the OPEN report.
  DeviceStandIn platform;
  platform.refusal = EACCES;
  Destinations d(platform);
  const Status s = open_output_file(d, platform, "LPT1", folder_).status();
  ASSERT_TRUE(s.fatal());
  EXPECT_EQ(io_failure_report(s.failure()),
            "\r\nrun-time error F6420: OPEN(LPT1)\r\n- Permission denied\r\n");
  (void)close_all_destinations(d);
}

}  // namespace
}  // namespace lpplot
