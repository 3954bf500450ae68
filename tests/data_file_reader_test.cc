#include "core/data_file_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "base/buffer_platform.h"
#include "base/io_failure.h"
#include "support/scratch_folder.h"

namespace lpplot {
namespace {

using namespace std::literals;
namespace fs = std::filesystem;

constexpr std::string_view kAlertShown = "ALERT: More data elements than allowed!";

// n values "1 2 3 ... n" on one line.
std::string counting_line(int n) {
  std::string line;
  for (int i = 1; i <= n; ++i) line += std::to_string(i) + " ";
  return line;
}

class DataFileReaderTest : public ScratchFolderTest {
 protected:
  FileRef write(std::string_view bytes) {
    write_file(folder_ / "data.dat", bytes);
    return locate_file("data.dat", folder_);
  }

  // Opens the file as a run does, once, then counts it.
  Status read(const FileRef& file) {
    const StatusOr<DataFile> data = open_data_file(file, platform_);
    if (!data.ok()) return data.status();
    return count(data.value());
  }

  Status count(const DataFile& data) {
    counts_ = DataFileCounts{-1, -1};
    platform_.output().clear_written();
    destinations_.console = OutputDestination::on_stream("CON", platform_.output());
    const StatusOr<DataFileCounts> counts = count_data_file(data, destinations_.console);
    if (!counts.ok()) return counts.status();
    counts_ = counts.value();
    return Status::Ok();
  }

  // One file each: its rows, columns and first values, and whether the
  // ALERT record was written.
  struct Case {
    std::string_view name;
    std::string text;
    int32_t rows;
    int32_t columns;
    std::vector<float> first_values;  // the row buffer from element 1, the rest stays 0
    bool alert = false;
  };
  void check(std::span<const Case> cases);

