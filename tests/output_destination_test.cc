#include "record_io/output_destination.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/buffer_platform.h"
#include "base/folder_lock.h"
#include "base/io_failure.h"
#include "record_io/table_records.h"
#include "support/scratch_folder.h"

namespace lpplot {
namespace {

namespace fs = std::filesystem;

// A reply with its line ends shown, for failure messages.
std::string visible_name(std::string_view text) {
  std::string shown;
  for (const char c : text) shown += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
  return shown;
}

// The outcome of open_output_file; `chosen` becomes the destination it
// chose, or null.
Status open_and_choose(Destinations& destinations, Platform& platform, std::string_view name,
                       const fs::path& folder, OutputDestination*& chosen,
                       const OutputGuard& guard = {}) {
  const StatusOr<OutputDestination*> opened =
      open_output_file(destinations, platform, name, folder, guard);
  chosen = opened.ok() ? opened.value() : nullptr;
  return opened.ok() ? Status::Ok() : opened.status();
}

class OutputDestinationTest : public ScratchFolderTest {
 protected:
  void TearDown() override {
    // Windows keeps a file that is still open in its folder, and the folder
    // with it.
    destinations_.output_file = OutputDestination{};
    std::error_code ignored;
    fs::permissions(folder_ / "out.txt", fs::perms::owner_all, ignored);
    ScratchFolderTest::TearDown();
  }

  // Opens `name` as the output file; the records then go to `chosen_`.
  Status open(std::string_view name, std::string reply = "") {
    platform_.input().set_contents(std::move(reply));
    return open_and_choose(destinations_, platform_, name, folder_, chosen_);
  }

