#include "core/table_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "base/memory_platform.h"
#include "base/working_storage.h"

namespace lpplot {
namespace {

// A value right-aligned in its 15-character field.
std::string field(const std::string& text) { return std::string(15 - text.size(), ' ') + text; }

struct Point {
  float x;
  std::vector<float> y;
};

// The records list_table writes for `points`, on a plain destination, which
// keeps every record whole and ends each with CR LF.
std::string listed(const std::vector<Point>& points, int32_t y_count, int32_t row_count) {
  auto w = std::make_unique<WorkingStorage>();
  for (std::size_t i = 0; i < points.size(); ++i) {
    w->XValues[i] = points[i].x;
    for (std::size_t k = 0; k < points[i].y.size(); ++k) w->DataMatrix[i * 10 + k] = points[i].y[k];
  }
  MemoryFile out;
  OutputDestination plain;
  plain.kind = RecordKind::kPlain;
  plain.stream = &out;
  EXPECT_TRUE(list_table(row_count, y_count, w->XValues, w->DataMatrix, plain).ok());
  return out.written();
}

TEST(ListTable, OneStatementPerPoint) {
  struct Case {
    const char* name;
    std::vector<Point> points;
    int32_t y_count;
    int32_t row_count;
    std::string expected;
  };
  const std::vector<float> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const Case cases[] = {
      {"one Y column",
       {{1, {2.5f}}, {2, {-0.5f}}},
       1,
       2,
       " " + field("1.000000") + " " + field("2.500000") + "\r\n" +  //
           " " + field("2.000000") + " " + field("-5.000000E-01") + "\r\n"},
      {"three Y columns fill one record",
       {{0, {1e7f, 9999999, -1234567}}},
       3,
       1,
       " " + field("0.000000E+00") + " " + field("1.000000E+07") + " " + field("9999999.000000") +
           " " + field("-1234567.000000") + "\r\n"},
      {"four Y columns take two records",
       {{1, {2, 3, 4, 5}}, {6, {7, 8, 9, 10}}},
       4,
       2,
       " " + field("1.000000") + " " + field("2.000000") + " " + field("3.000000") + " " +
           field("4.000000") + "\r\n" + " " + field("5.000000") + "\r\n" + " " + field("6.000000") +
           " " + field("7.000000") + " " + field("8.000000") + " " + field("9.000000") + "\r\n" +
           " " + field("10.000000") + "\r\n"},
      {"ten Y columns take three records",
       {{0.25f, ten}},
       10,
       1,
       " " + field("2.500000E-01") + " " + field("1.000000") + " " + field("2.000000") + " " +
           field("3.000000") + "\r\n" + " " + field("4.000000") + " " + field("5.000000") + " " +
           field("6.000000") + " " + field("7.000000") + "\r\n" + " " + field("8.000000") + " " +
           field("9.000000") + " " + field("10.000000") + "\r\n"},
      {"negative zero prints as zero",
       {{-0.0f, {-0.0f}}},
       1,
       1,
       " " + field("0.000000E+00") + " " + field("0.000000E+00") + "\r\n"},
      {"only the first RowCount points",
       {{1, {2}}, {3, {4}}},
       1,
       1,
       " " + field("1.000000") + " " + field("2.000000") + "\r\n"},
      {"no points", {{1, {2}}}, 1, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(listed(c.points, c.y_count, c.row_count), c.expected) << c.name;
  }
}

// Enough points that their records are handed over in several parts: every
// point still takes its three records, in order, on either kind of
// destination.
TEST(ListTable, ManyPointsInOrderOnBothKindsOfDestination) {
  constexpr int32_t kPoints = 500;
  auto w = std::make_unique<WorkingStorage>();
  std::string plain_expected, console_expected;
  for (int32_t i = 0; i < kPoints; ++i) {
    w->XValues[i] = static_cast<float>(i + 1);
    std::string records = " " + field(std::to_string(i + 1) + ".000000");
    for (int k = 0; k < 10; ++k) {
      w->DataMatrix[i * 10 + k] = static_cast<float>(-k);
      const std::string text = k == 0 ? "0.000000E+00" : "-" + std::to_string(k) + ".000000";
      records += (k == 3 || k == 7 ? "\r\n " : " ") + field(text);
    }
    plain_expected += records + "\r\n";
    // The console drops the first character of each record and ends a line
    // when the next record begins.
    for (std::size_t start = 0; start < records.size();) {
      const std::size_t end = std::min(records.find("\r\n", start), records.size());
      if (!console_expected.empty()) console_expected += "\r\n";
      console_expected += records.substr(start + 1, end - start - 1);
      start = end + 2;
    }
  }
  const int32_t y_count = 10;

  MemoryFile plain_out;
  OutputDestination plain;
  plain.kind = RecordKind::kPlain;
  plain.stream = &plain_out;
  ASSERT_TRUE(list_table(kPoints, y_count, w->XValues, w->DataMatrix, plain).ok());
  EXPECT_EQ(plain_out.written(), plain_expected);

  MemoryFile console_out;
  OutputDestination console;
  console.stream = &console_out;
  ASSERT_TRUE(list_table(kPoints, y_count, w->XValues, w->DataMatrix, console).ok());
  EXPECT_EQ(console_out.written(), console_expected);
}

// On the console each point's statement (its record without the leading
// blank) is a write of its own, so a refused write ends the table at the
// point it belongs to.
TEST(ListTable, ConsoleTakesOneWritePerPoint) {
  auto w = std::make_unique<WorkingStorage>();
  for (int i = 0; i < 3; ++i) {
    w->XValues[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
    w->DataMatrix[static_cast<std::size_t>(i) * 10] = 0.5f;
  }
  const std::string y = " " + field("5.000000E-01");
  for (const std::size_t refused_from : {std::size_t{3}, std::size_t{1}}) {
    MemoryPlatform platform;
    platform.output().refuse_writes(refused_from, EIO);
    Destinations d(platform);
    const Status s = list_table(3, 1, w->XValues, w->DataMatrix, d.console);
    const std::vector<std::string> all = {field("1.000000") + y, "\r\n" + field("2.000000") + y,
                                          "\r\n" + field("3.000000") + y};
    EXPECT_EQ(platform.output().writes(),
              std::vector<std::string>(all.begin(), all.begin() + refused_from));
    EXPECT_EQ(s.fatal(), refused_from < 3);
  }
}

}  // namespace
}  // namespace lpplot
