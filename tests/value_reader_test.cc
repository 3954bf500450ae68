#include "core/value_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/io_failure.h"
#include "base/library_compat.h"
#include "base/platform.h"
#include "core/number_grammar.h"
#include "support/scratch_folder.h"

namespace lpplot {
namespace {

using namespace std::literals;

constexpr float kOld = -777.0f;  // what every element holds before a read
constexpr float kLargest = std::numeric_limits<float>::max();
constexpr int32_t kUnchecked = -1;

// Floats compared bit for bit, so that -0 and 0 differ.
bool same(float a, float b) { return bit_cast<uint32_t>(a) == bit_cast<uint32_t>(b); }

std::string show(const std::vector<float>& values) {
  std::string s;
  for (const float v : values) s += std::to_string(v) + (std::signbit(v) && v == 0 ? "(-0) " : " ");
  return s;
}

// One read_values call: n is the size of `expected`, the target starts as
// kOld everywhere, and afterwards holds `expected`.
struct Read {
  std::vector<float> expected;
  ReadOutcome outcome = ReadOutcome::kDone;
  int condition = 0;
  int32_t taken = kUnchecked;
};

struct Case {
  std::string_view text;
  std::vector<Read> reads;  // in turn, on the same reader
};

void run(const Case& c) {
  TextReader reader(c.text);
  int index = 0;
  for (const Read& r : c.reads) {
    ++index;
    std::vector<float> target(r.expected.size(), kOld);
    const ReadResult result =
        read_values(reader, static_cast<int32_t>(target.size()), std::span<float>(target));
    const std::string name = "text \"" + std::string(c.text) + "\", read " + std::to_string(index);
    EXPECT_EQ(result.outcome, r.outcome) << name;
    EXPECT_EQ(result.condition, r.condition) << name;
    if (r.taken != kUnchecked) {
      EXPECT_EQ(result.taken, r.taken) << name;
    }
    if (r.outcome == ReadOutcome::kError) continue;  // what was stored before is not promised
    bool equal = true;
    for (std::size_t i = 0; i < target.size(); ++i) equal = equal && same(target[i], r.expected[i]);
    EXPECT_TRUE(equal) << name << ": got " << show(target) << "wanted " << show(r.expected);
  }
}

Read done(std::vector<float> v, int32_t taken = kUnchecked) {
  return Read{std::move(v), ReadOutcome::kDone, 0, taken};
}
Read end_of_file(std::vector<float> v, int32_t taken = kUnchecked) {
  return Read{std::move(v), ReadOutcome::kEndOfFile, 0, taken};
}
Read error(std::size_t n, int condition) {
  return Read{std::vector<float>(n, kOld), ReadOutcome::kError, condition, kUnchecked};
}

TEST(ReadValues, SeparatorsAndLines) {
  const Case cases[] = {
      {"1 2 3", {done({1, 2, 3})}},
      {"1,2", {done({1, 2})}},
      {"1 , 2", {done({1, 2})}},
      {"1\t2", {done({1, 2})}},
      {" \t 1   2", {done({1, 2})}},
      // A read goes on over line ends and blank lines.
      {"1\n2", {done({1, 2})}},
      {"\n \n\t\n1\n\n2", {done({1, 2})}},
      // The rest of the line after the n-th value is passed over.
      {"1 2 3\n4", {done({1}), done({4})}},
      {"1 x 'y' (\n4", {done({1}), done({4})}},
      // A value that ends a line leaves the next line for the next read.
      {"1\n2\n", {done({1}), done({2}), end_of_file({kOld}, 0)}},
      {"", {end_of_file({kOld, kOld}, 0)}},
      {"  \n\t\n", {end_of_file({kOld}, 0)}},
      {"1 2\n3", {done({1, 2}), end_of_file({3, kOld}, 1)}},
      // CR ends a line's content, whatever stands after it.
      {"1 2\r\n3 4\r\n", {done({1, 2}), done({3, 4}), end_of_file({kOld}, 0)}},
      {"1 2\r 9 x\n3", {done({1, 2, 3})}},
      {"1\r", {done({1}), end_of_file({kOld})}},
      // 0x1A and NUL at the very end are no part of the text; elsewhere they
      // are characters like any other.
      {"5\x1a", {done({5}), end_of_file({kOld})}},
      {"5\n\x1a\0\x1a"sv, {done({5}), end_of_file({kOld})}},
      {"5\x1a\n6", {error(1, kInvalidReal)}},
      {"5\n\x1a 7", {done({5}), error(1, kInvalidReal)}},
      {"5\n\0\0\n"sv, {done({5}), error(1, kInvalidReal)}},
      // With n = 0 one line is passed over, whatever it holds.
      {"x y\n\n3", {done({}), done({}), done({3})}},
      {"", {end_of_file({})}},
  };
  for (const Case& c : cases) run(c);
}

TEST(ReadValues, NullValuesAndSlash) {
  const Case cases[] = {
      {"1,,3", {done({1, kOld, 3}, 3)}},
      {"1, ,3", {done({1, kOld, 3})}},
      {",2", {done({kOld, 2})}},
      {" , 2", {done({kOld, 2})}},
      {",", {done({kOld}, 1)}},
      {",,", {end_of_file({kOld, kOld, kOld}, 2)}},
      // A line end is a blank: a comma at the start of the next line is a
      // null after a trailing comma, but the separator after a value.
      {"1,\n,3", {done({1, kOld, 3})}},
      {"1\n,3", {done({1, 3})}},
      {"1,\n2", {done({1, 2})}},
      {"1,", {end_of_file({1, kOld}, 1)}},
      // A slash ends the read at once, taking a value right before it.
      {"1 2/", {done({1, 2, kOld, kOld}, 2)}},
      {"1/2\n3", {done({1, kOld}, 1), done({3})}},
      {"/", {done({kOld, kOld}, 0)}},
      {"1,/", {done({1, kOld, kOld})}},
      {" / \n7", {done({kOld}), done({7})}},
  };
  for (const Case& c : cases) run(c);
}

TEST(ReadValues, Repeats) {
  const Case cases[] = {
      {"3*7", {done({7, 7, 7})}},
      {"2*1.5 9", {done({1.5f, 1.5f, 9})}},
      {"02*4", {done({4, 4})}},
      // Copies the read does not need are dropped with the rest of the line.
      {"3*7 8\n9", {done({7, 7}, 2), done({9})}},
      {"2*,5", {done({kOld, kOld, 5})}},
      {"2* 5", {done({kOld, kOld, 5})}},
      {"2*\n5", {done({kOld, kOld, 5})}},
      // For a count of 1 the value may follow after blanks, on the same line.
      {"1* 5", {done({5})}},
      {"1*  \t5 6", {done({5, 6})}},
      {"1*\n5", {done({kOld, 5})}},
      {"1*   \n5", {done({kOld, 5})}},
      {"1* ,5", {done({kOld, 5})}},
      {"1*,,5", {done({kOld, kOld, 5})}},
      {"1* /", {done({kOld, kOld}, 1)}},
      {"2*3/", {done({3, 3, kOld}, 2)}},
      {"150*1", {done(std::vector<float>(101, 1.0f), 101)}},
      {"99999999999999999999999*2", {done({2, 2})}},
      // Bad counts.
      {"0*3", {error(1, kRepeatNotPositive)}},
      {"1.5*3", {error(1, kRepeatNotPositive)}},
      {"a*3", {error(1, kRepeatNotPositive)}},
      {"*5", {error(1, kRepeatNotPositive)}},
      {"+2*3", {error(1, kRepeatNotPositive)}},
      {"0*", {error(1, kRepeatNotPositive)}},
      {"2**3", {error(1, kMultipleRepeat)}},
      {"2*3*4", {error(1, kMultipleRepeat)}},
      {"1* 2*3", {error(1, kMultipleRepeat)}},
      // The repeated value is judged like any other.
      {"2*x", {error(1, kInvalidReal)}},
      {"2*'a'", {error(1, kInvalidNumber)}},
      {"1* (1,2)", {error(1, kInvalidNumber)}},
      {"2*4e38", {error(1, kRealOverflow)}},
  };
  for (const Case& c : cases) run(c);
}

TEST(ReadValues, InvalidValuesEndTheRead) {
  const std::string zeros99(99, '0');
  const std::string hundred = zeros99 + "5";       // 100 characters: 5
  const std::string hundred_one = zeros99 + "05";  // 101 characters
  const std::string repeat_hundred =
      std::string("1*").append(97, '0') + "5";  // 100 with the prefix
  const std::string repeat_hundred_one = std::string("1*").append(98, '0') + "5";
  const std::string zero_count_long = std::string("0*").append(200, '1');
  const std::string quoted_long = std::string("'").append(200, '1');
  const Case cases[] = {
      {hundred, {done({5})}},
      {hundred_one, {error(1, kInvalidReal)}},
      {repeat_hundred, {done({5})}},
      {repeat_hundred_one, {error(1, kInvalidReal)}},
      {"1 2 abc 4", {error(4, kInvalidReal)}},
      {"'text'", {error(1, kInvalidNumber)}},
      {"(1,2)", {error(1, kInvalidNumber)}},
      // One value that breaks several rules is judged in a fixed order:
      // quote or parenthesis, length, repeat count, second star, number.
      {quoted_long, {error(1, kInvalidNumber)}},
      {zero_count_long, {error(1, kInvalidReal)}},
      {"0**5", {error(1, kRepeatNotPositive)}},
      {"1**x", {error(1, kMultipleRepeat)}},
      {"3*1e99", {error(1, kRealOverflow)}},
  };
  for (const Case& c : cases) run(c);
}

// After "1*" and blanks the value is measured alone: "1*" is a value of two
// characters, and the value after the blanks may have 100 of its own.
TEST(ReadValues, ValueAfterOneStarAndBlanksIsMeasuredAlone) {
  struct LengthCase {
    std::string_view blanks;
    int length;  // of the value after the blanks: zeros, then a 5
    bool valid;
  };
  const LengthCase cases[] = {
      {" ", 98, true},   {" ", 99, true},    {" ", 100, true},
      {" ", 101, false}, {"\t ", 100, true}, {"   ", 101, false},
  };
  for (const LengthCase& c : cases) {
    const std::string value = std::string(static_cast<std::size_t>(c.length - 1), '0') + "5";
    const std::string text = "1*" + std::string(c.blanks) + value + " 7";
    SCOPED_TRACE("a value of " + std::to_string(c.length) + " characters");
    if (c.valid) {
      run({text, {done({5, 7}, 2)}});
    } else {
      run({text, {error(2, kInvalidReal)}});
    }
  }
}

// Values whose judgement sits on a boundary of the scan that only judges a
// value (one with no element in the target) or of the row counter's pass:
// the range near the largest float, written with and without an exponent
// and with leading zeros, long digit runs across eight-byte words, the
// longest value, and values the conversion refuses.
std::vector<std::string> boundary_values() {
  std::vector<std::string> v = {
      "1e38",
      "9.9e37",
      "1e+38",
      "1+38",
      "9e38",
      "3.4028234663852886e+38",
      "3.4028235e38",
      "3.5e38",
      "-9e38",
      "1e",
      "1e+",
      "1-",
      "1.5e-3",
      "1e-99999999999999999999",
      "1d99999999999999999999",
      "+",
      "-.",
      ".",
      "1x",
      "1e5x",
      "1*2",
      "2*",
      "'a'",
      "(1,2)",
      "1,",
      "1/",
      "1.2.3",
      "--1",
      "1.5D2",
      "7d-2",
      "0.9e39",
      "00000000000000000000000000000000000009e38",
  };
  const std::string nines(38, '9');
  v.push_back(nines);        // below 10^38: in range
  v.push_back(nines + "9");  // about 10^39: out of range
  v.push_back(std::string("-").append(nines) + "9");
  v.push_back(std::string("1").append(38, '0'));
  v.push_back(std::string("0.").append(nines) + "9e39");  // below 10^39
  v.push_back(std::string(37, '0') + "4e1");
  for (const int digits : {7, 8, 9, 15, 16, 17, 23, 24, 25}) {
    v.push_back(std::string(static_cast<std::size_t>(digits), '7'));
    v.push_back(std::string("-").append(static_cast<std::size_t>(digits), '3') + "." + "25");
    v.push_back(std::string(".").append(static_cast<std::size_t>(digits), '1') + "e-7");
  }
  v.push_back(std::string("1.").append(98, '0'));  // 100 characters
  v.push_back(std::string("1.").append(99, '0'));  // 101: too long
  v.push_back(std::string("1.").append(95, '0') + "e+5");
  v.push_back(std::string("1.").append(96, '0') + "e+5");
  return v;
}

void expect_same_result(const ReadResult& a, const ReadResult& b, const std::string& name) {
  EXPECT_EQ(a.outcome, b.outcome) << name;
  EXPECT_EQ(a.condition, b.condition) << name;
  EXPECT_EQ(a.taken, b.taken) << name;
}

TEST(ReadValues, ValuesPastTheTargetAreJudgedLikeStoredOnes) {
  for (const std::string& value : boundary_values()) {
    for (const std::string_view after : {" 6 7\n8 9 10\n"sv, "\n6\r\n7 8 9\n"sv, ", 6\t7"sv}) {
      const std::string text = "5 " + value + std::string(after);
      const std::string name = "text \"" + text + "\"";
      TextReader stored(text);
      TextReader judged(text);
      std::vector<float> all(3, kOld);
      std::vector<float> first(1, kOld);
      const ReadResult a = read_values(stored, 3, all);
      const ReadResult b = read_values(judged, 3, first);
      expect_same_result(a, b, name);
      if (a.outcome != ReadOutcome::kDone) continue;
      EXPECT_TRUE(same(all[0], first[0])) << name;
      // Both readers stand at the same place: the next reads agree.
      const ReadResult a2 = read_values(stored, 3, all);
      const ReadResult b2 = read_values(judged, 3, first);
      expect_same_result(a2, b2, name + ", second read");
      if (a2.outcome != ReadOutcome::kError) {
        EXPECT_TRUE(same(all[0], first[0])) << name;
      }
    }
  }
}

TEST(PassRow, AgreesWithAReadOfOneValue) {
  for (const std::string& value : boundary_values()) {
    for (const std::string_view before : {""sv, " \t"sv, "\n\n  "sv, ","sv, "/"sv, "\r\n"sv}) {
      for (const std::string_view after :
           {" 6 7\n8\n"sv, "\n"sv, "\r\n \r\n9\r\n"sv, ""sv, " x\x1A\n\x1A"sv, "/ 1e99\n\n"sv}) {
        const std::string text = std::string(before) + value + std::string(after);
        TextReader passed(text);
        TextReader read(text);
        for (int row = 1;; ++row) {
          const std::string name = "text \"" + text + "\", row " + std::to_string(row);
          const ReadResult a = pass_row(passed);
          float converted = 0.0f;  // so that the value is converted, not only judged
          const ReadResult b = read_values(read, 1, std::span<float>(&converted, 1));
          expect_same_result(a, b, name);
          if (a.outcome != ReadOutcome::kDone) break;
          ASSERT_EQ(passed.window().size(), read.window().size()) << name;
          ASSERT_EQ(passed.peek(), read.peek()) << name;
        }
      }
    }
  }
}

// How a count ends: the rows passed and the read that ended it.
struct Tally {
  int64_t rows = 0;
  ReadResult end;
};

Tally count_by_rows(TextReader& reader) {
  Tally tally;
  for (;;) {
    tally.end = pass_row(reader);
    if (tally.end.outcome != ReadOutcome::kDone) return tally;
    ++tally.rows;
  }
}

Tally count_by_windows(TextReader& reader) {
  Tally tally;
  for (;;) {
    tally.rows += pass_window_rows(reader);
    tally.end = pass_row(reader);
    if (tally.end.outcome != ReadOutcome::kDone) return tally;
    ++tally.rows;
  }
}

// A random data text: rows whose first values are the boundary values or
// plain numbers, and whose lines end in every way a line can, some longer
// than a read window, so that windows end anywhere in a row.
std::string random_rows(std::mt19937& random, const std::vector<std::string>& values) {
  static constexpr std::string_view kPlain[] = {
      "1",      "42",    "1234567",     "12345678",  "-3",      "0.5", "+7",
      "2e3",    "3000",  "99999999999", "0.25",      "123.456", "1.",  ".5",
      "12.5e3", "1.2.3", "0.123456",    "0.1234567", "1.5D0"};
  static constexpr std::string_view kRests[] = {
      " 2\n",       "\n",          " 2.5 x\n",   ",\n",   "\r\n",     " 1\r\n",
      " 1\r 2 3\n", "\t8\x1A 9\n", " 4\0 5\n"sv, "/ y\n", "\n\n  \n", " \r\n\r\n",
      "",           "\x1A\x1A",    "\0\0"sv};
  std::string text;
  const int rows = static_cast<int>(random() % 400);
  for (int row = 0; row < rows; ++row) {
    if (random() % 16 == 0) text += random() % 2 == 0 ? "  \n" : "\t\t\n";
    if (random() % 4 == 0) text += std::string(random() % 4, ' ');
    // Bad first values are rare, so that most texts are counted to the end.
    if (random() % 50 == 0) {
      text += values[random() % values.size()];
    } else {
      text += kPlain[random() % std::size(kPlain)];
    }
    if (random() % 40 == 0) text += std::string(random() % 40000, random() % 2 == 0 ? ' ' : '7');
    const std::string_view rest = kRests[random() % std::size(kRests)];
    // The rests that end the text are only used last.
    if (rest.empty() || rest[0] == '\x1A' || rest[0] == '\0') {
      if (row + 1 < rows) {
        text += '\n';
        continue;
      }
    }
    text += rest;
  }
  return text;
}

// The count in one loop a window against a call a row, on random texts
// read from a string and from a file, whose 16 KiB buffer ends anywhere in
// a row; and on the cases that matter most by name.
TEST(PassWindowRows, CountsLikeACallARow) {
  const std::filesystem::path path = unique_temporary_path("lpplot_value_reader_count");
  const std::unique_ptr<Platform> platform = make_native_platform();
  const std::vector<std::string> values = boundary_values();
  std::vector<std::string> texts = {
      "1 2\n2 3\n3 x\n4 5\nbad\n",  // a bad first value in the last row
      "1 2\n2 3\n3 x\n4 5\n1e99",   // out of range, on a last line without its end
      "1\r\n2\r\n\r\n3\r\n",        // CR LF
      "1 2\r3 4\n5\r6\n",           // a lone CR hides the rest of its line
      "1 2\n2 3\n\x1A",             // 0x1A at the end
      "1 2\n\x1A\n3\n",             // 0x1A that something follows: a row
      "12345678 1\n1234567\t2\n1234567,\n1234567/\n7.5\n",
      // decimals judged in a row's first word, or not: a second point, an
      // exponent, a point with no digit before it, a value past the word
      "0.25 5\n12.5,\n1.5/\n1. 2\n.5 1\n1.2.3 4\n2.5e3 1\n1.234567 2\n1.2345678 3\n",
      "1.5\r\n2.5\r3\n0.5",
      "1.5 2\n2x5 1\n",  // no number: a letter where a point may stand
      "\n\n   \n\t\n",   // blank lines only
      "",
  };
  std::mt19937 random(30);
  for (int trial = 0; trial < 300; ++trial) texts.push_back(random_rows(random, values));
  for (const std::string& text : texts) {
    const std::string name =
        "text of " + std::to_string(text.size()) + " bytes \"" + text.substr(0, 60) + "\"";
    {
      TextReader by_rows(text);
      TextReader by_windows(text);
      const Tally a = count_by_rows(by_rows);
      const Tally b = count_by_windows(by_windows);
      EXPECT_EQ(a.rows, b.rows) << name;
      expect_same_result(a.end, b.end, name);
    }
    std::ofstream(path, std::ios::binary)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
    const std::unique_ptr<File> rows_file = platform->open(path, OpenMode::kRead).file;
    const std::unique_ptr<File> windows_file = platform->open(path, OpenMode::kRead).file;
    ASSERT_NE(rows_file, nullptr);
    ASSERT_NE(windows_file, nullptr);
    TextReader by_rows(*rows_file);
    TextReader by_windows(*windows_file);
    const Tally a = count_by_rows(by_rows);
    const Tally b = count_by_windows(by_windows);
    EXPECT_EQ(a.rows, b.rows) << name << ", from a file";
    expect_same_result(a.end, b.end, name + ", from a file");
  }
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// A read that only judges the columns it does not store, and one that
// leaves the rest of its last line unread, end like the read that stores
// every value, with the same values in the stored columns.
TEST(ReadValues, OptionsChangeNothingButTheWork) {
  const std::vector<std::string> values = boundary_values();
  std::mt19937 random(31);
  constexpr int32_t kWidth = 6;
  for (int trial = 0; trial < 20000; ++trial) {
    std::string text;
    for (int row = 0; row < 3; ++row) {
      for (int i = 0; i < kWidth + 1; ++i) {
        text += random() % 8 == 0 ? values[random() % values.size()]
                                  : std::to_string(static_cast<int>(random() % 2000) - 1000);
        text += random() % 6 == 0 ? "," : " ";
      }
      text += random() % 5 == 0 ? "\r\n" : "\n";
    }
    // The values up to the last stored one have elements, the rest none.
    std::array<bool, kWidth> marks{};
    const auto used = static_cast<std::size_t>(random() % kWidth + 1);
    for (std::size_t i = 0; i + 1 < used; ++i) marks[i] = random() % 2 == 0;
    marks[used - 1] = true;
    ReadOptions options;
    if (random() % 4 != 0) options.stored = marks;
    TextReader reference(text);
    TextReader optioned(text);
    for (int row = 1; row <= 3; ++row) {
      const std::string name = "text \"" + text + "\", row " + std::to_string(row);
      std::vector<float> all(kWidth, kOld);
      std::vector<float> some(used, kOld);
      if (row == 3) options.rest = LineRest::kLeaveUnread;
      const ReadResult a = read_values(reference, kWidth, all);
      const ReadResult b = read_values(optioned, kWidth, some, options);
      expect_same_result(a, b, name);
      if (a.outcome != ReadOutcome::kDone) break;
      for (std::size_t i = 0; i < used; ++i) {
        if (options.stored.empty() || marks[i]) {
          EXPECT_TRUE(same(all[i], some[i])) << name;
        }
      }
    }
  }
}

struct NumberCase {
  std::string_view text;
  float value;
  int condition = 0;
};

// Each text gives its condition and, when it is a number, exactly its value;
// read where it stands in a buffer that stops scans after it, too.
void expect_parsed(std::span<const NumberCase> cases) {
  for (const NumberCase& c : cases) {
    std::string stopped(c.text);
    stopped.append(16, '\0');
    for (const NumberResult r :
         {parse_number(c.text),
          parse_number_stopped(stopped.data(), stopped.data() + c.text.size())}) {
      EXPECT_EQ(r.condition, c.condition) << c.text;
      if (c.condition == 0) {
        EXPECT_TRUE(same(r.value, c.value)) << c.text << " gave " << r.value;
      }
    }
  }
}

// The number read while its end is found is the whole text's reading: for
// a text followed by a byte no number holds, the prefix ends at that byte
// exactly when the text is a number (a value out of range included), and
// then with its result bit for bit. Texts of the grammar's own characters,
// so that most are near-numbers; the case tables above cover the rest.
TEST(ReadNumberPrefix, AgreesWithTheWholeTextsReading) {
  std::mt19937 random(27);
  constexpr std::string_view kAlphabet = "0123456789999+-..eEdD";
  constexpr std::string_view kEnds[] = {",", " ", "\n", ";", "\t", "x"};
  for (int trial = 0; trial < 200000; ++trial) {
    std::string text;
    const std::size_t length = random() % (trial < 1000 ? 4 : 48);
    for (std::size_t i = 0; i < length; ++i) text += kAlphabet[random() % kAlphabet.size()];
    if (trial % 7 == 0) text.insert(0, std::string(random() % 60, '0'));
    for (const std::string_view end : kEnds) {
      std::string stopped = text + std::string(end);
      stopped.append(16, '\0');
      const char* const last = stopped.data() + text.size();
      const NumberResult whole = parse_number_stopped(stopped.data(), last);
      const NumberPrefix prefix = read_number_prefix(stopped.data(), 100);
      const bool is_number = whole.condition != kInvalidReal && text.size() <= 100;
      ASSERT_EQ(prefix.end == last && !text.empty(), is_number && !text.empty()) << text;
      if (prefix.end == last && !text.empty()) {
        ASSERT_EQ(prefix.number.condition, whole.condition) << text;
        ASSERT_TRUE(same(prefix.number.value, whole.value)) << text;
      }
    }
  }
}

// The scans that read two digits a step, the one that stops at the
// buffer's stop byte, against the value built here from the text's digits
// (its first 18 significant ones, the rest only for their place, as the
// grammar has it) by the library's conversion and the range of floats; the
// bounded scan of a whole text must agree too. Texts near the halfway
// points between floats, with exponents, around the largest float, among
// the denormals, and with more digits than count.
TEST(NumberScans, AgreeWithTheDigitsOfTheText) {
  std::mt19937 random(30);
  const auto digits = [&random](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
    return text;
  };
  for (int trial = 0; trial < 200000; ++trial) {
    std::string whole, fraction;
    bool point = false;
    int exponent = 0;
    std::string exponent_text;
    switch (trial % 5) {
      case 0: {  // nine digits next to the halfway point between two floats
        const float f = std::ldexp(static_cast<float>(random() % (1 << 24)),
                                   static_cast<int>(random() % 120) - 80);
        const double half = (static_cast<double>(f) + std::nextafter(f, INFINITY)) / 2;
        std::array<char, 32> text{};
        std::snprintf(text.data(), text.size(), "%.8e", half);
        const std::string t(text.data());
        whole = t.substr(0, 1);
        fraction = t.substr(2, 8);
        exponent = std::stoi(t.substr(t.find('e') + 1));
        // A step of one in the last digit, either way, now and then.
        if (random() % 3 == 0) {
          const std::size_t last = fraction.size() - 1;
          if (fraction[last] != '9' && fraction[last] != '0')
            fraction[last] += random() % 2 == 0 ? 1 : -1;
        }
        point = true;
        break;
      }
      case 1:  // a short significand and an exponent
        whole = digits(random() % 4);
        point = random() % 2 == 0;
        if (point) fraction = digits(random() % 6);
        if (whole.empty() && fraction.empty()) whole = "1";
        exponent = static_cast<int>(random() % 100) - 60;
        break;
      case 2:  // around the largest float
        whole = "3";
        fraction = "40282" + digits(random() % 14);
        point = true;
        exponent = 38;
        break;
      case 3:  // denormals
        whole = digits(1 + random() % 3);
        point = random() % 2 == 0;
        if (point) fraction = digits(random() % 10);
        exponent = -45 - static_cast<int>(random() % 6);
        break;
      default:  // more digits than count, a zero run before them now and then
        whole = std::string(random() % 4 == 0 ? random() % 12 : 0, '0') + digits(random() % 30);
        point = random() % 2 == 0;
        if (point)
          fraction =
              std::string(random() % 4 == 0 ? random() % 12 : 0, '0') + digits(random() % 30);
        if (whole.empty() && fraction.empty()) whole = "0";
        break;
    }
    const bool negative = random() % 2 == 0;
    const bool with_exponent = trial % 5 != 4 || random() % 2 == 0;
    if (with_exponent) {
      const char letters[] = {'E', 'e', 'D', 'd'};
      exponent_text = letters[random() % 4];
      exponent_text += exponent < 0 ? "-" : (random() % 2 == 0 ? "+" : "");
      exponent_text += std::to_string(std::abs(exponent));
    } else {
      exponent = 0;
    }
    const std::string text = (negative            ? "-"
                              : random() % 4 == 0 ? "+"
                                                  : "") +
                             whole + (point ? "." : "") + fraction + exponent_text;
    // What the text's digits say: the first 18 significant digits and the
    // place of the last of them.
    const std::string all = whole + fraction;
    const std::size_t lead = std::min(all.find_first_not_of('0'), all.size());
    const std::string significant = all.substr(lead, 18);
    const int64_t power = exponent - static_cast<int64_t>(fraction.size()) +
                          static_cast<int64_t>(all.size() - lead - significant.size());
    NumberResult expected{negative ? -0.0f : 0.0f, 0};
    if (!significant.empty()) {
      const double value = scientific_to_double(significant + "e" + std::to_string(power));
      if (value > 3.4028234663852886e+38) {
        expected = {0.0f, kRealOverflow};
      } else {
        expected.value = negative ? -static_cast<float>(value) : static_cast<float>(value);
      }
    }
    std::string stopped = text + ",";
    stopped.append(16, '\0');
    const NumberPrefix prefix = read_number_prefix(stopped.data(), 100);
    const NumberResult bounded = parse_number(text);
    if (text.size() > 100) {
      ASSERT_EQ(prefix.end, stopped.data()) << text;
      continue;
    }
    ASSERT_EQ(prefix.end, stopped.data() + text.size()) << text;
    ASSERT_EQ(prefix.number.condition, expected.condition) << text;
    ASSERT_EQ(bounded.condition, expected.condition) << text;
    if (expected.condition == 0) {
      ASSERT_TRUE(same(prefix.number.value, expected.value)) << text;
      ASSERT_TRUE(same(bounded.value, expected.value)) << text;
    }
  }
}

TEST(ParseNumber, Syntax) {
  const NumberCase cases[] = {
      {"5", 5},
      {"+5", 5},
      {"-5", -5},
      {"5.", 5},
      {".5", 0.5f},
      {"-.5", -0.5f},
      {"007.250", 7.25f},
      {"1.5E+3", 1500},
      {"1.5e3", 1500},
      {"1.5D3", 1500},
      {"1.5d-1", 0.15f},
      {"15E-1", 1.5f},
      // A sign alone opens an exponent.
      {"1.5+3", 1500},
      {"2-1", 0.2f},
      {"1d2", 100},
      // No digits before the exponent: zero, with the sign it was given.
      {"+", 0},
      {"-", -0.0f},
      {".", 0},
      {"E5", 0},
      {"d-2", 0},
      {"+-5", 0},
      {"--5", -0.0f},
      {"++1", 0},
      {".E5", 0},
      {"-0", -0.0f},
      {"0.000", 0},
      // Not numbers.
      {"1.5E", 0, kInvalidReal},
      {"1.5+", 0, kInvalidReal},
      {"1.5E+", 0, kInvalidReal},
      {"E", 0, kInvalidReal},
      {"1..5", 0, kInvalidReal},
      {"1.5.", 0, kInvalidReal},
      {"1.5x", 0, kInvalidReal},
      {"1e5e5", 0, kInvalidReal},
      {"1E+-5", 0, kInvalidReal},
      {"1e2.5", 0, kInvalidReal},
      {"+-+1", 0, kInvalidReal},
      {"0x10", 0, kInvalidReal},
      {"inf", 0, kInvalidReal},
  };
  expect_parsed(cases);
}

TEST(ParseNumber, ConversionAndRange) {
  const NumberCase cases[] = {
      {"0.1", 0.1f},
      {"16777217", 16777216},  // the tie goes to the even float
      {"16777219", 16777220},
      // Digits after the eighteenth only count for their place, and are
      // cut, not rounded: the 18 digits lie below the point half way
      // between two doubles of which the upper one rounds up to a float.
      {"1.00000005960464488642", 1.0f},
      {"1.00000005960464489", 1.0f + 0x1p-23f},
      {"1234567890123456789012", 1.2345678e21f},
      {"0.0000000000000000000000000000000000000000000000000000000000001234", 0},
      // Rounded to a double first, then to a float: just above the float
      // midpoint 1 + 2^-24, but within half a double step of it.
      {"1.00000005960464478", 1.0f},
      // The largest float and the range limit, tested on the double.
      {"3.4028234663852886e+38", kLargest},
      {"340282346638528859811704183484516925440", kLargest},
      {"-3.4028234663852886e+38", -kLargest},
      {"3.4028235e38", 0, kRealOverflow},
      {"3.5e38", 0, kRealOverflow},
      {"-1e39", 0, kRealOverflow},
      {"1d99999999999999999999", 0, kRealOverflow},
      {"1e-99999999999999999999", 0},
      {"-1e-99999999999999999999", -0.0f},
      {"0e99999999999999999999", 0},
      // Too small for a normal float: a denormal, or zero.
      {"1.1754943508222875e-38", 0x1p-126f},
      {"5.877471754111438e-39", 0x1p-127f},
      {"1.4e-45", 0x1p-149f},
      {"1e-45", 0x1p-149f},
      {"7e-46", 0},
      {"-7e-46", -0.0f},
      {"1e-50", 0},
  };
  expect_parsed(cases);
}

// The double a number is rounded to before it becomes a float: exact where
// the decimal is, never an error where parse_number gives none, and always
// parse_number's float once rounded.
TEST(ParseNumberAsDouble, IsTheValueBeforeItsRoundingToAFloat) {
  const struct {
    std::string_view text;
    double value;
  } exact[] = {
      {"1700000001", 1700000001.0},
      {"1700000001.5", 1700000001.5},
      {"0.1", 0.1},
      {"-2.5D3", -2500.0},
      {"1.00000005960464478", 1.0 + 0x1p-24},  // the float midpoint, which rounds to 1
      {"123456789012345678901", 123456789012345678000.0},
      {"", 0.0},
  };
  for (const auto& c : exact) EXPECT_EQ(parse_number_as_double(c.text), c.value) << c.text;
  EXPECT_TRUE(std::signbit(parse_number_as_double("-0").value_or(1.0)));

  std::vector<std::string> texts = boundary_values();
  for (const std::string_view text : {"3.4028234663852886e+38", "1e-45", "-7e-46", "16777217"}) {
    texts.emplace_back(text);
  }
  for (const std::string& text : texts) {
    const NumberResult single = parse_number(text);
    const std::optional<double> wide = parse_number_as_double(text);
    ASSERT_EQ(wide.has_value(), single.condition == 0) << text;
    if (wide) {
      EXPECT_TRUE(same(static_cast<float>(*wide), single.value)) << text;
    }
  }
}

// A file's reader scans its buffer a word at a time past the last byte it
// holds: every boundary value ends at each place around the end of the
// first buffer's contents (16 KiB) and at the end of the file, and every
// read agrees with a reader of the same text as a string.
TEST(ReadValues, AFilesBufferEndReadsLikeAString) {
  const std::filesystem::path path = unique_temporary_path("lpplot_value_reader_buffer_end");
  const std::unique_ptr<Platform> platform = make_native_platform();
  constexpr std::size_t kBuffer = 16384;
  for (const std::string& value : boundary_values()) {
    for (std::size_t end = kBuffer - 9; end <= kBuffer + 1; ++end) {
      if (end < value.size() + 2) continue;
      const std::string text =
          std::string(end - value.size() - 2, ' ') + "5 " + value + " 6 7\n8 " + value;
      std::ofstream(path, std::ios::binary)
          .write(text.data(), static_cast<std::streamsize>(text.size()));
      const std::unique_ptr<File> file = platform->open(path, OpenMode::kRead).file;
      ASSERT_NE(file, nullptr);
      TextReader from_file(*file);
      TextReader from_string(text);
      for (int read = 1; read <= 3; ++read) {
        const std::string name = "value \"" + value + "\" ending at " + std::to_string(end) +
                                 ", read " + std::to_string(read);
        std::vector<float> a(2, kOld);
        std::vector<float> b(2, kOld);
        const ReadResult ra = read_values(from_file, 3, a);
        const ReadResult rb = read_values(from_string, 3, b);
        expect_same_result(ra, rb, name);
        EXPECT_TRUE(same(a[0], b[0]) && same(a[1], b[1])) << name;
        if (ra.outcome != ReadOutcome::kDone) break;
      }
    }
  }
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace
}  // namespace lpplot