  BufferPlatform platform_;
  Destinations destinations_{platform_};
  OutputDestination* chosen_ = nullptr;
};

TEST_F(OutputDestinationTest, ConsoleDropsCarriageControlAndEndsLinesLate) {
  ASSERT_TRUE(destinations_.console.write_record(" A").ok());
  ASSERT_TRUE(destinations_.console.write_record(" B").ok());
  EXPECT_EQ(platform_.output().written(), "A\r\nB");
  ASSERT_TRUE(close_all_destinations(destinations_).ok());
  EXPECT_EQ(platform_.output().written(), "A\r\nB\r\n");
  // Closing twice changes nothing.
  ASSERT_TRUE(close_all_destinations(destinations_).ok());
  EXPECT_EQ(platform_.output().written(), "A\r\nB\r\n");
}

TEST_F(OutputDestinationTest, ControlCharactersOfTheConvention) {
  struct Case {
    std::vector<std::string> records;
    const char* expected;
  };
  const Case cases[] = {
      {{"0A"}, "\r\nA\r\n"},
      {{" A", "0B"}, "A\r\n\r\nB\r\n"},
      {{" A", "1B"}, "A\r\n\f\b \rB\r\n"},
      {{" A", "+B"}, "A\rB\r\n"},
      {{"xA", "yB"}, "A\r\nB\r\n"},
  };
  for (const Case& c : cases) {
    BufferPlatform platform;
    Destinations d(platform);
    for (const auto& r : c.records) ASSERT_TRUE(d.console.write_record(r).ok());
    ASSERT_TRUE(close_all_destinations(d).ok());
    EXPECT_EQ(platform.output().written(), c.expected) << c.records.back();
  }
}

TEST_F(OutputDestinationTest, DiskFileKeepsEveryRecordWhole) {
  ASSERT_TRUE(open("  out.txt  ").ok());
  ASSERT_TRUE(chosen_->write_record(" A").ok());
  ASSERT_TRUE(chosen_->write_record(" B").ok());
  ASSERT_TRUE(close_all_destinations(destinations_).ok());
  EXPECT_EQ(read_file(folder_ / "out.txt"), " A\r\n B\r\n");
  EXPECT_EQ(platform_.output().written(), "");
}

TEST_F(OutputDestinationTest, ExistingFileHoldsExactlyTheNewRecords) {
  std::ofstream(folder_ / "out.txt", std::ios::binary) << std::string(10000, 'x');
  ASSERT_TRUE(open("out.txt").ok());
  const float values[] = {1.0f, 2.5f};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(write_free_format(*chosen_, values).ok());
  ASSERT_TRUE(close_all_destinations(destinations_).ok());
  const std::string record = "        1.000000        2.500000\r\n";
  EXPECT_EQ(read_file(folder_ / "out.txt"), record + record + record);
}

TEST_F(OutputDestinationTest, ExistingFileIsUntouchedWhenNothingIsWritten) {
  std::ofstream(folder_ / "out.txt", std::ios::binary) << "old";
  ASSERT_TRUE(open("out.txt").ok());
  ASSERT_TRUE(close_all_destinations(destinations_).ok());
  EXPECT_EQ(read_file(folder_ / "out.txt"), "old");
}

TEST_F(OutputDestinationTest, ReadOnlyFileFailsAtTheFirstRecordAndKeepsItsContents) {
  std::ofstream(folder_ / "out.txt", std::ios::binary) << "precious";
  fs::permissions(folder_ / "out.txt", fs::perms::owner_read);
  if (std::ofstream(folder_ / "out.txt", std::ios::app).is_open()) {
    GTEST_SKIP() << "running with rights that write to read-only files";
  }
  ASSERT_TRUE(open("out.txt").ok());
  const Status s = chosen_->write_record(" A");
  ASSERT_TRUE(s.fatal());
  EXPECT_EQ(s.failure().operation, kOpWrite);
  EXPECT_EQ(s.failure().file_name, "out.txt");
  EXPECT_EQ(s.failure().message, "Permission denied");
  (void)close_all_destinations(destinations_);
  EXPECT_EQ(read_file(folder_ / "out.txt"), "precious");
}

TEST_F(OutputDestinationTest, FileInAMissingFolderCannotBeOpened) {
  const Status s = open("no/such/folder/out.txt");
  ASSERT_TRUE(s.fatal());
  EXPECT_EQ(s.failure().number, kFileNotFound);
  EXPECT_EQ(s.failure().operation, kOpOpen);
  EXPECT_EQ(s.failure().file_name, "no/such/folder/out.txt");
}

TEST_F(OutputDestinationTest, FullDeviceGivesTheWriteReport) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ASSERT_TRUE(open("/dev/full").ok());
  ASSERT_TRUE(chosen_->write_record(" A").ok());  // still in the buffer
  const Status s = close_all_destinations(destinations_);
  ASSERT_TRUE(s.fatal());
  EXPECT_EQ(s.failure().operation, kOpWrite);
  EXPECT_EQ(s.failure().message, "No space left on device");
}

TEST_F(OutputDestinationTest, DeviceNamesChooseDevices) {
  struct Case {
    const char* name;
    OutputDestination Destinations::*expected;
  };
  const Case cases[] = {
      {"CON", &Destinations::console},         {"con.txt", &Destinations::console},
      {" User ", &Destinations::console},      {"err", &Destinations::error},
      {"nul.dat", &Destinations::output_file},
  };
  for (const Case& c : cases) {
    BufferPlatform platform;
    Destinations d(platform);
    OutputDestination* chosen = nullptr;
    ASSERT_TRUE(open_and_choose(d, platform, c.name, folder_, chosen).ok()) << c.name;
    EXPECT_EQ(chosen, &(d.*c.expected)) << c.name;
    EXPECT_EQ(chosen->kind(), RecordKind::kCarriageControl) << c.name;
    ASSERT_TRUE(chosen->write_record(" A").ok());
    ASSERT_TRUE(close_all_destinations(d).ok());
  }
  // Not device names: the stem must be one of them exactly.
  for (const char* name : {"cons", "prn.x.y", "nulx"}) {
    ASSERT_TRUE(open(name).ok()) << name;
    EXPECT_EQ(chosen_->kind(), RecordKind::kPlain) << name;
  }
}

// The printer and serial-port names are disk files of that very name, as
// typed, that receive the console's form of the records; behind a folder
// they are ordinary output files.
TEST_F(OutputDestinationTest, PrinterAndSerialNamesAreConsoleFormFiles) {
  struct Case {
    const char* field;
    const char* file;  // what is made in the folder
    const char* expected;
    bool windows_device;  // Windows keeps the name for a device of its own, in any folder
  };
  const char* console_form = "A\r\nB\r\n";
  const char* plain = " A\r\n B\r\n";
  fs::create_directories(folder_ / "sub");
  const Case cases[] = {
      {"PRN", "PRN", console_form, true},
      {"  prn.txt ", "prn.txt", console_form, true},
      {"LPT1", "LPT1", console_form, true},
      {"Lpt1.out", "Lpt1.out", console_form, true},
      {"AUX", "AUX", console_form, true},
      {"aux.dat", "aux.dat", console_form, true},
      {"COM1", "COM1", console_form, true},
      {"com1.x.y", "com1.x.y", plain, false},
      {"LINE", "LINE", console_form, false},
      {"line.txt", "line.txt", console_form, false},
      {"sub/PRN", "sub/PRN", plain, true},
      {"sub/lpt1.txt", "sub/lpt1.txt", plain, true},
      {"sub/AUX", "sub/AUX", plain, true},
      {"sub/com1", "sub/com1", plain, true},
      {"sub/line.txt", "sub/line.txt", plain, false},
  };
  for (const Case& c : cases) {
#ifdef _WIN32
    // There the bare names are the system's devices, which no test opens
    // (the Windows device test below checks them on a stand-in).
    if (c.windows_device && std::string_view(c.file).find('/') == std::string_view::npos) continue;
#endif
    write_file(folder_ / c.file, "an old content longer than the records");
    BufferPlatform platform;
    Destinations d(platform);
    OutputDestination* chosen = nullptr;
    ASSERT_TRUE(open_and_choose(d, platform, c.field, folder_, chosen).ok()) << c.field;
    ASSERT_TRUE(chosen->write_record(" A").ok()) << c.field;
    ASSERT_TRUE(chosen->write_record(" B").ok()) << c.field;
    ASSERT_TRUE(close_all_destinations(d).ok()) << c.field;
    EXPECT_EQ(read_file(folder_ / c.file), c.expected) << c.field;
    EXPECT_EQ(platform.output().written(), "") << c.field;
    EXPECT_EQ(platform.error().written(), "") << c.field;
  }
}

// A name with a folder in it is a path even when its last part is a device
// name or its folder looks like one.
TEST_F(OutputDestinationTest, NameWithAFolderIsNeverADevice) {
  for (const char* folder : {"nul.d", "con.d", "err.d"}) {
    fs::create_directory(test_path(folder_ / folder));
    const std::string name = std::string(folder) + "/out";
    ASSERT_TRUE(open(name).ok()) << name;
    EXPECT_EQ(chosen_, &destinations_.output_file) << name;
    ASSERT_TRUE(chosen_->write_record(" A").ok()) << name;
    ASSERT_TRUE(close_all_destinations(destinations_).ok()) << name;
    EXPECT_EQ(read_file(folder_ / name), " A\r\n") << name;
    destinations_.closed = false;
  }
  fs::create_directories(folder_ / "sub");
  ASSERT_TRUE(open("sub/NUL").ok());
  EXPECT_FALSE(chosen_->discards());
  EXPECT_EQ(chosen_->kind(), RecordKind::kPlain);
  EXPECT_EQ(platform_.output().written(), "");
}

// The output is compared with the open inputs by what its own opening is:
// the data file by any name or link is refused and keeps its contents; a
// device is never refused, even when it is the input too.
TEST_F(OutputDestinationTest, OutputThatIsAnInputIsRefused) {
  write_file(folder_ / "data.dat", "1 2\n");
  write_file(folder_ / "LINE", "1 2\n");
  make_hard_link(folder_ / "data.dat", folder_ / "hard.dat");
  struct Case {
    std::string output;
    fs::path input;
    bool refused;
  };
  std::vector<Case> cases = {
      {"data.dat", "data.dat", true},
      {"hard.dat", "data.dat", true},
      {"LINE", "LINE", true},
      {"other.dat", "data.dat", false},
  };
#ifndef _WIN32
  // Symbolic links need an administrator's right on Windows, and /dev/null
  // is a POSIX path.
  fs::create_symlink(folder_ / "data.dat", folder_ / "link.dat");
  cases.push_back({"link.dat", "data.dat", true});
  cases.push_back({"/dev/null", "/dev/null", false});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    Opened input = platform_.open(folder_ / c.input, OpenMode::kRead);
    ASSERT_NE(input.file, nullptr);
    const FileIdentity inputs[] = {input.file->identity()};
    Destinations d(platform_);
    OutputDestination* chosen = nullptr;
    const Status s =
        open_and_choose(d, platform_, c.output, folder_, chosen, OutputGuard{inputs, std::nullopt});
    if (c.refused) {
      ASSERT_TRUE(s.fatal());
      EXPECT_EQ(s.failure().number, kOutputIsDataFile);
      EXPECT_EQ(s.failure().operation, kOpOpen);
      EXPECT_EQ(s.failure().file_name, c.output);
    } else {
      ASSERT_TRUE(s.ok());
      ASSERT_TRUE(chosen->write_record(" A").ok());
    }
    (void)close_all_destinations(d);
    EXPECT_EQ(read_file(folder_ / "data.dat"), "1 2\n");
    EXPECT_EQ(read_file(folder_ / "LINE"), "1 2\n");
  }
}

