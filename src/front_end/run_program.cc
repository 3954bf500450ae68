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

 private:
  int finish(const Status& status, int exit_status);
  // The request of the option words; for a bad word, the outcome of writing
  // its option error line instead, after which the run ends with status 1.
  std::variant<PlotRequest, Status> parse_options(std::size_t first_option,
                                                  const PlotRequest& start);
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
    report_io_failure(err, status.failure());
    [[maybe_unused]] const Status closed = close_all_destinations(destinations_);
    return kStatusFailure;
  }
  const Status closed = close_all_destinations(destinations_);
  if (closed.fatal()) {
    report_io_failure(err, closed.failure());
    return kStatusFailure;
  }
  return exit_status;
}

std::variant<PlotRequest, Status> ProgramRun::parse_options(std::size_t first_option,
                                                            const PlotRequest& start) {
  if (words_.size() <= first_option) return start;
  ParsedOptions parsed = parse_command_line(words_, first_option, start);
  if (!parsed.error) return std::move(parsed.request);
  return fatal_option_error(destinations_.console, *parsed.error);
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
  if (parsed.error) return fatal_option_error(destinations_.console, *parsed.error);
  return ResolvedNames{std::move(parsed.request), std::move(data.value().file)};
}

int ProgramRun::run() {
  if (const auto text = help_or_version_text(words_, platform_.manual_reference())) {
    return finish(destinations_.console.write_raw(*text), kStatusNormal);
  }

  // Data come from standard input when no data file is named first.
  const bool captured = words_.size() < 2 || words_[1].starts_with('-');
  // Named before the request is made, since making it takes memory: a
  // refused allocation from here on is reported with the data file's name.
  if (!captured) read_name_ = trim_blanks(words_[1]);
  PlotRequest request;
  if (!captured) request.data_file = std::string(read_name_);
  const std::size_t first_option = captured ? 1 : 2;

  // Data typed at a terminal would be lost to a bad option found after
  // them, so there the options come first; pipes and files are copied first.
  const bool options_first = captured && platform_.is_terminal(StandardStream::kInput);
  if (options_first) {
    auto parsed = parse_options(first_option, request);
    if (const Status* written = std::get_if<Status>(&parsed)) {
      return finish(*written, kStatusFailure);
    }
    request = std::move(std::get<PlotRequest>(parsed));
  }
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
  if (!options_first) {
    auto parsed = parse_options(first_option, request);
    if (const Status* written = std::get_if<Status>(&parsed)) {
      return finish(*written, kStatusFailure);
    }
    request = std::move(std::get<PlotRequest>(parsed));
  }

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
      input.lock != nullptr ? std::optional(input.lock->identity()) : std::nullopt};
  auto [status, closing_note] = plot_driver(request, context);
  if (status.ok()) {
    // Everything is written out before the copy of standard input goes, so a
    // run whose output cannot be written leaves the copy like any early end.
    status = close_all_destinations(destinations_);
    if (status.ok() && captured) remove_captured_input(platform_, folder_, std::move(input));
  }
  // The row-limit stop drew nothing and left any old output file as it was:
  // it is no success.
  const int exit_status = finish(status, status.stopped() ? kStatusFailure : kStatusNormal);
  if (!closing_note.empty()) {
    [[maybe_unused]] const Transfer written =
        platform_.standard(StandardStream::kError).write_all(closing_note);
  }
  return exit_status;
}

}  // namespace

int run_program(std::span<const std::string> words, Platform& platform,
                const std::filesystem::path& folder) {
  ProgramRun program(words, platform, folder);
  try {
    return program.run();
  } catch (const std::bad_alloc&) {
    // Memory ran out: the report, then the one ending, as for any fatal
    // failure. The closing may need memory of its own (the buffer of a
    // pending record); when it cannot have it, what was written stays.
    report_out_of_memory(platform.standard(StandardStream::kError), program.read_name());
    try {
      [[maybe_unused]] const Status closed = close_all_destinations(program.destinations());
    } catch (const std::bad_alloc&) {
      // The report is out; the files close as the destinations go.
    }
    return kStatusFailure;
  }
}

}  // namespace lpplot
