#include "front_end/command_line.h"

#include <cassert>
#include <limits>
#include <utility>

#include "base/file_ref.h"
#include "core/byte_class.h"

namespace lpplot {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Option names match whole words, ignoring the case of ASCII letters.
bool is_option(std::string_view word, char letter) {
  return word.size() == 2 && word[0] == '-' && lower(word[1]) == letter;
}

// One walk over the option words, making the request as it goes.
class OptionWalk {
 public:
  OptionWalk(std::span<const std::string> words, std::size_t first, PlotRequest start)
      : words_(words), i_(first) {
    parsed_.request = std::move(start);
  }

  ParsedOptions run() && {
    PlotRequest& request = parsed_.request;
    while (i_ < words_.size() && !stopped_ && !parsed_.error) {
      const std::string& word = words_[i_];
      if (is_option(word, 'x')) {
        if (const auto column = column_option("in x-option ...\n")) request.x_column = *column;
      } else if (is_option(word, 'o')) {
        output_option();
      } else if (is_option(word, 'c')) {
        if (const auto column = column_option("in c-option ...\n")) request.curve_column = *column;
        // The curve column is compared with the X column as it stands so far;
        // "-c" as the last word stops parsing before the test.
        if (!parsed_.error && !stopped_ && request.curve_column == request.x_column)
          parsed_.error = "in c-option ...\n";
      } else if (is_option(word, 'y')) {
        y_option();
      } else if (is_option(word, 's')) {
        request.page.swap_axes = true;
        flag_option("in s-option ...\n");
      } else if (is_option(word, 'n')) {
        request.table_mode = true;
        flag_option("in t-option ...\n");
      } else {
        parsed_.error = "ILLEGAL OPTION";
      }
    }
    return std::move(parsed_);
  }

 private:
  bool at_last_word() const { return i_ + 1 >= words_.size(); }
  const std::string& next_word() const { return words_[i_ + 1]; }

  // Each option below moves the walk past its words, and an option as the
  // last word stops the walk.

  // "-x" and "-c": the column a number word after the option gives; an
  // option word is left for the next turn and sets nothing.
  std::optional<int32_t> column_option(const char* message) {
    if (at_last_word()) {
      stopped_ = true;
      return std::nullopt;
    }
    switch (classify_argument(next_word())) {
      case ArgumentClass::kNumber: {
        const int32_t column = number_value(next_word());
        i_ += 2;
        return column;
      }
      case ArgumentClass::kOption: i_ += 1; break;
      case ArgumentClass::kBad: parsed_.error = message; break;
    }
    return std::nullopt;
  }

  // "-s" and "-n": a number after the option is skipped.
  void flag_option(const char* message) {
    if (at_last_word()) {
      stopped_ = true;
      return;
    }
    switch (classify_argument(next_word())) {
      case ArgumentClass::kNumber: i_ += 2; break;
      case ArgumentClass::kOption: i_ += 1; break;
      case ArgumentClass::kBad: parsed_.error = message; break;
    }
  }

  void output_option() {
    parsed_.request.page.kind = PageKind::kFile;
    if (at_last_word()) {
      parsed_.error = "Need output file name\n";
      return;
    }
    parsed_.request.output_file = std::string(trim_blanks(next_word()));
    i_ += 2;
  }

  void y_option() {
    PlotRequest& request = parsed_.request;
    request.y_count = 0;
    i_ += 1;
    while (i_ < words_.size()) {
      const std::string& word = words_[i_];
      const ArgumentClass kind = classify_argument(word);
      if (kind == ArgumentClass::kOption) break;
      if (kind == ArgumentClass::kBad) {
        parsed_.error = "in y-options";
        return;
      }
      const int32_t value = number_value(word);
      // Both tests come before the store, so an eleventh number is refused
      // without being written past the ten entries.
      if (value <= 0) {
        parsed_.error = "Y values must be > 0";
        return;
      }
      if (request.y_count + 1 > kCurveCapacity) {
        parsed_.error = "number of curves must be < 10";
        return;
      }
      request.y_columns[static_cast<std::size_t>(request.y_count)] = value;
      request.y_count += 1;
      i_ += 1;
    }
    if (request.y_count == 0) request.y_count = 1;
  }

  std::span<const std::string> words_;
  std::size_t i_;
  bool stopped_ = false;
  ParsedOptions parsed_;
};

}  // namespace

ArgumentClass classify_argument(std::string_view word) {
  if (!word.empty() && word[0] == '-') return ArgumentClass::kOption;
  for (const char c : word) {
    if (!in_class(c, kDigit)) return ArgumentClass::kBad;
  }
  return ArgumentClass::kNumber;
}

int32_t number_value(std::string_view word) {
  assert(classify_argument(word) == ArgumentClass::kNumber);
  constexpr int64_t kLargest = std::numeric_limits<int32_t>::max();
  int64_t value = 0;
  for (const char c : word) {
    value = value * 10 + (c - '0');
    if (value > kLargest) return static_cast<int32_t>(kLargest);
  }
  return static_cast<int32_t>(value);
}

ParsedOptions parse_command_line(std::span<const std::string> words, std::size_t first,
                                 PlotRequest start) {
  return OptionWalk(words, first, std::move(start)).run();
}

std::optional<std::string> help_or_version_text(std::span<const std::string> words,
                                                std::string_view manual) {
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
      "Every detail is in the manual: ";
  static constexpr std::string_view kVersion = "lpplot " LPPLOT_VERSION_TEXT "\n";
  if (words.size() < 2) return std::nullopt;
  if (words[1] == "--help") return std::string(kHelp).append(manual).append("\n");
  if (words[1] == "--version") return std::string(kVersion);
  return std::nullopt;
}

Status fatal_option_error(OutputDestination& console, std::string_view message) {
  std::string line = "ERROR ! ";
  line += message;
  line += '\n';
  return console.write_raw(line);
}

}  // namespace lpplot