// The file standard output or standard error writes is refused as the
// output file before anything is written to it: the console's bytes would
// land at their own offset inside the page.
TEST_F(OutputDestinationTest, OutputThatAStandardStreamWritesIsRefused) {
  write_file(folder_ / "y", "old");
  write_file(folder_ / "other", "");
  struct Case {
    const char* stream_file;  // the file standard output or error writes
    bool error_stream;
    bool refused;
  };
  const Case cases[] = {
      {"y", false, true}, {"y", true, true}, {"other", false, false}, {"other", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stream_file) + (c.error_stream ? " on standard error" : ""));
    BufferPlatform platform;
    Opened stream = platform.open(folder_ / c.stream_file, OpenMode::kRead);
    ASSERT_NE(stream.file, nullptr);
    (c.error_stream ? platform.error() : platform.output()).set_identity(stream.file->identity());
    Destinations d(platform);
    OutputDestination* chosen = nullptr;
    const Status s = open_and_choose(d, platform, "y", folder_, chosen);
    if (c.refused) {
      ASSERT_TRUE(s.fatal());
      EXPECT_EQ(io_failure_report(s.failure()),
                "\r\nrun-time error F6422: OPEN(y)\r\n- output file is standard output\r\n");
      EXPECT_EQ(read_file(folder_ / "y"), "old");
    } else {
      ASSERT_TRUE(s.ok());
      ASSERT_TRUE(chosen->write_record(" A").ok());
    }
    (void)close_all_destinations(d);
    if (!c.refused) {
      EXPECT_EQ(read_file(folder_ / "y"), " A\r\n");
    }
  }
}

