#include "core/data_file_diagnosis.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/byte_class.h"
#include "core/text_reader.h"
#include "core/value_reader.h"

namespace lpplot {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_value(char c) { return is_blank(c) || c == ',' || c == '/'; }

// The lines of the text as the reading sees them: a line ends at LF, a CR
// ends its content, and 0x1A or NUL bytes at the very end are no text.
std::vector<std::string_view> lines_of(std::string_view text) {
  while (!text.empty() && (text.back() == '\x1A' || text.back() == '\0')) text.remove_suffix(1);
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (const std::size_t cr = line.find('\r'); cr != std::string_view::npos) {
      line = line.substr(0, cr);
    }
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return lines;
}

std::size_t comment_lines(const std::vector<std::string_view>& lines) {
  std::size_t i = 0;
  while (i < lines.size() && !lines[i].empty() && shown_in_class(lines[i][0], kCommentMark)) ++i;
  return i;
}

// Whether the reading takes `value` (one value, no separator in it) as
// numbers: judged by the reading itself.
bool readable(std::string_view value) {
  std::string line(value);
  line += '\n';
  TextReader reader(line);
  std::array<float, 1> target{};
  return read_values(reader, 1, target).outcome != ReadOutcome::kError;
}

// How many values a readable value stands for: "r*v" and "r*" stand for r.
int64_t copies_of(std::string_view value) {
  const std::size_t star = value.find('*');
  if (star == std::string_view::npos || star == 0) return 1;
  int64_t count = 0;
  for (const char c : value.substr(0, star))
    count = std::min<int64_t>(count * 10 + (c - '0'), 1 << 30);
  return count;
}

// The value a read stores in one position of its row, as a double.
struct ColumnCapture {
  int32_t position = 0;         // from 1
  std::optional<double> value;  // nullopt while the read stores nothing there
};

// What a value of a line stands for: its copies and the text of the number
// they repeat (empty for null values), and where the value ends on its line.
struct RepeatedValue {
  int64_t copies = 1;
  std::string_view number;
  std::size_t end = 0;
};

// The value `value`, which ends at `end` of `content`: "r*v" stands for r
// copies of v and "r*" for r null values, except that after "1*" and
// blanks the repeated value may follow on the same line ("1* 5" is 5).
RepeatedValue repeated_value(std::string_view content, std::string_view value, std::size_t end) {
  RepeatedValue repeated{copies_of(value), value, end};
  const std::size_t star = value.find('*');
  if (star == std::string_view::npos || star == 0) return repeated;
  repeated.number = value.substr(star + 1);
  if (!repeated.number.empty() || repeated.copies != 1) return repeated;
  std::size_t next = end;
  while (next < content.size() && is_blank(content[next])) ++next;
  if (next == end || next == content.size() || ends_value(content[next])) return repeated;
  std::size_t after = next;
  while (after < content.size() && !ends_value(content[after])) ++after;
  repeated.number = content.substr(next, after - next);
  repeated.end = after;
  return repeated;
}

// One read of `n` values from line `line` on, as the reading takes them:
// blanks and line ends between values, a comma after no value a null value,
// a slash the end of the read. Returns the first value it cannot take, if
// any, and leaves `line` on the line after the one the read ended on (past
// the end when the text ran out). (`line` is the reader's place, read on by
// the next read; `capture`, when given, a sink for the value the read
// stores at its position.)
std::optional<ValueSpot> simulate_read(const std::vector<std::string_view>& lines,
                                       std::size_t& line, int32_t n,
                                       ColumnCapture* capture = nullptr) {
  int64_t taken = 0;
  bool after_value = false;
  for (; line < lines.size(); ++line) {
    const std::string_view content = lines[line];
    if (n == 0) break;
    std::size_t i = 0;
    while (i < content.size()) {
      const char c = content[i];
      if (is_blank(c)) {
        ++i;
        continue;
      }
      if (c == '/') break;
      if (c == ',') {
        ++i;
        if (!after_value && ++taken >= n) break;
        after_value = false;
        continue;
      }
      std::size_t end = i;
      while (end < content.size() && !ends_value(content[end])) ++end;
      const std::string_view value = content.substr(i, end - i);
      if (!readable(value)) {
        return ValueSpot{static_cast<int64_t>(line) + 1, static_cast<int32_t>(taken + 1),
                         std::string(value)};
      }
      const RepeatedValue repeated = repeated_value(content, value, end);
      if (repeated.end != end && !readable(repeated.number)) {
        return ValueSpot{static_cast<int64_t>(line) + 1, static_cast<int32_t>(taken + 1),
                         std::string(repeated.number)};
      }
      if (capture != nullptr && !repeated.number.empty() && capture->position > taken &&
          capture->position <= taken + repeated.copies) {
        capture->value = parse_number_as_double(repeated.number);
      }
      taken += repeated.copies;
      after_value = true;
      i = repeated.end;
      if (taken >= n) break;
    }
    // A slash, or the n-th value, ends the read and the rest of its line.
    if (i < content.size() || taken >= n) {
      ++line;
      return std::nullopt;
    }
  }
  if (line < lines.size()) ++line;
  return std::nullopt;
}

}  // namespace

