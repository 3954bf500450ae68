#include "record_io/output_destination.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "record_io/free_format.h"
#include "scratch_folder.h"

namespace lpplot {
namespace {

namespace fs = std::filesystem;

class OutputDestinationTest : public ScratchFolderTest {
 protected:
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(folder_ / "out.txt", fs::perms::owner_all, ignored);
    ScratchFolderTest::TearDown();
  }

  // Opens `name` as the output file; the records then go to `chosen`.
  Status open(std::string_view name, std::string reply = "") {
    in_.str(reply);
    return open_output_file(destinations_, name, in_, folder_, chosen_);
  }

  std::istringstream in_;
  std::ostringstream out_;
  std::ostringstream err_;
  Destinations destinations_{out_, err_};
  OutputDestination* chosen_ = nullptr;
};

TEST_F(OutputDestinationTest, ConsoleDropsCarriageControlAndEndsLinesLate) {
  ASSERT_TRUE(write_record(destinations_.console, " A").ok());
  ASSERT_TRUE(write_record(destinations_.console, " B").ok());
  EXPECT_EQ(out_.str(), "A\r\nB");
  ASSERT_TRUE(close_all_destinations(destinations_).ok());
  EXPECT_EQ(out_.str(), "A\r\nB\r\n");
  // Closing twice changes nothing.
  ASSERT_TRUE(close_all_destinations(destinations_).ok());
  EXPECT_EQ(out_.str(), "A\r\nB\r\n");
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
    std::ostringstream out, err;
    Destinations d(out, err);
    for (const auto& r : c.records) ASSERT_TRUE(write_record(d.console, r).ok());
    ASSERT_TRUE(close_all_destinations(d).ok());
    EXPECT_EQ(out.str(), c.expected) << c.records.back();
  }
}

TEST_F(OutputDestinationTest, DiskFileKeepsEveryRecordWhole) {
  ASSERT_TRUE(open("  out.txt  ").ok());
  ASSERT_TRUE(write_record(*chosen_, " A").ok());
  ASSERT_TRUE(write_record(*chosen_, " B").ok());
  ASSERT_TRUE(close_all_destinations(destinations_).ok());
  EXPECT_EQ(read_file(folder_ / "out.txt"), " A\r\n B\r\n");
  EXPECT_EQ(out_.str(), "");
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
  const Status s = write_record(*chosen_, " A");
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
  ASSERT_TRUE(write_record(*chosen_, " A").ok());  // still in the buffer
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
    std::ostringstream out, err;
    Destinations d(out, err);
    std::istringstream in;
    OutputDestination* chosen = nullptr;
    ASSERT_TRUE(open_output_file(d, c.name, in, folder_, chosen).ok()) << c.name;
    EXPECT_EQ(chosen, &(d.*c.expected)) << c.name;
    EXPECT_EQ(chosen->kind, RecordKind::kCarriageControl) << c.name;
    ASSERT_TRUE(write_record(*chosen, " A").ok());
    ASSERT_TRUE(close_all_destinations(d).ok());
  }
  // Not device names: the stem must be one of them exactly.
  for (const char* name : {"cons", "prn.x.y", "nulx"}) {
    ASSERT_TRUE(open(name).ok()) << name;
    EXPECT_EQ(chosen_->kind, RecordKind::kPlain) << name;
  }
}

// A printer that the machine does not have is refused, and no file is made
// in its place.
TEST_F(OutputDestinationTest, MissingPrinterIsRefusedNotCreated) {
  if (fs::exists(fs::symlink_status("/dev/lp0"))) GTEST_SKIP() << "this machine has /dev/lp0";
  for (const char* name : {"PRN", "lpt1.txt"}) {
    const Status s = open(name);
    ASSERT_TRUE(s.fatal()) << name;
    EXPECT_EQ(s.failure().number, kFileNotFound) << name;
    EXPECT_EQ(s.failure().operation, kOpOpen) << name;
    EXPECT_EQ(s.failure().file_name, name);
    EXPECT_FALSE(fs::exists(fs::symlink_status("/dev/lp0"))) << name;
  }
}

