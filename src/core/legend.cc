/*
 * Builds the lines that explain the plotted letters: whether the caller passes family keys decides
 * between one line per key and one per Y column, and both kinds take column names from the same
 * lookup.
 */
#include "core/legend.h"

#include "base/file_ref.h"
#include "core/run_hints.h"
#include "record_io/number_format.h"

namespace lpplot {

namespace {

constexpr char kLetters[] = "ABCDEFGHIJ";

std::string record(char letter, std::string_view text) {
  std::string line = " ";
  line += letter;
  line += "  ";
  line += text;
  return line;
}

}  // namespace

std::string legend_column_name(int32_t column, std::span<const std::string> column_names) {
  // With three names, column 3 takes element 2 and column 4 falls through to "column 4"; the first
  // test stops column 0 from passing the size test and wrapping the index.
  if (column >= 1 && static_cast<std::size_t>(column) <= column_names.size()) {
    // A name could hold a CR or an escape sequence of its own; on the page
    // it must stay one line of plain text.
    return shown_word(column_names[static_cast<std::size_t>(column) - 1]);
  }
  if (column == 0) return "row number";
  return joined("column ", std::to_string(column));
}

std::vector<std::string> legend_records(const PlotRequest& request,
                                        std::span<const float> family_keys,
                                        std::span<const std::string> column_names) {
  std::vector<std::string> records;
  records.push_back(record('X', legend_column_name(request.x_column, column_names)));
  if (!family_keys.empty()) {
    const std::string key_name = legend_column_name(request.curve_column, column_names);
    // The capacity bound keeps c within the ten letters.
    for (std::size_t c = 0; c < family_keys.size() && c < kCurveCapacity; ++c) {
      const std::string label = format_exponent_field(family_keys[c]);
      records.push_back(record(kLetters[c], joined(key_name, " = ", trim_blanks(label))));
    }
    return records;
  }
  // Relies on y_count being 0 to 10: each k picks a letter, and a negative count would turn huge
  // in the cast.
  for (std::size_t k = 0; k < static_cast<std::size_t>(request.y_count); ++k) {
    records.push_back(record(kLetters[k], legend_column_name(request.y_columns[k], column_names)));
  }
  return records;
}

}  // namespace lpplot
