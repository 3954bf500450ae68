// Reading numbers in free format: values separated by blanks, tabs, commas
// or line ends, with null values, the slash, repeat counts and the number
// forms of the data file.
#ifndef LPPLOT_CORE_VALUE_READER_H_
#define LPPLOT_CORE_VALUE_READER_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/text_reader.h"

namespace lpplot {

enum class ReadOutcome { kDone, kEndOfFile, kError };

struct ReadResult {
  ReadOutcome outcome = ReadOutcome::kDone;
  // For kError, the error number of the condition: kInvalidReal,
  // kRealOverflow, kInvalidNumber, kRepeatNotPositive, kMultipleRepeat, or
  // kReadRefused when the system refused a read (io_failure.h).
  int condition = 0;
  // Values passed before the read ended, null values included; a slash
  // stops the count where it stands.
  int32_t taken = 0;
};

// Reads n values, starting at the beginning of a line, into target(1..n):
// a null value, and every value after a slash, leave their element as it
// was; a repeat counts as the values it stands for. A read needing values
// goes on over line ends and blank lines; when the n-th value or a slash
// has been taken, the rest of that line is passed over, so the next read
// starts on the following line. With n = 0 the read takes no value and
// passes over one line, whatever it holds. Values beyond target.size() are
// judged and counted but not stored. After kError the reader's position is
// unspecified. (`target` is written in place rather than returned: a value
// the read leaves out keeps what the row held before, which is the rule of
// null values; the reader is the source, read on.)
ReadResult read_values(TextReader& reader, int32_t n, std::span<float> target);

// What a read does with the values it takes, beside reading them.
struct ReadOptions {
  // When not empty, at least n long, and false from target.size() on:
  // value i (from 0) is stored only when stored[i] is true; the others are
  // only judged, and the elements of target that they have are left with
  // unspecified contents. A row whose columns are not all used is read
  // that way, since judging a number is cheaper than converting it, and
  // both fail alike.
  std::span<const bool> stored;
  // kLeaveUnread leaves the reader anywhere after the last value or slash.
  LineRest rest = LineRest::kPassOver;
};

// read_values with options; with the default options, read_values itself.
ReadResult read_values(TextReader& reader, int32_t n, std::span<float> target,
                       const ReadOptions& options);

// Passes over one row, for counting rows: the same as
// read_values(reader, 1, {}), result and position alike, only faster.
ReadResult pass_row(TextReader& reader);

// Passes over the rows that the reader's window shows whole, in one loop,
// for counting rows: the same as that many calls of pass_row that each
// succeed, position alike, and returns their number. Stops in front of the
// first row it cannot judge by itself (one the window does not show to its
// line end, or whose first value needs the general reading), which a call
// of pass_row then reads; blank lines in front of it may have been passed.
int64_t pass_window_rows(TextReader& reader);

// One value written in the number syntax (no separators in it): a float,
// or the error number kInvalidReal or kRealOverflow. The decimal value is
// rounded correctly to a double and that to a float; significant digits
// after the eighteenth only count for their place. Empty text, or text
// holding only a sign, a point or an exponent, is zero.
struct NumberResult {
  float value = 0.0f;
  int condition = 0;  // 0 when the text is a number
};
NumberResult parse_number(std::string_view text);

// The same for the text [first, last) inside a buffer that stops scans: the
// byte at `last` is none a number holds (a separator, a blank, a line end,
// a NUL), and TextReader::kStopBytes bytes from any place up to `last` may
// be read.
NumberResult parse_number_stopped(const char* first, const char* last);

// The value of `text` as parse_number finds it before its rounding to a
// float: the decimal value rounded correctly to a double, so that
// static_cast<float> of it is parse_number's value. nullopt where
// parse_number gives an error number.
std::optional<double> parse_number_as_double(std::string_view text);

}  // namespace lpplot

#endif  // LPPLOT_CORE_VALUE_READER_H_
