// The option words of the command line and what they set in the request.
#ifndef LPPLOT_FRONT_END_COMMAND_LINE_H_
#define LPPLOT_FRONT_END_COMMAND_LINE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "core/plot_request.h"
#include "record_io/output_destination.h"

namespace lpplot {

enum class ArgumentClass {
  kOption,  // begins with '-' (a lone "-" too)
  kNumber,  // only the digits 0-9; the empty word as well (value 0)
  kBad,     // anything else
};

ArgumentClass classify_argument(std::string_view word);

// The decimal value of a number word; values above 2147483647 are taken as
// 2147483647.
// REQUIRES: classify_argument(word) == ArgumentClass::kNumber.
int32_t number_value(std::string_view word);

// What the option words make: the request, or the option error.
struct ParsedOptions {
  PlotRequest request;
  // The message of the first bad word, after which nothing more was looked
  // at; `request` then holds what the words before it set.
  std::optional<std::string> error;
  // With an error, the position in the words of the word that caused it.
  std::size_t error_word = 0;
};

// The option words words[first..] applied to `start`, which holds the
// defaults and the data file's name. Any of "--csv", "--sep", "--header",
// "--no-header", "--skip-invalid" (not as the word after "-o") sets
// request.table, and then a word after "-x", "-c" or in a "-y" list that is
// neither a number nor an option names a column: without `header` it is
// noted in request.column_names and its column number is the placeholder
// -k; with the header's names (the first row's field texts, which must
// hold every name) it is the number of the first column of that name.
// "--legend" and "--lf" take no value. Long options are lower case exactly;
// any other word that begins with "--", or a long option with a value it
// does not take, is an ILLEGAL OPTION, as every unknown word is.
ParsedOptions parse_command_line(std::span<const std::string> words, std::size_t first,
                                 PlotRequest start,
                                 const std::vector<std::string>* header = nullptr);

// Whether the data come from standard input: the command line names no
// data file first (there is no first word, or it begins with '-', the lone
// "-" included, which stands for standard input itself).
bool reads_standard_input(std::span<const std::string> words);

// Where the option words begin: after the data file's name or a first word
// "-"; at the first word when that is an option.
std::size_t first_option_word(std::span<const std::string> words);

// The line for the first of `names` that no column of `header` has (nullptr:
// the file has no header), with its LF; nullopt when every name is there.
// The header's names are listed in at most 200 characters, control bytes
// shown as '?'.
std::optional<std::string> unknown_column_message(const std::vector<std::string>& names,
                                                  const std::vector<std::string>* header);

// The text that `lpplot --help` or `lpplot --version` prints when words[1]
// is exactly one of those two words (whatever follows), or "-h" or "-H",
// which are --help; nullopt for every
// other command line. The help ends by naming `manual`, where the system's
// user finds the manual (Platform::manual_reference). Lines end in LF.
std::optional<std::string> help_or_version_text(std::span<const std::string> words,
                                                std::string_view manual);

// Writes the option error line "ERROR ! " message "\n" to the console in
// one write and returns the write's outcome. The caller ends the run with
// status 1 and runs nothing else.
Status fatal_option_error(OutputDestination& console, std::string_view message);

}  // namespace lpplot

#endif  // LPPLOT_FRONT_END_COMMAND_LINE_H_