// An output file named like the copy of standard input is opened only under
// its folder's lock, waited for as a captured run waits (the line on a
// terminal), except in the folder whose lock the run already holds.
TEST_F(OutputDestinationTest, OutputNamedLikeTheCopyTakesTheFolderLock) {
  struct Case {
    std::string name;
    bool run_holds_the_lock;
    bool waits;
  };
  const Case cases[] = {{"plot_tmp.zz1", false, true},
                        {"plot_tmp.zz1", true, false},
                        {"plot_tmp.zz2", false, false},
                        {" plot_tmp.zz1 ", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (c.run_holds_the_lock ? ", lock held" : ""));
    BufferPlatform platform;
    platform.make_locks_wait();
    platform.error().set_terminal(true);
    OutputGuard guard;
    if (c.run_holds_the_lock) guard.locked_folder = platform.identify(folder_);
    Destinations d(platform);
    OutputDestination* chosen = nullptr;
    ASSERT_TRUE(open_and_choose(d, platform, c.name, folder_, chosen, guard).ok());
    EXPECT_EQ(platform.error().written(), c.waits ? std::string(kWaitingLine) : "");
    // Where folders cannot be locked the output goes on without the lock.
    EXPECT_EQ(d.output_file.holds_folder_lock(), c.waits && kFolderLocks);
    ASSERT_TRUE(close_all_destinations(d).ok());
    EXPECT_FALSE(d.output_file.holds_folder_lock()) << "the lock outlived the output";
  }
}

