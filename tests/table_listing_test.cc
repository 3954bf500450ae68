#include "core/table_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "base/buffer_platform.h"
#include "base/run_values.h"
#include "record_io/output_destination.h"
#include "support/run_values_builder.h"

namespace lpplot {
namespace {

// A value right-aligned in its 15-character field, after the blank that
// separates it from the one before. Built by appending: g++ 12 at -O2 warns
// falsely (-Wrestrict) about a literal added before a temporary string.
std::string field(const std::string& text) {
  return std::string(16 - text.size(), ' ').append(text);
}

struct Point {
  float x;
  std::vector<float> y;
};

// The records list_table writes for `points`, on a plain destination, which
// keeps every record whole and ends each with CR LF.
std::string listed(const std::vector<Point>& points, int32_t y_count, int32_t row_count) {
  // The points as curves, a Y value a point leaves out being 0.
  std::vector<float> xs;
  std::vector<std::vector<float>> curves;
  for (const Point& point : points) {
    xs.push_back(point.x);
    if (curves.size() < point.y.size()) curves.resize(point.y.size());
  }
  for (std::size_t k = 0; k < curves.size(); ++k) {
    for (const Point& point : points) curves[k].push_back(k < point.y.size() ? point.y[k] : 0);
  }
  const RunValuesPtr values = run_values_of(xs, curves);
  values->set_point_count(row_count);
  values->set_curve_count(y_count);
  BufferFile out;
  OutputDestination plain = OutputDestination::on_stream("out", out, RecordKind::kPlain);
  EXPECT_TRUE(list_table(*values, plain).ok());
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
       field("1.000000") + field("2.500000") + "\r\n" +  //
           field("2.000000") + field("-5.000000E-01") + "\r\n"},
      {"three Y columns fill one record",
       {{0, {1e7f, 9999999, -1234567}}},
       3,
       1,
       field("0.000000E+00") + field("1.000000E+07") + field("9999999.000000") +
           field("-1234567.000000") + "\r\n"},
      {"four Y columns take two records",
       {{1, {2, 3, 4, 5}}, {6, {7, 8, 9, 10}}},
       4,
       2,
       field("1.000000") + field("2.000000") + field("3.000000") + field("4.000000") + "\r\n" +
           field("5.000000") + "\r\n" + field("6.000000") + field("7.000000") + field("8.000000") +
           field("9.000000") + "\r\n" + field("10.000000") + "\r\n"},
      {"ten Y columns take three records",
       {{0.25f, ten}},
       10,
       1,
       field("2.500000E-01") + field("1.000000") + field("2.000000") + field("3.000000") + "\r\n" +
           field("4.000000") + field("5.000000") + field("6.000000") + field("7.000000") + "\r\n" +
           field("8.000000") + field("9.000000") + field("10.000000") + "\r\n"},
      {"negative zero prints as zero",
       {{-0.0f, {-0.0f}}},
       1,
       1,
       field("0.000000E+00") + field("0.000000E+00") + "\r\n"},
      {"only the first point_count points",
       {{1, {2}}, {3, {4}}},
       1,
       1,
       field("1.000000") + field("2.000000") + "\r\n"},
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
  const RunValuesPtr values = new_run_values();
  values->set_point_count(kPoints);
  values->set_curve_count(kCurveCapacity);
  std::string plain_expected, console_expected;
  for (int32_t i = 0; i < kPoints; ++i) {
    values->x(i + 1) = static_cast<float>(i + 1);
    std::string records = field(std::to_string(i + 1) + ".000000");
    for (int k = 0; k < 10; ++k) {
      values->y(k + 1, i + 1) = static_cast<float>(-k);
      if (k == 3 || k == 7) records += "\r\n";
      records += field(k == 0 ? "0.000000E+00" : std::to_string(-k) + ".000000");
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

  BufferFile plain_out;
  OutputDestination plain = OutputDestination::on_stream("out", plain_out, RecordKind::kPlain);
  ASSERT_TRUE(list_table(*values, plain).ok());
  EXPECT_EQ(plain_out.written(), plain_expected);

  BufferFile console_out;
  OutputDestination console = OutputDestination::on_stream("CON", console_out);
  ASSERT_TRUE(list_table(*values, console).ok());
  EXPECT_EQ(console_out.written(), console_expected);

  // Written point by point, the table is the same, write for write.
  for (const BufferFile* held : {&plain_out, &console_out}) {
    BufferFile out;
    OutputDestination destination = OutputDestination::on_stream(
        "out", out, held == &plain_out ? RecordKind::kPlain : RecordKind::kCarriageControl);
    TableWriter writer(10, destination);
    for (int32_t i = 1; i <= kPoints; ++i) {
      ASSERT_TRUE(writer.add(values->x(i), values->point_y_values(i)).ok());
    }
    ASSERT_TRUE(writer.finish().ok());
    EXPECT_EQ(out.writes(), held->writes());
  }
}

// On the console each point's statement (its record without the leading
// blank) is a write of its own, so a refused write ends the table at the
// point it belongs to.
TEST(ListTable, ConsoleTakesOneWritePerPoint) {
  const RunValuesPtr values = new_run_values();
  values->set_point_count(3);
  values->set_curve_count(1);
  for (int32_t i = 1; i <= 3; ++i) {
    values->x(i) = static_cast<float>(i);
    values->y(1, i) = 0.5f;
  }
  // The console leaves out the blank of the carriage-control position.
  const std::string y = field("5.000000E-01");
  for (const std::size_t refused_from : {std::size_t{3}, std::size_t{1}}) {
    BufferPlatform platform;
    platform.output().refuse_writes(refused_from, EIO);
    Destinations d(platform);
    const Status s = list_table(*values, d.console);
    const std::vector<std::string> all = {field("1.000000").substr(1) + y,
                                          "\r\n" + field("2.000000").substr(1) + y,
                                          "\r\n" + field("3.000000").substr(1) + y};
    EXPECT_EQ(platform.output().writes(),
              std::vector<std::string>(all.begin(), all.begin() + refused_from));
    EXPECT_EQ(s.fatal(), refused_from < 3);
  }
}

}  // namespace
}  // namespace lpplot
