#include "front_end/command_line.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <utility>
#include <vector>

#include "base/file_ref.h"
#include "core/byte_class.h"

namespace lpplot {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Option names match whole words, ignoring the case of ASCII letters.
bool is_option(std::string_view word, char letter) {
  return word.size() == 2 && word[0] == '-' && lower(word[1]) == letter;
}

constexpr std::string_view kIllegal = "ILLEGAL OPTION";

// The words that ask for the table reading; "--max-rows" works with either.
bool asks_for_table_reading(std::string_view word) {
  const std::string_view name = word.substr(0, word.find('='));
  return name == "--csv" || name == "--sep" || name == "--header" || name == "--no-header" ||
         name == "--skip-invalid";
}

std::optional<Separator> separator_named(std::string_view value) {
  if (value == "auto") return Separator::kAuto;
  if (value == "space") return Separator::kSpace;
  if (value == "," || value == "comma") return Separator::kComma;
  if (value == ";" || value == "semicolon") return Separator::kSemicolon;
  if (value == "tab") return Separator::kTab;
  return std::nullopt;
}

// One walk over the option words, making the request as it goes.
class OptionWalk {
 public:
  OptionWalk(std::span<const std::string> words, std::size_t first, PlotRequest start,
             const std::vector<std::string>* header)
      : words_(words), i_(first), header_(header) {
    parsed_.request = std::move(start);
    if (table_reading_asked(words, first)) parsed_.request.table.emplace();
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
        // "-c" as the last word stops parsing before the test. The key
        // column's word, just taken, is the one at fault.
        if (!parsed_.error && !stopped_ && request.curve_column == request.x_column)
          fail("in c-option ...\n", i_ - 1);
      } else if (is_option(word, 'y')) {
        y_option();
      } else if (is_option(word, 's')) {
        request.page.swap_axes = true;
        flag_option("in s-option ...\n");
      } else if (is_option(word, 'n')) {
        request.table_mode = true;
        flag_option("in t-option ...\n");
      } else if (word.starts_with("--")) {
        long_option(word);
      } else {
        fail(kIllegal, i_);
      }
    }
    return std::move(parsed_);
  }

 private:
  // Decided from every word before any is applied: the word after "-o" is
  // a file name whatever it looks like, so it asks for nothing.
  static bool table_reading_asked(std::span<const std::string> words, std::size_t first) {
    for (std::size_t i = first; i < words.size(); ++i) {
      if (is_option(words[i], 'o')) {
        ++i;
      } else if (asks_for_table_reading(words[i])) {
        return true;
      }
    }
    return false;
  }

  bool at_last_word() const { return i_ + 1 >= words_.size(); }

  // Ends the walk with `message`, the word words[word] being its cause.
  void fail(std::string_view message, std::size_t word) {
    parsed_.error = std::string(message);
    parsed_.error_word = word;
  }
  const std::string& next_word() const { return words_[i_ + 1]; }

  // With the table reading a word that is neither a number nor an option
  // names a column: it stands as -k, k counting the distinct names.
  bool is_column_name(std::string_view word) const {
    return parsed_.request.table && classify_argument(word) == ArgumentClass::kBad;
  }
  int32_t name_placeholder(const std::string& word) {
    if (header_ != nullptr) {
      // The first column of that name counts; the caller made sure there is one.
      const auto column = std::find(header_->begin(), header_->end(), word);
      return static_cast<int32_t>(std::min<std::ptrdiff_t>(column - header_->begin() + 1,
                                                           std::numeric_limits<int32_t>::max()));
    }
    std::vector<std::string>& names = parsed_.request.column_names;
    auto found = std::find(names.begin(), names.end(), word);
    if (found == names.end()) found = names.insert(names.end(), word);
    return -static_cast<int32_t>(found - names.begin() + 1);
  }

  // The long options: lower case exactly, a value after '=' or in the next
  // word. Every fault, an unknown name included, is the illegal option; its
  // word is the option's, or the value's when that stands in a word of its
  // own.
  void long_option(std::string_view word) {
    const std::size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    const bool takes_value = name == "--sep" || name == "--max-rows";
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) value = word.substr(equals + 1);
    if (takes_value && !value) {
      if (at_last_word()) {
        fail(kIllegal, i_);
        return;
      }
      value = next_word();
      ++i_;
    }
    const std::size_t culprit = i_;
    ++i_;
    if (takes_value != value.has_value() || !apply_long_option(name, value.value_or(""))) {
      fail(kIllegal, culprit);
    }
  }

  // Whether `name` is a long option and `value` one it takes.
  bool apply_long_option(std::string_view name, std::string_view value) {
    PlotRequest& request = parsed_.request;
    TableOptions& table = request.table ? *request.table : unused_table_;
    if (name == "--csv") {
      table.separator = Separator::kAuto;
    } else if (name == "--header") {
      table.header = HeaderChoice::kPresent;
    } else if (name == "--no-header") {
      table.header = HeaderChoice::kAbsent;
    } else if (name == "--skip-invalid") {
      table.skip_invalid = true;
    } else if (name == "--legend") {
      request.legend = LegendChoice::kWritten;
    } else if (name == "--lf") {
      request.line_ends = LineEnds::kLf;
    } else if (name == "--sep") {
      const std::optional<Separator> separator = separator_named(value);
      if (!separator) return false;
      table.separator = *separator;
    } else if (name == "--max-rows") {
      if (value.empty() || classify_argument(value) != ArgumentClass::kNumber) return false;
      const int32_t rows = number_value(value);
      if (rows < 1) return false;
      request.max_rows = rows;
    } else {
      return false;
    }
    return true;
  }

  // Each option below moves the walk past its words, and an option as the
  // last word stops the walk.

  // "-x" and "-c": the column a number word after the option gives; an
  // option word is left for the next turn and sets nothing.
  std::optional<int32_t> column_option(const char* message) {
    if (at_last_word()) {
      stopped_ = true;
      return std::nullopt;
    }
    if (is_column_name(next_word())) {
      const int32_t column = name_placeholder(next_word());
      i_ += 2;
      return column;
    }
    switch (classify_argument(next_word())) {
      case ArgumentClass::kNumber: {
        const int32_t column = number_value(next_word());
        i_ += 2;
        return column;
      }
      case ArgumentClass::kOption: i_ += 1; break;
      case ArgumentClass::kBad: fail(message, i_ + 1); break;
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
      case ArgumentClass::kBad: fail(message, i_ + 1); break;
    }
  }

  void output_option() {
    parsed_.request.page.kind = PageKind::kFile;
    if (at_last_word()) {
      fail("Need output file name\n", i_);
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
      const bool named = is_column_name(word);
      if (kind == ArgumentClass::kBad && !named) {
        fail("in y-options", i_);
        return;
      }
      const int32_t value = named ? name_placeholder(word) : number_value(word);
      // Both tests come before the store, so an eleventh number is refused
      // without being written past the ten entries. (A name's placeholder
      // is negative, and no number word is.)
      if (value == 0) {
        fail("Y values must be > 0", i_);
        return;
      }
      if (request.y_count + 1 > kCurveCapacity) {
        fail("number of curves must be < 10", i_);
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
  const std::vector<std::string>* header_;
  bool stopped_ = false;
  ParsedOptions parsed_;
  // Where the table reading's options go when the run reads classically:
  // they are checked alike, and change nothing.
  TableOptions unused_table_;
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
                                 PlotRequest start, const std::vector<std::string>* header) {
  return OptionWalk(words, first, std::move(start), header).run();
}

bool reads_standard_input(std::span<const std::string> words) {
  return words.size() < 2 || words[1].starts_with('-');
}

std::size_t first_option_word(std::span<const std::string> words) {
  if (!reads_standard_input(words) || (words.size() >= 2 && words[1] == "-")) return 2;
  return 1;
}

std::optional<std::string> unknown_column_message(const std::vector<std::string>& names,
                                                  const std::vector<std::string>* header) {
  constexpr std::size_t kShownNames = 200;
  const auto shown = [](std::string_view text) {
    std::string out(text);
    for (char& c : out) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return out;
  };
  for (const std::string& name : names) {
    if (header != nullptr && std::find(header->begin(), header->end(), name) != header->end()) {
      continue;
    }
    std::string message = "lpplot: no column named \"" + shown(name) + "\"; ";
    if (header == nullptr || header->empty()) return message + "the file has no header\n";
    std::string list;
    for (const std::string& column : *header) {
      if (!list.empty()) list += ", ";
      list += column;
    }
    if (list.size() > kShownNames) {
      list.resize(kShownNames - 3);
      list += "...";
    }
    return message + "the header has: " + shown(list) + "\n";
  }
  return std::nullopt;
}

std::optional<std::string> help_or_version_text(std::span<const std::string> words,
                                                std::string_view manual) {
  static constexpr std::string_view kHelp =
      "Usage: lpplot [DATAFILE|-] [-x COL] [-y COL ...] [-c COL] [-o OUTFILE] [-s] [-n]\n"
      "              [--legend] [--lf]\n"
      "Draws a line-printer plot of columns of numbers read from DATAFILE, or from\n"
      "standard input when no DATAFILE is named.\n"
      "\n"
      "  -x COL      column that gives X; 0 uses the row number (default 1)\n"
      "  -y COL ...  one to ten columns that give Y, one curve each (default 2)\n"
      "  -c COL      key column: the rows of one key form one curve of a family\n"
      "  -o OUTFILE  write the large page, or the table, into OUTFILE\n"
      "  -s          swap the axes: X runs up the page\n"
      "  -n          list the values as a table instead of plotting\n"
      "  --legend    after the page or table, say what each letter stands for\n"
      "  --lf        end every line with LF instead of CR LF\n"
      "  -           (as DATAFILE) read standard input\n"
      "\n"
      "Reading a table (CSV, a header row, text columns), on request:\n"
      "  --csv            fields split by ',', ';' or tab, whichever the first row uses\n"
      "  --sep=S          S: auto, space, ',' (comma), ';' (semicolon), tab\n"
      "  --header         the first row names the columns (found by itself when\n"
      "                   -x, -y or -c names one, or when it is not numbers)\n"
      "  --no-header      the first row is data\n"
      "  --skip-invalid   leave out rows whose used columns are not numbers\n"
      "  --max-rows=N     the row limit (3000 by default, none when reading a table)\n"
      "With these, COL may be a column's name from the header.\n"
      "\n"
      "  -h, --help  print this help and exit\n"
      "  --version   print the version and exit\n"
      "\n"
      "At a terminal, hints on standard error say where and why; LPPLOT_HINTS=never\n"
      "turns them off, LPPLOT_HINTS=always gives them anywhere.\n"
      "Every detail is in the manual: ";
  static constexpr std::string_view kVersion = "lpplot " LPPLOT_VERSION_TEXT "\n";
  if (words.size() < 2) return std::nullopt;
  if (words[1] == "--help" || words[1] == "-h" || words[1] == "-H")
    return std::string(kHelp).append(manual).append("\n");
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