#ifndef _WIN32
// A platform that runs `hook` once, just before the first opening of `path`:
// the moment a look at the name before the opening would have been taken.
class SwappingPlatform : public BufferPlatform {
 public:
  SwappingPlatform(fs::path path, std::function<void()> hook)
      : path_(std::move(path)), hook_(std::move(hook)) {}
  Opened open(const fs::path& path, OpenMode mode) override {
    if (path == path_ && hook_) std::exchange(hook_, nullptr)();
    return BufferPlatform::open(path, mode);
  }

 private:
  fs::path path_;
  std::function<void()> hook_;
};

// What the output is, is decided by its opening: a link that named a FIFO
// and names an old regular file by the time it is opened still has that
// file emptied at the first record, so no tail of the old contents stays.
TEST_F(OutputDestinationTest, TheOpeningDecidesWhatTheOutputIs) {
  const fs::path link = folder_ / "out.txt";
  ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  write_file(folder_ / "file", std::string(1000, 'o'));
  fs::create_symlink("fifo", link);
  SwappingPlatform platform(link, [&] {
    fs::remove(link);
    fs::create_symlink("file", link);
  });
  Destinations d(platform);
  OutputDestination* chosen = nullptr;
  ASSERT_TRUE(open_and_choose(d, platform, "out.txt", folder_, chosen).ok());
  ASSERT_TRUE(chosen->write_record(" A").ok());
  ASSERT_TRUE(close_all_destinations(d).ok());
  EXPECT_EQ(read_file(folder_ / "file"), " A\r\n");
}
#endif

// When the system cannot tell what the output or an input is, the run stops
// with the system's text: an unchecked output could be the data. A device
// needs no check, so an unknown input does not stop it.
TEST_F(OutputDestinationTest, UnknownIdentityStopsTheRun) {
  write_file(folder_ / "out.txt", "keep me");
  struct Case {
    std::string_view name;
    std::string output;
    bool output_unknown;
    bool input_unknown;
    bool refused;
  };
  std::vector<Case> cases = {
      {"output unknown", "out.txt", true, false, true},
      {"input unknown", "out.txt", false, true, true},
  };
#ifndef _WIN32
  cases.push_back({"input unknown, output a device", "/dev/null", false, true, false});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BufferPlatform platform;
    if (c.output_unknown) platform.refuse_identity_of(folder_ / c.output, EIO);
    const FileIdentity inputs[] = {c.input_unknown ? FileIdentity{EIO} : FileIdentity{}};
    Destinations d(platform);
    OutputDestination* chosen = nullptr;
    const Status s =
        open_and_choose(d, platform, c.output, folder_, chosen, OutputGuard{inputs, std::nullopt});
    if (c.refused) {
      ASSERT_TRUE(s.fatal());
      EXPECT_EQ(s.failure().number, kOpenRefused);
      EXPECT_EQ(s.failure().operation, kOpOpen);
      EXPECT_EQ(s.failure().file_name, c.output);
      EXPECT_EQ(s.failure().message, system_error_text(EIO));
    } else {
      EXPECT_TRUE(s.ok());
    }
    (void)close_all_destinations(d);
    EXPECT_EQ(read_file(folder_ / "out.txt"), "keep me");
  }
}

// The output is emptied through its own opening: a name that meanwhile
// stands for another file does not lose that file's contents.
TEST_F(OutputDestinationTest, EmptiedThroughItsOwnOpening) {
  write_file(folder_ / "out.txt", "old contents");
  ASSERT_TRUE(open("out.txt").ok());
  fs::rename(folder_ / "out.txt", folder_ / "moved.txt");
  write_file(folder_ / "out.txt", "someone else's");
  ASSERT_TRUE(chosen_->write_record(" A").ok());
  ASSERT_TRUE(close_all_destinations(destinations_).ok());
  EXPECT_EQ(read_file(folder_ / "moved.txt"), " A\r\n");
  EXPECT_EQ(read_file(folder_ / "out.txt"), "someone else's");
}