  BufferPlatform platform_;
  Destinations destinations_{platform_};
  DataFileCounts counts_;
};

void DataFileReaderTest::check(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Status s = read(write(c.text));
    ASSERT_TRUE(s.ok()) << (s.fatal() ? s.failure().number : 0);
    EXPECT_EQ(counts_.row_count, c.rows);
    EXPECT_EQ(counts_.column_count, c.columns);
    for (std::size_t i = 0; i < c.first_values.size(); ++i)
      EXPECT_EQ(counts_.first_row[i], c.first_values[i]) << i;
    for (std::size_t i = static_cast<std::size_t>(std::max(counts_.column_count, 0));
         i < counts_.first_row.size(); ++i) {
      EXPECT_EQ(counts_.first_row[i], 0.0f) << "element " << i + 1 << " beyond the columns";
    }
    EXPECT_EQ(platform_.output().written(), c.alert ? kAlertShown : "");
  }
}

TEST_F(DataFileReaderTest, CountsRowsAndColumns) {
  const std::string wide_values = [] {
    // 79 values of 10 characters fill 790 characters; the 80th ends at 799.
    std::string s;
    for (int i = 0; i < 79; ++i) s += "1.0000000 ";
    return s;
  }();
  const Case cases[] = {
      {"header", "\"title\n! x\n# y\n* z\n1 2 3\n4 5 6\n", 2, 3, {1, 2, 3}},
      {"blank lines are no rows", "1 2\n\n  \t\n3 4\n\n\n", 2, 2, {1, 2}},
      {"only blank lines", "# h\n\n   \n", 0, 0, {}},
      {"marks mean nothing below the header", "1 2\n3 4\n", 2, 2, {1, 2}},
      {"later values are not examined", "1 2\n3 x\n", 2, 2, {1, 2}},
      {"crlf", "# h\r\n1 2\r\n3 4\r\n", 2, 2, {1, 2}},
      {"last line without line end", "1 2\n3 4", 2, 2, {1, 2}},
      {"trailing 0x1A", "1 2\n3 4\n\x1a", 2, 2, {1, 2}},
      {"trailing NULs", "1 2\n3 4\0\0"s, 2, 2, {1, 2}},
      {"nulls count as values", "1,,3\n", 1, 3, {1, 0, 3}},
      {"first invalid value stops the probe", "1 2 abc 4\n", 1, 2, {1, 2}},
      {"0x1A inside the line", "1 2\x1a 3\n", 1, 1, {1}},
      {"repeats count as their values", "2*5 7\n", 1, 3, {5, 5, 7}},
      {"exactly a hundred", counting_line(100) + "\n", 1, 100, {1, 2, 3}},
      {"hundred and an invalid one", counting_line(100) + "x\n", 1, 100, {1, 2, 3}},
      {"more than a hundred", counting_line(120) + "\n", 1, 100, {1, 2, 3}, true},
      {"a slash makes the line wide", "1 2 /\n", 1, 100, {1, 2}, true},
      {"only values within 800 characters", wide_values + "123456789 5\n", 1, 80, {1, 1}},
      {"a value cut at 800", wide_values + "12345678901\n", 1, 80, {1, 1}},
      {"rows after a line longer than 800", wide_values + "123456789 5 x\n8 9\n", 2, 80, {1, 1}},
      {"a remark after the values", "1 2 ! note\n3 4\n", 2, 2, {1, 2}},
  };
  check(cases);
}

// The first data line is the first line after the header that holds
// anything but blanks and tabs; blank lines before it are passed over like
// blank lines between rows.
TEST_F(DataFileReaderTest, BlankLinesBeforeTheFirstDataLine) {
  const std::string blanks(900, ' ');
  const Case cases[] = {
      {"empty line", "# h\n\n1 2 3\n4 5 6\n", 2, 3, {1, 2, 3}},
      {"blank and tab-only lines", "# h\n  \n\t\n \t \n1 2\n", 1, 2, {1, 2}},
      {"crlf empty line", "# t\r\n\r\n1 2\r\n3 4\r\n", 2, 2, {1, 2}},
      {"crlf blank lines", "# t\r\n \t\r\n\t\r\n1 2\r\n", 1, 2, {1, 2}},
      {"no header", "\n \n5 6 7\n", 1, 3, {5, 6, 7}},
      {"blank line longer than 800", blanks + "\n1 2\n", 1, 2, {1, 2}},
      // The first line's blanks count towards its 800 characters.
      {"leading blanks", std::string(798, ' ') + "5 6\n", 1, 1, {5}},
      {"a value beyond 800 only", blanks + "5\n1 2\n", 2, 0, {}},
      {"only blank lines, crlf", "# h\r\n\r\n \t\r\n", 0, 0, {}},
      {"one blank line without line end", "# h\n \t", 0, 0, {}},
      {"only an empty line", "\n", 0, 0, {}},
  };
  check(cases);
}

TEST_F(DataFileReaderTest, ProbeKeepsTheValuesOfTheFirstLine) {
  ASSERT_TRUE(read(write(counting_line(120))).ok());
  for (int i = 0; i < kRowCapacity; ++i)
    EXPECT_EQ(counts_.first_row[static_cast<std::size_t>(i)], i + 1.0f);

  // The 80th value is cut at character 800: 1234567890 of 12345678901.
  std::string line;
  for (int i = 0; i < 79; ++i) line += "1.0000000 ";
  ASSERT_TRUE(read(write(line + "12345678901")).ok());
  EXPECT_EQ(counts_.first_row[79], 1234567890.0f);
}

TEST_F(DataFileReaderTest, FailuresNameTheReadAndTheFile) {
  struct Case {
    std::string_view name;
    std::string text;
    int number;
  };
  const Case cases[] = {
      {"column titles", "x y\n1 2\n", kInvalidReal},
      {"mark after a blank", " # x y\n1 2\n", kInvalidReal},
      {"comment below the first data line", "1 2\n# c\n", kInvalidReal},
      {"quoted", "'a' 1\n", kInvalidNumber},
      {"pair", "(1,2)\n", kInvalidNumber},
      {"zero repeat", "0*1\n", kRepeatNotPositive},
      {"two stars in a later row", "1 2\n2**3\n", kMultipleRepeat},
      {"out of range", "3.5e38\n", kRealOverflow},
      {"0x1A then more lines", "1\n\x1a\n2\n", kInvalidReal},
      {"empty file", "", kEndOfFile},
      {"only comments", "# a\n# b\n", kEndOfFile},
      {"only comments, then 0x1A", "# a\n\x1a", kEndOfFile},
      {"an empty line ends the header", "# a\n\n# b\n1 2\n", kInvalidReal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Status s = read(write(c.text));
    ASSERT_TRUE(s.fatal());
    EXPECT_EQ(s.failure().number, c.number);
    EXPECT_EQ(s.failure().operation, kOpRead);
    EXPECT_EQ(s.failure().file_name, "data.dat");
  }
}

TEST_F(DataFileReaderTest, OpenFailures) {
  const Status missing = read(locate_file("missing.dat", folder_));
  ASSERT_TRUE(missing.fatal());
  EXPECT_EQ(missing.failure().number, kFileNotFound);
  EXPECT_EQ(missing.failure().operation, kOpOpen);
  EXPECT_EQ(missing.failure().file_name, "missing.dat");

  // A folder opens, but every read of it is refused.
  fs::create_directory(folder_ / "sub");
  const Status folder = read(locate_file("sub", folder_));
  ASSERT_TRUE(folder.fatal());
  EXPECT_EQ(folder.failure().number, kReadRefused);
  EXPECT_EQ(folder.failure().operation, kOpRead);
}

TEST_F(DataFileReaderTest, StartPassStopsAtTheFirstLineAfterTheHeader) {
  struct Case {
    std::string text;
    std::string_view first_line;  // what a read of one line then gives
  };
  const Case cases[] = {
      {"# a\n\"b\n 1 2\n", " 1 2"}, {"#\n\n#x\n", ""},     {"*\r\n!\r\n5 6\r\n", "5 6"},
      {"!a\n#b\n", "(end)"},        {"#a\n\x1a", "(end)"}, {"\x1a#\n", "\x1a#"},
  };
  for (const Case& c : cases) {
    const StatusOr<DataFile> data = open_data_file(write(c.text), platform_);
    ASSERT_TRUE(data.ok());
    StatusOr<DataPass> pass = start_pass(data.value());
    ASSERT_TRUE(pass.ok());
    char line[20];
    const int64_t got = pass.value().reader().read_line(line, sizeof line);
    const std::string shown = got < 0 ? "(end)" : std::string(line, static_cast<std::size_t>(got));
    EXPECT_EQ(shown, c.first_line) << c.text;
  }
}

// Every pass sets the one opening back to its start; where that fails the
// pass would read on from where the last one stopped, so the run stops.
TEST_F(DataFileReaderTest, RewindThatFailsStopsThePass) {
  auto file = std::make_shared<BufferFile>("1 2\n");
  file->refuse_seeks(ESPIPE);
  const Status s = count(DataFile{"data.dat", file});
  ASSERT_TRUE(s.fatal());
  EXPECT_EQ(s.failure().number, kReadRefused);
  EXPECT_EQ(s.failure().operation, kOpRewind);
  EXPECT_EQ(s.failure().file_name, "data.dat");
}

// The data file is opened once: a name that stands for another file after
// the opening changes nothing the passes read.
TEST_F(DataFileReaderTest, PassesReadTheOneOpening) {
  const StatusOr<DataFile> data = open_data_file(write("1 2 3\n4 5 6\n"), platform_);
  ASSERT_TRUE(data.ok());
  fs::rename(folder_ / "data.dat", folder_ / "moved.dat");
  write_file(folder_ / "data.dat", "7\n");
  ASSERT_TRUE(count(data.value()).ok());
  EXPECT_EQ(counts_.row_count, 2);
  EXPECT_EQ(counts_.column_count, 3);
}

// `count` lines of `line`, made as they are read, so that a file of more
// rows than any test would write costs no memory.
class GeneratedLines : public File {
 public:
  GeneratedLines(std::string line, std::uint64_t count)
      : line_(std::move(line)), size_(line_.size() * count) {}
  Transfer read(std::span<char> buffer) override {
    std::size_t count = 0;
    while (count < buffer.size() && position_ < size_) {
      buffer[count++] = line_[position_++ % line_.size()];
    }
    return {count, 0};
  }
  Transfer write_all(std::string_view) override { return {0, EBADF}; }
  int seek_to_start() override {
    position_ = 0;
    return 0;
  }
  int truncate() override { return EBADF; }
  FileIdentity identity() override { return FileIdentity{0, FileKind::kRegular}; }
  bool is_terminal() override { return false; }
  int close() override { return 0; }

 private:
  std::string line_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;
};

// The count goes on to the end of the file and never wraps: a count that
// wrapped would pass for a small one, and a file of too many rows would be
// plotted as an empty page. The program counts in 64 bits, which no file
// reaches; a 16-bit count shows the same end with 65,537 rows.
TEST_F(DataFileReaderTest, RowCountStaysAtItsLargestValue) {
  static_assert(std::numeric_limits<RowCount>::max() >= (std::int64_t{1} << 62));
  constexpr std::int64_t kMost = std::numeric_limits<std::int16_t>::max();
  struct Case {
    std::uint64_t lines;
    std::int64_t counted;
  };
  const Case cases[] = {
      {3001, 3001}, {kMost, kMost}, {kMost + 1, kMost}, {kMost + 3002, kMost}, {65537, kMost},
  };
  for (const Case& c : cases) {
    const DataFile data{"data.dat", std::make_shared<GeneratedLines>("1\n", c.lines)};
    const StatusOr<std::int16_t> counted = count_data_rows<std::int16_t>(data);
    ASSERT_TRUE(counted.ok()) << c.lines;
    EXPECT_EQ(counted.value(), c.counted) << c.lines << " lines";
  }
}

// Every row's first value is judged, also past the row limit: a bad value
// in row 5000 is its own report, not the stop for too many rows.
TEST_F(DataFileReaderTest, RowsPastTheLimitAreJudged) {
  std::string text;
  for (int i = 1; i <= 5010; ++i) text += i == 5000 ? "1.5x 2\n" : "1 2\n";
  const Status s = read(write(text));
  ASSERT_TRUE(s.fatal());
  EXPECT_EQ(io_failure_report(s.failure()),
            "\r\nrun-time error F6103: READ(data.dat)\r\n- invalid REAL\r\n");
}

#ifndef _WIN32
// A data file that can be read only once is copied up to the platform's
// limit: a FIFO of exactly the limit is read whole, an endless device is
// refused with F6701 once it gives one byte more.
TEST_F(DataFileReaderTest, CopyOfAFileReadOnceTakesAtMostTheLimit) {
  if (!kThreads) GTEST_SKIP() << "the FIFO's writer needs a thread, which node's build lacks";
  platform_.set_settings(PlatformSettings{8});
  const fs::path fifo = folder_ / "pipe.dat";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << "1 2\n3 4\n"; });
  const Status s = read(locate_file("pipe.dat", folder_));
  writer.join();
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(counts_.row_count, 2);
  EXPECT_EQ(counts_.column_count, 2);

  fs::create_symlink("/dev/zero", folder_ / "zero.dat");
  const Status endless = read(locate_file("zero.dat", folder_));
  ASSERT_TRUE(endless.fatal());
  EXPECT_EQ(io_failure_report(endless.failure()),
            "\r\nrun-time error F6701: READ(zero.dat)\r\n- data larger than 8 bytes\r\n");
}

// The copy is made without a name in the temporary folder; when that
// folder is missing, the report names the folder, not the data file.
TEST_F(DataFileReaderTest, CopyInAMissingTemporaryFolderNamesTheFolder) {
  fs::create_symlink("/dev/zero", folder_ / "zero.dat");
  const ScopedTmpdir tmpdir(folder_ / "missing");
  const Status s = read(locate_file("zero.dat", folder_));
  ASSERT_TRUE(s.fatal());
  EXPECT_EQ(io_failure_report(s.failure()), "\r\nrun-time error F6420: OPEN(" +
                                                (folder_ / "missing").string() +
                                                ")\r\n- No such file or directory\r\n");
}
#endif

}  // namespace
}  // namespace lpplot