TEST_F(OutputDestinationTest, ConsoleDeviceSharesTheConsoleLineState) {
  ASSERT_TRUE(write_record(destinations_.console, " ALERT").ok());
  ASSERT_TRUE(open("CON").ok());
  ASSERT_TRUE(write_record(*chosen_, " A").ok());
  ASSERT_TRUE(close_all_destinations(destinations_).ok());
  EXPECT_EQ(out_.str(), "ALERT\r\nA\r\n");
}

TEST_F(OutputDestinationTest, BlankNameIsAskedFor) {
  ASSERT_TRUE(write_record(destinations_.console, " ALERT").ok());
  ASSERT_TRUE(open("   ", "   \n  out.txt  \r\n").ok());
  EXPECT_EQ(out_.str(),
            "ALERT\r\n"
            "File name missing or blank - please enter file name\r\nUNIT 6? "
            "File name missing or blank - please enter file name\r\nUNIT 6? ");
  ASSERT_TRUE(write_record(*chosen_, " A").ok());
  ASSERT_TRUE(close_all_destinations(destinations_).ok());
  EXPECT_EQ(read_file(folder_ / "out.txt"), " A\r\n");
}

TEST_F(OutputDestinationTest, BlankNameAtTheEndOfInputIsAReadFailure) {
  const Status s = open("", "");
  ASSERT_TRUE(s.fatal());
  EXPECT_EQ(s.failure().number, kEndOfFile);
  EXPECT_EQ(s.failure().operation, kOpRead);
  EXPECT_EQ(s.failure().file_name, "CON");
}

TEST_F(OutputDestinationTest, StopLineEndsWithAnEmptyLine) {
  ASSERT_TRUE(write_free_format(destinations_.console, "ERROR! Too many lines in data file!").ok());
  EXPECT_TRUE(stop_program(destinations_).stopped());
  ASSERT_TRUE(close_all_destinations(destinations_).ok());
  EXPECT_EQ(out_.str(),
            "ERROR! Too many lines in data file!\r\nStop - Program terminated.\r\n\r\n");
}

TEST(FreeFormat, FiveValuesMakeTwoRecords) {
  std::ostringstream out, err;
  Destinations d(out, err);
  d.console.kind = RecordKind::kPlain;  // shows every record whole
  const float values[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
  ASSERT_TRUE(write_free_format(d.console, values).ok());
  EXPECT_EQ(out.str(),
            "        1.000000        2.000000        3.000000        4.000000\r\n"
            "        5.000000\r\n");
}

TEST(FreeFormat, LongStatementFillsRecordsOfFour) {
  std::ostringstream out, err;
  Destinations d(out, err);
  d.console.kind = RecordKind::kPlain;
  const std::vector<float> values(70, 1.0f);  // more than a statement built on the stack
  ASSERT_TRUE(write_free_format(d.console, values).ok());
  const std::string value = "        1.000000";  // a blank and the 15-column field
  const std::string full = value + value + value + value + "\r\n";
  std::string expected;
  for (int r = 0; r < 17; ++r) expected += full;
  expected += value + value + "\r\n";
  EXPECT_EQ(out.str(), expected);
  EXPECT_EQ(free_format_length(values.size()), expected.size());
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
    std::ostringstream out, err;
    Destinations d(out, err);
    d.console.kind = c.kind;
    ASSERT_TRUE(write_records(d.console, c.lines).ok());
    ASSERT_TRUE(close_all_destinations(d).ok());
    EXPECT_EQ(out.str(), c.expected) << "lines " << c.lines;
  }
}

TEST(WriteRecords, ConsoleLineStateCarriesOver) {
  std::ostringstream out, err;
  Destinations d(out, err);
  ASSERT_TRUE(write_record(d.console, " A").ok());
  ASSERT_TRUE(write_records(d.console, " B\r\n C\r\n").ok());
  ASSERT_TRUE(write_record(d.console, " D").ok());
  ASSERT_TRUE(close_all_destinations(d).ok());
  EXPECT_EQ(out.str(), "A\r\nB\r\nC\r\nD\r\n");
}

}  // namespace
}  // namespace lpplot
