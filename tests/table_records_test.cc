#include "record_io/table_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/buffer_platform.h"
#include "record_io/output_destination.h"

namespace lpplot {
namespace {

TEST(FreeFormat, FiveValuesMakeTwoRecords) {
  BufferPlatform platform;
  Destinations d(platform);
  // A plain console shows every record whole.
  d.console = OutputDestination::on_stream("CON", platform.output(), RecordKind::kPlain);
  const float values[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
  ASSERT_TRUE(write_free_format(d.console, values).ok());
  EXPECT_EQ(platform.output().written(),
            "        1.000000        2.000000        3.000000        4.000000\r\n"
            "        5.000000\r\n");
}

TEST(FreeFormat, LongStatementFillsRecordsOfFour) {
  BufferPlatform platform;
  Destinations d(platform);
  d.console = OutputDestination::on_stream("CON", platform.output(), RecordKind::kPlain);
  const std::vector<float> values(70, 1.0f);  // more than a statement built on the stack
  ASSERT_TRUE(write_free_format(d.console, values).ok());
  const std::string value = "        1.000000";  // a blank and the 15-column field
  const std::string full = value + value + value + value + "\r\n";
  std::string expected;
  for (int r = 0; r < 17; ++r) expected += full;
  expected += value + value + "\r\n";
  EXPECT_EQ(platform.output().written(), expected);
  EXPECT_EQ(free_format_length(values.size()), expected.size());
}

// The records of a statement formed into a buffer are the ones a plain
// destination receives, and their length is the one announced.
TEST(FreeFormat, RecordsInABufferAreThoseWritten) {
  const std::vector<float> values = {0.5f, 1.5f, -2.0f, 3.0f, 4.0f, 5.0f};
  std::string formed(free_format_length(values.size()), '\0');
  EXPECT_EQ(put_free_format_records(values, formed.data()), formed.size());
  BufferFile out;
  OutputDestination plain = OutputDestination::on_stream("out", out, RecordKind::kPlain);
  ASSERT_TRUE(write_free_format(plain, values).ok());
  EXPECT_EQ(out.written(), formed);
  EXPECT_EQ(formed.substr(0, 32), "    5.000000E-01        1.500000");
}

}  // namespace
}  // namespace lpplot
