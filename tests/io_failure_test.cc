#include "base/io_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "base/buffer_platform.h"

namespace lpplot {
namespace {

TEST(ReportIoFailure, WritesTheReportByteForByte) {
  struct Case {
    IoFailure failure;
    const char* expected;
  };
  const Case cases[] = {
      {io_failure(kInvalidReal, kOpRead, "data.dat"),
       "\r\nrun-time error F6103: READ(data.dat)\r\n- invalid REAL\r\n"},
      {open_failure("missing.dat", ENOENT),
       "\r\nrun-time error F6416: OPEN(missing.dat)\r\n- file not found\r\n"},
      {io_failure(kEndOfFile, kOpRead, "CON"),
       "\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n"},
      {IoFailure{6600, kOpWrite, "out.txt", "", ""},
       "\r\nrun-time error F6600: WRITE(out.txt)\r\n\r\n"},
      {write_failure("CON", ENOSPC),
       "\r\nrun-time error F6600: WRITE(CON)\r\n- No space left on device\r\n"},
      {open_failure("ro", EACCES), "\r\nrun-time error F6420: OPEN(ro)\r\n- Permission denied\r\n"},
  };
  for (const Case& c : cases) {
    BufferFile err;
    report_io_failure(err, c.failure);
    EXPECT_EQ(err.writes(), std::vector<std::string>{c.expected}) << c.failure.file_name;
  }
}

TEST(ReportIoFailure, ShowsEveryControlCharacterOfTheNameAsAQuestionMark) {
  // A name with CR LF in it must not forge a report line of its own; bytes
  // from 0x80 up are not control characters and stay.
  std::string name = "a\r\nrun-time error F6000: OPEN(b)\t";
  name += '\x7f';
  name += '\x01';
  name += "\xe9.dat";
  BufferFile err;
  report_io_failure(err, io_failure(kFileNotFound, kOpOpen, name));
  EXPECT_EQ(err.written(),
            "\r\nrun-time error F6416: OPEN(a??run-time error F6000: OPEN(b)???\xe9.dat)\r\n"
            "- file not found\r\n");
}

TEST(ReportOutOfMemory, WritesTheReportOfAReadOfTheDataFile) {
  BufferFile err;
  report_out_of_memory(err, "da\nta.dat");
  EXPECT_EQ(err.writes(),
            std::vector<std::string>{
                "\r\nrun-time error F6700: READ(da?ta.dat)\r\n- not enough memory\r\n"});
  EXPECT_EQ(err.written(), io_failure_report(io_failure(kOutOfMemory, kOpRead, "da\nta.dat")));

  // A name longer than the report's buffer still gives the whole report.
  const std::string long_name(2000, 'n');
  BufferFile long_err;
  report_out_of_memory(long_err, long_name);
  EXPECT_EQ(long_err.written(), io_failure_report(io_failure(kOutOfMemory, kOpRead, long_name)));
}

// --lf: every CR LF of a report is a lone LF; a lone CR stays what it is.
TEST(LineEnds, EveryCrLfBecomesALoneLf) {
  struct Case {
    const char* bytes;
    const char* expected;
  };
  const Case cases[] = {
      {"\r\n", "\n"},
      {"a\r\nb\r\n", "a\nb\n"},
      {"\r\n\r\n", "\n\n"},
      {"\r\n\f\b \r", "\n\f\b \r"},
      {"\ra\n\r", "\ra\n\r"},
      {"\r\r\n", "\r\n"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(with_line_ends(c.bytes, LineEnds::kLf), c.expected) << c.bytes;
    EXPECT_EQ(with_line_ends(c.bytes, LineEnds::kCrLf), c.bytes) << c.bytes;
  }

  BufferFile err;
  report_io_failure(err, io_failure(kFileNotFound, kOpOpen, "a.dat"), LineEnds::kLf);
  EXPECT_EQ(err.written(), "\nrun-time error F6416: OPEN(a.dat)\n- file not found\n");
  BufferFile memory_err;
  report_out_of_memory(memory_err, "a.dat", LineEnds::kLf);
  EXPECT_EQ(memory_err.written(), "\nrun-time error F6700: READ(a.dat)\n- not enough memory\n");
}

// The report of a copy past its limit names the limit: the program's own
// of 1 GiB as "1 GiB", a test's small one in bytes.
TEST(TooLargeFailure, NamesTheLimit) {
  EXPECT_EQ(io_failure_report(too_large_failure("CON", uint64_t{1} << 30)),
            "\r\nrun-time error F6701: READ(CON)\r\n- data larger than 1 GiB\r\n");
  EXPECT_EQ(too_large_failure("zero.dat", uint64_t{3} << 30).message, "data larger than 3 GiB");
  EXPECT_EQ(too_large_failure("zero.dat", (uint64_t{1} << 30) + 1).message,
            "data larger than 1073741825 bytes");
  EXPECT_EQ(too_large_failure("zero.dat", 10).message, "data larger than 10 bytes");
}

TEST(StandardMessage, EveryTableNumberHasItsText) {
  EXPECT_EQ(standard_message(kReadRefused), "file not open for reading or file locked");
  EXPECT_EQ(standard_message(kRealOverflow), "REAL math overflow");
  EXPECT_EQ(standard_message(kInvalidNumber), "invalid number in input");
  EXPECT_EQ(standard_message(kRepeatNotPositive), "positive integer expected in repeat field");
  EXPECT_EQ(standard_message(kMultipleRepeat), "multiple repeat field");
  EXPECT_EQ(standard_message(kWriteFailed), "");
}

}  // namespace
}  // namespace lpplot
