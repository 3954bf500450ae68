#include "front_end/command_line.h"

#include <limits>

namespace lpplot {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Option names match whole words, ignoring the case of ASCII letters.
bool is_option(std::string_view word, char letter) {
  return word.size() == 2 && word[0] == '-' && lower(word[1]) == letter;
}

// The state of one walk over the option words.
class OptionWalk {
 public:
  OptionWalk(std::span<const std::string> words, std::size_t first, PlotRequest& request)
      : words_(words), i_(first), request_(request) {}

  std::optional<std::string> run() {
    while (i_ < words_.size()) {
      const std::string& word = words_[i_];
      std::optional<std::string> error;
      bool stop = false;
      if (is_option(word, 'x')) {
        error = column_option(request_.x_column, "in x-option ...\n", stop);
      } else if (is_option(word, 'o')) {
        error = output_option();
      } else if (is_option(word, 'c')) {
        error = column_option(request_.curve_column, "in c-option ...\n", stop);
        // The curve column is compared with the X column as it stands so far;
        // "-c" as the last word stops parsing before the test.
        if (!error && !stop && request_.curve_column == request_.x_column)
          error = "in c-option ...\n";
      } else if (is_option(word, 'y')) {
        error = y_option();
      } else if (is_option(word, 's')) {
        request_.swap_axes = true;
        error = flag_option("in s-option ...\n", stop);
      } else if (is_option(word, 'n')) {
        request_.table_mode = true;
        error = flag_option("in t-option ...\n", stop);
      } else {
        error = "ILLEGAL OPTION";
      }
      if (error || stop) return error;
    }
    return std::nullopt;
  }

 private:
  bool at_last_word() const { return i_ + 1 >= words_.size(); }
  const std::string& next_word() const { return words_[i_ + 1]; }

  // "-x" and "-c": a number sets the column, an option word is left for the
  // next turn, and the option as the last word stops parsing.
  std::optional<std::string> column_option(int32_t& column, const char* message, bool& stop) {
    if (at_last_word()) {
      stop = true;
      return std::nullopt;
    }
    switch (classify_argument(next_word())) {
      case ArgumentClass::kNumber:
        column = number_value(next_word());
        i_ += 2;
        break;
      case ArgumentClass::kOption: i_ += 1; break;
      case ArgumentClass::kBad: return message;
    }
    return std::nullopt;
  }

  // "-s" and "-n": a number after the option is skipped.
  std::optional<std::string> flag_option(const char* message, bool& stop) {
    if (at_last_word()) {
      stop = true;
      return std::nullopt;
    }
    switch (classify_argument(next_word())) {
      case ArgumentClass::kNumber: i_ += 2; break;
      case ArgumentClass::kOption: i_ += 1; break;
      case ArgumentClass::kBad: return message;
    }
    return std::nullopt;
  }

  std::optional<std::string> output_option() {
    request_.page_kind = PageKind::kFile;
    if (at_last_word()) return "Need output file name\n";
    request_.output_file = name_field(next_word());
    i_ += 2;
    return std::nullopt;
  }

  std::optional<std::string> y_option() {
    request_.y_count = 0;
    i_ += 1;
    while (i_ < words_.size()) {
      const std::string& word = words_[i_];
      const ArgumentClass kind = classify_argument(word);
      if (kind == ArgumentClass::kOption) break;
      if (kind == ArgumentClass::kBad) return "in y-options";
      const int32_t value = number_value(word);
      // Both tests come before the store, so an eleventh number is refused
      // without being written past the ten entries.
      if (value <= 0) return "Y values must be > 0";
      if (request_.y_count + 1 > 10) return "number of curves must be < 10";
      request_.y_columns[static_cast<std::size_t>(request_.y_count)] = value;
      request_.y_count += 1;
      i_ += 1;
    }
    if (request_.y_count == 0) request_.y_count = 1;
    return std::nullopt;
  }

  std::span<const std::string> words_;
  std::size_t i_;
  PlotRequest& request_;
};

}  // namespace

ArgumentClass classify_argument(std::string_view word) {
  if (!word.empty() && word[0] == '-') return ArgumentClass::kOption;
  for (const char c : word) {
    if (!is_digit(c)) return ArgumentClass::kBad;
  }
  return ArgumentClass::kNumber;
}

int32_t number_value(std::string_view word) {
  constexpr int64_t kLargest = std::numeric_limits<int32_t>::max();
  int64_t value = 0;
  for (const char c : word) {
    value = value * 10 + (c - '0');
    if (value > kLargest) return static_cast<int32_t>(kLargest);
  }
  return static_cast<int32_t>(value);
}

std::optional<std::string> parse_command_line(std::span<const std::string> words, std::size_t first,
                                              PlotRequest& request) {
  return OptionWalk(words, first, request).run();
}

// Where the manual is: the manual page, or on Windows the text beside the
// program in its zip.
#ifdef _WIN32
#define LPPLOT_MANUAL_TEXT "lpplot.txt"
#else
#define LPPLOT_MANUAL_TEXT "man lpplot"
#endif

std::optional<std::string_view> help_or_version_text(std::span<const std::string> words) {
  static constexpr std::string_view kHelp =
      "Usage: lpplot [DATAFILE] [-x COL] [-y COL ...] [-c COL] [-o OUTFILE] [-s] [-n]\n"
      "Draws a line-printer plot of columns of numbers read from DATAFILE, or from\n"
      "standard input when no DATAFILE is named.\n"
      "\n"
      "  -x COL      column that gives X; 0 uses the row number (default 1)\n"
      "  -y COL ...  one to ten columns that give Y, one curve each (default 2)\n"
      "  -c COL      key column: the rows of one key form one curve of a family\n"
      "  -o OUTFILE  write the large page, or the table, into OUTFILE\n"
      "  -s          swap the axes: X runs up the page\n"
      "  -n          list the values as a table instead of plotting\n"
      "  --help      print this help and exit\n"
      "  --version   print the version and exit\n"
      "\n"
      "Every detail is in the manual: " LPPLOT_MANUAL_TEXT "\n";
  static constexpr std::string_view kVersion = "lpplot " LPPLOT_VERSION_TEXT "\n";
  if (words.size() < 2) return std::nullopt;
  if (words[1] == "--help") return kHelp;
  if (words[1] == "--version") return kVersion;
  return std::nullopt;
}

Status fatal_option_error(OutputDestination& console, std::string_view message) {
  std::string line = "ERROR ! ";
  line += message;
  line += '\n';
  return write_raw(console, line);
}

}  // namespace lpplot
