#include "core/data_file_diagnosis.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/buffer_platform.h"

namespace lpplot {
namespace {

// The X column read again as the reading reads it: rows of `width` values
// that run over line ends, null values and slashes that keep the value
// before, repeats, and "1*" with its value after blanks.
TEST(ColumnValuesAsDoubles, FollowTheReadsOfTheRows) {
  struct Case {
    const char* name;
    std::string text;
    int32_t width;
    int64_t rows;
    int32_t column;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"one row a line",
       "# t v\n1700000000 1\n1700000001.5 2\n",
       2,
       2,
       1,
       {1700000000.0, 1700000001.5}},
      {"the second column", "1 10\n2 20.25\n3 30\n", 2, 3, 2, {10.0, 20.25, 30.0}},
      {"a row over two lines", "1\n5\n2 6\n", 2, 2, 2, {5.0, 6.0}},
      {"null values and a slash keep the value before",
       "7 1\n,2\n/\n8,3\n",
       2,
       4,
       1,
       {7.0, 7.0, 7.0, 8.0}},
      {"repeats", "2*4.5\n3 1*  9\n", 2, 2, 2, {4.5, 9.0}},
      {"rows past the count are not read", "1 1\n2 2\n3 3\n", 2, 2, 1, {1.0, 2.0}},
      {"the text runs out", "1 1\n", 2, 3, 1, {1.0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(column_values_as_doubles(c.text, c.width, c.rows, c.column), c.expected) << c.name;
  }
}

// A value that stops the reading, where it stands: the count of the rows
// judges the first value of each line, the rows every value.
TEST(FindUnreadableValue, NamesTheLineAndThePosition) {
  struct Case {
    const char* name;
    std::string text;
    int32_t width;
    std::optional<int64_t> line;
    int32_t position;
    const char* value;
  };
  const Case cases[] = {
      {"a title over the numbers", "t v\n1 2\n", 2, 1, 1, "t"},
      {"a later value of a row", "# c\n1 2\n3 x4\n", 2, 3, 2, "x4"},
      {"the value after 1* and blanks", "1 1* abc\n", 2, 1, 2, "abc"},
      {"every value readable", "1 1* 5\n2,3\n", 2, std::nullopt, 0, ""},
  };
  for (const Case& c : cases) {
    const std::optional<ValueSpot> spot = find_unreadable_value(c.text, c.width);
    ASSERT_EQ(spot.has_value(), c.line.has_value()) << c.name;
    if (!spot) continue;
    EXPECT_EQ(spot->line, *c.line) << c.name;
    EXPECT_EQ(spot->position, c.position) << c.name;
    EXPECT_EQ(spot->text, c.value) << c.name;
  }
}

// The text read again from the start of the run's opening, wherever a pass
// left it, and no more of it than the hints ever look at.
TEST(DataFileText, ReadsFromTheStartUpToItsLimit) {
  auto file = std::make_shared<BufferFile>("1 2\n3 4\n");
  std::array<char, 3> taken{};
  ASSERT_EQ(file->read(taken).count, 3u);
  EXPECT_EQ(data_file_text(DataFile{"d.dat", file}), "1 2\n3 4\n");

  file->set_contents(std::string(kDiagnosedText + 10, '7'));
  EXPECT_EQ(data_file_text(DataFile{"d.dat", file}), std::string(kDiagnosedText, '7'));
}

}  // namespace
}  // namespace lpplot
