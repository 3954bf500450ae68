#include "front_end/run_program.h"

#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "base/file_ref.h"
#include "base/status_or.h"
#include "core/data_file_reader.h"
#include "core/plot_driver.h"
#include "core/plot_request.h"
#include "core/table_reader.h"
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
    report_io_failure(err, status.failure());
    [[maybe_unused]] const Status closed = close_all_destinations(destinations);
    return kStatusFailure;
  }
  const Status closed = close_all_destinations(destinations);
  if (closed.fatal()) {
    report_io_failure(err, closed.failure());
    return kStatusFailure;
  }
  return exit_status;
}

// Column names need the header: the data file is opened (a missing one is
// reported as ever), its first record read, and the options applied once
// more with the names it gives. The exit status when the run ends here: a
// name no column has, an option error the numbers make, a failed read.
std::optional<int> resolve_column_names(std::span<const std::string> words,
                                        std::size_t first_option, Destinations& destinations,
                                        RunContext& context, PlotRequest& request) {
  File& err = context.platform.standard(StandardStream::kError);
  FileRef data = locate_file(request.data_file, context.folder, context.platform);
  data.file = context.data_copy;
  if (Status s = hold_data_file(data); !s.ok()) return finish(destinations, err, s, kStatusFailure);
  context.data_copy = data.file;
  StatusOr<std::vector<std::string>> header = std::vector<std::string>{};
  if (request.table->header != HeaderChoice::kAbsent) {
    TableReader reader(data, *request.table, {});
    header = reader.first_record_fields();
    if (!header.ok()) return finish(destinations, err, header.status(), kStatusFailure);
  }
  const std::vector<std::string>* names = header.value().empty() ? nullptr : &header.value();
  if (const auto unknown = unknown_column_message(request.column_names, names)) {
    [[maybe_unused]] const Transfer written = err.write_all(*unknown);
    return finish(destinations, err, Status::Ok(), kStatusFailure);
  }
  const std::string data_file = request.data_file;
  request = PlotRequest{};
  request.data_file = data_file;
  if (const auto message = parse_command_line(words, first_option, request, names)) {
    return finish(destinations, err, fatal_option_error(destinations.console, *message),
                  kStatusFailure);
  }
  return std::nullopt;
}

// Runs the program up to its end through `finish`. `read_name` follows the
// run: the name a failed allocation is reported with, "CON" while the data
// still come from standard input.
int run(std::span<const std::string> words, Platform& platform, const std::filesystem::path& folder,
        Destinations& destinations, std::string_view& read_name) {
  File& err = platform.standard(StandardStream::kError);
  if (const auto text = help_or_version_text(words)) {
    return finish(destinations, err, write_raw(destinations.console, *text), kStatusNormal);
  }

  // Data come from standard input when no data file is named first.
  const bool captured = words.size() < 2 || words[1].starts_with('-');
  // Named before the request is made, since making it takes memory: a
  // refused allocation from here on is reported with the data file's name.
  if (!captured) read_name = trim_blanks(words[1]);
  PlotRequest request;
  const std::size_t first_option = captured ? 1 : 2;
  if (!captured) request.data_file = name_field(words[1]);
  // The option error line, when a word is bad; nullopt when all are good.
  const auto bad_options = [&]() -> std::optional<Status> {
    if (words.size() <= first_option) return std::nullopt;
    const auto message = parse_command_line(words, first_option, request);
    if (!message) return std::nullopt;
    return fatal_option_error(destinations.console, *message);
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

  if (!request.column_names.empty()) {
    if (const std::optional<int> ended =
            resolve_column_names(words, first_option, destinations, context, request)) {
      return *ended;
    }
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
  const int exit_status =
      finish(destinations, err, status, status.stopped() ? kStatusFailure : kStatusNormal);
  if (!context.closing_note.empty()) {
    [[maybe_unused]] const Transfer written = err.write_all(context.closing_note);
  }
  return exit_status;
}

}  // namespace

int run_program(std::span<const std::string> words, Platform& platform,
                const std::filesystem::path& folder) {
  // Neither the destinations nor the name take memory of their own here
  // ("CON" and "ERR" are held in place), so a refused allocation always
  // finds them.
  Destinations destinations(platform);
  std::string_view read_name = "CON";
  try {
    return run(words, platform, folder, destinations, read_name);
  } catch (const std::bad_alloc&) {
    // Memory ran out: the report, then the one ending, as for any fatal
    // failure. The closing may need memory of its own (the buffer of a
    // pending record); when it cannot have it, what was written stays.
    report_out_of_memory(platform.standard(StandardStream::kError), read_name);
    try {
      [[maybe_unused]] const Status closed = close_all_destinations(destinations);
    } catch (const std::bad_alloc&) {
      // The report is out; the files close as the destinations go.
    }
    return kStatusFailure;
  }
}

}  // namespace lpplot
