#include "front_end/run_program.h"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/file_ref.h"
#include "base/status_or.h"
#include "core/data_file_reader.h"
#include "core/plot_driver.h"
#include "core/plot_request.h"
#include "core/run_hints.h"
#include "core/table_reader.h"
#include "front_end/command_line.h"
#include "front_end/stdin_capture.h"
#include "record_io/output_destination.h"

namespace lpplot {

namespace {

constexpr int kStatusNormal = 0;
constexpr int kStatusFailure = 1;

// A request whose column names are numbers now, and the run's opening of
// the data file, whose header gave them.
struct ResolvedNames {
  PlotRequest request;
  std::shared_ptr<File> data_file;
};

// One run of the program, from the words to the exit status.
class ProgramRun {
 public:
  ProgramRun(std::span<const std::string> words, Platform& platform,
             const std::filesystem::path& folder)
      : words_(words), platform_(platform), folder_(folder), destinations_(platform) {}

  // Runs the program up to its end through finish().
  int run();

  // The name a failed allocation is reported with: "CON" while the data
  // still come from standard input, then the data file's. It takes no
  // memory of its own, so a refused allocation always finds it.
  std::string_view read_name() const { return read_name_; }

  // Neither takes memory of its own ("CON" and "ERR" are held in place).
  Destinations& destinations() { return destinations_; }

  // The hints gathered during the run, for after every other byte it writes.
  const Hints& hints() const { return hints_; }

 private:
  int finish(const Status& status, int exit_status);
  // The option words from words[first_option] on, applied to the defaults
  // and, unless `captured`, the data file's name.
  ParsedOptions parse_words(bool captured, std::size_t first_option);
  // Writes the option error line of `parsed` and ends the run with status 1.
  int end_with_option_error(const ParsedOptions& parsed);
  // The hints of the option error of `parsed`.
  void hint_option_error(const ParsedOptions& parsed);
  // The request with the header's column numbers for the names of
  // `named`, whose data file `data_copy` holds when the run has opened it
  // already; or the outcome to end the run with, with status 1 (a data
  // file that cannot be opened or read, a name no column has, after its
  // line on standard error, an option error the numbers make).
  std::variant<ResolvedNames, Status> resolve_column_names(std::size_t first_option,
                                                           const PlotRequest& named,
                                                           std::shared_ptr<File> data_copy);