TEST_F(OutputDestinationTest, ConsoleDeviceSharesTheConsoleLineState) {
  ASSERT_TRUE(destinations_.console.write_record(" ALERT").ok());
  ASSERT_TRUE(open("CON").ok());
  ASSERT_TRUE(chosen_->write_record(" A").ok());
  ASSERT_TRUE(close_all_destinations(destinations_).ok());
  EXPECT_EQ(platform_.output().written(), "ALERT\r\nA\r\n");
}

TEST_F(OutputDestinationTest, BlankNameIsAskedFor) {
  ASSERT_TRUE(destinations_.console.write_record(" ALERT").ok());
  ASSERT_TRUE(open("   ", "   \n  out.txt  \r\n").ok());
  EXPECT_EQ(platform_.output().written(),
            "ALERT\r\n"
            "File name missing or blank - please enter file name\r\nUNIT 6? "
            "File name missing or blank - please enter file name\r\nUNIT 6? ");
  ASSERT_TRUE(chosen_->write_record(" A").ok());
  ASSERT_TRUE(close_all_destinations(destinations_).ok());
  EXPECT_EQ(read_file(folder_ / "out.txt"), " A\r\n");
}

// Only the end of the input is F6501; a read that is refused (standard
// input closed, or a folder) is F6500. A CR LF reply loses both characters;
// any other CR is part of the name, a lone one at the end of the input too.
TEST_F(OutputDestinationTest, ReplyToTheNamePrompt) {
  struct Case {
    const char* reply;  // nullptr: every read is refused
    int failure;        // 0: the reply names the file
    const char* file;
  };
  const Case cases[] = {
      {nullptr, kReadRefused, nullptr},
      {"", kEndOfFile, nullptr},
      {"  \r\n", kEndOfFile, nullptr},
      {"out.txt\r\n", 0, "out.txt"},
      {"out.txt", 0, "out.txt"},
      {" \r\nout.txt\n", 0, "out.txt"},
#ifndef _WIN32  // no CR in a Windows file name
      {"out\r", 0, "out\r"},
      {"out\r \n", 0, "out\r"},
      {"out\r\r\n", 0, "out\r"},
#endif
  };
  for (const Case& c : cases) {
    const std::string label = c.reply == nullptr ? "refused" : visible_name(c.reply);
    BufferPlatform platform(c.reply == nullptr ? "" : c.reply);
    if (c.reply == nullptr) platform.input().refuse_reads(0, EBADF);
    Destinations d(platform);
    OutputDestination* chosen = nullptr;
    const Status s = open_and_choose(d, platform, "", folder_, chosen);
    if (c.failure != 0) {
      ASSERT_TRUE(s.fatal()) << label;
      EXPECT_EQ(s.failure().number, c.failure) << label;
      EXPECT_EQ(s.failure().operation, kOpRead) << label;
      EXPECT_EQ(s.failure().file_name, "CON") << label;
      EXPECT_EQ(s.failure().message, standard_message(c.failure)) << label;
    } else {
      ASSERT_TRUE(s.ok()) << label;
      ASSERT_TRUE(chosen->write_record(" A").ok()) << label;
      ASSERT_TRUE(close_all_destinations(d).ok()) << label;
      EXPECT_EQ(read_file(folder_ / c.file), " A\r\n") << label;
      EXPECT_EQ(fs::directory_iterator(folder_)->path().filename(), c.file) << label;
      fs::remove(folder_ / c.file);
    }
  }
}

TEST_F(OutputDestinationTest, StopLineEndsWithAnEmptyLine) {
  ASSERT_TRUE(write_free_format(destinations_.console, "ERROR! Too many lines in data file!").ok());
  ASSERT_TRUE(destinations_.console.write_stop_line().ok());
  ASSERT_TRUE(close_all_destinations(destinations_).ok());
  EXPECT_EQ(platform_.output().written(),
            "ERROR! Too many lines in data file!\r\nStop - Program terminated.\r\n\r\n");
}

