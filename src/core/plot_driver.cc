#include "core/plot_driver.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/file_ref.h"
#include "base/run_values.h"
#include "base/status_or.h"
#include "core/column_extraction.h"
#include "core/curve_family.h"
#include "core/data_file_diagnosis.h"
#include "core/data_file_reader.h"
#include "core/legend.h"
#include "core/table_listing.h"
#include "plot/render_plot.h"
#include "record_io/table_records.h"

namespace lpplot {

namespace {

struct FreeValues {
  void operator()(RunValues* values) const { std::free(values); }
};

// One zeroed instance per run; the steps rely on the zero start. calloc
// hands out a block this large as fresh pages that are zero already, so the
// zero start costs no pass over the 144 KB (operator new and the members'
// initializers would clear them once more, which is most of a short run). A
// refusal goes the way of operator new's: through the installed new
// handler, which may make room, else as the std::bad_alloc that the
// program's entry reports, as for every other allocation of the run.
std::unique_ptr<RunValues, FreeValues> zeroed_run_values() {
  // calloc creates the object: a RunValues is copied and destroyed
  // trivially, and all-zero bytes are the zero start of every member.
  static_assert(std::is_trivially_copyable_v<RunValues> &&
                std::is_trivially_destructible_v<RunValues>);
  void* block = nullptr;
  while ((block = std::calloc(1, sizeof(RunValues))) == nullptr) {
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
  return std::unique_ptr<RunValues, FreeValues>(static_cast<RunValues*>(block));
}

// Where a value the reading could not take stands, after a reading that
// `status` ended; the reading of rows `width` values wide.
void hint_unreadable_value(const FileRef& data, const Status& status, int32_t width, Hints& hints) {
  if (!status.fatal()) return;
  switch (status.failure().number) {
    case kInvalidReal:
    case kRealOverflow:
    case kRepeatNotPositive:
    case kMultipleRepeat:
    case kInvalidNumber: break;
    default: return;
  }
  const std::string text = data_file_text(data);
  const std::optional<ValueSpot> spot = find_unreadable_value(text, width);
  if (!spot) return;
  hints.add(HintKind::kUnreadableValue,
            joined("line ", std::to_string(spot->line), ", value ", std::to_string(spot->position),
                   ": \"", quoted_excerpt(spot->text), "\""));
  // Column titles above the numbers, unmarked.
  const bool has_letter = std::any_of(spot->text.begin(), spot->text.end(), [](char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
  });
  if (spot->line == line_after_comments(text) && has_letter) {
    hints.add(HintKind::kUnreadableValue,
              "a header line starts with '#'; --header reads a header row");
  }
}

// The used columns that the first data line has no value for, which read as
// 0 in every row.
void hint_columns_beyond(const FileRef& data, const PlotRequest& request,
                         const DataFileCounts& counts, Hints& hints) {
  if (counts.row_count == 0) return;
  std::vector<int32_t> used;
  if (request.x_column != 0) used.push_back(request.x_column);
  for (int32_t k = 0; k < request.y_count; ++k) {
    used.push_back(request.y_columns[static_cast<std::size_t>(k)]);
  }
  if (request.curve_column != 0) used.push_back(request.curve_column);
  std::vector<int32_t> beyond;
  for (const int32_t column : used) {
    if (column > counts.column_count &&
        std::find(beyond.begin(), beyond.end(), column) == beyond.end()) {
      beyond.push_back(column);
    }
  }
  if (beyond.empty()) return;
  const std::string text = data_file_text(data);
  const std::optional<NumberedLine> first = first_data_line(text);
  if (!first) return;
  const std::string line = std::to_string(first->number);
  for (const int32_t column : beyond) {
    hints.add(HintKind::kColumnBeyondFirstLine,
              joined("column ", std::to_string(column), " is beyond the ",
                     std::to_string(counts.column_count), " values of the first data line (line ",
                     line, "); it reads as 0"));
  }
  // Only the first 800 characters of the line are read for its values.
  const std::string_view probed =
      first->content.substr(0, std::min<std::size_t>(first->content.size(), 800));
  if (const std::optional<std::string> stop = first_unreadable_value(probed)) {
    hints.add(HintKind::kColumnBeyondFirstLine,
              joined("the values of line ", line, " stop at \"", quoted_excerpt(*stop), "\""));
  }
}

// Why the rows of a key column formed no family, when they did not: the
// number of curves find_curve_family found, and the keys' summary.
void hint_no_family(const PlotRequest& request, const RunValues& values, int32_t curves,
                    const CurveKeySummary& keys, Hints& hints) {
  if (values.point_count() == 0 || (curves >= 2 && curves <= kCurveCapacity)) return;
  std::string reason = "not every key has the same X values";
  if (curves > kCurveCapacity) {
    reason = "more than 10 keys";
  } else if (keys.key_count <= 1) {
    reason = "a single key";
  }
  hints.add(HintKind::kNoFamily, joined("column ", std::to_string(request.curve_column),
                                        " is not a family: ", reason, "; drawn as one curve"));
}

// An output name that names one of the standard streams' devices, where the
// user may well have meant a file: any spelling but the bare device name.
void hint_device_name(std::string_view name, Hints& hints) {
  std::string_view where;
  switch (stream_device_named(name)) {
    case StreamDevice::kNone: return;
    case StreamDevice::kStandardOutput: where = "standard output"; break;
    case StreamDevice::kStandardError: where = "standard error"; break;
    case StreamDevice::kDiscard: where = "discarded"; break;
  }
  std::string device(name.substr(0, std::min(name.rfind('.'), name.size())));
  for (char& c : device) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (device == name) return;
  const std::string shown = shown_word(name);
  hints.add(HintKind::kDeviceName, joined("\"", shown, "\" is the ", shown_word(device),
                                          " device (", where, "); ./", shown, " names a file"));
}

// The legend's records after the page or table on `destination`. The
// classic reading has no header, so every column goes by its number.
Status write_legend(const PlotRequest& request, std::span<const float> family_keys,
                    OutputDestination& destination) {
  for (const std::string& record : legend_records(request, family_keys, {})) {
    if (Status s = write_record(destination, record); !s.ok()) return s;
  }
  return Status::Ok();
}

}  // namespace

Status plot_driver(const PlotRequest& request, RunContext& context) {
  const auto run_values = zeroed_run_values();
  RunValues& values = *run_values;
  RowBuffer row{};
  Destinations& destinations = context.destinations;
  Hints no_hints;
  Hints& hints = context.hints != nullptr ? *context.hints : no_hints;
  FileRef data = locate_file(request.data_file, context.folder, context.platform);
  data.file = context.data_copy;
  if (Status s = hold_data_file(data); !s.ok()) return s;

  const StatusOr<DataFileCounts> counts = read_data_file(data, row, destinations.console);
  if (!counts.ok()) {
    if (hints.enabled()) hint_unreadable_value(data, counts.status(), 1, hints);
    return counts.status();
  }
  if (hints.enabled()) hint_columns_beyond(data, request, counts.value(), hints);

  if (counts.value().row_count > kPointCapacity) {
    hints.add(
        HintKind::kRowLimit,
        joined("the data file has ", std::to_string(counts.value().row_count),
               " rows; --max-rows=", std::to_string(counts.value().row_count), " reads them all"));
    if (Status s = write_free_format(destinations.console, "ERROR! Too many lines in data file!");
        !s.ok()) {
      return s;
    }
    return stop_program(destinations);
  }

  if (Status s = extract_columns(data, counts.value(), request, row, values); !s.ok()) {
    if (hints.enabled()) hint_unreadable_value(data, s, counts.value().column_count, hints);
    return s;
  }
  std::vector<float> family_keys;
  if (request.curve_column != 0) {
    // The keys are summed up before the family numbers them, for the legend
    // and the hints alone.
    const bool told = request.legend || hints.enabled();
    const CurveKeySummary keys = told ? summarize_curve_keys(values) : CurveKeySummary{};
    const int32_t curves = find_curve_family(values);
    if (curves >= 2 && curves <= kCurveCapacity) family_keys = keys.first_keys;
    if (hints.enabled()) hint_no_family(request, values, curves, keys, hints);
  }

  OutputDestination* destination = &destinations.console;
  if (request.page_kind == PageKind::kFile) {
    // Asked of the open files, not of their names, so that no rename or link
    // made in between can hide that they are one.
    std::vector<FileIdentity> inputs{data.file->identity()};
    if (context.standard_input) inputs.push_back(*context.standard_input);
    if (Status s = open_output_file(destinations, request.output_file, context.platform,
                                    context.folder, destination, inputs);
        !s.ok()) {
      return s;
    }
    if (hints.enabled()) hint_device_name(destinations.output_file.name, hints);
  }

  if (request.table_mode) {
    if (Status s = list_table(values, *destination); !s.ok()) return s;
    // A table without records has no legend either: an old output file
    // stays as it was.
    if (!request.legend || values.point_count() == 0) return Status::Ok();
    return write_legend(request, family_keys, *destination);
  }
  if (Status s = render_plot(values, request.page_kind, request.swap_axes, *destination); !s.ok()) {
    return s;
  }
  if (!request.legend) return Status::Ok();
  return write_legend(request, family_keys, *destination);
}

}  // namespace lpplot
