#include "base/io_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/memory_platform.h"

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
      {IoFailure{6600, kOpWrite, "out.txt", ""},
       "\r\nrun-time error F6600: WRITE(out.txt)\r\n\r\n"},
      {write_failure("CON", ENOSPC),
       "\r\nrun-time error F6600: WRITE(CON)\r\n- No space left on device\r\n"},
      {open_failure("ro", EACCES), "\r\nrun-time error F6420: OPEN(ro)\r\n- Permission denied\r\n"},
  };
  for (const Case& c : cases) {
    MemoryFile err;
    report_io_failure(err, c.failure);
    EXPECT_EQ(err.writes(), std::vector<std::string>{c.expected}) << c.failure.file_name;
  }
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