std::string data_file_text(const DataFile& data_file) {
  std::string text;
  if (data_file.file == nullptr || data_file.file->seek_to_start() != 0) return text;
  std::array<char, 1 << 16> buffer;
  while (text.size() < kDiagnosedText) {
    const Transfer got = data_file.file->read(buffer);
    text.append(buffer.data(), std::min(got.count, kDiagnosedText - text.size()));
    if (got.count == 0 || got.error != 0) break;
  }
  return text;
}

int64_t line_after_comments(std::string_view text) {
  return static_cast<int64_t>(comment_lines(lines_of(text))) + 1;
}

std::optional<NumberedLine> first_data_line(std::string_view text) {
  const std::vector<std::string_view> lines = lines_of(text);
  for (std::size_t i = comment_lines(lines); i < lines.size(); ++i) {
    if (lines[i].find_first_not_of(" \t") != std::string_view::npos) {
      return NumberedLine{static_cast<int64_t>(i) + 1, lines[i]};
    }
  }
  return std::nullopt;
}

std::optional<std::string> first_unreadable_value(std::string_view content) {
  std::size_t i = 0;
  while (i < content.size()) {
    if (ends_value(content[i])) {
      if (content[i] == '/') return std::nullopt;
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < content.size() && !ends_value(content[end])) ++end;
    const std::string_view value = content.substr(i, end - i);
    if (!readable(value)) return std::string(value);
    i = end;
  }
  return std::nullopt;
}

std::optional<ValueSpot> find_unreadable_value(std::string_view text, int32_t width) {
  const std::vector<std::string_view> lines = lines_of(text);
  const std::size_t first = comment_lines(lines);
  // The count of the rows reads the first value of every line that holds
  // one; the rows are then read again, `width` values each.
  for (std::size_t line = first; line < lines.size();) {
    if (auto spot = simulate_read(lines, line, 1)) return spot;
  }
  for (std::size_t line = first; line < lines.size();) {
    if (auto spot = simulate_read(lines, line, width)) return spot;
  }
  return std::nullopt;
}

std::vector<double> column_values_as_doubles(std::string_view text, int32_t width,
                                             int64_t row_count, int32_t column) {
  const std::vector<std::string_view> lines = lines_of(text);
  std::vector<double> values;
  double held = 0.0;
  for (std::size_t line = comment_lines(lines);
       static_cast<int64_t>(values.size()) < row_count && line < lines.size();) {
    ColumnCapture capture{column, std::nullopt};
    simulate_read(lines, line, width, &capture);
    // A value the read leaves out keeps what the row held before.
    if (capture.value) held = *capture.value;
    values.push_back(held);
  }
  return values;
}

}  // namespace lpplot
