/*
 * Checks how command-line words become a plot request, mostly through tables of word lists and
 * expected results. The word-level rules (option, number or bad word, and the value of a number)
 * come first, since the parsing cases rest on them. Most parsing cases go through the helper
 * parse(), which puts a program name and a data file in front; others call the parser directly to
 * pass a header or to index the words. The error cases run the whole program against a buffered
 * platform and compare its output and status. Later cases cover the first word, the long options
 * and column names.
 */
#include "front_end/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/buffer_platform.h"
#include "base/file_ref.h"
#include "front_end/run_program.h"

namespace lpplot {
namespace {

// The first character decides for a dash: "-12" is an option, so a negative number can't be given
// as a value. Otherwise a word is a number when it holds nothing but the digits 0 to 9, which lets
// the empty word count as one. A plus sign, a decimal point, a letter or a non-ASCII byte makes it
// bad, even after leading digits as in "3a".
TEST(ClassifyArgument, SortsWordsIntoThreeClasses) {
  struct Case {
    const char* word;
    ArgumentClass expected;
  };
  const Case cases[] = {
      {"-x", ArgumentClass::kOption},  {"-", ArgumentClass::kOption},
      {"-12", ArgumentClass::kOption}, {"-zz", ArgumentClass::kOption},
      {"0", ArgumentClass::kNumber},   {"0042", ArgumentClass::kNumber},
      {"", ArgumentClass::kNumber},    {"+3", ArgumentClass::kBad},
      {"3.5", ArgumentClass::kBad},    {"a", ArgumentClass::kBad},
      {"3a", ArgumentClass::kBad},     {"\xC3\xA9", ArgumentClass::kBad},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classify_argument(c.word), c.expected) << "word '" << c.word << "'";
  }
}

// Values too large for int32_t stop at 2147483647 instead of wrapping: 2147483648, one past the
// limit, gives the same result as a 23-digit word. 65538 and 40000 guard against narrowing to 16
// bits, where they would become 2 and -25536. The empty word, which classifies as a number, has
// the value 0.
TEST(NumberValue, KeepsTheFullValueUpToTheLargestInteger) {
  struct Case {
    const char* word;
    int32_t expected;
  };
  const Case cases[] = {
      {"", 0},
      {"007", 7},
      {"65538", 65538},
      {"40000", 40000},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"99999999999999999999999", 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(number_value(c.word), c.expected) << c.word;
}

// Takes the words by value because it inserts two in front of them. The options then begin at
// index 2, which is the position handed to the parser. The data file name is set in the starting
// request, so callers can check that parsing leaves it alone.
ParsedOptions parse(std::vector<std::string> words) {
  words.insert(words.begin(), {"lpplot", "data.dat"});
  PlotRequest start;
  start.data_file = "data.dat";
  return parse_command_line(words, 2, start);
}

TEST(ParseCommandLine, AcceptedLinesSetTheRequest) {
  // The defaults here are the request expected from a line without options, so a case states just
  // what differs.
  struct Expected {
    int32_t y_count = 1, x_column = 1, curve_column = 0;
    PageKind page_kind = PageKind::kScreen;
    bool swap_axes = false, table_mode = false;
    // The braces set the first entry to 2 and the rest to 0. The whole array is compared, so
    // entries beyond y_count are checked too.
    std::array<int32_t, kCurveCapacity> y_columns{2};
    std::string output_file;  // trimmed
  };
  struct Case {
    std::vector<std::string> words;
    Expected expected;
  };
  // Builds an expectation from the defaults plus one change. The parameter is auto because each
  // lambda passed in has a type of its own.
  auto with = [](auto change) {
    Expected e;
    change(e);
    return e;
  };
  // Options without a value keep the defaults, and their letters may be upper or lower case. The
  // word after -o is taken as the file name even if it looks like an option. "-c 3 -x 3" passes
  // although both name column 3, because the clash is looked for when -c is read, while X is still
  // 1. A number after -s or -n is accepted and has no effect on the request.
  const Case cases[] = {
      {{}, Expected{}},
      {{"-x"}, Expected{}},
      {{"-X", "3"}, with([](Expected& e) { e.x_column = 3; })},
      {{"-x", "-y", "4"}, with([](Expected& e) { e.y_columns[0] = 4; })},
      {{"-o", "-y"}, with([](Expected& e) {
         e.page_kind = PageKind::kFile;
         e.output_file = "-y";
       })},
      // The name is kept without the blanks around it; a blank name stays
      // empty, to be asked for.
      {{"-o", "  out.lst "}, with([](Expected& e) {
         e.page_kind = PageKind::kFile;
         e.output_file = "out.lst";
       })},
      {{"-o", "   "}, with([](Expected& e) { e.page_kind = PageKind::kFile; })},
      {{"-c", "3", "-x", "3"}, with([](Expected& e) {
         e.curve_column = 3;
         e.x_column = 3;
       })},
      {{"-c"}, Expected{}},
      {{"-x", "0", "-c"}, with([](Expected& e) { e.x_column = 0; })},
      {{"-y", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}, with([](Expected& e) {
         e.y_count = 10;
         e.y_columns = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
       })},
      {{"-y", "-x", "4"}, with([](Expected& e) { e.x_column = 4; })},
      {{"-y"}, Expected{}},
      // A second list refills from the first entry; older entries stay unused.
      {{"-y", "5", "6", "7", "-y", "8"}, with([](Expected& e) {
         e.y_columns = {8, 6, 7};
       })},
      {{"-s", "5"}, with([](Expected& e) { e.swap_axes = true; })},
      {{"-n", "1", "-S"}, with([](Expected& e) {
         e.table_mode = true;
         e.swap_axes = true;
       })},
      {{"-N"}, with([](Expected& e) { e.table_mode = true; })},
      {{"-x", "99999999999"}, with([](Expected& e) { e.x_column = 2147483647; })},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& w : c.words) line += w + " ";
    const ParsedOptions parsed = parse(c.words);
    EXPECT_EQ(parsed.error, std::nullopt) << line;
    const PlotRequest& request = parsed.request;
    const Expected& e = c.expected;
    EXPECT_EQ(request.data_file, "data.dat") << line;
    EXPECT_EQ(request.y_count, e.y_count) << line;
    EXPECT_EQ(request.y_columns, e.y_columns) << line;
    EXPECT_EQ(request.x_column, e.x_column) << line;
    EXPECT_EQ(request.curve_column, e.curve_column) << line;
    EXPECT_EQ(request.page.kind, e.page_kind) << line;
    EXPECT_EQ(request.page.swap_axes, e.swap_axes) << line;
    EXPECT_EQ(request.table_mode, e.table_mode) << line;
    EXPECT_EQ(request.output_file, e.output_file) << line;
  }
}

// The option errors as the user sees them: the exact bytes on standard
// output, status 1, and nothing else happening (the data file does not exist,
// so a driver run would show a report on standard error).
TEST(OptionErrors, PrintTheErrorLineAndEndWithStatusOne) {
  struct Case {
    std::vector<std::string> words;
    const char* expected_out;
  };
  // Order matters in several rows. "-x 3 -c 3" fails where the reverse order is accepted, and "-c
  // 1" clashes with the default X column 1. With X at 0, a bare -c fails when another option
  // follows, yet passes as the last word. "-x -5" is an illegal option and no x-option error,
  // since "-5" classifies as an option. Of two errors on one line, as in "-x a -o", the first is
  // the one printed.
  const Case cases[] = {
      {{"-x", "a"}, "ERROR ! in x-option ...\n\n"},
      {{"-o"}, "ERROR ! Need output file name\n\n"},
      {{"-c", "3.5"}, "ERROR ! in c-option ...\n\n"},
      {{"-x", "3", "-c", "3"}, "ERROR ! in c-option ...\n\n"},
      {{"-c", "1"}, "ERROR ! in c-option ...\n\n"},
      {{"-x", "0", "-c", "-s"}, "ERROR ! in c-option ...\n\n"},
      {{"-y", "3", "a"}, "ERROR ! in y-options\n"},
      {{"-y", "00"}, "ERROR ! Y values must be > 0\n"},
      {{"-y", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"},
       "ERROR ! number of curves must be < 10\n"},
      {{"-s", "x"}, "ERROR ! in s-option ...\n\n"},
      {{"-n", "-"}, "ERROR ! ILLEGAL OPTION\n"},
      {{"-n", "+1"}, "ERROR ! in t-option ...\n\n"},
      {{"other.dat"}, "ERROR ! ILLEGAL OPTION\n"},
      {{"-x", "3", "4"}, "ERROR ! ILLEGAL OPTION\n"},
      {{"-x", "-5"}, "ERROR ! ILLEGAL OPTION\n"},
      {{"-xx"}, "ERROR ! ILLEGAL OPTION\n"},
      {{"-x", "a", "-o"}, "ERROR ! in x-option ...\n\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words{"lpplot", "missing.dat"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    std::string line;
    for (const auto& w : c.words) line += w + " ";
    // A new platform for each case keeps the output of earlier cases out of the comparison.
    BufferPlatform platform;
    const int status = run_program(words, platform, std::filesystem::temp_directory_path());
    EXPECT_EQ(platform.output().written(), c.expected_out) << line;
    EXPECT_EQ(platform.error().written(), "") << line;
    EXPECT_EQ(status, 1) << line;
  }
}

// The word an option error is about, which the hints quote: the bad value
// after an option, the option without its value, or the unknown word.
TEST(ParseCommandLine, NamesTheWordThatCausedTheError) {
  struct Case {
    std::vector<std::string> words;
    const char* culprit;
  };
  // For a list that is too long, the culprit is the first value beyond the ten allowed, here "11".
  // In "-x 3 4" the option takes one number, so "4" stands where an option is expected. "--LF" is
  // rejected because long options, unlike the one-letter ones, must be in lower case.
  const Case cases[] = {
      {{"-x", "a"}, "a"},
      {{"-y", "2", "-o"}, "-o"},
      {{"-x", "3", "-c", "3"}, "3"},
      {{"-y", "3", "b"}, "b"},
      {{"-y", "0"}, "0"},
      {{"-y", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}, "11"},
      {{"-s", "x"}, "x"},
      {{"-n", "a.dat"}, "a.dat"},
      {{"-n", "--LF"}, "--LF"},
      {{"--legend", "--lf=1"}, "--lf=1"},
      {{"-x", "3", "4"}, "4"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words{"lpplot", "data.dat"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const ParsedOptions parsed = parse_command_line(words, 2, PlotRequest{});
    // Stops the test if there is no error, since error_word is used as an index right after.
    ASSERT_TRUE(parsed.error.has_value()) << c.culprit;
    // error_word counts from the start of the full word list, program name and data file included:
    // for "-x a" it is 3.
    EXPECT_EQ(words[parsed.error_word], c.culprit);
  }
}

// The long options stand anywhere among the options, each a word of its own,
// and end a -y list; the word after -o stays a file name.
TEST(ParseCommandLine, TakesTheLongOptions) {
  // "--legend" ends the list after 2 and 3, so y_count is 2. "--lf" is consumed as the file name,
  // which is why the line ends stay at kCrLf.
  const ParsedOptions legend = parse({"-y", "2", "3", "--legend", "-o", "--lf"});
  EXPECT_EQ(legend.error, std::nullopt);
  EXPECT_EQ(legend.request.legend, LegendChoice::kWritten);
  EXPECT_EQ(legend.request.line_ends, LineEnds::kCrLf);
  EXPECT_EQ(legend.request.y_count, 2);
  EXPECT_EQ(legend.request.output_file, "--lf");

  // A bare -x doesn't swallow the long option after it.
  const ParsedOptions lf = parse({"--lf", "-x", "--legend"});
  EXPECT_EQ(lf.error, std::nullopt);
  EXPECT_EQ(lf.request.line_ends, LineEnds::kLf);
  EXPECT_EQ(lf.request.legend, LegendChoice::kWritten);
}

// Where the data come from and where the options begin, by the first word.
TEST(FirstWords, DashIsStandardInputAndHIsHelp) {
  struct Case {
    std::vector<std::string> words;
    bool standard_input;
    std::size_t first_option;
    bool help;
  };
  // A lone "-" is consumed as the data source, so the options begin at 2; "-y" is itself an
  // option, so they begin at 1. Help is recognised in the first word and nowhere else: "a.dat -h"
  // leaves it to the option parser, and "-help" is not a spelling of it.
  const Case cases[] = {
      {{"lpplot"}, true, 1, false},
      {{"lpplot", "-"}, true, 2, false},
      {{"lpplot", "-", "-y", "3"}, true, 2, false},
      {{"lpplot", "-y", "3"}, true, 1, false},
      {{"lpplot", "a.dat", "-"}, false, 2, false},
      {{"lpplot", "-h"}, true, 1, true},
      {{"lpplot", "-H", "a.dat"}, true, 1, true},
      {{"lpplot", "a.dat", "-h"}, false, 2, false},
      {{"lpplot", "-help"}, true, 1, false},
  };
  // The text for "--help" serves as the reference that "-h" and "-H" must match.
  const std::vector<std::string> help_words{"lpplot", "--help"};
  const auto help = help_or_version_text(help_words, "the manual");
  for (const Case& c : cases) {
    std::string line;
    for (const auto& w : c.words) line += w + " ";
    EXPECT_EQ(reads_standard_input(c.words), c.standard_input) << line;
    EXPECT_EQ(first_option_word(c.words), c.first_option) << line;
    const auto text = help_or_version_text(c.words, "the manual");
    EXPECT_EQ(text.has_value(), c.help) << line;
    if (c.help) {
      EXPECT_EQ(text, help) << line;
    }
  }
}

}  // namespace
}  // namespace lpplot

namespace lpplot {
namespace {

TEST(LongOptions, SetTheTableReadingAndTheRowLimit) {
  struct Case {
    std::vector<std::string> words;
    // Empty when no option of the line asks for the table reading; "--max-rows" alone doesn't
    // switch it on.
    std::optional<TableOptions> table;
    int32_t max_rows = 0;
  };
  const TableOptions defaults;
  auto with = [&](auto change) {
    TableOptions t = defaults;
    change(t);
    return std::optional<TableOptions>(t);
  };
  const auto sep = [&](Separator s) { return with([s](TableOptions& t) { t.separator = s; }); };
  // A value may follow "=" or stand as the next word. Of two options that set the same thing the
  // later wins: "--sep=tab --csv" ends at kAuto, while "--csv --sep=space" ends at kSpace. A row
  // limit too large for int32_t becomes 2147483647, as with other numbers.
  const Case cases[] = {
      {{"--max-rows=5000"}, std::nullopt, 5000},
      {{"--max-rows", "7", "-y", "3"}, std::nullopt, 7},
      {{"--max-rows=99999999999"}, std::nullopt, 2147483647},
      {{"-o", "--csv"}, std::nullopt},  // the word after -o is a file name
      {{"--csv"}, sep(Separator::kAuto)},
      {{"--sep=;"}, sep(Separator::kSemicolon)},
      {{"--sep", "semicolon"}, sep(Separator::kSemicolon)},
      {{"--sep=,"}, sep(Separator::kComma)},
      {{"--sep=comma"}, sep(Separator::kComma)},
      {{"--sep=tab"}, sep(Separator::kTab)},
      {{"--csv", "--sep=space"}, sep(Separator::kSpace)},
      {{"--sep=tab", "--csv"}, sep(Separator::kAuto)},
      {{"-y", "2", "--header"}, with([](TableOptions& t) { t.header = HeaderChoice::kPresent; })},
      {{"--header", "--no-header"},
       with([](TableOptions& t) { t.header = HeaderChoice::kAbsent; })},
      {{"-x", "--skip-invalid"}, with([](TableOptions& t) { t.skip_invalid = true; })},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& w : c.words) line += w + " ";
    const ParsedOptions parsed = parse(c.words);
    EXPECT_EQ(parsed.error, std::nullopt) << line;
    const PlotRequest& request = parsed.request;
    // Has to end the test on a mismatch, because the checks below dereference request.table.
    ASSERT_EQ(request.table.has_value(), c.table.has_value()) << line;
    if (c.table) {
      EXPECT_EQ(request.table->separator, c.table->separator) << line;
      EXPECT_EQ(request.table->header, c.table->header) << line;
      EXPECT_EQ(request.table->skip_invalid, c.table->skip_invalid) << line;
    }
    EXPECT_EQ(request.max_rows, c.max_rows) << line;
  }
}

// A missing, empty or unknown value, a value given to an option that takes none, and a wrong
// spelling or case all end in the same error. A row limit must be at least 1. "--help" is illegal
// here because help_or_version_text() handles it as the first word, not the option parser.
TEST(LongOptions, EveryMalformedOneIsTheIllegalOption) {
  const std::vector<std::vector<std::string>> cases = {
      {"--sep=|"},       {"--sep="},         {"--sep"},      {"--sep", "-y"},
      {"--max-rows=0"},  {"--max-rows=abc"}, {"--max-rows"}, {"--max-rows="},
      {"--max-rows=-1"}, {"--csv=1"},        {"--CSV"},      {"--header=yes"},
      {"--legend2"},     {"--help"},         {"--"},         {"--sep=SPACE"},
  };
  for (const auto& words : cases) {
    // The parser's own text is compared; the "ERROR ! " in front and the closing newline are added
    // when the program prints it.
    EXPECT_EQ(parse(words).error, "ILLEGAL OPTION") << words[0];
  }
}

TEST(LongOptions, NamesStandForColumnsOnlyWithTheTableReading) {
  EXPECT_EQ(parse({"-x", "t"}).error, "in x-option ...\n");

  // Without a header, each distinct name gets a negative placeholder in order of first appearance:
  // t is -1, sin is -2 and key is -3. The second t reuses -1, so column_names holds three entries,
  // and the plain number 3 stays as it is.
  const ParsedOptions named = parse({"--csv", "-x", "t", "-y", "sin", "3", "t", "-c", "key"});
  EXPECT_EQ(named.error, std::nullopt);
  const PlotRequest& table = named.request;
  EXPECT_EQ(table.column_names, (std::vector<std::string>{"t", "sin", "key"}));
  EXPECT_EQ(table.x_column, -1);
  EXPECT_EQ(table.y_count, 3);
  EXPECT_EQ(table.y_columns[0], -2);
  EXPECT_EQ(table.y_columns[1], 3);
  EXPECT_EQ(table.y_columns[2], -1);
  EXPECT_EQ(table.curve_column, -3);

  // With the header, names are column numbers and today's rules apply.
  const std::vector<std::string> header = {"t", "sin", "t", "key"};
  const ParsedOptions resolved = parse_command_line(
      std::vector<std::string>{"lpplot", "d", "--csv", "-x", "t", "-y", "sin", "-c", "key"}, 2,
      PlotRequest{}, &header);
  EXPECT_EQ(resolved.error, std::nullopt);
  EXPECT_EQ(resolved.request.x_column, 1);
  EXPECT_EQ(resolved.request.y_columns[0], 2);
  EXPECT_EQ(resolved.request.curve_column, 4);
  // sin resolves to column 2, so it clashes with the plain number 2 after -c.
  EXPECT_EQ(
      parse_command_line(std::vector<std::string>{"lpplot", "d", "--csv", "-x", "sin", "-c", "2"},
                         2, PlotRequest{}, &header)
          .error,
      "in c-option ...\n");
  // The same name twice is caught before the header is read.
  EXPECT_EQ(parse({"--csv", "-x", "t", "-c", "t"}).error, "in c-option ...\n");
  // -s and -n take no names.
  EXPECT_EQ(parse({"--csv", "-s", "t"}).error, "in s-option ...\n");
}

// The message names the first requested column the header lacks; when all are found there is none.
// A null header stands for a file without one and gets its own wording. The tab in "a\tb" is shown
// as "?", which keeps the message on one line of plain text.
TEST(LongOptions, AnUnknownNameListsTheHeader) {
  const std::vector<std::string> header = {"t", "sin", "a\tb"};
  EXPECT_EQ(unknown_column_message({"t", "cos"}, &header),
            "lpplot: no column named \"cos\"; the header has: t, sin, a?b\n");
  EXPECT_EQ(unknown_column_message({"t"}, &header), std::nullopt);
  EXPECT_EQ(unknown_column_message({"x"}, nullptr),
            "lpplot: no column named \"x\"; the file has no header\n");
  // A hundred names of ten letters, joined by ", ", would take 1198 characters. The list is cut to
  // 200, the closing "..." included, and the final newline accounts for the 1 added below.
  const std::vector<std::string> wide(100, "abcdefghij");
  const auto message = unknown_column_message({"x"}, &wide);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->size(),
            std::string("lpplot: no column named \"x\"; the header has: ").size() + 200 + 1);
  EXPECT_TRUE(message->ends_with("...\n"));
}

}  // namespace
}  // namespace lpplot
