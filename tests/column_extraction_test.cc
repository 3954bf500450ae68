#include "core/column_extraction.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/buffer_platform.h"
#include "base/io_failure.h"
#include "base/run_values.h"
#include "base/status_or.h"
#include "support/scratch_folder.h"

namespace lpplot {
namespace {

namespace fs = std::filesystem;

class ColumnExtractionTest : public ScratchFolderTest {
 protected:
  // Extracts from `text` into fresh values, as the driver would after a
  // count of `rows` rows and `columns` values per row.
  // `first_row` stands for the values the count took from the first line.
  Status extract(std::string_view text, int32_t rows, int32_t columns, int32_t x_column,
                 std::vector<int32_t> y, int32_t curve_column = 0,
                 const RowBuffer& first_row = RowBuffer{}) {
    write_file(folder_ / "data.dat", text);
    values_.reset();
    PlotRequest request;
    request.x_column = x_column;
    request.curve_column = curve_column;
    request.y_columns = {};
    for (std::size_t k = 0; k < y.size(); ++k) request.y_columns[k] = y[k];
    request.y_count = static_cast<int32_t>(y.size());
    const StatusOr<DataFile> data = open_data_file(locate_file("data.dat", folder_), platform_);
    if (!data.ok()) return data.status();
    StatusOr<RunValuesPtr> extracted =
        extract_columns(data.value(), DataFileCounts{rows, columns, first_row}, request);
    if (!extracted.ok()) return extracted.status();
    values_ = std::move(extracted.value());
    return Status::Ok();
  }

  std::vector<float> xs(int n) const {
    std::vector<float> v;
    for (int i = 1; i <= n; ++i) v.push_back(values_->x(i));
    return v;
  }
  // Y(k, 1..n).
  std::vector<float> ys(int k, int n) const {
    std::vector<float> v;
    for (int i = 1; i <= n; ++i) v.push_back(values_->y(k, i));
    return v;
  }
  std::vector<float> keys(int n) const {
    std::vector<float> v;
    for (int i = 1; i <= n; ++i) v.push_back(values_->curve_key(i));
    return v;
  }