// Standard output gets each record, and each free-format statement, in one
// write of its own: nothing waits in a buffer for a later record, so a refused write is found at
// the record it belongs to.
TEST(ConsoleWrites, EveryRecordIsOneWriteFlushedAtOnce) {
  BufferPlatform platform;
  Destinations d(platform);
  ASSERT_TRUE(d.console.write_record(" A").ok());
  ASSERT_TRUE(d.console.write_record(" B").ok());
  const float values[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
  ASSERT_TRUE(write_free_format(d.console, values).ok());
  ASSERT_TRUE(d.console.write_stop_line().ok());
  ASSERT_TRUE(close_all_destinations(d).ok());
  const std::vector<std::string> expected = {
      "A",
      "\r\nB",
      "\r\n       1.000000        2.000000        3.000000        4.000000"
      "\r\n       5.000000",
      "\r\nStop - Program terminated.\r\n",
      "\r\n",
  };
  EXPECT_EQ(platform.output().writes(), expected);
}

TEST(ConsoleWrites, RefusedWriteFailsAtItsRecord) {
  struct Case {
    const char* device;  // the output file's name; nullptr: standard output itself
    const char* reported;
  };
  for (const Case& c : {Case{nullptr, "CON"}, Case{"con.txt", "CON"}, Case{"ERR", "ERR"}}) {
    BufferPlatform platform;
    const bool to_error = c.device != nullptr && std::string_view(c.device) == "ERR";
    BufferFile& refusing = to_error ? platform.error() : platform.output();
    refusing.refuse_writes(1, EIO);
    Destinations d(platform);
    OutputDestination* chosen = &d.console;
    if (c.device != nullptr) {
      ASSERT_TRUE(open_and_choose(d, platform, c.device, fs::temp_directory_path(), chosen).ok());
    }
    const std::string label = c.device == nullptr ? "console" : c.device;
    ASSERT_TRUE(chosen->write_record(" A").ok()) << label;
    const Status s = chosen->write_record(" B");
    ASSERT_TRUE(s.fatal()) << label;
    EXPECT_EQ(s.failure().number, kWriteFailed) << label;
    EXPECT_EQ(s.failure().operation, kOpWrite) << label;
    EXPECT_EQ(s.failure().file_name, c.reported) << label;
    EXPECT_EQ(refusing.writes(), std::vector<std::string>{"A"}) << label;
  }
}

// Records handed over together read exactly as when written one by one: whole
// with CR LF on a disk file, and on the console without their first
// character, each line ended when the next record begins.
TEST(WriteRecords, SameBytesAsOneRecordAtATime) {
  struct Case {
    RecordKind kind;
    const char* lines;
    const char* expected;  // after the destination is closed
  };
  const Case cases[] = {
      {RecordKind::kPlain, " A\r\n B\r\n", " A\r\n B\r\n"},
      {RecordKind::kCarriageControl, " A\r\n B\r\n", "A\r\nB\r\n"},
      {RecordKind::kCarriageControl, " A\r\n\r\n C\r\n", "A\r\n\r\nC\r\n"},
      {RecordKind::kCarriageControl, "", ""},
  };
  for (const Case& c : cases) {
    BufferPlatform platform;
    Destinations d(platform);
    d.console = OutputDestination::on_stream("CON", platform.output(), c.kind);
    ASSERT_TRUE(d.console.write_records(c.lines).ok());
    ASSERT_TRUE(close_all_destinations(d).ok());
    EXPECT_EQ(platform.output().written(), c.expected) << "lines " << c.lines;
  }
}

TEST(WriteRecords, ConsoleLineStateCarriesOver) {
  BufferPlatform platform;
  Destinations d(platform);
  ASSERT_TRUE(d.console.write_record(" A").ok());
  ASSERT_TRUE(d.console.write_records(" B\r\n C\r\n").ok());
  ASSERT_TRUE(d.console.write_record(" D").ok());
  ASSERT_TRUE(close_all_destinations(d).ok());
  EXPECT_EQ(platform.output().written(), "A\r\nB\r\nC\r\nD\r\n");
}

}  // namespace
}  // namespace lpplot
