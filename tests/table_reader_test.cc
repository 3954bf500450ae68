/*
 * Feeds small and generated tables from memory to TableReader and compares the rows, header
 * choice, separator, summary and failure with what is expected. Text goes through memory_file into
 * a DataFile; read_pass drives one reader from start_pass to the end and gathers the outcome in a
 * Pass, which the tests inspect. read_all repeats that for several batch sizes over the same file,
 * so a pass has to begin at the file's start whatever was read before. Two randomized tests take
 * the general scan as the reference for the faster ways, and judge_field is also checked by
 * itself.
 */
#include "core/table_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/buffer_platform.h"
#include "base/io_failure.h"

namespace lpplot {
namespace {

using namespace std::literals;
using Rows = std::vector<std::vector<float>>;

// The file is held by a shared pointer, so readers made from copies of the result work on the same
// BufferFile. The name is the one that failure reports are expected to carry.
DataFile memory_file(std::string contents) {
  DataFile ref;
  ref.name = "t.csv";
  ref.file = std::make_shared<BufferFile>(std::move(contents));
  return ref;
}

// Every row of one pass, or the failure that ended it.
struct Pass {
  Rows rows;
  PassSummary summary;
  bool header = false;
  Separator separator = Separator::kSpace;
  // Stays as constructed, which the tests read as ok, unless the pass ends in kFailed.
  Status failure;
};

// The pass as next_row gives it, or, with `batch` rows at a time, as
// next_rows gives it; with `general`, every record read by the general scan.
Pass read_pass(const DataFile& file, const TableOptions& options, const std::vector<int32_t>& used,
               bool names_used, std::size_t batch, bool general = false) {
  // A fresh reader per call, so nothing learned in one pass, such as the separator or the header,
  // can leak into another.
  TableReader reader(file, options, used, names_used);
  if (general) reader.use_general_scan_only();
  Pass pass;
  // EXPECT and not ASSERT: a gtest ASSERT returns without a value, which a function returning a
  // Pass does not allow.
  EXPECT_TRUE(reader.start_pass().ok());
  const std::size_t width = used.size();
  // A batch of 0 stands for next_row, which still needs room for one row; hence the minimum of 1.
  // With two columns and a batch of 7 the buffer holds 14 values.
  std::vector<float> values(width * std::max<std::size_t>(batch, 1));
  for (RowRead last = RowRead::kRow; last == RowRead::kRow;) {
    std::size_t rows = 1;
    if (batch == 0) {
      last = reader.next_row(values);
      // A call to next_row that ends the pass delivers no row, so the old contents of the buffer
      // must not be copied.
      if (last != RowRead::kRow) rows = 0;
    } else {
      const RowsRead read = reader.next_rows(values, width);
      // Unlike next_row, a call to next_rows can hand over rows and report the end or a failure at
      // once. The rows are therefore copied below before the loop looks at `last`.
      rows = read.rows;
      last = read.last;
    }
    for (std::size_t r = 0; r < rows; ++r) {
      // Rows lie one after another in the buffer: with a width of 2, row 1 is the values at 2 and
      // 3.
      pass.rows.emplace_back(values.begin() + static_cast<std::ptrdiff_t>(r * width),
                             values.begin() + static_cast<std::ptrdiff_t>((r + 1) * width));
    }
    if (last == RowRead::kFailed) pass.failure = reader.failure();
  }
  // Asked only after the loop, so the counts cover the whole pass.
  pass.summary = reader.summary();
  pass.header = reader.has_header();
  pass.separator = reader.separator();
  return pass;
}

// The rows of two passes, their counts of rows and skipped rows, and the
// first fault they report are the same.
void expect_same_rows(const Pass& pass, const Pass& reference) {
  // An ASSERT leaves only this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to
  // stop as well.
  ASSERT_EQ(pass.rows, reference.rows);
  ASSERT_EQ(pass.summary.rows, reference.summary.rows);
  ASSERT_EQ(pass.summary.skipped, reference.summary.skipped);
  // Both must have a fault or both lack one before the optionals are dereferenced below.
  ASSERT_EQ(pass.summary.first_fault.has_value(), reference.summary.first_fault.has_value());
  if (reference.summary.first_fault) {
    ASSERT_EQ(describe_fault(*pass.summary.first_fault),
              describe_fault(*reference.summary.first_fault));
  }
}

// Every row of one pass, row by row; reading them some at a time must give
// the same rows, the same summary and the same failure.
Pass read_all(const DataFile& file, const TableOptions& options, const std::vector<int32_t>& used,
              bool names_used = false) {
  Pass pass = read_pass(file, options, used, names_used, 0);
  // A batch of 1 takes next_rows through single rows, 2 and 7 make small tables end within or at
  // the edge of a batch, and 64 holds the small tables whole.
  for (const std::size_t batch : {1, 2, 7, 64}) {
    const Pass batched = read_pass(file, options, used, names_used, batch);
    EXPECT_EQ(batched.rows, pass.rows) << batch;
    EXPECT_EQ(batched.summary.rows, pass.summary.rows) << batch;
    EXPECT_EQ(batched.summary.skipped, pass.summary.skipped) << batch;
    EXPECT_EQ(batched.failure.fatal(), pass.failure.fatal()) << batch;
    // The EXPECT above does not stop the loop, so both passes are checked again before their
    // failures are opened.
    if (pass.failure.fatal() && batched.failure.fatal()) {
      EXPECT_EQ(batched.failure.failure().note, pass.failure.failure().note) << batch;
    }
  }
  return pass;
}

// The last member is skip_invalid: false makes a row with a bad field end the pass instead of
// being left out.
TableOptions csv() { return TableOptions{Separator::kAuto, HeaderChoice::kDetect, false}; }
// The defaults split fields at runs of blanks and tabs and detect a header.
TableOptions blanks() { return TableOptions{}; }

struct RowsCase {
  std::string_view name;
  std::string text;
  TableOptions options;
  // Column numbers count from 1, and their order is the order of the values in a row: {3, 1, 3} on
  // "1 2 3" gives 3, 1, 3.
  std::vector<int32_t> used;
  Rows rows;
  bool header;
};

TEST(TableReaderTest, ReadsTheRowsOfEachKindOfFile) {
  // A header is detected from the used columns alone: in the df case column 1 is text, yet the
  // first row is data because columns 2 and 3 are numbers. In the case of a number and more in one
  // field, the leading "0,0" keeps the next row, whose "1.5E" is no number, from being taken for a
  // header; that row is then skipped, as are those with "12abc", "3 4" and "-.5e1x", leaving three
  // rows.
  const RowsCase cases[] = {
      {"python csv with a header",
       "t,sin\r\n0,1\r\n0.5,0.479\r\n",
       csv(),
       {1, 2},
       {{0, 1}, {0.5f, 0.479f}},
       true},
      {"quoted fields: separator, doubled quote, line end",
       "a,\"b,\"\"x\"\"\nc\",2\n\"1\",\" 2 \"\n",
       csv(),
       {1, 2},
       {{1, 2}},
       true},
      {"byte-order mark before the header",
       "\xEF\xBB\xBFx;y\n1;2,5\n",
       csv(),
       {1, 2},
       {{1, 2.5f}},
       true},
      {"semicolons and decimal commas without a header",
       "1;2,5\n-3,25;4\n",
       csv(),
       {1, 2},
       {{1, 2.5f}, {-3.25f, 4}},
       false},
      {"tab-separated, an empty first field", "\t7\t8\n", csv(), {2, 3}, {{7, 8}}, false},
      {"df -k: text columns never examined",
       "/dev/sda1 4096 2048 50% /\ntmpfs 100 0 0% /run\n",
       blanks(),
       {2, 3},
       {{4096, 2048}, {100, 0}},
       false},
      {"ps-like output with a header",
       "  PID TTY TIME CMD\n    1 ?   0:01 init\n",
       blanks(),
       {1},
       {{1}},
       true},
      {"comments and blank records inside",
       "# c\n1 2\n\n  # more\n \t \n3 4\n",
       blanks(),
       {2, 1},
       {{2, 1}, {4, 3}},
       false},
      {"CR-only line ends", "1,2\r3,4\r", csv(), {1, 2}, {{1, 2}, {3, 4}}, false},
      {"LF and CR LF mixed", "1,2\r\n3,4\n5,6", csv(), {2}, {{2}, {4}, {6}}, false},
      {"end marks at the very end", "1 2\n\x1A\x1A\0"s, blanks(), {1, 2}, {{1, 2}}, false},
      {"repeated and unordered columns", "1 2 3\n", blanks(), {3, 1, 3}, {{3, 1, 3}}, false},
      {"a comma is no decimal point in a comma file", "\"2,5\",1\n", csv(), {2}, {{1}}, false},
      // A number is read as its field's end is found; whatever follows it
      // in the field makes the field no number.
      {"a number and more in one field",
       "0,0\n1.5E,1\n12abc,2\n 3 , 4 \n3 4,5\n\t6\t,7\n-.5e1x,8\n",
       TableOptions{Separator::kAuto, HeaderChoice::kDetect, true},
       {1, 2},
       {{0, 0}, {3, 4}, {6, 7}},
       false},
      {"blanks around tab-separated numbers",
       "1\t 2 \t3\n",
       TableOptions{Separator::kTab, HeaderChoice::kDetect, false},
       {3, 2, 1},
       {{3, 2, 1}},
       false},
      {"a number's field ends at a blank between blank-split fields",
       "1 2x 3\n4\t5x\t6  \n7  8 9\n",
       blanks(),
       {3, 1},
       {{3, 1}, {6, 4}, {9, 7}},
       false},
      {"a quote mid-field is ordinary; text after the closing one stays",
       "a\"b,\"1\" \n",
       csv(),
       {2},
       {{1}},
       false},
      {"header forced, all numbers",
       "1,2\n3,4\n",
       TableOptions{Separator::kComma, HeaderChoice::kPresent, false},
       {1},
       {{3}},
       true},
      {"rows the fast way takes between rows it does not",
       "x,y\n1,2\n\"3\",4\n5,6\n# c\n7,8\r9,10\n11 , 12\n13,14\n,\n15,16,\"a\"\n17,18\n",
       TableOptions{Separator::kAuto, HeaderChoice::kDetect, true},
       {1, 2},
       {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}, {13, 14}, {15, 16}, {17, 18}},
       true},
      {"header refused: the first row is data",
       "1,2\n3,4\n",
       TableOptions{Separator::kComma, HeaderChoice::kAbsent, false},
       {1},
       {{1}, {3}},
       false},
  };
  for (const RowsCase& c : cases) {
    // Through read_all each case is read five ways: row by row and in four batch sizes.
    const Pass pass = read_all(memory_file(c.text), c.options, c.used);
    EXPECT_TRUE(pass.failure.ok()) << c.name;
    EXPECT_EQ(pass.rows, c.rows) << c.name;
    EXPECT_EQ(pass.header, c.header) << c.name;
  }
}

TEST(TableReaderTest, QuotedFieldsKeepSeparatorsQuotesAndLineEnds) {
  TableReader reader(memory_file("\"a,\"\"b\"\"\nc\" x ;2\n"), csv(), {1});
  // The fields can be asked for without start_pass. The doubled quotes become single ones, the
  // line end inside the quotes stays in the field, and " x" after the closing quote is kept while
  // the blank before the semicolon goes.
  const StatusOr<std::vector<std::string>> fields = reader.first_record_fields();
  ASSERT_TRUE(fields.ok());
  EXPECT_EQ(fields.value(), (std::vector<std::string>{"a,\"b\"\nc x", "2"}));
  EXPECT_EQ(reader.separator(), Separator::kSemicolon);
  // Blanks and tabs inside a field stay as they are; only those at its
  // ends go.
  TableReader inner(memory_file("a\t  b , \" c\td \"\t\n"),
                    TableOptions{Separator::kComma, HeaderChoice::kDetect, false}, {1});
  // The comma is given outright because under kAuto the tabs would win. Blanks just inside the
  // quotes are trimmed too, so " c\td " comes out as "c\td".
  const StatusOr<std::vector<std::string>> names = inner.first_record_fields();
  ASSERT_TRUE(names.ok());
  EXPECT_EQ(names.value(), (std::vector<std::string>{"a\t  b", "c\td"}));
}

TEST(TableReaderTest, AutoChoosesTabThenSemicolonThenComma) {
  // Separators in a comment record or inside quotes do not count: "# a;b\tc" is passed over and
  // the comma of "1,2" decides, and "\"1;2\",3" is a comma file. A file with no record at all
  // falls back to the comma.
  const struct {
    std::string text;
    Separator expected;
  } cases[] = {
      {"# a;b\tc\n1,2\n", Separator::kComma},
      {"1;2,3\n", Separator::kSemicolon},
      {"1;2\t3\n", Separator::kTab},
      {"\"1;2\",3\n", Separator::kComma},
      {"", Separator::kComma},
  };
  for (const auto& c : cases) {
    // Only the separator is compared, so it does not matter that column 1 of "1;2\t3" is no
    // number.
    EXPECT_EQ(read_all(memory_file(c.text), csv(), {1}).separator, c.expected) << c.text;
  }
}

TEST(TableReaderTest, NamesOnTheCommandLineMakeTheFirstRowTheHeader) {
  // Both rows are numbers and would be data by detection; the final true, for columns chosen by
  // name, is what turns "1 2" into the header.
  const Pass pass = read_all(memory_file("1 2\n3 4\n"), blanks(), {1}, true);
  EXPECT_TRUE(pass.header);
  EXPECT_EQ(pass.rows, (Rows{{3}}));
}

struct FaultCase {
  std::string_view name;
  std::string text;
  std::vector<int32_t> used;
  // Line, column, the text shown and the condition, in that order; line and column count from 1.
  FieldFault fault;
};

TEST(TableReaderTest, TheFirstFailingRowEndsThePassWithItsField) {
  // As a number this would be far beyond a 4-byte real, yet kInvalidReal is expected and not
  // kRealOverflow, so the length rules it out first. The fault keeps just 40 of the ones.
  const std::string long_field(101, '1');
  // The first row is numeric in these cases, so detection leaves it as data and the bad row after
  // it is a failure and not a header. With columns {3, 1} and the row "x 2 y" both fields are bad,
  // and column 1 is reported although column 3 was asked for first.
  const FaultCase cases[] = {
      {"a text field", "1 2\n3 abc\n", {1, 2}, {2, 2, "abc", kInvalidReal}},
      {"a missing column: the line its row ends on",
       "1 2\n3\n4 5\n",
       {1, 2},
       {2, 2, "", kInvalidReal}},
      {"the lowest column first", "1 2 3\nx 2 y\n", {3, 1}, {2, 1, "x", kInvalidReal}},
      {"beyond a 4-byte real", "1 1\n1e39 1\n", {1, 2}, {2, 1, "1e39", kRealOverflow}},
      {"101 characters",
       "0 0\n0 " + long_field + "\n",
       {1, 2},
       {2, 2, std::string(40, '1'), kInvalidReal}},
      {"a lone sign, a point, an exponent and a repeat are no numbers",
       "1 2\n1 -\n",
       {1, 2},
       {2, 2, "-", kInvalidReal}},
      {"control bytes shown as ?", "1 2\n3 a\x7F\x01\n", {2}, {2, 2, "a??", kInvalidReal}},
  };
  for (const FaultCase& c : cases) {
    const Pass pass = read_all(memory_file(c.text), blanks(), c.used);
    // An ASSERT, since the failure is opened on the next line and must exist.
    ASSERT_TRUE(pass.failure.fatal()) << c.name;
    const IoFailure& failure = pass.failure.failure();
    EXPECT_EQ(failure.number, c.fault.condition) << c.name;
    EXPECT_EQ(failure.file_name, "t.csv") << c.name;
    EXPECT_EQ(failure.note, "lpplot: " + describe_fault(c.fault) + "\n") << c.name;
  }
}

TEST(TableReaderTest, TheLineOfAFieldCountsLineEndsInsideQuotes) {
  const Pass pass = read_all(memory_file("\"a\nb\",1\r\n2,\"x\ry\"\n"), csv(), {2});
  ASSERT_TRUE(pass.failure.fatal());
  EXPECT_EQ(pass.failure.failure().note, "lpplot: line 3, column 2: \"x?y\"\n");
}

TEST(TableReaderTest, SkippingLeavesFailingRowsOutAndCountsThem) {
  TableOptions options = blanks();
  options.skip_invalid = true;
  const Pass pass = read_all(memory_file("x y\n1 2\n3 -\n4\n5 6\n"), options, {1, 2});
  EXPECT_TRUE(pass.failure.ok());
  EXPECT_EQ(pass.rows, (Rows{{1, 2}, {5, 6}}));
  // The count of rows includes the skipped ones but not the header: four rows, of which "3 -" and
  // "4" are left out. Only the earlier of the two faults is kept.
  EXPECT_EQ(pass.summary.rows, 4);
  EXPECT_EQ(pass.summary.skipped, 2);
  ASSERT_TRUE(pass.summary.first_fault);
  EXPECT_EQ(describe_fault(*pass.summary.first_fault), "line 3, column 2: \"-\"");
}

TEST(TableReaderTest, ARefusedReadIsTheReadReport) {
  DataFile file = memory_file("1 2\n");
  // Reads are refused from the first one on. The reader shares this file, so the refusal set here
  // reaches it.
  static_cast<BufferFile&>(*file.file).refuse_reads(0, EIO);
  TableReader reader(file, blanks(), {1});
  // Starting the pass succeeds even so; the refusal comes out of the first next_row, as
  // kReadRefused and not as the EIO given above.
  ASSERT_TRUE(reader.start_pass().ok());
  float value = 0;
  ASSERT_EQ(reader.next_row(std::span<float>(&value, 1)), RowRead::kFailed);
  EXPECT_EQ(reader.failure().failure().number, kReadRefused);
}

TEST(TableReaderTest, JudgesFieldsByTheOneNumberGrammar) {
  // An exponent may be a sign alone or follow a "d": "1.5+3" is 1500 and "2d-1" is 0.2. A value
  // too small for a float, such as 1e-50, is still a number and becomes 0, while an empty field
  // has a kind of its own.
  const struct {
    std::string_view text;
    bool decimal_comma;
    FieldValue::Kind kind;
    float value;
  } cases[] = {
      {"", false, FieldValue::kEmpty, 0},         {"1.5+3", false, FieldValue::kNumber, 1500},
      {"2d-1", false, FieldValue::kNumber, 0.2f}, {"-0", false, FieldValue::kNumber, -0.0f},
      {"+", false, FieldValue::kNotNumber, 0},    {".", false, FieldValue::kNotNumber, 0},
      {"e5", false, FieldValue::kNotNumber, 0},   {"3*2", false, FieldValue::kNotNumber, 0},
      {"/", false, FieldValue::kNotNumber, 0},    {"1.5E", false, FieldValue::kNotNumber, 0},
      {"2,5", true, FieldValue::kNumber, 2.5f},   {"2,5", false, FieldValue::kNotNumber, 0},
      {"1,2,3", true, FieldValue::kNotNumber, 0}, {"1.2,3", true, FieldValue::kNotNumber, 0},
      {",5", true, FieldValue::kNumber, 0.5f},    {"1e-50", false, FieldValue::kNumber, 0},
  };
  for (const auto& c : cases) {
    const FieldValue value = judge_field(c.text, c.decimal_comma);
    EXPECT_EQ(value.kind, c.kind) << c.text;
    if (c.kind == FieldValue::kNumber) {
      EXPECT_EQ(value.value, c.value) << c.text;
      // Negative zero compares equal to zero, so the sign of "-0" needs a check of its own.
      EXPECT_EQ(std::signbit(value.value), std::signbit(c.value)) << c.text;
    }
  }
  // 38 nines are just under 1e38 and fit below the largest float, about 3.4e38; 3.5e38 on the next
  // line is above it and overflows.
  EXPECT_EQ(judge_field(std::string(100, '9').substr(0, 38), false).kind, FieldValue::kNumber);
  EXPECT_EQ(judge_field("3.5e38", false).condition, kRealOverflow);
}

// The faster ways of reading the common records give what the general
// scan gives, on random tables made of the bytes that matter to them: the
// same rows, summary, failure and header, one row at a time or many.
TEST(TableReaderTest, TheFastWaysReadWhatTheGeneralScanReads) {
  // The order matters: the first 16 pieces, up to ";", are the ones the common pick below draws
  // from, so a new piece placed among them pushes another out. The repeated line ends raise their
  // odds. The NUL needs the sv suffix, as a view made from a plain literal would stop before it
  // and be empty.
  static constexpr std::string_view kPieces[] = {"1",    "23",
                                                 "-4.5", "+.5",
                                                 ".",    "-",
                                                 "6e3",  "7E-2",
                                                 "1e39", "8,5",
                                                 "x",    "#",
                                                 " ",    "\t",
                                                 ",",    ";",
                                                 "\"",   "\"\"",
                                                 "\n",   "\n",
                                                 "\n",   "\r\n",
                                                 "\r",   "\x1A",
                                                 "\0"sv, "0012345678901234567890",
                                                 "9.",   "12abc"};
  static constexpr Separator kSeparators[] = {Separator::kAuto, Separator::kSpace,
                                              Separator::kComma, Separator::kSemicolon,
                                              Separator::kTab};
  // A fixed seed gives the same tables on each run, so the trial number in a message is enough to
  // find a failing table again. An added call to random() changes the tables that follow.
  std::mt19937 random(30);
  for (int trial = 0; trial < 4000; ++trial) {
    std::string text;
    // Zero pieces are possible, which brings in the empty file.
    const int pieces = static_cast<int>(random() % 200);
    for (int i = 0; i < pieces; ++i) {
      // Mostly numbers and separators, so that many rows are plain.
      const std::size_t pick = random() % 3 == 0 ? random() % std::size(kPieces) : random() % 16;
      text += kPieces[pick];
    }
    TableOptions options{kSeparators[random() % std::size(kSeparators)],
                         static_cast<HeaderChoice>(random() % 3), random() % 2 == 0};
    const int width = 1 + static_cast<int>(random() % 4);
    std::vector<int32_t> used;
    used.reserve(static_cast<std::size_t>(width));
    // Columns run from 1 to 5 and may repeat or lie beyond the end of a row, so missing columns
    // are met as well.
    for (int u = 0; u < width; ++u) used.push_back(1 + static_cast<int32_t>(random() % 5));
    // Sorted about half the time, so that columns in rising order and in mixed order both occur.
    if (random() % 2 == 0) std::sort(used.begin(), used.end());
    const DataFile file = memory_file(text);
    const Pass reference = read_pass(file, options, used, false, 0, true);
    // Here 0 is next_row with the faster ways allowed; the reference used next_row with the
    // general scan only.
    for (const std::size_t batch : {0, 1, 5, 64}) {
      const Pass pass = read_pass(file, options, used, false, batch);
      SCOPED_TRACE(testing::Message() << "trial " << trial << ", batch " << batch);
      ASSERT_NO_FATAL_FAILURE(expect_same_rows(pass, reference));
      ASSERT_EQ(pass.header, reference.header) << trial;
      ASSERT_EQ(pass.failure.fatal(), reference.failure.fatal()) << trial;
      if (reference.failure.fatal()) {
        ASSERT_EQ(pass.failure.failure().number, reference.failure.failure().number) << trial;
        ASSERT_EQ(pass.failure.failure().note, reference.failure.failure().note) << trial;
      }
    }
  }
}

// Runs of plain rows across the buffer's refills: a table of several
// buffers' worth, with a comment, a quoted field or a failing field here
// and there, read many rows at a time gives the general scan's rows, and
// the line of a fault far into the file.
TEST(TableReaderTest, PlainRowsAcrossRefillsReadWhatTheGeneralScanReads) {
  std::mt19937 random(31);
  for (int trial = 0; trial < 6; ++trial) {
    std::string text = "x,y,z\n";
    for (int i = 1; i <= 30000; ++i) {
      // About 15 rows of a table get each special pick, leaving long runs of plain rows between
      // them.
      const unsigned pick = random() % 2000;
      if (pick == 0) {
        text += "# note\n";
      } else if (pick == 1) {
        text += '"';  // appended a piece at a time: "literal" + string trips g++ 12's -Wrestrict
        text += std::to_string(i);
        text += "\",2,3\n";
      } else if (pick == 2 && trial % 2 == 0 && i > 20000) {
        // The text stands in column 2, which only trials 0 and 3 use, and only even trials write
        // it. So trial 0 meets it as a fault and, skipping invalid rows, reports it through the
        // summary; trials 2 and 4 pass over it unexamined.
        text += std::to_string(i) + ",abc,3\n";
      } else {
        // The exponent is at most 29, so column 3 fits a float and plain rows cause no fault of
        // their own.
        text += std::to_string(i) + "," + std::to_string(random() % 100000) + "." +
                std::to_string(random() % 1000) + ",-7e" + std::to_string(random() % 30) +
                (random() % 5 == 0 ? "\r\n" : "\n");
      }
    }
    const DataFile file = memory_file(text);
    const TableOptions options{Separator::kAuto, HeaderChoice::kDetect, trial % 4 == 0};
    const std::vector<int32_t> used =
        trial % 3 == 0 ? std::vector<int32_t>{1, 2} : std::vector<int32_t>{1, 3};
    const Pass reference = read_pass(file, options, used, false, 0, true);
    const Pass pass = read_pass(file, options, used, false, 64);
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    ASSERT_NO_FATAL_FAILURE(expect_same_rows(pass, reference));
  }
}

TEST(TableReaderTest, ManyRowsAndLaterPassesGiveTheSameRows) {
  std::string text = "n,sq\n";
  // One row more than the data for the header, and enough text to run well past a short read.
  for (int i = 1; i <= 100000; ++i) text += std::to_string(i) + "," + std::to_string(i % 7) + "\n";
  const DataFile file = memory_file(text);
  // The columns are asked for in reverse, so values[0] is the second column and values[1] the
  // running number.
  TableReader reader(file, csv(), {2, 1});
  // The second round uses the same reader: start_pass has to go back to the first row, pass over
  // the header again and restart the summary, or the count of rows would reach 200000.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(reader.start_pass().ok());
    std::vector<float> values(2);
    int64_t count = 0;
    while (reader.next_row(values) == RowRead::kRow) {
      ++count;
      // Whole numbers up to 2^24 are exact in a float, so comparing for equality holds up to
      // 100000.
      ASSERT_EQ(values[1], static_cast<float>(count));
      ASSERT_EQ(values[0], static_cast<float>(count % 7));
    }
    // The loop stops on a failure just as on the end; the full count is what shows that the pass
    // reached the end.
    EXPECT_EQ(count, 100000);
    EXPECT_EQ(reader.summary().rows, 100000);
  }
}

}  // namespace
}  // namespace lpplot