  BufferPlatform platform_;
  RunValuesPtr values_;
};

using Values = std::vector<float>;

TEST_F(ColumnExtractionTest, ChosenColumnsOfEveryRow) {
  ASSERT_TRUE(extract("1 10 100\n2 20 200\n", 2, 3, 1, {2, 3}).ok());
  EXPECT_EQ(xs(2), (Values{1, 2}));
  EXPECT_EQ(ys(1, 2), (Values{10, 20}));
  EXPECT_EQ(ys(2, 2), (Values{100, 200}));
  EXPECT_EQ(ys(3, 2), (Values{0, 0}));  // slots beyond y_count are not written

  // X from the row number; one column chosen twice; a curve column; the
  // header and blank lines are not rows.
  ASSERT_TRUE(extract("# h\n7 8 9\n\n4 5 6\n  \n1 2 3\n", 3, 3, 0, {3, 3}, 1).ok());
  EXPECT_EQ(xs(3), (Values{1, 2, 3}));
  EXPECT_EQ(ys(1, 3), (Values{9, 6, 3}));
  EXPECT_EQ(ys(2, 3), (Values{9, 6, 3}));
  EXPECT_EQ(keys(3), (Values{7, 4, 1}));
}

TEST_F(ColumnExtractionTest, RowBufferCarriesOverBetweenRows) {
  // A null value, and a slash that ends a row early, leave the previous
  // row's value in the column; extra values are ignored.
  ASSERT_TRUE(extract("1 2 3\n5,,7\n8/\n4 5 6 99 98\n", 4, 3, 1, {2, 3}).ok());
  EXPECT_EQ(xs(4), (Values{1, 5, 8, 4}));
  EXPECT_EQ(ys(1, 4), (Values{2, 2, 2, 5}));
  EXPECT_EQ(ys(2, 4), (Values{3, 7, 7, 6}));

  // A short row takes its missing values from the next line, so a third
  // row then runs out of lines.
  ASSERT_TRUE(extract("1 2 3\n4 5\n6 7 8\n", 2, 3, 1, {2, 3}).ok());
  EXPECT_EQ(xs(2), (Values{1, 4}));
  EXPECT_EQ(ys(2, 2), (Values{3, 6}));
  const Status s = extract("1 2 3\n4 5\n6 7 8\n", 3, 3, 1, {2, 3});
  ASSERT_TRUE(s.fatal());
  EXPECT_EQ(s.failure().number, kEndOfFile);
  EXPECT_EQ(s.failure().operation, kOpRead);
}

TEST_F(ColumnExtractionTest, ColumnsNoReadFills) {
  // Columns beyond the column count read as the untouched 0, as do columns
  // outside the row altogether.
  ASSERT_TRUE(extract("1 2\n3 4\n", 2, 2, 1, {2, 3, 100, 101, 5000}, 101).ok());
  EXPECT_EQ(ys(1, 2), (Values{2, 4}));
  for (int k = 2; k <= 5; ++k) EXPECT_EQ(ys(k, 2), (Values{0, 0})) << k;
  EXPECT_EQ(keys(2), (Values{0, 0}));
  ASSERT_TRUE(extract("1 2\n", 1, 2, -3, {1}).ok());
  EXPECT_EQ(xs(1), (Values{0}));

  // With a column count of 0 every read passes over one line, whatever it holds.
  ASSERT_TRUE(extract("\nx y\n3 4\n", 2, 0, 0, {1, 2}).ok());
  EXPECT_EQ(xs(2), (Values{1, 2}));
  EXPECT_EQ(ys(1, 2), (Values{0, 0}));
}

TEST_F(ColumnExtractionTest, SideBySideColumnsAndColumnsNearlySo) {
  // Y columns side by side are copied as a block; columns that almost are
  // (one out of step, one descending, one running past the row) are not.
  const std::string_view rows = "1 2 3 4 5\n6 7 8 9 10\n";
  struct Case {
    std::vector<int32_t> y;
    std::vector<Values> expected;  // per curve, both rows
  };
  const Case cases[] = {
      {{2, 3, 4, 5}, {{2, 7}, {3, 8}, {4, 9}, {5, 10}}},
      {{2, 3, 5}, {{2, 7}, {3, 8}, {5, 10}}},
      {{3, 2}, {{3, 8}, {2, 7}}},
      {{4, 5, 6}, {{4, 9}, {5, 10}, {0, 0}}},
      {{99, 100, 101}, {{0, 0}, {0, 0}, {0, 0}}},
      {{0, 1}, {{0, 0}, {1, 6}}},
      // The largest column number: outside the row, and no overflow in the
      // test for columns side by side.
      {{INT32_MAX, 3}, {{0, 0}, {3, 8}}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(extract(rows, 2, 5, 1, c.y).ok());
    for (std::size_t k = 0; k < c.y.size(); ++k) {
      EXPECT_EQ(ys(static_cast<int>(k) + 1, 2), c.expected[k]) << c.y.front() << " curve " << k + 1;
    }
  }
}

TEST_F(ColumnExtractionTest, NothingForNoRows) {
  ASSERT_TRUE(extract("\n", 0, 0, 1, {2}).ok());
  EXPECT_EQ(xs(1), (Values{0}));
}

TEST_F(ColumnExtractionTest, EveryPointHasItsOwnSlots) {
  std::string text;
  for (int i = 1; i <= kPointCapacity; ++i) {
    for (int k = 0; k <= 10; ++k) text += std::to_string(i * 100 + k) + " ";
    text += "\n";
  }
  ASSERT_TRUE(extract(text, kPointCapacity, 11, 1, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}).ok());
  for (int i : {1, 2, 2999, 3000}) {
    EXPECT_EQ(values_->x(i), i * 100.0f) << i;
    for (int k = 1; k <= 10; ++k) {
      EXPECT_EQ(values_->y(k, i), i * 100.0f + k) << "point " << i << " curve " << k;
    }
  }
}

// The row the values are read into starts as the count left the first
// line, and a null value keeps what the row held: the first row's null
// takes the first line's value, the second row's the first row's.
TEST_F(ColumnExtractionTest, NullValuesKeepTheValueBefore) {
  RowBuffer first_row{};
  first_row[1] = 7;
  ASSERT_TRUE(extract("1,,3\n2/\n", 2, 3, 1, {2, 3}, 0, first_row).ok());
  EXPECT_EQ(ys(1, 2), (Values{7, 7}));
  EXPECT_EQ(ys(2, 2), (Values{3, 3}));
}

TEST_F(ColumnExtractionTest, ColumnsBetweenTheUsedOnesAreOnlyJudged) {
  // Columns 1 and 4 are used; 2 and 3 are judged, never stored, and a null
  // value in a used column keeps that column's value of the row before.
  ASSERT_TRUE(
      extract("1 2e38 3 4\n5 -6.5 7e-3,,\n9 1 1 12 junk after the row\n", 3, 4, 1, {4}).ok());
  EXPECT_EQ(xs(3), (Values{1, 5, 9}));
  EXPECT_EQ(ys(1, 3), (Values{4, 4, 12}));
}

TEST_F(ColumnExtractionTest, FailuresOfARow) {
  struct Case {
    std::string_view text;
    int number;
  };
  const Case cases[] = {
      {"1 2\n3 x\n", kInvalidReal},       {"1 2\n3 4e38\n", kRealOverflow},
      {"1 2\n3 '4'\n", kInvalidNumber},   {"1 2\n3 0*4\n", kRepeatNotPositive},
      {"1 2\n3 2*4*\n", kMultipleRepeat},
  };
  for (const Case& c : cases) {
    const Status s = extract(c.text, 2, 2, 1, {2});
    ASSERT_TRUE(s.fatal()) << c.text;
    EXPECT_EQ(s.failure().number, c.number) << c.text;
    EXPECT_EQ(s.failure().file_name, "data.dat");
  }
  // A column between the used ones is only judged, and fails alike; the
  // first failure of the row is the one reported.
  const Case between[] = {
      {"1 2 3 4\n5 x 7 8\n", kInvalidReal},
      {"1 2 3 4\n5 6 4e38 8\n", kRealOverflow},
      {"1 2 3 4\n5 1e99 x 8\n", kRealOverflow},
      {"1 2 3 4\n5 '6' 7 8\n", kInvalidNumber},
  };
  for (const Case& c : between) {
    const Status s = extract(c.text, 2, 4, 1, {4});
    ASSERT_TRUE(s.fatal()) << c.text;
    EXPECT_EQ(s.failure().number, c.number) << c.text;
  }
  fs::remove(folder_ / "data.dat");
  const Status missing = open_data_file(locate_file("data.dat", folder_), platform_).status();
  ASSERT_TRUE(missing.fatal());
  EXPECT_EQ(missing.failure().number, kFileNotFound);
}

}  // namespace
}  // namespace lpplot
