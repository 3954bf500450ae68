#include "front_end/command_line.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace lpplot {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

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

// The state of one walk over the option words.
class OptionWalk {
 public:
  OptionWalk(std::span<const std::string> words, std::size_t first, PlotRequest& request,
             const std::vector<std::string>* header)
      : words_(words), i_(first), request_(request), header_(header) {
    if (table_reading_asked(words, first)) request_.table.emplace();
  }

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
      } else if (word.starts_with("--")) {
        error = long_option(word);
      } else {
        error = std::string(kIllegal);
      }
      if (error || stop) return error;
    }
    return std::nullopt;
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

  // With the table reading a word that is neither a number nor an option
  // names a column: it stands as -k, k counting the distinct names.
  bool is_column_name(std::string_view word) const {
    return request_.table && classify_argument(word) == ArgumentClass::kBad;
  }
  int32_t name_placeholder(const std::string& word) {
    if (header_ != nullptr) {
      // The first column of that name counts; the caller made sure there is one.
      const auto column = std::find(header_->begin(), header_->end(), word);
      return static_cast<int32_t>(std::min<std::ptrdiff_t>(column - header_->begin() + 1,
                                                           std::numeric_limits<int32_t>::max()));
    }
    std::vector<std::string>& names = request_.column_names;
    auto found = std::find(names.begin(), names.end(), word);
    if (found == names.end()) found = names.insert(names.end(), word);
    return -static_cast<int32_t>(found - names.begin() + 1);
  }

  // The long options: lower case exactly, a value after '=' or in the next
  // word. Every fault, an unknown name included, is the illegal option.
  std::optional<std::string> long_option(std::string_view word) {
    const std::size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    const bool takes_value = name == "--sep" || name == "--max-rows";
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) value = word.substr(equals + 1);
    if (takes_value && !value) {
      if (at_last_word()) return std::string(kIllegal);
      value = next_word();
      ++i_;
    }
    if (!takes_value && value) return std::string(kIllegal);
    ++i_;
    TableOptions& table = request_.table ? *request_.table : unused_table_;
    if (name == "--csv") {
      table.separator = Separator::kAuto;
    } else if (name == "--header") {
      table.header = HeaderChoice::kPresent;
    } else if (name == "--no-header") {
      table.header = HeaderChoice::kAbsent;
    } else if (name == "--skip-invalid") {
      table.skip_invalid = true;
    } else if (name == "--sep") {
      const std::optional<Separator> separator = separator_named(*value);
      if (!separator) return std::string(kIllegal);
      table.separator = *separator;
    } else if (name == "--max-rows") {
      if (value->empty() || classify_argument(*value) != ArgumentClass::kNumber) {
        return std::string(kIllegal);
      }
      const int32_t rows = number_value(*value);
      if (rows < 1) return std::string(kIllegal);
      request_.max_rows = rows;
    } else {
      return std::string(kIllegal);
    }
    return std::nullopt;
  }

  const std::string& next_word() const { return words_[i_ + 1]; }

  // "-x" and "-c": a number sets the column, an option word is left for the
  // next turn, and the option as the last word stops parsing.
  std::optional<std::string> column_option(int32_t& column, const char* message, bool& stop) {
    if (at_last_word()) {
      stop = true;
      return std::nullopt;
    }
    if (is_column_name(next_word())) {
      column = name_placeholder(next_word());
      i_ += 2;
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
      const bool named = is_column_name(word);
      if (kind == ArgumentClass::kBad && !named) return "in y-options";
      const int32_t value = named ? name_placeholder(word) : number_value(word);
      // Both tests come before the store, so an eleventh number is refused
      // without being written past the ten entries.
      // (A name's placeholder is negative, and no number word is.)
      if (value == 0) return "Y values must be > 0";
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
  const std::vector<std::string>* header_;
  // Where the table reading's options go when the run reads classically:
  // they are checked alike, and change nothing.
  TableOptions unused_table_;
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
                                              PlotRequest& request,
                                              const std::vector<std::string>* header) {
  return OptionWalk(words, first, request, header).run();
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