  std::span<const std::string> words_;
  Platform& platform_;
  const std::filesystem::path& folder_;
  Destinations destinations_;
  std::string_view read_name_ = "CON";
  Hints hints_;
};

// The one place a run ends: a fatal failure is reported first, then every
// destination is closed, exactly once; so a line of the console still
// pending gets its line end after the report, as at any end of the program.
// A failure of the closing itself is reported when nothing failed before;
// after a report it adds nothing, since the run has already failed. Other
// ends give `exit_status`.
int ProgramRun::finish(const Status& status, int exit_status) {
  File& err = platform_.standard(StandardStream::kError);
  if (status.fatal()) {
    report_io_failure(err, status.failure(), destinations_.line_ends);
    [[maybe_unused]] const Status closed = close_all_destinations(destinations_);
    return kStatusFailure;
  }
  const Status closed = close_all_destinations(destinations_);
  if (closed.fatal()) {
    report_io_failure(err, closed.failure(), destinations_.line_ends);
    return kStatusFailure;
  }
  return exit_status;
}

// The word the error is about, and, when the data were to come from
// standard input, a later word that names a file the user may have meant as
// the data file (the word the error is about first).
void ProgramRun::hint_option_error(const ParsedOptions& parsed) {
  hints_.add(HintKind::kOptionError, joined("\"", shown_word(words_[parsed.error_word]),
                                            "\" is not an option here; lpplot --help lists them"));
  if (!reads_standard_input(words_)) return;
  const auto names_file = [&](std::size_t i) {
    if (i < 2 || i >= words_.size() || words_[i].empty() || words_[i - 1] == "-o" ||
        words_[i - 1] == "-O") {
      return false;
    }
    return platform_.identify(locate_file(words_[i], folder_).path).kind == FileKind::kRegular;
  };
  std::size_t file = parsed.error_word;
  if (!names_file(file)) {
    file = 2;
    while (file < words_.size() && !names_file(file)) ++file;
    if (file == words_.size()) return;
  }
  hints_.add(HintKind::kOptionError,
             joined("the data were read from standard input; the data file's name comes first: "
                    "lpplot ",
                    shown_word(words_[file]), " ..."));
}

int ProgramRun::end_with_option_error(const ParsedOptions& parsed) {
  if (hints_.enabled()) hint_option_error(parsed);
  return finish(fatal_option_error(destinations_.console, *parsed.error), kStatusFailure);
}

// Column names need the header: the data file is opened (a missing one is
// reported as ever), its first record read, and the options applied once
// more with the names it gives.
std::variant<ResolvedNames, Status> ProgramRun::resolve_column_names(
    std::size_t first_option, const PlotRequest& named, std::shared_ptr<File> data_copy) {
  StatusOr<DataFile> data =
      data_copy != nullptr ? StatusOr<DataFile>(DataFile{named.data_file, std::move(data_copy)})
                           : open_data_file(locate_file(named.data_file, folder_), platform_);
  if (!data.ok()) return data.status();
  StatusOr<std::vector<std::string>> header = std::vector<std::string>{};
  if (named.table->header != HeaderChoice::kAbsent) {
    TableReader reader(data.value(), *named.table, {});
    header = reader.first_record_fields();
    if (!header.ok()) return header.status();
  }
  const std::vector<std::string>* names = header.value().empty() ? nullptr : &header.value();
  if (const auto unknown = unknown_column_message(named.column_names, names)) {
    [[maybe_unused]] const Transfer written =
        platform_.standard(StandardStream::kError).write_all(*unknown);
    return Status::Ok();
  }
  PlotRequest start;
  start.data_file = named.data_file;
  ParsedOptions parsed = parse_command_line(words_, first_option, std::move(start), names);
  if (parsed.error) {
    if (hints_.enabled()) hint_option_error(parsed);
    return fatal_option_error(destinations_.console, *parsed.error);
  }
  return ResolvedNames{std::move(parsed.request), std::move(data.value().file)};
}

// The words are judged at once, since they say how every line of the run
// ends; a bad one is reported where it always was.
ParsedOptions ProgramRun::parse_words(bool captured, std::size_t first_option) {
  PlotRequest start;
  if (!captured) start.data_file = std::string(read_name_);
  if (words_.size() > first_option) return parse_command_line(words_, first_option, start);
  ParsedOptions parsed;
  parsed.request = std::move(start);
  return parsed;
}

int ProgramRun::run() {
  if (const auto text = help_or_version_text(words_, platform_.manual_reference())) {
    return finish(destinations_.console.write_raw(*text), kStatusNormal);
  }
  // Data come from standard input when no data file is named first.
  const bool captured = reads_standard_input(words_);
  // Named before anything else takes memory (the variable's name is no
  // short string where strings keep only 10 characters in place): a refused
  // allocation from here on is reported with the data file's name.
  if (!captured) read_name_ = trim_blanks(words_[1]);
  const HintChoice hint_choice = hints_wanted(platform_.environment_variable("LPPLOT_HINTS"),
                                              platform_.is_terminal(StandardStream::kError));
  hints_ = Hints(hint_choice);
  const std::size_t first_option = first_option_word(words_);
  ParsedOptions parsed = parse_words(captured, first_option);
  PlotRequest& request = parsed.request;
  use_line_ends(destinations_, request.line_ends);

  // Data typed at a terminal would be lost to a bad option found after
  // them, so there the options come first; pipes and files are copied first.
  const bool options_first = captured && platform_.is_terminal(StandardStream::kInput);
  if (options_first && parsed.error) return end_with_option_error(parsed);
  // Held to the end of the run: the copy and the folder's lock go with it.
  CapturedInput input;
  if (captured) {
    if (options_first && platform_.is_terminal(StandardStream::kError)) {
      [[maybe_unused]] const Transfer hinted =
          platform_.standard(StandardStream::kError).write_all(platform_.terminal_input_hint());
    }
    StatusOr<CapturedInput> capture = capture_standard_input(platform_, folder_);
    if (!capture.ok()) return finish(capture.status(), kStatusFailure);
    input = std::move(capture.value());
    request.data_file = input.name;
    read_name_ = kCaptureFileName;
  }
  if (parsed.error) return end_with_option_error(parsed);

  std::shared_ptr<File> data_file = input.copy;
  if (!request.column_names.empty()) {
    auto resolved = resolve_column_names(first_option, request, data_file);
    if (const Status* ended = std::get_if<Status>(&resolved)) {
      return finish(*ended, kStatusFailure);
    }
    request = std::move(std::get<ResolvedNames>(resolved).request);
    data_file = std::move(std::get<ResolvedNames>(resolved).data_file);
  }

  const RunContext context{
      destinations_,
      platform_,
      folder_,
      data_file,
      captured ? std::optional(input.input) : std::nullopt,
      input.lock != nullptr ? std::optional(input.lock->identity()) : std::nullopt,
      hint_choice};
  RunOutcome outcome = plot_driver(request, context);
  hints_.add_all(outcome.hints);
  Status status = std::move(outcome.status);
  if (status.ok()) {
    // Everything is written out before the copy of standard input goes, so a
    // run whose output cannot be written leaves the copy like any early end.
    status = close_all_destinations(destinations_);
    if (status.ok() && captured) remove_captured_input(platform_, folder_, std::move(input));
  }
  // The row-limit stop drew nothing and left any old output file as it was:
  // it is no success.
  const int exit_status = finish(status, status.stopped() ? kStatusFailure : kStatusNormal);
  if (!outcome.closing_note.empty()) {
    [[maybe_unused]] const Transfer written =
        platform_.standard(StandardStream::kError).write_all(outcome.closing_note);
  }
  return exit_status;
}

}  // namespace

int run_program(std::span<const std::string> words, Platform& platform,
                const std::filesystem::path& folder) {
  ProgramRun program(words, platform, folder);
  try {
    const int status = program.run();
    // After every other byte of the run, whatever it wrote and however it
    // ended; a hint that cannot be written is lost.
    if (const std::string told = program.hints().text(); !told.empty()) {
      [[maybe_unused]] const Transfer hinted =
          platform.standard(StandardStream::kError).write_all(told);
    }
    return status;
  } catch (const std::bad_alloc&) {
    // Memory ran out: the report, then the one ending, as for any fatal
    // failure. The closing may need memory of its own (the buffer of a
    // pending record); when it cannot have it, what was written stays.
    report_out_of_memory(platform.standard(StandardStream::kError), program.read_name(),
                         program.destinations().line_ends);
    try {
      [[maybe_unused]] const Status closed = close_all_destinations(program.destinations());
    } catch (const std::bad_alloc&) {
      // The report is out; the files close as the destinations go.
    }
    return kStatusFailure;
  }
}

}  // namespace lpplot
