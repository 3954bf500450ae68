#include "front_end/run_program.h"

#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "base/file_ref.h"
#include "base/status_or.h"
#include "core/plot_driver.h"
#include "core/plot_request.h"
#include "core/run_hints.h"
#include "front_end/command_line.h"
#include "front_end/stdin_capture.h"
#include "record_io/output_destination.h"

namespace lpplot {

namespace {

constexpr int kStatusNormal = 0;
constexpr int kStatusFailure = 1;

// Told to a user who is about to type the data, on standard error.
#ifdef _WIN32
constexpr std::string_view kTerminalHint =
    "lpplot: reading the data from the terminal; end them with Ctrl-Z and Enter\n";
#else
constexpr std::string_view kTerminalHint =
    "lpplot: reading the data from the terminal; end them with Ctrl-D at the start of a line\n";
#endif

// The one place a run ends: a fatal failure is reported first, then every
// destination is closed, exactly once; so a line of the console still
// pending gets its line end after the report, as at any end of the program.
// A failure of the closing itself is reported when nothing failed before;
// after a report it adds nothing, since the run has already failed. Other
// ends give `exit_status`.
int finish(Destinations& destinations, File& err, const Status& status, int exit_status) {
  if (status.fatal()) {
    report_io_failure(err, status.failure(), destinations.line_ends);
    [[maybe_unused]] const Status closed = close_all_destinations(destinations);
    return kStatusFailure;
  }
  const Status closed = close_all_destinations(destinations);
  if (closed.fatal()) {
    report_io_failure(err, closed.failure(), destinations.line_ends);
    return kStatusFailure;
  }
  return exit_status;
}

// The hints of an option error: the word it is about, and, when the data
// were to come from standard input, a later word that names a file the user
// may have meant as the data file (the word the error is about first).
void hint_option_error(std::span<const std::string> words, const OptionError& error,
                       Platform& platform, const std::filesystem::path& folder, Hints& hints) {
  hints.add(HintKind::kOptionError, joined("\"", shown_word(words[error.word]),
                                           "\" is not an option here; lpplot --help lists them"));
  if (!reads_standard_input(words)) return;
  const auto names_file = [&](std::size_t i) {
    if (i < 2 || i >= words.size() || words[i].empty() || words[i - 1] == "-o" ||
        words[i - 1] == "-O") {
      return false;
    }
    return platform.identify(locate_file(words[i], folder).path).kind == FileKind::kRegular;
  };
  std::size_t file = error.word;
  if (!names_file(file)) {
    file = 2;
    while (file < words.size() && !names_file(file)) ++file;
    if (file == words.size()) return;
  }
  hints.add(HintKind::kOptionError,
            joined("the data were read from standard input; the data file's name comes first: "
                   "lpplot ",
                   shown_word(words[file]), " ..."));
}

// Runs the program up to its end through `finish`. `read_name` follows the
// run: the name a failed allocation is reported with, "CON" while the data
// still come from standard input.
int run(std::span<const std::string> words, Platform& platform, const std::filesystem::path& folder,
        Destinations& destinations, std::string_view& read_name, Hints& hints) {
  File& err = platform.standard(StandardStream::kError);
  if (const auto text = help_or_version_text(words)) {
    return finish(destinations, err, write_raw(destinations.console, *text), kStatusNormal);
  }
  hints = Hints(hints_wanted(platform.environment_variable("LPPLOT_HINTS"), err.is_terminal()));

  // Data come from standard input when no data file is named first.
  const bool captured = reads_standard_input(words);
  // Named before the request is made, since making it takes memory: a
  // refused allocation from here on is reported with the data file's name.
  if (!captured) read_name = trim_blanks(words[1]);
  PlotRequest request;
  const std::size_t first_option = first_option_word(words);
  if (!captured) request.data_file = name_field(words[1]);
  // The words are judged at once, since they say how every line of the
  // run ends; a bad one is reported where it always was, after the copy of
  // data that do not come from a terminal.
  std::optional<OptionError> option_error;
  if (words.size() > first_option) option_error = find_option_error(words, first_option, request);
  use_line_ends(destinations, request.line_ends);
  // The option error line, when a word is bad; nullopt when all are good.
  const auto bad_options = [&]() -> std::optional<Status> {
    if (!option_error) return std::nullopt;
    if (hints.enabled()) hint_option_error(words, *option_error, platform, folder, hints);
    return fatal_option_error(destinations.console, option_error->message);
  };

  // Data typed at a terminal would be lost to a bad option found after
  // them, so there the options come first; pipes and files are copied first.
  const bool options_first = captured && platform.standard(StandardStream::kInput).is_terminal();
  if (options_first) {
    if (auto written = bad_options()) return finish(destinations, err, *written, kStatusFailure);
  }
  // Held to the end of the run: the copy and the folder's lock go with it.
  CapturedInput input;
  RunContext context{destinations, platform, folder};
  context.hints = &hints;
  if (captured) {
    if (options_first && err.is_terminal()) {
      [[maybe_unused]] const Transfer hinted = err.write_all(kTerminalHint);
    }
    StatusOr<CapturedInput> capture = capture_standard_input(platform, folder, request);
    if (!capture.ok()) return finish(destinations, err, capture.status(), kStatusFailure);
    input = std::move(capture.value());
    context.data_copy = input.copy;
    context.standard_input = input.input;
    read_name = kCaptureFileName;
  }
  if (!options_first) {
    if (auto written = bad_options()) return finish(destinations, err, *written, kStatusFailure);
  }

  Status status = plot_driver(request, context);
  if (status.ok()) {
    // Everything is written out before the copy of standard input goes, so a
    // run whose output cannot be written leaves the copy like any early end.
    status = close_all_destinations(destinations);
    if (status.ok() && captured) {
      context.data_copy.reset();
      remove_captured_input(platform, folder, input);
    }
  }
  // The row-limit stop drew nothing and left any old output file as it was:
  // it is no success.
  return finish(destinations, err, status, status.stopped() ? kStatusFailure : kStatusNormal);
}

}  // namespace

int run_program(std::span<const std::string> words, Platform& platform,
                const std::filesystem::path& folder) {
  // Neither the destinations nor the name take memory of their own here
  // ("CON" and "ERR" are held in place), so a refused allocation always
  // finds them.
  Destinations destinations(platform);
  std::string_view read_name = "CON";
  Hints hints;
  try {
    const int status = run(words, platform, folder, destinations, read_name, hints);
    // After every other byte of the run, whatever it wrote and however it
    // ended; a hint that cannot be written is lost.
    if (const std::string told = hints.text(); !told.empty()) {
      [[maybe_unused]] const Transfer hinted =
          platform.standard(StandardStream::kError).write_all(told);
    }
    return status;
  } catch (const std::bad_alloc&) {
    // Memory ran out: the report, then the one ending, as for any fatal
    // failure. The closing may need memory of its own (the buffer of a
    // pending record); when it cannot have it, what was written stays.
    report_out_of_memory(platform.standard(StandardStream::kError), read_name,
                         destinations.line_ends);
    try {
      [[maybe_unused]] const Status closed = close_all_destinations(destinations);
    } catch (const std::bad_alloc&) {
      // The report is out; the files close as the destinations go.
    }
    return kStatusFailure;
  }
}

}  // namespace lpplot
