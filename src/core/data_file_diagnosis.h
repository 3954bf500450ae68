// Where a reading of the data file went wrong, or what it read without a
// word, found again from the file's text for the run's hints. Nothing here
// runs unless the run gives hints, and only after the reading it explains,
// so it reads the text in the plainest way and keeps the reading itself
// untouched.
#ifndef LPPLOT_CORE_DATA_FILE_DIAGNOSIS_H_
#define LPPLOT_CORE_DATA_FILE_DIAGNOSIS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data_file_reader.h"

namespace lpplot {

// The most of the data file's text that is read again for the hints: what
// they hold stays small beside what the run holds, and a file too long for
// it gets no hint about what stands past it.
inline constexpr std::size_t kDiagnosedText = std::size_t{4} << 20;

// The text of the data file up to its first kDiagnosedText bytes, read
// through the run's opening of it from its start; what could be read when
// a read is refused.
// REQUIRES: data_file.file is open.
std::string data_file_text(const DataFile& data_file);

// A value of the data file: the line it stands on (counted from 1 over
// every line of the file), its position among the values of the read it
// belongs to (from 1), and its text.
struct ValueSpot {
  int64_t line = 0;
  int32_t position = 0;
  std::string text;
};

// The line after the comment lines at the top of `text`, counted from 1.
int64_t line_after_comments(std::string_view text);

// The first data line of `text` (the first line after the comment lines
// that holds anything but blanks and tabs): its number and its content;
// nullopt when there is none.
struct NumberedLine {
  int64_t number = 0;
  std::string_view content;
};
std::optional<NumberedLine> first_data_line(std::string_view text);

// The first value of `content` (one line, without its line end) that the
// reading cannot take as a number; nullopt when it takes them all.
std::optional<std::string> first_unreadable_value(std::string_view content);

// The value that stopped the reading of `text`: first the count of its rows
// (the first value of every data line), then the rows of `width` values each.
// nullopt when every value read is a number.
std::optional<ValueSpot> find_unreadable_value(std::string_view text, int32_t width);

// The values the reading stores in position `column` (from 1) of its rows,
// as doubles before their rounding to 4-byte reals: the first `row_count`
// reads of `width` values each after the comment lines, a value a read
// leaves out (a null value, a slash) keeping the one before, 0 at first.
// Fewer when the text runs out.
// REQUIRES: every value of those reads is readable.
std::vector<double> column_values_as_doubles(std::string_view text, int32_t width,
                                             int64_t row_count, int32_t column);

}  // namespace lpplot

#endif  // LPPLOT_CORE_DATA_FILE_DIAGNOSIS_H_
